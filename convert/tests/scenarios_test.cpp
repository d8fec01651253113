/*
 * Checks the conversion of scenario scripts at two levels. The parser tests take a list of fixture
 * entries, edit it, render it to text and compare the resulting document, the ignored keys or the
 * error. The conversion tests put a whole installation in memory, alter one part of it and run
 * ConvertScenarios into a sink, then compare the files, the count, the notes and the error. One of
 * them writes to a real directory and reads the result back with the game's own loaders, so the
 * two sides are held to the same format.
 */
#include "convert/scenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/scenario_load.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_install.h"
#include "convert_testsupport/fixture_scenarios.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;
using Entries = std::vector<testsupport::ScenarioFixtureEntry>;

// Replaces the value of `key`, or appends the entry when the script lacks it.
void Set(Entries& entries, const std::string& key, const std::string& value) {
  // Changes the first entry whose key is spelled exactly like this and keeps its place in the
  // script. The value goes in as raw script text, so a caller that wants a string adds the quotes:
  // "\"12\"" is a text, "12" a number.
  for (auto& entry : entries) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  entries.emplace_back(key, value);
}

// Erases every entry with this exact spelling and does nothing when there is none. Here case
// counts, although the parser ignores it.
void Remove(Entries& entries, const std::string& key) {
  std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
}

// Everything one parse gives back. The document and the ignored keys are compared after a success,
// the error after a failure.
struct Parsed {
  bool ok = false;
  ordered_json document;
  std::vector<std::string> ignored;
  std::string error;
};

// Takes finished text, so that a test can control its exact length. The overload below renders
// entries first.
Parsed Parse(const std::string& text, int number, bool sandbox) {
  Parsed p;
  p.ok = ParseScenario(text, number, sandbox, p.document, p.ignored, p.error);
  return p;
}

// The number and the sandbox flag are separate arguments and are not taken from the entries. A
// caller that departs from the defaults has to build the entries to suit.
Parsed Parse(const Entries& entries, int number = 7, bool sandbox = false) {
  return Parse(testsupport::ScenarioFixtureText(entries), number, sandbox);
}

TEST(ParseScenario, WritesEveryMemberInOrder) {
  const Parsed p = Parse(testsupport::ScenarioFixtureEntries(7, false));
  ASSERT_TRUE(p.ok) << p.error;
  const ordered_json expected = ordered_json::parse(R"({
    "format": "vux.scenario", "version": 1, "id": "s7", "kind": "campaign",
    "title": "SCENARIO7_TITLE", "description": "SCENARIO7_DESC", "objectives_title": "SCENARIO7_OBJECTIVES",
    "status_texts": {"title": "STATUS_TITLE", "area": "STATUS_AREA", "temperature": "STATUS_TEMP",
                     "weather": "STATUS_WEATHER", "hazards": "STATUS_HAZARDS"},
    "menu_texts": {"title": "MAINSS_SCENARIO7_TITLE", "description": "MAINSS_SCENARIO7_DESC"},
    "map": "island1", "start_view": [47, -12], "catalog": "catalog/index.json", "guests": "campaign_07",
    "available_buildings": ["hotel", "beachbar", "shower"],
    "objectives": [{"text": "SCENARIO7_OBJ0"}, {"text": "SCENARIO7_OBJ1"}],
    "messages": ["MSG_SHARK"],
    "tilesets": {"pavement": "pavement1", "beach_edge": "beachedge1"},
    "radar": {"image": "radar1", "pos": [600, 20]},
    "pictures": {"large": {"sprite": "ui3_fe_is_pics_large", "frame": 6},
                 "load": {"sprite": "ui3_fe_is_pics_small", "frame": 6},
                 "save": {"sprite": "ui3_fe_is_pics_small", "frame": 6}},
    "progress_dialog": "Progress Dialog", "script": "world.wsc"})");
  // Comparing the dumps makes the order of the members part of the check, not just their values.
  // The picture frames are the scenario number less one: 6 for scenario 7, and 11 for scenario 12
  // in a later case.
  EXPECT_EQ(p.document.dump(1), expected.dump(1));
  // The fixture script carries this key and the document has no use for it, so it turns up in the
  // ignored list of each unedited script.
  EXPECT_EQ(p.ignored, std::vector<std::string>{"WORLD_START_CASH"});
  std::string error;
  // The parser is given no schemas, so its result is validated here separately.
  EXPECT_TRUE(formats::ValidateDocument(testsupport::EmbeddedSchemas(), "vux.scenario", p.document, error)) << error;
}

// One edit of the fixture script and what must come of it. The cases below fill the members by
// position, so a new member belongs at the end with a default. A failing case may pass {} for
// check, which makes an empty function; that is allowed because the loop does not call check when
// an error is expected.
struct EditCase {
  const char* name;
  std::function<void(Entries&)> edit;
  std::string error;  // empty: the script converts
  std::function<void(const Parsed&)> check = [](const Parsed&) {};
  int number = 7;
  bool sandbox = false;
};

// The expected list is compared in order, so this helper suits cases whose extra keys are reported
// after WORLD_START_CASH. A key put at the front of the script needs the whole list written out,
// as in the first case below.
std::vector<std::string> Ignored(std::initializer_list<const char*> keys) {
  std::vector<std::string> out{"WORLD_START_CASH"};
  out.insert(out.end(), keys.begin(), keys.end());
  return out;
}

TEST(ParseScenario, EntriesDecideTheDocument) {
  const EditCase cases[] = {
      {"a later entry wins, the earlier is ignored",
       [](Entries& e) { e.insert(e.begin(), {"SCENARIO_OBJ_TITLE", "\"OLD_TITLE\""}); }, "",
       [](const Parsed& p) {
         // The inserted entry stands first in the script and loses to the fixture's own one
         // further down. Its key therefore leads the ignored list, although the same key was also
         // used.
         EXPECT_EQ(p.document["title"], "SCENARIO7_TITLE");
         EXPECT_EQ(p.ignored, (std::vector<std::string>{"SCENARIO_OBJ_TITLE", "WORLD_START_CASH"}));
       }},
      {"keys match without case and are reported as spelled",
       [](Entries& e) {
         // The upper-case entry has to go first, otherwise it would satisfy the parser by itself.
         // With WORLD_NAME required, success shows that world_name was accepted in its place.
         Remove(e, "WORLD_NAME");
         e.emplace_back("world_name", "\"x\"");
         e.emplace_back("Unused_Key", "1");
       },
       "", [](const Parsed& p) { EXPECT_EQ(p.ignored, Ignored({"Unused_Key"})); }},
      {"buildings end at the first gap",
       [](Entries& e) {
         // Leaves indexes 0, 1 and 3. Reading stops at the absent 2, so BUILDING_3 is not reached
         // and is reported as ignored instead of closing up the list.
         Remove(e, "BUILDING_2");
         e.emplace_back("BUILDING_3", "\"LOO\"");
       },
       "",
       [](const Parsed& p) {
         EXPECT_EQ(p.document["available_buildings"], ordered_json({"hotel", "beachbar"}));
         EXPECT_EQ(p.ignored, Ignored({"BUILDING_3"}));
       }},
      {"a building of another kind ends the list too", [](Entries& e) { Set(e, "BUILDING_1", "12"); }, "",
       [](const Parsed& p) {
         // The unquoted 12 is a number, which counts as a gap at index 1 and not as an error.
         // BUILDING_2 behind it is reported, BUILDING_1 itself is not.
         EXPECT_EQ(p.document["available_buildings"], ordered_json({"hotel"}));
         EXPECT_EQ(p.ignored, Ignored({"BUILDING_2"}));
       }},
      {"an empty quoted building", [](Entries& e) { Set(e, "BUILDING_2", "\"\""); }, "empty scenario string: BUILDING_2"},
      {"no objective count", [](Entries& e) { Remove(e, "SCENARIO_OBJ_NUMBER"); }, "",
       [](const Parsed& p) {
         // An absent count means zero objectives, and the two texts become ignored keys. A count
         // that is present is binding: 3 with two texts fails at SCENARIO_OBJ_2.
         EXPECT_EQ(p.document["objectives"], ordered_json::array());
         EXPECT_EQ(p.ignored, Ignored({"SCENARIO_OBJ_0", "SCENARIO_OBJ_1"}));
       }},
      {"five objectives", [](Entries& e) { Set(e, "SCENARIO_OBJ_NUMBER", "5"); },
       "scenario objective count outside engine slots"},
      {"a negative objective count", [](Entries& e) { Set(e, "SCENARIO_OBJ_NUMBER", "-1"); },
       "scenario objective count outside engine slots"},
      {"an objective text missing", [](Entries& e) { Set(e, "SCENARIO_OBJ_NUMBER", "3"); },
       "missing scenario string: SCENARIO_OBJ_2"},
      {"a quoted start position", [](Entries& e) { Set(e, "STARTMAPX", "\"12\""); }, "missing scenario number: STARTMAPX"},
      {"no height scale", [](Entries& e) { Remove(e, "WORLD_HEIGHTMAPSCALE"); },
       "missing scenario number: WORLD_HEIGHTMAPSCALE"},
      {"a start position past 32 bits", [](Entries& e) { Set(e, "STARTMAPX", "3000000000"); },
       "out-of-range scenario number: STARTMAPX"},
      {"a radar position past 32 bits", [](Entries& e) { Set(e, "RADAR_POSY", "-3000000000"); },
       "out-of-range scenario number: RADAR_POSY"},
      {"fractions are truncated toward zero", [](Entries& e) { Set(e, "STARTMAPX", "12.9"); }, "",
       [](const Parsed& p) { EXPECT_EQ(p.document["start_view"], ordered_json({12, -12})); }},
      {"no radar picture", [](Entries& e) { Remove(e, "RADAR_IMAGE"); }, "",
       [](const Parsed& p) {
         // The image decides whether there is a radar member. The radar positions left in the
         // script are not reported as ignored.
         EXPECT_FALSE(p.document.contains("radar"));
         EXPECT_EQ(p.ignored, Ignored({}));
       }},
      {"optional members left out",
       [](Entries& e) {
         // Three optional keys that leave different traces: a tileset drops out of its object, the
         // messages stay as an empty array, and the progress dialog loses its member altogether.
         for (const char* key : {"WORLD_PAVEMENT_TILESET", "PROGRESS_DIALOG", "MESSAGE_0"}) Remove(e, key);
       },
       "",
       [](const Parsed& p) {
         EXPECT_EQ(p.document["tilesets"], ordered_json({{"beach_edge", "beachedge1"}}));
         EXPECT_EQ(p.document["messages"], ordered_json::array());
         // The document is const here, and operator[] on a const json object requires the key to
         // exist, so absence has to be tested with contains.
         EXPECT_FALSE(p.document.contains("progress_dialog"));
       }},
      {"messages end at the first gap",
       [](Entries& e) {
         // The fixture already has MESSAGE_0, so the indexes are 0, 1 and 3 and the list ends
         // before 3, by the same rule as for the buildings.
         e.emplace_back("MESSAGE_1", "\"MSG_RAIN\"");
         e.emplace_back("MESSAGE_3", "\"MSG_FOG\"");
       },
       "",
       [](const Parsed& p) {
         EXPECT_EQ(p.document["messages"], ordered_json({"MSG_SHARK", "MSG_RAIN"}));
         EXPECT_EQ(p.ignored, Ignored({"MESSAGE_3"}));
       }},
      {"a map stem with a hyphen", [](Entries& e) { Set(e, "WORLD_MAPFILENAME", "\"Data\\Maps\\isle-1.biz\""); },
       "invalid scenario map key"},
      {"a map stem with a blank", [](Entries& e) { Set(e, "WORLD_MAPFILENAME", "\"Data\\Maps\\isle 1.biz\""); },
       "invalid scenario map key"},
      {"a map without a stem", [](Entries& e) { Set(e, "WORLD_MAPFILENAME", "\"Data\\Maps\\.biz\""); },
       "invalid scenario map key"},
      {"the map key is the lowered stem", [](Entries& e) { Set(e, "WORLD_MAPFILENAME", "\"Maps/ISLAND_2.Any\""); }, "",
       [](const Parsed& p) { EXPECT_EQ(p.document["map"], "island_2"); }},
      {"a guest list in another folder and case",
       [](Entries& e) { Set(e, "WORLD_GUESTLIST", "\"data\\scenario\\Guests03.PIS\""); }, "",
       [](const Parsed& p) { EXPECT_EQ(p.document["guests"], "campaign_03"); }},
      {"a guest list as a script", [](Entries& e) { Set(e, "WORLD_GUESTLIST", "\"SandboxH_Guests.mvx\""); }, "",
       [](const Parsed& p) { EXPECT_EQ(p.document["guests"], "sandbox_hard"); }},
      {"an unknown guest list", [](Entries& e) { Set(e, "WORLD_GUESTLIST", "\"Data\\Script\\guests13.pis\""); },
       "unrecognized WORLD_GUESTLIST: data/script/guests13.pis"},
      {"a guest list without extension", [](Entries& e) { Set(e, "WORLD_GUESTLIST", "\"guests01\""); },
       "unrecognized WORLD_GUESTLIST: guests01"},
      {"a guest list that is only the extension", [](Entries& e) { Set(e, "WORLD_GUESTLIST", "\".pis\""); },
       "unrecognized WORLD_GUESTLIST: .pis"},
      {"another building list", [](Entries& e) { Set(e, "WORLD_BUILDINGLIST", "\"Data\\Script\\Other.pis\""); },
       "unsupported scenario catalog or path tile source"},
      {"another path tile table", [](Entries& e) { Set(e, "WORLD_PATHTILEINFO", "\"Data\\tiles.dat\""); },
       "unsupported scenario catalog or path tile source"},
      {"the shared sources in any case and separator",
       [](Entries& e) {
         // Both values differ from the usual spelling in case and in slashes. They are accepted
         // because the comparison is made on a lowered path with forward slashes, the form also
         // seen in the guest list error above.
         Set(e, "WORLD_BUILDINGLIST", "\"DATA/SCRIPT/buildinglist.PIS\"");
         Set(e, "WORLD_PATHTILEINFO", "\"data/PathTiles.dat\"");
       },
       ""},
      {"the world name comes first",
       [](Entries& e) {
         // Two required keys are absent, and the error names one. This pins the order of the
         // checks, which decides the message a user sees.
         Remove(e, "WORLD_NAME");
         Remove(e, "WORLD_PATHTILEINFO");
       },
       "missing scenario string: WORLD_NAME"},
      {"a required text of another kind", [](Entries& e) { Set(e, "WORLD_STATUS_TEMP", "30"); },
       "missing scenario string: WORLD_STATUS_TEMP"},
      {"sandbox menu texts", [](Entries&) {}, "",
       [](const Parsed& p) {
         // The entries are not edited; the sandbox flag passed to the parser selects the id, the
         // kind and the prefix of the menu texts. The guest set comes from the sandbox form of the
         // fixture script.
         EXPECT_EQ(p.document["id"], "sandbox7");
         EXPECT_EQ(p.document["kind"], "sandbox");
         EXPECT_EQ(p.document["menu_texts"]["title"], "MAINSS_SANDBOX7_TITLE");
         EXPECT_EQ(p.document["guests"], "sandbox_medium");
       },
       7, true},
      {"scenario twelve", [](Entries&) {}, "",
       [](const Parsed& p) { EXPECT_EQ(p.document["pictures"]["load"]["frame"], 11); }, 12},
      {"scenario zero", [](Entries&) {}, "invalid scenario input", {}, 0},
      {"scenario thirteen", [](Entries&) {}, "invalid scenario input", {}, 13},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // For numbers 0 and 13 the text is built as scenario 1 and is valid in itself, so the refusal
    // can come from nothing but the number given to Parse.
    Entries entries = testsupport::ScenarioFixtureEntries(c.number >= 1 && c.number <= 12 ? c.number : 1, c.sandbox);
    c.edit(entries);
    const Parsed p = Parse(entries, c.number, c.sandbox);
    // An expected error ends the case here, before check, which may be an empty function.
    if (!c.error.empty()) {
      EXPECT_FALSE(p.ok);
      EXPECT_EQ(p.error, c.error);
      continue;
    }
    // ASSERT leaves the whole test, so the cases after a failed one do not run. The trace above
    // tells which case it was.
    ASSERT_TRUE(p.ok) << p.error;
    c.check(p);
  }
}

// The cap is inclusive: a text of exactly kScenarioScriptCap bytes converts and one more byte is
// refused. The padding is blanks after the last entry, which do not change what the script says,
// so length is the one difference between the two parses.
TEST(ParseScenario, RefusesScriptsOverTheCap) {
  std::string text = testsupport::ScenarioFixtureText(testsupport::ScenarioFixtureEntries(1, false));
  text.resize(kScenarioScriptCap, ' ');
  EXPECT_TRUE(Parse(text, 1, false).ok);
  text.push_back(' ');
  EXPECT_EQ(Parse(text, 1, false).error, "invalid scenario input");
}

// ---------------------------------------------------------------------------

class ConvertScenariosTest : public testing::Test {
 protected:
  // Copies the installation into a new source for each call, so a test may go on changing it
  // between runs. The outcome lands in count_, error_ and, unless with_notes is false, notes_.
  bool Convert(const testsupport::FixtureInstall& install, PackSink& sink, bool with_notes = true) {
    MemorySource source;
    for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
    return ConvertScenarios(source, sink, testsupport::EmbeddedSchemas(), count_, error_,
                            with_notes ? &notes_ : nullptr);
  }

  // Gives the path under which the fixture installation holds a script, for example
  // Data/Scenario/SandScenario2/SandScenario2.pis for (2, true). The tests use it as a map key, so
  // the case has to match exactly.
  static std::string PisPath(int number, bool sandbox) {
    const std::string name = (sandbox ? "SandScenario" : "Scenario") + std::to_string(number);
    return "Data/Scenario/" + name + "/" + name + ".pis";
  }

  // Starts again from the fixture entries instead of the script already in the installation, so a
  // second Edit of the same scenario would discard the first. It is static because the
  // capture-free helper lambda in the failure test calls it without an object.
  static void Edit(testsupport::FixtureInstall& install, int number, bool sandbox,
                   const std::function<void(Entries&)>& edit) {
    Entries entries = testsupport::ScenarioFixtureEntries(number, sandbox);
    edit(entries);
    install.Set(PisPath(number, sandbox), testsupport::ScenarioFixtureText(entries));
  }

  testsupport::FixtureInstall install_ = testsupport::DefaultFixtureInstall();
  // No conversion can report -1, so a run that does not set the count is noticed.
  int count_ = -1;
  std::string error_;
  // The leftover entry shows what a run does with the list: it must be gone when notes are
  // requested and still there when they are not.
  std::vector<std::string> notes_{"stale"};
};

// Lists s1 to s12 and then sandbox1 to sandbox12. This is also the order of conversion, on which
// the expected notes and the counts in the failure cases depend.
std::vector<std::string> ScenarioIds() {
  std::vector<std::string> ids;
  for (const char* kind : {"s", "sandbox"}) {
    for (int n = 1; n <= 12; ++n) ids.push_back(kind + std::to_string(n));
  }
  return ids;
}

TEST_F(ConvertScenariosTest, WritesEveryScenarioAndTheCampaignThatTheGameLoads) {
  testsupport::TempDir dir;
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir.path());
  ASSERT_TRUE(Convert(install_, *sink)) << error_;
  // 12 campaign scenarios, 12 sandboxes and the campaign document, which counts too.
  EXPECT_EQ(count_, 25);
  EXPECT_EQ(sink->Files().size(), 25u);
  // One note for each scenario in conversion order. Equality also shows that the entry put there
  // beforehand was cleared.
  std::vector<std::string> expected_notes;
  for (const std::string& id : ScenarioIds()) expected_notes.push_back(id + ": ignored WORLD_START_CASH");
  EXPECT_EQ(notes_, expected_notes);

  // The two lists start empty but already stand in their places. An ordered_json keeps the
  // insertion order, so filling them below does not move them, and the text can be compared byte
  // for byte.
  ordered_json expected = ordered_json::parse(R"({
    "format": "vux.campaign", "version": 1, "campaign": [], "unlock": "sequential",
    "initially_available": ["s1", "s2", "s3"], "always_available": ["s1", "s2"],
    "sandbox_unlock": "campaign_completed_or_always", "sandboxes": [],
    "scenario_screen": "images/screens/scenarioscreen.png"})");
  for (const std::string& id : ScenarioIds()) {
    expected[id.starts_with("sandbox") ? "sandboxes" : "campaign"].push_back({{"scenario", id}});
  }
  // The file is indented by two spaces and ends with a newline; both belong to the comparison.
  const std::string text = expected.dump(2) + "\n";
  EXPECT_EQ(*sink->Read("scenarios/campaign.json"), std::vector<std::uint8_t>(text.begin(), text.end()));

  // The map conversion is not part of this run: give the game the map the
  // scenarios name, then read every scenario as the game does.
  testsupport::MapFixture map;
  map.key = "island1";
  const std::string map_text = testsupport::MapDocument(map).dump(2);
  ASSERT_TRUE(sink->WriteText("maps/island1/map.json", map_text, error_)) << error_;
  for (const std::string& id : ScenarioIds()) {
    SCOPED_TRACE(id);
    scenario_load::Setup setup;
    ASSERT_TRUE(scenario_load::LoadPack(dir.path(), id, setup, error_)) << error_;
    EXPECT_EQ(setup.map_key, "island1");
    EXPECT_EQ(setup.available_buildings, (std::vector<std::string>{"hotel", "beachbar", "shower"}));
    EXPECT_EQ(setup.objectives.size(), 2u);
    // ASSERT, because the next line dereferences the radar.
    ASSERT_TRUE(setup.radar);
    EXPECT_EQ(setup.radar->x, 600);
  }
  // The values compared in the loop are the same for each scenario. This one looks at values that
  // follow the number, such as the start position: 45 here, 47 for scenario 7 above.
  scenario_load::Setup s5;
  ASSERT_TRUE(scenario_load::LoadPack(dir.path(), "s5", s5, error_)) << error_;
  EXPECT_EQ(s5.guest_set, "campaign_05");
  EXPECT_EQ(s5.legacy_world_script_path, "data/Scenario/scenario5/scenario5.lgc");
  EXPECT_EQ(s5.start_view_x, 45);
  scenario_load::Campaign loaded;
  ASSERT_TRUE(scenario_load::LoadCampaign(dir.path(), loaded, error_)) << error_;
  EXPECT_EQ(loaded.campaign_scenarios.size(), 12u);
  EXPECT_EQ(loaded.sandbox_scenarios.back(), "sandbox12");
  // The loader turns ids into zero-based positions in the campaign list, so s1, s2 and s3 become
  // 0, 1 and 2.
  EXPECT_EQ(loaded.initially_available, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(loaded.always_available, (std::vector<std::int32_t>{0, 1}));
}

TEST_F(ConvertScenariosTest, FindsFilesWithoutCaseAndNeedsNoNotes) {
  // A copy, not a reference, because the next line destroys the map entry. The old spelling is
  // erased so that the upper-case file is the one candidate left.
  const std::vector<std::uint8_t> pis = install_.files.at(PisPath(2, false));
  install_.files.erase(PisPath(2, false));
  install_.Set("Data/Scenario/Scenario2/SCENARIO2.PIS", pis);
  MemorySink sink;
  ASSERT_TRUE(Convert(install_, sink, false)) << error_;
  EXPECT_EQ(count_, 25);
  // Without a notes pointer the run must still succeed, and the test's own list stays as it was.
  EXPECT_EQ(notes_, std::vector<std::string>{"stale"});
}

// One change to the installation and the state it must leave behind. The error is the start of the
// message, not always all of it.
struct FailureCase {
  const char* name;
  std::function<void(testsupport::FixtureInstall&)> edit;
  std::string error;
  int written;  // scenario documents written before the failure
};

TEST_F(ConvertScenariosTest, FailuresNameWhatIsWrongAndKeepWhatWasWritten) {
  // Makes an installation edit out of an entry edit. The captures are copies because the returned
  // function is called long after this call has ended.
  const auto edit = [](int number, bool sandbox, std::function<void(Entries&)> change) {
    return [=](testsupport::FixtureInstall& install) { Edit(install, number, sandbox, change); };
  };
  // The counts follow from the conversion order: a failure in sandbox 2 leaves 12 campaign
  // scenarios and sandbox 1, so 13. An absent map or building list stops the run before the first
  // document, so 0.
  const FailureCase cases[] = {
      {"the last sandbox missing",
       [](testsupport::FixtureInstall& i) { i.files.erase("Data/Scenario/SandScenario12/SandScenario12.pis"); },
       "missing scenario SandScenario12", 23},
      {"a script the parser refuses", edit(4, false, [](Entries& e) { Remove(e, "WORLD_NAME"); }),
       "Scenario4: missing scenario string: WORLD_NAME", 3},
      {"another scenario's world script",
       edit(2, true, [](Entries& e) { Set(e, "WORLD_SCRIPT", "\"Data\\Scenario\\Scenario1\\Scenario1.lgc\""); }),
       "scenario script does not match the scripts converter: data/scenario/scenario1/scenario1.lgc", 13},
      {"no world script",
       [](testsupport::FixtureInstall& i) { i.files.erase("Data/Scenario/Scenario3/Scenario3.mvx"); },
       "missing scenario reference data/scenario/scenario3/scenario3.mvx", 2},
      {"no guest-set script", [](testsupport::FixtureInstall& i) { i.files.erase("Data/Script/guests05.mvx"); },
       "missing scenario reference data/script/guests05.mvx", 4},
      {"no map", [](testsupport::FixtureInstall& i) { i.files.erase("Data/Maps/Island1.biz"); },
       "missing scenario map", 0},
      {"a building the list lacks", edit(1, true, [](Entries& e) { Set(e, "BUILDING_1", "\"Casino\""); }),
       "unrecognized available building: casino", 12},
      {"no building list", [](testsupport::FixtureInstall& i) { i.files.erase("Data/Script/BuildingList.mvx"); },
       "Data/Script/BuildingList.mvx not found in ", 0},
      {"a script over the cap",
       [](testsupport::FixtureInstall& i) {
         // One byte over the cap. The message starts with the path of the file and not with
         // "Scenario6: ", the form that parser errors take.
         i.Set(PisPath(6, false), std::string(kScenarioScriptCap + 1, ' '));
       },
       PisPath(6, false) + ": larger than 1048576 bytes", 5},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that the changes do not add up.
    testsupport::FixtureInstall install = install_;
    c.edit(install);
    MemorySink sink;
    EXPECT_FALSE(Convert(install, sink));
    // Compares as many characters as the case gives, since some messages go on with text that
    // depends on the source, as after "not found in ".
    EXPECT_EQ(error_.substr(0, c.error.size()), c.error);
    EXPECT_EQ(count_, c.written);
    // A failure does not take back earlier documents. The campaign document comes last, so its
    // absence marks an unfinished pack.
    EXPECT_EQ(sink.Files().size(), static_cast<std::size_t>(c.written));
    EXPECT_FALSE(sink.Read("scenarios/campaign.json"));
  }
}

TEST_F(ConvertScenariosTest, ADocumentTheSchemaRefusesIsNotWritten) {
  // The parser accepts this text but the schema does not, and the error gives the place as a JSON
  // pointer. Validation comes before writing, so the refused first scenario leaves the sink empty.
  Edit(install_, 1, false, [](Entries& e) { Set(e, "WORLD_STATUS_AREA", "\"AREA$\""); });
  MemorySink sink;
  EXPECT_FALSE(Convert(install_, sink));
  EXPECT_TRUE(error_.starts_with("vux.scenario schema:\n  /status_texts/area: ")) << error_;
  EXPECT_EQ(count_, 0);
  EXPECT_TRUE(sink.Files().empty());
}

}  // namespace
}  // namespace vux::convert
