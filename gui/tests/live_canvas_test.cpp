/*
 * Checks sprite ownership and drawing on the live canvas, the facing of a tab button and the
 * lookup of text slots. Ownership is read from the bank's use counts, and an observer logs clipped
 * draws with the direction the instance had at that moment. The fixture loads the bank before any
 * canvas or tab asks it for sprites.
 */
#include "gui/live_canvas.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/containers.h"
#include "gui_fixture.h"
#include "render/sprite_instance.h"

namespace {

using vux::gui::testing::GuiTest;
namespace gc = vux::gui_canvas;

// Compares names exactly. -1 means the bank has no such sprite, which differs from 0, a sprite
// nobody uses.
int UseCount(const vux::ui::SpriteBank& bank, const char* name) {
  for (const vux::ui::Sprite& sprite : bank.sprites)
    if (sprite.name == name) return sprite.use_count;
  return -1;
}

struct Clipped {
  int x, y, dir;
  unsigned depth;
};
std::vector<Clipped> g_clipped;
void RecordClipped(vux::ui::SpriteInstance* instance, std::int32_t x, std::int32_t y, std::uint32_t depth, float) {
  // The direction is copied now, because the same instance can be turned before a later draw.
  g_clipped.push_back({x, y, instance->dir, depth});
}
const vux::ui::SpriteObserver kObserver{nullptr, RecordClipped, nullptr};

class LiveCanvasTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    LoadBank({{"icon", 40, 30, 1}, {"tab", 30, 12, 2}});
    UseSurface(800, 600);
    g_clipped.clear();
    vux::ui::SetSpriteObserver(&kObserver);
  }
  void TearDown() override {
    vux::ui::SetSpriteObserver(nullptr);
    GuiTest::TearDown();
  }
};

TEST_F(LiveCanvasTest, CreatedSpritesAreReleasedBorrowedOnesStay) {
  vux::ui::SpriteInstance* own = bank->CreateInstance("icon");
  {
    vux::gui::LiveCanvas canvas;
    const int a = canvas.CreateSprite("icon", gc::kObservedSprite);
    const int b = canvas.CreateSprite("ICON", gc::kPlainSprite);
    const int borrowed = canvas.BorrowSprite(own);
    // One instance made by the test and two by the canvas, whose lookup ignores case; borrowing
    // adds none.
    EXPECT_EQ(UseCount(*bank, "icon"), 3);
    EXPECT_EQ(canvas.Metrics(a).width, 40);
    EXPECT_EQ(canvas.Metrics(borrowed).height, 30);
    // A handle that was never given out has zero metrics.
    EXPECT_EQ(canvas.Metrics(9).width, 0);
    canvas.ReleaseSprite(b);
    EXPECT_EQ(canvas.InstanceOf(b), nullptr);
    canvas.DrawClippedAt(b, 0, 0, 0, 0.0f);  // emptied: nothing
    canvas.DrawClippedAt(a, 3, 4, 0, 999999.0f);
    EXPECT_EQ(UseCount(*bank, "icon"), 2);
  }
  EXPECT_EQ(UseCount(*bank, "icon"), 1);  // the borrowed one
  EXPECT_EQ(g_clipped.size(), 1u);
  // The canvas left the borrowed instance alone, so the test has to release it itself.
  bank->ReleaseInstance(own);
  const gc::SpriteMetrics fallback = vux::gui::GameSpriteMetrics("no_such_sprite");
  EXPECT_EQ(fallback.width, 8);  // "dummy"
  EXPECT_EQ(vux::gui::GameSpriteMetrics("TAB").directions, 2);
}

TEST_F(LiveCanvasTest, TabButtonFacesItsSelection) {
  vux::ui::GuiTab tab(15, 25, 45, 37, "tab");
  tab.Invalidate();
  tab.Draw();
  // Showing the tab turns it to direction 1 and makes it draw again without another Invalidate.
  tab.SetVisible(1);
  tab.Draw();
  tab.Draw();  // drawn already
  ASSERT_EQ(g_clipped.size(), 2u);
  EXPECT_EQ(g_clipped[0].dir, 0);
  EXPECT_EQ(g_clipped[1].dir, 1);
  EXPECT_EQ(g_clipped[1].x, 15);
  EXPECT_EQ(g_clipped[1].y, 25);
  EXPECT_EQ(UseCount(*bank, "tab"), 1);
}

TEST_F(LiveCanvasTest, TextSlotsComeFromTheManager) {
  manager.has_text[4] = true;
  EXPECT_EQ(vux::gui::TextRendererSlot(4), &manager.texts[4]);
  // Slot 3 exists but is not marked as filled, and 10 is past the end; both give null, as does
  // every lookup once the manager is gone.
  EXPECT_EQ(vux::gui::TextRendererSlot(3), nullptr);
  EXPECT_EQ(vux::gui::TextRendererSlot(10), nullptr);
  EXPECT_EQ(vux::gui::TextRendererIndex(&manager.texts[4]), 4);
  EXPECT_EQ(vux::gui::TextRendererIndex(&manager.texts[3]), -1);
  vux::gui::SetManager(nullptr);
  EXPECT_EQ(vux::gui::TextRendererSlot(4), nullptr);
}

}  // namespace
