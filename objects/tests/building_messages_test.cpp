/*
 * Checks how a building answers the numbered messages that guests, staff, vehicles and the day
 * change send it. A test opens buildings in a small world, hands messages straight to one of them
 * with Deliver, and then reads the building's fields and the messages it posted in return. Posted
 * messages pile up during a test, so some tests clear the list before the step they check. Tests
 * that swap the world's object links do so for the whole process, not for one building.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "objects_testsupport/building_work_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

// Object ids are unsigned while messages carry signed numbers, so the tests convert here before
// they compare or send.
std::int32_t Id(const Base* o) { return static_cast<std::int32_t>(o->id); }

// Global, because the link that reads it captures nothing.
float g_happiness = 0.5f;

// The World's resort rating reads every guest's happiness through the links.
void RateResort(world::ObjectLinks& links) {
  // Lists other than the guest list count as empty, and a position past the end answers -1, which
  // is no object.
  links.count = [](const Manager& m, int list) {
    return list == world::kGuestList ? static_cast<std::uint32_t>(m.active_guests.size()) : 0u;
  };
  links.id_at = [](const Manager& m, int list, std::uint32_t i) {
    return list == world::kGuestList && i < m.active_guests.size() ? static_cast<std::int32_t>(m.active_guests[i]->id)
                                                                   : -1;
  };
  // One value stands for each guest, so the resort rating can be set directly by a test.
  links.guest_happiness = [](Manager&, std::int32_t) { return g_happiness; };
}

// The rating sums the guests' happiness in one pass through the guest class's
// own links; asked one by one through the id list it must read the same.
TEST(BuildingMessages, TheResortRatingInOnePassReadsAsOneByOne) {
  // Each case rates the same guests twice, once with the summing link and once without it, and
  // both must give the expected number.
  WorkWorld w;
  const world::ObjectLinks own = world::GetObjectLinks();
  world::ObjectLinks links = own;
  links.count = [](const Manager& m, int list) {
    return list == world::kGuestList ? static_cast<std::uint32_t>(m.active_guests.size()) : 0u;
  };
  links.id_at = [](const Manager& m, int list, std::uint32_t i) {
    // The empty entry and a position past the end both become -1 here, before Id could follow a
    // null pointer.
    const Base* o = list == world::kGuestList && i < m.active_guests.size() ? m.active_guests[i] : nullptr;
    return o != nullptr ? Id(o) : -1;
  };
  ASSERT_NE(own.guest_happiness_sum, nullptr);
  ASSERT_EQ(own.happiness_summed, own.guest_happiness);
  world::ObjectLinks one_by_one = links;
  // Taking away the sum is the one difference between the two sets of links, so the rating has to
  // ask guest by guest.
  one_by_one.guest_happiness_sum = nullptr;
  std::vector<float> many(1000);
  // The values run from 0 to 0.999 with a mean of 0.4995, which reads as 49: the rating is cut
  // down, not rounded.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<float>(i) * 0.001f;
  struct Case {
    std::vector<float> happiness;
    int rating;
    bool gap;       // an empty entry in the guest list
    bool stranger;  // a record of another class in the list whose type says guest: counted, adds 0
  };
  // An empty entry is left out of the average: 0.8 twice with a gap stays 80. The stranger does
  // count: 1.6 / 3 = 0.533 gives 53. A mean of 0.9575 is cut to 95, while 0.97 already reads as
  // 100.
  const Case cases[] = {
      {{}, 0, false, false},           {{}, 0, true, false},           {{0.5f}, 50, false, false},
      {{0.8f, 0.8f}, 80, true, false}, {{0.955f, 0.96f}, 95, false, false}, {{0.97f}, 100, false, false},
      {{-0.01f, 0.0f}, 0, false, false}, {{-0.5f, 0.2f}, 100, false, false}, {many, 49, true, false},
      {{0.8f, 0.8f}, 53, false, true}, {{}, 0, true, true},
  };
  Building* stranger = w.Open("SNORKELHUT");
  for (const Case& c : cases) {
    std::vector<Base*> guests;
    for (const float h : c.happiness) {
      Guest* g = w.AddGuest();
      g->happiness = h;
      guests.push_back(g);
    }
    if (c.gap) w.manager->active_guests.insert(w.manager->active_guests.begin(), nullptr);
    if (c.stranger) {
      // The tag now says guest while the object is still a Building, so a lookup that trusts the
      // tag alone would read the wrong class.
      stranger->type = kGuest;
      w.manager->active_guests.push_back(stranger);
    }
    world::SetObjectLinks(links);
    const int summed = game::GetContext().world->ResortRating();
    world::SetObjectLinks(one_by_one);
    EXPECT_EQ(game::GetContext().world->ResortRating(), summed) << c.happiness.size() << " guests";
    EXPECT_EQ(summed, c.rating) << c.happiness.size() << " guests";
    // The gap and the stranger must leave the list, and the stranger must get its own type back,
    // before the guests are deleted and the next case begins.
    if (c.gap) w.manager->active_guests.erase(w.manager->active_guests.begin());
    if (c.stranger) {
      w.manager->active_guests.pop_back();
      stranger->type = kBuilding;
    }
    for (Base* g : guests) w.manager->DeleteObject(g->id);
  }
  // The links are global, so the original set is put back for the tests that follow.
  world::SetObjectLinks(own);
}

// Message 35 asks for a snorkel, 74 turns the guest away and 49 quotes the price. The one snorkel
// in stock is taken at the quote, so the next request is turned away although nothing has been
// paid. Declining with 71 puts it back. The three requests make three visits, those turned away
// included.
TEST(BuildingMessages, HireStockIsReservedAtTheQuoteAndReturnedOnRefusal) {
  WorkWorld w;
  Building* hut = w.Open("SNORKELHUT");
  hut->snorkels = 0;
  Base* guest = w.AddGuest();
  WorkWorld::Deliver(*hut, Id(guest), 35, 0);
  ASSERT_EQ(w.To(Id(guest), 74).size(), 1u);
  hut->snorkels = 1;
  WorkWorld::Deliver(*hut, Id(guest), 35, 0);
  ASSERT_EQ(w.To(Id(guest), 49).size(), 1u);
  EXPECT_EQ(w.To(Id(guest), 49)[0].message.float_data, 3.0f);
  WorkWorld::Deliver(*hut, Id(guest), 35, 0);
  EXPECT_EQ(w.To(Id(guest), 74).size(), 2u);
  WorkWorld::Deliver(*hut, Id(guest), 71, 0, 0);  // refuses, no server assigned
  EXPECT_EQ(hut->snorkels, 1);
  EXPECT_EQ(hut->visits_today, 3);
}

TEST(BuildingMessages, SlotsOutsideTheDefinitionAreIgnored) {
  WorkWorld w;
  Building* hut = w.Open("SNORKELHUT");
  Base* guest = w.AddGuest();
  const float cash = w.World().player->cash;
  struct Case {
    int type;
    std::int32_t data, flags;
  };
  // Types 35, 70 and 50 carry the slot in data, while 71 and 30 carry it in flags. Each message is
  // still reported as handled, but nothing is posted and stock, visits, capacity and cash stay as
  // they were.
  for (const Case c : {Case{35, 1, 0}, Case{35, -1, 0}, Case{70, 5, 0}, Case{71, Id(hut), 9}, Case{30, Id(hut), 1},
                       Case{50, 1 << 30, 0}}) {
    Day().posted.clear();
    EXPECT_TRUE(WorkWorld::Deliver(*hut, Id(guest), c.type, c.data, c.flags)) << c.type;
    EXPECT_TRUE(Day().posted.empty()) << c.type;
  }
  EXPECT_EQ(hut->visits_today, 0);
  EXPECT_EQ(hut->snorkels, 20);
  EXPECT_EQ(hut->current_capacity, 0);
  EXPECT_EQ(w.World().player->cash, cash);
}

TEST(BuildingMessages, BusyStaffQueueTheNextGuestWhoIsServedWhenOneIsFree) {
  WorkWorld w;
  Building* bar = w.Open("STAFFBAR");
  Base* a = w.Make<Base>("waiter", kServiceStaff);
  Base* b = w.Make<Base>("waiter", kServiceStaff);
  for (Base* s : {a, b}) WorkWorld::Deliver(*bar, Id(s), 37);
  EXPECT_EQ(bar->male_staff, 1);
  EXPECT_EQ(bar->female_staff, 1) << "staff type 1 is a woman's";
  Base* g1 = w.AddGuest();
  Base* g2 = w.AddGuest();
  Base* g3 = w.AddGuest();
  // Two waiters take the first two guests in the order they joined the bar, and the third guest is
  // left as the one entry in the queue.
  for (Base* g : {g1, g2, g3}) WorkWorld::Deliver(*bar, Id(g), 70, 0);
  EXPECT_EQ(w.To(Id(g1), 30).at(0).message.data, Id(a));
  EXPECT_EQ(w.To(Id(g2), 30).at(0).message.data, Id(b));
  EXPECT_TRUE(w.To(Id(g3), 30).empty());
  EXPECT_EQ(bar->queue->guests.size(), 1u);
  // Message 83 frees waiter a, who is given the waiting guest at once, with the order delayed by
  // 3. That is why a is still busy at the end while b is not.
  WorkWorld::Deliver(*bar, Id(a), 83);
  ASSERT_EQ(w.To(Id(g3), 30).size(), 1u);
  EXPECT_EQ(w.To(Id(g3), 30)[0].delay, 3.0f);
  EXPECT_EQ(w.To(Id(g3), 30)[0].message.data, Id(a));
  WorkWorld::Deliver(*bar, Id(b), 83);  // nobody waits: b becomes idle
  EXPECT_FALSE(bar->staff_busy[1]);
  EXPECT_TRUE(bar->staff_busy[0]);
}

TEST(BuildingMessages, TheTwentiethDrinkInAnyBarDrawsTheSpecialEffect) {
  WorkWorld w;
  world::ObjectLinks links = world::GetObjectLinks();
  RateResort(links);
  world::SetObjectLinks(links);
  // Two bars are served in turn, which shows that the drinks are counted for the whole game and
  // not for each bar.
  Building* bars[2] = {w.Open("LATEBAR"), w.Open("LATEBAR", 900.0f, 900.0f)};
  Base* waiter = w.Make<Base>("waiter", kServiceStaff);
  Base* guest = w.AddGuest();
  struct Case {
    float happiness;
    std::vector<int> effects;
  };
  // A single guest makes the ratings 50 and 51, one on each side of the limit between the two sets
  // of effects. The effect is drawn from a set, so the test accepts any member of it.
  for (const Case& c : {Case{0.505f, {1, 3}}, Case{0.515f, {0, 2, 4}}}) {
    g_happiness = c.happiness;
    // Each case starts the count at zero so that its own twentieth drink is the special one. The
    // count is back at 0 after that drink.
    game::GetContext().serving_counter = 0;
    for (int drink = 1; drink <= 20; ++drink) {
      Day().posted.clear();
      WorkWorld::Deliver(*bars[drink % 2], Id(guest), 30, Id(waiter), 1);  // beer from a waiter
      const auto served = w.To(Id(waiter), 36);
      ASSERT_EQ(served.size(), 1u);
      if (drink < 20) {
        EXPECT_EQ(served[0].message.flags, 0) << "the lager's own effect";
        continue;
      }
      EXPECT_NE(std::find(c.effects.begin(), c.effects.end(), served[0].message.flags), c.effects.end())
          << c.happiness << " drew " << served[0].message.flags;
    }
    EXPECT_EQ(game::GetContext().serving_counter, 0);
  }
}

TEST(BuildingMessages, ABarWithoutAvailableBeerServesWithoutDrawingADrink) {
  WorkWorld w;
  // The beers must be switched off before the bar opens, because the bar already has its beer,
  // here -1, once it is open.
  for (auto& beer : Day().params->beers) beer.available = false;
  Building* bar = w.Open("LATEBAR");
  ASSERT_EQ(bar->beer, -1);
  Base* guest = w.AddGuest();
  // A start value other than 0 shows that the count was left alone and not reset.
  game::GetContext().serving_counter = 7;
  WorkWorld::Deliver(*bar, Id(guest), 30, Id(bar), 1);  // self-service beer
  ASSERT_EQ(w.To(Id(guest), 48).size(), 1u);
  EXPECT_EQ(w.To(Id(guest), 48)[0].message.data, 0);
  EXPECT_EQ(w.To(Id(guest), 48)[0].message.float_data, 0.0f);
  EXPECT_EQ(game::GetContext().serving_counter, 7);
}

TEST(BuildingMessages, AMealOnContaminatedWaterSickensByTheCleanersState) {
  WorkWorld w;
  w.World().water_contamination = 0.5f;
  Building* cleaner = w.Open("WATERCLEANER", 1200.0f, 1200.0f);
  Building* cafe = w.Open("CAFE");
  Building* ice = w.Open("ICESTALL", 900.0f, 900.0f);
  struct Case {
    Building* seller;
    int cleaner_state, cleaner_open;
    float ill;
  };
  // Contamination is 0.5. With the cleaner in order and open, a cafe meal adds a hundredth of it,
  // 0.005; with the cleaner broken and closed the full 0.5 comes through. The ice stall adds
  // nothing even on the same water.
  const Case cases[] = {{cafe, 0, 0, 0.005f}, {cafe, 3, 1, 0.5f}, {ice, 0, 0, 0.0f}};
  for (const Case& c : cases) {
    // A new guest for each case, so illness from an earlier meal does not add to the next one.
    Guest* g = w.AddGuest();
    cleaner->repair_state = c.cleaner_state;
    cleaner->open_status = c.cleaner_open;
    WorkWorld::Deliver(*c.seller, Id(g), 30, 4242, 0);
    EXPECT_NEAR(g->food_ill, c.ill, 1e-4f) << c.cleaner_state;
  }
}

TEST(BuildingMessages, TheNewDayRollsMoneyAndAveragesOverTheAge) {
  WorkWorld w;
  Building* bar = w.Open("LATEBAR");
  bar->age = 30;
  for (int i = 0; i < 64; ++i) bar->profit_history[i] = static_cast<float>(i);
  bar->income_today = 100.0f;
  bar->cost_today = 10.0f;
  // Update works out today's profit, 100 - 10 = 90, and the day change then moves that figure into
  // the history.
  bar->Update();
  EXPECT_EQ(bar->profit_today, 90.0f);
  WorkWorld::Deliver(*bar, -2, 38);
  EXPECT_EQ(bar->age, 31);
  // The history shifts by one place: 90 comes in at the front, the old entry 62 reaches the last
  // place and 63 drops out.
  EXPECT_EQ(bar->profit_history[0], 90.0f);
  EXPECT_EQ(bar->profit_history[63], 62.0f);
  // The age is now 31, so the first 31 entries count: 90 + 435 = 525, and 525 / 31 is about 16.94.
  // The older entries in the history are left out of the average.
  const double sum = 90.0 + 29.0 * 30.0 / 2.0;  // 90 and the old entries 0 to 29
  EXPECT_FLOAT_EQ(bar->average_profit, static_cast<float>(sum / 31.0));
  EXPECT_EQ(bar->income_today, 0.0f);
  bar->SetState(2);
  WorkWorld::Deliver(*bar, -2, 38);
  EXPECT_EQ(bar->age, 31) << "only a working building ages";
}

TEST(BuildingMessages, RepairStepsAnswerMoreThenDoneAndNotifyOnce) {
  WorkWorld w;
  Building* bar = w.Open("LATEBAR");
  Day().texts["FEEDBACK_BUILDING_REPAIRED"] = u"%s repaired";
  bar->repair_state = 3;
  bar->was_broken = true;
  bar->called_for_repair = true;
  Base* mechanic = w.AddGuest();
  // Each message 39 takes one step off the repair state of 3. The first two are answered with 91,
  // for more to do, and the last with 92, which also clears both breakdown marks.
  for (int i = 0; i < 3; ++i) WorkWorld::Deliver(*bar, Id(mechanic), 39);
  std::vector<int> answers;
  // Filtered by receiver, so that messages the repair posts to others do not count as answers.
  for (const Posted& p : Day().posted)
    if (p.message.receiver == Id(mechanic)) answers.push_back(p.message.type);
  EXPECT_EQ(answers, (std::vector<int>{91, 91, 92}));
  EXPECT_EQ(bar->repair_state, 0);
  EXPECT_FALSE(bar->was_broken);
  EXPECT_FALSE(bar->called_for_repair);
}

TEST(BuildingMessages, AFinishWithoutAQueueEndsTheGame) {
  WorkWorld w;
  Building* bar = w.Build("LATEBAR");
  bar->SetState(0);
  Base* guest = w.AddGuest();
  try {
    // The test world turns a fatal error into an exception. If Deliver returns normally, FAIL ends
    // the test at once.
    WorkWorld::Deliver(*bar, Id(guest), 50, 0);
    FAIL();
  } catch (const FatalErrorSeen& e) {
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the text and ignores the rest.
    EXPECT_EQ(std::string(e.what()).rfind("Building queue got a message it cannot handle\n sender type 3", 0), 0u);
  }
}

TEST(BuildingMessages, ReportsPastAListsCapacityAreNotStored) {
  WorkWorld w;
  Building* bar = w.Open("STAFFBAR");
  struct Case {
    int type;
    std::int32_t data;
    std::int32_t* count;
    int capacity;
  };
  std::int32_t serving = 0;
  // Message 37 adds serving staff with data 0 and other staff with data 1; 76, 80 and 81 add
  // vehicles, tables and loungers. Each list gets three more reports than it can hold and must
  // stop at its capacity.
  const Case cases[] = {{37, 0, &serving, kMaxStaff},
                        {37, 1, &bar->non_serve_staff_count, kMaxStaff},
                        {76, 0, &bar->vehicle_count, kMaxVehicles},
                        {80, 0, &bar->table_count, kMaxTables},
                        {81, 0, &bar->lounger_count, kMaxLoungers}};
  for (const Case& c : cases) {
    for (int i = 0; i < c.capacity + 3; ++i) WorkWorld::Deliver(*bar, 700 + i, c.type, c.data);
    // Serving staff are kept as two counts, men and women, and the limit applies to their sum, so
    // the sum is worked out after the messages.
    if (c.count == &serving) serving = bar->male_staff + bar->female_staff;
    EXPECT_EQ(*c.count, c.capacity) << c.type;
  }
  // With the staff lists full, no more staff can be hired.
  EXPECT_FALSE(BuildingHireStaff(bar));
}

TEST(BuildingMessages, TablesPairOnlyWithVehiclesBothListsHold) {
  WorkWorld w;
  Building* cafe = w.Open("CAFE");
  auto* table = w.Make<Furniture>("TABLE4", kFurniture);
  Base* not_a_table = w.AddGuest("tourist", 300.0f, 300.0f);
  Base* waiter = w.Make<Base>("waiter", kServiceStaff);
  // Both entries go into the table list, although one of them is a guest, so the code that uses
  // the list must check what it finds there.
  for (std::int32_t t : {Id(table), Id(not_a_table)}) WorkWorld::Deliver(*cafe, t, 80);
  // The same waiter is reported three times against two table entries, so the third report has no
  // partner.
  for (std::int32_t v : {Id(waiter), Id(waiter), Id(waiter)}) WorkWorld::Deliver(*cafe, v, 76);
  Base* guest = w.AddGuest();
  WorkWorld::Deliver(*cafe, Id(guest), 30, Id(waiter), 0);  // paired with the table and the guest entry only
  int seated = 0;
  // Each matching chair adds 1, so a guest seated twice would show up as 2.
  for (const Chair& c : table->chairs) seated += c.occupier == Id(guest);
  EXPECT_EQ(seated, 1);
  Day().posted.clear();
  WorkWorld::Deliver(*cafe, Id(not_a_table), 78, Id(guest));  // no table: nothing boards
  WorkWorld::Deliver(*cafe, Id(table), 78, Id(guest));
  // The list was cleared before both messages 78, so the single 36 comes from the real table.
  EXPECT_EQ(w.To(Id(waiter), 36).size(), 1u);
}

}  // namespace
}  // namespace vux::object_test
