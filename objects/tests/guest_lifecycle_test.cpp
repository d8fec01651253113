/*
 * Follows a guest from construction through its timed updates and messages to deletion. The tests
 * change the guest type or the shared records first, because construction reads its ranges and
 * name pools from them, and then tick the world or deliver one message by hand. Several cases
 * count random draws or live guests as differences, so earlier activity does not disturb them.
 * Guests made in a loop are mostly deleted again before the next round.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/context.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects_testsupport/guest_fixtures.h"

namespace vux::object_test {
namespace {

using object::Guest;

class GuestLifecycleTest : public ::testing::Test {
 protected:
  GuestWorld world;
  tables::GuestTypeDef& Type(int i = 0) { return Day().params->guest_types[static_cast<std::size_t>(i)]; }
};

TEST_F(GuestLifecycleTest, ConstructionSetsTheStartValues) {
  Guest* g = world.AddGuest();
  EXPECT_EQ(g->display_name, u"Tom Smith");
  EXPECT_FLOAT_EQ(g->desires[object::kDesireLotion], -1.0f);
  EXPECT_EQ(g->oxygen, 100);
  EXPECT_FLOAT_EQ(g->cash, 50.0f);
  EXPECT_STREQ(g->walk_animation, "D_WALK_NORMAL");
  EXPECT_EQ(g->destination_object, -1);
  EXPECT_EQ(g->thoughts[0], -1);
  EXPECT_EQ(g->logic, &Records().program);
  EXPECT_GE(g->nights_to_stay, 2);
  EXPECT_LE(g->nights_to_stay, 5);
  ASSERT_NE(g->mood_icon, nullptr);
  EXPECT_STREQ(g->thought_bubble->SpriteName(), "UI3_thoughtbubble");
  double sum = 0.0;
  for (float o : g->opinion) sum += o;
  // Happiness starts as the mean of the seven opinions. The sum is taken in double and multiplied
  // by a float 1/7, to follow the expected rounding.
  EXPECT_FLOAT_EQ(g->happiness, static_cast<float>(sum * static_cast<double>(1.0f / 7.0f)));
}

TEST_F(GuestLifecycleTest, HoursPastMidnightFoldBelowTwentyFour) {
  // Both ranges cross midnight: a bedtime drawn at 25.5 has to be stored as 1.5, and 24.0 as 0.0.
  Type().sleep_time = {22.0f, 2.0f};
  Type().wake_time = {23.0f, 1.0f};
  bool early = false, late = false;
  // Sixty seeds give draws on both sides of midnight; the two flags prove that neither side was
  // missed.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    game::SeedGameRand(seed);
    Guest* g = world.AddGuest();
    EXPECT_TRUE((g->bed_time >= 22.0f && g->bed_time < 24.0f) || (g->bed_time >= 0.0f && g->bed_time < 2.0f))
        << g->bed_time;
    EXPECT_TRUE((g->wake_time >= 23.0f && g->wake_time < 24.0f) || (g->wake_time >= 0.0f && g->wake_time <= 1.0f))
        << g->wake_time;
    (g->bed_time < 12.0f ? early : late) = true;
    world.manager->DeleteObject(g->id);
  }
  EXPECT_TRUE(early && late);
}

TEST_F(GuestLifecycleTest, ClassCountersReturnAfterDestruction) {
  // The index is the attractiveness band plus 3 for gender 1. Up to 0.25 is band 0 and from 0.75
  // is band 2, so 0.74 with gender 1 gives 3 + 1 = 4 and 0.75 gives 5.
  const struct {
    float attractive;
    int gender;
    int index;
  } cases[] = {{0.2f, 0, 0}, {0.25f, 0, 0}, {0.26f, 0, 1}, {0.74f, 1, 4}, {0.75f, 1, 5}};
  for (const auto& c : cases) {
    Type(c.gender).attractive = c.attractive;
    const std::int32_t live = game::GetContext().live_guests;
    const std::int32_t before = object::GuestClassCount(c.index);
    Guest* g = world.AddGuest(c.gender ? "lady" : "tourist");
    EXPECT_EQ(object::GuestClassCount(c.index), before + 1) << c.attractive;
    EXPECT_EQ(game::GetContext().live_guests, live + 1);
    world.manager->DeleteObject(g->id);
    EXPECT_EQ(object::GuestClassCount(c.index), before) << c.attractive;
    EXPECT_EQ(game::GetContext().live_guests, live);
  }
}

TEST_F(GuestLifecycleTest, EmptyPoolsAndAnInvertedNightRangeStillDraw) {
  Type().nights_min = 3;
  Type().nights_max = 2;
  Day().params->male_name_count = 0;
  Day().params->surname_count = 0;
  game::SeedGameRand(7);
  Guest* g = world.AddGuest();
  // An inverted range of 3 to 2 yields its minimum. With both name pools empty just the space
  // between first name and surname is left.
  EXPECT_EQ(g->nights_to_stay, 3);
  EXPECT_EQ(g->display_name, u" ");
  // The draws are made all the same: a full set takes as many.
  Type().nights_min = 2;
  Type().nights_max = 5;
  Day().params->male_name_count = 1;
  Day().params->surname_count = 1;
  const std::uint64_t start = game::RandCalls();
  world.AddGuest();
  const std::uint64_t full_draws = game::RandCalls() - start;
  game::SeedGameRand(7);
  // Read after seeding, so the difference below holds whatever seeding does to the counter.
  const std::uint64_t again = game::RandCalls();
  Type().nights_min = 3;
  Type().nights_max = 2;
  world.AddGuest();
  EXPECT_EQ(game::RandCalls() - again, full_draws);
}

TEST_F(GuestLifecycleTest, IdleInStateThirtyFiveReturnsToWalking) {
  // State 13 is the counterexample: the same long tick must leave its attached sprite alone and
  // post no type 3 message.
  for (unsigned state : {35u, 13u}) {
    Day().posted.clear();
    Guest* g = world.AddGuest();
    g->SetState(state);
    g->attached.reset(new FakeGuestSprite);
    world.Tick(100.5f);
    if (state == 35) {
      EXPECT_EQ(g->attached, nullptr);
      ASSERT_EQ(world.Of(3).size(), 1u);
      EXPECT_EQ(world.Of(3)[0].message.data, 12);
      EXPECT_EQ(world.Of(3)[0].message.receiver, static_cast<std::int32_t>(g->id));
    } else {
      EXPECT_NE(g->attached, nullptr);
      EXPECT_TRUE(world.Of(3).empty());
      EXPECT_FLOAT_EQ(g->last_update, TheClock().game_time);
    }
    world.manager->DeleteObject(g->id);
  }
}

TEST_F(GuestLifecycleTest, DrunkOnTheWaySobersAndSchedulesOneMessage) {
  Guest* g = world.AddGuest();
  g->SetState(13);
  // One tick of 0.02 takes off 0.1, giving 0.7, and posts a single type 55 message with a random
  // delay of 10 to 20.
  g->drunk = 0.8f;
  world.Tick(0.02f);
  EXPECT_FLOAT_EQ(g->drunk, 0.7f);
  const auto posted = world.Of(55);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_GE(posted[0].delay, 10.0f);
  EXPECT_LE(posted[0].delay, 20.0f);
}

TEST_F(GuestLifecycleTest, SunburnRecoversByTwoPerDay) {
  // The gain is 2 * dt / day length, here 2 * 30 / 600 = 0.1, so -0.5 becomes -0.4 and -0.05 stops
  // at 0. Positive values stay. With no day length, or one of 0, nothing changes, which also
  // avoids a division by zero.
  const struct {
    float sunburn;
    bool has_day;
    int day;
    float dt;
    float expected;
  } cases[] = {
      {-0.5f, true, 600, 30.0f, -0.4f}, {-0.05f, true, 600, 30.0f, 0.0f}, {0.5f, true, 600, 30.0f, 0.5f},
      {-0.5f, false, 600, 30.0f, -0.5f}, {-0.5f, true, 0, 30.0f, -0.5f},
  };
  for (const auto& c : cases) {
    Guest* g = world.AddGuest();
    Records().has_day_length = c.has_day;
    Records().day_length = c.day;
    g->sunburn = c.sunburn;
    world.Tick(c.dt);
    EXPECT_FLOAT_EQ(g->sunburn, c.expected) << c.sunburn << " day " << c.day;
    EXPECT_FALSE(std::isnan(g->sunburn));
    world.manager->DeleteObject(g->id);
  }
}

TEST_F(GuestLifecycleTest, NewDayResetsSpotRecordsAndSomeTypesKeepTheClock) {
  Guest* g = world.AddGuest();
  const struct {
    int type;
    bool refreshes;
    bool resets;
  } cases[] = {{38, true, true}, {45, false, false}, {63, false, false}, {73, false, false}, {22, true, false}};
  for (const auto& c : cases) {
    g->best = 4;
    g->worst = 7;
    g->best_score = 0.5f;
    // A marker that differs from the clock, so a refresh is visible even if the clock has not
    // moved.
    g->last_update = -1.0f;
    messages::Message m;
    m.type = c.type;
    m.receiver = static_cast<std::int32_t>(g->id);
    g->ReceiveMessage(&m);
    EXPECT_EQ(g->best == -2, c.resets) << c.type;
    EXPECT_EQ(g->worst == -2, c.resets) << c.type;
    EXPECT_EQ(g->last_update != -1.0f, c.refreshes) << c.type;
    // The message is a local of this loop; a pointer kept after the call would dangle.
    EXPECT_EQ(g->current_message, nullptr);
  }
}

TEST_F(GuestLifecycleTest, HasStateTable) {
  Guest* g = world.AddGuest();
  for (unsigned s = 0; s < 70; ++s) {
    // The gaps are 2 to 4, 6 to 11 and 20, and 64 is the last state; the loop runs on to 69 to
    // check that end.
    const bool expected = s == 0 || s == 1 || s == 5 || (s >= 12 && s <= 19) || (s >= 21 && s <= 64);
    EXPECT_EQ(g->HasState(s), expected) << s;
  }
}

}  // namespace
}  // namespace vux::object_test
