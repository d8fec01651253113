/*
 * Drives buildings through Update, state changes, named values and delivered messages, and checks
 * their wear, repair calls, demolition, loungers, sounds and builders' messages. Time stands still
 * unless a test sets Day().game_day. Results are read from the building's fields, from messages
 * found with w.To, and from the sound loops in Work().loops. Messages and loops pile up during a
 * test, so many checks look at the last entry or clear the list first.
 */
#include <gtest/gtest.h>

#include "objects_testsupport/building_work_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

std::int32_t Id(const Base* o) { return static_cast<std::int32_t>(o->id); }

// Casts const away to edit the definition itself, so every building that points at the same
// definition sees the change.
tables::BuildingDef& Def(Building* b) { return *const_cast<tables::BuildingDef*>(b->def); }

TEST(BuildingStates, TheWearChanceIsCappedAtNinety) {
  WorkWorld w;
  Building* bar = w.Open("LATEBAR");
  Def(bar).failure_percent = 5;
  Def(bar).failure_age = 2;
  Def(bar).failure_average_time = 1.0f;
  bar->age = 50;  // 5 + 2 x 50 = 105 uncapped
  bar->repair_interval = 0;
  int held = 0;
  const int rolls = 400;
  for (int i = 0; i < rolls; ++i) {
    // Puts the wear back to 0, so each of the 400 rolls is a separate trial.
    bar->repair_state = 0;
    Day().game_day = i + 1;  // a day later: the roll is due
    bar->Update();
    if (bar->repair_state == 0) ++held;
  }
  // At the cap of 90 percent about 40 of the 400 rolls leave the state at 0, and the bounds accept
  // 21 to 79. Without the cap the chance would be 105 percent and none would be held.
  EXPECT_GT(held, rolls / 20) << "about one roll in ten fails";
  EXPECT_LT(held, rolls / 5);
}

TEST(BuildingStates, WearStepsThenBreaksAndInspectionsFollowTheInterval) {
  WorkWorld w;
  Building* bar = w.Open("LATEBAR");
  Def(bar).failure_percent = 90;
  Def(bar).failure_average_time = 1.0f;
  bar->repair_interval = 0;
  int day = 1;
  // The second 3 checks that a broken building stays at 3 when it is updated again.
  const int expected[] = {1, 2, 3, 3};
  for (int want : expected) {
    while (day < 1000) {  // roll until the wear moves (90 percent a roll)
      const int before = bar->repair_state;
      Day().game_day = day++;
      bar->Update();
      // At state 3 one update is enough, since no further change is expected. The limit of 1000
      // days keeps a building that never wears from looping for ever.
      if (bar->repair_state != before || before == 3) break;
    }
    EXPECT_EQ(bar->repair_state, want);
  }
  EXPECT_EQ(WorkWorld::RepairCalls(w.World()), 1) << "a breakdown, never an inspection at interval 0";

  Building* other = w.Open("LATEBAR", 900.0f, 900.0f);
  Def(other).failure_average_time = 1e9f;  // no wear roll
  ArmBuildingFailure(*other, GameHourCount(), 4);
  other->user_repair_interval = 12;
  other->Update();
  EXPECT_TRUE(other->called_for_inspection);
  EXPECT_EQ(other->repair_interval, 12) << "after a call the player's interval holds";
  w.World().breakdowns_allowed = false;
  other->called_for_inspection = false;
  // With the flag cleared and the last call moved 100 back, past the interval of 12, an inspection
  // would be due again. Only the breakdowns setting can then keep the count the same.
  other->last_repair_call -= 100;
  const std::int32_t calls = WorkWorld::RepairCalls(w.World());
  other->Update();
  EXPECT_EQ(WorkWorld::RepairCalls(w.World()), calls) << "no inspections while breakdowns are off";
}

TEST(BuildingStates, NamedValuesSetWhatTheyAddressAndNothingElse) {
  WorkWorld w;
  Building* bar = w.Open("LATEBAR");
  Building* shop = w.Open("ICESTALL", 900.0f, 900.0f);
  // The value goes in by address, so each name must be used with the helper of the type it
  // expects.
  const auto set_int = [](Building* b, const char* name, std::int32_t v) { b->SetVariable(name, &v); };
  const auto set_float = [](Building* b, const char* name, float v) { b->SetVariable(name, &v); };
  struct Interval {
    std::int32_t value, stored;
  };
  // Only 0 is replaced, by 1. This is no lower limit, because -3 is stored as it is. Both interval
  // fields get the same value.
  for (const Interval c : {Interval{0, 1}, Interval{1, 1}, Interval{5, 5}, Interval{-3, -3}}) {
    set_int(bar, "BUILDING_REPAIRINTERVAL", c.value);
    EXPECT_EQ(bar->repair_interval, c.stored) << c.value;
    EXPECT_EQ(bar->user_repair_interval, c.stored) << c.value;
  }
  set_float(bar, "COMMOD_PRICE_1", 7.5f);
  EXPECT_EQ(bar->commodity_price[1], 7.5f);
  // A copy of all the prices, so a write to any slot shows up, not just one to the slot a bad
  // suffix might hit.
  const std::vector<float> before(shop->commodity_price, shop->commodity_price + kCommoditySlots);
  for (const char* outside : {"COMMOD_PRICE_5", "COMMOD_PRICE_12", "COMMOD_PRICE_-1", "COMMOD_PRICE_"})
    set_float(shop, outside, 9.0f);
  set_float(shop, "BEER_STRENGTH", 3.0f);  // the ice stall has no beer slot
  set_float(shop, "BUILDING_BEERPRICE", 3.0f);
  EXPECT_EQ(std::vector<float>(shop->commodity_price, shop->commodity_price + kCommoditySlots), before);
  EXPECT_EQ(shop->beer_strength, 0.5f);
  set_float(bar, "BUILDING_BEERPRICE", 4.25f);
  EXPECT_EQ(bar->commodity_price[1], 4.25f);
  // The value works the opposite way to the name: 1 closes the building for the player and 0 opens
  // it again, with open_status 0 meaning open.
  set_int(bar, "BI_BUILDING_OPEN", 1);
  EXPECT_TRUE(bar->user_closed);
  EXPECT_EQ(bar->open_status, 1);
  set_int(bar, "BI_BUILDING_OPEN", 0);
  EXPECT_EQ(bar->open_status, 0);
  EXPECT_THROW(set_int(bar, "BUILDING_COLOUR", 1), FatalErrorSeen);

  Building* stage = w.Open("STAGE", 300.0f, 300.0f);
  stage->events = CreateBuildingEvents(nullptr, Id(stage));
  // The number in EVENT1_PRICE is the slot index itself, so it addresses the running show in slot
  // 1, whose price is locked. Slot 2 is not running and takes the new price.
  stage->events->current = 1;
  stage->events->active = true;
  stage->events->slots[1].price = 2.0f;
  set_float(stage, "EVENT1_PRICE", 6.0f);
  set_float(stage, "EVENT2_PRICE", 6.0f);
  EXPECT_EQ(stage->events->slots[1].price, 2.0f) << "the running show keeps its price";
  EXPECT_EQ(stage->events->slots[2].price, 6.0f);
}

TEST(BuildingStates, DemolitionWaitsForTheLastChairAndStartsTheTickAfter) {
  WorkWorld w;
  Building* cafe = w.Open("CAFE");
  auto* table = w.Make<Furniture>("TABLE4", kFurniture);
  // Message 80 hands the table over to the cafe, which then counts it in table_count.
  WorkWorld::Deliver(*cafe, Id(table), 80);
  Base* guest = w.AddGuest();
  table->chairs[2].occupier = Id(guest);
  cafe->SetState(2);
  // Two updates, to show that the demolition keeps waiting as long as the chair is taken.
  cafe->Update();
  cafe->Update();
  EXPECT_EQ(cafe->table_count, 1);
  EXPECT_EQ(table->waiting_for_death, 0);
  table->chairs[2].occupier = -1;
  // The chair is free now, but one person inside is enough to hold the demolition back. The table
  // is only given up, and marked with waiting_for_death, once both conditions are met.
  cafe->current_capacity = 1;  // someone is still inside
  cafe->Update();
  EXPECT_EQ(cafe->table_count, 1);
  cafe->current_capacity = 0;
  cafe->Update();
  EXPECT_EQ(cafe->table_count, 0);
  EXPECT_EQ(table->waiting_for_death, 1);
  EXPECT_EQ(cafe->open_status, 1);
}

TEST(BuildingStates, ABeachHutPlacesLoungersOnlyOnBeachSurroundedByBeach) {
  {
    // The inner block ends this world before the next one is made, so the two never exist
    // together.
    WorkWorld w;  // all land: no beach anywhere near
    Building* hut = w.Build("BEACHHUT");
    hut->OnEnterState(0);
    EXPECT_TRUE(w.Placed(kScenery).empty());
    EXPECT_TRUE(hut->sound_playing);
  }
  WorkWorld w;
  for (auto& cell : w.grid->cells) cell.flags = 2;  // beach everywhere
  Building* hut = w.Build("BEACHHUT");
  hut->OnEnterState(0);
  const auto loungers = w.Placed(kScenery);
  // Ten loungers are asked for, each owned by the hut and at most 10 tiles away from it on either
  // axis.
  ASSERT_EQ(loungers.size(), 10u);
  int tile[2];
  hut->GetTilePosition(tile);
  for (const PlaceRequest& r : loungers) {
    EXPECT_EQ(r.key, "Lounger");
    EXPECT_EQ(r.owner, Id(hut));
    EXPECT_LE(std::abs(static_cast<int>(r.tile[0]) - tile[0]), 10);
    EXPECT_LE(std::abs(static_cast<int>(r.tile[1]) - tile[1]), 10);
  }
}

TEST(BuildingStates, AToiletCallsACleanerOnceAndBuzzesFromTwentyOne) {
  WorkWorld w;
  Building* toilet = w.Open("TOILET");
  SetBuildingVisitsSinceCleaned(*toilet, 20);
  toilet->Update();
  // The list may be empty or end with another sound; either way the flies must not have started.
  // They start at 21 visits, where no cleaner is called yet.
  EXPECT_TRUE(Work().loops.empty() || Work().loops.back().first != kFliesSound) << "no flies at 20 visits";
  SetBuildingVisitsSinceCleaned(*toilet, 21);
  toilet->Update();
  ASSERT_FALSE(Work().loops.empty());
  EXPECT_EQ(Work().loops.back().first, kFliesSound);
  EXPECT_TRUE(w.To(Id(toilet), 84).empty());
  SetBuildingVisitsSinceCleaned(*toilet, 26);
  toilet->Update();
  // A second update with the visits still at 26 must not post message 84 again, since
  // called_cleaning is already set.
  toilet->Update();
  EXPECT_EQ(w.To(Id(toilet), 84).size(), 1u);
  EXPECT_TRUE(toilet->called_cleaning);
  SetBuildingVisitsSinceCleaned(*toilet, 3);
  toilet->Update();
  // The entry "-" marks a stopped loop: at 3 visits the flies are gone.
  EXPECT_EQ(Work().loops.back().first, "-");
}

TEST(BuildingStates, AHireHutIdlesOnlyWithAVehicleBack) {
  WorkWorld w;
  Building* hut = w.Open("JETSKIHUT");
  for (std::int32_t v : {501, 502}) WorkWorld::Deliver(*hut, v, 76);
  // With both delivered vehicles out, nothing idles at the hut. One coming back starts the sound,
  // and closing the hut stops it even though that vehicle is still there.
  hut->vehicle_in_use[0] = hut->vehicle_in_use[1] = true;
  hut->Update();
  EXPECT_EQ(Work().loops.back().first, "-");
  hut->vehicle_in_use[1] = false;
  hut->Update();
  EXPECT_EQ(Work().loops.back().first, kJetskiIdleSound);
  hut->open_status = 1;
  hut->user_closed = true;
  hut->Update();
  EXPECT_EQ(Work().loops.back().first, "-");
}

TEST(BuildingStates, BuildersLeavingFinishOrRemoveTheBuilding) {
  WorkWorld w;
  Building* bar = w.Build("LATEBAR");
  // Message 98 with data 40 makes the building post itself message 3 with data 0, while 41 gives
  // data 3.
  WorkWorld::Deliver(*bar, -2, 98, 40);
  ASSERT_EQ(w.To(Id(bar), 3).size(), 1u);
  EXPECT_EQ(w.To(Id(bar), 3)[0].message.data, 0);
  WorkWorld::Deliver(*bar, -2, 98, 41);
  EXPECT_EQ(w.To(Id(bar), 3).back().message.data, 3);
  // Cleared so that the last message 3 can only come from BeginDemolish. Its data 2 is the state
  // the demolition test sets directly.
  Day().posted.clear();
  bar->BeginDemolish();
  EXPECT_EQ(bar->open_status, 1);
  EXPECT_EQ(w.To(Id(bar), 3).back().message.data, 2);
}

}  // namespace
}  // namespace vux::object_test
