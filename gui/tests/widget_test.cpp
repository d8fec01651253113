/*
 * Checks the base widget: hit testing, visibility, moving, destruction through a list node, and
 * the tooltip that follows a resting pointer. The tooltip tests step time frame by frame, with the
 * manager counting down before the widget sees the pointer. The wait is kept in the widget's own
 * timer, while the manager holds what widgets share: the tooltip's owner and the cool-down after
 * it closes. The state carries over from frame to frame, so the number and order of Frame calls is
 * what these tests measure.
 */
#include "gui/widget.h"

#include <gtest/gtest.h>

#include "gui_fixture.h"

namespace {

using vux::gui::testing::g_frame_seconds;
using vux::gui::testing::GuiTest;
using Leaf = vux::ui::GuiLeaf<vux::ui::GuiWidget>;

TEST(GuiWidget, HitTestEdgesAreInclusive) {
  struct Case {
    int x, y;
    bool hit;
  };
  const Case cases[] = {{10, 20, true},  {30, 40, true},  {30, 20, true},  {10, 40, true},
                        {31, 40, false}, {30, 41, false}, {9, 20, false},  {10, 19, false}};
  for (const Case& c : cases) {
    // A new widget for each case, because a hit sets hovered and a later miss would leave it set.
    Leaf w(10, 20, 30, 40);
    EXPECT_EQ(w.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(w.hovered, c.hit ? 1 : 0);
  }
  Leaf w(10, 20, 30, 40);
  ASSERT_TRUE(w.HitTest(10, 20));
  EXPECT_FALSE(w.HitTest(0, 0));
  EXPECT_EQ(w.hovered, 1);  // a miss never clears: callers store it
}

// 0x100 is not zero, but its low byte is, so it hides the widget; 0x101 shows it.
TEST(GuiWidget, OnlyTheLowByteOfVisibilityCounts) {
  Leaf w(0, 0, 5, 5);
  w.SetVisible(1);
  EXPECT_TRUE(w.IsVisible());
  w.SetVisible(0x100);
  EXPECT_FALSE(w.IsVisible());
  w.SetVisible(0x101);
  EXPECT_TRUE(w.IsVisible());
  EXPECT_STREQ(w.ClassName(), "GuiWidget");
}

// SetOrigin computes from the base rectangle, 10 + 100 = 110, and does not add to the current
// position. The final SetOrigin(1, 1) therefore gives 11, whatever Translate and SetPosition did
// before. SetPosition keeps the size, so the far corner lands at 20, 20.
TEST(GuiWidget, OriginTranslateAndPositionKeepTheBase) {
  Leaf w(10, 20, 30, 40);
  w.SetOrigin(100, 200);
  EXPECT_EQ(w.Left(), 110);
  EXPECT_EQ(w.Bottom(), 240);
  w.Translate(-5, 5);
  w.SetPosition(0, 0);
  std::int32_t bounds[4];
  w.GetBounds(bounds);
  EXPECT_EQ(bounds[2], 20);
  EXPECT_EQ(bounds[3], 20);
  EXPECT_EQ(w.base[0], 10);
  w.SetOrigin(1, 1);
  EXPECT_EQ(w.Left(), 11);
}

TEST(GuiWidget, DestroyWidgetSkipsNullAndUnknownKinds) {
  vux::ui::GuiWidgetListNode node;
  node.DestroyWidget();  // null
  auto* stray = new Leaf(0, 0, 1, 1);
  // An unknown kind leaves the node's pointer as it was. The same widget is then given kind 22,
  // which the node accepts: it clears its pointer, and the test must not delete the widget itself.
  stray->kind = 23;
  node.widget = stray;
  node.DestroyWidget();
  EXPECT_EQ(node.widget, stray);
  stray->kind = 22;
  node.DestroyWidget();
  EXPECT_EQ(node.widget, nullptr);
}

class TooltipTrackingTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // 1/64 has an exact binary form, so 96 frames are exactly 1.5 s and a limit can be tested to
    // the frame. A step such as 1/60 would make the counts below depend on rounding.
    g_frame_seconds = 1.0f / 64.0f;  // exact sums
    a.SetTooltip("TIP_A");
    b.SetTooltip("TIP_B");
  }
  // One frame: the manager counts down, the widget tracks the pointer.
  void Frame(Leaf& w, int x, int y, int state = 0) {
    manager.Frame(g_frame_seconds);
    w.MouseLeft(x, y, state);
  }
  // Both halves are needed: the tooltip is shared, so it may be open for another widget, or have
  // an owner while not shown.
  bool Shown(const Leaf& w) const { return manager.tooltip_state.owner() == &w && manager.tooltip.shown != 0; }

  // The two areas leave a gap from y 21 to 49; the tests use y = 30 as a place outside both.
  Leaf a{0, 0, 100, 20};
  Leaf b{0, 50, 100, 70};
};

TEST_F(TooltipTrackingTest, MovingPointerNeverShowsRestingShowsAfterTheDelay) {
  // 400 frames are 6.25 s, far beyond the delay, but x changes on each one and the wait starts
  // over.
  for (int frame = 0; frame < 400; ++frame) Frame(a, frame % 100, 10);
  EXPECT_EQ(manager.shows, 0);
  // The arriving frame only starts the wait; the resting frames after it are the ones that count.
  Frame(a, 50, 10);  // arrives
  for (int frame = 0; frame < 95; ++frame) Frame(a, 50, 10);
  EXPECT_FALSE(Shown(a));  // 95 / 64 s
  Frame(a, 50, 10);        // 96 / 64 = 1.5 s
  EXPECT_TRUE(Shown(a));
  EXPECT_EQ(manager.tooltip.x, 50);
  EXPECT_EQ(manager.tooltip.y, 10 + 25);
}

TEST_F(TooltipTrackingTest, NextTooltipWithinTheCoolDownComesFast) {
  Frame(a, 50, 10);
  for (int frame = 0; frame < 96; ++frame) Frame(a, 50, 10);
  ASSERT_TRUE(Shown(a));
  Frame(a, 50, 30);  // leaves: hidden, cool-down 2.5 s
  EXPECT_FALSE(Shown(a));
  EXPECT_EQ(a.tooltip_timer, 0.0f);
  EXPECT_FLOAT_EQ(manager.tooltip_state.recent(), 2.5f);
  Frame(b, 50, 60);
  // During the cool-down the delay is 0.05 s. Three frames are 0.047 s, the fourth makes 0.0625 s
  // and shows the tooltip.
  for (int frame = 0; frame < 3; ++frame) Frame(b, 50, 60);
  EXPECT_FALSE(Shown(b));  // 3 / 64 s < 0.05 s
  Frame(b, 50, 60);
  EXPECT_TRUE(Shown(b));
}

TEST_F(TooltipTrackingTest, AfterTheCoolDownTheSlowDelayHoldsAgain) {
  Frame(a, 50, 10);
  for (int frame = 0; frame < 96; ++frame) Frame(a, 50, 10);
  Frame(a, 50, 30);
  // 160 frames would be exactly 2.5 s, so 161 are surely past the cool-down. Had it still been
  // running, b would show after four frames.
  for (int frame = 0; frame < 161; ++frame) manager.Frame(g_frame_seconds);  // 2.52 s
  Frame(b, 50, 60);
  for (int frame = 0; frame < 95; ++frame) Frame(b, 50, 60);
  EXPECT_FALSE(Shown(b));
}

TEST_F(TooltipTrackingTest, PressHidesUntilThePointerLeaves) {
  Frame(a, 50, 10);
  for (int frame = 0; frame < 96; ++frame) Frame(a, 50, 10);
  ASSERT_TRUE(Shown(a));
  Frame(a, 50, 10, 1);
  EXPECT_FALSE(Shown(a));
  EXPECT_EQ(a.tooltip_timer, vux::ui::kTooltipDone);
  // 200 frames are 3.125 s: longer than the slow delay, so resting does not bring the tooltip
  // back, and longer than the 2.5 s cool-down. Leaving afterwards must not start a new cool-down,
  // since nothing was showing; the full 96 frames are needed again.
  for (int frame = 0; frame < 200; ++frame) Frame(a, 50, 10);
  EXPECT_FALSE(Shown(a));
  Frame(a, 50, 30);  // leaves
  Frame(a, 50, 10);  // back: a new hover, the press's cool-down long over
  for (int frame = 0; frame < 95; ++frame) Frame(a, 50, 10);
  EXPECT_FALSE(Shown(a));
  Frame(a, 50, 10);
  EXPECT_TRUE(Shown(a));
}

TEST_F(TooltipTrackingTest, TooltipClosesSevenSecondsIntoTheHover) {
  Frame(a, 50, 10);
  for (int frame = 0; frame < 96; ++frame) Frame(a, 50, 10);
  ASSERT_TRUE(Shown(a));
  // Shown at 1.5 s plus the doubled step; closes once the timer reaches 7.
  int frames = 0;
  // The limit of 1000 frames ends the loop if the tooltip never closes, so the test fails instead
  // of hanging.
  while (Shown(a) && frames < 1000) {
    Frame(a, 50, 10);
    ++frames;
  }
  EXPECT_EQ(frames, 352);  // the timer stood at 97/64 and closes on reaching 448/64
}

TEST_F(TooltipTrackingTest, HidingTheOwnerHidesTheTooltipAndStartsTheCoolDown) {
  a.SetVisible(1);
  Frame(a, 50, 10);
  for (int frame = 0; frame < 96; ++frame) Frame(a, 50, 10);
  ASSERT_TRUE(Shown(a));
  a.SetVisible(0);
  EXPECT_FALSE(Shown(a));
  EXPECT_EQ(manager.tooltip_state.owner(), nullptr);
  EXPECT_FLOAT_EQ(manager.tooltip_state.recent(), 2.5f);
  // Hiding b here would go unnoticed even if it restarted the cool-down, which is still at its
  // full 2.5 s. The second call, after a second has passed, would show it: 1.5 must not jump back
  // to 2.5.
  b.SetVisible(0);  // not the owner: no new cool-down
  manager.Frame(1.0f);
  b.SetVisible(0);
  EXPECT_FLOAT_EQ(manager.tooltip_state.recent(), 1.5f);
}

}  // namespace
