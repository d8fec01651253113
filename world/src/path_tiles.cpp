// Path tiles: pavement, grass and surfaces drawn into the baked island.
#include "world/path_tiles.h"

#include <algorithm>
#include <memory>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/os.h"
#include "content/sprite_pack.h"
#include "game/fatal_error.h"

namespace vux::path {

namespace {

test::CallCounter g_create_counter("map.path-tiles-create");
test::CallCounter g_destroy_counter("map.path-tiles-destroy");

constexpr std::int32_t kLastTile = 127;
constexpr std::int32_t kTileAnchorX = 31;
constexpr std::int32_t kTileAnchorY = 32;
// The cell fields that put grass or a surface on the ground.
constexpr std::uint32_t kGroundCover = map::cell::kGrass | map::cell::kSurface;

// Loads the table that turns neighbour bits into edge frames, and the frame of a full path tile.
// RebuildTile depends on both, so this must succeed before any tile is drawn.
void ReadAutotile(PathTiles& tiles) {
  const std::string dir = os::ResolvePath((map::PackDirectory() / "sprites").string());
  sprite_pack::Sprite sprite;
  std::string error;
  if (!sprite_pack::ReadSprite(dir, ascii::ToLower(tiles.pavement_name), false, sprite, error,
                               sprite_pack::kDocumentOnly)) {
    game::FatalError("path tiles %s: %s", tiles.pavement_name.c_str(), error.c_str());
  }
  if (!sprite.has_autotile) game::FatalError("path tiles %s: missing autotile table", tiles.pavement_name.c_str());
  tiles.masks = sprite.autotile_masks;
  tiles.full_frame = sprite.autotile_full;
}

// The strict comparison means rectangles that merely touch along an edge do not count as
// overlapping. `out` is written even when the result is false.
bool Intersect(const map::ScreenRect& a, const map::ScreenRect& b, map::ScreenRect& out) {
  out.left = std::max(a.left, b.left);
  out.top = std::max(a.top, b.top);
  out.right = std::min(a.right, b.right);
  out.bottom = std::min(a.bottom, b.bottom);
  return out.left < out.right && out.top < out.bottom;
}

}  // namespace

// The grid, view and canvas are borrowed and must outlive the result, which the caller hands back
// to DestroyPathTiles. A null sprite name selects the default one.
PathTiles* CreatePathTiles(const char* pavement_sprite, const char* beach_pavement_sprite, map::Grid* grid,
                           map::MapViewLink* view, PathTileCanvas* canvas) {
  ++g_create_counter.calls;
  auto tiles = std::make_unique<PathTiles>();
  tiles->grid = grid;
  tiles->view = view;
  tiles->canvas = canvas;
  tiles->pavement_name = pavement_sprite != nullptr ? pavement_sprite : kDefaultPavementSprite;
  tiles->grass_name = kGrassSprite;
  const char* beach = beach_pavement_sprite != nullptr ? beach_pavement_sprite : kDefaultBeachPavementSprite;
  tiles->pavement = canvas->CreateSprite(tiles->pavement_name.c_str());
  tiles->grass = canvas->CreateSprite(kGrassSprite);
  tiles->beach_pavement = canvas->CreateSprite(beach);
  try {
    ReadAutotile(*tiles);
  } catch (...) {  // a trapped fatal error: hand the sprites back before it travels on
    // release() gives up the unique_ptr's hold first, because DestroyPathTiles deletes the object
    // itself. The surface list is still empty here, so just the three sprites made so far go back.
    DestroyPathTiles(tiles.release());
    throw;
  }
  // The order of the names fixes the numbering in the cells: surface value 1 draws the first
  // sprite, and 0 means no surface.
  for (const char* name : kSurfaceSprites) tiles->surfaces.push_back(canvas->CreateSprite(name));
  tiles->surface_count = static_cast<std::int32_t>(tiles->surfaces.size());
  return tiles.release();
}

// The sprites go back through the canvas, so it must still be alive here.
void DestroyPathTiles(PathTiles* tiles) {
  ++g_destroy_counter.calls;
  if (tiles == nullptr) return;
  PathTileCanvas& canvas = *tiles->canvas;
  canvas.ReleaseSprite(tiles->pavement);
  canvas.ReleaseSprite(tiles->grass);
  canvas.ReleaseSprite(tiles->beach_pavement);
  for (PathTileCanvas::Sprite s : tiles->surfaces) canvas.ReleaseSprite(s);
  delete tiles;
}

// Redraws one cell from the bottom up: background, grass, surface, pavement or path edge, then the
// scenery standing over it. A path cell also redraws its neighbours that are not paths; those do
// not spread further, so the recursion ends after one step.
void PathTiles::RebuildTile(std::int32_t column, std::int32_t row, bool remove) {
  if (column > kLastTile || row < 1 || row > kLastTile) return;
  const auto c = static_cast<std::uint32_t>(column);
  const auto r = static_cast<std::uint32_t>(row);
  const std::uint32_t f = grid->CellAt(c, r).flags;
  const map::WorldPoint corner = grid->TileToWorldPoint(c, r, 1);
  const map::ScreenPoint screen = view->WorldToScreen(corner);
  const map::ScreenPoint origin = view->ViewportOrigin();
  // Summed in 64 bits so that the range check sees the true value instead of an overflowed one. A
  // tile that fails the check is skipped whole, its neighbour bits included.
  const std::int64_t x = static_cast<std::int64_t>(origin.x) + screen.x - kTileAnchorX;
  const std::int64_t y = static_cast<std::int64_t>(origin.y) + screen.y - kTileAnchorY;
  if (x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX) return;
  canvas->RestoreTileBackground(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), pavement, full_frame);

  if ((f & map::cell::kGrass) != 0) canvas->DrawGroundTile(grass, 0, corner);
  const auto surface = static_cast<std::int32_t>((f & map::cell::kSurface) >> map::cell::kSurfaceShift);
  // Surface numbers start at 1, hence the index less one; a number beyond the loaded sprites draws
  // nothing.
  if (surface >= 1 && surface <= surface_count) {
    canvas->DrawGroundTile(surfaces[static_cast<std::size_t>(surface - 1)], 0, corner);
  }
  // The neighbour bits, shifted down, index the autotile table: bits 0 and 2 set give masks[5].
  const std::uint32_t neighbours = (f & map::cell::kNeighbours) >> map::cell::kNeighboursShift;
  if ((f & map::cell::kPath) != 0) {
    // Remembered for UpdateBuildingOverlap, which measures the drawn tile by this frame.
    pavement_frame = full_frame;
    canvas->DrawGroundTile(pavement, full_frame, corner);
    AddNeighbourBits(c, r);
  } else if (neighbours != 0) {
    const std::int32_t frame = masks[neighbours];
    if ((f & map::cell::kBeachTerrain) != 0) {
      canvas->DrawGroundTile(beach_pavement, frame, corner);
    } else {
      pavement_frame = frame;
      canvas->DrawGroundTile(pavement, frame, corner);
    }
  }
  // Clears the bits this cell gave its neighbours. The cell's own path flag is not touched, so the
  // caller has to clear that.
  if (remove) RemoveNeighbourBits(c, r);
  // Comes last because the ground just drawn may cover scenery that was baked there.
  UpdateBuildingOverlap(c, r);
}

// Tiles overlap on slopes, so the last one drawn owns the shared pixels: the
// ground is drawn as laying the path did, row by row, each path tile drawing
// the edges beside it; bare land is not touched (restoring it would cut the
// edges its neighbours drew over it).
void PathTiles::RebuildAll() {
  for (std::int32_t r = 1; r <= kLastTile; ++r) {
    for (std::int32_t c = 1; c <= kLastTile; ++c) {
      const std::uint32_t f = grid->CellAt(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)).flags;
      const bool edge = (f & map::cell::kNeighbours) != 0;  // drawn by the path tiles beside it
      // A cover cell beside a path is left out here, since the path tile redraws it through
      // AddNeighbourBits, grass and surface included.
      if ((f & map::cell::kPath) != 0 || (!edge && (f & kGroundCover) != 0)) {
        RebuildTile(c, r, false);
      }
    }
    // Moves the bar through the second half of its range: row 64 gives 0.75, and row 124, the last
    // multiple of four, gives about 0.98.
    if (r % 4 == 0) canvas->SetLoadingBar(static_cast<float>(r) / 256.0f + 0.5f);
  }
}

// Unlike RebuildAll, this redraws bare land as well, so a path that has gone is wiped out. Path
// cells on the border also redraw neighbours outside the rectangle.
void PathTiles::RebuildRect(const map::ScreenRect& rect) {
  const map::TileRect tiles = grid->ScreenRectToTileRect(rect, *view);
  for (std::uint32_t r = 0; r < tiles.rows; ++r) {
    for (std::uint32_t c = 0; c < tiles.columns; ++c) {
      RebuildTile(static_cast<std::int32_t>(tiles.first_column + c), static_cast<std::int32_t>(tiles.first_row + r),
                  false);
    }
  }
}

// Replaces the surface field and keeps the other flags; a value too wide for the field is cut by
// the mask. Nothing is redrawn, so the caller must rebuild the tile to show it.
void PathTiles::SetSurface(std::uint32_t column, std::uint32_t row, std::uint32_t surface) {
  map::CellFlags& flags = grid->CellAt(column, row).flags;
  flags = (flags & ~map::cell::kSurface) | ((surface << map::cell::kSurfaceShift) & map::cell::kSurface);
}

// Bit d in a cell says that a path lies in its direction d, so the cell to mark is the one at d ^
// 4 from here. That pairs 0 with 4 and 1 with 5: for d = 1, neighbour 5 gets bit 1.
void PathTiles::AddNeighbourBits(std::uint32_t column, std::uint32_t row) {
  for (int d = 0; d < 8; ++d) {
    const map::Tile n = grid->GetNeighbour(column, row, d ^ 4);
    map::CellFlags& flags = grid->CellAt(n.column, n.row).flags;
    flags |= 1u << (map::cell::kNeighboursShift + d);
    // A path neighbour shows the full frame whatever its bits are, so it needs no redraw. Skipping
    // it also keeps two adjacent paths from redrawing each other endlessly.
    if ((flags & map::cell::kPath) == 0) {
      RebuildTile(static_cast<std::int32_t>(n.column), static_cast<std::int32_t>(n.row), false);
    }
  }
}

// Mirrors AddNeighbourBits. A neighbour still beside another path is redrawn with the edge for its
// remaining bits; one with no bits left gets its plain ground back.
void PathTiles::RemoveNeighbourBits(std::uint32_t column, std::uint32_t row) {
  for (int d = 0; d < 8; ++d) {
    const map::Tile n = grid->GetNeighbour(column, row, d ^ 4);
    map::CellFlags& flags = grid->CellAt(n.column, n.row).flags;
    flags &= ~(1u << (map::cell::kNeighboursShift + d));
    if ((flags & map::cell::kPath) == 0) {
      RebuildTile(static_cast<std::int32_t>(n.column), static_cast<std::int32_t>(n.row), false);
    }
  }
}

// Bakes again just the part of each scenery item that the tile covers, in list order. The offsets
// are relative to the tile: a tile starting at x 100 and an overlap starting at 110 give 10.
void PathTiles::UpdateBuildingOverlap(std::uint32_t column, std::uint32_t row) {
  const map::ScreenRect tile = canvas->FrameRect(pavement, pavement_frame, grid->TileToWorldPoint(column, row, 1));
  const std::size_t count = canvas->SceneryCount();
  for (std::size_t i = 0; i < count; ++i) {
    const BakedScenery item = canvas->SceneryAt(i);
    map::ScreenRect part;
    if (item.state == kRemovedState || !Intersect(item.screen_rect, tile, part)) continue;
    canvas->BakeSceneryRect(i, part, part.left - tile.left, part.top - tile.top);
  }
}

// Reads up to two digits at positions 9 and 10 of the pavement name: "12" there gives 12, "1x"
// gives 1. A shorter name, or no digit at position 9, gives 0.
int PathTiles::GetTilesetNumber() const {
  if (pavement_name.size() <= 9) return 0;
  int number = 0;
  for (std::size_t i = 9; i < 11 && i < pavement_name.size() && ascii::IsDigit(pavement_name[i]); ++i) {
    number = number * 10 + (pavement_name[i] - '0');
  }
  return number;
}

}  // namespace vux::path
