#pragma once
// The demo resort and the harness installation converted once per build for
// every test process of a ctest run: the suite's set-up (vux-shared-demo)
// writes the demo's installation, its imported pack and its icon and cursor
// files, and the harness's pack, then a stamp; the tests that require it find
// the folder through VUX_SHARED_DEMO. A test run outside ctest, or when the
// folder is missing or incomplete, converts for itself as before.
#include <filesystem>
#include <string>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// The environment variable that names the shared folder.
inline constexpr char kSharedDemoVariable[] = "VUX_SHARED_DEMO";

struct SharedDemo {
  std::filesystem::path root;
  std::string demo_key, harness_key;  // InstallKey of each installation
  std::string media_note;             // DemoResortInstall's media error, usually empty

  std::filesystem::path installation() const { return root / "demo" / "installation"; }
  std::filesystem::path pack() const { return root / "demo" / "pack"; }
  std::filesystem::path resources() const { return root / "demo" / "remaster"; }
  std::filesystem::path harness_pack() const { return root / "harness" / "pack"; }
};

// The folder VUX_SHARED_DEMO names when its stamp is complete and was written
// by the current build of vux-shared-demo; nullptr otherwise.
const SharedDemo* FindSharedDemo();

// The demo installation (boat scale 1) read back from the shared folder;
// false, with `install` untouched, when there is none or it does not match
// its stamp.
bool ReadSharedDemoInstall(FixtureInstall& install, std::string& media_note);

// Copies the shared pack of the installation whose InstallKey is `key` (the
// demo's or the harness's) into the empty or missing folder `pack`; false
// when there is none.
bool CopySharedPack(const std::string& key, const std::filesystem::path& pack);

// The set-up: converts both into `root` unless its stamp already names the
// running program's build (`converted` tells which). The stamp is removed
// first and written last. False with a message.
bool WriteSharedDemo(const std::filesystem::path& root, bool& converted, std::string& error);

}  // namespace vux::testsupport
