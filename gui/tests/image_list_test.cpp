/*
 * Tests the list of thumbnails from which the player picks a building or a piece of scenery. The
 * list gets its data through a table of callbacks, which SetUp fills with lambdas over the globals
 * here, so a test changes the game simply by changing a vector and calling Update. What the list
 * does in return is seen in its entries and thumbnails, in the context values it writes and in the
 * modes it asks for.
 */
#include "gui/image_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace {

using vux::gui::testing::ControlsTest;
using vux::gui::testing::g_played;
using vux::ui::GuiImageList;

// `count` is how many stand in the game and `finished` how many of those are complete; the colour
// of the count follows from the two.
struct Building {
  int category;
  std::string key;
  bool locked, allowed;
  int count, finished;
};
std::vector<Building> g_buildings;
struct Scenery {
  int category;
  std::string key;
  bool grass;
};
std::vector<Scenery> g_scenery;
// Context values by index. Reading through operator[] also creates an entry, so an empty map
// proves that the list neither wrote nor read one.
std::map<int, int> g_context;
std::vector<int> g_modes;
int g_mode = 0;

class ImageListTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The sizes set the layout sums in the tests: building thumbnails are 40 x 30 and scenery
    // thumbnails 20 x 20.
    LoadOpaqueBank({{"UI3_bp_thumb", 40, 30, 1}, {"UI3_bp_thumb_grey", 40, 30, 1}, {"UI3_sc_thumb_grass", 20, 20, 1},
                    {"UI3_sc_thumb_path", 20, 20, 1}, {"UI3_sc_thumb_tree", 20, 20, 1}, {"hl", 44, 34, 1}});
    g_buildings = {{0, "hotel_a", false, true, 2, 1}, {1, "bar", false, true, 1, 1}, {0, "hotel_b", false, true, 0, 0},
                   {0, "hotel_c", true, false, 0, 0}, {0, "hotel_d", false, false, 0, 0}};
    g_scenery = {{1, "grass", true}, {1, "paving", false}, {4, "palm", false}};
    g_context.clear();
    g_modes.clear();
    g_mode = 0;
    vux::gui::ImageListSources s;
    s.building_count = [] { return static_cast<int>(g_buildings.size()); };
    s.building_category = [](int i) { return g_buildings[static_cast<std::size_t>(i)].category; };
    s.building_key = [](int i) { return g_buildings[static_cast<std::size_t>(i)].key; };
    s.building_icon = [](int i) { return i + 10; };
    s.building_locked = [](int i) { return g_buildings[static_cast<std::size_t>(i)].locked; };
    s.building_allowed = [](int i) { return g_buildings[static_cast<std::size_t>(i)].allowed; };
    s.count_buildings = [](int i) { return g_buildings[static_cast<std::size_t>(i)].count; };
    s.count_finished_buildings = [](int i) { return g_buildings[static_cast<std::size_t>(i)].finished; };
    s.scenery_count = [] { return static_cast<int>(g_scenery.size()); };
    s.scenery_category = [](int i) { return g_scenery[static_cast<std::size_t>(i)].category; };
    s.scenery_key = [](int i) { return g_scenery[static_cast<std::size_t>(i)].key; };
    s.scenery_icon = [](int i) { return i; };
    // Answers false for an index outside the three rows, before the vector is touched.
    s.scenery_is_grass = [](int i) { return i >= 0 && i < 3 && g_scenery[static_cast<std::size_t>(i)].grass; };
    s.path_tileset = [] { return 77; };
    s.gui_mode = [] { return g_mode; };
    s.set_mode = [](int mode) { g_modes.push_back(mode); };
    s.get_context = [](int index) { return g_context[index]; };
    s.set_context = [](int index, int value) { g_context[index] = value; };
    vux::gui::SetImageListSources(s);
  }
  void TearDown() override {
    // The sources go before the base fixture does, so the next test starts without them.
    vux::gui::SetImageListSources({});
    ControlsTest::TearDown();
  }
};

// Of two hotel_a only one is finished, which gives the colour for building in progress; hotel_b
// has none and gets the colour for missing. hotel_c is locked and shows grey without a count even
// though it is not allowed. The bar belongs to another category and is left out.
TEST_F(ImageListTest, HotelCountsShowBuildingAndMissingColours) {
  GuiImageList list(0, 0, 200, 100, "BUILD_HOTEL_SMALL", "hl", 8, 4);
  list.SetVisible(1);
  ASSERT_EQ(list.entries.size(), 3u);  // hotel_d is not allowed
  EXPECT_EQ(list.entries[0].count_text, u"2");
  EXPECT_EQ(list.entries[0].count_colour, 0xFF8000u);
  EXPECT_EQ(list.entries[0].tooltip, "BUILD_TIPTEXT_HOTEL_A");
  EXPECT_EQ(list.entries[1].count_text, u"0");
  EXPECT_EQ(list.entries[1].count_colour, 0xFFFF0000u);
  EXPECT_STREQ(list.entries[2].sprite, "UI3_bp_thumb_grey");
  EXPECT_FALSE(list.entries[2].has_count);
  EXPECT_EQ(list.count_labels.size(), 2u);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(g_context[0], 0);
  EXPECT_TRUE(g_modes.empty());  // buildings ask for no mode
  // Once count and finished are equal, the next refresh sets the colour to 0.
  g_buildings[0].finished = 2;
  list.Update(2.0f);
  EXPECT_EQ(list.entries[0].count_colour, 0u);
}

// Each thumbnail takes 40 + 8 = 48 pixels. The fifth would reach from 192 to 232, past the width
// of 200, so it starts a new row at 30 + 4 = 34.
TEST_F(ImageListTest, ThumbnailsWrapWhenTheNextWouldNotFit) {
  g_buildings.assign(6, {0, "h", false, true, 1, 1});
  GuiImageList list(0, 0, 200, 200, "BUILD_HOTEL_SMALL", "hl", 8, 4);
  list.SetVisible(1);
  ASSERT_EQ(list.thumbnails.size(), 6u);
  std::vector<int> lefts;
  for (const auto& t : list.thumbnails) lefts.push_back(t->Left());
  EXPECT_EQ(lefts, (std::vector<int>{0, 48, 96, 144, 0, 48}));
  EXPECT_EQ(list.thumbnails[4]->Top(), 34);
}

TEST_F(ImageListTest, ClicksChooseOnceAndRefreshKeepsTheChoiceInsideNewCounts) {
  g_buildings.assign(5, {0, "h", false, true, 1, 1});
  GuiImageList list(0, 0, 200, 200, "BUILD_HOTEL_SMALL", "hl", 8, 4);
  list.SetVisible(1);
  EXPECT_TRUE(list.MouseLeft(10, 10, 1));  // the chosen one: nothing happens
  EXPECT_TRUE(g_played.empty());
  // The point (10, 44) lies in the second row, whose first thumbnail is number 4.
  EXPECT_TRUE(list.MouseLeft(0 + 10, 34 + 10, 1));
  EXPECT_EQ(list.selected, 4);
  EXPECT_EQ(g_played, std::vector<std::string>{"ButtonClick"});
  EXPECT_EQ(g_context[0], 4);
  EXPECT_FALSE(list.MouseLeft(190, 190, 1));
  g_buildings.resize(2);  // two fewer: the thumbnails are made again
  list.Update(2.0f);
  EXPECT_EQ(list.thumbnails.size(), 2u);
  // Choice 4 no longer exists among two entries, so it falls back to the last one, 1.
  EXPECT_EQ(list.selected, 1);
  list.Draw();
  g_buildings.assign(4, {0, "h", false, true, 1, 1});
  list.Update(2.0f);
  EXPECT_EQ(list.thumbnails.size(), 4u);
  // After the list has grown again, x = 150 falls in the fourth thumbnail, which spans 144 to 184.
  EXPECT_TRUE(list.MouseLeft(150, 10, 1));
  EXPECT_EQ(list.selected, 3);
}

// Grass asks for mode 8, paving for 7 and trees for 1. A mode is asked for when the list is shown
// and again on a click on another entry.
TEST_F(ImageListTest, SurfacesPickTheirModeAndTheDozerDropsTheHighlight) {
  GuiImageList paths(0, 0, 200, 100, "BUILD_PATHS_SMALL", "hl", 2, 2);
  paths.SetVisible(1);
  ASSERT_EQ(paths.entries.size(), 2u);
  EXPECT_STREQ(paths.entries[1].sprite, "UI3_sc_thumb_path");
  EXPECT_EQ(paths.entries[1].frame, 77);
  EXPECT_EQ(paths.entries[0].tooltip, "SP_DESC_GRASS");
  EXPECT_EQ(g_context[5], 0);
  EXPECT_EQ(g_modes, (std::vector<int>{8, 8}));  // the fill, then the showing
  // Scenery thumbnails are 20 + 2 = 22 pixels apart, so x = 25 hits the second one, the paving.
  paths.MouseLeft(25, 5, 1);
  EXPECT_EQ(g_modes, (std::vector<int>{8, 8, 7}));
  EXPECT_FALSE(paths.refresh);  // scenery fills once per showing
  // With the GUI in mode 10 nothing stays chosen, and the manager is told to redraw everything.
  // RefreshSelection then chooses entry 0, not the paving clicked before.
  g_mode = 10;
  paths.Update(0.1f);
  EXPECT_EQ(paths.selected, -1);
  EXPECT_EQ(manager.all_invalidated, 1);
  paths.RefreshSelection();
  EXPECT_EQ(paths.selected, 0);
  GuiImageList trees(0, 0, 200, 100, "BUILD_TREES_SMALL", "hl", 2, 2);
  trees.SetVisible(1);
  EXPECT_EQ(trees.entries.size(), 1u);
  EXPECT_EQ(g_modes.back(), 1);
  GuiImageList empty(0, 0, 200, 100, "BUILD_BILLBOARD_SMALL", "hl", 2, 2);
  // Cleared because the lists above have written to it; what is in the map afterwards can only
  // come from the empty list.
  g_context.clear();
  empty.SetVisible(1);
  EXPECT_TRUE(g_context.empty());  // an empty category writes nothing
  empty.SetVisible(0);
  EXPECT_TRUE(empty.entries.empty());
}

}  // namespace
