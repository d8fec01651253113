// Writes the synthetic demo installation (the converter's fixture
// installation) into <directory>/installation and imports it through the
// converter library into <directory>/packs/base, the pack the game selects by
// default. The demo executable is not a released one, so its digest is
// passed as the one known executable. `--exe-digest` prints that digest as a
// line of a supported-executables file (VUX_SUPPORTED_EXES) instead.
// `--harness <directory>` writes and imports the harness installation: the
// demo with the catalog keys and objects the harness's fixture commands name
// (the demo's own pack stays as it is), and an old save slot beside it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "base/json_schema.h"
#include "base/sha256.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert/spool.h"
#include "convert/exe_resources.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_harness_resort.h"
#include "convert_testsupport/fixture_install.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::convert;

void PrintPack(const PackSink& sink) {
  std::map<std::string, int> folders;
  const std::vector<std::string> files = sink.Files();
  for (const std::string& path : files) {
    const std::size_t slash = path.find('/');
    ++folders[slash == std::string::npos ? path : path.substr(0, slash + 1)];
  }
  std::printf("the pack holds %zu files:\n", files.size());
  for (const auto& [folder, count] : folders) std::printf("  %-28s %d\n", folder.c_str(), count);
}

// The game's default playlist names the original soundtrack, which a
// windowed run requires; the demo's options list its own three tracks. A file
// already there (the player's own) is kept.
void WriteDemoOptions(const fs::path& root) {
  const fs::path options = root / "Mirtavale.ini";
  std::error_code ec;
  if (fs::exists(options, ec)) return;
  std::ofstream out(options, std::ios::binary);
  out << vux::testsupport::DemoOptionsIni();
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: vux-convert-demo <directory>\n       vux-convert-demo --harness <directory>\n"
      "       vux-convert-demo --exe-digest\n";
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "-h" || first == "--help")) {
    std::fputs(usage, stdout);
    return 0;
  }
  const std::string digest = vux::sha256::Hex(vux::testsupport::FixtureExecutable());
  if (argc == 2 && first == "--exe-digest") {
    std::printf("%s %s\n", digest.c_str(), std::string(Name(ExeBuild::kDigital2002_10)).c_str());
    return 0;
  }
  const bool harness = argc == 3 && first == "--harness";
  const std::string target = harness ? argv[2] : first;
  // An option is never taken for the directory to write into.
  if (argc != (harness ? 3 : 2) || target.empty() || target.front() == '-') {
    std::fputs(usage, stderr);
    return 2;
  }
  const fs::path root = target;
  const fs::path installation = root / "installation";
  const fs::path pack = root / "packs" / "base";
  std::error_code ec;
  fs::remove_all(pack, ec);
  std::string media_error;
  const vux::testsupport::FixtureInstall install = harness ? vux::testsupport::HarnessResortInstall(&media_error)
                                                          : vux::testsupport::DemoResortInstall(&media_error);
  install.Write(installation);
  if (!media_error.empty()) std::printf("media left as placeholders: %s\n", media_error.c_str());
  std::printf("%s installation written to %s\n", harness ? "harness" : "demo", installation.string().c_str());

  vux::json_schema::Registry registry;
  std::string error;
  if (!vux::formats::LoadEmbeddedSchemas(registry, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 1;
  }
  const KnownExe known[] = {{digest, ExeBuild::kDigital2002_10}};
  std::unique_ptr<ByteSource> source = OpenDirectorySource(installation);
  std::unique_ptr<PackSink> sink = OpenDirectorySink(pack);
  std::unique_ptr<Spool> spool = OpenMemorySpool();
  std::string language;
  ImportOptions options;
  options.known_exes = known;
  options.spool = spool.get();
  options.chosen_language = &language;
  options.on_stage = [](std::string_view stage) {
    std::printf("  %.*s\n", static_cast<int>(stage.size()), stage.data());
  };
  if (!ImportPack(*source, *sink, registry, options, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 1;
  }
  std::printf("pack written to %s (language %s)\n", pack.string().c_str(), language.c_str());
  // The executable's icon and cursors, which the game's window takes from
  // the game directory's "remaster" folder.
  const fs::path remaster = root / "remaster";
  fs::remove_all(remaster, ec);
  std::unique_ptr<PackSink> resources = OpenDirectorySink(remaster);
  int count = 0;
  if (!ConvertResources(*source, *resources, count, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 1;
  }
  std::printf("%d icon and cursor files written to %s\n", count, remaster.string().c_str());
  WriteDemoOptions(root);
  if (harness && !vux::testsupport::WriteHarnessOldSave(root)) {
    std::fprintf(stderr, "error: cannot write %s\n", vux::testsupport::kHarnessOldSave);
    return 1;
  }
  PrintPack(*sink);
  return 0;
}
