/*
 * Covers what a guest shows: animation choice and its follow-up messages, palettes, skin tone,
 * stat bars, mood faces and the overlay. Fake sprites record what was played or drawn, and service
 * hooks record filled rectangles and lines, so the tests read numbers instead of pixels. Palette
 * tests replace the random source with fixed draws to make one exact result predictable. The
 * recorders are static and have to be emptied before each measurement.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/rand.h"
#include "objects/guest.h"
#include "objects_testsupport/guest_fixtures.h"

namespace vux::object_test {
namespace {

using object::Guest;

struct Fill {
  int x, y, w, h, r, g, b;
};
std::vector<Fill>& Fills() {
  static std::vector<Fill> fills;
  return fills;
}

class GuestLooksTest : public ::testing::Test {
 protected:
  // Runs after the world member is built, and changes one hook on a copy of the current services.
  GuestLooksTest() {
    object::GuestServices s = object::GetGuestServices();
    s.fill_rect = [](int x, int y, int w, int h, int r, int g, int b) { Fills().push_back({x, y, w, h, r, g, b}); };
    object::SetGuestServices(s);
    Fills().clear();
  }
  // Puts the random source back even when a test leaves early, so fixed draws cannot reach the
  // next test.
  ~GuestLooksTest() override { game::SetGameRand(nullptr); }
  GuestWorld world;
};

TEST_F(GuestLooksTest, LoopingAnimationSendsNothing) {
  Guest* g = world.AddGuest();
  g->SetState(13);
  // The 1 asks for looping. The alias StandAnimation is resolved to the guest's own stand
  // animation, and the result is the length, 2.0.
  const float e = g->PlayAnimation("StandAnimation", 0, -1, 1, nullptr);
  EXPECT_FLOAT_EQ(e, 2.0f);
  EXPECT_EQ(GuestWorld::Look(*g).played, "D_STAND_NORMAL");
  EXPECT_EQ(GuestWorld::Look(*g).anim_type, 0);
  EXPECT_TRUE(Day().posted.empty());
}

TEST_F(GuestLooksTest, OneShotProtocol) {
  // With neither a finish animation nor an exit state nothing is scheduled. A finish animation
  // needs two messages: 21 at once and the old state 13 after the 2.0 the animation lasts. An exit
  // state of 20 needs one.
  const struct {
    const char* finish;
    int exit_state;
    size_t messages;
  } cases[] = {{nullptr, -1, 0}, {"StandAnimation", -1, 2}, {nullptr, 20, 1}};
  for (const auto& c : cases) {
    Day().posted.clear();
    Guest* g = world.AddGuest();
    g->SetState(13);
    // A name that none of the cases produce, so an overwritten return animation can be told from
    // an untouched one.
    std::strcpy(g->return_animation, "D_OTHER");
    g->PlayAnimation("D_WAVE", 0, c.exit_state, 0, c.finish);
    EXPECT_EQ(Day().posted.size(), c.messages) << (c.finish ? c.finish : "null") << c.exit_state;
    EXPECT_EQ(g->leave_state, c.exit_state == -1 ? 13 : c.exit_state);
    EXPECT_EQ(GuestWorld::Look(*g).anim_type, 2);
    if (c.messages == 2) {
      EXPECT_EQ(Day().posted[0].message.data, 21);
      EXPECT_EQ(Day().posted[0].delay, -1.0f);
      EXPECT_EQ(Day().posted[1].message.data, 13);
      EXPECT_EQ(Day().posted[1].message.flags, 1);
      EXPECT_FLOAT_EQ(Day().posted[1].delay, 2.0f);
      EXPECT_STREQ(g->return_animation, "D_STAND_NORMAL");
    }
    if (c.messages == 0) {
      EXPECT_STREQ(g->return_animation, "D_WAVE");
    }
  }
}

TEST_F(GuestLooksTest, ZeroLengthAnimationLastsOneSecond) {
  Guest* g = world.AddGuest();
  g->SetState(13);
  // A length of 0 is replaced by 1.0, so the exit message waits for a second instead of going out
  // immediately.
  GuestWorld::Look(*g).length = 0.0f;
  EXPECT_EQ(g->PlayAnimation("D_WAVE", 0, 20, 0, nullptr), 1.0f);
  ASSERT_EQ(world.Of(3).size(), 1u);
  EXPECT_EQ(world.Of(3)[0].delay, 1.0f);
}

TEST_F(GuestLooksTest, FidgetNames) {
  // The alias matches in either case and is built on the stand name: a final _NORMAL gives way to
  // _FIDGET2, other names get _FIDGET1 appended. The third stand name already has 39 characters,
  // so no suffix fits. A number of 22 is no alias and is played as given.
  const struct {
    const char* given;
    const char* stand;
    const char* played;
  } cases[] = {{"fidgetanimation2", "d_stand_normal", "D_STAND_FIDGET2"},
               {"FidgetAnimation1", "D_STAND_SAD", "D_STAND_SAD_FIDGET1"},
               {"FidgetAnimation2", "D_STAND_AN_EXTREMELY_LONG_STAND_NAME_XY", "D_STAND_AN_EXTREMELY_LONG_STAND_NAME_XY"},
               {"fidgetanimation22", "D_STAND_NORMAL", "fidgetanimation22"}};
  for (const auto& c : cases) {
    Guest* g = world.AddGuest();
    std::strcpy(g->stand_animation, c.stand);
    g->PlayAnimation(c.given, 0, -1, 1, nullptr);
    EXPECT_EQ(GuestWorld::Look(*g).played, c.played) << c.given;
  }
}

TEST_F(GuestLooksTest, LongNamesAreCutToThirtyNineCharacters) {
  Guest* g = world.AddGuest();
  // The name buffers hold 39 characters and the terminator, so 300 have to be cut and not copied
  // whole.
  const std::string long_name(300, 'A');
  g->PlayAnimation(long_name.c_str(), 0, -1, 0, long_name.c_str());
  EXPECT_EQ(std::string(g->current_animation), std::string(39, 'A'));
  EXPECT_EQ(std::string(g->return_animation), std::string(39, 'A'));
}

int g_fixed_draws[2];
int g_draw_index;
// Hands out the two values in turn, so r1 answers the first draw after the index is reset and r2
// the second.
int FixedRand() { return g_fixed_draws[g_draw_index++ % 2]; }

TEST_F(GuestLooksTest, PaletteGroups) {
  // The rows fit ten palettes to a group plus the second draw and a small offset: 2 * 10 + 0 + 1 =
  // 21 in the first. The second would reach 31 and is held at 25 - 1 = 24.
  const struct {
    int gender;
    int colour;
    const char* sprite;
    int r1, r2, palettes, expected;
  } cases[] = {
      {1, 1, "lady", 2, 0, 25, 21},       // female: 4 groups, group 2
      {1, 1, "lady", 3, 0, 25, 24},       // group 3 clamped to the last palette
      {0, 0, "fat_bloke", 5, 3, 40, 25},  // 5 mod 3 = group 2, palette 2 + 3 + 2
      {0, 0, "tourist", 5, 6, 80, 58},    // 6 groups: group 5, palette 50 + 6 + 2
  };
  for (const auto& c : cases) {
    Day().params->guest_types[static_cast<std::size_t>(c.gender)].colour = static_cast<std::uint8_t>(c.colour);
    Guest* g = world.AddGuest(c.gender ? "lady" : "tourist");
    GuestWorld::Look(*g).sprite_name = c.sprite;
    GuestWorld::Look(*g).palette_count = c.palettes;
    // Set up after the guest exists, because construction draws too and would use up these values.
    g_fixed_draws[0] = c.r1;
    g_fixed_draws[1] = c.r2;
    g_draw_index = 0;
    game::SetGameRand(FixedRand);
    g->RandomizePalette();
    game::SetGameRand(nullptr);
    EXPECT_EQ(GuestWorld::Look(*g).palette, c.expected) << c.sprite << " " << c.r1;
  }
}

TEST_F(GuestLooksTest, LuggageFollowsTheLastPalette) {
  Guest* g = world.AddGuest();
  auto* luggage = new FakeGuestSprite;
  luggage->sprite_name = "LUGGAGE";
  luggage->palette_count = 6;
  // The guest takes ownership here; the raw pointer stays usable while the sprite is attached.
  g->attached.reset(luggage);
  GuestWorld::Look(*g).palette = 24;
  // Guest palette 24 selects the luggage's own last palette, 6 - 1 = 5. Other guests get a random
  // one below it, hence the repeated draws further down.
  g->RandomizeAttachedPalette();
  EXPECT_EQ(luggage->palette, 5);
  GuestWorld::Look(*g).palette = 3;
  for (int i = 0; i < 20; ++i) {
    g->RandomizeAttachedPalette();
    EXPECT_LT(luggage->palette, 5);
  }
}

TEST_F(GuestLooksTest, PaletteTone) {
  Guest* g = world.AddGuest();
  g->day_arrived = 0;
  g->time_arrived = 0.0f;
  // Four days after arrival the tone has reached 1.0. Negative sunburn adds to 1: -0.4 gives 1.4,
  // while -1.5 would give 2.5 and is held at 2.0.
  const struct {
    int day;
    float hour, sunburn, tone;
  } cases[] = {{1, 12.0f, 0.5f, 0.5f}, {4, 4.0f, 0.0f, 1.0f}, {0, 0.0f, -0.4f, 1.4f}, {0, 0.0f, -1.5f, 2.0f}};
  for (const auto& c : cases) {
    Day().game_day = c.day;
    Day().day_time = c.hour;
    g->sunburn = c.sunburn;
    EXPECT_FLOAT_EQ(object::GuestPaletteTone(*g), c.tone) << c.day << " " << c.sunburn;
  }
}

TEST_F(GuestLooksTest, Approachable) {
  Guest* g = world.AddGuest();
  // Pairs each accepted state or run of states with a neighbour that must be refused, such as 57
  // beside 58.
  for (unsigned s : {11u, 12u, 13u, 14u, 57u, 58u}) {
    g->SetState(s);
    EXPECT_EQ(object::GuestIsApproachable(*g), s == 12 || s == 13 || s == 58) << s;
  }
}

TEST_F(GuestLooksTest, StatBarColours) {
  Guest* g = world.AddGuest();
  // The bar is 35 wide: 0.75 * 35 is cut to 26, 0 still shows 1, and 3.0 is held at 35. For kind 7
  // red grows up to one half and green fades after it; kind 1 mirrors the colours, so its 0.25
  // looks like 0.75 of kind 7.
  const struct {
    int kind;
    float value;
    int green, red, width;
  } cases[] = {{7, 0.75f, 100, 255, 26}, {7, 0.25f, 200, 127, 8}, {1, 0.25f, 100, 255, 8},
               {1, 0.75f, 200, 127, 26}, {7, 0.0f, 200, 0, 1},    {7, 3.0f, 0, 255, 35}};
  for (const auto& c : cases) {
    Fills().clear();
    Records().gui_context[1] = c.kind;
    // Both fields get the value, so the case does not depend on which of them a kind reads.
    g->drunk = c.value;
    g->happiness = c.value;
    object::GuestDrawStatBar(*g, 100, 100);
    ASSERT_EQ(Fills().size(), 2u);
    EXPECT_EQ(Fills()[0].g, c.green) << c.kind << " " << c.value;
    EXPECT_EQ(Fills()[0].r, c.red) << c.kind << " " << c.value;
    EXPECT_EQ(Fills()[0].w, c.width);
    // The second rectangle fills the rest, so the two together always span 35.
    EXPECT_EQ(Fills()[1].w, 35 - c.width);
  }
}

TEST_F(GuestLooksTest, DrawingInsideABuildingAndSuppressed) {
  Guest* g = world.AddGuest();
  g->inside_building = 1;
  g->Draw();
  EXPECT_EQ(GuestWorld::Look(*g).world_draws, 0);
  g->inside_building = 0;
  g->Draw();
  EXPECT_EQ(GuestWorld::Look(*g).world_draws, 1);
  // A global flag, so it is cleared right after the one draw it should block.
  object::g_guestDrawSuppressed = true;
  g->Draw();
  object::g_guestDrawSuppressed = false;
  EXPECT_EQ(GuestWorld::Look(*g).world_draws, 1);
}

TEST_F(GuestLooksTest, OverlayAndMoodFace) {
  Guest* g = world.AddGuest();
  auto& bubble = static_cast<FakeGuestSprite&>(*g->thought_bubble);
  g->mood_icon_time = 2.0f;
  g->SetState(43);
  g->DrawOverlay();
  EXPECT_EQ(bubble.clipped_draws, 0);
  g->SetState(12);
  g->DrawOverlay();
  EXPECT_EQ(bubble.clipped_draws, 1);
  // Frames run from 0 to 4, and full happiness has to stay on the last one, together with 0.99.
  const struct {
    float happiness;
    int frame;
  } faces[] = {{0.5f, 2}, {1.0f, 4}, {0.99f, 4}, {0.0f, 0}};
  for (const auto& f : faces) {
    object::GuestDrawSelectionMarker(0, 0, *g->mood_icon, f.happiness);
    EXPECT_EQ(g->mood_icon->Frame(), f.frame) << f.happiness;
  }
}

// The overlay pass places on the screen only the guests that say they draw an
// overlay: a guest that says no must draw nothing, one that says yes something.
TEST_F(GuestLooksTest, SaysWhetherItsOverlayDrawsAnything) {
  // Lambdas without captures can still use static locals, which is why the counter and the slot
  // value are static.
  static int lines = 0;
  static int context_slot7 = 0;
  object::GuestServices s = object::GetGuestServices();
  s.draw_line = [](int, int, int, int, int, int, int) { ++lines; };
  s.gui_context = [](int slot) { return slot == 7 ? context_slot7 : 0; };
  object::SetGuestServices(s);
  // Select levels 1 and 2, stat bars or a running mood icon each suffice to draw. State 43, and
  // state 41 with action state 14, override them all; state 41 alone does not.
  const struct {
    int state, action_state;
    unsigned select_level;
    int stat_bars;
    float mood_icon_time;
    bool draws;
  } cases[] = {
      {12, 0, 0, 0, 0.0f, false}, {12, 0, 1, 0, 0.0f, true},  {12, 0, 2, 0, 0.0f, true},
      {12, 0, 3, 0, 0.0f, false}, {12, 0, 0, 1, 0.0f, true},  {12, 0, 0, 0, 2.0f, true},
      {43, 0, 1, 1, 2.0f, false}, {41, 14, 2, 1, 2.0f, false}, {41, 0, 0, 0, 2.0f, true},
  };
  for (const auto& c : cases) {
    Guest* g = world.AddGuest();
    g->SetState(c.state);
    g->action_state = c.action_state;
    g->select_level = c.select_level;
    g->mood_icon_time = c.mood_icon_time;
    context_slot7 = c.stat_bars;
    lines = 0;
    Fills().clear();
    const auto& bubble = static_cast<FakeGuestSprite&>(*g->thought_bubble);
    const auto& icon = static_cast<FakeGuestSprite&>(*g->mood_icon);
    // Taken before the call, because only an increase shows that this call drew something.
    const int clipped = bubble.clipped_draws + icon.clipped_draws;
    g->DrawOverlay();
    const bool drew = lines > 0 || !Fills().empty() || bubble.clipped_draws + icon.clipped_draws > clipped;
    EXPECT_EQ(drew, c.draws) << c.state << " " << c.select_level << " " << c.stat_bars << " " << c.mood_icon_time;
    EXPECT_EQ(g->HasOverlay(), c.draws) << c.state << " " << c.select_level << " " << c.stat_bars << " "
                                        << c.mood_icon_time;
  }
}

}  // namespace
}  // namespace vux::object_test
