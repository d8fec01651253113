/*
 * Checks the UI image loader and the 16-bit palette conversion with small hand-made pictures. A
 * path that maps into the packs must be found there or the game ends. Other paths are read from
 * the game directory, where a failure gives null, a log line and a remembered file name.
 * BuildPalette16 quotes that name when it is handed no image. The last test runs two image
 * routines through the call counter and compares their digests.
 */
#include "render/ui_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "game/fatal_error.h"
#include "game_dir.h"
#include "content_testsupport/fixture_pack.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

namespace images = vux::ui::images;
using vux::render_test::GameDir;
using vux::render_test::LogLines;

std::string g_fatal;
void ThrowOnFatal(const char* message) {
  g_fatal = message;
  throw std::runtime_error(message);
}

class UiImagesTest : public testing::Test {
 protected:
  void SetUp() override { vux::game::SetFatalErrorTrap(ThrowOnFatal); }
  void TearDown() override { vux::game::SetFatalErrorTrap(nullptr); }
  GameDir game{false};
};

// An 8-bit palette TGA of 2 x 2, rows stored bottom first.
std::vector<std::uint8_t> Tga() {
  std::vector<std::uint8_t> bytes = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0};
  for (int i = 0; i < 256; ++i) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), 0, 0});
  // The bottom row, 3 and 4, goes first, so a loader that returns the top row first yields 1, 2,
  // 3, 4.
  bytes.insert(bytes.end(), {3, 4, 1, 2});
  return bytes;
}

TEST_F(UiImagesTest, MappedPathLoadsThePackPngModLayerFirst) {
  const std::vector<std::uint8_t> pack_pixels = {9, 9, 9, 9};
  const std::vector<std::uint8_t> mod_pixels = {1, 2, 3, 4};
  const std::vector<std::uint8_t> palette = {10, 20, 30, 40, 50, 60};
  vux::testsupport::WriteFile("packs/base/images/screens/title.png",
                              vux::testsupport::EncodePng(2, 2, 3, 8, pack_pixels, palette));
  auto image = images::LoadTga("Data\\Screens\\TITLE.tga");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->bits_per_pixel, 8);
  EXPECT_EQ(image->pixels, pack_pixels);
  ASSERT_EQ(image->palette.size(), 768u);
  // The PNG holds two colours of three bytes, so index 3 is the first component of the second one,
  // 40. The loaded palette is filled out to 256 entries.
  EXPECT_EQ(image->palette[3], 40);
  vux::testsupport::WriteFile("mod/images/screens/title.png",
                              vux::testsupport::EncodePng(2, 2, 3, 8, mod_pixels, palette));
  // The mod file appears only after the first load, so this call must look at the disk again and
  // not reuse the earlier image.
  EXPECT_EQ(images::LoadTga("Data\\Screens\\TITLE.tga")->pixels, mod_pixels);
}

TEST_F(UiImagesTest, MappedPathMissingFromThePackEndsTheGame) {
  // The mapping drops the leading dot step and keeps just the number from the file name:
  // wibble_03.tif becomes haze/3.png.
  EXPECT_THROW(images::LoadTiff(".\\Data\\Haze\\wibble_03.tif"), std::runtime_error);
  EXPECT_NE(g_fatal.find("Cannot load packs/base/images/haze/3.png: "), std::string::npos) << g_fatal;
  EXPECT_NE(g_fatal.find(". Import the game data again"), std::string::npos);
}

TEST_F(UiImagesTest, FallbackReadsOnlyInsideTheGameDirectory) {
  vux::testsupport::WriteFile("Data/Misc/Logo.TGA", Tga());
  auto image = images::LoadTga("data\\misc\\logo.tga");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // The same file reached through a path that leaves the game directory is refused.
  vux::testsupport::TempDir outside;
  vux::testsupport::WriteFile(outside / "logo.tga", Tga());
  const std::string absolute = (outside / "logo.tga").string();
  const std::string escaping = "../" + outside.path().filename().string() + "/logo.tga";
  // The third path leads back to the valid Logo.TGA inside the game directory, yet it is refused
  // as well because of its ".." step.
  for (const std::string& path : {absolute, escaping, std::string("Data/../Data/Misc/Logo.TGA")}) {
    LogLines log;
    EXPECT_EQ(images::LoadTga(path.c_str()), nullptr) << path;
    EXPECT_TRUE(log.Has("image: cannot load " + path));
    EXPECT_EQ(images::LastMissingFile(), path);
  }
}

TEST_F(UiImagesTest, MissingOrBrokenFallbackGivesNullAndNamesItLater) {
  vux::testsupport::WriteFile("empty.tga", "");
  vux::testsupport::WriteFile("broken.tga", "not a picture");
  for (const char* path : {"nothing/here.tga", "empty.tga", "broken.tga"}) {
    // Each path gets a fresh capture, since the comparison below demands exactly one line.
    LogLines log;
    EXPECT_EQ(images::LoadTga(path), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("image: cannot load ") + path});
  }
  EXPECT_THROW(images::BuildPalette16(nullptr, true), std::runtime_error);
  // Names the last path of the loop above, so reordering that list changes this text.
  EXPECT_EQ(g_fatal, "Cannot build palette: no image; last missing file: broken.tga");
}

TEST_F(UiImagesTest, PaletteConversionAndRecords) {
  images::UiImage plain;
  ASSERT_TRUE(images::Construct(plain, 3, 2, 8, false));
  images::BuildPalette16(&plain, true);
  EXPECT_EQ(plain.palette16, std::vector<std::uint16_t>(256, 0));
  images::UiImage paletted;
  ASSERT_TRUE(images::Construct(paletted, 1, 1, 8, true));
  paletted.palette[0] = 255;
  paletted.palette[1] = 255;
  paletted.palette[2] = 255;
  images::BuildPalette16(&paletted, true);
  // White with the flag set fills three five-bit fields with 31 each, which makes 0x7FFF; without
  // it all sixteen bits are used.
  EXPECT_EQ(paletted.palette16[0], 0x7FFF);
  images::BuildPalette16(&paletted, false);
  EXPECT_EQ(paletted.palette16[0], 0xFFFF);

  images::UiImage wide;
  ASSERT_TRUE(images::Construct(wide, 4, 3, 16, false));
  EXPECT_EQ(wide.storage16.size(), 12u);
  // The 4 x 3 picture takes 12 sixteen-bit values, which Read hands out as bytes, two per pixel.
  EXPECT_EQ(images::Read(&wide).pixels.size(), 24u);
  images::Destruct(wide);
  EXPECT_TRUE(wide.storage16.empty());
  EXPECT_FALSE(images::Construct(wide, 0, 3, 8, false));
  EXPECT_FALSE(images::Construct(wide, 3, 3, 12, false));
  EXPECT_EQ(images::Read(nullptr).width, 0);
}

TEST(UiImagesNoFailure, BuildPaletteBeforeAnyFailureNamesNone) {
  // Re-runs the program for this test alone, so that no earlier test left a
  // missing file behind.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so its trap does not reach other tests. That trap
  // returns instead of throwing, and exit code 1 comes from the fatal path that continues after
  // it.
  EXPECT_EXIT(
      {
        vux::game::SetFatalErrorTrap([](const char* message) {
          std::fprintf(stderr, "%s\n", message);
          std::fflush(stderr);
        });
        images::BuildPalette16(nullptr, true);
      },
      testing::ExitedWithCode(1), "last missing file: \\(none\\)");
}

// Both image drivers: count 0 logs the digest of nothing, every run starts
// from its seed, and each case counts one call.
TEST(UiImageDrivers, DigestsRepeatAndCountOneCallPerCase) {
  ASSERT_TRUE(images::RegisterDrivers());
  vux::testsupport::LogCapture log;
  for (const std::string kind : {"chain", "palette"}) {
    const std::string counter =
        kind == "chain" ? "ui.image-build-half-size-chain" : "ui.image-build-palette16";
    // Runs one driver and returns its first log line, the digest. The log is cleared first so that
    // lines from an earlier run can't satisfy the check or be returned.
    const auto drive = [&](int count) {
      log.Clear();
      EXPECT_TRUE(vux::test::ExecuteCallCounterCommand("call-drive", {counter, std::to_string(count)}));
      EXPECT_TRUE(log.Holds("autotest: call-drive " + counter + " " + std::to_string(count) +
                            " calls-delta=" + std::to_string(count)))
          << kind;
      // A failed EXPECT does not leave the lambda, so an empty log has to be handled before
      // front() is called.
      return log.lines().empty() ? std::string() : log.lines().front();
    };
    EXPECT_EQ(drive(0), "autotest: image-scale-drive " + kind + " hash=1744309299");
    const std::string first = drive(40);
    EXPECT_EQ(drive(40), first);
    // One more case must change the digest, which shows that the equal results above do not come
    // from a constant.
    EXPECT_NE(drive(41), first);
  }
}

}  // namespace
