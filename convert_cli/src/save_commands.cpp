// "save" and "save-info": Mirtavale's old save slots. The game starts "save"
// once per old slot and trusts exit code 0 to mean the output was written.
#include <system_error>

#include "convert/byte_source.h"
#include "convert/missing_converters.h"
#include "frame.h"

namespace vux::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSlotCap = 67108864;

// Whether `path` names the pack directory or something below it, links and
// ".." resolved as far as the paths exist.
bool IsInside(const fs::path& path, const fs::path& directory) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::absolute(path), ec);
  if (ec) return false;
  const fs::path root = fs::weakly_canonical(fs::absolute(directory), ec);
  if (ec) return false;
  const fs::path relative = target.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

int SaveCommand(Io& io, const Args& args) {
  std::optional<fs::path> schemas;
  if (args.size() == 6 && args[4] == "--schemas") {
    schemas = fs::path(args[5]);
  } else if (args.size() != 4) {
    return Usage(io);
  }
  json_schema::Registry registry;
  std::string error;
  if (!LoadRegistry(schemas, registry, error)) return Fail(io, error);
  const std::string& pack = args[2];
  const std::string& output = args[3];
  if (IsInside(output, pack)) {
    return Fail(io, output + ": inside the pack directory " + pack + "; write the output outside it");
  }
  convert::MissingConverter("old-save", error);
  return Fail(io, error);
}

int SaveInfoCommand(Io& io, const std::string& slot, bool) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!convert::ReadBoundedFile(fs::path(slot), kSlotCap, bytes, error)) return Fail(io, slot + ": " + error);
  convert::MissingConverter("old-save", error);
  return Fail(io, slot + ": " + error);
}

}  // namespace vux::cli
