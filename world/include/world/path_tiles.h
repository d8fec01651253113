#pragma once
// Path tiles: what the player paints on the ground (pavement that joins its
// neighbours through the pavement sprite's autotile table, grass and nine
// ground surfaces), drawn into the map view's baked island picture. The state
// lives in the grid's cell words (path, neighbours, grass and surface fields);
// whoever changes them calls RebuildTile.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/map.h"
#include "world/map_view_link.h"

namespace vux::path {

inline constexpr const char* kDefaultPavementSprite = "PathTile_10";
inline constexpr const char* kDefaultBeachPavementSprite = "PathTile_10b";
inline constexpr const char* kGrassSprite = "Grass08";
// Surface numbers 1..9 in order.
inline constexpr std::array<const char*, 9> kSurfaceSprites = {
    "DarkSquares", "PaleSquares", "Tarmac", "PaleHerring", "DarkHerring", "BlueHerring", "Grass08", "QuadSand", "QuadBase"};
inline constexpr std::int32_t kInitialFullFrame = 67;
inline constexpr int kRemovedState = 3;  // a scenery object's state once removed

// A scenery object the map view has baked into the background.
struct BakedScenery {
  map::ScreenRect screen_rect;
  std::int32_t state = 0;
};

// The sprite bank and the map view's baking, as the path tiles use them.
class PathTileCanvas {
 public:
  using Sprite = std::int32_t;
  virtual ~PathTileCanvas() = default;
  // An observed instance of the named sprite that holds the frame set before drawing.
  virtual Sprite CreateSprite(const char* name) = 0;
  virtual void ReleaseSprite(Sprite sprite) = 0;
  // Screen rectangle of a frame drawn at a world point: the viewport offset
  // plus the sprite's draw offset, and the frame's size.
  virtual map::ScreenRect FrameRect(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) const = 0;
  // Restores the baked background under a tile through the frame's shape.
  virtual void RestoreTileBackground(std::int32_t x, std::int32_t y, Sprite sprite, std::int32_t frame) = 0;
  // Bakes a frame into the blocks at a world point.
  virtual void DrawGroundTile(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) = 0;
  virtual std::size_t SceneryCount() const = 0;
  virtual BakedScenery SceneryAt(std::size_t index) const = 0;
  // Bakes the part of scenery `index` inside `part` again; the offsets are the
  // part's position in the redrawn tile's rectangle.
  virtual void BakeSceneryRect(std::size_t index, const map::ScreenRect& part, std::int32_t x_offset,
                               std::int32_t y_offset) = 0;
  virtual void SetLoadingBar(float fraction) = 0;
};

struct PathTiles {
  map::Grid* grid = nullptr;
  map::MapViewLink* view = nullptr;
  PathTileCanvas* canvas = nullptr;
  PathTileCanvas::Sprite pavement = 0;
  PathTileCanvas::Sprite grass = 0;
  std::vector<PathTileCanvas::Sprite> surfaces;
  PathTileCanvas::Sprite beach_pavement = 0;
  std::array<std::uint8_t, 256> masks{};  // pavement frame per neighbours field; 255 from -1
  std::int32_t surface_count = 0;
  std::int32_t full_frame = kInitialFullFrame;
  std::int32_t pavement_frame = 0;  // the frame the pavement instance holds
  std::string pavement_name;
  std::string grass_name;

  // Redraws one tile: only columns up to 127 and rows 1..127, and only when the
  // tile's bottom corner lies at least 31 pixels right of and 32 below the
  // viewport's corner. Layers: grass, surface, then pavement (the full frame,
  // and the neighbours learn of it) or, without path, the edge frame that the
  // neighbours field picks (from the beach pavement on beach terrain). With
  // `remove` the neighbours forget the tile. Baked scenery over the tile is
  // baked again.
  void RebuildTile(std::int32_t column, std::int32_t row, bool remove);
  // Redraws a loaded island as laying its path drew it: rows 1..127 in turn,
  // each path tile (which redraws the edge tiles beside it), then grass and
  // surfaces with no path beside them; tiles with nothing on them stay as
  // they are. The loading bar moves to row / 256 + 0.5 after every fourth row.
  void RebuildAll();
  // Every tile under a screen rectangle, row by row.
  void RebuildRect(const map::ScreenRect& rect);
  // Writes the surface number (0..15) into the tile's surface field; the caller redraws.
  void SetSurface(std::uint32_t column, std::uint32_t row, std::uint32_t surface);
  // Each neighbour in direction d ^ 4 gets (or loses) bit 16 + d of its flags;
  // neighbours without path are redrawn.
  void AddNeighbourBits(std::uint32_t column, std::uint32_t row);
  void RemoveNeighbourBits(std::uint32_t column, std::uint32_t row);
  void UpdateBuildingOverlap(std::uint32_t column, std::uint32_t row);
  // The number at characters 9 and 10 of the pavement sprite name ("PathTile_10"
  // gives 10); 0 when the name is 9 characters or shorter.
  int GetTilesetNumber() const;
  const std::string& GetGrassSpriteName() const { return grass_name; }
  const std::string& GetPavementSpriteName() const { return pavement_name; }
  std::int32_t GetFullTileFrame() const { return full_frame; }
};

// Creates the sprites (null names take the defaults) and reads the pavement
// sprite's autotile table from the pack's "sprites" directory. When the
// document cannot be read or has no autotile table, ends the game through
// FatalError "path tiles <name>: <reader's message>" or "path tiles <name>:
// missing autotile table". Grid, view and canvas must outlive the record.
PathTiles* CreatePathTiles(const char* pavement_sprite, const char* beach_pavement_sprite, map::Grid* grid,
                           map::MapViewLink* view, PathTileCanvas* canvas);
// Releases the sprites and frees the record; nothing for null.
void DestroyPathTiles(PathTiles* tiles);

}  // namespace vux::path
