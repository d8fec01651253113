/*
 * Checks the conversion of game time into a day number and an hour from 0 to 24, comparing the
 * closed form with a simple loop and then trying whole days, huge or non-finite times and bad day
 * lengths. The day length is shared between tests, so the test that changes it sets it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/game_parameters.h"
#include "world/world.h"
#include "world_fixtures.h"
#include "world_testsupport/fake_objects.h"

namespace vux::world_test {
namespace {

// The day loop the closed form replaces, for inputs where it ends quickly.
world::DayClock Loop(float game_time, int length) {
  double r = game_time;
  std::int32_t day = 0;
  while (r > length) {
    r -= length;
    ++day;
  }
  return {day, static_cast<float>(24.0 / length * r)};
}

TEST(WorldClock, ClosedFormMatchesTheLoop) {
  const struct {
    float game_time;
    int length;
  } cases[] = {{0.0f, 1200},     {1200.0f, 1200},   {1200.5f, 1200},  {2400.0f, 1200}, {2400.25f, 1200},
               {-5.0f, 1200},    {1199.99f, 1200},  {12345.678f, 600}, {1.0f, 1},       {7.5f, 1},
               {3.0e7f, 1200},   {16777216.0f, 7},  {123456.7f, 13},  {0.001f, 1}};
  for (const auto& c : cases) {
    const world::DayClock loop = Loop(c.game_time, c.length);
    const world::DayClock closed = world::ComputeDay(c.game_time, c.length);
    EXPECT_EQ(closed.day, loop.day) << c.game_time << " / " << c.length;
    // Compared exactly, so the closed form must round just as the loop does.
    EXPECT_EQ(closed.day_time, loop.day_time) << c.game_time << " / " << c.length;
  }
}

TEST(WorldClock, WholeDaysStayOnThePreviousDay) {
  EXPECT_EQ(world::ComputeDay(1200.0f, 1200).day, 0);
  EXPECT_EQ(world::ComputeDay(1200.0f, 1200).day_time, 24.0f);
  // Half a second into the new day is 24 / 1200 x 0.5 = 0.01 hours.
  const world::DayClock next = world::ComputeDay(1200.5f, 1200);
  EXPECT_EQ(next.day, 1);
  EXPECT_NEAR(next.day_time, 0.01f, 1e-6f);
}

TEST(WorldClock, HugeAndOddTimesEndAtOnce) {
  const world::DayClock huge = world::ComputeDay(3.0e38f, 1200);
  // The day number stops at the largest 32-bit value instead of overflowing, while the hour stays
  // within one day.
  EXPECT_EQ(huge.day, std::numeric_limits<std::int32_t>::max());
  EXPECT_GE(huge.day_time, 0.0f);
  EXPECT_LE(huge.day_time, 24.0f);
  // Past 2^53 the rest is still exact: 2^60 leaves 976 s of its last 1200 s day, hour 19.52.
  const world::DayClock exact = world::ComputeDay(std::ldexp(1.0f, 60), 1200);
  EXPECT_EQ(exact.day_time, 19.52f);
  EXPECT_EQ(world::ComputeDay(std::numeric_limits<float>::infinity(), 1200).day,
            std::numeric_limits<std::int32_t>::max());
  const world::DayClock nan = world::ComputeDay(std::numeric_limits<float>::quiet_NaN(), 1200);
  EXPECT_EQ(nan.day, 0);
  EXPECT_TRUE(std::isnan(nan.day_time));
}

// The hour is found by dividing by the length, so zero, negative or absent parameters end in a
// fatal error, which the trap turns into an exception.
TEST(WorldClock, DayLengthMustBePositive) {
  TrapFatalErrors trap;
  testsupport::SetDayLength(600);
  EXPECT_EQ(world::DayLength(), 600);
  for (int bad : {0, -5}) {
    testsupport::SetDayLength(bad);
    try {
      world::DayLength();
      ADD_FAILURE() << bad;
    } catch (const FatalErrorSeen& e) {
      EXPECT_NE(std::string(e.what()).find("\"iDAY_LENGTH_IN_SECONDS\""), std::string::npos);
    }
  }
  game::game_parameters::SetCurrent(nullptr);
  EXPECT_THROW(world::DayLength(), FatalErrorSeen);
  // Puts valid parameters back after the null ones, for the tests that follow.
  testsupport::SetDayLength(1200);
}

}  // namespace
}  // namespace vux::world_test
