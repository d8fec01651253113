/*
 * Checks which sprites, frames and positions each image variable draws, without a real renderer. A
 * fake environment supplies the game's values and a recording canvas keeps the calls, which the
 * tests then read back. DrawWidget and DrawOverlay each own a set of keys and return 0 for a key
 * that is not theirs, 1 when they handled it, even if nothing had to be drawn, and 2 when the
 * object or value it needs is missing. Each sprite created has to be released, which the fixture's
 * helpers check on every call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gui/gui_variable_image.h"
#include "gui_testsupport/variable_envs.h"

namespace {

namespace gvi = vux::gui_variable_image;
using vux::gui_test::FakeObject;
using vux::gui_test::ImageVariableEnv;

class GuiVariableImageTest : public ::testing::Test {
 protected:
  int Overlay(const char* key) {
    // Only the latest call's records are kept, so Draws, Directions and Frames describe the last
    // key drawn. The widget's rectangle and object, on the other hand, carry over from call to
    // call.
    canvas.Clear();
    widget.key = key;
    const int result = gvi::DrawOverlay(widget, env, canvas);
    EXPECT_EQ(canvas.Creates(), canvas.Releases()) << key;
    return result;
  }
  int Surface(const char* key) {
    canvas.Clear();
    widget.key = key;
    const int result = gvi::DrawWidget(widget, env, canvas);
    EXPECT_EQ(canvas.Creates(), canvas.Releases()) << key;
    return result;
  }
  std::vector<gvi::Call> Draws() const {
    std::vector<gvi::Call> draws;
    // Kind 0 is the creation of a sprite; the other kinds are draws.
    for (const gvi::Call& c : canvas.Calls())
      if (c.kind != 0) draws.push_back(c);
    return draws;
  }
  std::vector<int> Directions() const {
    std::vector<int> d;
    for (const gvi::Call& c : Draws()) d.push_back(c.direction);
    return d;
  }
  std::vector<int> Frames() const {
    std::vector<int> f;
    for (const gvi::Call& c : Draws()) f.push_back(c.frame);
    return f;
  }

  // Must be declared before the canvas, which is built from it.
  ImageVariableEnv env;
  gvi::RecordingCanvas canvas{env};
  gvi::Widget widget{"", 100, 50, 180, 70, nullptr};
};

TEST_F(GuiVariableImageTest, StrictStarRows) {
  // Each star stands for 20 points, with direction 0 for empty, 1 for half and 2 for full. 95
  // fills four stars and leaves 15 for the fifth, which stays half. A rating of -1 shows five full
  // stars, as 100 does.
  struct Case {
    int32_t value;
    std::vector<int> directions;
  } cases[] = {
      {0, {0, 0, 0, 0, 0}},  {10, {1, 0, 0, 0, 0}},  {20, {2, 0, 0, 0, 0}},
      {95, {2, 2, 2, 2, 1}}, {100, {2, 2, 2, 2, 2}}, {-1, {2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    env.rating = c.value;
    EXPECT_EQ(Overlay("STAR_RATING_SMALL"), 1);
    EXPECT_EQ(Directions(), c.directions) << c.value;
  }
  // These are the draws of the last case, since each call clears the canvas; the positions do not
  // depend on the rating.
  const std::vector<gvi::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(draws[i].x, 100 + 16 * i);
    EXPECT_EQ(draws[i].y, 50);
    EXPECT_EQ(draws[i].depth, 0u);
    EXPECT_EQ(draws[i].sprite, "UI3_STARS");
  }
  EXPECT_EQ(canvas.Calls()[0].creation, gvi::Observed);
}

TEST_F(GuiVariableImageTest, InclusiveStarRowsThroughEventSlots) {
  env.provider = FakeObject(1);
  env.event_slots = 3;
  // Half a star reaches up to and including 0.10, and 0.11 is already a full one. In the rating
  // rows above, 15 of a star's 20 points still drew half.
  struct Case {
    float intensity;
    std::vector<int> directions;
  } cases[] = {{0.10f, {1, 0, 0, 0, 0}}, {0.11f, {2, 0, 0, 0, 0}}, {0.0f, {0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    env.event_intensity = c.intensity;
    EXPECT_EQ(Overlay("EVENT_MALE_APPEAL_0"), 1);
    EXPECT_EQ(Directions(), c.directions) << c.intensity;
  }
}

TEST_F(GuiVariableImageTest, StarDirectionsAreLimitedBySpriteDirections) {
  env.rating = 100;
  // With two directions the highest index is 1, so full stars drop from 2 to 1.
  env.default_metrics = {2, 10, 10};
  Overlay("STAR_RATING_UI3");
  EXPECT_EQ(Directions(), (std::vector<int>{1, 1, 1, 1, 1}));
  // With one direction or fewer, index 0 is used. The smallest int is included because taking 1
  // from it would overflow.
  for (int32_t directions : {1, 0, -2147483647 - 1}) {
    env.default_metrics = {directions, 10, 10};
    Overlay("STAR_RATING_UI3");
    EXPECT_EQ(Directions(), (std::vector<int>{0, 0, 0, 0, 0})) << directions;
  }
}

TEST_F(GuiVariableImageTest, EventSlotsOutsideTheThreeNeedAnObject) {
  env.provider = FakeObject(1);
  env.event_slots = 3;
  // 4294967296 is 2 to the power 32 and would become slot 0 if it were cut to 32 bits; the last
  // number does not fit 64 bits either. Neither may reach a real slot.
  for (const char* key : {"EVENT_MALE_APPEAL_3", "EVENT_FEMALE_APPEAL_-1",
                          "EVENT_MALE_APPEAL_4294967296", "EVENT_MALE_APPEAL_99999999999999999999"}) {
    EXPECT_EQ(Overlay(key), 2) << key;
    EXPECT_TRUE(canvas.Calls().empty()) << key;
  }
  // Slot 1 is one of the three, but this object has only one slot, so the answer is the same as
  // for a missing object.
  env.event_slots = 1;
  EXPECT_EQ(Overlay("EVENT_FEMALE_APPEAL_1"), 2);
  env.provider = nullptr;
  EXPECT_EQ(Overlay("EVENT_MALE_APPEAL_0"), 2);
}

TEST_F(GuiVariableImageTest, SmileyFrames) {
  // The frame is the happiness times five, cut to a whole number: 0.5 gives 2 and 0.99 gives 4.
  // 1.0 would give 5 and is held to the last frame, 4.
  struct Case {
    float happiness;
    int frame;
  } cases[] = {{0.5f, 2}, {0.99f, 4}, {1.0f, 4}, {0.0f, 0}};
  env.provider = FakeObject(2);
  for (const Case& c : cases) {
    env.happiness = c.happiness;
    EXPECT_EQ(Overlay("GUEST_SMILEY"), 1);
    EXPECT_EQ(Frames(), std::vector<int>{c.frame}) << c.happiness;
    EXPECT_EQ(Draws()[0].anim_type, 3);
  }
  env.provider = nullptr;
  EXPECT_EQ(Overlay("STAFF_SMILEY"), 2);
  widget.object = FakeObject(3);  // a table row's object stands in for the provider
  EXPECT_EQ(Overlay("STAFF_BROWSER_SMILEY"), 1);
  EXPECT_EQ(Draws()[0].sprite, "UI3_ob_listsmiles");
}

TEST_F(GuiVariableImageTest, VolumePips) {
  // Ten pips, each worth a tenth: 0.55 lights five. Volumes outside 0 to 1 are held to the ends,
  // and a volume that is not a number lights none.
  struct Case {
    float volume;
    int lit;
  } cases[] = {{0.55f, 5}, {1.0f, 10}, {0.0f, 0}, {std::nanf(""), 0}, {7.0f, 10}, {-3.0f, 0}};
  for (const Case& c : cases) {
    env.music_volume = c.volume;
    EXPECT_EQ(Overlay("MP3_VOL_PIPS"), 1);
    const std::vector<gvi::Call> draws = Draws();
    ASSERT_EQ(draws.size(), 10u) << c.volume;
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(draws[i].frame, i < c.lit ? 1 : 0) << c.volume << " pip " << i;
      // The pips are stacked upwards from the widget's bottom edge at 70, the first at 58, so the
      // lit ones fill from below.
      EXPECT_EQ(draws[i].y, 70 - 12 - 12 * i);
      EXPECT_EQ(draws[i].x, 100);
    }
    EXPECT_EQ(canvas.Calls()[0].sprite, "UI3_mp3_pips");
    EXPECT_EQ(canvas.Calls()[0].creation, gvi::Unobserved);
  }
}

TEST_F(GuiVariableImageTest, PanelRepeatTiles) {
  widget.left = 0;
  widget.right = 80;
  EXPECT_EQ(Surface("UI3_PANEL_REPEAT"), 1);
  std::vector<int> xs;
  for (const gvi::Call& c : Draws()) xs.push_back(c.x);
  // The tiles are 32 wide. A third one at 64 would pass the right edge at 80, so it is moved back
  // to 48 and overlaps the second.
  EXPECT_EQ(xs, (std::vector<int>{0, 32, 48}));
  EXPECT_EQ(Draws()[0].depth, 0xFFFFu);
  // A panel without width counts as handled but does not even create the sprite.
  widget.right = 0;
  EXPECT_EQ(Surface("UI3_PANEL_REPEAT"), 1);
  EXPECT_TRUE(canvas.Calls().empty());
}

TEST_F(GuiVariableImageTest, PowerUseBlinksWhenOverloaded) {
  env.max_power = 100;
  env.power_output = 50;
  // Use above output is the overload. The bar starts hidden and changes over once more than 0.75 s
  // have passed since the last change: shown at 10.8, hidden again at 11.6. The blink's state is
  // kept in the environment between calls.
  env.power_use = 60;
  env.default_metrics = {3, 200, 10};
  env.game_time = 10.0f;
  Overlay("POWER_USE");
  EXPECT_TRUE(Draws().empty());  // hidden first
  EXPECT_TRUE(env.warning.active);
  env.game_time = 10.75f;  // not past the toggle yet
  Overlay("POWER_USE");
  EXPECT_TRUE(Draws().empty());
  env.game_time = 10.8f;
  Overlay("POWER_USE");
  ASSERT_EQ(Draws().size(), 1u);
  // 60 of a maximum of 100 is 60 % of the 200-pixel frame.
  EXPECT_EQ(Draws()[0].src_right, 120);
  EXPECT_EQ(Draws()[0].direction, 1);
  env.game_time = 11.6f;
  Overlay("POWER_USE");
  EXPECT_TRUE(Draws().empty());

  env.power_use = 40;  // 40 % of the frame, steadily
  // The times lie further apart than the blink interval, so a bar that was still blinking would be
  // missing from one of them.
  for (float t : {12.0f, 13.0f, 14.0f}) {
    env.game_time = t;
    Overlay("POWER_USE");
    ASSERT_EQ(Draws().size(), 1u) << t;
    EXPECT_EQ(Draws()[0].src_right, 80);
    EXPECT_EQ(Draws()[0].src_bottom, 10);
    EXPECT_EQ(Draws()[0].kind, 2);
  }
  EXPECT_FALSE(env.warning.active);
}

TEST_F(GuiVariableImageTest, PowerBarsNeedAMaximum) {
  env.default_metrics = {3, 200, 10};
  env.power_output = 50;
  // The bar's length is a share of the maximum, so with a maximum of 0 nothing is drawn and
  // nothing is divided.
  env.max_power = 0;
  EXPECT_EQ(Overlay("POWER_OUTPUT"), 1);
  EXPECT_TRUE(canvas.Calls().empty());
  env.max_power = 100;
  env.screen_width = 640;
  EXPECT_EQ(Overlay("POWER_OUTPUT"), 1);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].sprite, "UI2_POWERBAR");
  EXPECT_EQ(Draws()[0].src_right, 100);
  EXPECT_EQ(Draws()[0].direction, 2);
  // Only the result is checked here, because an overloaded bar starts hidden.
  env.power_output = 0;  // use over no output
  env.power_use = 5;
  EXPECT_EQ(Overlay("POWER_USE"), 1);
}

TEST_F(GuiVariableImageTest, ObjectiveIcons) {
  env.objective_count = 0;
  EXPECT_EQ(Surface("OBJ_ICON_0"), 1);
  EXPECT_TRUE(canvas.Calls().empty());
  env.objective_count = 5;
  env.objective_status = {2, 0, 0, 1};
  env.progress_label_width = 30;
  EXPECT_EQ(Surface("OBJ_ICON_0"), 1);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].frame, 2);
  // The widget's left edge at 100, plus the label's width of 30, plus a gap of 10.
  EXPECT_EQ(Draws()[0].x, 140);
  EXPECT_EQ(Surface("OBJ_ICON_4"), 1);  // past the four the World keeps: not done
  EXPECT_EQ(Frames(), std::vector<int>{0});
  // An index past the count draws nothing, even one too large for 32 bits.
  EXPECT_EQ(Surface("OBJ_ICON_99999999999"), 1);
  EXPECT_TRUE(canvas.Calls().empty());
}

TEST_F(GuiVariableImageTest, StaffAndGuestPhotos) {
  env.provider = FakeObject(4);
  struct Case {
    int32_t type;
    bool female;
    // The sprite depends on the staff type, with _f or _m added for the lifeguard and the
    // receptionist; the cleaner's name has no such ending.
    const char* sprite;
  } cases[] = {{7, true, "ui3_st_ph_lifeg_f"}, {9, false, "ui3_st_ph_rep_m"}, {11, false, "ui3_st_ph_cleaner"}};
  for (const Case& c : cases) {
    env.type = c.type;
    env.female = c.female;
    EXPECT_EQ(Surface("STAFF_PHOTO"), 1);
    EXPECT_EQ(Draws().at(0).sprite, c.sprite);
  }
  env.type = 6;
  EXPECT_EQ(Surface("STAFF_PHOTO"), 2);
  env.sprite_name = "GAIL";
  // The guest's photo ignores the staff type, which is still 6 here, and takes its frame from the
  // sprite name.
  EXPECT_EQ(Surface("GUEST_PHOTO"), 1);
  EXPECT_EQ(Frames(), std::vector<int>{2});
}

TEST_F(GuiVariableImageTest, KeysBelongToOneRoutine) {
  // The two routines do not share their keys, and keys are compared with their case.
  EXPECT_EQ(Surface("STAR_RATING_UI3"), 0);
  EXPECT_EQ(Overlay("UI3_PANEL_REPEAT"), 0);
  EXPECT_EQ(Overlay("star_rating_ui3"), 0);
  EXPECT_EQ(Surface(""), 0);
  EXPECT_TRUE(canvas.Calls().empty());
}

TEST_F(GuiVariableImageTest, EveryKeyReleasesWhatItCreates) {
  // The first pass has no provider and the second has one. Without it a key may answer 2 and
  // create nothing, so creation is required only in the second pass; the balance of creations and
  // releases is checked in both.
  for (const auto* provider : {static_cast<const vux::object::Base*>(nullptr), FakeObject(5)}) {
    env.provider = provider;
    env.sandbox = provider != nullptr;
    // These values give each key something to draw; a new key that needs other data has to have it
    // set here as well.
    env.commodities = {{0.5f, 0.25f}};
    env.scenery_rating = 0.5f;
    env.male_intensity = env.female_intensity = 0.3;
    env.buildings = {FakeObject(6), FakeObject(7)};
    env.event_slots = 3;
    env.max_power = 10;
    env.power_output = 5;
    env.objective_count = 2;
    env.type = 8;
    env.save_image = 1;
    env.finished = {"WATERCLN", "GENSTORE", "CLUB2"};
    for (int i = 0; i < gvi::DrawKeyCount(); ++i) {
      EXPECT_NE(Surface(gvi::DrawKey(i)), 0) << gvi::DrawKey(i);
      if (provider) {
        EXPECT_GT(canvas.Creates(), 0) << gvi::DrawKey(i);
      }
    }
    for (int i = 0; i < gvi::OverlayKeyCount(); ++i) {
      EXPECT_NE(Overlay(gvi::OverlayKey(i)), 0) << gvi::OverlayKey(i);
      if (provider) {
        EXPECT_GT(canvas.Creates(), 0) << gvi::OverlayKey(i);
      }
    }
  }
  // Fixed counts, so adding or removing a key means changing them here.
  EXPECT_EQ(gvi::DrawKeyCount(), 16);
  EXPECT_EQ(gvi::OverlayKeyCount(), 27);
}

TEST(GuiVariableImageCanvas, RecordsCallsWithTheirState) {
  ImageVariableEnv env;
  gvi::RecordingCanvas canvas(env);
  canvas.Create("UI3_obj_checks", gvi::Unobserved, false);
  canvas.SetFrame(2);
  canvas.DrawClipped(10, 20, 0xFFFF);
  canvas.Release();
  // The creation and the draw are recorded as calls; the release is only counted.
  ASSERT_EQ(canvas.Calls().size(), 2u);
  EXPECT_EQ(canvas.Creates(), 1);
  EXPECT_EQ(canvas.Releases(), 1);
  gvi::Call draw;
  draw.kind = 1;
  draw.sprite = "UI3_obj_checks";
  draw.frame = 2;
  draw.x = 10;
  draw.y = 20;
  draw.depth = 0xFFFF;
  draw.time = 999999.0f;
  EXPECT_EQ(canvas.Calls()[1], draw);
  // One letter less in the sprite's name must make the calls unequal.
  draw.sprite = "UI3_obj_check";
  EXPECT_FALSE(canvas.Calls()[1] == draw);
}

TEST(GuiVariableImageNumbers, AtoiSaturates) {
  // Leading white space and one sign are accepted, and reading stops at the first character that
  // is not a digit. In "- 5" the space follows the sign, so no digits are read and the result is
  // 0. Numbers too large or too small are held to the ends of the int range.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},          {" \t\n-7x", -7},   {"+3", 3},          {"", 0},
      {"abc", 0},          {"- 5", 0},         {"2147483647", 2147483647},
      {"2147483648", 2147483647},              {"-2147483648", -2147483647 - 1},
      {"99999999999999999999999", 2147483647}, {"-99999999999999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(gvi::Atoi(c.text), c.value) << c.text;
}

TEST(GuiVariableImageNumbers, FloatToIntWrap) {
  // The fraction is cut towards zero, then the low 32 bits are kept: 4294967301 becomes 5, and
  // 2147483648 becomes the smallest int. Infinity, a value that is not a number and those beyond
  // the signed 64-bit range, such as 1e19, give 0.
  struct Case {
    double value;
    int32_t result;
  } cases[] = {
      {3.9, 3},
      {-3.9, -3},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {1e19, 0},
      {-1e19, 0},
      {4294967296.0 + 5, 5},
      {2147483648.0, -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(gvi::FloatToIntWrap(c.value), c.result) << c.value;
}

}  // namespace
