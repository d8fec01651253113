// The harness installation against the demo's: both imported, their packs
// differ only in the files of the keys, staff, pieces and guest states the
// harness adds; everything else, the demo's own definitions among them, is
// byte for byte the demo's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_harness_resort.h"
#include "convert_testsupport/fixture_import.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;

// The pack of an installation: each file's path under the pack and its bytes.
std::map<std::string, std::string> Imported(const testsupport::FixtureInstall& install, const fs::path& pack) {
  std::string error;
  EXPECT_TRUE(testsupport::ImportFixtureInstall(install, pack, error)) << error;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(pack)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), pack).generic_string()] = testsupport::ReadFile(entry.path());
  }
  return files;
}

TEST(HarnessResort, ItsPackIsTheDemosWithTheHarnessDefinitionsAdded) {
  testsupport::TempDir dir;
  const std::map<std::string, std::string> demo = Imported(testsupport::DemoResortInstall(), dir.path() / "demo");
  const std::map<std::string, std::string> harness = Imported(testsupport::HarnessResortInstall(), dir.path() / "harness");
  ASSERT_FALSE(demo.empty());
  const std::set<std::string> added = {
      "catalog/buildings/cafe1.json",          "catalog/commodities/boathire.json",
      "catalog/commodities/lilos.json",        "catalog/commodities/livevent.json",
      "catalog/commodities/pedhire.json",      "catalog/commodities/snorkel.json",
      "catalog/commodities/surfboard.json",    "catalog/commodities/surfhire.json",
      "catalog/commodity_families/waterfun.json", "catalog/events/catwalk.json",
      "catalog/events/singing.json",           "catalog/scenery/littercancrush.json",
      "catalog/staff/bar_m.json",
      "catalog/staff/lifeg_m.json",            "catalog/staff/rep_m.json",
      "catalog/staff/securityguard.json",      "catalog/tables/cafetable1.json",
      "catalog/vehicles/jetskivehicle.json"};
  // The bar pours, the generator produces, the hire shows a hut, the stage
  // has two more shows; the index lists the new files; the island's props
  // and script place the loungers and lamps; the guests learn to queue; the
  // manifest names every file's digest.
  const std::set<std::string> changed = {
      "catalog/buildings/bar2.json", "catalog/buildings/njjetskihire.json", "catalog/buildings/powergen.json",
      "catalog/index.json",          "maps/conversion.stamp",               "maps/props.json",
      "pack.json",                   "scenarios/s1/world.wsc",              "scripts/object/guestlogic.obs"};
  std::set<std::string> seen_added, seen_changed;
  for (const auto& [path, bytes] : harness) {
    const auto in_demo = demo.find(path);
    if (in_demo == demo.end()) seen_added.insert(path);
    else if (in_demo->second != bytes) seen_changed.insert(path);
  }
  for (const auto& [path, bytes] : demo) EXPECT_TRUE(harness.contains(path)) << path;
  EXPECT_EQ(seen_added, added);
  EXPECT_EQ(seen_changed, changed);
  EXPECT_NE(harness.at("catalog/buildings/powergen.json").find("-40"), std::string::npos);
}

}  // namespace
}  // namespace vux::convert
