// "save" and "save-info": Mirtavale's old save slots. The game starts "save"
// once per old slot and trusts exit code 0 to mean the output was written.
#include <system_error>

#include "convert/byte_source.h"
#include "convert/old_save_body.h"
#include "convert/old_save_convert.h"
#include "convert/old_save_stream.h"
#include "frame.h"

namespace vux::cli {

namespace {

namespace fs = std::filesystem;

// Converts one old save slot, or prints a description of it. Both commands print their result
// after the library has succeeded, so a failure leaves standard output empty. Slots to be
// described are read up to a cap of 64 MiB (64 * 1024 * 1024 bytes).
constexpr std::uint64_t kSlotCap = 67108864;

}  // namespace

int SaveCommand(Io& io, const Args& args) {
  std::optional<fs::path> schemas;
  // Six arguments with another word in fifth place fall through to the size test and get the usage
  // text.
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
  // Checked before the conversion starts, so a refused output path leaves the pack untouched.
  if (IsInside(output, pack)) {
    return Fail(io, output + ": inside the pack directory " + pack + "; write the output outside it");
  }
  if (!convert::ConvertOldSave(args[1], pack, output, registry, error)) return Fail(io, error);
  Report(io, "%s written\n", output.c_str());
  return kExitOk;
}

int SaveInfoCommand(Io& io, const std::string& slot, bool objects) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!convert::ReadBoundedFile(fs::path(slot), kSlotCap, bytes, error)) return Fail(io, error);
  std::string report;
  const bool described = objects ? convert::DescribeOldSaveObjects(bytes, report, error)
                                 : convert::DescribeOldSave(bytes, report, error);
  if (!described) return Fail(io, slot + ": " + error);
  // Printed through %s, so a percent sign in the report is not read as a format.
  Report(io, "%s", report.c_str());
  return kExitOk;
}

}  // namespace vux::cli
