/*
 * Tests a sprite bank against small packs written to a temporary directory. A test writes its
 * fixtures, points the bank and the animation loader at them, and calls Load for the headers;
 * pixels are read later, when an animation is asked for a frame. Sprites sit in name order, so the
 * indexes used below follow from the names written. The sprite cycle, the log tap and the bank
 * pointer are process-wide. Fatal paths run in a child process, whose exit code and stderr are
 * checked.
 */
#include "render/sprite_bank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "render/blit.h"
#include "render/sprite_instance.h"
#include "testsupport/temp_dir.h"

namespace {

namespace ts = vux::testsupport;
using vux::ui::Sprite;
using vux::ui::SpriteAnim;
using vux::ui::SpriteBank;
using vux::ui::SpriteInstance;

// A pack of `count` sprites "s00".. plus, unless told otherwise, "dummy".
class SpriteBankTest : public testing::Test {
 protected:
  // Has to run before Load, because it also points the bank and the animation loader at the
  // directory. The zero keeps name order and number order alike: "s03" sorts before "s11", which
  // "s3" would not. A count of 0 adds just the dummy and the configuration.
  void WritePack(int count, bool with_dummy = true) {
    for (int i = 0; i < count; ++i) {
      ts::SpriteFixture s;
      s.name = (i < 10 ? "s0" : "s") + std::to_string(i);
      ts::WriteSprite(pack, s);
    }
    if (with_dummy) {
      ts::SpriteFixture d;
      d.name = "dummy";
      d.kind = "ui";
      ts::WriteSprite(pack, d);
    }
    vux::ui::ConfigureSpriteBank(pack / "sprites");
    vux::ui::ConfigureSpriteAnimations(pack / "sprites");
  }
  // A 200 x 160 sprite of two directions, large enough to load one
  // direction at a time.
  void WriteBigSprite() {
    ts::SpriteFixture big;
    big.name = "big";
    ts::SpriteAnimFixture a;
    a.width = 200;
    a.height = 160;
    a.directions = 2;
    a.frames = 2;
    big.animations = {a};
    ts::WriteSprite(pack, big);
  }
  // UnloadStale resumes from this process-wide index, so a value left by an earlier test would
  // make it start in the middle of the bank.
  void SetUp() override { vux::game::GetContext().sprite_cycle = 0; }

  ts::TempDir dir;
  ts::FixturePack pack{dir.path()};
  SpriteBank bank;
};

// Death tests match their pattern against the child's stderr, so the log line has to be copied
// there.
void LogToStderr(const char* message) { std::fprintf(stderr, "%s\n", message); }

TEST_F(SpriteBankTest, LoadsEverySpriteInNameOrderWithItsHeaders) {
  WritePack(2);
  ASSERT_EQ(bank.Load(true), 0);
  ASSERT_EQ(bank.sprites.size(), 3u);
  EXPECT_EQ(bank.sprites[0].name, "dummy");
  EXPECT_EQ(bank.sprites[1].name, "s00");
  const Sprite& guy = bank.sprites[1];
  EXPECT_EQ(guy.kind, 3);
  ASSERT_EQ(guy.palettes.size(), 2u);
  EXPECT_EQ(guy.palettes[1].size(), 64u);
  const auto colour = ts::FixturePaletteColor(1, 5);
  // Loaded this way, colours are packed as 5-5-5: each channel loses its three low bits, then the
  // first is shifted by 10 and the second by 5. For example (255, 128, 8) becomes 31, 16, 1, which
  // is 31744 + 512 + 1 = 32257.
  EXPECT_EQ(guy.palettes[1][5], ((colour[0] >> 3) << 10) | ((colour[1] >> 3) << 5) | (colour[2] >> 3));
  ASSERT_EQ(guy.anims.size(), 1u);
  const SpriteAnim& idle = guy.anims[0];
  EXPECT_EQ(idle.name, "idle");
  EXPECT_EQ(idle.directions, 2);
  EXPECT_EQ(idle.frames_per_direction, 3);
  EXPECT_EQ(idle.hotspot_y, -1);
  EXPECT_FALSE(idle.frames_available);
  EXPECT_EQ(idle.pixel_total, 6u * 5 * 4);
}

TEST_F(SpriteBankTest, NamesFoldCaseAndUnknownNamesFallBackToDummy) {
  WritePack(12);
  bank.Load(true);
  SpriteInstance* exact = bank.CreateInstance("S03");
  // The instance keeps the spelling it was asked for, while the sprite keeps the one in the pack.
  // A name that falls back takes the dummy's name instead.
  EXPECT_EQ(exact->name, "S03");
  EXPECT_EQ(exact->sprite->name, "s03");
  EXPECT_EQ(exact->fps, 18);
  EXPECT_EQ(exact->anim_type, 0);
  SpriteInstance* unknown = bank.CreateObservedInstance("nobody");
  EXPECT_EQ(unknown->name, "dummy");
  EXPECT_EQ(unknown->sprite->name, "dummy");
  EXPECT_EQ(unknown->sprite->use_count, 1);
  EXPECT_EQ(exact->sprite->use_count, 1);
  bank.ReleaseInstance(exact);
  bank.ReleaseInstance(unknown);
  EXPECT_EQ(bank.sprites[0].use_count, 0);
  EXPECT_EQ(bank.sprites[4].use_count, 0);
}

// Find gives the first sprite whose name equals the wanted one ignoring case;
// CreateInstanceOf makes on a found sprite the instance CreateInstance makes.
TEST_F(SpriteBankTest, FindGivesTheFirstNameAlikeIgnoringCase) {
  for (const char* name : {"bar_a", "BAR_B", "bar_b", "ba_b", "", "x", "bar_ab"}) {
    Sprite sprite;
    sprite.name = name;
    bank.sprites.push_back(std::move(sprite));
  }
  // The two spellings of bar_b sit at 1 and 2, so looking for it must give 1. A mere prefix such
  // as "bar_" or a longer name such as "bar_bb" matches nothing.
  const struct {
    const char* wanted;
    int index;  // -1: none
  } cases[] = {{"bar_b", 1}, {"Bar_A", 0}, {"bar_c", -1}, {"", 4}, {"X", 5}, {"bar_", -1}, {"bar_AB", 6}, {"bar_bb", -1}};
  for (const auto& c : cases) {
    const Sprite* found = bank.Find(c.wanted);
    EXPECT_EQ(found, c.index < 0 ? nullptr : &bank.sprites[static_cast<std::size_t>(c.index)]) << c.wanted;
  }
  SpriteInstance* made = bank.CreateInstanceOf(*bank.Find("Bar_B"), "Bar_B", true);
  EXPECT_EQ(made->name, "Bar_B");
  EXPECT_EQ(made->sprite, &bank.sprites[1]);
  EXPECT_EQ(bank.sprites[1].use_count, 1);
  bank.ReleaseInstance(made);
  EXPECT_EQ(bank.sprites[1].use_count, 0);
}

TEST_F(SpriteBankTest, FramesLoadOnUseAndAreValid) {
  WritePack(1);
  bank.Load(true);
  SpriteAnim& idle = bank.sprites[1].anims[0];
  const std::uint8_t* first = idle.GetFrame(1, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(idle.whole_loaded);
  std::string error;
  // The span runs from this frame to the end of the whole buffer, since the frame's own length is
  // not known beforehand. ValidateFrame returns that length, or 0 with the reason in error.
  const std::size_t length =
      vux::blit::ValidateFrame(std::span(first, idle.whole.data() + idle.whole.size()), 5, 4,
                               vux::blit::FrameLayout::kIndexed, error);
  ASSERT_NE(length, 0u) << error;
  // Copied because Unload empties the buffer that first points into; the pointer must not be read
  // afterwards.
  const std::vector<std::uint8_t> copy(first, first + length);
  // Out-of-range frame and direction clamp to the last ones.
  EXPECT_EQ(idle.GetFrame(99, 99), idle.GetFrame(2, 1));
  // Unload and reload give the same bytes.
  idle.Unload();
  EXPECT_FALSE(idle.frames_available);
  EXPECT_TRUE(idle.whole.empty());
  const std::uint8_t* again = idle.GetFrame(1, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(again, again + length), copy);
}

TEST_F(SpriteBankTest, LargeContiguousAnimationsLoadOneDirectionAtATime) {
  WriteBigSprite();
  ts::SpriteFixture shared;
  shared.name = "shared";
  ts::SpriteAnimFixture b;
  b.unique_frames = 3;
  b.frame_map = {0, 1, 2, 0, 1, 2};  // both directions show the same frames
  shared.animations = {b};
  ts::WriteSprite(pack, shared);
  // Adds the dummy and configures the directories; the bank then holds big, dummy, shared in that
  // order.
  WritePack(0);
  bank.Load(true);
  SpriteAnim& large = bank.sprites[0].anims[0];
  EXPECT_EQ(large.pixel_total, 4u * 200 * 160);
  const std::uint8_t* frame = large.GetFrame(1, 1);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(large.whole_loaded);
  EXPECT_TRUE(large.by_direction[0].empty());
  EXPECT_FALSE(large.by_direction[1].empty());
  vux::sprite_scan::Opaque opaque;
  EXPECT_TRUE(vux::sprite_scan::FindFirstOpaque(frame, 200, 160, &opaque));
  SpriteAnim& repeated = bank.sprites[2].anims[0];
  // Six map entries over three unique frames do not form a contiguous run, so the total is 0 and
  // the animation loads whole. Frame 0 of both directions is then the same address.
  EXPECT_EQ(repeated.pixel_total, 0u);
  EXPECT_EQ(repeated.GetFrame(0, 1), repeated.GetFrame(0, 0));
  EXPECT_TRUE(repeated.whole_loaded);
}

// The decoded frame draws what the frame GetFrame hands out draws, whether the
// animation loaded whole or one direction at a time; it is made once and goes
// with Unload.
void ExpectDecodedDrawsAsFrame(SpriteAnim& anim, int frame, int direction) {
  const std::uint8_t* bytes = anim.GetFrame(frame, direction);
  ASSERT_NE(bytes, nullptr);
  const vux::blit::DecodedFrame* decoded = anim.GetDecodedFrame(frame, direction);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(anim.GetDecodedFrame(frame, direction), decoded);
  std::vector<std::uint16_t> palette(256);
  // Gives each index a different colour, such as 258 for 1 and 515 for 2, so a pixel decoded to
  // the wrong index changes the picture.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint16_t>(i * 257 + 1);
  const vux::blit::RleRect rect{anim.width, 0, 0, anim.width, anim.height, 0, 0, anim.width, anim.height};
  const std::size_t size = static_cast<std::size_t>(anim.width) * anim.height;
  std::vector<std::uint32_t> from_runs(size, 0), from_decoded(size, 0);
  vux::blit::Ui(from_runs.data(), bytes, palette.data(), rect);
  vux::blit::Ui(from_decoded.data(), *decoded, palette.data(), rect);
  EXPECT_EQ(from_runs, from_decoded) << anim.name << " frame " << frame << " direction " << direction;
  // Two blank pictures would be equal as well, so something must have been drawn.
  EXPECT_NE(from_runs, std::vector<std::uint32_t>(size, 0)) << anim.name;
  anim.Unload();
  EXPECT_TRUE(anim.decoded.empty());
}

TEST_F(SpriteBankTest, DecodedFramesMatchTheirFramesAndGoWithUnload) {
  WriteBigSprite();
  WritePack(1);
  bank.Load(true);
  ExpectDecodedDrawsAsFrame(bank.sprites[0].anims[0], 1, 1);  // one direction at a time
  ExpectDecodedDrawsAsFrame(bank.sprites[2].anims[0], 2, 1);  // whole
}

TEST_F(SpriteBankTest, HeadlessLoadsBlankFramesAndZeroPalettes) {
  WritePack(1);
  // The second true asks for the headless form: palettes keep their 64 entries but hold zeros, and
  // frames can still be read though no pixel is opaque.
  bank.Load(true, true);
  const Sprite& guy = bank.sprites[1];
  EXPECT_EQ(guy.palettes[0], std::vector<std::uint16_t>(64, 0));
  const std::uint8_t* frame = bank.sprites[1].anims[0].GetFrame(2, 1);
  vux::sprite_scan::Opaque opaque;
  EXPECT_FALSE(vux::sprite_scan::FindFirstOpaque(frame, 5, 4, &opaque));
}

TEST_F(SpriteBankTest, UnloadStaleWalksTenSpritesACall) {
  WritePack(11);  // 12 with the dummy
  bank.Load(true);
  for (Sprite& sprite : bank.sprites) sprite.anims[0].GetFrame(0, 0);
  bank.sprites[11].anims[0].last_use = 8.0f;
  // The first call looks at sprites 0 to 9 and leaves the cycle at 10. The second looks at 10 and
  // 11, reaches the end of the twelve and returns the cycle to 0. Sprite 11 was used at 8, two
  // seconds before the time given here, so it stays.
  bank.UnloadStale(10.0f);
  EXPECT_EQ(vux::game::GetContext().sprite_cycle, 10);
  EXPECT_FALSE(bank.sprites[0].anims[0].frames_available);
  EXPECT_TRUE(bank.sprites[10].anims[0].frames_available);
  bank.UnloadStale(10.0f);
  EXPECT_EQ(vux::game::GetContext().sprite_cycle, 0);
  EXPECT_FALSE(bank.sprites[10].anims[0].frames_available);
  EXPECT_TRUE(bank.sprites[11].anims[0].frames_available);  // used 2 s ago
}

TEST_F(SpriteBankTest, MissingDummyEndsTheProcess) {
  WritePack(2, false);
  bank.Load(true);
  // The threadsafe style runs this test again in a new process up to the statement, so the child
  // builds its own pack and bank.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vux::log::SetTap(LogToStderr);
        bank.CreateInstance("nobody");
      },
      testing::ExitedWithCode(1), "FatalError: sprite bank: bank has no dummy fallback");
}

TEST_F(SpriteBankTest, DamagedFramesAndUnreadableDocumentsEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WritePack(1);
  pack.Write("sprites/broken.json", std::string("{"));
  EXPECT_EXIT(
      {
        vux::log::SetTap(LogToStderr);
        bank.Load(true);
      },
      testing::ExitedWithCode(1), "FatalError: sprite bank: ");
  pack.Remove("sprites/broken.json");
  bank.Load(true);
  // A sheet that no longer decodes fails when the frames are produced.
  pack.Write("sprites/s00.idle.0.png", std::string("not a png"));
  EXPECT_EXIT(
      {
        vux::log::SetTap(LogToStderr);
        bank.sprites[1].anims[0].GetFrame(0, 0);
      },
      testing::ExitedWithCode(1), "FatalError: sprite animation: ");
}

TEST(SpriteAnimAttach, MoreThanEightDirectionsEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  vux::sprite_pack::Anim a;
  a.name = "spin";
  a.directions = 9;
  a.frames = 1;
  a.width = a.height = 1;
  a.unique_frames = 9;
  // Nine directions of one frame need nine entries, so the map agrees with the counts and the
  // direction limit is what stops the attach.
  a.frame_map = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  SpriteAnim anim;
  EXPECT_EXIT(
      {
        vux::log::SetTap(LogToStderr);
        vux::ui::AttachPackAnim(anim, a, true);
      },
      testing::ExitedWithCode(1), "FatalError: sprite animation: more than eight directions");
}

TEST(SpriteAnimAttach, BlankFramesAreOneTransparentFrame) {
  vux::sprite_pack::Anim a;
  a.name = "shadow";
  a.plane = "shadow";
  a.directions = 1;
  a.frames = 2;
  a.width = 3;
  a.height = 2;
  a.unique_frames = 2;
  a.frame_map = {0, 1};
  SpriteAnim anim;
  vux::ui::AttachPackAnim(anim, a, true);
  EXPECT_TRUE(anim.shape_only);
  const std::uint8_t* frame = anim.GetFrame(1, 0);
  EXPECT_EQ(frame, anim.GetFrame(0, 0));
  // One byte per row: 0xFD is -3 as a signed byte, a run of three transparent pixels, the full
  // width. Two rows give two bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(frame, frame + 2), (std::vector<std::uint8_t>{0xFD, 0xFD}));
}

}  // namespace

namespace {

// The tap lambdas capture nothing, so they append to this global; each test using it clears it
// first.
std::vector<std::string> g_drive_log;

TEST_F(SpriteBankTest, AnimationDriverComparesWholeAndDirectionalLoading) {
  WriteBigSprite();
  WritePack(2);
  bank.Load(true);
  // The driver reaches the bank through this pointer, which is cleared again below because the
  // fixture destroys the bank after the test.
  vux::ui::SetSpriteBank(&bank);
  vux::ui::RegisterSpriteAnimDrivers();
  g_drive_log.clear();
  vux::log::SetTap([](const char* line) { g_drive_log.emplace_back(line); });
  vux::test::ExecuteCallCounterCommand("call-drive", {"ui.sprite-anim", "1"});
  vux::log::SetTap(nullptr);
  vux::ui::SetSpriteBank(nullptr);
  ASSERT_FALSE(g_drive_log.empty());
  // big 2 x 2 frames, dummy, s00 and s01 2 x 3 each; every one contiguous.
  EXPECT_TRUE(g_drive_log[0].starts_with("autotest: sprite-anim-drive anims=4 frames=22 directional=4 assertions="))
      << g_drive_log[0];
}

}  // namespace

namespace {

TEST_F(SpriteBankTest, BankDriverChecksEverySpriteOnScratchBanks) {
  WritePack(2);
  bank.Load(true);
  vux::ui::SetSpriteBank(&bank);
  // A value other than the usual 0, so a driver that moved the process-wide cycle without
  // restoring it would show.
  vux::game::GetContext().sprite_cycle = 7;
  g_drive_log.clear();
  vux::log::SetTap([](const char* line) { g_drive_log.emplace_back(line); });
  vux::test::ExecuteCallCounterCommand("call-drive", {"ui.sprite-bank", "1"});
  vux::log::SetTap(nullptr);
  vux::ui::SetSpriteBank(nullptr);
  EXPECT_EQ(vux::game::GetContext().sprite_cycle, 7);
  EXPECT_EQ(bank.sprites[1].use_count, 0);
  ASSERT_FALSE(g_drive_log.empty());
  EXPECT_TRUE(g_drive_log[0].starts_with("autotest: sprite-bank-drive sprites=3 anims=3 instances=6 cache-pairs=3"))
      << g_drive_log[0];
}

}  // namespace
