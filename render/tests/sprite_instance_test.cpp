/*
 * Tests how a sprite instance picks its frame, direction and blitter, draws into a small scene,
 * answers hit tests and takes a toned palette. Pure functions are checked with tables of cases,
 * while drawing uses a fixture with a loaded bank, a 64 x 48 scene and one character instance. A
 * scene word holds depth in its upper half and colour in its lower. Toning tests compare the
 * palette an instance keeps with one built for a new instance. Hooks, observers and modifiers are
 * process-wide and are cleared after use.
 */
#include "render/sprite_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "render/palette_toning.h"
#include "render/renderer.h"
#include "render/sprite_animation.h"
#include "render/sprite_bank.h"
#include "testsupport/temp_dir.h"

namespace {

namespace sa = vux::sprite_animation;
namespace ts = vux::testsupport;
using vux::sprite_draw::Blitter;
using vux::ui::SpriteBank;
using vux::ui::SpriteInstance;

TEST(SpriteAnimation, AdvanceStepsEachMode) {
  struct Case {
    float start, now;
    int mode, frame, count;
    int want_frame;
    bool wrapped, finished;
  };
  // Elapsed time times 18 frames a second, cut to an integer, gives the steps taken. In mode 0,
  // 0.5 s gives 9, and 9 mod 8 is 1; being below the previous 7, it counts as a wrap. In mode 1,
  // 0.1 s gives 1 and the frame 8 - 1 - 1 = 6. Mode 3 keeps the frame and is finished once it
  // equals the count. A count of 0 gives frame 0.
  const Case cases[] = {
      {0.0f, 0.5f, 0, 7, 8, 1, true, false},     // 9 frames elapsed, mod 8
      {0.0f, 0.3f, 0, 0, 8, 5, false, false},
      {0.0f, 10.0f, 2, 0, 8, 7, false, false},   // once holds the last frame
      {0.0f, 0.1f, 1, 0, 8, 6, false, false},    // reverse: 8 - 1 - 1
      {0.0f, 10.0f, 1, 0, 8, 0, false, false},
      {0.0f, 10.0f, 3, 3, 8, 3, false, false},   // hold never moves
      {0.0f, 10.0f, 3, 8, 8, 8, false, true},
      {5.0f, 2.0f, 0, 4, 8, 0, true, false},     // a start in the future restarts
      {0.0f, 1.0f, 0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    const sa::Step s = sa::Advance(c.start, c.now, c.mode, 18, c.frame, c.count);
    EXPECT_EQ(s.frame, c.want_frame) << c.mode << " " << c.now;
    EXPECT_EQ(s.wrapped, c.wrapped) << c.mode << " " << c.now;
    EXPECT_EQ(s.finished, c.finished) << c.mode << " " << c.now;
    // A start later than now is pulled back to now: with start 5 and now 2, no time has passed and
    // the frame is 0.
    EXPECT_EQ(s.start, std::min(c.start, c.now));
  }
}

TEST(SpriteAnimation, DirectionFromVectorAndFastSqrt) {
  struct Case {
    float x, y;
    int n, want;
  };
  // Screen y grows downwards, so (0, -1) points up and is direction 0; the eight directions go
  // clockwise, right being 2 and down 4. Four directions are not simply half of these, as down
  // gives 3 there. With no directions the answer is 0.
  const Case cases[] = {{0, -1, 8, 0}, {1, 0, 8, 2},   {0, 1, 8, 4},          {-1, 0, 8, 6},
                        {0.7071f, -0.7071f, 8, 1},     {0, 1, 4, 3},          {-0.7071f, 0.7071f, 8, 5},
                        {-0.7071f, -0.7071f, 8, 7},    {1, 0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(sa::DirectionFromVector(c.x, c.y, c.n), c.want) << c.x << "," << c.y;
  EXPECT_EQ(sa::FastSqrt(4.0f), 2.0f);
  EXPECT_EQ(sa::FastSqrt(0.25f), 0.5f);
  EXPECT_EQ(sa::FastSqrt(0.0f), 0.0f);
  EXPECT_NEAR(sa::FastSqrt(2.0f), std::sqrt(2.0f), 1e-4);
  // The vector runs from the second point to the first and is scaled to about length 1: (3, 4) has
  // length 5, giving 0.6 and 0.8.
  const sa::Vector2 v = sa::FaceVector(3, 4, 0, 0);
  EXPECT_NEAR(v.x, 0.6f, 0.01);  // one Newton step from a bit-trick estimate
  EXPECT_NEAR(v.y, 0.8f, 0.01);
}

// A renderer with only a scene and a light buffer, for drawing tests.
void MakeScene(vux::ui::Renderer& r, int width, int height) {
  r.width = width;
  r.height = height;
  r.scene.assign(static_cast<std::size_t>(width) * height, 0);
  r.light.assign(static_cast<std::size_t>(width) * height, 0);
  r.viewport[2] = width;
  r.viewport[3] = height;
  r.words = vux::renderer_ops::PixelWordsFor(true);
}

// Takes world coordinates as screen coordinates and the third one as depth, with a fixed tile
// offset of 100, so that the expected pixels and depths can be worked out by hand.
class FlatWorld : public vux::ui::WorldProjection {
 public:
  void WorldToScreen(const float* p, std::int32_t& x, std::int32_t& y) const override {
    x = static_cast<std::int32_t>(p[0]);
    y = static_cast<std::int32_t>(p[1]);
  }
  std::uint32_t GetDepth(const float* p) const override { return static_cast<std::uint32_t>(p[2]); }
  std::int32_t ActorTileOffset(const float*) const override { return 100; }
  void Origin(std::int32_t& x, std::int32_t& y) const override { x = y = 0; }
};

// Builds the pack, the bank, the scene and one character instance before each test. Tests refer to
// animations by number, so the order in which they are added matters: the character has idle at 0
// and walk_normal at 1, and the house has two idles and then the pick plane at 2.
class SpriteInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    ts::SpriteFixture guy;  // character, 2 directions of 3 frames, 5 x 4, hotspot (2, -1)
    guy.tone_group = 1;
    ts::SpriteAnimFixture walk;
    walk.name = "walk_normal";
    walk.directions = 8;
    walk.frames = 8;
    guy.animations.push_back(walk);
    ts::WriteSprite(pack, guy);
    ts::SpriteFixture dummy;
    dummy.name = "dummy";
    dummy.kind = "ui";
    ts::WriteSprite(pack, dummy);
    ts::SpriteFixture house;
    house.name = "house";
    house.kind = "building";
    ts::SpriteAnimFixture pick;
    pick.name = "pick";
    pick.plane = "pick";
    pick.directions = 1;
    pick.frames = 1;
    house.animations = {ts::SpriteAnimFixture{}, ts::SpriteAnimFixture{}, pick};
    house.animations[0].directions = house.animations[1].directions = 1;
    ts::WriteSprite(pack, house);
    ts::WritePaletteModifiers(pack);
    vux::ui::ConfigureSpriteBank(pack / "sprites");
    vux::ui::ConfigureSpriteAnimations(pack / "sprites");
    bank.Load(true);
    MakeScene(renderer, 64, 48);
    guy_instance = bank.CreateInstance("fixture_guy");
  }
  void TearDown() override {
    // The instance goes back while the bank still exists. Observer and modifiers are cleared
    // because a test's own modifiers are gone by now, and no pointer to them may stay behind.
    bank.ReleaseInstance(guy_instance);
    vux::ui::SetSpriteObserver(nullptr);
    vux::ui::SetPaletteModifiers(nullptr);
  }
  int OpaquePixels() const {
    int n = 0;
    for (std::uint32_t w : renderer.scene) n += w != 0;
    return n;
  }

  ts::TempDir dir;
  ts::FixturePack pack{dir.path()};
  SpriteBank bank;
  vux::ui::Renderer renderer;
  SpriteInstance* guy_instance = nullptr;
  FlatWorld world;
};

TEST_F(SpriteInstanceTest, SetAnimByNameFallsBackAndRestarts) {
  SpriteInstance& g = *guy_instance;
  EXPECT_FLOAT_EQ(g.SetAnimByName("IDLE", 2.0f, nullptr), 3.0f / 18.0f);
  EXPECT_EQ(g.anim, 0);
  g.frame = 2;
  g.SetAnimByName("no_such", 3.0f, nullptr);  // walk_normal is the fallback
  EXPECT_EQ(g.anim, 1);
  EXPECT_EQ(g.frame, 0);
  EXPECT_EQ(g.start_time, 3.0f);
  // Needs walk_normal to be current: direction 6 exists among its eight, but not in the two of
  // idle.
  g.SetDirectionFromVector(-1, 0);
  EXPECT_EQ(g.dir, 6);
  g.FaceTowards(5, 5, 0, 5, 5, 0);
  EXPECT_EQ(g.dir, 0);
  g.UpdateAnimNoSound(0.0f);  // now = 0 does not stamp
  EXPECT_EQ(g.CurrentAnim().last_use, 0.0f);
  g.UpdateAnimNoSound(3.5f);
  EXPECT_EQ(g.frame, 7);  // the update at 0 pulled the start back: 63 frames mod 8
  EXPECT_EQ(g.CurrentAnim().last_use, 3.5f);
}

TEST_F(SpriteInstanceTest, SoundHookIsAskedOnStartAndOnWrap) {
  static int calls = 0;
  calls = 0;
  vux::ui::SetSpriteSoundHook([](const char*, std::int32_t, const float*) {
    ++calls;
    return true;
  });
  const float position[3] = {0, 0, 0};
  guy_instance->SetAnimByName("walk_normal", 0.0f, position);
  EXPECT_EQ(guy_instance->triggered_sound, 1);
  // At 0.5 s nine frames have passed, so the frame goes from 7 to 1 and counts as a wrap. That
  // asks the hook a second time, after the one at the start.
  guy_instance->frame = 7;
  guy_instance->UpdateAnim(0.5f, position);  // wraps
  EXPECT_EQ(calls, 2);
  vux::ui::SetSpriteSoundHook(nullptr);
}

TEST(SpriteDraw, ChooseByKindAnimationAndZoom) {
  struct Case {
    int kind, anim;
    const char* name;
    bool surface;
    int zoom;
    Blitter want;
  };
  // Kind 1 goes by the surface flag and kind 5 by its animation: number 1 takes a colour blitter,
  // number 4 a shadow one unless it is named as a lightmap. That name matches whatever its case
  // but must match in full, since "lightmaps" still draws as a shadow. A shadow at zoom 3 gives
  // kNone, as does kind 11.
  const Case cases[] = {
      {1, 0, "a", true, 1, Blitter::kUi16},          {1, 0, "a", false, 1, Blitter::kUi32},
      {2, 0, "a", false, 1, Blitter::kType2},        {3, 0, "a", false, 2, Blitter::kActorSelect},
      {4, 0, "a", false, 1, Blitter::kShadow32},     {5, 1, "x", false, 2, Blitter::kUi32},
      {5, 4, "LightMap", false, 2, Blitter::kUi32},  {5, 4, "lightmaps", false, 1, Blitter::kShadow32},
      {5, 4, "x", false, 2, Blitter::kShadowZoomOut32}, {5, 4, "x", false, 3, Blitter::kNone},
      {6, 0, "a", false, 1, Blitter::kTranslucentSelect}, {12, 0, "a", false, 2, Blitter::kDepthType12ZoomOut32},
      {12, 0, "a", false, 0, Blitter::kDepthType12Unscaled32}, {11, 0, "a", false, 1, Blitter::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vux::sprite_draw::Choose({c.kind, c.anim, c.name, c.surface, c.zoom}), c.want) << c.kind << c.name;
  EXPECT_TRUE(vux::sprite_draw::HalvesDestination(Blitter::kActorSelect, 2));
  EXPECT_FALSE(vux::sprite_draw::HalvesDestination(Blitter::kActorSelect, 1));
  EXPECT_FALSE(vux::sprite_draw::IsLightmapName(nullptr));
}

TEST_F(SpriteInstanceTest, WorldDrawsWithDepthAndAdvancesOffScreen) {
  const float on_screen[3] = {10, 10, 500};
  guy_instance->DrawInWorld(renderer, world, on_screen, 1.0f);
  EXPECT_GT(OpaquePixels(), 0);
  // Depth: 500 + actor offset 100 + 8, minus 8 per row above the hotspot.
  const std::uint32_t word = renderer.scene[static_cast<std::size_t>(9 * 64 + 13)];
  // The hotspot (2, -1) puts the frame's corner at (12, 9), so index 9 * 64 + 13 is its opaque
  // pixel (1, 0). That row lies one above the hotspot: 500 + 100 + 8 - 8 = 600, read from the
  // upper 16 bits.
  EXPECT_GE(word >> 16, 600u);
  EXPECT_EQ(guy_instance->CurrentAnim().last_use, 1.0f);
  // Off screen: nothing drawn, but the frame advances.
  const std::vector<std::uint32_t> before = renderer.scene;
  const float off_screen[3] = {-1000, -1000, 500};
  // Resetting both makes the result independent of the first draw: 0.12 s at 18 a second is 2.16,
  // giving frame 2.
  guy_instance->frame = 0;
  guy_instance->start_time = 0.0f;
  guy_instance->DrawInWorld(renderer, world, off_screen, 0.12f);
  EXPECT_EQ(renderer.scene, before);
  EXPECT_EQ(guy_instance->frame, 2);
}

TEST_F(SpriteInstanceTest, DrawsCutAtEveryEdgeStayInsideTheScene) {
  // The frame is 5 x 4. At (-3, -2) the left three columns and the top two rows are cut, and at
  // (62, 46) two columns and two rows remain; the next two points cut it at the other corners. The
  // last lies wholly inside.
  const std::int32_t points[][2] = {{-3, -2}, {62, 46}, {-4, 45}, {61, -3}, {30, 20}};
  for (const auto& p : points) guy_instance->DrawClipped(renderer, p[0], p[1], 0, 1.0f);
  EXPECT_GT(OpaquePixels(), 0);
}

TEST_F(SpriteInstanceTest, TonedPaletteLastsOneDraw) {
  vux::ui::PaletteModifiers modifiers;
  vux::ui::ConstructPaletteModifiers(modifiers, pack.dir(), true);
  guy_instance->DrawClippedToned(renderer, 10, 10, 0, 1.0f, 1.5f, 0.0f);
  // The toned colours are lent to the instance for the length of the call. A pointer left behind
  // would carry the tone into the plain draw below.
  EXPECT_EQ(guy_instance->toned_palette, nullptr);
  const std::vector<std::uint32_t> toned = renderer.scene;
  renderer.scene.assign(renderer.scene.size(), 0);
  guy_instance->DrawClipped(renderer, 10, 10, 0, 1.0f);
  EXPECT_NE(renderer.scene, toned);
  // Palette 99 names no palette: nothing is drawn and nothing is toned.
  renderer.scene.assign(renderer.scene.size(), 0);
  guy_instance->palette = 99;
  guy_instance->DrawClippedToned(renderer, 10, 10, 0, 1.0f, 1.5f, 0.0f);
  EXPECT_EQ(OpaquePixels(), 0);
}

TEST_F(SpriteInstanceTest, ObserverSeesClippedDrawsOnce) {
  static int clipped = 0;
  static int plain = 0;
  clipped = plain = 0;
  static const vux::ui::SpriteObserver observer{
      nullptr, [](SpriteInstance*, std::int32_t, std::int32_t, std::uint32_t, float) { ++clipped; },
      [](SpriteInstance*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
         std::uint32_t) { ++plain; }};
  vux::ui::SetSpriteObserver(&observer);
  guy_instance->DrawClipped(renderer, 10, 10, 0, 1.0f);
  // A clipped draw is reported through its own callback and must not be counted a second time as a
  // plain one.
  EXPECT_EQ(clipped, 1);
  EXPECT_EQ(plain, 0);
  guy_instance->Draw(renderer, 10, 10, 0, 0, 5, 4, 0);
  EXPECT_EQ(plain, 1);
}

TEST(SpriteScan, HitTestAndFirstOpaque) {
  // Row 0: 5 transparent, 3 opaque (indices 1 2 3); row 1: 8 opaque shape... as indexed.
  const std::vector<std::uint8_t> frame = {0xFB, 3, 1, 2, 3, 8, 1, 1, 1, 1, 1, 1, 1, 1};
  vux::sprite_scan::Opaque o;
  ASSERT_TRUE(vux::sprite_scan::FindFirstOpaque(frame.data(), 8, 2, &o));
  // This x counts from one and is the end of the first opaque run, 5 + 3 = 8, not its start; y
  // counts from zero.
  EXPECT_EQ(o.x, 8);
  EXPECT_EQ(o.y, 0);
  struct Case {
    int x, row;
    bool want;
  };
  // Columns count from one and rows from zero: on row 0 the opaque pixels are 6 to 8, so 5 and 9
  // miss. Column 0 and row 2 lie outside the frame and give false.
  const Case cases[] = {{0, 0, false}, {1, 0, false}, {5, 0, false}, {6, 0, true},
                        {8, 0, true},  {9, 0, false}, {1, 1, true},  {1, 2, false}};
  for (const Case& c : cases)
    EXPECT_EQ(vux::sprite_scan::HitTest(frame.data(), 8, 2, c.x, c.row, false), c.want) << c.x << "," << c.row;
}

TEST_F(SpriteInstanceTest, BuildingHitTestUsesThePickAnimation) {
  SpriteInstance* house = bank.CreateInstance("house");
  // A building is tested against its pick plane: the call makes animation 2 current and stamps its
  // last use with the time given. Column 2, counted from one, is pixel 1.
  EXPECT_TRUE(house->HitTest(2, 0, 7.0f));  // fixture pixel (1, 0) is opaque
  EXPECT_EQ(house->anim, 2);
  EXPECT_EQ(house->CurrentAnim().last_use, 7.0f);
  std::int32_t x = -1;
  std::int32_t y = -1;
  EXPECT_TRUE(house->FindFirstOpaque(&x, &y));
  EXPECT_EQ(y, 0);
  bank.ReleaseInstance(house);
}

TEST(PaletteToning, PlansPickRowsWeightAndRanges) {
  using vux::palette_modifiers::MakePlan;
  EXPECT_FALSE(MakePlan(0, 0, 1.5f, 0, false).valid);
  // The arguments are tone group, palette, tone, brightness and the flag for extra ranges. For
  // palette 0 the to rows of groups 1, 2 and 3 are 1, 6 and 11, five apart. The weight is 0 at
  // tone 1 and 0.5 at tone 1.5.
  auto p = MakePlan(1, 0, 1.0f, 0.0f, false);
  EXPECT_EQ(p.from_row, 0);
  EXPECT_EQ(p.to_row, 1);
  EXPECT_FLOAT_EQ(p.weight, 0.0f);
  EXPECT_EQ(p.range_count, 3);
  p = MakePlan(2, 0, 1.5f, 0.0f, false);
  EXPECT_EQ(p.from_row, 5);
  EXPECT_EQ(p.to_row, 6);
  EXPECT_FLOAT_EQ(p.weight, 0.5f);
  p = MakePlan(3, 0, 0.5f, 0.25f, false);
  EXPECT_EQ(p.to_row, 11);
  EXPECT_FLOAT_EQ(p.weight, 0.75f);
  p = MakePlan(3, 2, 1.0f, 0.0f, true);
  ASSERT_EQ(p.range_count, 3);
  EXPECT_EQ(p.ranges[2][0], 56);
  // A plan can be valid and still have no ranges, which is not the same as group 0 having no valid
  // plan.
  p = MakePlan(4, 6, 1.0f, 0.0f, true);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.range_count, 0);
  EXPECT_EQ(MakePlan(5, 0, 1.0f, 0.0f, false).range_count, 0);
}

TEST_F(SpriteInstanceTest, TonedPaletteShowsTheToRowAtNeutralTone) {
  vux::ui::PaletteModifiers modifiers;
  vux::ui::ConstructPaletteModifiers(modifiers, pack.dir(), true);
  const auto words = vux::renderer_ops::PixelWordsFor(true);
  // At tone 1 and brightness 0 the weight is 0, so blended entries equal row 1 of the table. Rows
  // are 64 colours long, so entry 5 is at 69 and entry 45 at 109. Entries 0 and 30 lie outside the
  // blended ranges and keep the sprite's own colours.
  const std::uint16_t* toned = vux::ui::BuildTonedPalette(&modifiers, *guy_instance, 1.0f, 0.0f, words);
  ASSERT_NE(toned, nullptr);
  const auto& own = guy_instance->sprite->palettes[0];
  EXPECT_EQ(toned[0], own[0]);
  EXPECT_EQ(toned[30], own[30]);
  EXPECT_EQ(toned[5], modifiers.table[64 + 5]);
  EXPECT_EQ(toned[45], modifiers.table[64 + 45]);
  guy_instance->palette = 60;  // names no palette of this sprite
  EXPECT_EQ(vux::ui::BuildTonedPalette(&modifiers, *guy_instance, 1.0f, 0.0f, words), nullptr);
}

// An instance keeps its toned palette between draws; whatever it was made from
// changing in place (table, sprite palette, tone, pixel format) makes it anew.
TEST_F(SpriteInstanceTest, AKeptTonedPaletteFollowsEveryInput) {
  vux::ui::PaletteModifiers modifiers;
  vux::ui::ConstructPaletteModifiers(modifiers, pack.dir(), true);
  const auto words555 = vux::renderer_ops::PixelWordsFor(true);
  // Returns a copy, since the pointer leads to the palette the instance keeps and the next build
  // may overwrite it.
  const auto build = [&](float tone, const vux::renderer_ops::PixelWords& words) {
    const std::uint16_t* p = vux::ui::BuildTonedPalette(&modifiers, *guy_instance, tone, 0.0f, words);
    EXPECT_NE(p, nullptr);
    return std::vector<std::uint16_t>(p, p + 256);
  };
  // What a fresh instance of the same sprite builds from the same inputs.
  const auto fresh = [&](float tone, const vux::renderer_ops::PixelWords& words) {
    vux::ui::SpriteInstance other;
    other.sprite = guy_instance->sprite;
    const std::uint16_t* p = vux::ui::BuildTonedPalette(&modifiers, other, tone, 0.0f, words);
    return std::vector<std::uint16_t>(p, p + 256);
  };
  EXPECT_EQ(build(1.0f, words555), fresh(1.0f, words555));
  EXPECT_EQ(build(1.0f, words555), fresh(1.0f, words555));  // kept
  // Changes the entry in place, with the table's address unchanged, so noticing it takes a look at
  // the contents. XOR with a non-zero mask is sure to give another value.
  modifiers.table[64 + 5] ^= 0x1234;
  EXPECT_EQ(build(1.0f, words555)[5], modifiers.table[64 + 5]);
  auto& own = guy_instance->sprite->palettes[0];
  own[30] ^= 0x0F0F;
  EXPECT_EQ(build(1.0f, words555)[30], own[30]);
  EXPECT_EQ(build(0.5f, words555), fresh(0.5f, words555));
  const auto words565 = vux::renderer_ops::PixelWordsFor(false);
  EXPECT_EQ(build(0.5f, words565), fresh(0.5f, words565));
  // If the two formats gave equal colours, the check above could pass on a palette that had not
  // been rebuilt.
  EXPECT_NE(fresh(0.5f, words565), fresh(0.5f, words555));
  // Two tables taken in turns: each draw follows the table it is given.
  vux::ui::PaletteModifiers second = modifiers;
  for (auto& colour : second.table) colour ^= 0x0421;
  for (vux::ui::PaletteModifiers* table : {&second, &modifiers, &second}) {
    const std::uint16_t* kept = vux::ui::BuildTonedPalette(table, *guy_instance, 0.5f, 0.0f, words565);
    ASSERT_NE(kept, nullptr);
    const std::vector<std::uint16_t> kept_colours(kept, kept + 256);
    vux::ui::SpriteInstance other;
    other.sprite = guy_instance->sprite;
    const std::uint16_t* made = vux::ui::BuildTonedPalette(table, other, 0.5f, 0.0f, words565);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(kept_colours, std::vector<std::uint16_t>(made, made + 256));
  }
  EXPECT_NE(fresh(0.5f, words565), [&] {
    vux::ui::SpriteInstance other;
    other.sprite = guy_instance->sprite;
    const std::uint16_t* p = vux::ui::BuildTonedPalette(&second, other, 0.5f, 0.0f, words565);
    return std::vector<std::uint16_t>(p, p + 256);
  }());
}

// Kept palettes share the check of their source colours: each change of what
// a palette is made from, made while two instances keep palettes of the same
// source, must reach both, as a fresh instance (which keeps nothing) sees it.
TEST(PaletteToning, KeptPalettesOfOneSourceFollowEachChange) {
  vux::ui::PaletteModifiers modifiers;
  for (std::size_t i = 0; i < modifiers.table.size(); ++i) modifiers.table[i] = static_cast<std::uint16_t>(i * 37 + 5);
  const auto words = vux::renderer_ops::PixelWordsFor(true);
  vux::ui::Sprite sprite;
  sprite.kind = 3;
  sprite.tone_group = 1;
  for (int p = 0; p < 12; ++p) {
    std::vector<std::uint16_t> colours(64);
    // Palettes start 1000 apart, so choosing another one changes the colours: entry 30 is 91 in
    // palette 0 and 3091 in palette 3.
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint16_t>(p * 1000 + i * 3 + 1);
    sprite.palettes.push_back(colours);
  }
  SpriteInstance a;
  SpriteInstance b;
  a.sprite = b.sprite = &sprite;
  float tone = 0.5f;
  float brightness = 0.0f;
  unsigned extra = 0;
  const auto colours = [&](const SpriteInstance& instance) {
    const std::uint16_t* p =
        vux::ui::BuildTonedPaletteWithExtra(&modifiers, instance, tone, brightness, extra, words);
    return p != nullptr ? std::vector<std::uint16_t>(p, p + 256) : std::vector<std::uint16_t>{};
  };
  const auto fresh = [&] {
    SpriteInstance other;
    other.sprite = &sprite;
    other.palette = a.palette;
    return colours(other);
  };
  struct Change {
    const char* what;
    std::function<void()> make;
    bool shows;  // the colours differ afterwards
  };
  // The changes add up, each starting from what the ones before left, so their order matters. The
  // palette is cut to 28 colours before it grows to 256, and the table row changed last is in use
  // because of the palette, tone and group set earlier.
  const Change changes[] = {
      {"nothing", [] {}, false},
      {"a kept colour in place", [&] { sprite.palettes[0][30] ^= 0x0F0F; }, true},
      {"a colour the plan blends", [&] { sprite.palettes[0][5] ^= 0x0F0F; }, false},
      {"the palette moved with one colour changed",
       [&] {
         // The old storage is released before the new is allocated, so the address may or may not
         // be the same. The changed colour must be noticed either way.
         std::vector<std::uint16_t> moved = sprite.palettes[0];
         moved[31] ^= 0x00FF;
         sprite.palettes[0] = std::vector<std::uint16_t>();
         sprite.palettes[0] = moved;
       },
       true},
      {"the palette shortened", [&] { sprite.palettes[0].resize(28); }, true},
      {"the palette lengthened to 256 colours", [&] { sprite.palettes[0].resize(256, 0x1234); }, true},
      {"another palette of the same group", [&] { a.palette = b.palette = 3; }, true},
      {"a palette of another group", [&] { a.palette = b.palette = 11; }, true},
      {"the tone", [&] { tone = 0.25f; }, true},
      {"the tone above neutral", [&] { tone = 1.5f; }, true},
      {"the brightness", [&] { brightness = 0.5f; }, true},
      {"the extra ranges", [&] { sprite.tone_group = 3; extra = 1; }, true},
      {"the tone group", [&] { sprite.tone_group = 2; }, true},
      {"a table row in use", [&] { modifiers.table[7 * 64 + 6] ^= 0x7FFF; }, true},
  };
  std::vector<std::uint16_t> before = fresh();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(colours(a), before);
  EXPECT_EQ(colours(b), before);
  for (const Change& change : changes) {
    change.make();
    // An instance that keeps nothing gives the expected colours. After that a and b each have to
    // notice the change, though they share a source, and the second call on a checks what it has
    // kept since.
    const std::vector<std::uint16_t> now = fresh();
    ASSERT_FALSE(now.empty()) << change.what;
    // Guards the table itself: if a change that should show did not, matching palettes would say
    // nothing about rebuilding.
    EXPECT_EQ(now != before, change.shows) << change.what;
    EXPECT_EQ(colours(a), now) << change.what;
    EXPECT_EQ(colours(b), now) << change.what;
    EXPECT_EQ(colours(a), now) << change.what << " (kept)";
    before = now;
  }
  b.palette = 60;  // names no palette of the sprite
  EXPECT_TRUE(colours(b).empty());
  // Group 0 has no valid plan, so there is no palette even though a has kept one.
  sprite.tone_group = 0;
  EXPECT_TRUE(colours(a).empty());
}

// More sources than the shared copies hold at once: each kept palette still
// follows its own source after the copies started over.
TEST(PaletteToning, ManySourcesKeepTheirOwnPalettes) {
  vux::ui::PaletteModifiers modifiers;
  for (std::size_t i = 0; i < modifiers.table.size(); ++i) modifiers.table[i] = static_cast<std::uint16_t>(i * 11 + 3);
  const auto words = vux::renderer_ops::PixelWordsFor(false);
  constexpr int kSprites = 1300;
  // Sized once and not grown afterwards, so the sprite pointers held by the instances stay valid.
  std::vector<vux::ui::Sprite> sprites(kSprites);
  std::vector<SpriteInstance> instances(kSprites);
  for (int i = 0; i < kSprites; ++i) {
    sprites[i].kind = 3;
    sprites[i].tone_group = 1 + i % 3;
    sprites[i].palettes.assign(1, std::vector<std::uint16_t>(64));
    // The cast wraps at 65536, so sprite 1024 has the colours of sprite 0, since 1024 * 64 =
    // 65536; their groups still differ, 2 against 1.
    for (std::size_t c = 0; c < 64; ++c) sprites[i].palettes[0][c] = static_cast<std::uint16_t>(i * 64 + c);
    instances[i].sprite = &sprites[i];
  }
  const auto toned = [&](const SpriteInstance& instance) {
    const std::uint16_t* p = vux::ui::BuildTonedPalette(&modifiers, instance, 0.75f, 0.0f, words);
    return p != nullptr ? std::vector<std::uint16_t>(p, p + 64) : std::vector<std::uint16_t>{};
  };
  const auto fresh = [&](int i) {
    SpriteInstance other;
    other.sprite = &sprites[i];
    return toned(other);
  };
  // Round 0 makes the palettes, round 1 changes each source, and round 2 changes one in seven
  // while the others must stay right. The same XOR applied twice restores the first colours, so a
  // sprite changed in both rounds ends where it began.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kSprites; ++i) {
      if (round == 1 || (round == 2 && i % 7 == 0)) sprites[i].palettes[0][26] ^= 0x5555;
      const std::vector<std::uint16_t> want = fresh(i);
      ASSERT_EQ(toned(instances[i]), want) << "round " << round << " sprite " << i;
      if (round == 1 || (round == 2 && i % 7 == 0)) {
        EXPECT_EQ(want[26], sprites[i].palettes[0][26]);
      }
    }
  }
}

}  // namespace

namespace {

TEST_F(SpriteInstanceTest, UiSpritesLandOnTheActiveSurfaceShiftedByItsOrigin) {
  SpriteInstance* ui = bank.CreateInstance("dummy");
  const std::int32_t surface = vux::ui::renderer::CreateSurface(renderer, 20, 20);
  ASSERT_GE(surface, 0);
  std::fill(renderer.surfaces[static_cast<std::size_t>(surface)].pixels.begin(),
            renderer.surfaces[static_cast<std::size_t>(surface)].pixels.end(), 0);
  vux::ui::renderer::SetActiveSurface(renderer, surface);
  // With the origin at (4, 6), a draw at (10, 10) lands at column 6, row 4, which is index 4 * 20
  // + 6 = 86. The active surface and the flag below are both set before the draw.
  vux::ui::renderer::SetSurfaceOrigin(renderer, surface, 4, 6);
  renderer.draw_to_surface = 1;
  ui->DrawClipped(renderer, 10, 10, 0, 1.0f);
  const auto& pixels = renderer.surfaces[static_cast<std::size_t>(surface)].pixels;
  EXPECT_EQ(pixels[4 * 20 + 6], 0);  // frame pixel (0, 0) is transparent
  EXPECT_EQ(pixels[4 * 20 + 7], ui->sprite->palettes[0][1]);
  EXPECT_EQ(OpaquePixels(), 0);  // nothing went to the scene
  bank.ReleaseInstance(ui);
}

}  // namespace

namespace {

// Each kernel reads frames of its own layout only: a "pick" plane has no
// colour bytes, so a colour kernel on it would read past the frame, and a
// shape kernel would take a colour frame's bytes for run lengths.
TEST_F(SpriteInstanceTest, FramesOfTheOtherLayoutDrawNothing) {
  SpriteInstance* house = bank.CreateInstance("house");  // idle, idle, pick
  struct Case {
    int kind, anim;
    bool draws;
  };
  const Case cases[] = {
      {5, 0, true},   // colour kernel, colour frame
      {5, 2, true},   // shadow kernel, pick plane
      {1, 2, false},  // colour kernel, pick plane
      {4, 0, false},  // shadow kernel, colour frame
  };
  for (const Case& c : cases) {
    // A non-zero background that differs from pixel to pixel, so that a shadow can change it too.
    // Its depth half is 0x40, below the 0x100 passed to Draw.
    for (std::size_t i = 0; i < renderer.scene.size(); ++i) renderer.scene[i] = 0x00400000u | (i & 0x7FFFu);
    const std::vector<std::uint32_t> before = renderer.scene;
    // The kind belongs to the shared sprite, not to the instance, so it is put back to 5 after the
    // loop.
    house->sprite->kind = c.kind;
    house->anim = c.anim;
    house->frame = 0;
    house->dir = 0;
    house->Draw(renderer, 10, 10, 0, 0, house->CurrentAnim().width, house->CurrentAnim().height, 0x100);
    EXPECT_EQ(renderer.scene != before, c.draws) << "kind " << c.kind << " animation " << c.anim;
  }
  house->sprite->kind = 5;
  bank.ReleaseInstance(house);
}

TEST_F(SpriteInstanceTest, DrawOffsetsMirrorShadowsAndBuildingsInOddDirections) {
  SpriteInstance* house = bank.CreateInstance("house");  // anims 5 x 4, hotspot (2, -1)
  struct Case {
    int kind, dir;
    const char* anim_name;
    int want;
  };
  // With hotspot 2 and width 5, an unmirrored frame gives 2. Mirroring turns the hotspot over and
  // steps back by the width, -2 - 5 = -7, and 2 - 5 - 2 * 2 is the same number. Odd directions
  // mirror for kinds 4 and 5 but not for 3; direction 4 of kind 5 gives 0.
  const Case cases[] = {{5, 0, "idle", 2},  {5, 2, "idle", 2},  {5, 1, "idle", -2 - 5},
                        {5, 3, "stand", 2 - 5 - 2 * 2},         {5, 4, "idle", 0},
                        {3, 1, "idle", 2},  {4, 3, "look", 2 - 5 - 4}};
  for (const Case& c : cases) {
    house->sprite->kind = c.kind;
    house->dir = c.dir;
    house->sprite->anims[0].name = c.anim_name;
    EXPECT_EQ(house->GetDrawOffsetX(), c.want) << c.kind << " " << c.dir << " " << c.anim_name;
  }
  house->sprite->kind = 5;
  house->sprite->anims[0].name = "idle";
  house->dir = 0;
  const float position[3] = {20, 30, 0};
  // The position becomes (20, 30), the hotspot moves it to (22, 29), and the 5 x 4 size gives 27
  // and 33, so right and bottom lie one past the last pixel.
  const vux::screen::Rect rect = house->GetScreenAnchorRect(world, position);
  EXPECT_EQ(rect.left, 22);
  EXPECT_EQ(rect.top, 29);
  EXPECT_EQ(rect.right, 27);
  EXPECT_EQ(rect.bottom, 33);
  bank.ReleaseInstance(house);
}

TEST(SpriteDraw, TouchedRegionStaysInsideTheScene) {
  vux::ui::Renderer r;
  r.width = 100;
  r.height = 50;
  struct Case {
    int x, y, w, h;
    bool halved;
    int first, count;
  };
  // A region is a run of scene words: (10, 2) starts at 2 * 100 + 10 = 210. Its three rows of five
  // end at word 414, and the count of 206 reaches one further. Halving applies to the position and
  // not the size: (10, 4) becomes (5, 2) and starts at 205. The run is cut to the scene's 5000
  // words, so 4890 leaves 110, and a run wholly before the start is empty.
  const Case cases[] = {{10, 2, 5, 3, false, 210, 206},   {10, 4, 6, 4, true, 205, 307},
                        {-50, -10, 5, 3, false, 0, 0},    {90, 48, 20, 10, false, 4890, 110}};
  for (const Case& c : cases) {
    const vux::ui::Region region = vux::ui::TouchedRegion(r, c.x, c.y, c.w, c.h, c.halved);
    EXPECT_EQ(region.first, c.first) << c.x << "," << c.y;
    EXPECT_EQ(region.count, c.count) << c.x << "," << c.y;
  }
}

}  // namespace

namespace {

std::vector<std::string> g_palette_log;

TEST_F(SpriteInstanceTest, PaletteDriverRestoresTheTable) {
  vux::ui::PaletteModifiers modifiers;
  vux::ui::ConstructPaletteModifiers(modifiers, pack.dir(), true);
  const auto table = modifiers.table;
  vux::ui::RegisterPaletteDrivers();
  // The driver is given just a count, so it takes the renderer from the context; the pointer is
  // cleared before the fixture's renderer goes.
  vux::game::GetContext().renderer = &renderer;
  g_palette_log.clear();
  vux::log::SetTap([](const char* line) { g_palette_log.emplace_back(line); });
  vux::test::ExecuteCallCounterCommand("call-drive", {"ui.palette-modifiers", "300"});
  vux::log::SetTap(nullptr);
  vux::game::GetContext().renderer = nullptr;
  EXPECT_EQ(modifiers.table, table);
  EXPECT_NE(std::find(g_palette_log.begin(), g_palette_log.end(), "autotest: palette-modifiers-build-drive cases=300"),
            g_palette_log.end());
}

}  // namespace
