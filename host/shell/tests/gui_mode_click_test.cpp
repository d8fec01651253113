// The map modes' click drivers on the live demo resort, as a hidden script
// plays them: enter, focus, aim, a real click, check; the aim without cash
// and its repayment; the wheel; the scenery pick; the dozer, the follow and
// the camera's photo check. Then where the building's preview, its site and
// the building stand at each zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/call_counter.h"
#include "gui_mode_click_fixture.h"
#include "gui/drivers.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "platform/input.h"
#include "render/map_math.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "testsupport/log_capture.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

TEST_F(GuiModeClickTest, AnAimedClickInTheBuildingModeBuildsAndTheCheckAgrees) {
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  const std::size_t before = Buildings();
  Clean("GuiModesPlaceClickAim", 5);
  Click();
  Frames(2);  // the placement command is applied on the next update
  Clean("GuiModesPlaceClickCheck", 5);
  EXPECT_EQ(Buildings(), before + 1);
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeDefault);
  // The aim is used up.
  EXPECT_EQ(Drive("GuiModesPlaceClickCheck", 5)[0], "autotest: FAILED GuiModesPlaceClickCheck without a matching Aim");
}

TEST_F(GuiModeClickTest, TheAimWithoutCashIsRepaidByItsCheckANewerAimOrTheScriptsEnd) {
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  const float cash = Cash();
  ASSERT_GT(cash, 0.0f);
  const std::size_t before = Buildings();
  Clean("GuiModesPlaceClickAim", 25);
  EXPECT_EQ(Cash(), 0.0f);
  // A check of another variant is refused and keeps the aim.
  EXPECT_EQ(Drive("GuiModesPlaceClickCheck", 15)[0], "autotest: FAILED GuiModesPlaceClickCheck without a matching Aim");
  EXPECT_EQ(Cash(), 0.0f);
  Click();
  Frames(2);
  Clean("GuiModesPlaceClickCheck", 25);
  EXPECT_EQ(Cash(), cash);
  EXPECT_EQ(Buildings(), before) << "nothing is bought without cash";
  // A newer aim, and the end of the script, give the cash back too.
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  Clean("GuiModesPlaceClickAim", 25);
  Clean("GuiModesPlaceClickAim", 45);
  EXPECT_EQ(Cash(), cash);
  Clean("GuiModesPlaceClickAim", 25);
  gui::EndModeDriverAims();
  EXPECT_EQ(Cash(), cash);
}

TEST_F(GuiModeClickTest, RefusedShapesLogTheirFailureLines) {
  EXPECT_EQ(Drive("GuiModesPlaceLiveWheel", 1)[0], "autotest: FAILED GuiModesPlaceLiveWheel invalid mode/input");
  EXPECT_EQ(Drive("GuiModesPlaceClickFocus", 5)[0],
            "autotest: FAILED GuiModesPlaceClickFocus needs gameplay and the mode entered");
  EXPECT_EQ(Drive("GuiModesPlaceSceneryPicked", 0)[0],
            "autotest: FAILED GuiModesPlaceSceneryPicked needs the scenery mode after Pick");
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  for (const int count : {50, -1, 4})
    EXPECT_EQ(Drive("GuiModesPlaceClickAim", count)[0],
              "autotest: FAILED GuiModesPlaceClickAim needs gameplay, the mode entered and zoom scale 1")
        << count;
  EXPECT_EQ(Drive("GuiModesPlaceSceneryPick", 1)[0],
            "autotest: FAILED GuiModesPlaceSceneryPick needs the scenery mode and a step");
}

TEST_F(GuiModeClickTest, TheWheelTurnsThePreviewOneDirectionEitherWay) {
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  const auto& mode = dynamic_cast<const ui::GuiModePlaceBuilding&>(*gui_->ModeObject());
  const int start = mode.Direction();
  Clean("GuiModesPlaceLiveWheel", 1);
  Clean("GuiModesPlaceLiveWheel", 3);  // zero turns back
  EXPECT_EQ(mode.Direction(), start);
  Clean("GuiModesPlaceLiveWheel", 2);
  EXPECT_EQ(Drive("GuiModesPlaceLiveWheel", 4)[0], "autotest: FAILED GuiModesPlaceLiveWheel invalid mode/input");
}

TEST_F(GuiModeClickTest, TheSceneryPickTakesAnotherSpriteAndAnEmptyCatalogIsAFailureNotAFault) {
  Clean("GuiModesPlaceClickEnter", ui::kModeScenery);
  Frames(1);
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeScenery);
  Clean("GuiModesPlaceSceneryPick", 1);
  Frames(1);
  Clean("GuiModesPlaceSceneryPicked", 0);
  // No scenery definitions at all: nothing to step through.
  std::vector<tables::SceneryDef> none;
  std::swap(none, GetContext().world->world_params->scenery);
  const std::vector<std::string> lines = Drive("GuiModesPlaceSceneryPick", 3);
  std::swap(none, GetContext().world->world_params->scenery);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("autotest: FAILED counter-check GuiModesPlaceSceneryPick #", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(": no scenery with another sprite"), std::string::npos) << lines[0];
}

TEST_F(GuiModeClickTest, TheDozerRemovesTheGrassTheAimAddedAndEarnsForIt) {
  Clean("GuiModeSwitch", ui::kModeDozer);
  Frames(1);
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeDozer);
  Clean("GuiModeClickFocus", 0);
  Frames(2);
  Clean("GuiModeClickAim", 100);
  Click();
  Frames(2);
  Clean("GuiModeClickCheck", 100);
  EXPECT_EQ(Drive("GuiModeClickCheck", 100)[0], "autotest: FAILED GuiModeClickCheck without a matching Aim");
  EXPECT_EQ(Drive("GuiModeClickAim", 40)[0],
            "autotest: FAILED GuiModeClickAim needs gameplay, the mode entered and zoom scale 1");
}

TEST_F(GuiModeClickTest, TheFollowCheckWantsTheGuestDroppedAndTheCameraCheckNeedsNoAim) {
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeDefault);
  Clean("GuiModeClickAim", 42);
  EXPECT_GE(gui_->FollowedObject(), 0);
  std::vector<std::string> kept = Drive("GuiModeClickCheck", 42);
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(kept[0].find("arg=42 failed: followed object dropped gui mode 4"), std::string::npos) << kept[0];
  Clean("GuiModeClickAim", 42);
  gui_->SetFollowedObject(-1);  // as Escape or a right click on the map drops it
  Clean("GuiModeClickCheck", 42);
  // No photo was asked for: the camera check fails on that alone.
  const std::vector<std::string> lines = Drive("GuiModeClickCheck", 20);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("arg=20 failed: photo flag gui mode 4"), std::string::npos) << lines[0];
  gui_->RequestPhoto();
  Clean("GuiModeClickCheck", 20);
  gui_->CancelPhotoRequest();
}

// ---- Where the preview, the site and the building stand at each zoom ----

// A box of scene or map pixels, edges included.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

// Screen pixels a map pixel takes at a zoom level.
double ScreenPerMap(int zoom) { return zoom == 0 ? 2.0 : zoom == 2 ? 0.5 : 1.0; }

class PlacingAtEveryZoomTest : public GuiModeClickTest {
 protected:
  static constexpr int kAsideX = 400, kAsideY = 570;  // over the bar: no preview

  std::vector<std::uint16_t> SceneColours() const {
    const ui::Renderer& r = *GetContext().renderer;
    std::vector<std::uint16_t> out(r.scene.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint16_t>(r.scene[i]);
    return out;
  }
  // The frame drawn with the pointer at (x, y), the world standing still.
  std::vector<std::uint16_t> SceneWithPointerAt(int x, int y) {
    platform::SetSyntheticCursor(x, y);
    Frames(2);
    return SceneColours();
  }
  // The footprint outline's two colours as the scene holds them.
  std::vector<std::uint16_t> OutlineColours() const {
    const ui::Renderer& r = *GetContext().renderer;
    return {ui::renderer::PackColor(r, 0, 255, 0), ui::renderer::PackColor(r, 255, 0, 0)};
  }
  // Rows and columns of the map area's scene with at least three pixels
  // changed (to a colour of `only` when given, else to any but `ignored`).
  std::optional<Box> Changed(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b, int zoom,
                             const std::vector<std::uint16_t>& ignored = {},
                             const std::vector<std::uint16_t>& only = {}) const {
    const ui::Renderer& r = *GetContext().renderer;
    const int width = zoom == 0 ? r.width / 2 : r.width;
    const int height = (zoom == 0 ? (r.height - r.gui_bar_height) / 2 : r.height - r.gui_bar_height);
    std::vector<int> columns(static_cast<std::size_t>(width), 0), rows(static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x);
        if (a[at] == b[at]) continue;
        const bool listed = std::find(ignored.begin(), ignored.end(), b[at]) != ignored.end();
        const bool wanted = std::find(only.begin(), only.end(), b[at]) != only.end();
        if (only.empty() ? listed : !wanted) continue;
        ++columns[static_cast<std::size_t>(x)];
        ++rows[static_cast<std::size_t>(y)];
      }
    auto first = [](const std::vector<int>& v) { return static_cast<int>(std::find_if(v.begin(), v.end(), [](int n) { return n >= 3; }) - v.begin()); };
    auto last = [](const std::vector<int>& v) { return static_cast<int>(v.rend() - std::find_if(v.rbegin(), v.rend(), [](int n) { return n >= 3; })) - 1; };
    if (first(columns) >= width || first(rows) >= height) return std::nullopt;
    return Box{first(columns), first(rows), last(columns), last(rows)};
  }
  // A scene box in map pixels: the scene shows the map from the camera on,
  // a scene pixel for two map pixels at the farthest zoom.
  Box ToMap(const Box& b, int zoom) const {
    const ui::MapView& view = *GetContext().map_view;
    const int k = zoom == 2 ? 2 : 1;
    return {b.left * k + view.camera_x, b.top * k + view.camera_y, b.right * k + k - 1 + view.camera_x,
            b.bottom * k + k - 1 + view.camera_y};
  }
  void SetZoom(int zoom) {
    GetContext().requested_zoom = zoom;
    Frames(2);
    ASSERT_EQ(GetContext().renderer->zoom_level, zoom);
  }
  map::Tile TileUnder(int x, int y) const {
    map::Tile tile;
    float point[3] = {};
    EXPECT_TRUE(gui::GetGuiModeServices().screen_to_tile(x, y, tile, point));
    return tile;
  }
  // The screen point over a map point with the camera where it stands, moved
  // by a pixel or two where halving the map point loses the tile.
  bool PointerOver(const int map_point[2], map::Tile tile, int zoom, int& x, int& y) const {
    const ui::MapView& view = *GetContext().map_view;
    const double f = ScreenPerMap(zoom);
    const int cx = static_cast<int>((map_point[0] - view.camera_x) * f);
    const int cy = static_cast<int>((map_point[1] - view.camera_y) * f);
    for (int dy : {0, 1, -1, 2, -2})
      for (int dx : {0, 1, -1, 2, -2})
        if (TileUnder(cx + dx, cy + dy) == tile) {
          x = cx + dx;
          y = cy + dy;
          return x > 0 && y > 0 && x < 800 && y < 544;
        }
    return false;
  }
  const tables::BuildingDef& Def() const {
    return GetContext().world->world_params->buildings[static_cast<std::size_t>(gui_->Context(0))];
  }
  map::Tile AnchorOf(map::Tile cursor) const {
    return gui::SceneryAnchorTile(*GetContext().map_grid, cursor, Def().width, Def().height, 0);
  }
  // The blocks queued for a new bake baked (a block a second of game time),
  // the world standing still again after.
  void BakeWhatIsQueued() {
    GetContext().world->paused = 0;
    for (int i = 0; i < 2000 && GetContext().map_view->GetRebuildQueueSize() != 0; ++i) Frames(1);
    GetContext().world->paused = 1;
    Frames(2);
    ASSERT_EQ(GetContext().map_view->GetRebuildQueueSize(), 0u);
  }
  // The preview sprite's box in scene pixels with the pointer at (x, y),
  // the footprint's outline left out; the outline is drawn as well, across
  // the preview's middle.
  std::optional<Box> PreviewBox(int x, int y, int zoom) {
    const auto aside = SceneWithPointerAt(kAsideX, kAsideY);
    const auto over = SceneWithPointerAt(x, y);
    const auto sprite = Changed(aside, over, zoom, OutlineColours());
    const auto outline = Changed(aside, over, zoom, {}, OutlineColours());
    EXPECT_TRUE(outline.has_value()) << "no footprint outline with the pointer at " << x << "," << y;
    if (sprite.has_value() && outline.has_value()) {
      const int middle = (sprite->left + sprite->right) / 2;
      EXPECT_TRUE(outline->left <= middle && middle <= outline->right) << *outline << " across " << *sprite;
    }
    return sprite;
  }
};

// The building's preview is drawn over the tile the pointer names, the same
// map pixels at every zoom and wherever the camera stands (odd positions
// asked for included), the view's far corner at the farthest zoom too, on
// flat and on raised ground; a click builds there and the site shows where
// the preview stood.
TEST_F(PlacingAtEveryZoomTest, ThePreviewAndTheSiteStandWhereThePointerIsAtEveryZoom) {
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  Cash() = 1.0e7f;
  world::World& world = *GetContext().world;
  ui::MapView& view = *GetContext().map_view;
  // A free spot at the start zoom; its map point is where the pointer is
  // brought in every case.
  int sx = 0, sy = 0;
  ASSERT_TRUE(FreeLandPoint(Def(), sx, sy));
  const int start_camera[2] = {view.camera_x, view.camera_y};
  int map_point[2] = {};
  map_blocks::ViewPointToMap(sx, sy, 1, view.camera_x, view.camera_y, map_point);
  world.paused = 1;  // guests and the sea stand still between the frames compared

  // The island flat, then on a gentle rise (heights of 100 to 180 pixels):
  // the pointer names the tile drawn under it on either.
  map_pack::HeightSamples& heights = *GetContext().map_grid->height_samples;
  const std::vector<std::uint8_t> island = heights.samples;
  const std::vector<std::uint8_t> flat(island.size(), 0);
  const std::vector<std::uint8_t> raised = [&] {
    std::vector<std::uint8_t> v(island.size());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(40 + (i % heights.width) / 4);
    return v;
  }();
  struct Case {
    int zoom;
    int x, y;  // where the spot is brought on the screen
    int odd;   // added to the camera asked for
  };
  const Case cases[] = {
      {1, 200, 150, 0}, {1, 600, 380, 1}, {0, 250, 200, 0}, {0, 550, 380, 1},
      {2, 100, 100, 0}, {2, 400, 270, 1}, {2, 720, 380, 0}, {2, 560, 420, 1},
  };
  for (const auto* terrain : {&flat, &raised}) {
    SCOPED_TRACE(terrain == &flat ? "flat" : "raised");
    heights.samples = *terrain;
    ASSERT_NO_FATAL_FAILURE(SetZoom(1));
    view.SetCameraPos(start_camera[0], start_camera[1]);
    Frames(2);
    const map::Tile cursor = TileUnder(sx, sy);
    const auto reference_scene = PreviewBox(sx, sy, 1);
    ASSERT_TRUE(reference_scene.has_value()) << "no preview at the start zoom";
    const Box reference = ToMap(*reference_scene, 1);
    // The pointer stands on the preview's lower part, over its footprint.
    EXPECT_GE(sx, reference_scene->left);
    EXPECT_LE(sx, reference_scene->right);
    EXPECT_GE(sy, (reference_scene->top + reference_scene->bottom) / 2);
    EXPECT_LE(sy, reference_scene->bottom + 4);
    for (const Case& c : cases) {
      SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " spot at " + std::to_string(c.x) + "," + std::to_string(c.y) +
                   (c.odd != 0 ? " odd camera" : ""));
      ASSERT_NO_FATAL_FAILURE(SetZoom(c.zoom));
      const double f = ScreenPerMap(c.zoom);
      view.SetCameraPos(map_point[0] - static_cast<int>(c.x / f) + c.odd, map_point[1] - static_cast<int>(c.y / f) + c.odd);
      Frames(2);
      int x = 0, y = 0;
      ASSERT_TRUE(PointerOver(map_point, cursor, c.zoom, x, y)) << "camera " << view.camera_x << "," << view.camera_y;
      const auto box = PreviewBox(x, y, c.zoom);
      ASSERT_TRUE(box.has_value()) << "no preview with the pointer at " << x << "," << y;
      const Box drawn = ToMap(*box, c.zoom);
      const int slack = c.zoom == 2 ? 3 : 1;  // a scene pixel is two map pixels there
      EXPECT_LE(std::abs(drawn.left - reference.left), slack) << drawn << " vs " << reference;
      EXPECT_LE(std::abs(drawn.top - reference.top), slack) << drawn << " vs " << reference;
      EXPECT_LE(std::abs(drawn.right - reference.right), slack) << drawn << " vs " << reference;
      EXPECT_LE(std::abs(drawn.bottom - reference.bottom), slack) << drawn << " vs " << reference;
    }
  }
  heights.samples = island;
  ASSERT_NO_FATAL_FAILURE(SetZoom(1));
  view.SetCameraPos(start_camera[0], start_camera[1]);
  Frames(2);

  // At each zoom a click on free land builds at the anchor under the
  // pointer, and the site shows inside the box its preview took.
  for (const int zoom : {1, 0, 2}) {
    SCOPED_TRACE("placing at zoom " + std::to_string(zoom));
    ASSERT_NO_FATAL_FAILURE(SetZoom(zoom));
    int x = 0, y = 0;
    ASSERT_TRUE(FreeLandPoint(Def(), x, y));
    const map::Tile anchor = AnchorOf(TileUnder(x, y));
    ASSERT_NO_FATAL_FAILURE(BakeWhatIsQueued());
    const auto preview = PreviewBox(x, y, zoom);
    ASSERT_TRUE(preview.has_value());
    const auto before = SceneWithPointerAt(kAsideX, kAsideY);
    const std::vector<object::Base*> standing = GetContext().object_manager->active_buildings;
    world.paused = 0;
    platform::SetSyntheticCursor(x, y);
    Click();
    Frames(2);
    world.paused = 1;
    ASSERT_NO_FATAL_FAILURE(BakeWhatIsQueued());  // the site's foundations
    const object::Base* added = nullptr;
    for (object::Base* b : GetContext().object_manager->active_buildings)
      if (std::find(standing.begin(), standing.end(), b) == standing.end()) added = b;
    ASSERT_NE(added, nullptr) << "no building placed";
    std::uint32_t column = 0, row = 0;
    view.WorldToTile(added->position, &column, &row);
    EXPECT_EQ(column, anchor.column);
    EXPECT_EQ(row, anchor.row);
    const auto after = SceneWithPointerAt(kAsideX, kAsideY);
    // Only the site's neighbourhood is compared: the rest of the resort
    // moved on during the click's frames.
    std::vector<std::uint16_t> near = before;
    const ui::Renderer& r = *GetContext().renderer;
    const int reach = zoom == 0 ? 150 : zoom == 1 ? 100 : 60;
    for (int py = std::max(0, preview->top - reach); py <= preview->bottom + reach && py < r.height; ++py)
      for (int px = std::max(0, preview->left - reach); px <= preview->right + reach && px < r.width; ++px) {
        const std::size_t at = static_cast<std::size_t>(py) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(px);
        near[at] = after[at];
      }
    const auto site = Changed(before, near, zoom);
    ASSERT_TRUE(site.has_value()) << "the site does not show";
    // The preview stands on the site (its foundations reach past the
    // building's sprite, and a site just begun shows only the sprite's
    // lowest rows), and the site lies under the pointer.
    const int margin = 12;
    EXPECT_GE(preview->left, site->left - margin) << *preview << " on " << *site;
    EXPECT_LE(preview->right, site->right + margin) << *preview << " on " << *site;
    EXPECT_LE(preview->bottom, site->bottom + margin) << *preview << " on " << *site;
    const int px = zoom == 0 ? x / 2 : x, py = zoom == 0 ? y / 2 : y;  // the pointer in scene pixels
    EXPECT_TRUE(px >= site->left && px <= site->right && py >= site->top && py <= site->bottom)
        << "pointer " << px << "," << py << " site " << *site;
    ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
    Cash() = 1.0e7f;
  }
}

}  // namespace
}  // namespace vux::game::testing
