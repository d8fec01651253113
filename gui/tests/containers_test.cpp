/*
 * Tests the widgets that hold other widgets, and the decoration drawn behind them, without a
 * screen. Decoration goes to two recorders: sprites and fills to the canvas, lines to
 * FakePrimitives. Probe children write to a shared log, which shows the order in which a container
 * draws them and offers them the mouse. In the mouse calls, state 1 is a press, 2 a held button, 3
 * a pointer covered by something else and 0 no button. Containers are given pointers to test
 * members and locals, so the test keeps ownership.
 */
#include "gui/containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/canvas.h"
#include "render/renderer_ops.h"
#include "gui_fixture.h"

namespace {

namespace gc = vux::gui_canvas;
using vux::gui::testing::g_played;
using vux::gui::testing::GuiTest;
using vux::ui::GuiWidget;

// Keeps the lines it is asked to draw.
class FakePrimitives : public vux::gui_containers::Primitives {
 public:
  // The canvas is ignored, so lines are kept apart and do not show up among canvas.calls.
  explicit FakePrimitives(gc::RecordingCanvas&) {}
  std::uint16_t Color(unsigned r, unsigned g, unsigned b) override {
    return vux::renderer_ops::PackColor(false, r, g, b);
  }
  void Line(int x1, int y1, int x2, int y2, std::uint16_t colour) override {
    lines.push_back({x1, y1, x2, y2, colour});
  }
  const char* ScrollBarSliderSprite() override { return "thumb"; }
  const char* ScrollBarTrackSprite() override { return "track"; }
  // The index is the text area's style. Outside 0 to 2 the answer is null, and the drawing code
  // has to cope with that.
  const char* MainItemSprite(int index) override {
    static const char* const names[] = {"area", "area_w", "area_b"};
    return index >= 0 && index <= 2 ? names[index] : nullptr;
  }
  struct Drawn {
    int x1, y1, x2, y2;
    std::uint16_t colour;
  };
  std::vector<Drawn> lines;
};

gc::SpriteMetrics Sizes(const char* name) {
  const std::string n = name;
  if (n == "thumb") return {2, 12, 10};
  if (n == "track") return {2, 14, 8};
  // rfind with start 0 matches only at the beginning, so this is a prefix test covering "area",
  // "area_w" and "area_b".
  if (n.rfind("area", 0) == 0) return {2, 6, 16};
  return {};
}

std::vector<std::string> Described(const gc::RecordingCanvas& canvas) {
  std::vector<std::string> out;
  for (const gc::Call& call : canvas.calls) out.push_back(gc::Describe(call));
  return out;
}

TEST(GuiMainItemDecoration, ShortThumbDrawsOnlyItsEndFrames) {
  // The thumb's frames are 10 high. At 20 they fill the thumb exactly; at 15 the second frame
  // still starts at 40 + 10 = 50 and is not pulled up, so the two do not overlap.
  for (int height : {20, 15}) {  // 2H and less
    gc::RecordingCanvas canvas(Sizes);
    FakePrimitives primitives(canvas);
    vux::gui_containers::DrawDecoration(canvas, primitives, vux::ui::kScrollThumb, 0, 30, 40, 41, 40 + height);
    EXPECT_EQ(Described(canvas), (std::vector<std::string>{
                                     "create thumb sprite",
                                     "clipped thumb anim=3 frame=0 dir=0 at (30,40) depth=0 time=999999",
                                     "clipped thumb anim=3 frame=1 dir=0 at (30,50) depth=0 time=999999",
                                 }));
    EXPECT_TRUE(primitives.lines.empty());
    EXPECT_EQ(canvas.released, 1);
  }
  gc::RecordingCanvas canvas(Sizes);
  FakePrimitives primitives(canvas);
  // At 25 high the end frames take 20 rows and lines fill the remaining 5, from 40 + 10 = 50 to 65
  // - 10 = 55, where the lower frame now starts.
  vux::gui_containers::DrawDecoration(canvas, primitives, vux::ui::kScrollThumb, 0, 30, 40, 41, 65);
  ASSERT_EQ(primitives.lines.size(), 6u);  // the middle of 5 pixels
  EXPECT_EQ(primitives.lines[0].y1, 50);
  EXPECT_EQ(primitives.lines[0].y2, 55);
  EXPECT_EQ(gc::Describe(canvas.calls.back()), "clipped thumb anim=3 frame=1 dir=0 at (30,55) depth=0 time=999999");
}

TEST(GuiMainItemDecoration, BoxesFillTheirBorders) {
  struct Case {
    int variant;
    std::vector<std::string> fills;
  };
  // Borders are 2 pixels thick and the fills are compared in drawing order. The closed box has all
  // four borders. The drop-up box has its horizontal border above its own rectangle, at y -2 to 0,
  // and the drop-down box at 18 to 20. Both start their inner fill at y 0 instead of 2, since
  // there is no top border inside the rectangle. An unknown variant such as 9 draws nothing, just
  // like kVariantNone.
  const Case cases[] = {
      {vux::ui::kClosedBox,
       {"fill (0,0,2,20) color=7cdf", "fill (28,0,30,20) color=7cdf", "fill (0,18,30,20) color=7cdf",
        "fill (0,0,30,2) color=7cdf", "fill (2,2,28,18) color=ef5f"}},
      {vux::ui::kDropUpBox,
       {"fill (0,0,2,20) color=7cdf", "fill (28,0,30,20) color=7cdf", "fill (0,-2,30,0) color=7cdf",
        "fill (2,0,28,18) color=ef5f"}},
      {vux::ui::kDropDownBox,
       {"fill (0,0,2,20) color=7cdf", "fill (28,0,30,20) color=7cdf", "fill (0,18,30,20) color=7cdf",
        "fill (2,0,28,18) color=ef5f"}},
      {vux::ui::kVariantNone, {}},
      {9, {}},
  };
  for (const Case& c : cases) {
    gc::RecordingCanvas canvas(Sizes);
    FakePrimitives primitives(canvas);
    vux::gui_containers::DrawDecoration(canvas, primitives, c.variant, 0, 0, 0, 30, 20);
    EXPECT_EQ(Described(canvas), c.fills) << c.variant;
  }
}

TEST(GuiMainItemDecoration, TextAreaSpriteStyleOutsideTheTableDrawsNoSprite) {
  // Just below the table, just past its end and far outside: each style must be turned away before
  // any sprite is created.
  for (int style : {-1, 3, 1000}) {
    gc::RecordingCanvas canvas(Sizes);
    FakePrimitives primitives(canvas);
    vux::gui_containers::DrawDecoration(canvas, primitives, vux::ui::kComboTextArea, style, 0, 0, 50, 16);
    EXPECT_TRUE(canvas.calls.empty()) << style;
  }
  gc::RecordingCanvas canvas(Sizes);
  FakePrimitives primitives(canvas);
  vux::gui_containers::DrawDecoration(canvas, primitives, vux::ui::kComboTextArea, 2, 0, 0, 50, 16);
  EXPECT_EQ(Described(canvas).front(), "create area_b sprite");
  EXPECT_EQ(gc::Describe(canvas.calls.back()), "clipped area_b anim=3 frame=1 dir=0 at (45,0) depth=0 time=999999");
  ASSERT_EQ(primitives.lines.size(), 6u);
  EXPECT_EQ(primitives.lines[0].x1, 6);  // after the left frame
}

// A child that records what the containers ask of it.
class Probe : public vux::ui::GuiLeaf<GuiWidget> {
 public:
  // The log is held by reference, so it must outlive the probe; several probes share one, which
  // makes their order visible. The kind can be chosen because containers sort and filter by it,
  // and consume decides whether a mouse call is reported as handled.
  Probe(std::vector<std::string>& log, std::string name, int kind_value = vux::ui::kGuiText,
        bool consume = false)
      : vux::ui::GuiLeaf<GuiWidget>(0, 0, 10, 10), log_(log), name_(std::move(name)), consume_(consume) {
    kind = kind_value;
  }
  void Draw() override { log_.push_back("draw " + name_); }
  // Logs without testing the position, so a log entry means that the container asked, not that the
  // pointer was inside.
  bool MouseLeft(int, int, int state) override {
    log_.push_back("mouse " + name_ + " " + std::to_string(state));
    return consume_;
  }
  void RefreshSelection() override { log_.push_back("refresh " + name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool consume_;
};

class TabWindowTest : public GuiTest {
 protected:
  vux::ui::GuiTabWindow window{0, 0, 200, 100};
  vux::ui::GuiTab first{0, 0, 40, 15, "tab"};
  vux::ui::GuiTab second{50, 0, 90, 15, "tab"};
};

TEST_F(TabWindowTest, OnlyTabsJoinAndADefineGivesItsFirstChild) {
  std::vector<std::string> log;
  vux::ui::GuiDefine define("group");
  // The second tab goes in first, so the checks below can tell "first child" from "lowest
  // position".
  define.AddChild(&second);
  define.AddChild(&first);
  Probe text(log, "text");
  window.AddChild(&text);  // no tab: left out
  vux::ui::GuiDefine empty("empty");
  // A define without children has no tab to give and is left out like any other widget that is not
  // a tab.
  window.AddChild(&empty);
  EXPECT_TRUE(window.tabs.empty());
  EXPECT_EQ(vux::gui::container::TabOf(&text), nullptr);
  window.AddChild(&define);
  // Only one of the define's two tabs joins the window, and as the first to join it also becomes
  // current.
  ASSERT_EQ(window.tabs.size(), 1u);
  EXPECT_EQ(window.tabs[0], &second);
  EXPECT_EQ(window.current, &second);
  // The OR is zero only if both values are. A define's rectangle is the single point (0,0), so
  // (1,0) already misses.
  EXPECT_EQ(define.rect[0] | define.rect[2], 0);
  EXPECT_TRUE(define.HitTest(0, 0));
  EXPECT_FALSE(define.HitTest(1, 0));
  // A define's visibility goes to its children only.
  define.SetVisible(1);
  EXPECT_FALSE(define.IsVisible());
  EXPECT_TRUE(second.IsVisible());
}

TEST_F(TabWindowTest, PressingAnotherTabMakesItCurrentAndClicks) {
  window.AddChild(&first);
  window.AddChild(&second);
  window.SetVisible(1);
  // Showing the window selects its current tab and leaves the others unselected.
  ASSERT_EQ(first.selected, 1);
  EXPECT_EQ(second.selected, 0);
  EXPECT_FALSE(window.MouseLeft(60, 5, 2));  // held: nothing
  EXPECT_EQ(window.current, &first);
  EXPECT_TRUE(g_played.empty());
  EXPECT_TRUE(window.MouseLeft(60, 5, 1));
  EXPECT_EQ(window.current, &second);
  EXPECT_EQ(first.selected, 0);
  EXPECT_FALSE(first.IsVisible());
  EXPECT_EQ(second.selected, 1);
  // A change of tab asks for one redraw of everything, because the old tab's children have to
  // disappear as well.
  EXPECT_EQ(manager.all_invalidated, 1);
  EXPECT_EQ(g_played, std::vector<std::string>{"ButtonClick"});
  EXPECT_FALSE(window.MouseLeft(60, 5, 3));  // covered: hover dropped
  EXPECT_EQ(second.hovered, 0);
  vux::gui::SetShell({});  // without audio the click is silent
  EXPECT_TRUE(window.MouseLeft(10, 5, 1));
  EXPECT_EQ(window.current, &first);
}

TEST_F(TabWindowTest, SelectTabByIndex) {
  window.AddChild(&first);
  window.AddChild(&second);
  window.SetVisible(1);
  // An index past the end changes nothing, whereas a negative one selects the first tab. Only the
  // two real changes ask for a redraw, hence the count of 2 at the end.
  window.SelectTab(5);
  EXPECT_EQ(window.current, &first);
  window.SelectTab(1);
  EXPECT_EQ(window.current, &second);
  window.SelectTab(-3);
  EXPECT_EQ(window.current, &first);
  EXPECT_EQ(manager.all_invalidated, 2);
}

TEST_F(TabWindowTest, TabMouseOffersChildrenThenRefreshesOnPress) {
  std::vector<std::string> log;
  Probe a(log, "a");
  Probe b(log, "b", vux::ui::kGuiText, true);
  first.AddChild(&a);
  // No child takes the press. With the last argument true the answer is then false; with false,
  // the same press is answered true by the tab itself. The press also makes the children refresh
  // their selection.
  EXPECT_FALSE(vux::gui::container::TabMouse(&first, 5, 5, 1, true));
  EXPECT_EQ(log, (std::vector<std::string>{"mouse a 1", "refresh a"}));
  EXPECT_TRUE(vux::gui::container::TabMouse(&first, 5, 5, 1, false));
  EXPECT_FALSE(vux::gui::container::TabMouse(&first, 5, 5, 3, false));
  first.AddChild(&b);
  log.clear();
  // Children are asked in order until one consumes the call. The state is held, not pressed, so no
  // refresh follows.
  EXPECT_TRUE(vux::gui::container::TabMouse(&first, 5, 5, 2, true));
  EXPECT_EQ(log, (std::vector<std::string>{"mouse a 2", "mouse b 2"}));
}

TEST_F(TabWindowTest, SelectedTabDrawsListsLastAndInvalidateRedrawsTheButton) {
  std::vector<std::string> log;
  Probe list(log, "list", vux::ui::kGuiList);
  Probe text(log, "text");
  Probe image(log, "image", vux::ui::kGuiImage);
  // The list is added first on purpose: it must still be drawn last, so that it ends up on top of
  // its siblings.
  first.AddChild(&list);
  first.AddChild(&text);
  first.AddChild(&image);
  first.Draw();
  EXPECT_TRUE(log.empty());  // not selected
  // Invalidating makes even an unselected tab redraw its button once, which uses the mark up; its
  // children stay undrawn until the tab is selected.
  first.Invalidate();
  EXPECT_EQ(first.drawn, 3);
  first.Draw();
  EXPECT_EQ(first.drawn, 0);
  EXPECT_TRUE(log.empty());
  first.SetVisible(1);
  first.Draw();
  EXPECT_EQ(log, (std::vector<std::string>{"draw text", "draw image", "draw list"}));
  EXPECT_EQ(first.drawn, 1);
}

TEST_F(TabWindowTest, MainItemRoutesToChildrenThenHoldsAndClicks) {
  std::vector<std::string> log;
  vux::ui::GuiMainItem item(0, 0, 50, 20, vux::ui::kVariantNone);
  Probe child(log, "child");
  item.AddChild(&child);
  // The child is asked first and declines, so the item handles the call itself. Holding sets held;
  // a press sets clicked and clears held.
  EXPECT_TRUE(item.MouseLeft(5, 5, 2));
  EXPECT_EQ(item.held, 1);
  EXPECT_TRUE(item.MouseLeft(5, 5, 1));
  EXPECT_EQ(item.clicked, 1);
  EXPECT_EQ(item.held, 0);
  EXPECT_FALSE(item.MouseLeft(5, 5, 0));
  EXPECT_FALSE(item.MouseLeft(80, 5, 1));
  EXPECT_EQ(item.hovered, 0);
  // Four mouse calls give four entries: the child is asked even when the pointer is at x 80,
  // outside the 50 wide item.
  EXPECT_EQ(log.size(), 4u);
  // Only the current rectangle shrinks, to 0 + 7; the base rectangle keeps the 20 it was built
  // with.
  vux::gui::container::MainItemSetHeight(&item, 7);
  EXPECT_EQ(item.Bottom(), 7);
  EXPECT_EQ(item.base[3], 20);
}

}  // namespace
