/*
 * Checks how water frames are coded as signed run lengths, unpacked into a wet/dry mask and picked
 * by time and block. A sheet or file is first loaded into the animation, an update then unpacks
 * the frame for a given time, and mask lookups point into that unpacked frame. Tests that load
 * data share a fixture whose counting allocator shows whether the loads and the final release
 * balance. Expected figures follow from a sheet of 15 frames side by side, each 128 by 512 pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/water_anim.h"
#include "world_fixtures.h"

namespace {

using namespace vux;

// Blocks allocated and not yet released; both callbacks below change it, so it must be back at
// zero once an animation is released.
int g_live_blocks = 0;
void* CountedAllocate(std::size_t size) {
  ++g_live_blocks;
  return std::malloc(size);
}
void CountedRelease(void* p) {
  --g_live_blocks;
  std::free(p);
}
const water_anim::Allocator kCounted{CountedAllocate, CountedRelease};

// Each test gets a new fixture object and so its own animation, while the block counter is global
// and has to be reset in SetUp.
class WaterAnimTest : public ::testing::Test {
 protected:
  void SetUp() override { g_live_blocks = 0; }
  // Runs after every test, including those where a load was refused or repeated, so a block lost
  // when one sheet replaces another shows up here. The release must use the same allocator as the
  // loads, or the count would not balance.
  void TearDown() override {
    water_anim::Release(*anim, kCounted);
    EXPECT_EQ(g_live_blocks, 0);
  }
  std::unique_ptr<ui::WaterAnim> anim = std::make_unique<ui::WaterAnim>();
};

// Builds a sheet row by row from a function of whole-sheet coordinates: frame f covers x from 128
// * f to 128 * f + 127, so a sampler finds its frame with x / 128.
std::vector<std::uint8_t> Sheet(std::uint8_t (*sample)(int x, int y)) {
  std::vector<std::uint8_t> sheet(1920 * 512);
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 1920; ++x) sheet[static_cast<std::size_t>(y) * 1920 + x] = sample(x, y);
  }
  return sheet;
}

TEST(WaterAnim, FrameAtRunsAtSevenAndAHalfFramesPerSecond) {
  struct Case {
    float time;
    int frame;
  };
  // Fifteen frames at 7.5 a second repeat every 2 seconds: 1.9 s gives 14.25, so frame 14, and 2.0
  // s gives 15, which wraps to 0. Negative times keep their sign: -7.5 is cut to -7. Times too
  // large for an int, and NaN, are expected to give -8, the remainder of the lowest 32-bit int
  // divided by 15.
  const Case cases[] = {{0.0f, 0},   {1.9f, 14},  {2.0f, 0},    {-1.0f, -7}, {0.14f, 1},
                        {1e10f, -8}, {-1e10f, -8}, {std::numeric_limits<float>::quiet_NaN(), -8}};
  for (const Case& c : cases) EXPECT_EQ(water_anim::FrameAt(c.time), c.frame) << c.time;
}

TEST_F(WaterAnimTest, AnAllDrySheetCodesEachFrameAsFullRunsAndARest) {
  ASSERT_TRUE(water_anim::LoadSheet(*anim, Sheet([](int, int) -> std::uint8_t { return 0; }), kCounted));
  EXPECT_EQ(anim->loaded, 1);
  for (int f = 0; f < 15; ++f) {
    // A frame has 128 * 512 = 65536 pixels: 516 runs of 127 cover 65532, and a last run of 4 makes
    // 517. Dry runs are stored as negative lengths.
    ASSERT_EQ(anim->frame_run_counts[f], 517) << f;
    EXPECT_EQ(anim->frame_offsets[f], 517 * f);
    const std::uint8_t* runs = anim->data + anim->frame_offsets[f];
    for (int i = 0; i < 516; ++i) ASSERT_EQ(static_cast<std::int8_t>(runs[i]), -127) << f << " run " << i;
    EXPECT_EQ(static_cast<std::int8_t>(runs[516]), -4);
  }
}

// A run ends at 127 pixels even where the next pixel is alike, at every
// change, and not at a row's end; frame 2 is wet but for one pixel of row 1
// and three of row 2.
TEST_F(WaterAnimTest, RunsEndAtTheirLongestAndAtEveryChangeButNotAtRowEnds) {
  std::vector<std::uint8_t> sheet = Sheet([](int x, int y) -> std::uint8_t {
    if (x / 128 != 2) return 0;
    const int column = x % 128;
    return (y == 1 && column == 0) || (y == 2 && column >= 5 && column < 8) ? 0 : 1;
  });
  const auto expect_pattern = [&] {
    // The first six runs cover 264 pixels: 127 + 1 for row 0, the dry pixel, 127 + 5 across the
    // end of row 1, and the three dry ones. The remaining 65272 wet pixels take 513 runs of 127
    // and one of 121, so 6 + 514 = 520.
    ASSERT_EQ(anim->frame_run_counts[2], 520);
    const std::uint8_t* runs = anim->data + anim->frame_offsets[2];
    const int first[] = {127, 1, -1, 127, 5, -3, 127, 127};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<std::int8_t>(runs[i]), first[i]) << "run " << i;
    for (int i = 8; i < 519; ++i) ASSERT_EQ(static_cast<std::int8_t>(runs[i]), 127) << "run " << i;
    EXPECT_EQ(static_cast<std::int8_t>(runs[519]), 121);
    EXPECT_EQ(anim->frame_run_counts[3], 517);
  };
  ASSERT_TRUE(water_anim::LoadSheet(*anim, sheet, kCounted));
  expect_pattern();
  // Loaded again after one pixel changed, the sheet's runs follow the change.
  sheet[300 * 1920 + 2 * 128 + 64] = 0;
  ASSERT_TRUE(water_anim::LoadSheet(*anim, sheet, kCounted));
  // The dry pixel splits the long wet stretch into 38200 and 27071 pixels, which take 301 and 214
  // runs. With its own run and the six at the start that makes 522.
  EXPECT_EQ(anim->frame_run_counts[2], 522);
  sheet[300 * 1920 + 2 * 128 + 64] = 1;
  ASSERT_TRUE(water_anim::LoadSheet(*anim, sheet, kCounted));
  expect_pattern();
}

TEST_F(WaterAnimTest, UnpackedFramesShowTheirStripOfTheSheet) {
  ASSERT_TRUE(water_anim::LoadSheet(*anim, Sheet(testsupport::FixtureWaterSample), kCounted));
  for (int f : {0, 1, 14}) {
    // The extra 0.01 s puts the time just inside frame f, so rounding in the division can't land
    // it on the frame before.
    ASSERT_TRUE(water_anim::Update(*anim, static_cast<float>(f) / 7.5f + 0.01f));
    EXPECT_EQ(anim->current_frame, f);
    for (int y = 0; y < 512; ++y) {
      for (int x = 0; x < 128; ++x) {
        const int expected = testsupport::FixtureWaterSample(128 * f + x, y) != 0 ? 1 : 0;
        ASSERT_EQ(anim->mask[y * 128 + x], expected) << f << " " << x << "," << y;
      }
    }
  }
  EXPECT_FALSE(water_anim::Update(*anim, 14.0f / 7.5f + 0.02f));  // the same frame again
  // A negative time gives a negative frame number, which must leave the unpacked frame as it was.
  EXPECT_FALSE(water_anim::Update(*anim, -1.0f));
  EXPECT_EQ(anim->current_frame, 14);
}

TEST_F(WaterAnimTest, BlocksTakeTheQuarterOfTheirParity) {
  EXPECT_EQ(water_anim::GetMask(*anim, 0, 0), nullptr);  // not loaded
  ASSERT_TRUE(water_anim::LoadSheet(*anim, Sheet([](int, int) -> std::uint8_t { return 1; }), kCounted));
  const std::uint8_t* base = anim->mask;
  // The 128 by 512 mask holds four 128 by 128 quarters of 16384 bytes. The lowest bit of the first
  // coordinate adds one quarter and that of the second adds two, so block (3, 5) takes quarter 1 +
  // 2 = 3, at 49152.
  EXPECT_EQ(water_anim::GetMask(*anim, 0, 0), base);
  EXPECT_EQ(water_anim::GetMask(*anim, 1, 0), base + 16384);
  EXPECT_EQ(water_anim::GetMask(*anim, 0, 1), base + 32768);
  EXPECT_EQ(water_anim::GetMask(*anim, 3, 5), base + 49152);
  EXPECT_EQ(water_anim::BlockMask(anim.get(), 1, 1, 1), base + 49152);
  EXPECT_EQ(water_anim::BlockMask(anim.get(), 1, 1, 0), nullptr);
  EXPECT_EQ(water_anim::BlockMask(nullptr, 1, 1, 1), nullptr);
  // Disabling hides the mask from both lookups although the sheet is still loaded.
  water_anim::SetEnabled(*anim, 0);
  EXPECT_EQ(water_anim::BlockMask(anim.get(), 1, 1, 1), nullptr);
  EXPECT_EQ(water_anim::GetMask(*anim, 0, 0), nullptr);
}

TEST_F(WaterAnimTest, ASheetOfTheWrongSizeIsRefused) {
  EXPECT_FALSE(water_anim::LoadSheet(*anim, std::vector<std::uint8_t>(1920 * 511), kCounted));
  EXPECT_EQ(anim->loaded, 0);
}

// A file of the given length field, offsets and counts (all frames alike) and data.
std::vector<std::uint8_t> AnimFile(std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                                   const std::vector<std::uint8_t>& data) {
  // The header is 124 bytes: the length, 15 offsets from byte 4 and 15 counts from byte 64.
  // Offsets count from the start of the run data, not of the file.
  std::vector<std::uint8_t> bytes;
  testsupport::PutLE32(bytes, 0, length);
  for (int i = 0; i < 15; ++i) {
    testsupport::PutLE32(bytes, 4 + 4 * i, offset);
    testsupport::PutLE32(bytes, 64 + 4 * i, count);
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

TEST_F(WaterAnimTest, LoadsAFileWhoseFieldsFitItsData) {
  testsupport::TempDir tmp;
  const std::vector<std::uint8_t> runs = {0x05, 0xFD, 0x7F};  // 5 wet, 3 dry, 127 wet
  const auto path = tmp.Write("WaterAnim1.bin", AnimFile(3, 0, 3, runs));
  std::uint32_t length = 0;
  ASSERT_TRUE(water_anim::Load(*anim, path.c_str(), kCounted, &length));
  EXPECT_EQ(length, 3u);
  ASSERT_TRUE(water_anim::Update(*anim, 0.0f));
  // The runs fill pixels 0 to 4 wet, 5 to 7 dry and 8 to 134 wet, so these checks sit on the edges
  // of the runs.
  EXPECT_EQ(anim->mask[4], 1);
  EXPECT_EQ(anim->mask[5], 0);
  EXPECT_EQ(anim->mask[8], 1);
  EXPECT_EQ(anim->mask[134], 1);
  // The name is matched without ASCII case, as paths from the game's data are.
  EXPECT_TRUE(water_anim::Load(*anim, (tmp / "wateranim1.BIN").c_str(), kCounted, nullptr));
}

TEST_F(WaterAnimTest, RefusesFilesWhoseFieldsDoNotFit) {
  testsupport::TempDir tmp;
  std::vector<std::uint8_t> too_many_runs(600, 0x7F);  // 76,200 mask bytes
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"shorter than the header", std::vector<std::uint8_t>(100, 0)},
      {"one byte short of L", AnimFile(4, 0, 1, {1, 2, 3})},
      {"one byte beyond L", AnimFile(2, 0, 1, {1, 2, 3})},
      {"L of 4 GB", AnimFile(0xFFFFFFFFu, 0, 1, {1, 2, 3})},
      {"runs past the data", AnimFile(3, 1, 3, {1, 2, 3})},
      {"an offset beyond the data", AnimFile(3, 0xFFFFFFF0u, 0x20, {1, 2, 3})},
      {"runs covering more than the mask", AnimFile(600, 0, 600, too_many_runs)},
  };
  for (const Case& c : cases) {
    // A good sheet is loaded before each bad file, so the checks below show that a refused load
    // also drops what was there before.
    ASSERT_TRUE(water_anim::LoadSheet(*anim, Sheet([](int, int) -> std::uint8_t { return 0; }), kCounted));
    const auto path = tmp.Write("bad.bin", c.bytes);
    EXPECT_FALSE(water_anim::Load(*anim, path.c_str(), kCounted, nullptr)) << c.what;
    EXPECT_EQ(anim->loaded, 0) << c.what;
    EXPECT_EQ(anim->data, nullptr) << c.what;
    EXPECT_FALSE(water_anim::Update(*anim, 0.5f)) << c.what;
  }
  EXPECT_FALSE(water_anim::Load(*anim, (tmp / "missing.bin").c_str(), kCounted, nullptr));
  EXPECT_EQ(anim->loaded, 0);
}

// A right edge of 0 means no corner was given: both edges then come from the image size, 5 + 128 =
// 133 and 6 + 64 = 70, and the bottom of 9 is ignored.
TEST(WaterAnim, StartRectTakesTheImageSizeUnlessGivenACorner) {
  const auto r = water_anim::StartRect({5, 6, 0, 9}, 128, 64);
  EXPECT_EQ(r.right, 133u);
  EXPECT_EQ(r.bottom, 70u);
  const auto s = water_anim::StartRect({5, 6, 7, 9}, 128, 64);
  EXPECT_EQ(s.right, 7u);
  EXPECT_EQ(s.bottom, 9u);
}

TEST_F(WaterAnimTest, LoadsThePacksSheetOrStopsWithTheNameAndReason) {
  testsupport::TempDir tmp;
  testsupport::FixturePack pack(tmp.path());
  testsupport::MapFixture map;
  map.pictures = false;
  testsupport::WriteMap(pack, map);
  map::SetPackDirectory(tmp.path().u16string());
  EXPECT_TRUE(water_anim::LoadPackSheet(*anim, "Data\\WaterAnims\\WaterAnim2.bin", kCounted));
  EXPECT_EQ(anim->loaded, 1);

  // While this is in scope a fatal error arrives as an exception, so the test can read its message
  // instead of ending the program.
  world_test::TrapFatalErrors trap;
  try {
    water_anim::LoadPackSheet(*anim, "Data\\WaterAnims\\WaterAnim9.bin", kCounted);
    FAIL() << "no fatal error";
  } catch (const world_test::FatalErrorSeen& e) {
    const std::string message = e.what();
    // A search from position 0 that returns 0 means the message starts with this text; the reason
    // after it must name the picture, a .png, though the request was for a .bin.
    EXPECT_EQ(message.rfind("Couldn't load the water animation Data\\WaterAnims\\WaterAnim9.bin. ", 0), 0u) << message;
    EXPECT_NE(message.find("9.png"), std::string::npos) << message;
  }
  EXPECT_EQ(anim->loaded, 0);
}

}  // namespace
