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
#include "automation/replay.h"
#include "command_fixture.h"
#include "host/harness_steps.h"
#include "objects/object_queries.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

class HarnessFamiliesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  }
  void TearDown() override {
    test::SetGameLinks({});
    CommandTest::TearDown();
  }
  // Runs one script command through the dispatcher's families; the lines it logged.
  std::vector<std::string> Run(const std::string& name, const std::vector<std::string>& args = {}) {
    LogCapture capture;
    EXPECT_TRUE(test::ExecuteFamilyCommand(name, args)) << name;
    return capture.lines();
  }
  std::string One(const std::string& name, const std::vector<std::string>& args = {}) {
    const std::vector<std::string> lines = Run(name, args);
    EXPECT_EQ(lines.size(), 1u) << name;
    return lines.empty() ? std::string() : lines.back();
  }
  static std::string Format(const char* format, unsigned a, unsigned b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
  }
  object::Building& Hotel() { return *BuildingOf("HOTEL"); }
};

TEST_F(HarnessFamiliesTest, ACommandIsPendingInItsOwnFrameAndAnEmptyOneIsTheParsersError) {
  EXPECT_EQ(One("command").rfind("autotest: FAILED command : ", 0), 0u);
  EXPECT_NE(One("command-report").find(" pending=0 "), std::string::npos);
  EXPECT_EQ(One("command", {"set-paused", "paused=1"}), "autotest: command set-paused paused=1");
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
  std::string expected = "autotest: place-find found=0 x=-1 y=-1";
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
  EXPECT_EQ(One("place-find", {"surface", "FASTFOOD"}),
            "autotest: FAILED place-find surface FASTFOOD is not a path or grass");
  EXPECT_EQ(One("place-find", {"dozer"}).rfind("autotest: place-find found=1 ", 0), 0u);
  const std::string usage =
      "autotest: FAILED place-find (needs a world and `building|scenery <KEY> [dir]`, `surface <KEY>` or `dozer`)";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"tree"}, {"wall", "X"}, {"a", "b", "c", "d"}})
    EXPECT_EQ(One("place-find", args), usage);
}

TEST_F(HarnessFamiliesTest, ObjectFindCountsTheCandidatesAndGivesTheNthId) {
  // The reps' office's own reps, then three more.
  const std::size_t before = object::object_manager::GetListByClass(GetContext().object_manager, object::kRep).size();
  for (int i = 0; i < 3; ++i) NewObject("representative", object::kRep);
  const std::string count = " count=" + std::to_string(before + 3);
  EXPECT_EQ(One("object-find", {"staff", "Rep", std::to_string(before + 5)}), "autotest: object-find id=-1" + count);
  const auto reps = object::object_manager::GetListByClass(GetContext().object_manager, object::kRep);
  EXPECT_EQ(One("object-find", {"staff", "Rep", "2"}), "autotest: object-find id=" + std::to_string(reps[2]->id) + count);
  EXPECT_EQ(One("object-find", {"staff", "rep"}), "autotest: FAILED object-find unrecognized staff class rep");
  // Keys are exact here: the lower-case key finds nothing.
  EXPECT_EQ(One("object-find", {"building", "HOTEL"}),
            "autotest: object-find id=" + std::to_string(Hotel().id) + " count=1");
  EXPECT_EQ(One("object-find", {"building", "hotel"}), "autotest: object-find id=-1 count=0");
  const auto& guests = GetContext().object_manager->active_guests;
  ASSERT_FALSE(guests.empty());
  EXPECT_EQ(One("object-find", {"guest", "*"}), "autotest: object-find id=" + std::to_string(guests[0]->id) +
                                                     " count=" + std::to_string(guests.size()));
  EXPECT_EQ(One("object-find", {"vehicle", "x"}),
            "autotest: FAILED object-find kind vehicle (building, scenery, staff or guest)");
}

TEST_F(HarnessFamiliesTest, TileAndObjectReportsReadTheGridAndTheObjectsParts) {
  const map::Grid& grid = *GetContext().map_grid;
  const unsigned w = grid.width;
  const unsigned h = grid.height;
  EXPECT_EQ(One("tile-report", {std::to_string(w), "0"}), Format("autotest: FAILED tile-report %u %u off the map", w, 0));
  EXPECT_EQ(One("tile-report", {std::to_string(w - 1), std::to_string(h - 1)}).rfind("autotest: tile-report flags=", 0),
            0u);
  EXPECT_EQ(One("tile-report", {"1x", "2"}), "autotest: FAILED tile-report (needs a world and `<x> <y>`)");
  map::Grid& live = *GetContext().map_grid;
  live.CellAt(3, 4).flags = 0x10007080u;
  EXPECT_EQ(One("tile-report", {"3", "4"}), "autotest: tile-report flags=268464256 grass=1 path=1");

  const object::Base* guest = GetContext().object_manager->active_guests.front();
  const std::string guest_line = One("object-report", {std::to_string(guest->id)});
  EXPECT_EQ(guest_line.rfind("autotest: object-report exists=1 id=" + std::to_string(guest->id) + " type=3 ", 0), 0u);
  EXPECT_EQ(guest_line.find(" wage="), std::string::npos);
  EXPECT_EQ(guest_line.find(" open="), std::string::npos);

  auto* guard = dynamic_cast<object::SecurityGuard*>(NewObject("guard", object::kSecurityGuard));
  ASSERT_NE(guard, nullptr);
  guard->tolerance = 0.25f;
  const std::string guard_line = One("object-report", {std::to_string(guard->id)});
  EXPECT_NE(guard_line.find(" wage="), std::string::npos) << guard_line;
  EXPECT_NE(guard_line.find(" goto=-1 harshness=0.25"), std::string::npos) << guard_line;

  const std::string hotel = One("object-report", {std::to_string(Hotel().id)});
  EXPECT_NE(hotel.find(" type=2 "), std::string::npos);
  EXPECT_NE(hotel.find(" repair-interval=8 "), std::string::npos) << hotel;
  EXPECT_EQ(One("object-report", {"4000000"}), "autotest: object-report exists=0");
  EXPECT_EQ(One("object-report", {"1", "2"}), "autotest: FAILED object-report <id>");
  EXPECT_EQ(One("object-report", {"-1"}), "autotest: FAILED object-report <id>");
}

TEST_F(HarnessFamiliesTest, TheCleaningFixtureTakesAtMostItsCountOfEachClass) {
  const std::string before = One("cleaning-report");
  int bins = 0, litter = 0, toilets = 0;
  ASSERT_EQ(std::sscanf(before.c_str(), "autotest: cleaning-report - cleaners=%*d litter=%d bins=%d toilets=%d", &litter,
                        &bins, &toilets),
            3)
      << before;
  // Up to 8 bins and 2 litter objects.
  for (int i = bins; i < 8; ++i) NewObject("bin", object::kScenery);
  // Litter is any scenery named so.
  for (int i = litter; i < 2; ++i) {
    object::Base* o = NewObject("bin", object::kScenery);
    std::snprintf(o->name, object::kNameCapacity, "litter");
    GetContext().object_manager->NameChanged(o);
  }
  EXPECT_EQ(One("cleaning-fixture", {"0"}), "autotest: cleaning-fixture queued=0 pending=0");
  EXPECT_EQ(One("cleaning-fixture", {"six"}), "autotest: FAILED cleaning-fixture: wrong arguments");
  const std::string line = One("cleaning-fixture");
  const int queued = 6 + 2 + std::min(toilets, 6);
  EXPECT_EQ(line.rfind("autotest: cleaning-fixture queued=" + std::to_string(queued) + " pending=", 0), 0u) << line;
  const std::string after = One("cleaning-report", {"end"});
  EXPECT_NE(after.find("autotest: cleaning-report end cleaners="), std::string::npos) << after;
  EXPECT_NE(after.find(" litter=2 bins=8 "), std::string::npos) << after;
}

TEST_F(HarnessFamiliesTest, BuildingSelectorsAreIdsWhenAllDigitsAndExactNamesOtherwise) {
  const object::Building& hotel = Hotel();
  const std::string id = std::to_string(hotel.id);
  const std::string state = "autotest: building-state id=" + id + " state=" + std::to_string(hotel.state) +
                            " open=" + std::to_string(hotel.open_status) + " parts=";
  EXPECT_EQ(One("building-state", {"00" + id}).rfind(state, 0), 0u);
  EXPECT_EQ(One("building-state", {"HOTEL"}).rfind(state, 0), 0u);
  EXPECT_EQ(One("building-state", {id + "a"}), "autotest: building-state id=-1 state=-1 open=-1 parts=-1");
  EXPECT_EQ(One("building-state", {"hotel"}), "autotest: building-state id=-1 state=-1 open=-1 parts=-1");
  EXPECT_EQ(One("building-state", {"99999999999999999999"}), "autotest: building-state id=-1 state=-1 open=-1 parts=-1");
  EXPECT_EQ(One("building-state", {"1", "2"}), "autotest: FAILED building-state: wrong arguments");
  // The filter ignores case.
  const std::vector<std::string> listed = Run("building-list", {"hotel"});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].rfind("autotest: building id=" + id + " name=HOTEL ", 0), 0u);
  EXPECT_EQ(listed[1], "autotest: building-list buildings=1");
}

TEST_F(HarnessFamiliesTest, BuildingValuesAreWholeNumbersOrOneWrongArgumentsLine) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string line;
  };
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
  EXPECT_EQ(Hotel().age, 40);
  EXPECT_FLOAT_EQ(Hotel().commodity_price[0], 2.5f);
  // A building without staff dismisses staff id 0.
  object::Building& hotel = Hotel();
  hotel.male_staff = hotel.female_staff = 0;
  EXPECT_EQ(One("building-dismiss-staff", {"HOTEL"}),
            "autotest: building-dismiss-staff id=" + std::to_string(hotel.id) +
                " staff=0 before=0 after=0 males=0 females=0");
}

TEST_F(HarnessFamiliesTest, DemolishPostsTheMessageAndTheStateProbeCounts) {
  double working = -1;
  ASSERT_TRUE(test::ReadBuildingUpdateProbe("building-state-0", working));
  double unknown = -1;
  EXPECT_FALSE(test::ReadBuildingUpdateProbe("building-state-00", unknown));
  EXPECT_EQ(unknown, -1);
  const object::Building& hotel = Hotel();
  EXPECT_EQ(One("building-demolish", {"HOTEL"}),
            "autotest: building-demolish id=" + std::to_string(hotel.id) + " name=HOTEL");
  Frames(2);
  double demolishing = 0;
  ASSERT_TRUE(test::ReadBuildingUpdateProbe("building-state-2", demolishing));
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
  for (const char* taken : {"savegames/save9000.vux.save", "savegames/save9001.dat"}) std::ofstream(taken) << "x";
  const std::vector<std::string> saved = Run("serial-save", {"copies/first.save"});
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], "autotest: PASS serial world-save-nonempty");
  EXPECT_EQ(saved[1], "autotest: PASS serial save-copy");
  const std::string first = testsupport::ReadFile("savegames/save9002.vux.save");
  EXPECT_EQ(first, testsupport::ReadFile("copies/first.save"));
  EXPECT_EQ(One("serial-save"), "autotest: FAILED serial save-needs-settled-world");
  EXPECT_EQ(One("serial-load", {"copies/first.save"}), "autotest: FAILED serial load-file-needs-cleanup");
  EXPECT_TRUE(Run("serial-cleanup").empty());
  EXPECT_FALSE(std::filesystem::exists("savegames/save9002.vux.save"));
  EXPECT_FALSE(test::ExecuteBinarySerialCommand("serial-cleanup", {"now"}));
  EXPECT_EQ(One("serial-load"), "autotest: FAILED serial load-needs-save");
  EXPECT_EQ(One("serial-load", {"copies/none.save"}), "autotest: FAILED serial load-file-missing");
  // A copy leaving the game directory is refused and nothing is written.
  EXPECT_EQ(One("serial-save", {"../outside.save"}),
            "autotest: FAILED serial-save ../outside.save: the file must lie below the game directory");
  EXPECT_FALSE(std::filesystem::exists("savegames/save9002.vux.save"));
  // An empty copy path writes the slot and no copy line.
  EXPECT_EQ(One("serial-save", {""}), "autotest: PASS serial world-save-nonempty");
  EXPECT_EQ(testsupport::ReadFile("savegames/save9002.vux.save"), first);
  test::ResetBinarySerial();
}

TEST_F(HarnessFamiliesTest, WithoutAWorldEveryFamilyLineSaysSo) {
  game_api::SetNextState(kMainMenu);
  Frames(2);
  ASSERT_EQ(GetContext().world, nullptr);
  EXPECT_EQ(One("building-list"), "autotest: FAILED building-list requires a world");
  EXPECT_EQ(One("cleaning-report"), "autotest: FAILED cleaning-report: no world");
  EXPECT_EQ(One("object-report", {"1"}), "autotest: object-report exists=0");
  EXPECT_EQ(One("serial-save"), "autotest: FAILED serial save-needs-settled-world");
  double value = 0;
  EXPECT_FALSE(test::ReadBuildingUpdateProbe("building-state-0", value));
}

}  // namespace
}  // namespace vux::game::testing
