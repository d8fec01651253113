// The safe GUI readers: texts copied under a limit and stopped at memory
// that cannot be read, widget lists that are null, hold null or are
// unreadable, and children by widget kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation_testsupport/demo_gui_screen.h"
#include "automation_testsupport/page_edge.h"
#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui_checks/safe_readers.h"

namespace vux::test::gui {
namespace {

TEST(GuiSafeReaders, SafeStringStopsAtTheLimitAndAtUnreadableBytes) {
  const std::string text127(127, 'a'), text128(128, 'b');
  struct Case {
    const char* text;
    std::size_t limit;
    bool ok;
    std::size_t copied;
  };
  const Case cases[] = {
      {text127.c_str(), 128, true, 127},  // 127 characters fit a limit of 128
      {text128.c_str(), 128, false, 128},  // 128 do not: the zero is not within the limit
      {"", 1, true, 0},
      {"x", 0, false, 0},
      {nullptr, 128, false, 0},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(SafeString(c.text, c.limit, out), c.ok) << c.limit;
    EXPECT_EQ(out.size(), c.copied) << c.limit;
  }
  // A text that runs into an unmapped page is refused, keeping what it read.
  testing::PageEdge edge;
  std::string out;
  EXPECT_FALSE(SafeString(edge.PlaceAtEnd("tail"), 512, out));
  EXPECT_EQ(out, "tail");
  EXPECT_FALSE(SafeString(edge.end(), 512, out));
  EXPECT_TRUE(out.empty());
}

TEST(GuiSafeReaders, ChainWidgetsReadsOnlyWholeLists) {
  std::vector<const ui::GuiWidget*> out;
  EXPECT_TRUE(ChainWidgets(nullptr, out));
  EXPECT_TRUE(out.empty());

  ui::GuiWidget first(0, 0, 10, 10);  // kind 0, a button's kind
  ui::GuiWidget second(0, 0, 10, 10);  // kind 0, a button's kind
  std::vector<ui::GuiWidget*> list{&first, &second};
  EXPECT_TRUE(ChainWidgets(&list, out));
  EXPECT_EQ(out, (std::vector<const ui::GuiWidget*>{&first, &second}));

  // A null element ends the walk with false; what came before stays.
  list = {&first, nullptr, &second};
  out.clear();
  EXPECT_FALSE(ChainWidgets(&list, out));
  EXPECT_EQ(out, (std::vector<const ui::GuiWidget*>{&first}));

  // A widget pointer into unmapped memory is refused without reading it.
  testing::PageEdge edge;
  list = {reinterpret_cast<ui::GuiWidget*>(edge.end())};
  out.clear();
  EXPECT_FALSE(ChainWidgets(&list, out));
  EXPECT_TRUE(out.empty());
}

TEST(GuiSafeReaders, ChildrenByKind) {
  ui::GuiWidget button(0, 0, 10, 10);  // kind 0, a button's kind
  Children none;
  EXPECT_TRUE(CollectChildren(button, none));
  EXPECT_TRUE(none.children.empty());
  EXPECT_EQ(none.header, nullptr);

  ui::GuiDialog dialog("D", 0, 0, 100, 100, "clear", 1, 0);
  ui::GuiDefine define("group");
  ui::GuiWidget inner(0, 0, 10, 10);  // kind 0, a button's kind
  dialog.children = {&define, &button};
  define.children = {&inner};
  Children of_dialog, of_define;
  EXPECT_TRUE(CollectChildren(dialog, of_dialog));
  EXPECT_EQ(of_dialog.children, (std::vector<const ui::GuiWidget*>{&define, &button}));
  EXPECT_TRUE(CollectChildren(define, of_define));
  EXPECT_EQ(of_define.children, (std::vector<const ui::GuiWidget*>{&inner}));

  // A null child makes the list unreadable.
  define.children.push_back(nullptr);
  Children broken;
  EXPECT_FALSE(CollectChildren(define, broken));
  define.children.clear();
  dialog.children.clear();
}

TEST(GuiSafeReaders, ManagerNeedsRendererGameAndManager) {
  EXPECT_EQ(Manager(), nullptr);  // no game links, no renderer
  testing::DemoGuiScreen screen;
  EXPECT_EQ(Manager(), &screen.manager());
}

}  // namespace
}  // namespace vux::test::gui
