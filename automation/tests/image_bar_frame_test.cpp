// The image-bar frame check on the demo's GUI pictures: what it reports and
// writes, that it gives the renderer back, a kept sprite instance, and what
// it does without a renderer or sprite bank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation_testsupport/demo_gui_screen.h"
#include "base/call_counter.h"
#include "harness_fixture.h"
#include "libpng_decode.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "testsupport/temp_dir.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;

constexpr char kPassLine[] =
    "autotest: gui-image-bar-frame mismatch=0 guard=1 changed=1 written=1 restored=1 leaked=0 sprite=1";

class ImageBarFrameTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    ASSERT_TRUE(RegisterGuiImageBarFrame());
    ResetCallCounters();
    previous_ = fs::current_path();
    fs::current_path(dir_.path());  // "captures" lies below the game directory
  }
  void TearDown() override {
    fs::current_path(previous_);
    HarnessTest::TearDown();
  }
  static void Drive(const char* count) { ExecuteCallCounterCommand("call-drive", {"GuiImageBarFrame", count}); }
  fs::path Png() const { return dir_ / "captures" / "gui_image_bar_frame.png"; }

  testsupport::TempDir dir_;
  fs::path previous_;
};

TEST_F(ImageBarFrameTest, WithoutARendererNothingIsDrawnAndTheCheckFails) {
  Drive("1");
  EXPECT_TRUE(Logged("autotest: FAILED counter-check GuiImageBarFrame #1: no renderer or sprite bank"));
  EXPECT_TRUE(LinesStarting("autotest: gui-image-bar-frame").empty());
  EXPECT_FALSE(fs::exists(Png()));
}

TEST_F(ImageBarFrameTest, DrawsBothImagesWritesTheSceneAndGivesTheRendererBack) {
  testing::DemoGuiScreen screen;
  const auto before = ui::SnapshotRenderer(screen.renderer());
  Drive("0");
  EXPECT_TRUE(LinesStarting("autotest: gui-image-bar-frame").empty());
  EXPECT_FALSE(fs::exists(Png()));
  for (const char* count : {"1", "2"}) {
    Lines().clear();
    Drive(count);
    EXPECT_TRUE(Logged(kPassLine)) << count;
    EXPECT_TRUE(LinesStarting("autotest: FAILED").empty()) << count;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(DecodeWithLibpng(Png().string(), width, height, rgb)) << count;
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 192);
    // The first bar (value 0, green) begins at row 25, column 12.
    const std::size_t at = (25u * 256u + 12u) * 3u;
    EXPECT_GT(rgb[at + 1], rgb[at]) << count;
  }
  const ui::Renderer& after = screen.renderer();
  EXPECT_EQ(after.scene, before->scene);
  EXPECT_EQ(after.width, before->width);
  EXPECT_EQ(after.height, before->height);
  EXPECT_EQ(after.draw_to_surface, before->draw_to_surface);
  EXPECT_EQ(after.light, before->light);
}

// A widget that keeps a sprite instance after it is gone: here the fill
// observer makes one instance at the check's first fill and keeps it.
ui::SpriteInstance* g_kept = nullptr;
void KeepOne(const ui::Renderer*, bool, const std::int32_t*, std::uint16_t) {
  ui::SpriteBank* bank = ui::GetSpriteBank();
  if (g_kept == nullptr && bank != nullptr && !bank->sprites.empty())
    g_kept = bank->CreateInstance(bank->sprites.front().name.c_str());
}

TEST_F(ImageBarFrameTest, AKeptSpriteInstanceIsALeak) {
  testing::DemoGuiScreen screen;
  static const ui::FillObserver kObserver{KeepOne};
  const ui::FillObserver* earlier = ui::GetFillObserver();
  ui::SetFillObserver(&kObserver);
  Drive("2");
  ui::SetFillObserver(earlier);
  ASSERT_NE(g_kept, nullptr);
  screen.bank().ReleaseInstance(g_kept);
  g_kept = nullptr;
  EXPECT_TRUE(Logged(
      "autotest: gui-image-bar-frame mismatch=0 guard=1 changed=1 written=1 restored=1 leaked=1 sprite=1"));
  EXPECT_TRUE(
      Logged("autotest: FAILED counter-check GuiImageBarFrame #1: pixels/depth/guards/frame PNG/sprite references"));
}

}  // namespace
}  // namespace vux::test
