/*
 * Tests the harness's PNG writer and the comparison of frames with stored golden pictures. Written
 * files are checked twice, byte by byte at the start of their data and by decoding them with
 * libpng. An expected shot takes several calls: StepExpectShot asks for it, OnPresentGolden
 * delivers a frame, and StepExpectShot with the same arguments then gives the result. InitGolden
 * has to run before these and decides whether frames are compared or recorded.
 */
#include "automation/golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/os.h"
#include "harness_fixture.h"
#include "libpng_decode.h"
#include "testsupport/temp_dir.h"

namespace vux::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The IDAT chunk's data of a PNG file written by the harness.
Bytes Idat(const Bytes& file) {
  // Skips the 8-byte PNG signature. Each chunk then has a 4-byte big-endian length, a 4-byte type,
  // its data and a 4-byte checksum, hence the 12 bytes added to each length.
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::size_t length = (std::size_t{file[at]} << 24) | (std::size_t{file[at + 1]} << 16) |
                               (std::size_t{file[at + 2]} << 8) | file[at + 3];
    if (std::string(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 8)) == "IDAT") {
      return Bytes(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + length));
    }
    at += 12 + length;
  }
  return {};
}

TEST(PngWriter, WritesStoredBlocksThatLibpngReads) {
  // An empty input still needs a final block: two header bytes, the flag 01, length 0 with its
  // complement FFFF, and the Adler-32 of nothing, which is 1.
  EXPECT_EQ(StoredZlib({}), (Bytes{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}));
  // A stored block has a 16-bit length, so 65535 bytes just fit in one. One byte more needs a
  // second block, and the final flag moves from the first to the second.
  const Bytes one = StoredZlib(Bytes(65535, 7));
  EXPECT_EQ(one[2], 1);
  EXPECT_EQ(one.size(), 2u + 5 + 65535 + 4);
  const Bytes two = StoredZlib(Bytes(65536, 7));
  EXPECT_EQ(two[2], 0);
  EXPECT_EQ(two[2 + 5 + 65535], 1);
  EXPECT_EQ(two[2 + 5 + 65535 + 1], 1);  // LEN of the last block
  EXPECT_EQ(two.size(), 2u + 5 + 65535 + 5 + 1 + 4);

  struct Case {
    int width;
    int height;
    std::uint16_t pixel;
    Bytes raw_start;
  };
  // The leading 0 is the row's filter byte. A 5-bit channel of 31 becomes 255 and 1 becomes 8; the
  // top bit of 0xFC00 is ignored, leaving pure red. A row of 21845 pixels takes 1 + 3 x 21845 =
  // 65536 bytes, just over one stored block.
  const Case cases[] = {{1, 1, 0x7FFF, {0x00, 0xFF, 0xFF, 0xFF}},
                        {1, 1, 0x0421, {0x00, 0x08, 0x08, 0x08}},
                        {1, 1, 0xFC00, {0x00, 0xFF, 0x00, 0x00}},
                        {21845, 1, 0x001F, {0x00, 0x00, 0x00, 0xFF}},
                        {100, 700, 0x03E0, {0x00, 0x00, 0xFF, 0x00}}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    const std::vector<std::uint16_t> pixels(static_cast<std::size_t>(c.width) * c.height + 3, c.pixel);
    const std::string path = (dir / "p.png").string();
    ASSERT_TRUE(WritePngRgb555(path.c_str(), pixels.data(), c.width, c.height, c.width + 3 > c.width ? c.width : 0));
    Bytes file;
    std::string read_error;
    ASSERT_TRUE(os::ReadRegularFile(path, os::kPictureLimit, file, read_error)) << read_error;
    const Bytes idat = Idat(file);
    ASSERT_GE(idat.size(), 7u + c.raw_start.size());
    // The pixel data begins after 2 bytes of zlib header and 5 of block header.
    EXPECT_EQ(Bytes(idat.begin() + 7, idat.begin() + 7 + static_cast<long>(c.raw_start.size())), c.raw_start);
    int width = 0;
    int height = 0;
    Bytes rgb;
    ASSERT_TRUE(DecodeWithLibpng(path, width, height, rgb)) << c.width << "x" << c.height;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 3), Bytes(c.raw_start.begin() + 1, c.raw_start.end()));
  }
  EXPECT_FALSE(WritePngRgb555((dir / "no/such/dir.png").string().c_str(),
                              cases[0].raw_start.empty() ? nullptr : nullptr, 0, 0, 0));
}

class GoldenTest : public HarnessTest {};

TEST_F(GoldenTest, ShotNamesMustBePlainFileNames) {
  for (const char* bad : {"", "a/b", "a\\b", "..", "x..y", "tab\tname", "\xc3\xa9"}) {
    Lines().clear();
    EXPECT_FALSE(CheckShotName("expect-shot", bad)) << bad;
    EXPECT_EQ(FailureCount(), 1);
    // Sets the count back to 0, so each name is shown to cause exactly one failure.
    ResetAssertions();
  }
  EXPECT_TRUE(CheckShotName("shot", "main-menu_1.2"));
}

TEST_F(GoldenTest, RecordsSkipsComparesAndWritesTheDifference) {
  testsupport::TempDir dir;
  const std::u16string game = dir.path().u16string() + u"/";
  std::filesystem::create_directories(dir / "captures");
  std::vector<std::uint16_t> frame(4 * 3, 0x1234);
  InitGolden(game, game + u"captures\\");
  EXPECT_EQ(StepExpectShot({"menu"}), 0);
  EXPECT_TRUE(GoldenShotPending());
  OnPresentGolden(frame.data(), 4, 3, 4);
  EXPECT_NE(StepExpectShot({"menu"}), 0);
  // A missing golden picture is a skip and not a failure, but the frame is still saved so that it
  // can be looked at.
  EXPECT_EQ(LinesStarting("autotest: SKIP expect-shot menu - no golden/menu.png").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "captures/menu.png"));

  // The variable is set just around InitGolden, so the mode is fixed there and the later calls
  // record without it.
  setenv("VUX_UPDATE_GOLDEN", "1", 1);
  InitGolden(game, game + u"captures\\");
  unsetenv("VUX_UPDATE_GOLDEN");
  StepExpectShot({"menu"});
  OnPresentGolden(frame.data(), 4, 3, 4);
  StepExpectShot({"menu"});
  EXPECT_TRUE(Logged("autotest: expect-shot menu recorded 4x3 golden/"));

  InitGolden(game, game + u"captures\\");
  StepExpectShot({"menu"});
  OnPresentGolden(frame.data(), 4, 3, 4);
  StepExpectShot({"menu"});
  EXPECT_EQ(LinesStarting("autotest: PASS expect-shot menu max_err=0 mean_err=0.0000 diff_pixels=0").size(), 1u);

  // One of the twelve pixels turns white, far enough off to fail with the two numbers given, and a
  // difference picture is written.
  frame[0] = 0x7FFF;
  StepExpectShot({"menu", "8", "5"});
  OnPresentGolden(frame.data(), 4, 3, 4);
  StepExpectShot({"menu", "8", "5"});
  EXPECT_EQ(LinesStarting("autotest: FAILED expect-shot menu max_err=").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "captures/menu_diff.png"));

  StepExpectShot({"menu"});
  // 2 x 6 has as many pixels as 4 x 3, so the sides must be compared and not just the amount of
  // data.
  OnPresentGolden(frame.data(), 2, 6, 2);
  StepExpectShot({"menu"});
  EXPECT_TRUE(Logged("autotest: FAILED expect-shot menu size 2x6, golden 4x3"));

  StepExpectShot({"menu"});
  OnPresentGolden(nullptr, 0, 0, 0);
  StepExpectShot({"menu"});
  EXPECT_TRUE(Logged("autotest: FAILED expect-shot menu - no back buffer"));
}

TEST_F(GoldenTest, ANeverPresentedFrameFailsAfter600Frames) {
  testsupport::TempDir dir;
  InitGolden(dir.path().u16string() + u"/", dir.path().u16string() + u"/captures/");
  EXPECT_EQ(StepExpectShot({"late"}), 0);
  // Frames are counted but none is presented. After exactly 600 the shot still waits; the 601st
  // ends it as a failure.
  for (int i = 0; i < 600; ++i) CountFrame();
  EXPECT_EQ(StepExpectShot({"late"}), 0);
  CountFrame();
  EXPECT_NE(StepExpectShot({"late"}), 0);
  EXPECT_TRUE(Logged("autotest: FAILED expect-shot late - no frame presented within 600 frames"));
}

}  // namespace
}  // namespace vux::test
