/*
 * Tests the weather's lighting, schedule, lightning and rain, as well as its saved state,
 * parameters, text commands and creation. A typical test writes fields of w directly, sets day,
 * hour and sometimes game time with At, runs one step, then reads back fields, table entries,
 * pixels or the calls that the fakes recorded in F(). The order of steps matters: RunSchedule
 * turns due entries into a state, and UpdateLighting turns state and hour into a colour, fills the
 * light tables from it and fires a strike that is due. Rain drops and logged lines live outside w,
 * so tests relying on them set them first.
 */
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/call_counter.h"
#include "base/log.h"
#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"
#include "weather_fixture.h"
#include "world_fixtures.h"

namespace vux::weather_test {
namespace {

using weather::runtime::InsertEntry;
using weather::runtime::UpdateLighting;

// The table is flat, with 128 entries to a row. Within a row the red values come first, then green
// from 32, then blue from 64 or 96 depending on the pixel format.
std::uint16_t Entry(const weather::Weather& w, int row, int i) { return w.light_tables[row * 128 + i]; }

// With the same colour in each key, blending between two hours changes nothing, so a test sees the
// effect of the weather state alone.
void AllKeys(weather::Weather& w, std::uint32_t colour) {
  for (auto& key : w.light_keys) key.colour = colour;
}

TEST_F(WeatherTest, LightKeysWaitForMidnightAndBlendAcrossIt) {
  w->light_keys[23].colour = 0x000000;
  w->light_keys[0].colour = 0x646464;
  // The colour of the current state is taken off the key colour. Zero here leaves the pure blend:
  // half of 0x64 (100) is 50, or 0x32.
  w->state_colors[1] = 0;
  At(0, 23.5f);
  UpdateLighting(w.get());
  EXPECT_EQ(w->light_index, 0u);
  EXPECT_EQ(w->light_previous_index, 23u);
  EXPECT_EQ(w->last_colour & 0xFFFFFF, 0x323232u);  // f = 0.5 between key 23 and key 0
  At(1, 0.1f);
  UpdateLighting(w.get());
  EXPECT_EQ(w->light_index, 1u);
  EXPECT_EQ(w->light_previous_index, 0u);
}

// The blend runs from the entry's own start at 10.0, not from the moment RunSchedule noticed it at
// 10.05. At 10.125 half of the 0.25 hours is over.
TEST_F(WeatherTest, StateChangeBlendsForAQuarterHour) {
  AllKeys(*w, 0xFFFFFF);
  weather::WeatherEntry e;
  e.kind = 3;
  e.hour = 10.0f;
  InsertEntry(w.get(), e);
  At(0, 10.05f);
  weather::runtime::RunSchedule(w.get());
  ASSERT_EQ(w->state, 3u);
  At(0, 10.125f);
  UpdateLighting(w.get());
  EXPECT_EQ(w->previous_state, 1u);
  // The weather colour is the byte-wise mean of 0 and 0x303020.
  EXPECT_EQ(w->last_colour & 0xFFFFFF, 0xFFFFFFu - 0x181810u);
  // 0.3 hours is past the quarter hour, so previous_state catches up with state and the full
  // colour of state 3 is subtracted.
  At(0, 10.3f);
  UpdateLighting(w.get());
  EXPECT_EQ(w->previous_state, 3u);
  EXPECT_EQ(w->last_colour & 0xFFFFFF, 0xFFFFFFu - 0x303020u);
}

// The start hour 23.9 is later than the current hour 0.05, so a plain difference would be
// negative. It must count as 0.15 hours for the blend to be still running, which the unchanged
// previous_state shows.
TEST_F(WeatherTest, YesterdaysEntryHourCountsFromBeforeMidnight) {
  AllKeys(*w, 0xFFFFFF);
  w->state = 3;
  w->previous_state = 1;
  w->time = 23.9f;
  At(1, 0.05f);  // 0.15 hours elapsed: t = 0.6
  UpdateLighting(w.get());
  EXPECT_EQ(w->previous_state, 1u);
  EXPECT_NEAR(static_cast<double>((w->last_colour >> 16) & 0xFF), 0xFF - 28, 1.0);  // 0.6 x 0x30
}

// Each byte wraps by itself: 0x4B - 0x50 gives 0xFB. Subtracting the whole words would borrow
// between the bytes and give 0xFAFAFB instead.
TEST_F(WeatherTest, WeatherBrighterThanTheNightWrapsAround) {
  AllKeys(*w, 0x4B4B4B);
  w->state_colors[4] = 0x505050;
  // Equal states mean there is no blend, so the full colour of state 4 applies.
  w->state = w->previous_state = 4;
  At(0, 2.0f);
  UpdateLighting(w.get());
  EXPECT_EQ(w->last_colour & 0xFFFFFF, 0xFBFBFBu);
}

// Format 555 has 32 greens and puts blue at 64. The other format has 64 greens, which push blue to
// 96 and red up to bit 11. Green is shifted by 5 in both.
TEST_F(WeatherTest, TableLayoutFollowsThePixelFormat) {
  AllKeys(*w, 0xFFFFFF);
  w->state_colors[1] = 0;
  At(0, 12.0f);
  for (std::uint32_t is555 : {1u, 0u}) {
    SCOPED_TRACE(is555);
    renderer.is555 = is555;
    UpdateLighting(w.get());
    const int red_shift = is555 ? 10 : 11;
    const int blue_base = is555 ? 64 : 96;
    const int green_max = is555 ? 31 : 63;
    // White ambient: every part at its own value.
    EXPECT_EQ(Entry(*w, 0, 31), 31 << red_shift);
    EXPECT_EQ(Entry(*w, 0, 32 + green_max), green_max << 5);
    EXPECT_EQ(Entry(*w, 0, blue_base + 17), 17);
    // Row 16 doubles, clamped; row 17 is full white and so is every row past it.
    EXPECT_EQ(Entry(*w, 16, 10), 20 << red_shift);
    // 20 doubled is 40, which must stop at 31. Without the clamp the value would spill out of the
    // red bits.
    EXPECT_EQ(Entry(*w, 16, 20), 31 << red_shift);
    EXPECT_EQ(Entry(*w, 17, 1), 31 << red_shift);
    for (int row : {18, 100, 255}) {
      for (int i = 0; i < 128; ++i) ASSERT_EQ(Entry(*w, row, i), Entry(*w, 17, i)) << row << " " << i;
    }
  }
}

// A row's factor multiplies the entry's index, and the product is cut to an integer after
// clamping. The products here are chosen so that a slightly different factor would give another
// integer.
TEST_F(WeatherTest, RowFactorsForManualHeatWaveAndBrightRows) {
  w->manual = 1;
  w->manual_colour = 0x808080;
  At(0, 12.0f);
  UpdateLighting(w.get());
  // 128 / 255 x 3 is about 1.506, so the entries 1, 5 and 31 become 1, 7 and a clamped 31.
  const double r = static_cast<double>(128 * (1.0f / 255.0f)) * 3.0;
  for (int i : {1, 5, 31}) {
    EXPECT_EQ(Entry(*w, 0, i), static_cast<int>(std::min(static_cast<float>(i * r), 31.0f)) << 10) << i;
  }
  // Rows 1 to 7 use the colour moved toward white without the factor 3.
  const double row1 = (128.0 * 7 + 255.0) / 8.0 / 255.0;
  // Row 1 moves 128 one eighth of the way to 255, giving 143.875. Divided by 255 and multiplied by
  // 31, that is 17.49, stored as 17.
  EXPECT_EQ(Entry(*w, 1, 31), static_cast<int>(static_cast<float>(31 * row1)) << 10);
  // Row 13 is 1.675, not 1.625.
  EXPECT_EQ(Entry(*w, 13, 20), 31 << 10);
  // This entry tells the two factors apart: 18 x 1.675 is 30.15, while 18 x 1.625 would be 29.25
  // and store 29. Entry 20 reaches the clamp with either one.
  EXPECT_EQ(Entry(*w, 13, 18), 30 << 10);
  // The manual colour is kept as it is, with no state colour subtracted.
  EXPECT_EQ(w->last_colour, 0x808080u);

  w->manual = 0;
  w->state = w->previous_state = 0;
  AllKeys(*w, 0x646464);
  UpdateLighting(w.get());
  // State 0 raises the factor of row 0 by 1.3. For 100 that makes about 0.51, so green entry 30
  // holds 15.
  const float g = static_cast<float>(100.0f * (1.0f / 255.0f) * 1.3);
  EXPECT_EQ(Entry(*w, 0, 32 + 30), static_cast<int>(std::min(30.0f * g, 31.0f)) << 5);
}

TEST_F(WeatherTest, EqualStartsActivateInReverseInsertionOrder) {
  weather::WeatherEntry a, b;
  a.kind = 2;
  b.kind = 4;
  a.hour = b.hour = 8.0f;
  a.day = b.day = 1;
  InsertEntry(w.get(), a);
  InsertEntry(w.get(), b);
  At(1, 9.0f);
  weather::runtime::RunSchedule(w.get());
  EXPECT_EQ(w->schedule[0]->kind, 4u);
  EXPECT_EQ(w->state, 2u);
  EXPECT_EQ(w->next_event, 2u);
}

// Activation reaches each guest twice, once as a modifier change and once as a posted message. The
// channel of the started loop is stored because the later fade needs it.
TEST_F(WeatherTest, ActivationTellsGuestsOfBadWeatherAndStartsTheLoop) {
  F().guests = {41, 42};
  F().types[41] = F().types[42] = 3;
  weather::WeatherEntry e;
  e.kind = 4;
  InsertEntry(w.get(), e);
  At(0, 1.0f);
  weather::runtime::RunSchedule(w.get());
  EXPECT_EQ(F().modified_guests, (std::vector<std::int32_t>{41, 42}));
  ASSERT_EQ(F().posts.size(), 2u);
  EXPECT_EQ(F().posts[1].receiver, 42);
  EXPECT_EQ(F().posts[1].type, 72);
  EXPECT_EQ(F().sounds, (std::vector<std::string>{"loop rain_heavy"}));
  EXPECT_EQ(w->rain_channel, 3);
  // The state is changed by hand, with no new entry to activate. The loop still fades, so the rain
  // sound follows the state found at each RunSchedule call rather than the activation.
  w->state = 1;
  weather::runtime::RunSchedule(w.get());
  EXPECT_EQ(F().sounds.back(), "fade 3");
  EXPECT_EQ(w->rain_sound, 0u);
}

// Each call with an empty schedule adds day_offset once more, so two calls with 2 make 4.
TEST_F(WeatherTest, EmptyScheduleWithOffsetWrapsTheDayOffset) {
  w->day_offset = 2;
  weather::runtime::RunSchedule(w.get());
  weather::runtime::RunSchedule(w.get());
  EXPECT_EQ(w->current_day_offset, 4);
  w->day_offset = std::numeric_limits<std::int32_t>::max();
  weather::runtime::RunSchedule(w.get());
  // The sum is 4 + 2 x (2^31 - 1) = 2^32 + 2, which is 2 in 32 bits.
  weather::runtime::RunSchedule(w.get());
  EXPECT_EQ(w->current_day_offset, 2);  // two's-complement wrap, no overflow
}

// Going from level 0 to another level arms a strike, while going from 5 to 3 disarms it. A caller
// that wants to change the level and stay armed has to pass through 0.
TEST_F(WeatherTest, ThunderLevelArmsOnlyFromZero) {
  At(0, 1.0f, 100.0f);
  weather::runtime::SetThunderLevel(w.get(), 5);
  EXPECT_EQ(w->strikes, 1);
  weather::runtime::SetThunderLevel(w.get(), 3);
  EXPECT_EQ(w->strikes, 0);
  weather::runtime::SetThunderLevel(w.get(), 0);
  weather::runtime::SetThunderLevel(w.get(), 3);
  EXPECT_EQ(w->strikes, 1);
  // The delay is 3 + (10 - level) x 0.7 seconds, so level 3 at game time 100 gives 107.9.
  EXPECT_FLOAT_EQ(w->strike_time, 107.9f);
  weather::runtime::SetThunderLevel(w.get(), 0);
  weather::runtime::SetThunderLevel(w.get(), 11);
  // At level 11 the unsigned 10 - 11 wraps to 2^32 - 1. Times 0.7 that is about 3.0e9 seconds, so
  // the strike is armed but practically never due.
  EXPECT_GT(w->strike_time, 2.9e9f);
}

class StrikeTest : public WeatherTest {
 protected:
  // Makes a strike overdue, with game time 100 against a strike time of 50, so that the next
  // UpdateLighting fires it. Level, area and target are left to the test.
  void Storm() {
    w->state = w->previous_state = 5;
    w->strikes = 1;
    w->strike_time = 50.0f;
    At(0, 12.0f, 100.0f);
  }
};

// Both footprints hold tiles (1,1) and (2,1), yet damage goes to the building that comes first in
// the list and the search ends there. Scenery is handled separately: the piece at 4, 4 is
// vandalised and the one at 5, 1 is not.
TEST_F(StrikeTest, OnlyTheFirstFootprintHoldingTheTileIsDamaged) {
  AddBuilding(1, "BAR");
  AddBuilding(2, "HUT");
  F().buildings[0].size[0] = 2;
  F().buildings[0].size[1] = 2;  // tiles (1,0) (2,0) (1,1) (2,1)
  F().buildings[1].tile[1] = 1;
  F().buildings[1].size[0] = 1;
  F().buildings[1].size[1] = 2;  // tiles (1,1) (2,1)
  F().others = {70, 71};
  F().types[70] = F().types[71] = 1;
  F().scenery_tiles[70] = 4 * 1000 + 4;
  F().scenery_tiles[71] = 5 * 1000 + 1;
  // The area is one unit wide and its right edge is never drawn, so the strike point is known to
  // be 10 despite the random draw.
  w->strike_area = {10, 10, 11, 11};
  w->strike_level = 2;
  Storm();
  UpdateLighting(w.get());
  EXPECT_EQ(F().damaged, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(F().vandalised, (std::vector<std::int32_t>{70}));
  EXPECT_FLOAT_EQ(w->strike_point[0], 10.0f);
  EXPECT_EQ(w->light_flash, 1);
  EXPECT_TRUE(w->lightning_lightmap);
  EXPECT_EQ(F().sounds.back(), "play thunderclap");
  EXPECT_EQ(w->strikes, 1);
  // The next strike counts from the current game time, not from the missed 50. Level 2 gives 3 + 8
  // x 0.7 = 8.6 seconds.
  EXPECT_FLOAT_EQ(w->strike_time, 100.0f + 3.0f + 8 * 0.7f);
}

// With neither a living target nor an area there is no point to hit. The strike has to disarm
// itself as well, or it would be due again at each update.
TEST_F(StrikeTest, TargetGoneAndNoAreaDropsTheStrike) {
  w->striking_building = 1;
  w->strike_building = 99;  // demolished since it was chosen
  Storm();
  UpdateLighting(w.get());
  EXPECT_EQ(w->light_flash, 0);
  EXPECT_FALSE(w->lightning_lightmap);
  EXPECT_EQ(w->strikes, 0);
  EXPECT_EQ(w->striking_building, 0);
}

// The width of this area is 2^32 - 1, which does not fit a signed 32-bit integer.
TEST_F(StrikeTest, WideAreaDrawsWithoutOverflow) {
  w->strike_area = {std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(), 5};
  Storm();
  UpdateLighting(w.get());
  EXPECT_EQ(w->light_flash, 1);
  EXPECT_LT(w->strike_point[0], 0.0f);  // left plus a small draw
}

// One strike lights the tables twice, at the start and again around 0.35 seconds. The bolt image
// stays through the dark gap between and is released by 0.65.
TEST_F(StrikeTest, FlashPhasesAndTheBoltLifetime) {
  w->strike_area = {0, 0, 5, 5};
  Storm();
  UpdateLighting(w.get());
  // Read at age 0, while the first flash is on. 64 is the blue base of the 555 format.
  const std::uint16_t bright = Entry(*w, 0, 64 + 4);
  struct Phase {
    float age;
    bool flashed;
    bool bolt;
  };
  for (const Phase& p : {Phase{0.2f, false, true}, Phase{0.35f, true, true}, Phase{0.5f, false, true},
                         Phase{0.65f, false, false}}) {
    SCOPED_TRACE(p.age);
    // Only the game time moves. The hour stays at noon, so a changed entry can come only from the
    // flash.
    world->game_time = 100.0f + p.age;
    UpdateLighting(w.get());
    EXPECT_EQ(Entry(*w, 0, 64 + 4) == bright, p.flashed);
    EXPECT_EQ(static_cast<bool>(w->lightning_lightmap), p.bolt);
  }
}

// Ids run from 1000 to 1149, so the last hundred begin at 1050. The choice is random, and 300
// rounds make a pick from the first fifty almost certain to show up. The mixed spellings show that
// case is ignored.
TEST_F(StrikeTest, TargetByNameChoosesAmongTheLastHundred) {
  for (int i = 0; i < 150; ++i) AddBuilding(1000 + i, i % 2 ? "bar" : "BAR");
  for (int round = 0; round < 300; ++round) {
    weather::runtime::SetLightningTargetByName(w.get(), "Bar");
    ASSERT_GE(w->strike_building, 1050);
  }
  EXPECT_EQ(w->strikes, 1);
  w->strikes = 0;
  // An unknown name or a null one leaves the strike disarmed.
  weather::runtime::SetLightningTargetByName(w.get(), "NO_SUCH");
  weather::runtime::SetLightningTargetByName(w.get(), nullptr);
  EXPECT_EQ(w->strikes, 0);
}

// States run from 0 to 13. EXPECT_EXIT runs its statement in a child process, so the exit handler
// is installed inside that statement and the test process keeps its own.
TEST_F(WeatherTest, OutOfRangeStateEndsTheProcess) {
  w->state = 14;
  EXPECT_EXIT((world_test::InstallRuntimeExit(), UpdateLighting(w.get())), ::testing::ExitedWithCode(222), "state out of range");
}

// State 3 has half the streaks of states 4 and 5. For state 4, 1280x1024 keeps the density of
// 800x600: 4000 x 1310720 / 480000 is 10922.67, cut to 10922. 1024x768 gets 8000 although that
// density would give 6553, and so does a width of 0. The count stops at 64000.
TEST(WeatherRain, StreakCounts) {
  struct Case {
    std::uint32_t state;
    std::int32_t w, h;
    std::int64_t n;
  };
  for (const Case& c : {Case{3, 800, 600, 2000}, Case{4, 800, 600, 4000}, Case{5, 800, 600, 4000},
                         Case{3, 1024, 768, 4000}, Case{4, 1024, 768, 8000}, Case{4, 1280, 1024, 10922},
                         Case{4, 0, 768, 8000}, Case{4, 16384, 16384, 64000}}) {
    EXPECT_EQ(weather::runtime::RainStreakCount(c.state, c.w, c.h), c.n) << c.w << "x" << c.h;
  }
}

// A pixel keeps its depth in the upper half while the lower half, the colour, is brightened. There
// are 8000 drops but 10922 streaks at this size, so the streaks past the last drop reuse one with
// an offset.
TEST_F(WeatherTest, RainStreaksBrightenKeepDepthAndDeriveBeyondTheDrops) {
  SetRendererSize(1280, 1024);
  F().view[0] = 1280;
  F().view[1] = 1024;
  // The drops are shared between tests, so each one is placed. All but drop 0 are parked away from
  // the pixels checked below.
  for (auto& d : weather::runtime::RainDrops()) d = {1279, 1000};
  weather::runtime::RainDrops()[0] = {0, 0};
  renderer.scene[0] = 0xABCD0000u;
  renderer.is555 = 1;
  world->paused = true;
  w->state = 4;
  weather::runtime::DrawRain(w.get());
  EXPECT_EQ(renderer.scene[0], 0xABCD3DEFu);
  EXPECT_EQ(renderer.scene[2 * 1280], 0x3DEFu);
  // A streak is three pixels tall: rows 0 to 2 are lit and row 3 is not.
  EXPECT_EQ(renderer.scene[3 * 1280], 0u);
  // Streak 8000 is drop 0 moved by (337, 211).
  EXPECT_EQ(renderer.scene[211 * 1280 + 337], 0x3DEFu);
  EXPECT_EQ(renderer.scene[213 * 1280 + 337], 0x3DEFu);
  EXPECT_EQ(weather::runtime::RainDrops()[0][1], 0);  // paused: not moved
  world->paused = false;
  weather::runtime::DrawRain(w.get());
  // One unpaused draw in state 4 moves a drop by 2 across and 14 down.
  EXPECT_EQ(weather::runtime::RainDrops()[0][0], 2);
  EXPECT_EQ(weather::runtime::RainDrops()[0][1], 14);
}

TEST_F(WeatherTest, RainAfterAScatterStaysInsideTheScene) {
  SetRendererSize(64, 16);
  F().view[0] = 64;
  F().view[1] = 16;
  weather::runtime::RandomizeRainDrops();
  for (auto& d : weather::runtime::RainDrops()) d[1] = 15;  // the last row: streaks would pass the end
  world->paused = true;
  w->state = 5;
  weather::runtime::DrawRain(w.get());
  EXPECT_EQ(renderer.scene.size(), 64u * 16u);
  // State 2 draws no rain. The scene is cleared first, so all 64 x 16 pixels must still be zero
  // afterwards.
  w->state = 2;
  std::fill(renderer.scene.begin(), renderer.scene.end(), 0u);
  weather::runtime::DrawRain(w.get());
  EXPECT_EQ(std::count(renderer.scene.begin(), renderer.scene.end(), 0u), 64 * 16);
}

// The image is 200 pixels wide and as tall as the renderer was when the bolt was made. It is drawn
// centred on the screen point, with its last row just above that point.
TEST_F(WeatherTest, BoltIsClippedAtTheLeftEdgeAndReadWithinItsRows) {
  SetRendererSize(400, 100);
  weather::runtime::CreateLightningBolt(w.get());
  ASSERT_EQ(w->lightmap_rows, 100);
  const std::uint8_t* image = w->lightning_lightmap.get();
  EXPECT_EQ(std::count(image, image + 100 * 200, 17) > 100, true);
  // Centring 200 columns on x = 50 puts the left edge at -50. The first 50 columns are cut off and
  // screen column x shows image column x + 50, for the 150 columns that remain.
  F().screen_point[0] = 50;
  F().screen_point[1] = 100;
  // A rectangle is queued so that the check below can show the frame drops it in favour of
  // redrawing the whole scene.
  renderer.dirty_rects.push_back({});
  weather::DrawLightningFrame(w.get());
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 150; ++x) ASSERT_EQ(renderer.light[y * 400 + x], image[y * 200 + x + 50]) << x << "," << y;
  }
  EXPECT_EQ(renderer.scene_invalidated, 1);
  EXPECT_TRUE(renderer.dirty_rects.empty());
  // A taller renderer now: the 100 rows of the image are all that is read.
  SetRendererSize(400, 300);
  F().screen_point[1] = 300;
  weather::DrawLightningFrame(w.get());
  // Ending at row 300, the image covers rows 200 to 299, so no bolt pixel may appear in the 200
  // rows above.
  EXPECT_EQ(std::count(renderer.light.begin(), renderer.light.begin() + 200 * 400, 17), 0);
}

// Returns the loader's message, or an empty string on success. The text must be valid JSON, since
// parse throws otherwise.
std::string LoadError(weather::Weather& w, const char* text) {
  std::string error;
  weather::runtime::LoadJson(&w, nlohmann::json::parse(text), error);
  return error;
}

// Indices, states and counts are used to reach into arrays, so a refused section must still leave
// them in range.
TEST_F(WeatherTest, LoadJsonRefusesWhatTheWeatherCannotRun) {
  struct Case {
    const char* section;
    const char* error;
  };
  // An integer field refuses 2.0 even though it is whole. The index -1 is reported as 4294967295
  // because it is read as unsigned. A state may be given by number or by a known name.
  const Case cases[] = {
      {R"({"light_index": 2.0})", "Weather.light_index: not an integer"},
      {R"({"light_index": 24})", "Weather.light_index: 24 outside 0 to 23"},
      {R"({"light_previous_index": -1})", "Weather.light_previous_index: 4294967295 outside 0 to 23"},
      {R"({"state": 14})", "Weather.state: 14 outside 0 to 13"},
      {R"({"state": "sunny"})", "Weather.state: no state \"sunny\""},
      {R"({"desire_modifiers": [1,2,3]})", "Weather.desire_modifiers: not a list of 26"},
      {R"({"event_count": 3})", "Weather.event_count: 3 outside 0 to 2"},
      {R"({"event_count": 2, "next_event": 3})", "Weather.next_event: beyond the schedule"},
      {R"({"time": "soon"})", "Weather.time: not a float"},
      {R"({"strike_area": {"left": 1.5}})", "Weather.strike_area.left: not an integer"},
      {R"([])", "Weather.section is not an object"},
  };
  // The limit for event_count is the number of entries already in the schedule, which is why 3 is
  // refused after two insertions.
  for (int i = 0; i < 2; ++i) InsertEntry(w.get(), weather::WeatherEntry{});
  for (const Case& c : cases) {
    // Both fields are set again for each case, so one case cannot affect the next.
    w->event_count = 2;
    w->light_index = 5;
    EXPECT_EQ(LoadError(*w, c.section), c.error) << c.section;
    EXPECT_LE(w->light_index, 23u);
    EXPECT_LE(w->state, 13u);
    EXPECT_LE(w->next_event, w->event_count);
  }
}

// The entries themselves are not in the JSON. They must be inserted before loading, and the loader
// then adds current_day_offset to their days: 1 to 4 plus 7 gives 8 to 11.
TEST_F(WeatherTest, LoadJsonRestoresAndShiftsTheRebuiltSchedule) {
  for (std::uint32_t day = 1; day <= 4; ++day) {
    weather::WeatherEntry e;
    e.day = day;
    InsertEntry(w.get(), e);
  }
  // JSON numbers cannot express infinity, so a float may also be written as its bits; 7f800000 is
  // infinity. The lightmap is stored as a mere flag, and loading creates the bolt image anew.
  const std::string error = LoadError(*w, R"({"state": "thunderstorm", "previous_state": 3, "event_count": 4,
      "next_event": 1, "current_day_offset": 7, "lightning_lightmap": 1, "strike_time": "f32:7f800000",
      "strike_area": {"left": 1, "top": 2, "right": 3, "bottom": 4}, "strike_point": {"x": 1.5}})");
  EXPECT_EQ(error, "");
  EXPECT_EQ(w->state, 5u);
  EXPECT_EQ(w->previous_state, 3u);
  EXPECT_TRUE(std::isinf(w->strike_time));
  EXPECT_EQ(w->strike_area.bottom, 4);
  EXPECT_FLOAT_EQ(w->strike_point[0], 1.5f);
  EXPECT_TRUE(w->lightning_lightmap);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(w->schedule[i]->day, 8 + i);
}

// A light key is a pair of hour and colour, and the hours must run in sequence.
TEST(WeatherParameters, DocumentChecks) {
  auto doc = testsupport::WeatherParametersDocument();
  weather::Parameters p;
  std::string error;
  ASSERT_TRUE(weather::ReadParameters(doc, p, error)) << error;
  EXPECT_EQ(p.light_keys[12].colour, doc["light_keys"][12][1].get<std::uint32_t>());
  doc["light_keys"][5][0] = 5.5;
  EXPECT_FALSE(weather::ReadParameters(doc, p, error));
  EXPECT_EQ(error, "weather light keys must contain each hour in order");
  error.clear();
  // The hour 5.5 is still in the document, yet the schema error is the one reported, so the schema
  // is checked before the hours.
  doc["state_colors"].erase(0);
  EXPECT_FALSE(weather::ReadParameters(doc, p, error));
  EXPECT_NE(error.find("vux.weather_parameters schema:"), std::string::npos) << error;
  error.clear();
  // A discarded value is what the JSON library returns when parsing fails with exceptions turned
  // off.
  EXPECT_FALSE(weather::ReadParameters(nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded), p, error));
  EXPECT_EQ(error, "invalid weather parameters JSON");
}

// Each setter replaces its own byte and clears the top one. 0.5 x 255 is 127.5, stored as 0x7F, so
// reading it back gives 127 / 255 and not 0.5. NaN is stored as 0.
TEST_F(WeatherTest, OverridesMaskAndReadBack) {
  w->manual_colour = 0xFF123456;
  weather::runtime::SetOverrideRed(w.get(), 0.5f);
  EXPECT_EQ(w->manual_colour, 0x007F3456u);
  weather::runtime::SetOverrideGreen(w.get(), std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(w->manual_colour, 0x007F0056u);
  weather::runtime::SetOverrideBlue(w.get(), 2.0f);  // 510 masked to 0xFE
  EXPECT_EQ(w->manual_colour, 0x007F00FEu);
  EXPECT_FLOAT_EQ(weather::runtime::GetOverrideRed(w.get()), 127.0f / 255.0f);
}

// The log tap is a lambda without captures, so its lines go into a static list. That list outlives
// each test and is cleared in SetUp.
std::vector<std::string>& Logged() {
  static std::vector<std::string> lines;
  return lines;
}

class WeatherCommandTest : public WeatherTest {
 protected:
  void SetUp() override {
    WeatherTest::SetUp();
    Logged().clear();
    log::SetTap([](const char* m) { Logged().push_back(m); });
  }
  void TearDown() override {
    log::SetTap(nullptr);
    WeatherTest::TearDown();
  }
  // The result tells whether the word is known. Bad arguments to a known word still return true,
  // and the failure appears in the log.
  bool Run(const std::string& word, std::vector<std::string> args) { return weather::ExecuteCommand(word, args); }
};

// The old level 3 matters here: changing it to 5 through SetThunderLevel alone would disarm the
// strike. The command arms it, due at 100 + 3 + 5 x 0.7 = 106.5.
TEST_F(WeatherCommandTest, LightningReplacesTheLevelAndArms) {
  At(0, 12.0f, 100.0f);
  weather::runtime::SetThunderLevel(w.get(), 3);
  ASSERT_TRUE(Run("lightning", {"5", "100", "200", "300", "400"}));
  EXPECT_EQ(w->strike_area.left, 100);
  EXPECT_EQ(w->strike_area.bottom, 400);
  EXPECT_EQ(w->strike_level, 5u);
  EXPECT_FLOAT_EQ(w->strike_time, 106.5f);
  ASSERT_FALSE(Logged().empty());
  EXPECT_NE(Logged().back().find("autotest: lightning-state strikes=1 level=5 next=106.500"), std::string::npos)
      << Logged().back();
}

TEST_F(WeatherCommandTest, LightningAroundABuildingAndUsageFailures) {
  AddBuilding(5, "BAR");
  F().buildings[0].position[0] = 512.7f;
  F().buildings[0].position[1] = 300.2f;
  // This form takes a level, a building's index in the list and a distance. Position 512.7, 300.2
  // with distance 10 gives whole edges from 502 to 522 and from 290 to 310.
  ASSERT_TRUE(Run("lightning", {"4", "building", "0", "10"}));
  EXPECT_EQ(w->strike_area.left, 502);
  EXPECT_EQ(w->strike_area.top, 290);
  EXPECT_EQ(w->strike_area.right, 522);
  EXPECT_EQ(w->strike_area.bottom, 310);
  // The cases are a missing index, an unknown word, too few numbers, a level beyond 32-bit signed
  // range, and a distance that would overflow when added to the position.
  const std::vector<std::vector<std::string>> bad = {
      {"4", "building", "99", "10"}, {"4", "house", "0", "10"}, {"4", "1", "2"},
      {"2147483648", "1", "2", "3", "4"}, {"4", "building", "0", "2147483647"}};
  for (const auto& args : bad) {
    Logged().clear();
    ASSERT_TRUE(Run("lightning", args));
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_NE(Logged()[0].find("autotest: FAILED lightning <level>"), std::string::npos);
  }
  // The area of the earlier good command survives, so a failing command changes nothing before its
  // arguments are checked.
  EXPECT_EQ(w->strike_area.left, 502);
  EXPECT_FALSE(Run("thunder", {}));
}

// A name that matches nothing is reported as target -1 and unarmed, not as a failure. The second
// form takes an index and reports the building's name and id.
TEST_F(WeatherCommandTest, TargetAndStateNeedAWorld) {
  AddBuilding(5, "BAR");
  ASSERT_TRUE(Run("lightning-target", {"NOPE"}));
  EXPECT_NE(Logged().back().find("lightning-target NOPE target=-1 armed=0"), std::string::npos) << Logged().back();
  ASSERT_TRUE(Run("lightning-target", {"building", "0"}));
  EXPECT_NE(Logged().back().find("lightning-target BAR target=5 armed=1"), std::string::npos) << Logged().back();
  game::GetContext().world = nullptr;
  ASSERT_TRUE(Run("lightning-state", {}));
  EXPECT_NE(Logged().back().find("autotest: FAILED lightning-state needs a world"), std::string::npos);
}

}  // namespace
}  // namespace vux::weather_test

namespace vux::weather_test {
namespace {

// Creation reads its rules by a relative path, so the test runs inside a temporary directory that
// holds them. The old directory is restored in TearDown, before the members are destroyed.
class WeatherCreateTest : public WeatherTest {
 protected:
  void SetUp() override {
    WeatherTest::SetUp();
    old_cwd_ = std::filesystem::current_path();
    testsupport::WriteRules(pack_);
    std::filesystem::current_path(tmp_.path());
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    WeatherTest::TearDown();
  }
  testsupport::TempDir tmp_;
  // Built from tmp_, so it must be declared after it.
  testsupport::FixturePack pack_{tmp_.path()};
  std::filesystem::path old_cwd_;
  world_test::TrapFatalErrors trap_;
};

// Creating also publishes the object in the shared context, and destroying clears that pointer
// again. The value -1 stands for no target building and no rain channel.
TEST_F(WeatherCreateTest, HostLinksCreatePublishAndDestroy) {
  world::HostLinks links;
  weather::FillHostLinks(links);
  weather::Weather* created = links.create_weather(*world);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(game::GetContext().weather, created);
  EXPECT_EQ(created->state, 1u);
  EXPECT_EQ(created->strike_building, -1);
  EXPECT_EQ(created->rain_channel, -1);
  EXPECT_NE(created->light_tables[17 * 128 + 1], 0);  // the tables are filled before the first frame
  links.destroy_weather(created);
  EXPECT_EQ(game::GetContext().weather, nullptr);
  disaster::Manager* events = links.create_events(*world);
  EXPECT_EQ(disaster::event_facade::Current(), events);
  links.destroy_events(events);
  EXPECT_EQ(disaster::event_facade::Current(), nullptr);
}

// trap_ turns the fatal error into an exception, so the full message can be compared, including
// the reason passed on from ReadParameters.
TEST_F(WeatherCreateTest, BrokenParametersEndTheGame) {
  pack_.EditJson("rules/weather_parameters.json",
                 [](nlohmann::ordered_json& doc) { doc["light_keys"][5][0] = 5.5; });
  try {
    weather::runtime::Create();
    FAIL() << "no fatal error";
  } catch (const world_test::FatalErrorSeen& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot load rules/weather_parameters.json (weather light keys must contain each hour in order). "
                 "Import the game data again");
  }
}

}  // namespace
}  // namespace vux::weather_test

namespace vux::weather_test {
namespace {

// The drivers call the real setters on the live weather and have to put back what they touched.
// The fields get unusual values first, so a driver that restored a default instead would be
// noticed.
TEST_F(WeatherTest, DriversRestoreWhatTheyChange) {
  ASSERT_TRUE(weather::RegisterTestDrivers());
  AddBuilding(3, "BAR");
  w->manual_colour = 0x00123456;
  w->strike_level = 4;
  w->strike_time = 77.0f;
  w->strike_area = {1, 2, 3, 4};
  w->strike_building = -1;
  world->game_time = 12.0f;
  for (const char* driver :
       {"weather.set-override-red-driver", "weather.set-override-green-driver", "weather.set-override-blue-driver",
        "weather.get-override-red-driver", "weather.get-override-green-driver", "weather.get-override-blue-driver",
        "weather.set-thunder-level-driver", "weather.set-lightning-area-driver",
        "weather.set-lightning-target-by-name-driver", "weather.get-current-modifiers-driver"}) {
    ASSERT_TRUE(test::ExecuteCallCounterCommand("call-drive", {driver, "2"})) << driver;
  }
  EXPECT_EQ(w->manual_colour, 0x00123456u);
  EXPECT_EQ(w->strike_level, 4u);
  EXPECT_EQ(w->strike_time, 77.0f);
  EXPECT_EQ(w->strike_area.right, 3);
  EXPECT_EQ(w->strike_building, -1);
  EXPECT_EQ(world->game_time, 12.0f);
}

}  // namespace
}  // namespace vux::weather_test
