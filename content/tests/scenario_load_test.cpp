/*
 * Builds small content packs in a temporary directory, edits their JSON documents and checks what
 * LoadPack, LoadCampaign and ScenarioId make of them. The first fixture seeds a map and scenario
 * s12 before each test, so a test edits just the members it is about; the campaign fixture leaves
 * writing its document to the tests. Both loaders return a bool, fill an output struct and report
 * through an error string. The failure tables compare that string in full and put a marker in the
 * struct beforehand, to prove that a failed load does not touch it.
 */
#include "content/scenario_load.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace vux::scenario_load {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
namespace ts = vux::testsupport;
using Edit = std::function<void(ordered_json&)>;

class ScenarioLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::WriteMap(pack_, {.pictures = false});
    ts::WriteScenario(pack_, "s12");
  }
  // LoadPack's messages start with this path for faults in the scenario, and also for map members
  // that pass the map's schema but cannot be converted.
  fs::path ScenarioPath(const std::string& id = "s12") const { return pack_ / ("scenarios/" + id + "/scenario.json"); }

  // Must stay above pack_: members are built in declaration order and pack_ takes its root from
  // tmp_.path(). Destruction runs in reverse, so the directory object outlives the pack.
  ts::TempDir tmp_;
  ts::FixturePack pack_{tmp_.path()};
  scenario_load::Setup setup_;
  std::string error_;
};

TEST_F(ScenarioLoad, FillsTheSetupFromScenarioAndMap) {
  ASSERT_TRUE(LoadPack(pack_.dir(), "s12", setup_, error_)) << error_;
  EXPECT_EQ(error_, "");
  EXPECT_EQ(setup_.scenario_id, "s12");
  EXPECT_EQ(setup_.title, "SCENARIO_TITLE");
  EXPECT_EQ(setup_.description, "SCENARIO_DESCRIPTION");
  EXPECT_EQ(setup_.objectives_title, "SCENARIO_OBJECTIVES");
  EXPECT_EQ(setup_.status_title, "STATUS_TITLE");
  EXPECT_EQ(setup_.status_hazards, "STATUS_HAZARDS");
  EXPECT_EQ(setup_.objectives, (std::vector<std::string>{"OBJECTIVE_0", "OBJECTIVE_1"}));
  EXPECT_EQ(setup_.suppressed_messages, (std::vector<std::string>{"MSG_HOT", "MSG_COLD"}));
  EXPECT_EQ(setup_.available_buildings, (std::vector<std::string>{"bar", "hotel_small"}));
  EXPECT_EQ(setup_.map_key, "isle_a");
  EXPECT_EQ(setup_.legacy_map_path, "data/Scenario/isle_a/isle_a.biz");
  EXPECT_EQ(setup_.legacy_world_script_path, "data/Scenario/scenario12/scenario12.lgc");
  EXPECT_EQ(setup_.legacy_height_path, "data/Scenario/isle_a/isle_aheight.tga");
  EXPECT_EQ(setup_.legacy_grid_path, "data/Scenario/isle_a/isle_agrid.dat");
  EXPECT_EQ(setup_.legacy_water_path, "data/wateranims/WaterAnim2.bin");
  // 0.25 has an exact binary representation, so comparing floats with EXPECT_EQ is reliable here.
  EXPECT_EQ(setup_.height_scale, 0.25f);
  EXPECT_EQ(setup_.depth_plane_offset, 12);
  EXPECT_EQ(setup_.depth_slant_offset, 16);
  EXPECT_EQ(setup_.start_view_x, 1200);
  EXPECT_EQ(setup_.start_view_y, -340);
  EXPECT_EQ(setup_.guest_set, "standard");
  EXPECT_EQ(setup_.pavement_tileset, "pathtile_10");
  EXPECT_EQ(setup_.beach_edge_tileset, "pathtile_10b");
  // Fatal on purpose: the lines below dereference the optional, which is undefined behaviour when
  // it is empty.
  ASSERT_TRUE(setup_.radar.has_value());
  EXPECT_EQ(setup_.radar->image, "radar_isle_a");
  EXPECT_EQ(setup_.radar->x, 600);
  EXPECT_EQ(setup_.radar->y, 420);
  EXPECT_EQ(setup_.progress_dialog, "LoadingProgress");
}

TEST_F(ScenarioLoad, WorldScriptDirectoriesFromIds) {
  // The id prefix selects the directory name and the digits are carried over: s1 gives scenario1,
  // sandbox3 gives sandscenario3. An id without digits is accepted too, so sandbox gives plain
  // sandscenario. The name appears twice, as directory and as file stem.
  for (const auto& [id, path] : std::initializer_list<std::pair<const char*, const char*>>{
           {"sandbox3", "data/Scenario/sandscenario3/sandscenario3.lgc"},
           {"sandbox", "data/Scenario/sandscenario/sandscenario.lgc"},
           {"s1", "data/Scenario/scenario1/scenario1.lgc"}}) {
    // The same setup_ serves all three rounds, so each load has to replace the path left by the
    // previous one.
    ts::WriteScenario(pack_, id);
    ASSERT_TRUE(LoadPack(pack_.dir(), id, setup_, error_)) << error_;
    EXPECT_EQ(setup_.legacy_world_script_path, path);
  }
  // The flag picks the prefix and the number is appended as it is. There is no range check: -1
  // yields s-1.
  EXPECT_EQ(ScenarioId(12, false), "s12");
  EXPECT_EQ(ScenarioId(3, true), "sandbox3");
  EXPECT_EQ(ScenarioId(-1, false), "s-1");
}

TEST_F(ScenarioLoad, OptionalMembers) {
  pack_.EditJson("scenarios/s12/scenario.json", [](ordered_json& d) {
    // Replaces the whole object, so area is the one status text left and the other four must come
    // back as empty optionals.
    d["status_texts"] = {{"area", "AREA"}};
    for (const char* member : {"objectives", "messages", "description", "objectives_title", "tilesets", "radar",
                               "progress_dialog"}) {
      d.erase(member);
    }
    // Members the engine does not read change nothing.
    d["pictures"]["large"] = "images/large.png";
    d["catalog"] = "catalog/other.json";
    d["script"] = "x/y.wsc";
    d["kind"] = "sandbox";
    // The id in the document loses to the argument: scenario_id is still expected to be s12 below.
    d["id"] = "other";
    d["menu_texts"] = {{"title", "OTHER_TITLE"}, {"description", "OTHER_DESCRIPTION"}};
  });
  pack_.EditJson("maps/isle_a/map.json", [](ordered_json& d) {
    // Fractions are cut toward zero, not rounded down: 2.7 becomes 2 and -2.7 becomes -2, where
    // floor would give -3.
    d["depth_plane_offset"] = 2.7;
    d["depth_slant_offset"] = -2.7;
    // A JSON integer is as good as a fraction here and becomes 3.0f.
    d["height_scale"] = 3;
  });
  ASSERT_TRUE(LoadPack(pack_.dir(), "s12", setup_, error_)) << error_;
  EXPECT_EQ(setup_.status_area, "AREA");
  EXPECT_FALSE(setup_.status_title.has_value());
  EXPECT_FALSE(setup_.status_temperature.has_value());
  EXPECT_FALSE(setup_.status_weather.has_value());
  EXPECT_FALSE(setup_.status_hazards.has_value());
  EXPECT_TRUE(setup_.objectives.empty());
  EXPECT_TRUE(setup_.suppressed_messages.empty());
  // description is a plain string, so absence shows as empty text, unlike the optional members
  // around it.
  EXPECT_EQ(setup_.description, "");
  EXPECT_FALSE(setup_.pavement_tileset.has_value());
  EXPECT_FALSE(setup_.radar.has_value());
  EXPECT_FALSE(setup_.progress_dialog.has_value());
  EXPECT_EQ(setup_.depth_plane_offset, 2);
  EXPECT_EQ(setup_.depth_slant_offset, -2);
  EXPECT_EQ(setup_.height_scale, 3.0f);
  EXPECT_EQ(setup_.scenario_id, "s12");
}

TEST_F(ScenarioLoad, FailuresLeaveTheSetupUnchanged) {
  const std::string scenario = ScenarioPath().string();
  // Problems found while opening or validating the map name the map file. A member that the schema
  // lets through but the loader cannot use, such as a missing height_scale, is reported under the
  // scenario path instead.
  const std::string map = (pack_ / "maps/isle_a/map.json").string();
  // The numeric cases lie just outside what the setup can hold: 1e12 exceeds the 32-bit integer
  // maximum of 2147483647, and 1e300 exceeds the float maximum of about 3.4e38. The start view of
  // 4294967296 is 2 to the power of 32, which would silently turn into 0 if it were narrowed
  // before the check. The scenario schema case removes both title and map, yet the message names
  // title alone.
  const struct {
    const char* name;
    const char* file;  // relative to the pack
    Edit edit;         // null: the file holds "{"
    std::string expected;
  } cases[] = {
      {"water anim", "maps/isle_a/map.json", [](ordered_json& d) { d["water_anim"] = "maps/2"; },
       scenario + ": water_anim maps/2 is not water/<n>"},
      {"no height scale", "maps/isle_a/map.json", [](ordered_json& d) { d.erase("height_scale"); },
       scenario + ": [json.exception.out_of_range.403] key 'height_scale' not found"},
      {"no water anim", "maps/isle_a/map.json", [](ordered_json& d) { d.erase("water_anim"); },
       scenario + ": [json.exception.out_of_range.403] key 'water_anim' not found"},
      {"huge offset", "maps/isle_a/map.json", [](ordered_json& d) { d["depth_plane_offset"] = 1e12; },
       scenario + ": depth_plane_offset does not fit a 32-bit integer"},
      {"huge scale", "maps/isle_a/map.json", [](ordered_json& d) { d["height_scale"] = 1e300; },
       scenario + ": height_scale does not fit a 32-bit float"},
      {"huge start view", "scenarios/s12/scenario.json", [](ordered_json& d) { d["start_view"][1] = 4294967296LL; },
       scenario + ": start_view does not fit a 32-bit integer"},
      {"map version", "maps/isle_a/map.json", [](ordered_json& d) { d["version"] = 3; },
       map + ": /version: expected 2, got 3"},
      {"scenario schema", "scenarios/s12/scenario.json", [](ordered_json& d) { d.erase("title"); d.erase("map"); },
       scenario + ": missing property \"title\""},
      {"map outside", "scenarios/s12/scenario.json", [](ordered_json& d) { d["map"] = "../../x"; },
       scenario + ": /map: string \"../../x\" does not match ^[a-z0-9_]+$"},
      {"missing map", "scenarios/s12/scenario.json", [](ordered_json& d) { d["map"] = "isle_b"; },
       (pack_ / "maps/isle_b/map.json").string() + ": cannot open (No such file or directory)"},
      {"scenario syntax", "scenarios/s12/scenario.json", nullptr,
       scenario + ": invalid JSON (line 1, column 2: unexpected end of text)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both documents are written afresh for each case, otherwise the edits would add up and a
    // later case could fail for an earlier reason.
    ts::WriteMap(pack_, {.pictures = false});
    ts::WriteScenario(pack_, "s12");
    if (c.edit) {
      pack_.EditJson(c.file, c.edit);
    } else {
      // EditJson needs a document to edit, so broken syntax is written as raw text. The lone brace
      // ends the text at column 2, which is the position in the expected message.
      pack_.Write(c.file, "{");
    }
    scenario_load::Setup setup;
    // A loader that filled the struct step by step would overwrite this before noticing the
    // problem.
    setup.title = "kept";
    // Old text must be replaced, not kept or appended to.
    error_ = "stale";
    EXPECT_FALSE(LoadPack(pack_.dir(), "s12", setup, error_));
    EXPECT_EQ(error_, c.expected);
    EXPECT_EQ(setup.title, "kept");
  }
}

TEST_F(ScenarioLoad, IdsThatAreNotKeysNeverReachTheDisk) {
  // A scenario document outside the pack that a "../" id would reach.
  ts::WriteScenario(pack_, "s12");
  // Three steps up from the scenarios directory lead past base and packs to the temporary root,
  // where elsewhere lies. The target document therefore exists, and a refusal cannot be explained
  // by a missing file.
  ts::FixturePack outside(tmp_.path() / "elsewhere");
  ts::WriteScenario(outside, "s1");
  // The expected path is joined as text before it meets pack_, so even /tmp stays below scenarios/
  // in the message; appending it as an absolute path would have replaced the pack directory.
  for (const char* id : {"", "../../../elsewhere/packs/base/scenarios/s1", "S12", "s12/", "/tmp"}) {
    EXPECT_FALSE(LoadPack(pack_.dir(), id, setup_, error_)) << id;
    // Reported like every other failure: the scenario path first.
    EXPECT_EQ(error_, (pack_ / ("scenarios/" + std::string(id) + "/scenario.json")).string() + ": scenario id \"" +
                          std::string(id) + "\" is not a content key");
  }
}

class CampaignLoad : public ::testing::Test {
 protected:
  void Write(const ordered_json& document) { pack_.WriteJson("scenarios/campaign.json", document); }
  std::string Path() const { return (pack_ / "scenarios/campaign.json").string(); }

  // Numbering starts at 1 and includes n: Ids("s", 3) is s1, s2, s3.
  static std::vector<std::string> Ids(const char* prefix, int n) {
    std::vector<std::string> ids;
    for (int i = 1; i <= n; ++i) ids.push_back(prefix + std::to_string(i));
    return ids;
  }

  ts::TempDir tmp_;
  ts::FixturePack pack_{tmp_.path()};
  Campaign campaign_;
  std::string error_;
};

TEST_F(CampaignLoad, ReadsOrderAndAvailability) {
  ordered_json doc = ts::CampaignDocument(Ids("s", 12), Ids("sandbox", 12));
  // Keys become zero-based positions in the campaign order: s3 is 2 and s1 is 0. The listed order
  // and the duplicate survive, giving 2, 0, 2.
  doc["initially_available"] = {"s3", "s1", "s3"};
  doc["always_available"] = {"s12"};
  doc["campaign"][0]["completion_screen"] = "images/won.png";
  doc["scenario_screen"] = "images/other_screen.png";
  Write(doc);
  ASSERT_TRUE(LoadCampaign(pack_.dir(), campaign_, error_)) << error_;
  EXPECT_EQ(campaign_.campaign_scenarios, Ids("s", 12));
  EXPECT_EQ(campaign_.sandbox_scenarios, Ids("sandbox", 12));
  EXPECT_EQ(campaign_.initially_available, (std::vector<std::int32_t>{2, 0, 2}));
  EXPECT_EQ(campaign_.always_available, (std::vector<std::int32_t>{11}));

  // Loads into the campaign_ that still holds 2, 0, 2, so a missing list has to clear the old one.
  doc.erase("initially_available");
  doc.erase("always_available");
  doc.erase("sandbox_unlock");
  Write(doc);
  ASSERT_TRUE(LoadCampaign(pack_.dir(), campaign_, error_)) << error_;
  EXPECT_TRUE(campaign_.initially_available.empty());
}

TEST_F(CampaignLoad, Failures) {
  // The first two cases and the last differ in who refuses: "all" is a value the schema knows but
  // the engine does not support, while "never" already fails the schema. For the counts, 13 and 13
  // match but exceed 12, 3 and 2 differ, and an erased sandboxes list gets the same message.
  // Availability keys must be in the campaign order, so sandbox2 is refused although the document
  // lists it as a sandbox.
  const struct {
    const char* name;
    int campaign;
    int sandboxes;
    Edit edit;
    std::string expected;
  } cases[] = {
      {"unlock all", 1, 1, [](ordered_json& d) { d["unlock"] = "all"; }, "the engine supports unlock sequential only"},
      {"sandbox unlock all", 1, 1, [](ordered_json& d) { d["sandbox_unlock"] = "all"; },
       "the engine supports sandbox_unlock campaign_completed_or_always only"},
      {"13 and 13", 13, 13, [](ordered_json&) {}, "the campaign and the sandboxes need the same number of entries, 1 to 12"},
      {"3 and 2", 3, 2, [](ordered_json&) {}, "the campaign and the sandboxes need the same number of entries, 1 to 12"},
      {"no sandboxes", 2, 2, [](ordered_json& d) { d.erase("sandboxes"); },
       "the campaign and the sandboxes need the same number of entries, 1 to 12"},
      {"sandbox key", 3, 3, [](ordered_json& d) { d["initially_available"] = {"s1", "sandbox2"}; },
       "initially_available sandbox2 is not in the campaign order"},
      {"unknown key", 3, 3, [](ordered_json& d) { d["always_available"] = {"s9"}; },
       "always_available s9 is not in the campaign order"},
      {"schema", 1, 1, [](ordered_json& d) { d["unlock"] = "never"; },
       ": /unlock: value \"never\" is not one of [\"sequential\",\"all\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ordered_json doc = ts::CampaignDocument(Ids("s", c.campaign), Ids("sandbox", c.sandboxes));
    c.edit(doc);
    Write(doc);
    Campaign campaign;
    campaign.campaign_scenarios = {"kept"};
    EXPECT_FALSE(LoadCampaign(pack_.dir(), campaign, error_));
    // Schema messages are listed with their own leading colon, the others get the separator here.
    const std::string expected = c.expected.starts_with(":") ? Path() + c.expected : Path() + ": " + c.expected;
    EXPECT_EQ(error_, expected);
    EXPECT_EQ(campaign.campaign_scenarios, std::vector<std::string>{"kept"});
  }
  // The last case left its document behind; without removing it the load would report the schema
  // again.
  pack_.Remove("scenarios/campaign.json");
  EXPECT_FALSE(LoadCampaign(pack_.dir(), campaign_, error_));
  EXPECT_EQ(error_, Path() + ": cannot open (No such file or directory)");
}

}  // namespace
}  // namespace vux::scenario_load
