/*
 * Checks how 16-bit pixels become numbered JPEG files. The plain tests feed small hand-made inputs
 * to the naming, widening and writing helpers, while the fixture tests go through a headless 64 x
 * 48 renderer and look at the file it leaves behind. A capture is armed by setting a path and a
 * request flag on the renderer; handling the request clears the flag, whether or not a file was
 * written.
 */
#include "render/renderer_jpeg.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game_dir.h"
#include "render/renderer.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::render_test::GameDir;
using vux::render_test::LogLines;
namespace jpeg = vux::renderer_jpeg;

// The next number is one more than the highest found, whatever the order or letter case of the
// names. A usual name has 27 characters: 19 of prefix, four digits and four of extension.
TEST(RendererJpeg, NextPhotoName) {
  struct Case {
    std::vector<std::string> names;
    const char* next;
  };
  const std::vector<Case> cases = {
      {{}, "Mirtavale_Snapshot_0000.jpg"},
      {{"MIRTAVALE_SNAPSHOT_0041.JPG", "mirtavale_snapshot_0007.jpg"}, "Mirtavale_Snapshot_0042.jpg"},
      {{"mirtavale_snapshot_12345.jpg"}, "Mirtavale_Snapshot_0000.jpg"},  // 28 characters: ignored
      {{"Mirtavale_Snapshot_9999.jpg"}, "Mirtavale_Snapshot_10000.jpg"},
      {{"Mirtavale_Snapshot_0005.png", "snapshot_0009.jpg"}, "Mirtavale_Snapshot_0000.jpg"},
      {{"Mirtavale_Snapshot_x.jpg"}, "Mirtavale_Snapshot_0001.jpg"},  // a matching name without digits is 0
      {{"Mirtavale_Snapshot_0003.jpg", "Mirtavale_Snapshot_0001.jpg"}, "Mirtavale_Snapshot_0004.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(jpeg::NextPhotoName(c.names), c.next);
}

TEST(RendererJpeg, ToRgbWidensChannelsAndRefusesBadSizes) {
  const std::vector<std::uint16_t> px = {0x7FFF, 0x0421, 0x7C00, 0x9999};
  // A 5-bit channel widens by repeating its top bits, so 31 becomes 255 and 1 becomes 8.
  EXPECT_EQ(jpeg::ToRgb(px.data(), 4, 2, 1, true), (std::vector<std::uint8_t>{255, 255, 255, 8, 8, 8}));
  // Read as 5-6-5, 0x7FFF has a red of 15, which gives 15 * 8 + 3 = 123; green and blue are full.
  EXPECT_EQ(jpeg::ToRgb(px.data(), 4, 1, 1, false), (std::vector<std::uint8_t>{123, 255, 255}));
  // The stride skips the rest of each source row.
  EXPECT_EQ(jpeg::ToRgb(px.data(), 2, 1, 2, true), (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0}));
  EXPECT_TRUE(jpeg::ToRgb(nullptr, 4, 1, 1, true).empty());
  // A stride of 1 cannot hold a row of 2 pixels.
  EXPECT_TRUE(jpeg::ToRgb(px.data(), 1, 2, 1, true).empty());
  // JPEG stores each dimension in 16 bits, so 65536 is one too many. The buffer holds four pixels,
  // so the refusal has to come before any read.
  EXPECT_TRUE(jpeg::ToRgb(px.data(), 70000, 65536, 1, true).empty());
  // Each side fits a JPEG, but 40000 * 40000 * 3 is 4.8 billion bytes, more than 32 bits can
  // count.
  EXPECT_TRUE(jpeg::ToRgb(px.data(), 40000, 40000, 40000, true).empty());
  EXPECT_TRUE(jpeg::ToRgb(px.data(), 4, 0, 1, true).empty());
}

TEST(RendererJpeg, WriteBgrClampsQualityAndRefusesBadInput) {
  vux::testsupport::TempDir dir;
  std::vector<std::uint8_t> bgr(16 * 8 * 3);
  // The product wraps at 256 and gives a busy pattern, so that different qualities would not
  // encode to the same bytes by chance.
  for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<std::uint8_t>(i * 13);
  const std::string low = (dir / "low.jpg").string(), q1 = (dir / "q1.jpg").string();
  const std::string high = (dir / "high.jpg").string(), q100 = (dir / "q100.jpg").string();
  ASSERT_TRUE(jpeg::WriteBgr(low.c_str(), bgr.data(), 16, 8, 0));
  ASSERT_TRUE(jpeg::WriteBgr(q1.c_str(), bgr.data(), 16, 8, 1));
  ASSERT_TRUE(jpeg::WriteBgr(high.c_str(), bgr.data(), 16, 8, 150));
  ASSERT_TRUE(jpeg::WriteBgr(q100.c_str(), bgr.data(), 16, 8, 100));
  // Equal bytes show that quality 0 is raised to 1 and 150 is lowered to 100.
  EXPECT_EQ(vux::testsupport::ReadFile(low), vux::testsupport::ReadFile(q1));
  EXPECT_EQ(vux::testsupport::ReadFile(high), vux::testsupport::ReadFile(q100));
  EXPECT_FALSE(jpeg::WriteBgr(nullptr, bgr.data(), 16, 8, 80));
  EXPECT_FALSE(jpeg::WriteBgr("", bgr.data(), 16, 8, 80));
  EXPECT_FALSE(jpeg::WriteBgr(low.c_str(), nullptr, 16, 8, 80));
  EXPECT_FALSE(jpeg::WriteBgr(low.c_str(), bgr.data(), 0, 8, 80));
  EXPECT_FALSE(jpeg::WriteBgr(low.c_str(), bgr.data(), 65536, 8, 80));
}

class PhotoTest : public testing::Test {
 protected:
  void SetUp() override {
    vux::ui::ConstructRenderer(r, nullptr, 64, 48, 1, {true, nullptr, nullptr});
    surface = vux::ui::renderer::CreateSurface(r, 40, 30);
    auto& px = r.surfaces[static_cast<std::size_t>(surface)].pixels;
    // Left half pure red, right half pure blue in 5-5-5, so a swap of channels or sides shows in
    // the decoded photo.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) px[static_cast<std::size_t>(y * 40 + x)] = x < 20 ? 0x7C00 : 0x001F;
  }
  // Declared before the renderer, so it is constructed first and destroyed last.
  GameDir game;
  vux::ui::Renderer r;
  int surface = -1;
};

TEST_F(PhotoTest, SavesTheNextNumberedPhotoAsAJpeg) {
  fs::create_directories("photos");
  vux::testsupport::WriteFile("photos/MIRTAVALE_SNAPSHOT_0041.JPG", "old");
  const std::string path = vux::ui::PhotoAlbumSavePhotoFile(r, surface);
  EXPECT_EQ(path, "photos/Mirtavale_Snapshot_0042.jpg");
  const std::vector<std::uint8_t> bytes = vux::testsupport::ReadFileBytes("photos/Mirtavale_Snapshot_0042.jpg");
  ASSERT_GE(bytes.size(), 2u);
  // FF D8 is the marker that opens every JPEG stream.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  int w = 0, h = 0, n = 0;
  stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 3);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  // JPEG is lossy, so the channel is only required to be bright. Columns 5 and 35 lie well away
  // from the colour edge at 20, where blurring is strongest.
  EXPECT_GT(decoded[(15 * 40 + 5) * 3], 200);      // red half
  EXPECT_GT(decoded[(15 * 40 + 35) * 3 + 2], 200);  // blue half
  stbi_image_free(decoded);
}

TEST_F(PhotoTest, MissingPhotoDirectoryWritesNothing) {
  LogLines log;
  // A missing directory counts as one without photos, so number 0000 is tried; the failed write is
  // reported as an empty path.
  EXPECT_EQ(vux::ui::PhotoAlbumSavePhotoFile(r, surface), "");
  EXPECT_TRUE(log.Has("JPEG write failed: photos/Mirtavale_Snapshot_0000.jpg"));
}

TEST_F(PhotoTest, CaptureRectanglesMustLieInsideTheSurface) {
  LogLines log;
  struct Case {
    vux::screen::Rect rect;
    bool written;
  };
  // Right and bottom are exclusive: 64 and 48 are still allowed, 65 and 49 are not. The third
  // rectangle has no width.
  for (const Case& c : {Case{{0, 0, 65, 48}, false}, Case{{-1, 0, 10, 10}, false}, Case{{5, 5, 5, 9}, false},
                        Case{{0, 40, 64, 49}, false}, Case{{10, 10, 64, 48}, true}}) {
    // Removing the last file keeps one case from passing on another's output.
    fs::remove("shot.jpg");
    r.capture_path = "shot.jpg";
    r.capture_requested = 1;
    vux::ui::renderer::CaptureRectToJpeg(r, c.rect);
    EXPECT_EQ(fs::exists("shot.jpg"), c.written);
    EXPECT_EQ(r.capture_requested, 0);
  }
  EXPECT_TRUE(log.lines().size() == 0 || log.lines().back().find("JPEG") == std::string::npos);
}

TEST_F(PhotoTest, PresentWritesARequestedCapture) {
  r.capture_path = "frame.jpg";
  r.capture_requested = 1;
  // The renderer is headless here, so a capture does not depend on a frame being shown.
  vux::ui::renderer::Present(r);
  EXPECT_TRUE(fs::exists("frame.jpg"));
  EXPECT_EQ(r.capture_requested, 0);
}

}  // namespace
