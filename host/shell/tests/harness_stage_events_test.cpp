// The stage-event family on the live demo resort, whose island has a stage:
// the edge cases of its commands, its save functions and its names, each
// row the lines one call logs (a trailing '*' matches any rest of a line).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/game_links.h"
#include "automation/replay.h"
#include "command_fixture.h"
#include "convert_testsupport/fixture_old_save.h"
#include "host/harness_steps.h"
#include "objects/building.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class StageEventsTest : public CommandTest {
 protected:
  // The base fixture comes first and the reset last, once the island is loaded. A fatal failure
  // while entering the island returns from here before the reset runs.
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    // The game directory whose inside the harness may write to.
    test::InitReplay(fs::current_path().u16string() + u"/");
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    test::ResetBuildingEvents();
  }
  void TearDown() override {
    test::ResetBuildingEvents();
    test::SetGameLinks({});
    CommandTest::TearDown();
  }
  // Relative paths start at the current directory, which SetUp also names as the game directory. A
  // bare name such as "a.save" has an empty parent, so no directory is made for it. Binary mode
  // keeps "\r\n" byte for byte, and the temporary stream closes with the statement, so the file is
  // complete before a command reads it.
  static void Write(const fs::path& file, const std::string& bytes) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // A reference into the live world: resizing the list changes what the next command sees.
  static std::vector<tables::EventDef>& Events() { return GetContext().world->world_params->events; }
};

// With a trailing '*' the rest of `wanted` must stand at position 0 of the line: "ab*" takes "ab"
// and "abc" but not "xab". An empty `wanted` matches only an empty line.
bool Matches(const std::string& line, const std::string& wanted) {
  if (!wanted.empty() && wanted.back() == '*') return line.rfind(wanted.substr(0, wanted.size() - 1), 0) == 0;
  return line == wanted;
}

// The expectation checks that the family knows the name, not that the command succeeds: a command
// that fails its contract still returns true and shows its failure in the lines.
Lines Family(const std::string& name, const std::vector<std::string>& args) {
  testsupport::LogCapture capture;
  EXPECT_TRUE(test::ExecuteBuildingEventCommand(name, args)) << name;
  return capture.lines();
}

// All cases share one world and one directory and run in the order of the table, so each starts
// from what the earlier ones left.
TEST_F(StageEventsTest, EdgeCasesLogWhatTheyShouldAndChangeNothingElse) {
  const std::string state = "autotest: events ";
  // Read before the first case runs; the hour case holds a copy to compare with.
  const float game_time = GetContext().world->game_time;
  struct Case {
    const char* what;
    std::function<Lines()> run;
    Lines expected;
  };
  // Order matters here: "load-slot last" needs a directory without saves, so it precedes the case
  // that writes some, and the conversion comes last because it replaces the loaded resort. Where a
  // log line can't show a broken rule, a case appends a word such as "grew", which makes the line
  // count wrong.
  const Case cases[] = {
      {"event-build while a stage exists logs only the stage's state",
       [] { return Family("event-build", {"60", "40"}); }, {state + "event-build owner=*"}},
      {"event-select with slot 3 fails the contract",
       [] { return Family("event-select", {"3", "SHOW"}); },
       {"autotest: FAILED events contract event-select arguments", state + "event-select owner=*"}},
      {"event-select with a key no definition has fails the contract",
       [] { return Family("event-select", {"0", "NO_SUCH_SHOW"}); },
       {"autotest: FAILED events contract event-select arguments", state + "event-select owner=*"}},
      {"stage commands whose numbers are none fail once and change nothing",
       [] {
         // Five commands must give exactly five lines, so a second failure or a state line from
         // one of them breaks the match.
         Lines lines;
         for (const auto& [name, args] : std::vector<std::pair<std::string, Lines>>{
                  {"event-select", {"x", "SHOW"}}, {"event-slot", {"0", "9", "2.5h"}}, {"event-guests", {"1e9x"}},
                  {"event-expect", {"0", "0", "0", "none"}}, {"hour", {"noon"}}})
           for (const std::string& line : Family(name, args)) lines.push_back(line);
         return lines;
       },
       {"autotest: FAILED event-select: wrong arguments", "autotest: FAILED event-slot: wrong arguments",
        "autotest: FAILED event-guests: wrong arguments", "autotest: FAILED event-expect: wrong arguments",
        "autotest: FAILED hour: wrong arguments"}},
      {"event-synthetic with 19 definitions fails without a state line",
       [] {
         // Nineteen entries are already too many for the command, although the list it builds has
         // 20: it has to refuse and leave the size at 19.
         Events().resize(19);
         Lines lines = Family("event-synthetic", {"0", "MINE"});
         if (Events().size() != 19) lines.push_back("grew");
         return lines;
       },
       {"autotest: FAILED events contract synthetic event capacity"}},
      {"event-synthetic grows the list to 20 once; a second call meets the capacity",
       [] {
         // Starting from 2 entries, the first call fills the list up to 20 and puts its definition
         // in the last place, index 19. That size is what makes the second call fail.
         Events().resize(2);
         Lines lines = Family("event-synthetic", {"1", "MINE"});
         for (const std::string& line : Family("event-synthetic", {"2", "MORE"})) lines.push_back(line);
         // Looked at after both calls, so it also proves that the refused one changed nothing:
         // slot 1 still plays event 19 and is current, not slot 2 with "MORE".
         const object::Building* stage = FindBuilding("STAGE");
         if (Events().size() != 20 || Events()[19].key != "MINE" || stage == nullptr ||
             stage->events->slots[1].event != 19 || stage->events->current != 1)
           lines.push_back("list");
         return lines;
       },
       {state + "event-synthetic owner=*", "autotest: FAILED events contract synthetic event capacity"}},
      {"hour 24 and hour -1 do nothing",
       [game_time] {
         // The values just outside the hours 0 to 23. No line is expected, and the clock must
         // equal the earlier reading exactly.
         Lines lines = Family("hour", {"24"});
         for (const std::string& line : Family("hour", {"-1"})) lines.push_back(line);
         if (GetContext().world->game_time != game_time) lines.push_back("moved");
         return lines;
       },
       {}},
      {"load-slot last before any save-panel", [] { return Family("load-slot", {"last"}); },
       {"autotest: FAILED no saved slot"}},
      {"save-panel with slots 0, 1 and 3 on disk picks 2",
       [] {
         // Slot 1 exists only as a .dat file and still counts as taken. The gap at 2 is chosen,
         // not 4, the number after the highest.
         for (const char* name : {"save0.vux.save", "save1.dat", "save3.vux.save"})
           Write(fs::path("savegames") / name, "{}");
         const Lines lines = Family("save-panel", {});
         // Only the first line names the slot, so the rest is dropped; an empty list is returned
         // as it is because it has no front.
         return lines.empty() ? lines : Lines{lines.front()};
       },
       {"autotest: new save slot 2"}},
      {"a file of blanks then '{' is a JSON save; an empty one or blanks only is not",
       [] {
         // One digit for each file in the order of the calls, so "1000" means that only a.save is
         // accepted; a missing file gives 0 like an empty one.
         Write("a.save", "\n \t\r\n{}");
         Write("empty.save", "");
         Write("blank.save", " \n");
         return Lines{std::to_string(test::IsVuxSaveFile("a.save")) + std::to_string(test::IsVuxSaveFile("empty.save")) +
                      std::to_string(test::IsVuxSaveFile("blank.save")) +
                      std::to_string(test::IsVuxSaveFile("missing.save"))};
       },
       {"1000"}},
      {"convert-save refuses an output that leaves the game directory before writing",
       [] {
         // The input is no real save, yet the failure must name the output path: the path is
         // judged before the content matters.
         Write("old/save3.dat", "x");
         Lines lines = Family("convert-save", {"old/save3.dat", "../outside.vux.save"});
         if (fs::exists("../outside.vux.save")) lines.push_back("written");
         return lines;
       },
       {"autotest: FAILED convert-save old/save3.dat: ../outside.vux.save must lie below the game directory"}},
      {"an old save named save3 is converted to testlogs/old_saves/save3.vux.save",
       [this] {
         // The harness installation's slot, for the demo's island without its timetable.
         testsupport::OldSlotFixture slot;
         slot.every_type = false;
         slot.grid_side = 128;
         slot.guests = 0;
         slot.building_name = "FASTFOOD";
         slot.scripted_events = 0;
         const std::vector<std::uint8_t> bytes = testsupport::OldSlotBytes(slot);
         // Replaces the "x" an earlier case wrote under this name. Building the string from
         // iterators keeps zero bytes, which a C string would end at.
         Write("old/save3.dat", std::string(bytes.begin(), bytes.end()));
         testsupport::LogCapture capture;
         test::LoadOldSaveFile("old/save3.dat");
         Lines lines = capture.lines();
         // Keeps the conversion and the load line, whatever follows them. The minimum stops resize
         // from padding a shorter log with empty lines.
         lines.resize(std::min<std::size_t>(lines.size(), 2));
         if (!fs::is_regular_file("testlogs/old_saves/save3.vux.save")) lines.push_back("no file");
         // The staged load runs in the main menu and enters the saved resort.
         Frames(6);
         if (!InState(kInWorld) || GetContext().world == nullptr) lines.push_back("not loaded");
         return lines;
       },
       {"autotest: convert-save old/save3.dat -> testlogs/old_saves/save3.vux.save",
        "autotest: load-vux-save testlogs/old_saves/save3.vux.save"}},
  };
  for (const Case& c : cases) {
    const Lines lines = c.run();
    // The counts are compared first, so the index stays inside both lists; the loop ends at the
    // first line that differs.
    bool same = lines.size() == c.expected.size();
    for (std::size_t i = 0; same && i < lines.size(); ++i) same = Matches(lines[i], c.expected[i]);
    std::string shown;
    for (const std::string& line : lines) shown += line + "\n";
    EXPECT_TRUE(same) << c.what << ":\n" << shown;
  }
}

// The family owns its 25 names and no other; "event-await" is the
// dispatcher's blocking built-in.
TEST_F(StageEventsTest, TheFamilyTakesItsOwnNamesOnly) {
  const auto names = test::BuildingEventCommandNames();
  ASSERT_EQ(names.size(), 25u);
  for (std::string_view name : names) {
    // The six arguments suit no command in particular: only the recognition of each name counts,
    // and the captured lines are dropped.
    testsupport::LogCapture capture;
    EXPECT_TRUE(test::ExecuteBuildingEventCommand(std::string(name), {"1", "2", "3", "4", "5", "6"})) << name;
  }
  // Near misses: a bare prefix, another case of letters, and the empty name must all be declined.
  for (const char* other : {"event-await", "event", "Event-State", "save", "stage", ""})
    EXPECT_FALSE(test::ExecuteBuildingEventCommand(other, {})) << other;
}

// "event-await" with four arguments that do not match fails at once; with
// a timeout it keeps waiting until the stage matches.
TEST_F(StageEventsTest, AwaitFailsAtOnceWithoutATimeoutAndWaitsWithOne) {
  object::Building* stage = BuildingOf("STAGE");
  ASSERT_NE(stage, nullptr);
  ASSERT_NE(stage->events, nullptr);
  testsupport::LogCapture capture;
  // The arguments are the current slot, the active flag, the number of actors and the number of
  // guests. A result other than 0 means the wait is over, passed or failed; the log line tells
  // which.
  EXPECT_NE(test::AwaitBuildingEventState({"2", "1", "7", "7"}), 0);
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_EQ(capture.lines().front(), "autotest: FAILED event-await");
  capture.Clear();
  const int current = stage->events->current;
  // One guest more than the stage has, so exactly one condition is open: with 0 guests it asks for
  // 1, and the AddGuest below meets it.
  const std::string guests = std::to_string(stage->events->Current().guests.size() + 1);
  const std::vector<std::string> wanted = {std::to_string(current), stage->events->active ? "1" : "0",
                                           std::to_string(stage->events->Current().actors.size()), guests, "5000"};
  // Still waiting: the result is 0 and nothing is logged. The caller repeats the same arguments
  // until the result changes.
  EXPECT_EQ(test::AwaitBuildingEventState(wanted), 0);
  EXPECT_TRUE(capture.lines().empty());
  stage->events->AddGuest(7);
  EXPECT_NE(test::AwaitBuildingEventState(wanted), 0);
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_EQ(capture.lines().front(), "autotest: PASS event-await");
}

}  // namespace
}  // namespace vux::game::testing
