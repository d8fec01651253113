/*
 * Tests the ferry timetable: boats are added in hour order, taken when the world clock reaches
 * them and turned into an Arrival with guest counts by type. AddBoatEvent inserts, PopDueBoat
 * moves a shared cursor forward, and ResetCursor starts the list again as for a new day. The tests
 * set world->day_time and world->game_day by hand, because due boats and next-boat times depend on
 * them. Later tests cover the guest-count rules, performance boats sized by a rating, and the
 * record of leaving guests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "game/rand.h"
#include "world/ferry.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

using ferry::Arrival;
using ferry::Boat;
namespace facade = ferry::ferry_facade;

class FerryTest : public BareWorldTest {
 protected:
  // Defaults describe a boat that sails daily with one fixed guest. The tests give boats different
  // guest counts so that arrival.total tells which boat was taken.
  static Boat At(float hour, int flags = 1, int day = 0, int kind = 1, int guests = 1) {
    Boat b;
    b.time = hour;
    b.time_flags = flags;
    b.day = day;
    b.guest_info = kind;
    b.guests = guests;
    return b;
  }
  ferry::Manager& m() { return *world->ferry; }
};

TEST_F(FerryTest, BoatsSailInHourOrderLaterAddedFirstOnATie) {
  Boat a = At(14, 0, 0, 1, 1), b = At(9, 0, 0, 1, 2), c = At(9, 0, 0, 1, 3);
  for (const Boat* boat : {&a, &b, &c}) facade::AddBoatEvent(&m(), boat);
  world->day_time = 23.0f;
  std::vector<int> sizes;
  Arrival arrival;
  while (facade::PopDueBoat(&m(), &arrival)) sizes.push_back(arrival.total);
  // Boats c and b share hour 9 and c was added last, so its 3 guests come first, then 2, then 1
  // from the boat at 14.
  EXPECT_EQ(sizes, (std::vector<int>{3, 2, 1}));
  // With flags 0 a boat leaves the timetable once it has sailed; boats with flags 1 stay for
  // another day.
  EXPECT_TRUE(m().timetable.empty());
}

TEST_F(FerryTest, ABoatAddedBeforeTheCursorLeavesItOnTheSameBoat) {
  Boat nine = At(9, 1, 0, 1, 1), fourteen = At(14, 1, 0, 1, 3), twelve = At(12, 1, 0, 1, 2);
  facade::AddBoatEvent(&m(), &nine);
  facade::AddBoatEvent(&m(), &fourteen);
  world->day_time = 10.0f;
  Arrival arrival;
  ASSERT_TRUE(facade::PopDueBoat(&m(), &arrival));
  EXPECT_EQ(arrival.total, 1);
  // The twelve o'clock boat goes in before the cursor's fourteen o'clock boat: it first sails tomorrow.
  facade::AddBoatEvent(&m(), &twelve);
  // The cursor was 1, pointing at the fourteen o'clock boat. The insertion shifts that boat to
  // index 2, and without moving the cursor along, the twelve o'clock boat would sail today.
  EXPECT_EQ(m().cursor, 2u);
  world->day_time = 23.0f;
  std::vector<int> sizes;
  while (facade::PopDueBoat(&m(), &arrival)) sizes.push_back(arrival.total);
  EXPECT_EQ(sizes, (std::vector<int>{3}));
  // After the reset the daily boats all sail again, now with the twelve o'clock boat in its place.
  facade::ResetCursor(&m());
  sizes.clear();
  while (facade::PopDueBoat(&m(), &arrival)) sizes.push_back(arrival.total);
  EXPECT_EQ(sizes, (std::vector<int>{1, 2, 3}));
}

TEST_F(FerryTest, NextBoatTimes) {
  Boat daily = At(10, 1);
  facade::AddBoatEvent(&m(), &daily);
  world->game_day = 3;
  world->day_time = 11.0f;
  unsigned day = 0;
  EXPECT_EQ(facade::GetNextBoatTime(&m(), 0, &day), 10.0);
  // At 11 on day 3 the daily 10 o'clock boat has gone, so the next one is on day 4.
  EXPECT_EQ(day, 4u);
  EXPECT_EQ(facade::GetNextBoatTime(&m(), 1, &day), -1.0);
  Boat later = At(20, 2, 5);
  facade::AddBoatEvent(&m(), &later);
  // The time for today is given even though that hour has already passed; GetNextBoatTime is the
  // call that looks ahead.
  EXPECT_EQ(facade::GetBoatTimeToday(&m(), 0), 10.0);
  // This boat belongs to day 5 and today is day 3, so there is no time to give until game_day
  // reaches 5.
  EXPECT_EQ(facade::GetBoatTimeToday(&m(), 1), -1.0);
  world->game_day = 5;
  EXPECT_EQ(facade::GetBoatTimeToday(&m(), 1), 20.0);
  EXPECT_EQ(facade::GetNextBoatTime(&m(), 1, &day), 20.0);
  EXPECT_EQ(day, 5u);
  // Day 5 at 10 o'clock and day 4 at hour 34 are the same moment: the earlier boat in the timetable wins.
  world->game_day = 3;
  ferry::Manager tie;
  // Counted in hours the two are equal: 5 x 24 + 10 = 130 and 4 x 24 + 34 = 130.
  Boat fifth = At(10, 0, 5), fourth = At(34, 0, 4);
  facade::AddBoatEvent(&tie, &fifth);
  facade::AddBoatEvent(&tie, &fourth);
  EXPECT_EQ(facade::GetNextBoatTime(&tie, 0, &day), 10.0);
  EXPECT_EQ(day, 5u);
  ferry::Manager empty;
  day = 77;
  EXPECT_EQ(facade::GetNextBoatTime(&empty, 0, &day), -1.0);
  // When no boat is found, the day output is left as the caller had it, so callers must test for
  // -1 before using it.
  EXPECT_EQ(day, 77u);
}

TEST_F(FerryTest, RandomCountsAndTheCapacity) {
  // The count is random, so the bounds are tried 200 times. A bound of 10 gives 1 to 9 guests,
  // never an empty boat.
  for (int i = 0; i < 200; ++i) {
    Boat b = At(0, 3, 0, 0, 10);
    facade::AddBoatEvent(&m(), &b);
    Arrival a;
    ASSERT_TRUE(facade::PopDueBoat(&m(), &a));
    EXPECT_GE(a.total, 1);
    EXPECT_LE(a.total, 9);
  }
  const struct {
    int kind, guests;
    int total;
  } cases[] = {{1, std::numeric_limits<std::int32_t>::max(), ferry::kMaxBoatGuests}, {1, -5, 0}, {0, 0, 1}};
  for (const auto& c : cases) {
    Boat b = At(0, 3, 0, c.kind, c.guests);
    facade::AddBoatEvent(&m(), &b);
    Arrival a;
    ASSERT_TRUE(facade::PopDueBoat(&m(), &a));
    EXPECT_EQ(a.total, c.total) << c.kind << " " << c.guests;
  }
}

TEST_F(FerryTest, ListedTypesWithRandomBoundZero) {
  Boat b = At(0, 3, 0, 2);
  std::strcpy(b.guest_keywords[0], "man");
  b.guest_counts[0] = 4;
  std::strcpy(b.guest_keywords[1], "woman");
  b.guest_random[1] = 1;
  b.guest_counts[1] = 0;  // bound 0 gives 0
  std::strcpy(b.guest_keywords[2], "man");
  b.guest_counts[2] = 2;  // replaces the count; the total keeps both
  facade::AddBoatEvent(&m(), &b);
  Arrival a;
  ASSERT_TRUE(facade::PopDueBoat(&m(), &a));
  EXPECT_EQ(a.per_type[0], 2);
  EXPECT_EQ(a.per_type[1], 0);
  // The total adds 4 + 0 + 2 = 6, whereas per_type holds just the last count for "man". The total
  // can therefore exceed the sum of the types.
  EXPECT_EQ(a.total, 6);
  Boat unknown = At(0, 3, 0, 2);
  std::strcpy(unknown.guest_keywords[0], "alien");
  unknown.guest_counts[0] = 1;
  facade::AddBoatEvent(&m(), &unknown);
  // An unknown guest word is a fatal error when the boat is taken, not when it is added.
  EXPECT_THROW(facade::PopDueBoat(&m(), &a), FatalErrorSeen);
}

TEST_F(FerryTest, PerformanceBoatSharesByRating) {
  for (int i = 0; i < 2; ++i) fakes().Add(3, "man").happiness = 0.5f;
  testsupport::FakeObject& bar = fakes().Add(2, "bar");
  bar.intensity[0] = 1.0f;
  bar.intensity[1] = 1.0f;
  // Preset averages feed the boat's choice of types; taking the boat uses them up, as the zero
  // expected at the end shows.
  m().average_happiness[0] = 0.5f;
  m().average_happiness[1] = 0.5f;
  Boat show = At(0, 3, 0, 3, 40);
  facade::AddBoatEvent(&m(), &show);
  Arrival a;
  ASSERT_TRUE(facade::PopDueBoat(&m(), &a));
  // A performance boat is asked for with guest_info 3 but reports itself as kind 1 in the Arrival.
  EXPECT_EQ(a.kind, 1);
  // 19 shared out (50 x 0.01f x 40 falls below 20): 9 men, 10 women.
  EXPECT_EQ(a.per_type[0], 9);
  EXPECT_EQ(a.per_type[1], 10);
  EXPECT_EQ(m().last_performance_size, 19);
  EXPECT_EQ(m().average_happiness[0], 0.0f);
}

TEST_F(FerryTest, PerformanceBoatOfRatingOneBringsTwoAndDrawsOnlyForAWantedGender) {
  fakes().Add(3, "man").happiness = 0.015f;  // rating 1: 1 x 0.01 x 40 truncates to 0
  fakes().Add(2, "bar").intensity[1] = 1.0f;  // both guests are women
  Boat show = At(0, 3, 0, 3, 40);
  facade::AddBoatEvent(&m(), &show);
  Arrival a;
  // The counter is read just before the boat is taken, so the difference covers the draws of
  // PopDueBoat alone.
  const std::uint64_t draws = game::RandCalls();
  ASSERT_TRUE(facade::PopDueBoat(&m(), &a));
  // No man is wanted, so only the woman's type draws a random happiness.
  EXPECT_EQ(game::RandCalls() - draws, 1u);
  // The product truncates to 0, but a performance boat with a rating of 1 still brings two guests.
  EXPECT_EQ(a.total, 2);
  EXPECT_EQ(a.per_type[1], 2);
}

TEST_F(FerryTest, PerformanceBoatWhoseGenderSumIsZeroBringsNobodyOfIt) {
  fakes().Add(3, "man").happiness = 0.5f;
  fakes().Add(2, "bar").intensity[1] = 1.0f;  // every guest wanted is a woman
  world->world_params->guest_types.pop_back();  // and no guest type is female
  Boat show = At(0, 3, 0, 3, 40);
  facade::AddBoatEvent(&m(), &show);
  Arrival a;
  // The boat still counts as taken, so callers must accept a true result with nobody on board.
  // With no female type to share among, the sum of weights is 0 and the women are left out.
  ASSERT_TRUE(facade::PopDueBoat(&m(), &a));
  EXPECT_EQ(a.total, 0);
}

TEST_F(FerryTest, PerformanceWaitsForTheNextDayAfterTheLastBoat) {
  Boat early = At(8, 1);
  facade::AddBoatEvent(&m(), &early);
  world->day_time = 9.0f;
  Arrival a;
  ASSERT_TRUE(facade::PopDueBoat(&m(), &a));
  Boat show = At(0, 3, 0, 3, 10);
  // The show has hour 0, so it goes in ahead of the 8 o'clock boat that already sailed, behind the
  // cursor. It becomes reachable after the reset.
  facade::AddBoatEvent(&m(), &show);
  EXPECT_FALSE(facade::PopDueBoat(&m(), &a));
  facade::ResetCursor(&m());
  EXPECT_TRUE(facade::PopDueBoat(&m(), &a));
  EXPECT_EQ(a.kind, 1);
}

TEST_F(FerryTest, LeavingGuestsAverageByType) {
  facade::RecordLeaving(&m(), 0, 0.4f, false);
  facade::RecordLeaving(&m(), 0, 0.8f, true);
  // The running value is not the plain mean of 0.6. Halving at each step gives (0 + 0.4) / 2 =
  // 0.2, then (0.2 + 0.8) / 2 = 0.5, so recent guests weigh more.
  EXPECT_FLOAT_EQ(m().average_happiness[0], 0.5f);
  EXPECT_EQ(m().happy, 1);
  // The last argument decides the tally, not the happiness value: the guest at 0.8 was passed with
  // true and counts as unhappy.
  EXPECT_EQ(m().unhappy, 1);
  facade::RecordLeaving(&m(), 25, 1.0f, false);  // a type outside the table counts only
  EXPECT_EQ(m().happy, 2);
}

}  // namespace
}  // namespace vux::world_test
