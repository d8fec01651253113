// What the map's camera asks of the GUI: whether it may take the mouse, the
// followed object, and the tile outlines of the place modes.
#include <cstdint>

#include "game/context.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "render/cursor.h"
#include "render/line_draw.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/screen_rect.h"
#include "world/map.h"
#include "../counters.h"

namespace vux::ui {

bool GuiManager::CanUseWorldCameraInput() const {
  gui::counters::manager_frame.Count();
  if (current_mode_ != kModeCamera) return current_mode_ == kModeDefault;
  const MapView* view = game::GetContext().map_view;
  const SoftwareCursor* cursor = game::GetContext().cursor;
  if (view == nullptr || cursor == nullptr) return false;
  return CursorIsInRect(cursor, view->viewport_x, view->viewport_y, static_cast<int>(view->viewport_width),
                        static_cast<int>(view->viewport_height));
}

void GuiManager::UpdateFollowCamera() {
  gui::counters::manager_frame.Count();
  if (followed_object_ == -1) return;
  object::Manager* objects = game::GetContext().object_manager;
  const object::Base* followed =
      objects != nullptr ? object::object_manager::ObjectById(objects, static_cast<unsigned>(followed_object_))
                         : nullptr;
  if (followed == nullptr) {
    followed_object_ = -1;
    return;
  }
  MapView* view = game::GetContext().map_view;
  if (view == nullptr) return;
  std::int32_t x = 0, y = 0;
  view->WorldToInt(followed->position, &x, &y);
  const float scale = renderer_ != nullptr && renderer_->zoom_scale > 0.0f ? renderer_->zoom_scale : 1.0f;
  view->SetCameraPos(x - static_cast<std::int32_t>(static_cast<float>(gui::ScreenWidth()) / (2.0f * scale)),
                     y - static_cast<std::int32_t>(static_cast<float>(gui::ScreenHeight()) / (2.0f * scale)));
}

void GuiManager::DrawTileOutline(unsigned x, unsigned y, unsigned colour) {
  gui::counters::manager_frame.Count();
  const map::Grid* grid = game::GetContext().map_grid;
  const MapView* view = game::GetContext().map_view;
  if (grid == nullptr || view == nullptr || renderer_ == nullptr) return;
  const map::Tile corners[4] = {{x, y}, grid->GetNeighbour(x, y, 4), grid->GetNeighbour(x, y, 2),
                                grid->GetNeighbour(x, y, 3)};
  // At the grid's edges a neighbour wraps to the far side: no outline there.
  if (corners[3].row < y || corners[1].column > x) return;
  std::int32_t points[4][2];
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t tile[2] = {corners[i].column, corners[i].row};
    view->TileToScreen(points[i], tile);
  }
  std::int32_t origin_x = 0, origin_y = 0;
  view->Origin(origin_x, origin_y);
  const int zoom = renderer_->zoom_level;
  const int divisor = zoom == 2 ? 2 : 1;
  renderer_->draw_to_surface = 0;
  if (zoom >= 0 && zoom <= 2) {
    // The corners are map pixels; the scene shows the map from the camera
    // on, a scene pixel for two map pixels at the farthest zoom (floored, so
    // that a corner left of or above the camera stays there).
    auto scene = [&](std::int64_t v) {
      return static_cast<int>(v >= 0 ? v / divisor : -((-v + divisor - 1) / divisor));
    };
    auto px = [&](int i) { return scene(std::int64_t{points[i][0]} - view->camera_x - origin_x); };
    auto py = [&](int i) { return scene(std::int64_t{points[i][1]} - view->camera_y - origin_y); };
    const auto c = static_cast<std::uint16_t>(colour);
    constexpr int kEdges[4][2] = {{0, 1}, {0, 2}, {3, 1}, {3, 2}};
    for (const auto& e : kEdges) renderer::DrawLine(*renderer_, px(e[0]), py(e[0]), px(e[1]), py(e[1]), c);
  }
  renderer_->draw_to_surface = 1;
}

void GuiManager::CapturePhotoIfRequested() {
  if (!photo_requested_ || renderer_ == nullptr) return;
  const int w = gui::ScreenWidth(), h = gui::ScreenHeight();
  const screen::Rect viewfinder{67, 63, w - 67, h - 113};
  if (captured_photo_ >= 0) renderer::ReleaseSurface(*renderer_, captured_photo_);  // never composed
  SetCapturedPhoto(renderer::CaptureRect(*renderer_, viewfinder));
}

}  // namespace vux::ui
