// "cabinet list", "verify" and "extract": the game CD's InstallShield cabinets.
#include <fstream>
#include <system_error>

#include "base/ascii.h"
#include "convert/cabinet.h"
#include "frame.h"

namespace vux::cli {

namespace {

namespace fs = std::filesystem;
using convert::Cabinet;
using convert::CabinetFile;

// An uncompressed file at offset 0 counts as lying outside the cabinet: List marks it, while
// Verify and Extract pass over it.
bool IsStored(const CabinetFile& file) {
  return (file.flags & CabinetFile::kCompressed) != 0 || file.offset != 0;
}

int List(Io& io, const Cabinet& cabinet) {
  for (const CabinetFile& file : cabinet.files) {
    Report(io, "%-30s %10llu %s%s\n", file.group.c_str(), static_cast<unsigned long long>(file.expanded_size),
           file.path.c_str(), IsStored(file) ? "" : "  (next to the cabinet)");
  }
  Report(io, "%zu files\n", cabinet.files.size());
  return kExitOk;
}

// Goes on after a failure, so one run names each bad file; a single one makes the exit code 1.
// With no stored files it reports 0 checked, 0 failed and succeeds.
int Verify(Io& io, const Cabinet& cabinet) {
  int checked = 0;
  int failed = 0;
  for (const CabinetFile& file : cabinet.files) {
    if (!IsStored(file)) continue;
    ++checked;
    std::string error;
    // The callback drops the data and accepts each piece, so a failure here comes from reading the
    // cabinet, not from writing.
    if (!cabinet.Extract(file, [](std::span<const std::uint8_t>) { return true; }, error)) {
      Fail(io, error);
      ++failed;
    }
  }
  Report(io, "%d files checked, %d failed\n", checked, failed);
  return failed > 0 ? kExitFailed : kExitOk;
}

// Writes one file; false with `error` set. A destination that fails is removed.
bool ExtractOne(const Cabinet& cabinet, const CabinetFile& file, const fs::path& destination, std::string& error) {
  std::error_code ec;
  fs::create_directories(destination.parent_path(), ec);
  if (ec) {
    error = "cannot create " + destination.parent_path().string() + ": " + ec.message();
    return false;
  }
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  bool ok = out.is_open();
  if (ok) {
    ok = cabinet.Extract(
        file,
        [&out](std::span<const std::uint8_t> piece) {
          out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
          return out.good();
        },
        error);
    // Buffered data may reach the disk only on closing, so a full disk can show up here first; the
    // stream is therefore tested again afterwards.
    out.close();
    ok = ok && !out.fail();
  }
  if (ok) return true;
  // A message from the cabinet is kept; this one fills in when the file could not be opened or
  // written and nothing else was said.
  if (error.empty()) error = "cannot write " + destination.string();
  fs::remove(destination, ec);
  if (ec) error += "; cannot remove it: " + ec.message();
  return false;
}

int Extract(Io& io, const Cabinet& cabinet, const std::string& group, const fs::path& output) {
  std::vector<const CabinetFile*> files;
  for (const CabinetFile& file : cabinet.files) {
    if (file.group == group && IsStored(file)) files.push_back(&file);
  }
  // Every path of the group is checked before anything is written.
  for (const CabinetFile* file : files) {
    if (!ascii::IsSafeRelativePath(file->path)) return Fail(io, "unsafe path in the cabinet: " + file->path);
  }
  // A mistyped group and a group whose files all lie next to the cabinet both end here.
  if (files.empty()) return Fail(io, "no stored files in group \"" + group + "\" (see cabinet list)");
  int extracted = 0;
  for (const CabinetFile* file : files) {
    std::string error;
    // The first failure ends the run; files extracted before it stay in the output folder.
    if (!ExtractOne(cabinet, *file, output / file->path, error)) return Fail(io, error);
    ++extracted;
  }
  Report(io, "%d files extracted\n", extracted);
  return kExitOk;
}

}  // namespace

// `operands` holds the cabinet path, and for "extract" also the group and the output folder. Any
// action other than "list" and "verify" is treated as "extract" and reads all three, so the caller
// must check the action and the count, as Dispatch does.
int CabinetCommand(Io& io, const std::string& action, const Args& operands) {
  std::string error;
  std::optional<Cabinet> cabinet = Cabinet::Open(fs::path(operands[0]), error);
  if (!cabinet) return Fail(io, error);
  if (action == "list") return List(io, *cabinet);
  if (action == "verify") return Verify(io, *cabinet);
  return Extract(io, *cabinet, operands[1], operands[2]);
}

}  // namespace vux::cli
