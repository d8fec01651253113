/*
 * Drives dialogs directly through drawing, mouse input, slide animation and child placement, and
 * checks the resulting positions, flags and pixels. Nothing runs a game loop: the tests pass in
 * cursor positions and time steps themselves. Remembered positions and close requests are read
 * back from the fixture's manager. In MouseLeft the last argument is the button phase: 1 starts a
 * press, 2 holds it and 0 ends it, so a drag needs them in that order.
 */
#include "gui/dialog.h"

#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "render/renderer.h"

namespace {

using vux::gui::testing::GuiTest;
using vux::ui::GuiDialog;

class DialogTest : public GuiTest {
 protected:
};

// The callback has no argument for a test's own counter, so the count is global and must be zeroed
// before use.
int g_fills = 0;
void CountFill(const vux::ui::Renderer*, bool, const std::int32_t*, std::uint16_t) { ++g_fills; }
const vux::ui::FillObserver kCountFills{CountFill};

TEST_F(DialogTest, BackgroundClearDrawsNothingNoneFillsWhite) {
  const int surface = UseSurface(120, 80);
  vux::ui::SetFillObserver(&kCountFills);
  g_fills = 0;
  GuiDialog clear("Clear", 10, 10, 60, 50, "CLEAR", 1, 1);
  EXPECT_EQ(clear.clear, 1);
  EXPECT_EQ(clear.background, nullptr);
  clear.Draw();
  EXPECT_EQ(g_fills, 0);
  EXPECT_EQ(clear.dirty, 0);
  // Hits include the right and bottom edges, although the fill checked below stops two pixels
  // short of them.
  EXPECT_TRUE(clear.HitTest(60, 50));  // the rectangle
  GuiDialog none("None", 10, 10, 60, 50, "None", 2, 1);
  EXPECT_EQ(none.clear, 0);
  none.Draw();
  none.Draw();  // clean: not again
  EXPECT_EQ(g_fills, 1);
  // The observer is set globally, so it is removed before other tests draw.
  vux::ui::SetFillObserver(nullptr);
  EXPECT_EQ(Pixel(surface, 10, 10), 0xFFFF);
  // The renderer's corners exclude right and bottom: up to 58, 48.
  EXPECT_EQ(Pixel(surface, 58, 48), 0xFFFF);
  EXPECT_NE(Pixel(surface, 59, 48), 0xFFFF);
  EXPECT_NE(Pixel(surface, 58, 49), 0xFFFF);
  EXPECT_STREQ(none.ClassName(), "GuiDialog");
}

TEST_F(DialogTest, DragStopsTwentyPixelsFromTheEdge) {
  GuiDialog dialog("Panel", 700, 100, 760, 160, "none", 7, 1);
  EXPECT_TRUE(dialog.MouseLeft(710, 110, 1));  // the title bar
  ASSERT_EQ(dialog.dragging, 1);
  // The cursor is sent from 710 to 905. Unlimited, those 195 pixels would put the left edge at
  // 895. x leaves the loop at 910, one step beyond the last position sent.
  int x = 710;
  for (int frame = 0; frame < 40; ++frame) {
    EXPECT_TRUE(dialog.MouseLeft(x, 110, 2));
    x += 5;
  }
  EXPECT_EQ(dialog.Left(), 780);  // 800 - 20
  EXPECT_EQ(dialog.title_bar->Left(), 780);
  // Left, top, right, bottom and the dialog's id. The width stays 60, so the right edge may pass
  // 800.
  EXPECT_EQ(manager.remembered, (std::vector<int>{780, 100, 840, 160, 7}));
  EXPECT_FALSE(manager.invalidated.empty());
  // Outside the window the anchor stands in: nothing moves.
  dialog.MouseLeft(-300, -300, 2);
  EXPECT_EQ(dialog.Left(), 780);
  dialog.MouseLeft(x, 110, 2);
  EXPECT_EQ(dialog.Left(), 780);
  // Movement counts from the previous cursor position, not from the press: 910 to 410 is 500 left,
  // and 780 - 500 = 280. Measured from the press at 710 it would be 400.
  dialog.MouseLeft(x - 500, 110, 2);
  EXPECT_EQ(dialog.Left(), 280);
  dialog.MouseLeft(0, 0, 0);
  EXPECT_EQ(dialog.dragging, 0);
  EXPECT_EQ(dialog.drag_anchor[0], 0);
}

TEST_F(DialogTest, ModalAndFixedDialogsDoNotDrag) {
  GuiDialog modal("Modal", 100, 100, 200, 200, "none", 1, 1);
  modal.modal = 1;
  // The final constructor argument, 0 here, is what makes this dialog fixed.
  GuiDialog fixed("Fixed", 100, 100, 200, 200, "none", 2, 0);
  for (GuiDialog* dialog : {&modal, &fixed}) {
    EXPECT_TRUE(dialog->MouseLeft(110, 110, 1));  // hovered press is still consumed
    EXPECT_EQ(dialog->dragging, 0);
    dialog->MouseLeft(110, 110, 2);
    dialog->MouseLeft(150, 150, 2);
    EXPECT_EQ(dialog->Left(), 100);
  }
  EXPECT_FALSE(modal.MouseLeft(300, 300, 1));
}

TEST_F(DialogTest, SlideInLandsExactlyOnTheBase) {
  GuiDialog dialog("Scenery", 120, 40, 320, 240, "none", 3, 1);
  vux::gui::container::DialogStartAnimation(&dialog, vux::ui::kSlideIn, 1.0f, 0);
  EXPECT_EQ(dialog.Left(), 800);
  EXPECT_TRUE(dialog.MouseLeft(810, 50, 1));  // a press on it, but no drag while sliding
  EXPECT_EQ(dialog.dragging, 0);
  int previous_left = dialog.Left();
  int frames = 0;
  // The frame cap keeps a slide that never finishes from hanging the test.
  while (dialog.animating != 0 && frames < 1000) {
    dialog.Update(1.0f / 60.0f);
    EXPECT_LE(dialog.Left(), previous_left);
    EXPECT_GE(dialog.Left(), 120);
    previous_left = dialog.Left();
    ++frames;
  }
  EXPECT_EQ(dialog.Left(), 120);
  EXPECT_EQ(dialog.animation_type, 0);
  // One second at 60 steps; the tolerance allows for rounding in the summed float steps.
  EXPECT_NEAR(frames, 60, 1);
}

TEST_F(DialogTest, SlideOutClosesThroughTheManager) {
  GuiDialog dialog("Scenery", 120, 40, 320, 240, "none", 3, 1);
  vux::gui::container::DialogStartAnimation(&dialog, vux::ui::kSlideOutAndClose, 1.0f, 0);
  int frames = 0;
  while (dialog.animating != 0 && frames < 1000) {
    dialog.Update(1.0f / 60.0f);
    ++frames;
  }
  EXPECT_LT(frames, 60);  // ends once past the right edge
  EXPECT_GT(dialog.Left(), 800);
  EXPECT_EQ(manager.closed, std::vector<std::string>{"Scenery"});
  // A zero-length slide ends at once without a NaN step.
  GuiDialog other("Other", 10, 10, 20, 20, "none", 4, 1);
  // Duration and time step are both zero, so elapsed over duration would be 0/0.
  vux::gui::container::DialogStartAnimation(&other, vux::ui::kSlideBy, 0.0f, 50);
  other.Update(0.0f);
  EXPECT_EQ(other.animating, 0);
  EXPECT_EQ(other.Left(), 10);
}

TEST_F(DialogTest, SetOriginAnchorsTabWindowsAndDefinesAtTheDialog) {
  GuiDialog dialog("Options", 200, 50, 500, 400, "none", 5, 1);
  vux::ui::GuiTabWindow tabs(10, 40, 290, 300);
  vux::ui::GuiTab tab(10, 40, 60, 55, "tab");
  tabs.AddChild(&tab);
  vux::ui::GuiDefine define("extras");
  vux::ui::GuiLeaf<vux::ui::GuiWidget> loose(5, 5, 10, 10);
  define.AddChild(&loose);
  vux::ui::GuiLeaf<vux::ui::GuiWidget> plain(1, 1, 2, 2);
  dialog.AddChild(&tabs);
  dialog.AddChild(&define);
  dialog.AddChild(&plain);
  // The dialog keeps its own corner (200, 50) whatever is passed. The tab window lands at 200 +
  // 10, 50 + 40 and the define's child at 200 + 5, 50 + 5, while a plain direct child stays put.
  dialog.SetOrigin(100, 100);
  EXPECT_EQ(dialog.Left(), 200);
  EXPECT_EQ(tabs.Left(), 210);
  EXPECT_EQ(tabs.Top(), 90);
  EXPECT_EQ(tab.Left(), 210);
  EXPECT_EQ(loose.Left(), 205);
  EXPECT_EQ(loose.Top(), 55);
  EXPECT_EQ(plain.Left(), 1);
  dialog.SetVisible(1);
  EXPECT_EQ(tab.selected, 1);
  EXPECT_EQ(dialog.minimized, 0);
}

}  // namespace
