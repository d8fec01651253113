// The demo resort and the harness installation converted once per build into
// the build tree's fixture cache: the test suite's set-up (ctest's test
// SharedDemo), whose entries the test programs that ctest starts after it
// read (they find this program through VUX_SHARED_DEMO). Entries this build
// already made are kept as they are. Given a directory, it writes the demo's
// game directory (or the harness's) from them as vux-convert-demo writes it,
// converting first when they are missing or stale.
//   vux-shared-demo
//   vux-shared-demo <directory>
//   vux-shared-demo --harness <directory>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "convert_testsupport/fixture_cache.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_harness_resort.h"
#include "convert_testsupport/fixture_import.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::testsupport;

bool CopyFolder(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directories(to, ec);
  if (!ec) fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
  return !ec;
}

// The game directory: installation, packs/base, remaster and the demo's
// options unless the player has their own.
bool WriteGameDirectory(const fs::path& root, const FixtureInstall& install, std::string& error) {
  ConvertedFolders folders;
  if (!ConvertFixtureInstall(install, folders, error)) return false;
  install.Write(root / "installation");
  if (!CopyFolder(folders.pack, root / "packs" / "base", error) ||
      !CopyFolder(folders.resources, root / "remaster", error)) {
    return false;
  }
  std::error_code ec;
  if (!fs::exists(root / "Mirtavale.ini", ec)) WriteFile(root / "Mirtavale.ini", DemoOptionsIni());
  return true;
}

// Both installations' entries, made unless this build already made them.
bool FillCache(std::string& error) {
  CachedTree demo;
  FixtureInstall install;
  ConvertedFolders folders;
  if (!CachedDemoResortInstall(1, demo, error, &install) || !ConvertFixtureInstall(install, folders, error) ||
      !ConvertFixtureInstall(HarnessResortInstall(), folders, error)) {
    return false;
  }
  std::printf("%s: %s\n", demo.made ? "converted" : "up to date", demo.files.parent_path().parent_path().string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  const bool harness = argc == 3 && first == "--harness";
  const std::string target = argc == 2 ? first : harness ? argv[2] : "";
  if (argc > 3 || (argc == 3 && !harness) || (argc > 1 && (target.empty() || target.front() == '-'))) {
    std::fputs("usage: vux-shared-demo\n       vux-shared-demo <directory>\n       vux-shared-demo --harness <directory>\n",
               stderr);
    return 2;
  }
  // This process reads and makes its own entries, which are the ones the
  // tests look for.
  ::unsetenv(kSharedDemoVariable);
  std::string error;
  bool done = false;
  try {
    if (target.empty()) {
      done = FillCache(error);
    } else {
      done = WriteGameDirectory(target, harness ? HarnessResortInstall() : DemoResortInstall(), error);
      if (done && harness && !WriteHarnessOldSave(target)) {
        error = std::string("cannot write ") + kHarnessOldSave;
        done = false;
      }
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!done) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
