// The harness's command families on the live demo resort: the command layer
// (commands in text form and the queries scripts build them from), the
// cleaning fixture and report, and the building update commands and probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/game_links.h"
#include "automation/probes.h"
#include "automation/replay.h"
#include "command_fixture.h"
#include "host/harness_steps.h"
#include "host/settings_store.h"
#include "objects/guest.h"
#include "objects/object_queries.h"
#include "scripting/world_script.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

// Live-resort fixture for the harness commands. Tests send a command by name through Run or One
// and compare the log lines it wrote, since those lines are what a script sees. Game state is read
// or changed directly only to work out the expected text or to set up a case.
class HarnessFamiliesTest : public CommandTest {
 protected:
  // The base class comes first, then the harness links, then the island, so the links are in place
  // when the world starts. The macro is needed because a fatal failure inside EnterTheIsland
  // leaves just that helper, and SetUp would otherwise run on.
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  }
  void TearDown() override {
    // The links are emptied while the base fixture still stands, before its own TearDown runs.
    test::SetGameLinks({});
    CommandTest::TearDown();
  }
  // Runs one script command through the dispatcher's families; the lines it logged.
  std::vector<std::string> Run(const std::string& name, const std::vector<std::string>& args = {}) {
    // The capture starts before the command and is read before it goes out of scope, so the result
    // holds this command's lines and none from earlier ones. A command that no family takes is a
    // non-fatal failure, and its lines are still returned.
    LogCapture capture;
    EXPECT_TRUE(test::ExecuteFamilyCommand(name, args)) << name;
    return capture.lines();
  }
  // For commands that answer with exactly one line. The size check is non-fatal, so the empty case
  // must be handled before back(), which is undefined on an empty vector; the caller then compares
  // against an empty string.
  std::string One(const std::string& name, const std::vector<std::string>& args = {}) {
    const std::vector<std::string> lines = Run(name, args);
    EXPECT_EQ(lines.size(), 1u) << name;
    return lines.empty() ? std::string() : lines.back();
  }
  // The format may use at most two conversions, both for unsigned values; with fewer, the extra
  // argument is ignored. Text beyond 127 characters is cut off, not written past the buffer.
  static std::string Format(const char* format, unsigned a, unsigned b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
  }
  // Dereferences the lookup without a check, so a test may call this only while the resort has its
  // hotel.
  object::Building& Hotel() { return *BuildingOf("HOTEL"); }
};

TEST_F(HarnessFamiliesTest, ACommandIsPendingInItsOwnFrameAndAnEmptyOneIsTheParsersError) {
  // rfind with position 0 can match only at the start, so this is a prefix test, used throughout
  // these tests where the rest of a line varies. Here the rest is the parser's message.
  EXPECT_EQ(One("command").rfind("autotest: FAILED command : ", 0), 0u);
  EXPECT_NE(One("command-report").find(" pending=0 "), std::string::npos);
  EXPECT_EQ(One("command", {"set-paused", "paused=1"}), "autotest: command set-paused paused=1");
  // No frame has run since the command was submitted, so it must still be waiting. The two frames
  // below let the game take it from the queue, and the count falls back to 0.
  EXPECT_NE(One("command-report").find(" pending=1 "), std::string::npos);
  Frames(2);
  const std::string after = One("command-report");
  EXPECT_NE(after.find(" pending=0 "), std::string::npos) << after;
  EXPECT_NE(after.find(" in-world=1"), std::string::npos) << after;
}

TEST_F(HarnessFamiliesTest, PlaceFindReportsTheFirstFittingTileRowByRow) {
  int index = 0;
  const tables::BuildingDef& def = Def("FASTFOOD", index);
  const map::Grid& grid = *GetContext().map_grid;
  // The expected line is worked out by trying the tiles here and starts as the not-found answer,
  // which stands if no tile fits.
  std::string expected = "autotest: place-find found=0 x=-1 y=-1";
  // The inner break leaves one row only, so the outer condition looks at the text to stop the
  // search as well. Lower y wins before lower x: if (9,2) and (3,5) both fit, the answer is x=9
  // y=2.
  for (std::uint32_t y = 0; y < grid.height && expected.find("found=0") != std::string::npos; ++y)
    for (std::uint32_t x = 0; x < grid.width; ++x)
      if (gui::BuildingFits(*GetContext().world, def, x, y, 0)) {
        expected = Format("autotest: place-find found=1 x=%u y=%u", x, y);
        break;
      }
  // Keys match without case; a direction that is no number searches direction 0.
  EXPECT_EQ(One("place-find", {"building", "fastfood"}), expected);
  EXPECT_EQ(One("place-find", {"building", "FASTFOOD", "x"}), expected);
  EXPECT_EQ(One("place-find", {"building", "NO_SUCH"}), "autotest: FAILED place-find unrecognized building NO_SUCH");
  // The key exists, but as a building, so the surface search refuses it with its own message and
  // not with the usage line.
  EXPECT_EQ(One("place-find", {"surface", "FASTFOOD"}),
            "autotest: FAILED place-find surface FASTFOOD is not a path or grass");
  EXPECT_EQ(One("place-find", {"dozer"}).rfind("autotest: place-find found=1 ", 0), 0u);
  const std::string usage =
      "autotest: FAILED place-find (needs a world and `building|scenery <KEY> [dir]`, `surface <KEY>` or `dozer`)";
  // No arguments, a kind without a key, an unknown kind, and too many arguments: all end in the
  // usage line, unlike an unknown key of a known kind, which is named.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"tree"}, {"wall", "X"}, {"a", "b", "c", "d"}})
    EXPECT_EQ(One("place-find", args), usage);
}

TEST_F(HarnessFamiliesTest, ObjectFindCountsTheCandidatesAndGivesTheNthId) {
  // The reps' office's own reps, then three more.
  const std::size_t before = object::object_manager::GetListByClass(GetContext().object_manager, object::kRep).size();
  // Three new reps guarantee that index 2 exists, however many the resort began with.
  for (int i = 0; i < 3; ++i) NewObject("representative", object::kRep);
  const std::string count = " count=" + std::to_string(before + 3);
  // Indexes count from 0, so with before + 3 reps the last is before + 2 and before + 5 lies past
  // the end. That gives id -1 but still the full count, so a script can tell a bad index from an
  // empty list.
  EXPECT_EQ(One("object-find", {"staff", "Rep", std::to_string(before + 5)}), "autotest: object-find id=-1" + count);
  const auto reps = object::object_manager::GetListByClass(GetContext().object_manager, object::kRep);
  EXPECT_EQ(One("object-find", {"staff", "Rep", "2"}), "autotest: object-find id=" + std::to_string(reps[2]->id) + count);
  // A staff class in the wrong case is an error, while a building key in the wrong case, below, is
  // a normal answer with count 0.
  EXPECT_EQ(One("object-find", {"staff", "rep"}), "autotest: FAILED object-find unrecognized staff class rep");
  // Keys are exact here: the lower-case key finds nothing.
  EXPECT_EQ(One("object-find", {"building", "HOTEL"}),
            "autotest: object-find id=" + std::to_string(Hotel().id) + " count=1");
  EXPECT_EQ(One("object-find", {"building", "hotel"}), "autotest: object-find id=-1 count=0");
  const auto& guests = GetContext().object_manager->active_guests;
  ASSERT_FALSE(guests.empty());
  // The star matches all guests, and a missing index means the first one.
  EXPECT_EQ(One("object-find", {"guest", "*"}), "autotest: object-find id=" + std::to_string(guests[0]->id) +
                                                     " count=" + std::to_string(guests.size()));
  EXPECT_EQ(One("object-find", {"vehicle", "x"}),
            "autotest: FAILED object-find kind vehicle (building, scenery, staff or guest)");
}

TEST_F(HarnessFamiliesTest, TileAndObjectReportsReadTheGridAndTheObjectsParts) {
  const map::Grid& grid = *GetContext().map_grid;
  const unsigned w = grid.width;
  const unsigned h = grid.height;
  // Columns run from 0 to w - 1, so x = w is the first one off the map; the next check takes the
  // far corner, the last valid tile.
  EXPECT_EQ(One("tile-report", {std::to_string(w), "0"}), Format("autotest: FAILED tile-report %u %u off the map", w, 0));
  EXPECT_EQ(One("tile-report", {std::to_string(w - 1), std::to_string(h - 1)}).rfind("autotest: tile-report flags=", 0),
            0u);
  EXPECT_EQ(One("tile-report", {"1x", "2"}), "autotest: FAILED tile-report (needs a world and `<x> <y>`)");
  map::Grid& live = *GetContext().map_grid;
  // Written straight into the live cell. The report prints the flags in decimal, 0x10007080 being
  // 268464256, and reduces the grass and path bits to 0 or 1.
  live.CellAt(3, 4).flags = 0x10007080u;
  EXPECT_EQ(One("tile-report", {"3", "4"}), "autotest: tile-report flags=268464256 grass=1 path=1");

  const object::Base* guest = GetContext().object_manager->active_guests.front();
  const std::string guest_line = One("object-report", {std::to_string(guest->id)});
  EXPECT_EQ(guest_line.rfind("autotest: object-report exists=1 id=" + std::to_string(guest->id) + " type=3 ", 0), 0u);
  // A guest has neither pay nor opening hours, so those fields must be left out of the line, not
  // printed as zero.
  EXPECT_EQ(guest_line.find(" wage="), std::string::npos);
  EXPECT_EQ(guest_line.find(" open="), std::string::npos);

  auto* guard = dynamic_cast<object::SecurityGuard*>(NewObject("guard", object::kSecurityGuard));
  ASSERT_NE(guard, nullptr);
  // The guard's tolerance appears in the report under the name harshness. A quarter is exact in
  // binary, so it prints as 0.25 without rounding digits.
  guard->tolerance = 0.25f;
  const std::string guard_line = One("object-report", {std::to_string(guard->id)});
  EXPECT_NE(guard_line.find(" wage="), std::string::npos) << guard_line;
  EXPECT_NE(guard_line.find(" goto=-1 harshness=0.25"), std::string::npos) << guard_line;

  const std::string hotel = One("object-report", {std::to_string(Hotel().id)});
  EXPECT_NE(hotel.find(" type=2 "), std::string::npos);
  EXPECT_NE(hotel.find(" repair-interval=8 "), std::string::npos) << hotel;
  // A well-formed id that belongs to nothing is an answer, exists=0. A second argument or a minus
  // sign is a usage failure.
  EXPECT_EQ(One("object-report", {"4000000"}), "autotest: object-report exists=0");
  EXPECT_EQ(One("object-report", {"1", "2"}), "autotest: FAILED object-report <id>");
  EXPECT_EQ(One("object-report", {"-1"}), "autotest: FAILED object-report <id>");
}

TEST_F(HarnessFamiliesTest, TheCleaningFixtureTakesAtMostItsCountOfEachClass) {
  const std::string before = One("cleaning-report");
  int bins = 0, litter = 0, toilets = 0;
  // The starred conversion skips the cleaner count and is not included in the return value, so
  // three numbers are expected. The dash is the label printed when the command gets none; the
  // later report passes "end" in its place.
  ASSERT_EQ(std::sscanf(before.c_str(), "autotest: cleaning-report - cleaners=%*d litter=%d bins=%d toilets=%d", &litter,
                        &bins, &toilets),
            3)
      << before;
  // Up to 8 bins and 2 litter objects.
  for (int i = bins; i < 8; ++i) NewObject("bin", object::kScenery);
  // Litter is any scenery named so.
  for (int i = litter; i < 2; ++i) {
    // Renamed after creation by writing into the name buffer, so the manager has to be told
    // through NameChanged. The exact counts checked at the end need a resort that starts with no
    // more than 8 bins and 2 litter objects.
    object::Base* o = NewObject("bin", object::kScenery);
    std::snprintf(o->name, object::kNameCapacity, "litter");
    GetContext().object_manager->NameChanged(o);
  }
  // An explicit count of 0 is valid and queues nothing; a word in its place is refused.
  EXPECT_EQ(One("cleaning-fixture", {"0"}), "autotest: cleaning-fixture queued=0 pending=0");
  EXPECT_EQ(One("cleaning-fixture", {"six"}), "autotest: FAILED cleaning-fixture: wrong arguments");
  const std::string line = One("cleaning-fixture");
  // Without an argument the limit is 6 for each class: the 8 bins are cut to 6, both litter
  // objects are taken, and toilets count up to 6. With 3 toilets the fixture queues 6 + 2 + 3 =
  // 11.
  const int queued = 6 + 2 + std::min(toilets, 6);
  EXPECT_EQ(line.rfind("autotest: cleaning-fixture queued=" + std::to_string(queued) + " pending=", 0), 0u) << line;
  const std::string after = One("cleaning-report", {"end"});
  EXPECT_NE(after.find("autotest: cleaning-report end cleaners="), std::string::npos) << after;
  // Queuing removes nothing by itself, and no frame has run, so both totals still stand.
  EXPECT_NE(after.find(" litter=2 bins=8 "), std::string::npos) << after;
}

TEST_F(HarnessFamiliesTest, BuildingSelectorsAreIdsWhenAllDigitsAndExactNamesOtherwise) {
  const object::Building& hotel = Hotel();
  const std::string id = std::to_string(hotel.id);
  // The expected text stops at the parts field, whose number is left unchecked.
  const std::string state = "autotest: building-state id=" + id + " state=" + std::to_string(hotel.state) +
                            " open=" + std::to_string(hotel.open_status) + " parts=";
  // Leading zeros keep the selector all digits, so it is still read as the same id.
  EXPECT_EQ(One("building-state", {"00" + id}).rfind(state, 0), 0u);
  EXPECT_EQ(One("building-state", {"HOTEL"}).rfind(state, 0), 0u);
  // One letter turns the selector into a name, and no building is called that. The lower-case name
  // misses too, as names are compared exactly here.
  EXPECT_EQ(One("building-state", {id + "a"}), "autotest: building-state id=-1 state=-1 open=-1 parts=-1");
  EXPECT_EQ(One("building-state", {"hotel"}), "autotest: building-state id=-1 state=-1 open=-1 parts=-1");
  // Twenty digits exceed even 64 bits. The selector must find nothing, not wrap round to the id of
  // some other building.
  EXPECT_EQ(One("building-state", {"99999999999999999999"}), "autotest: building-state id=-1 state=-1 open=-1 parts=-1");
  EXPECT_EQ(One("building-state", {"1", "2"}), "autotest: FAILED building-state: wrong arguments");
  // The filter ignores case.
  const std::vector<std::string> listed = Run("building-list", {"hotel"});
  // One line for the hotel and one with the total; the fatal check protects the indexing that
  // follows.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].rfind("autotest: building id=" + id + " name=HOTEL ", 0), 0u);
  EXPECT_EQ(listed[1], "autotest: building-list buildings=1");
}

TEST_F(HarnessFamiliesTest, BuildingValuesAreWholeNumbersOrOneWrongArgumentsLine) {
  // One row per command: its name, its arguments and the single line it must log. The rows run in
  // order on the same world, so the changes made by earlier rows are still there for the later
  // ones and for the checks after the loop.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string line;
  };
  // The optional second argument picks buildings, and changed tells how many were hit. For age,
  // visits and price a selector that matches nothing is a success with changed=0, while
  // demolishing or hiring needs a real building. The price row finds the hotel by its lower-case
  // name. Refused numbers include trailing letters, an empty string, an unfinished exponent and a
  // value too large for 32 bits.
  const std::vector<Case> cases = {
      {"building-age", {"40", "HOTEL"}, "autotest: building-age age=40 changed=1"},
      {"building-age", {"5x"}, "autotest: FAILED building-age: wrong arguments"},
      {"building-age", {"99999999999"}, "autotest: FAILED building-age: wrong arguments"},
      {"building-visits", {"7", "nosuch"}, "autotest: building-visits visits=7 changed=0"},
      {"building-visits", {""}, "autotest: FAILED building-visits: wrong arguments"},
      {"building-price", {"2.5", "hotel"}, "autotest: building-price price=2.5 changed=1"},
      {"building-price", {"1e"}, "autotest: FAILED building-price: wrong arguments"},
      {"building-price", {}, "autotest: FAILED building-price: wrong arguments"},
      {"building-demolish", {"nosuch"}, "autotest: FAILED building-demolish: no building nosuch"},
      {"building-hire-staff", {"nosuch", "x"}, "autotest: FAILED building-hire-staff: no building nosuch"},
      {"building-dismiss-staff", {"HOTEL", "1z"}, "autotest: FAILED building-dismiss-staff: wrong arguments"},
  };
  for (const Case& c : cases) EXPECT_EQ(One(c.name, c.args), c.line) << c.name;
  // Still 40, so the refused ages in the rows after it, which named no building, left the hotel
  // alone.
  EXPECT_EQ(Hotel().age, 40);
  EXPECT_FLOAT_EQ(Hotel().commodity_price[0], 2.5f);
  // A building without staff dismisses staff id 0.
  object::Building& hotel = Hotel();
  // Both staff ids are cleared so that the command finds nobody to dismiss; it then reports staff
  // 0 and unchanged counts rather than a failure.
  hotel.male_staff = hotel.female_staff = 0;
  EXPECT_EQ(One("building-dismiss-staff", {"HOTEL"}),
            "autotest: building-dismiss-staff id=" + std::to_string(hotel.id) +
                " staff=0 before=0 after=0 males=0 females=0");
}

TEST_F(HarnessFamiliesTest, DemolishPostsTheMessageAndTheStateProbeCounts) {
  double working = -1;
  ASSERT_TRUE(test::ReadBuildingUpdateProbe("building-state-0", working));
  // The suffix must match exactly: "00" is not taken as state 0. The value passed in stays at -1,
  // which shows that a refused probe does not write to it.
  double unknown = -1;
  EXPECT_FALSE(test::ReadBuildingUpdateProbe("building-state-00", unknown));
  EXPECT_EQ(unknown, -1);
  const object::Building& hotel = Hotel();
  EXPECT_EQ(One("building-demolish", {"HOTEL"}),
            "autotest: building-demolish id=" + std::to_string(hotel.id) + " name=HOTEL");
  // The command only posts a message, so the hotel's state changes when frames run.
  Frames(2);
  double demolishing = 0;
  ASSERT_TRUE(test::ReadBuildingUpdateProbe("building-state-2", demolishing));
  // At least one, as this probe counts the whole resort. The working count below is compared with
  // the one taken before and must have dropped by exactly one.
  EXPECT_GE(demolishing, 1) << "state " << hotel.state;
  double now_working = 0;
  ASSERT_TRUE(test::ReadBuildingUpdateProbe("building-state-0", now_working));
  EXPECT_EQ(now_working, working - 1);
  // Only BAYWATCH buildings are polled by default.
  EXPECT_EQ(One("building-poll-flag").rfind("autotest: building-poll-flag polled=", 0), 0u);
  EXPECT_EQ(One("building-poll-flag", {"nosuch"}), "autotest: building-poll-flag polled=0");
}

TEST_F(HarnessFamiliesTest, SerialSavesTakeTheFirstFreeSlotAndTwoSavesOfOneWorldAreIdentical) {
  test::InitReplay(std::filesystem::current_path().u16string() + u"/");
  std::filesystem::create_directories("savegames");
  // Two slots are occupied under different endings, and both must count as taken, which makes 9002
  // the first free one. Each temporary stream closes at the end of its statement, so the files are
  // on disk before the save runs.
  for (const char* taken : {"savegames/save9000.vux.save", "savegames/save9001.dat"}) std::ofstream(taken) << "x";
  const std::vector<std::string> saved = Run("serial-save", {"copies/first.save"});
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], "autotest: PASS serial world-save-nonempty");
  EXPECT_EQ(saved[1], "autotest: PASS serial save-copy");
  const std::string first = testsupport::ReadFile("savegames/save9002.vux.save");
  EXPECT_EQ(first, testsupport::ReadFile("copies/first.save"));
  // The first save has not been cleaned up yet, so a second save and a load from a file are both
  // refused until serial-cleanup runs.
  EXPECT_EQ(One("serial-save"), "autotest: FAILED serial save-needs-settled-world");
  EXPECT_EQ(One("serial-load", {"copies/first.save"}), "autotest: FAILED serial load-file-needs-cleanup");
  // Cleanup deletes the slot file and succeeds without logging a line, so Run is used here in
  // place of One.
  EXPECT_TRUE(Run("serial-cleanup").empty());
  EXPECT_FALSE(std::filesystem::exists("savegames/save9002.vux.save"));
  // Called directly because Run would count the false result as a failure. An extra argument means
  // the command is not recognised at all, so no error line is expected from it.
  EXPECT_FALSE(test::ExecuteBinarySerialCommand("serial-cleanup", {"now"}));
  // With the save cleaned up there is nothing to load by default; a named file that does not exist
  // gives a different message.
  EXPECT_EQ(One("serial-load"), "autotest: FAILED serial load-needs-save");
  EXPECT_EQ(One("serial-load", {"copies/none.save"}), "autotest: FAILED serial load-file-missing");
  // A copy leaving the game directory is refused and nothing is written.
  EXPECT_EQ(One("serial-save", {"../outside.save"}),
            "autotest: FAILED serial-save ../outside.save: the file must lie below the game directory");
  EXPECT_FALSE(std::filesystem::exists("savegames/save9002.vux.save"));
  // An empty copy path writes the slot and no copy line.
  EXPECT_EQ(One("serial-save", {""}), "autotest: PASS serial world-save-nonempty");
  // No frame has run since the first save, so the world is unchanged and the bytes must match it
  // exactly.
  EXPECT_EQ(testsupport::ReadFile("savegames/save9002.vux.save"), first);
  // That last save was not cleaned up, and the fixture's TearDown does not reset the serial
  // commands, so it is done here.
  test::ResetBinarySerial();
}

// The shell fills every link of the harness; the settings probes read the
// game's own store.
TEST_F(HarnessFamiliesTest, EveryGameLinkIsFilledAndTheSettingsProbesReadTheStore) {
  const test::GameLinks& l = test::Links();
  // Each link is paired with its name so that a failure tells which one is empty. The list is kept
  // by hand: a new link is not checked until it gets a row.
  const std::vector<std::pair<const char*, bool>> filled = {
      {"headless", l.headless != nullptr},
      {"script_mode", l.script_mode != nullptr},
      {"run_path", l.run_path != nullptr},
      {"game", l.game != nullptr},
      {"current_state", l.current_state != nullptr},
      {"next_state", l.next_state != nullptr},
      {"pending_load_slot", l.pending_load_slot != nullptr},
      {"gui_reload_pending", l.gui_reload_pending != nullptr},
      {"sandbox", l.sandbox != nullptr},
      {"frame_step", l.frame_step != nullptr},
      {"gui_manager", l.gui_manager != nullptr},
      {"settings", l.settings != nullptr},
      {"speed_table", l.speed_table != nullptr},
      {"set_clock_step", l.set_clock_step != nullptr},
      {"update", l.update != nullptr},
      {"render", l.render != nullptr},
      {"set_next_state", l.set_next_state != nullptr},
      {"restart_clock", l.restart_clock != nullptr},
      {"set_sandbox_mode", l.set_sandbox_mode != nullptr},
      {"set_scenario_index", l.set_scenario_index != nullptr},
      {"request_slot_load", l.request_slot_load != nullptr},
      {"submit_command", l.submit_command != nullptr},
      {"set_tick_listener", l.set_tick_listener != nullptr},
      {"loop_stats", l.loop_stats != nullptr},
      {"reset_loop_totals", l.reset_loop_totals != nullptr},
      {"scenario_outcome", l.scenario_outcome != nullptr},
      {"reset_scenario_outcome", l.reset_scenario_outcome != nullptr},
  };
  for (const auto& [name, is_filled] : filled) EXPECT_TRUE(is_filled) << name;
  Settings& settings = *settings_store::Current();
  settings.language = 3;
  // Deliberately different from the chosen language, as the two volumes differ from each other, so
  // a probe that reads the wrong field is caught.
  settings.language_in_use = 1;
  settings.music_volume = 0.25f;
  settings.effects_volume = 0.5f;
  // The four switches are packed into one number: 13 is 8 + 4 + 1, and the missing 2 belongs to
  // sea_effects, the one that is off.
  settings.nudge_scroll = 1, settings.sea_effects = 0, settings.light_effects = 1, settings.keyline = 1;
  const std::vector<std::pair<std::string, double>> expected = {
      {"settings-language", 3},        {"settings-shown-language", 1}, {"settings-music-volume", 0.25},
      {"settings-effects-volume", 0.5}, {"settings-video-flags", 13}};
  for (const auto& [probe, value] : expected) {
    double read = -1;
    EXPECT_TRUE(test::ReadValue(probe, read)) << probe;
    // Exact comparison works because 0.25 and 0.5 have no rounding error as float or double.
    EXPECT_EQ(read, value) << probe;
  }
}

// A guest's place is the building it stays at or the building it heads for;
// guests with neither are counted.
TEST_F(HarnessFamiliesTest, GuestsWithoutPlaceCountsGuestsWithNoLodgingAndNoBuildingAhead) {
  // Four extra guests make sure that all four cases of the switch below occur at least once.
  EXPECT_EQ(One("spawn-guests", {"4"}).rfind("autotest: spawn-guests", 0), 0u);
  const std::vector<object::Base*>& guests = GetContext().object_manager->active_guests;
  ASSERT_GE(guests.size(), 4u);
  const auto hotel = static_cast<std::int32_t>(Hotel().id);
  double expected = 0;
  for (std::size_t i = 0; i < guests.size(); ++i) {
    auto* guest = dynamic_cast<object::Guest*>(guests[i]);
    ASSERT_NE(guest, nullptr);
    const auto own = static_cast<std::int32_t>(guest->id);  // names a guest, not a building
    // The first two cases have a place, by lodging or by destination. The third heads for an
    // object that is not a building, and the last stays at an id the test takes to belong to
    // nothing, so both count. With 10 guests, indexes 2, 3, 6 and 7 count and the expected value
    // is 4.
    switch (i % 4) {
      case 0: guest->staying_at = hotel, guest->destination_object = -1; break;
      case 1: guest->staying_at = -1, guest->destination_object = hotel; break;
      case 2: guest->staying_at = -1, guest->destination_object = own, ++expected; break;
      default: guest->staying_at = 987654, guest->destination_object = -1, ++expected; break;
    }
  }
  // Read before any frame runs, since an update could give the guests new destinations.
  double without = -1;
  ASSERT_TRUE(test::ReadValue("guests-without-place", without));
  EXPECT_EQ(without, expected);
}

// A change to a state the world script does not have is refused before it is
// posted: its delivery would stop the game.
int g_state_changes = 0;
// Counts messages of type 3 and claims them by returning true; for other types it returns false
// and counts nothing. The counter sits outside the function so that the test can reset and read
// it.
bool SwallowStateChange(messages::Handler*, const messages::Message& message) {
  if (message.type != 3) return false;
  ++g_state_changes;
  return true;
}

TEST_F(HarnessFamiliesTest, AWorldScriptChangeToNoStateFailsAndPostsNothing) {
  g_state_changes = 0;
  // The probe is global and outlives the test unless it is cleared, as the last line does. The
  // checks in between are non-fatal so that this line is reached.
  messages::message_facade::g_postProbe = SwallowStateChange;
  EXPECT_EQ(One("world-script-change", {"NO_SUCH_STATE"}),
            "autotest: FAILED world-script-change NO_SUCH_STATE state=-1");
  EXPECT_EQ(g_state_changes, 0);
  const world_script::WorldScript& script = *GetContext().world->world_script;
  const std::uint32_t now = script.current_state;
  // Changing to the state the script is already in is still a valid request: it passes and posts
  // exactly one message.
  EXPECT_EQ(One("world-script-change", {script.state_names[now]}),
            "autotest: PASS world-script-change " + script.state_names[now] + " state=" + std::to_string(now));
  EXPECT_EQ(g_state_changes, 1);
  messages::message_facade::g_postProbe = nullptr;
}

TEST_F(HarnessFamiliesTest, WithoutAWorldEveryFamilyLineSaysSo) {
  game_api::SetNextState(kMainMenu);
  // The state change is a request that is carried out as frames run. The fatal check confirms that
  // the world is gone, as the lines below mean nothing otherwise.
  Frames(2);
  ASSERT_EQ(GetContext().world, nullptr);
  EXPECT_EQ(One("building-list"), "autotest: FAILED building-list requires a world");
  EXPECT_EQ(One("cleaning-report"), "autotest: FAILED cleaning-report: no world");
  // The families word the missing world differently: an object simply does not exist, a save asks
  // for a settled world, and the state probe returns false without a line.
  EXPECT_EQ(One("object-report", {"1"}), "autotest: object-report exists=0");
  EXPECT_EQ(One("serial-save"), "autotest: FAILED serial save-needs-settled-world");
  double value = 0;
  EXPECT_FALSE(test::ReadBuildingUpdateProbe("building-state-0", value));
}

}  // namespace
}  // namespace vux::game::testing
