/*
 * Checks how buildings act in the running game: power output, spawning of vehicles and tables,
 * hiring and dismissal, opening hours, closing, lightning damage and start-up. Each test that
 * needs a world opens buildings in a WorkWorld, changes fields or catalog values, calls one
 * building function and then reads the fields, the objects recorded in Work().placed or the
 * messages in Day().posted. Both records accumulate, so tests clear them before the step they
 * measure. Throughout, open_status 0 means open and 1 closed, and repair_state rises from 0 to 3,
 * where 3 is broken.
 */
#include <gtest/gtest.h>

#include "objects_testsupport/building_work_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

std::int32_t Id(const Base* o) { return static_cast<std::int32_t>(o->id); }

TEST(BuildingWork, AGeneratorSuppliesByWearAndNothingWhileClosed) {
  WorkWorld w;
  Building* gen = w.Open("GENERATOR");
  // Each step of wear costs a quarter of the full output: state 2 gives 50, and even a broken
  // generator gives 25 as long as its open_status is 0.
  const std::int32_t expected[] = {100, 75, 50, 25};
  for (int state = 0; state < 4; ++state) {
    gen->repair_state = state;
    EXPECT_EQ(BuildingGetPowerOutput(gen), expected[state]) << state;
  }
  gen->open_status = 1;
  EXPECT_EQ(BuildingGetPowerOutput(gen), 0);
  Building* cafe = w.Open("CAFE");
  const_cast<tables::BuildingDef*>(cafe->def)->power = 40;
  cafe->open_status = 1;
  EXPECT_EQ(BuildingGetPowerOutput(cafe), 40);  // a consumer draws, open or not
}

TEST(BuildingWork, SevenVehiclesSpawnFiveEachAtItsOwnPlace) {
  WorkWorld w;
  Building* hut = w.Open("JETSKIHUT");
  hut->rotation = 0;
  BuildingSpawnVehicles(hut);
  const auto placed = w.Placed(kVehicle);
  ASSERT_EQ(placed.size(), 5u);
  int tile[2];
  hut->GetTilePosition(tile);
  // Place i is found by stepping i times in direction 6 from the hut's own tile, so vehicle 0
  // stands on that tile and vehicle 3 three tiles away.
  for (int i = 0; i < 5; ++i) {
    map::Tile t{static_cast<std::uint32_t>(tile[0]), static_cast<std::uint32_t>(tile[1])};
    for (int s = 0; s < i; ++s) t = w.grid->GetNeighbour(t.column, t.row, 6);
    const auto centre = w.grid->TileToWorldCenter(t.column, t.row);
    EXPECT_EQ(placed[i].key, "JETSKIVEHICLE");
    EXPECT_EQ(placed[i].xyz[0], centre.x) << i;
    EXPECT_EQ(placed[i].xyz[1], centre.y) << i;
    EXPECT_EQ(placed[i].extra, i) << "vehicle i faces the direction of place i";
    EXPECT_EQ(placed[i].owner, Id(hut));
  }
  // A place the catalog left empty: offset (0, 0) and dir 0, turned by the rotation.
  Work().placed.clear();
  const_cast<tables::BuildingDef*>(hut->def)->vehicle_place_directions[0] = 0;
  hut->rotation = 1;
  BuildingSpawnVehicles(hut);
  EXPECT_EQ(w.Placed(kVehicle).at(0).extra, 6);
}

class BuildingHireTest : public ::testing::Test {
 protected:
  // Puts a builder straight into the staff list without going through hiring, so a test can choose
  // crew numbers and leave gaps. The list has ten places, and the caller must not exceed them.
  Builder* Member(int number) {
    auto* b = w.Make<Builder>("builder", kBuilder);
    b->SetNumber(number);
    hut->staff[hut->male_staff++] = Id(b);
    return b;
  }
  // The world must be declared before the hut, because members are initialized in this order and
  // the hut is opened through the world.
  WorkWorld w;
  Building* hut = w.Open("BUILDERHUT");
};

TEST_F(BuildingHireTest, BuildersTakeTheFirstFreeCrewNumberAndItsOffset) {
  building_api::SetServePoint(hut, 500.0f, 400.0f, 0.0f);
  struct Case {
    std::vector<int> crew;
    int expected;
    float dx, dy;
  };
  // The new builder takes the lowest unused number, not the crew size: a crew of 0 and 2 gives 1.
  // The number also selects the offset from the serve point, so number 3 stands at 500 - 30 = 470.
  const Case cases[] = {{{0, 1, 2}, 3, -30.0f, 0.0f}, {{0, 2}, 1, 30.0f, 0.0f}, {{}, 0, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    // Setting the counts to zero empties the crew for the next case; the old ids left in the array
    // are no longer counted.
    hut->male_staff = hut->female_staff = 0;
    for (int n : c.crew) Member(n);
    Work().placed.clear();
    ASSERT_TRUE(BuildingHireStaff(hut));
    const auto placed = w.Placed(kBuilder);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].extra, c.expected);
    EXPECT_EQ(placed[0].xyz[0], 500.0f + c.dx);
    EXPECT_EQ(placed[0].xyz[1], 400.0f + c.dy);
    EXPECT_EQ(placed[0].key, c.crew.empty() ? "cleaner" : "builder");  // more men than women: the male file
  }
}

TEST_F(BuildingHireTest, HiringStopsAtTheCatalogMaxAndAtTheListsTen) {
  const_cast<tables::BuildingDef*>(hut->def)->staff_max = 3;
  for (int n = 0; n < 3; ++n) Member(n);
  EXPECT_FALSE(BuildingHireStaff(hut));
  // With 50 allowed by the catalog, the ten places of the staff list become the limit. Without
  // that second check an eleventh id would be written past the array.
  const_cast<tables::BuildingDef*>(hut->def)->staff_max = 50;  // unbounded in the catalog
  for (int n = 3; n < 10; ++n) Member(n);
  EXPECT_FALSE(BuildingHireStaff(hut));
  EXPECT_TRUE(w.Placed(kBuilder).empty());
  Building* bar = w.Open("STAFFBAR");  // serving staff are not hired this way
  EXPECT_FALSE(BuildingHireStaff(bar));
}

TEST_F(BuildingHireTest, DismissingMovesIdsWithTheirBusyFlagsAndIgnoresStrangers) {
  Builder* a = Member(0);
  Builder* b = Member(1);
  Builder* c = Member(2);
  hut->staff_busy[2] = true;
  Base* guest = w.AddGuest();
  hut->staff[hut->male_staff++] = Id(guest);  // a replayed id that is no staff member
  // 9999 is not in the list at all. The guest is in the list but is not a staff member, so its
  // type must be checked before it is treated as one.
  for (unsigned stranger : {9999u, static_cast<unsigned>(Id(guest))}) {
    BuildingDismissStaff(hut, stranger);
    EXPECT_EQ(hut->male_staff, 4);
    EXPECT_FALSE(static_cast<Staff*>(a)->sacked);
  }
  // Removing the middle entry moves c from index 2 to index 1. Its busy flag has to move along, or
  // the wrong member would count as busy.
  BuildingDismissStaff(hut, static_cast<unsigned>(Id(b)));
  EXPECT_TRUE(b->sacked);
  EXPECT_EQ(hut->male_staff, 3);
  EXPECT_EQ(hut->staff[0], Id(a));
  EXPECT_EQ(hut->staff[1], Id(c));
  EXPECT_TRUE(hut->staff_busy[1]) << "the busy flag moved with its member";
  EXPECT_FALSE(hut->staff_busy[0]);
}

TEST(BuildingWork, OpeningHoursKeepEachRuleThroughOneBound) {
  struct Case {
    float open, close, t;
    bool before_close, at_close, overnight;
  };
  // The three rules differ at the closing hour itself. For 22 to 6, a time of 6.0 is outside with
  // kBeforeClose and inside with the other two. For 9 to 18, a time of 18.0 is inside with
  // kAtClose alone, because kAtCloseOvernight includes the closing hour just for hours that cross
  // midnight. Equal hours, as in 8 to 8, mean open all day.
  const Case cases[] = {
      {22, 6, 23.5f, true, true, true}, {22, 6, 5.9f, true, true, true}, {22, 6, 6.0f, false, true, true},
      {22, 6, 12.0f, false, false, false}, {9, 18, 18.0f, false, true, false}, {9, 18, 8.9f, false, false, false},
      {8, 8, 3.0f, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithinOpeningHours(c.t, c.open, c.close, CloseBound::kBeforeClose), c.before_close) << c.t;
    EXPECT_EQ(WithinOpeningHours(c.t, c.open, c.close, CloseBound::kAtClose), c.at_close) << c.t;
    EXPECT_EQ(WithinOpeningHours(c.t, c.open, c.close, CloseBound::kAtCloseOvernight), c.overnight) << c.t;
  }
}

TEST(BuildingWork, TheLateBarOpensAndClosesByItsHoursUnlessPlayerClosedOrBroken) {
  WorkWorld w;
  Building* bar = w.Open("LATEBAR");
  struct Step {
    float time;
    int open_status;
  };
  // The update leaves out the closing hour, so the bar is already closed at 6.0, and it includes
  // the opening hour, so it opens at 22.0.
  for (const Step& s : {Step{23.5f, 0}, Step{5.9f, 0}, Step{6.0f, 1}, Step{21.0f, 1}, Step{22.0f, 0}}) {
    Day().day_time = s.time;
    BuildingUpdateOpenState(bar);
    EXPECT_EQ(bar->open_status, s.open_status) << s.time;
  }
  Day().day_time = 6.0f;
  // Closing by the player is remembered apart from the hours. At 23.0 the hours alone would open
  // the bar, so the check below shows that the player's choice wins.
  BuildingClose(bar);
  EXPECT_TRUE(BuildingIsUserOrPowerClosedDuringHours(bar)) << "6.0 lies inside the hours here";
  Day().day_time = 23.0f;
  BuildingUpdateOpenState(bar);
  EXPECT_EQ(bar->open_status, 1) << "a player-closed building stays closed when its hours begin";
  BuildingOpen(bar);
  // Noon is outside the hours, so a working bar would close here. The update skips a broken one
  // and leaves open_status at 0.
  bar->repair_state = 3;
  Day().day_time = 12.0f;
  BuildingUpdateOpenState(bar);
  EXPECT_EQ(bar->open_status, 0) << "the hours neither open nor close a broken building";
}

TEST(BuildingWork, ClosingTellsStaffAndGuestsAndHidesServers) {
  WorkWorld w;
  Building* bar = w.Open("STAFFBAR");
  Base* waiter = w.Make<Base>("waiter", kServiceStaff);
  Base* guest = w.AddGuest();
  WorkWorld::Deliver(*bar, Id(waiter), 37);
  bar->staff_busy[0] = true;
  // Drops the messages posted while the waiter was added, so the two of type 45 counted below come
  // from closing.
  Day().posted.clear();
  BuildingClose(bar);
  EXPECT_EQ(waiter->visible, 0);
  EXPECT_FALSE(bar->staff_busy[0]);
  ASSERT_EQ(w.Of(45).size(), 2u);
  EXPECT_EQ(w.Of(45)[0].message.receiver, Id(waiter));  // staff types first, then guests
  EXPECT_EQ(w.Of(45)[1].message.receiver, Id(guest));
  BuildingOpen(bar);
  EXPECT_EQ(waiter->visible, 1);
}

TEST(BuildingWork, ThreeLightningStrikesBreakASoundBuildingWithOneRepairJob) {
  WorkWorld w;
  Building* bar = w.Open("LATEBAR");
  Day().texts["FEEDBACK_BUILDING_BROKEN"] = u"%s broke";
  Day().texts["BUILDING_NAME_LATEBAR"] = u"Late bar";
  // The first two strikes add wear without a repair job. The third reaches state 3, and that step
  // closes the bar, counts one fault and requests one repair.
  BuildingApplyLightningDamage(bar);
  EXPECT_EQ(bar->repair_state, 1);
  BuildingApplyLightningDamage(bar);
  EXPECT_EQ(bar->repair_state, 2);
  EXPECT_EQ(WorkWorld::RepairCalls(w.World()), 0);
  BuildingApplyLightningDamage(bar);
  EXPECT_EQ(bar->repair_state, 3);
  EXPECT_TRUE(bar->was_broken);
  EXPECT_EQ(bar->open_status, 1);
  EXPECT_EQ(bar->faults, 1);
  EXPECT_EQ(WorkWorld::RepairCalls(w.World()), 1);
  BuildingApplyLightningDamage(bar);  // broken already: nothing more
  EXPECT_EQ(WorkWorld::RepairCalls(w.World()), 1);
  EXPECT_EQ(bar->faults, 1);

  Building* building_site = w.Build("LATEBAR");
  // In this state the building takes no damage at all.
  building_site->SetState(1);
  BuildingApplyLightningDamage(building_site);
  EXPECT_EQ(building_site->repair_state, 0);
  // One strike takes this building from 2 to 3. The total of repair calls is still the single one
  // from the first bar, because called_for_repair was already set.
  Building* called = w.Open("LATEBAR");
  called->repair_state = 2;
  called->called_for_repair = true;
  BuildingApplyLightningDamage(called);
  EXPECT_EQ(WorkWorld::RepairCalls(w.World()), 1) << "a repair already called is not called twice";
}

TEST(BuildingWork, StartUpSpawnsInOrderMakesTheQueueAndSheddingClosesConsumersOnly) {
  WorkWorld w;
  // Use is above supply before start-up runs, so the power check during start-up has a shortage to
  // react to.
  w.World().power_use = 10.0f;
  w.World().current_power = 5.0f;
  Building* cafe = w.Build("CAFE");
  const_cast<tables::BuildingDef*>(cafe->def)->power = 30;
  Work().placed.clear();
  CompleteBuildingStartup(*cafe);
  ASSERT_NE(cafe->queue, nullptr);
  EXPECT_EQ(cafe->queue->max_length, 3u);
  const auto tables = w.Placed(kFurniture);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].key, "TABLE4");
  EXPECT_TRUE(cafe->closed_for_power);
  EXPECT_EQ(cafe->open_status, 1);
  EXPECT_TRUE(cafe->built_by_user);
  // Starts under the same shortage as the cafe. A generator has to stay on, since closing it would
  // lower the supply further.
  Building* gen = w.Build("GENERATOR");
  CompleteBuildingStartup(*gen);
  EXPECT_FALSE(gen->closed_for_power);
  // Power returns: the consumer reopens at its next update.
  w.World().current_power = 100.0f;
  BuildingUpdateOpenState(cafe);
  EXPECT_FALSE(cafe->closed_for_power);
}

}  // namespace
}  // namespace vux::object_test
