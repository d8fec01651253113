#pragma once
// The World's side of the map view: MapViewLink and PathTileCanvas over a
// ui::MapView, and the view's services that the world layer answers (grid,
// height field, sea masks and animation, path tiles). The object entries of
// the services (object lists, buildings, burnt scenery) are filled by the
// object layer on top of these.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/map_view.h"
#include "world/map.h"
#include "world/map_view_link.h"
#include "world/path_tiles.h"
#include "world/water_anim.h"

namespace vux::ui {
struct SpriteBank;
}

namespace vux::map_view_glue {

// What the view reaches of the running World. Null members answer "none".
struct WorldParts {
  map::Grid* grid = nullptr;
  path::PathTiles* path_tiles = nullptr;
  ui::WaterAnim* water = nullptr;
};
void SetWorldParts(const WorldParts& parts);

// `base` with the grid, height field, sea and path-tile entries filled from
// the parts set above.
ui::MapViewServices WorldServices(ui::MapViewServices base);

class ViewLink : public map::MapViewLink {
 public:
  explicit ViewLink(ui::MapView& view) : view_(view) {}
  map::WorldPoint MapPixelToWorld(std::int32_t x, std::int32_t y) const override;
  // Ignored for a block outside the view's grid.
  void MarkBlockWater(std::int32_t column, std::int32_t row) override;
  map::ScreenPoint WorldToScreen(const map::WorldPoint& point) const override;
  map::ScreenPoint ViewportOrigin() const override;
  map::WorldPoint ScreenToWorld(map::ScreenPoint point) const override;

 private:
  ui::MapView& view_;
};

// Baked scenery, as the object layer answers for it; null entries: none.
struct ScenerySource {
  std::size_t (*count)() = nullptr;
  path::BakedScenery (*at)(std::size_t index) = nullptr;
  void (*bake_rect)(std::size_t index, const map::ScreenRect& part, std::int32_t x_offset,
                    std::int32_t y_offset) = nullptr;
};

class TileCanvas : public path::PathTileCanvas {
 public:
  TileCanvas(ui::MapView& view, ui::SpriteBank& bank, ScenerySource scenery = {},
             void (*loading_bar)(float) = nullptr)
      : view_(view), bank_(bank), scenery_(scenery), loading_bar_(loading_bar) {}
  ~TileCanvas() override;
  TileCanvas(const TileCanvas&) = delete;
  TileCanvas& operator=(const TileCanvas&) = delete;

  Sprite CreateSprite(const char* name) override;
  void ReleaseSprite(Sprite sprite) override;
  map::ScreenRect FrameRect(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) const override;
  // (x, y) is a screen point; the restore runs at the map pixel under it.
  void RestoreTileBackground(std::int32_t x, std::int32_t y, Sprite sprite, std::int32_t frame) override;
  void DrawGroundTile(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) override;
  std::size_t SceneryCount() const override;
  path::BakedScenery SceneryAt(std::size_t index) const override;
  void BakeSceneryRect(std::size_t index, const map::ScreenRect& part, std::int32_t x_offset,
                       std::int32_t y_offset) override;
  void SetLoadingBar(float fraction) override;

 private:
  ui::SpriteInstance* Instance(Sprite sprite, std::int32_t frame) const;
  ui::MapView& view_;
  ui::SpriteBank& bank_;
  ScenerySource scenery_;
  void (*loading_bar_)(float) = nullptr;
  std::vector<ui::SpriteInstance*> sprites_;  // handle h is index h - 1
};

}  // namespace vux::map_view_glue
