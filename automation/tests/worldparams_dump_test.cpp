// "worldparams-dump" over a small catalog: a compact document that JSON
// readers take, whatever the names hold, and no file when a table is out of
// shape.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "automation/families.h"
#include "content/world_params.h"
#include "harness_fixture.h"
#include "testsupport/temp_dir.h"
#include "world/world_params.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;

// Publishes a catalog with one commodity family, one building and one guest type, whose texts and
// numbers are awkward to write as JSON. Each list has a separate count that must agree with it, so
// a test adding an entry has to raise both. The dump goes to a temporary directory, where File()
// expects it.
class WorldParamsDumpTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    InitWorldParamsDump(dir_.path().u16string());
    params_.commodity_families.push_back({0, "FOOD", "Food"});
    params_.commodity_family_count = 1;
    tables::BuildingDef bar;
    bar.key = "BAR2";
    // UTF-8, quotes and a tab in one name, each of which needs an escape in the output.
    bar.name = "Caf\xc3\xa9 \"Sol\"\tbar";
    bar.commodity_slot_count = 1;
    bar.slot_prices[0] = 0.1f;
    bar.walk_points = {{1.0f, 2.5f}};
    params_.buildings.push_back(bar);
    params_.building_count = 1;
    tables::GuestTypeDef guest;
    guest.key = "tourist";
    guest.money = 1e-10f;
    params_.guest_types.push_back(guest);
    params_.guest_type_count = 1;
    std::strcpy(params_.name_pool[0].data(), "Jos\xe9");  // Windows-1252, not UTF-8
    params_.male_name_count = 1;
    // Female names start at slot 140. All 64 bytes are filled, so the reader has to stop at the
    // slot's size rather than at a NUL.
    std::memset(params_.name_pool[140].data(), 'x', 64);  // a slot without NUL
    params_.female_name_count = 1;
    world::world_params::SetCurrent(&params_);
  }
  void TearDown() override {
    // Withdraws the pointer while params_ still exists; the base class is torn down after that.
    world::world_params::SetCurrent(nullptr);
    HarnessTest::TearDown();
  }
  fs::path File() const { return dir_ / "worldparams-dump.json"; }

  testsupport::TempDir dir_;
  tables::WorldParams params_;
};

TEST_F(WorldParamsDumpTest, WritesOneCompactDocumentThatReadsBack) {
  ASSERT_TRUE(ExecuteWorldParamsCommand("worldparams-dump", {}));
  const std::string text = testsupport::ReadFile(File());
  ASSERT_FALSE(text.empty()) << Lines().back();
  EXPECT_EQ(text.find_first_of(" \n"), text.find(" \\\"Sol"));  // the only blank is inside a name
  EXPECT_NE(text.back(), '\n');
  const nlohmann::json doc = nlohmann::json::parse(text);
  const nlohmann::json& bar = doc["buildings"][0];
  EXPECT_EQ(bar["key"], "BAR2");
  EXPECT_EQ(bar["NAME"], "Caf\xc3\xa9 \"Sol\"\tbar");
  EXPECT_NE(text.find(R"("NAME":"Caf\u00e9 \"Sol\"\u0009bar")"), std::string::npos);
  // Nine significant digits are enough to restore a float exactly, which is why 0.1f appears as
  // 0.100000001.
  EXPECT_NE(text.find(R"("COMMODITY":[[0,0,0,0,0.100000001,0,0]])"), std::string::npos);
  // A whole number is written without a fraction: 1.0f becomes 1.
  EXPECT_NE(text.find(R"("WALKPOINTS":[[1,2.5]])"), std::string::npos);
  EXPECT_NE(text.find(R"("VEHICLE_DIR":[0,0,0,0,0])"), std::string::npos);
  EXPECT_NE(text.find(R"("MONEY":1.00000001e-10)"), std::string::npos);
  EXPECT_EQ(doc["guests"][0]["MAX"].size(), 26u);
  // The Windows-1252 byte E9 comes back as the two UTF-8 bytes of the same letter.
  EXPECT_EQ(doc["names"]["MALENAME"][0], "Jos\xc3\xa9");
  EXPECT_EQ(doc["names"]["FEMALENAME"][0], std::string(64, 'x'));
  EXPECT_TRUE(doc["names"]["SURNAME"].empty());
  // Searching backwards from position 0 can only match at the start, so this tests the document's
  // opening.
  EXPECT_EQ(text.rfind(R"({"commodity_families":[{"id":0,"key":"FOOD","name":"Food"}],"commodities":[],)", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 3), "]}}");
  EXPECT_TRUE(Logged("autotest: worldparams-dump buildings=1 guests=1 scenery=0 commodities=0 families=1 hours=0 "
                     "desires=0 staff=0 vehicles=0 events=0 beers=0 fines=0 tables=0 bytes=" +
                     std::to_string(text.size())));
}

TEST_F(WorldParamsDumpTest, OutOfShapeTablesStopTheDumpBeforeTheFile) {
  struct Case {
    // Damages one detail of an otherwise valid catalog; `line` is the failure it must cause.
    void (*spoil)(tables::WorldParams&);
    const char* line;
  };
  // In turn: a count above the single entry, an id that differs from its index, an empty key, and
  // a name count one above its limit of 740.
  const Case cases[] = {
      {[](tables::WorldParams& p) { p.building_count = 2; }, "autotest: FAILED worldparams-dump buildings count 2 outside 0..1"},
      {[](tables::WorldParams& p) { p.guest_types[0].id = 3; }, "autotest: FAILED worldparams-dump guests[0] id=3 key='tourist'"},
      {[](tables::WorldParams& p) { p.buildings[0].key.clear(); }, "autotest: FAILED worldparams-dump buildings[0] id=0 key=''"},
      {[](tables::WorldParams& p) { p.female_name_count = 741; }, "autotest: FAILED worldparams-dump FEMALENAME count 741 outside 0..740"},
  };
  for (const Case& c : cases) {
    // A fresh copy in each round keeps one case's damage out of the next.
    tables::WorldParams spoilt;
    spoilt.commodity_families = params_.commodity_families;
    spoilt.commodity_family_count = 1;
    spoilt.buildings = params_.buildings;
    spoilt.building_count = 1;
    spoilt.guest_types = params_.guest_types;
    spoilt.guest_type_count = 1;
    c.spoil(spoilt);
    world::world_params::SetCurrent(&spoilt);
    // The command was recognised, so the answer is true although the dump fails; the failure shows
    // only in the log.
    EXPECT_TRUE(ExecuteWorldParamsCommand("worldparams-dump", {}));
    EXPECT_TRUE(Logged(c.line)) << c.line;
    EXPECT_FALSE(fs::exists(File())) << c.line;
  }
  world::world_params::SetCurrent(&params_);
  // First a loaded world with an argument too many, then no world at all: both give the same line,
  // hence two.
  EXPECT_TRUE(ExecuteWorldParamsCommand("worldparams-dump", {"now"}));
  world::world_params::SetCurrent(nullptr);
  EXPECT_TRUE(ExecuteWorldParamsCommand("worldparams-dump", {}));
  EXPECT_EQ(LinesStarting("autotest: FAILED worldparams-dump needs a loaded world and no arguments").size(), 2u);
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_FALSE(ExecuteWorldParamsCommand("WorldParams-Dump", {}));
}

}  // namespace
}  // namespace vux::test
