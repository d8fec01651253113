// The map conversion's plan: which scenarios it reads, which maps, images
// and documents it plans, the documents' members and the planning failures.
// The image units are left out here (they are tested with the conversion),
// so only the plan's steps run.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_map_scenarios.h"
#include "convert_testsupport/fixture_maps.h"
#include "map_images.h"
#include "map_writer.h"

namespace vux::convert {
namespace {

using map_conversion::Writer;
using testsupport::MapScenarioFixture;
using testsupport::MapScenarioPis;

// The building list, the world script and the height map (whose presence the
// plan checks), without the other map sources.
testsupport::FixtureInstall PlanInstall() {
  testsupport::FixtureInstall install;
  testsupport::AddBuildingListFixture(install);
  install.Set(testsupport::kFixtureWorldScriptPath, testsupport::ComplementText(testsupport::WorldScriptFixtureText()));
  // One byte is enough because the unit that would decode the height map is not run. Removing the
  // entry would take the height image out of the plan, as in the case of a height map the
  // installation lacks.
  install.Set(testsupport::kFixtureMapHeightPath, std::vector<std::uint8_t>{1});
  return install;
}

// The sink and the error belong to the result and are handed to the Writer, so they can still be
// read after RunPlanSteps returns and the Writer is gone.
struct PlanResult {
  bool ok = false;
  std::string error;
  MemorySink sink;
  std::vector<std::uint64_t> image_costs;  // in plan order
  int steps = 0;
};

// Prepares the plan, then runs its steps in order (not its image units).
void RunPlanSteps(const testsupport::FixtureInstall& install, PlanResult& result, const MapProgress& progress = {}) {
  MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  int written = 0;
  Writer writer(source, result.sink, testsupport::EmbeddedSchemas(), written, result.error, progress, 1, nullptr);
  // Prepare comes before the loop, which walks the units it planned. If it fails, the loop stops
  // at its first check and the cost list stays empty.
  result.ok = writer.Prepare();
  for (const Writer::Unit& unit : writer.units) {
    if (!result.ok) break;
    // A unit with a produce function is an image unit: its cost is noted and the work skipped.
    // Costs noted before a failing step remain, so the conflicting-map case lists the first
    // scenario's four images together with its error.
    if (unit.produce) {
      result.image_costs.push_back(unit.cost);
      continue;
    }
    ++result.steps;
    result.ok = unit.step();
  }
}

// Members keep the order the converter wrote them in.
nlohmann::ordered_json Document(const MemorySink& sink, const std::string& path) {
  const std::optional<std::vector<std::uint8_t>> bytes = sink.Read(path);
  // A missing document gives JSON null, so a comparison fails on the value and no empty input is
  // parsed.
  if (!bytes) return nullptr;
  return nlohmann::ordered_json::parse(*bytes);
}

// Starts from the default scenario, so a case states only the fields it changes.
MapScenarioFixture With(const std::function<void(MapScenarioFixture&)>& edit) {
  MapScenarioFixture s;
  edit(s);
  return s;
}

TEST(MapPlan, DocumentsUnitsAndFailuresFollowTheScenarios) {
  const std::string s1 = "Data/Scenario/Scenario1/Scenario1.pis";
  const std::string s2 = "Data/Scenario/Scenario2/Scenario2.pis";
  struct Case {
    const char* name;
    std::map<std::string, std::string> pis;  // path -> text
    std::string error;                        // empty: the plan's steps all succeed
    std::vector<std::uint64_t> image_costs;   // planned image units, in order
    std::function<void(const MemorySink&)> check;
  };
  // The costs serve to recognise the units: the cases compare lists of costs, so two kinds of unit
  // with equal costs could not be told apart.
  const std::uint64_t terrain = kTerrainUnitCost, height = kHeightUnitCost, island = kIslandUnitCost,
                      water = kWaterUnitCost;
  const Case cases[] = {
      {"one map with everything",
       {{s1, MapScenarioPis()}},
       "",
       {terrain, height, island, water},
       [](const MemorySink& sink) {
         const nlohmann::ordered_json map = Document(sink, "maps/island1/map.json");
         // Parsing and dumping the expected text removes its line breaks and indentation but keeps
         // the member order, so the order is compared too.
         EXPECT_EQ(map.dump(), nlohmann::ordered_json::parse(R"({"format":"vux.map","version":2,"size_px":[4096,4096],
             "cell_px":32,"cells":[128,128],"event_area":[2884,5054,3951,6962],"terrain":"terrain.png",
             "terrain_types":[{"index":0,"type":"grass"},{"index":1,"type":"sand"},
             {"index":2,"type":"shallow_water"},{"index":3,"type":"deep_sea"},{"index":4,"type":"shoreline"},
             {"index":5,"type":"rock"},{"index":6,"type":"path"}],"color":"color.png","depth":"depth.png",
             "height_scale":2.5,"height":"height.png","depth_plane_offset":12,"depth_slant_offset":-12,
             "water_anim":"water/1"})")
                                 .dump());
         const nlohmann::ordered_json water = Document(sink, "maps/water/1.json");
         EXPECT_EQ(water["sheet"], "1.png");
         EXPECT_EQ(water["rate"], 7.5);
         // Scenery names of the building list and of the world script.
         EXPECT_EQ(Document(sink, "maps/props.json")["props"].dump(),
                   R"({"beachpalm":["palm"],"lookout":["palm"],"palm":["palm"],"path":["path"],"walkway":["path"]})");
       }},
      {"two scenarios share one map and one water animation",
       {{s1, MapScenarioPis()}, {s2, MapScenarioPis()}},
       "",
       {terrain, height, island, water},
       nullptr},
      {"the same map with another slant offset",
       {{s1, MapScenarioPis()}, {s2, MapScenarioPis(With([](auto& s) { s.slant_offset = "3"; }))}},
       "conflicting map references: island1",
       {terrain, height, island, water},
       [](const MemorySink& sink) { EXPECT_TRUE(sink.Read("maps/island1/map.json")); }},
      {"a height map the installation lacks",
       {{s1, MapScenarioPis(With([](auto& s) {
          // With no such height map in the installation the empty scale is accepted and written as
          // 0, and no height image is planned. The next case has the same empty scale with a
          // height map that exists, and fails.
          s.height = "Data\\Maps\\Nowhere.tga";
          s.height_scale = "";
          s.plane_offset = "";
          s.slant_offset = "";
          s.water = "";
        }))}},
       "",
       {terrain, island},
       [](const MemorySink& sink) {
         const nlohmann::ordered_json map = Document(sink, "maps/island1/map.json");
         EXPECT_EQ(map["height_scale"], 0);
         EXPECT_FALSE(map.contains("height"));
         EXPECT_FALSE(map.contains("water_anim"));
         // Left blank, the plane offset becomes 0 and the slant offset 16; the two defaults
         // differ.
         EXPECT_EQ(map["depth_plane_offset"], 0);
         EXPECT_EQ(map["depth_slant_offset"], 16);
       }},
      {"a height map without a scale",
       {{s1, MapScenarioPis(With([](auto& s) { s.height_scale = ""; }))}},
       "invalid map scale or depth offset in scenario1",
       {},
       nullptr},
      {"a plane offset beyond 32 bits",
       {{s1, MapScenarioPis(With([](auto& s) { s.plane_offset = "3000000000"; }))}},
       "invalid map scale or depth offset in scenario1",
       {},
       nullptr},
      {"a water animation number of two digits",
       {{s1, MapScenarioPis(With([](auto& s) { s.water = "Data\\Maps\\WaterAnim12.dat"; }))}},
       "",
       {terrain, height, island, water},
       [](const MemorySink& sink) {
         // The whole run of digits is the key, so 12 must not be cut to 1 or 2.
         EXPECT_EQ(Document(sink, "maps/island1/map.json")["water_anim"], "water/12");
         EXPECT_EQ(Document(sink, "maps/water/12.json")["sheet"], "12.png");
       }},
      {"a water animation without a number",
       {{s1, MapScenarioPis(With([](auto& s) { s.water = "Data\\Maps\\WaterAnim.dat"; }))}},
       "invalid water animation name",
       {},
       nullptr},
      {"a water animation number with a letter",
       {{s1, MapScenarioPis(With([](auto& s) { s.water = "Data\\Maps\\wateranim1a.dat"; }))}},
       "invalid water animation name",
       {},
       nullptr},
      {"a map name with a hyphen",
       {{s1, MapScenarioPis(With([](auto& s) { s.map = "Data\\Maps\\Island-2.biz"; }))}},
       "invalid map key in scenario1",
       {},
       nullptr},
      {"a map name with an underscore",
       {{s1, MapScenarioPis(With([](auto& s) { s.map = "Data\\Maps\\Island_2.BIZ"; }))}},
       "",
       {terrain, height, island, water},
       [](const MemorySink& sink) { EXPECT_TRUE(sink.Read("maps/island_2/map.json")); }},
      {"no map file",
       {{s1, MapScenarioPis(With([](auto& s) { s.map = ""; }))}},
       "invalid map key in scenario1",
       {},
       nullptr},
      {"no world script",
       {{s1, MapScenarioPis(With([](auto& s) { s.script = "a.b"; }))}},
       "missing WORLD_SCRIPT in scenario1",
       {terrain, height, island, water},
       nullptr},
      {"a world script the installation lacks",
       {{s1, MapScenarioPis(With([](auto& s) { s.script = "Data\\Scenario\\Gone.scr"; }))}},
       "missing map source: data/scenario/gone.mvx",
       {terrain, height, island, water},
       nullptr},
      {"stems that differ only in case",
       {{"Data/Scenario/A/Scen1.pis", MapScenarioPis()}, {"Data/Scenario/B/SCEN1.PIS", MapScenarioPis()}},
       "duplicate scenario file: scen1",
       {},
       nullptr},
      {"no scenario at all", {}, "no scenario PIS files found", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own installation, so scenario files of one do not show up in the next.
    testsupport::FixtureInstall install = PlanInstall();
    for (const auto& [path, text] : c.pis) install.Set(path, text);
    PlanResult result;
    RunPlanSteps(install, result);
    EXPECT_EQ(result.ok, c.error.empty());
    EXPECT_EQ(result.error, c.error);
    // Compared for failures too: it shows whether the run ended before an image unit was reached
    // or broke off in a later step.
    EXPECT_EQ(result.image_costs, c.image_costs);
    if (c.check) c.check(result.sink);
  }
}

// Both sources of names end in one sorted table: the building list gives palm and path an entry of
// their own, and the script adds its names. In the second case a is given to palm, path and palm
// again, and lists each scenery once.
TEST(MapPlan, ScriptSceneryMustBeInTheBuildingListAndNamesBecomePropKeys) {
  struct Case {
    const char* script;
    std::string error;
    std::string props;  // the "props" of maps/props.json on success
  };
  const Case cases[] = {
      {"Create Scenery PALM 1 2 3 Big-Palm!;\r\n", "",
       R"({"big_palm":["palm"],"palm":["palm"],"path":["path"]})"},
      {"Create Scenery palm random A;\r\nCreate Scenery Path random A;\r\nCreate Scenery PALM random A;\r\n", "",
       R"({"a":["palm","path"],"palm":["palm"],"path":["path"]})"},
      {"Create Scenery Oak random Tree;\r\n", "script names unrecognized scenery: Oak", ""},
      {"Create Scenery Palm random ###;\r\n", "empty prop key", ""},
      {"Create Scenery Palm random\r\n", "unterminated Create Scenery", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    testsupport::FixtureInstall install = PlanInstall();
    // Overwrites the script PlanInstall stored, and has to go through ComplementText as that one
    // did.
    install.Set(testsupport::kFixtureWorldScriptPath, testsupport::ComplementText(c.script));
    install.Set("Data/Scenario/Scenario1/Scenario1.pis", MapScenarioPis());
    PlanResult result;
    RunPlanSteps(install, result);
    EXPECT_EQ(result.error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(Document(result.sink, "maps/props.json")["props"].dump(), c.props);
    } else {
      // A failing script must leave no props document at all, not one with the names read before
      // the error.
      EXPECT_FALSE(result.sink.Read("maps/props.json"));
    }
  }
}

TEST(MapPlan, ProgressStepsSurroundEachScenario) {
  testsupport::FixtureInstall install = PlanInstall();
  for (const char* name : {"Scenario1", "Scenario2", "Scenario3"}) {
    install.Set(std::string("Data/Scenario/") + name + "/" + name + ".pis", MapScenarioPis());
  }
  std::vector<std::pair<int, int>> calls;
  PlanResult result;
  RunPlanSteps(install, result, [&](int done, int total) { calls.emplace_back(done, total); });
  ASSERT_TRUE(result.ok) << result.error;
  // One call before each of the three scenarios and one after the last, with the total fixed at 3.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  // Four progress steps, the map and water documents once, and the props.
  EXPECT_EQ(result.steps, 7);

  PlanResult quiet;
  // Without a callback no progress steps are planned: 7 - 4 = 3 remain, the map and water
  // documents and the props.
  RunPlanSteps(install, quiet);
  EXPECT_EQ(quiet.steps, 3);
}

TEST(MapPlan, BuildingListAndScenarioFolderFailuresEndBeforeAnyPlan) {
  testsupport::FixtureInstall no_list = PlanInstall();
  // The scenario is present, so the missing building list is what ends the run. Only a non-empty
  // message is asked for, not its text.
  no_list.files.erase("Data/Script/BuildingList.mvx");
  no_list.Set("Data/Scenario/Scenario1/Scenario1.pis", MapScenarioPis());
  PlanResult result;
  RunPlanSteps(no_list, result);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());

  // PlanInstall will not do here: with its files and no scenarios the message is "no scenario PIS
  // files found", as in the table above, and not that the folder is missing.
  testsupport::FixtureInstall no_scenarios;
  testsupport::AddBuildingListFixture(no_scenarios);
  PlanResult missing;
  RunPlanSteps(no_scenarios, missing);
  EXPECT_EQ(missing.error, "missing Data/Scenario");
}

TEST(MapPlan, PropKeysKeepLettersDigitsAndUnderscores) {
  // Letters are lowered, and a run of other characters becomes one underscore, dropped at either
  // end: the space and # before the 2 in the first name give a single one. Underscores already
  // present are kept, even doubled, and a name with nothing usable gives an empty key, which the
  // plan rejects with "empty prop key".
  const std::pair<const char*, const char*> cases[] = {
      {"Palm Tree #2", "palm_tree_2"}, {"Big Palm!", "big_palm"}, {"  --x--  ", "x"},
      {"A__B", "a__b"},                {"###", ""},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(map_conversion::PropKey(name), key) << name;
}

}  // namespace
}  // namespace vux::convert
