#pragma once
// The map view: the 4096 x 4096 island baked into blocks of 32-bit words
// (colour low, depth high), streamed in around the camera, with the camera,
// projection, sea and object drawing, the queue of blocks to re-bake and the
// self-check commands. One per World; it registers itself in the game
// context's map-view slot.
//
// The view lies below the World and the objects: everything it needs of them
// (grid, clock, water masks, object lists, path tiles, the sound listener and
// burnt scenery) comes through MapViewServices, which the layers above fill.
// A missing entry answers "none": no world, no grid, no objects.
//
// Layout faults stop through vux::fatal::UnhandledInput: a block layout that
// does not cover the 4096 x 4096 island exactly ("MapView::BuildTempMap",
// "a block layout that does not cover the island"), UpdateCamera without a
// World ("MapView::UpdateCamera", "a call without a world"). A missing island
// picture or mapping ends the game through vux::game::FatalError with
// "Couldn't load the island images of <path>. <error>" or "Could not build
// the in-memory map cache". Every write into the blocks is clipped to map
// pixels 0..4095. Main thread only.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render/map_math.h"
#include "render/pixel_primitives.h"
#include "render/screen_rect.h"
#include "render/sprite_instance.h"

namespace vux::ui {

struct Renderer;
struct MemoryMapping;

// A building as the rebuild queue re-bakes it.
struct BuildingBake {
  SpriteInstance* sprite = nullptr;
  float position[3] = {0, 0, 0};
  std::int32_t width = 1;   // tiles along neighbour 6
  std::int32_t length = 1;  // tiles along neighbour 0
  bool job_pending = false;  // a build or demolition job waits for it
};

// A burnt scenery item the "remove-scenery" command may remove.
struct BurntScenery {
  std::uint32_t id = 0;
  screen::Rect rect;
};

struct MapHeightField {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  const std::uint8_t* samples = nullptr;
  float scale = 0.0f;
};

// Objects are opaque handles here; the object layer answers for them.
using MapObject = void;

struct MapViewServices {
  bool (*headless)() = nullptr;
  // ---- World ----
  bool (*has_world)() = nullptr;
  float (*game_time)() = nullptr;
  // The World's start-up flag; `second` gets its second start-up flag.
  bool (*startup_flags)(bool* second) = nullptr;
  // The harness's watchdog limit: sets it and returns the previous one.
  std::int32_t (*set_watchdog)(std::int32_t limit) = nullptr;
  void (*loading_bar)(float progress) = nullptr;
  // ---- Grid ----
  bool (*has_grid)() = nullptr;
  bool (*height_field)(MapHeightField* out) = nullptr;  // false: none
  std::int32_t (*tile_size)() = nullptr;
  void (*grid_size)(std::uint32_t* columns, std::uint32_t* rows) = nullptr;
  void (*world_to_tile)(float x, float y, std::uint32_t* column, std::uint32_t* row) = nullptr;
  void (*neighbour)(std::uint32_t column, std::uint32_t row, std::int32_t direction, std::uint32_t* out_column,
                    std::uint32_t* out_row) = nullptr;
  // Mode 0 the origin, 1 the bottom corner (the grid's modes).
  void (*tile_point)(std::uint32_t column, std::uint32_t row, std::int32_t mode, float* out) = nullptr;
  std::uint32_t (*cell_flags)(std::uint32_t column, std::uint32_t row) = nullptr;
  std::uint16_t (*cell_height)(std::uint32_t column, std::uint32_t row) = nullptr;
  // ---- Sea ----
  // The block's water mask (128 x 128) or null.
  const std::uint8_t* (*water_mask)(std::int32_t column, std::int32_t row, std::int32_t has_water) = nullptr;
  void (*advance_water)(float time) = nullptr;
  // Loads the scenario's water animation; false when it did not load.
  bool (*load_water)(const char* path) = nullptr;
  // ---- Objects ----
  std::int32_t (*object_type)(const MapObject* object) = nullptr;
  bool (*object_shown)(const MapObject* object) = nullptr;
  SpriteInstance* (*object_sprite)(const MapObject* object) = nullptr;
  void (*object_position)(const MapObject* object, float* out) = nullptr;
  void (*draw_object)(MapObject* object) = nullptr;
  void (*draw_overlay)(MapObject* object) = nullptr;
  // False: the object draws no overlay now, so the overlay pass need not
  // place it (missing: every object may draw one).
  bool (*object_has_overlay)(const MapObject* object) = nullptr;
  // Asks for the object's records that its draw and overlay test read
  // beyond its first two lines (missing: nothing is asked for).
  void (*warm_object)(const MapObject* object) = nullptr;
  std::int32_t (*building_count)() = nullptr;
  bool (*building_bake)(std::int32_t index, BuildingBake* out) = nullptr;
  // ---- Path tiles, sound, scenery ----
  // Re-bakes the path tiles over a map-pixel rectangle.
  void (*rebake_path_tiles)(const screen::Rect& map_rect) = nullptr;
  // Sets the flags of path tile (x, y) and rebuilds it; false without path tiles.
  bool (*set_path_tile)(std::int32_t x, std::int32_t y, std::uint32_t flags) = nullptr;
  void (*set_listener)(const float* world) = nullptr;
  bool (*burnt_scenery)(std::int32_t number, BurntScenery* out) = nullptr;
  void (*remove_scenery)(std::uint32_t id) = nullptr;
};
void SetMapViewServices(const MapViewServices& services);
const MapViewServices& GetMapViewServices();

// The pack directory the island pictures are read from.
void SetMapPackDirectory(const std::filesystem::path& pack);

// The four-slot cache of pristine 128 x 128 blocks of the island pictures.
class MapCache {
 public:
  static constexpr std::int32_t kSlots = 4;
  static constexpr std::int32_t kBlock = 128;
  // Reads the island of the map path (once per map id while a view holds
  // it; after that kept for the next view of the same pack; none when
  // headless). Failure ends the game.
  void Construct(const char* path, bool rgb555);
  // Lets the island go: it stays for the next view of the same pack.
  void Close();
  // Null for a block outside the island.
  const std::uint16_t* GetColourBlock(std::int32_t column, std::int32_t row);
  const std::uint16_t* GetDepthBlock(std::int32_t column, std::int32_t row);
  // Copies the 128 x 128 colour and depth blocks of block row `row` into
  // `out` (32 records of colour then depth); nothing without pictures.
  void LoadColumn(std::int32_t row, void* out) const;
  // The pristine colour and depth of map pixel (x, y), 0 <= x, y < 4096.
  bool Pixel(std::int32_t x, std::int32_t y, std::uint16_t* colour, std::uint16_t* depth);

 private:
  struct Slot {
    std::int32_t column = -1;
    std::int32_t row = -1;
    std::vector<std::uint16_t> colour;
    std::vector<std::uint16_t> depth;
  };
  std::int32_t Fetch(std::int32_t column, std::int32_t row);
  Slot slots_[kSlots];
  std::int32_t next_ = 0;
  bool rgb555_ = true;
  bool headless_ = false;
  bool island_pixels_ = false;  // a slot holds island pixels
};

struct MapBlock {
  std::uint8_t mapped = 0;
  std::uint8_t water = 0;
  std::uint32_t* pixels = nullptr;
};

}  // namespace vux::ui

namespace vux::map_restore {
// Map pixels x0..x1 - 1 by y0..y1 - 1.
struct PixelRect {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
}  // namespace vux::map_restore

namespace vux::ui {

struct MapView : public WorldProjection {
  std::int32_t viewport_x = 0, viewport_y = 0;
  std::uint32_t viewport_width = 0, viewport_height = 0;
  std::uint8_t blocks_built = 0;
  std::int32_t camera_x = 0, camera_y = 0;
  std::int32_t map_width = 0, map_height = 0;
  std::int32_t across = 0, down = 0, block_size = 0;
  std::vector<MapBlock> blocks;
  float camera_pos_x = 0, camera_pos_y = 0;
  float velocity_x = 0, velocity_y = 0;
  MemoryMapping* mapping = nullptr;
  std::uint32_t mapping_size = 0;
  // What `mapping` was baked from (island, block size, pixel format), and
  // its blocks mapped since: only those can differ from the baked island,
  // so a later view taking the mapping over bakes only them again.
  std::uint64_t baked_from = 0;
  std::vector<std::uint8_t> touched_blocks;
  Renderer* renderer = nullptr;
  std::uint8_t keep_mapping = 1;
  std::deque<std::int32_t> rebuild_queue;
  float last_rebuild_time = 0;
  std::uint8_t camera_locked = 0, tween_active = 0;
  float tween_duration = 0, tween_start_time = 0;
  std::int32_t tween_from_x = 0, tween_from_y = 0, tween_to_x = 0, tween_to_y = 0;
  float input_x = 0, input_y = 0;
  std::unique_ptr<MapCache> cache;
  std::int32_t visible_guests = 0;
  std::uint32_t depth_plane_offset = 0, depth_slant_offset = 16;

  MapView() = default;
  ~MapView() override;
  MapView(const MapView&) = delete;
  MapView& operator=(const MapView&) = delete;

  // ---- Life (registers in / clears the game context's slot) ----
  void Construct(void* unused, Renderer* r, const char* path);
  void Destruct();

  // ---- Blocks ----
  // Bakes the island into across x down blocks of block size; the layout
  // must cover 4096 x 4096 exactly. True.
  bool BuildTempMap(std::int32_t across, std::int32_t down, std::int32_t block_size, float progress_scale);
  // The block's words, mapped when needed; null outside the grid or unbuilt.
  std::uint32_t* LoadBlock(std::int32_t column, std::int32_t row);
  // Rewrites every word of the block from the pristine island.
  void LoadBlockPair(std::int32_t column, std::int32_t row);
  void UnmapBlocks();
  void UnmapAllBlocks();
  void UnloadFarBlocks();
  void RestoreBackgroundRect(const map_restore::PixelRect* rect);
  // `shape`: a 62 x 33 run-length frame that passed blit::ValidateFrame.
  void RestoreTileBackground(std::int32_t x, std::int32_t y, const signed char* shape);
  void RestoreTileBackgroundRect(std::int32_t column, std::int32_t row, std::int32_t x, std::int32_t y,
                                 const signed char* shape);
  // The word at map pixel (x, y) (mapped when needed); null off the map.
  std::uint32_t* WordAt(std::int32_t x, std::int32_t y);

  // ---- Projection ----
  map_math::Terrain Terrain() const;
  double GetTerrainHeight(std::int32_t x, std::int32_t y) const;
  double GetTerrainHeightF(std::int32_t x, std::int32_t world_y) const;
  void WorldToInt(const float* world, std::int32_t* x, std::int32_t* y) const;
  void WorldToTile(const float* world, std::uint32_t* column, std::uint32_t* row) const;
  void TileToScreen(std::int32_t* out, const std::uint32_t* tile) const;
  void ScreenToWorldPoint(float* out, const std::int32_t* point) const;
  void WorldToScreen(const float* world, std::int32_t* out) const;
  // WorldToScreen's x alone: it does not depend on the terrain, so it costs
  // no height lookup (the cursor's hit tests reject most objects by it).
  std::int32_t WorldToScreenX(const float* world) const;
  // WorldProjection
  void WorldToScreen(const float* position, std::int32_t& x, std::int32_t& y) const override;
  std::uint32_t GetDepth(const float* position) const override;
  std::int32_t ActorTileOffset(const float* position) const override;
  void Origin(std::int32_t& x, std::int32_t& y) const override;

  // ---- Camera ----
  void SetDepthPlaneOffset(std::int32_t offset) { depth_plane_offset = static_cast<std::uint32_t>(offset); }
  void SetDepthSlantOffset(std::int32_t offset) { depth_slant_offset = static_cast<std::uint32_t>(offset); }
  void ClampCamera();
  void AddCameraVelocity(float dx, float dy);
  void SetCameraPos(std::int32_t x, std::int32_t y);
  void ScrollToWorldPoint(float x, float y, double unused, float duration);
  void LockCamera() { camera_locked = 1; }
  void UnlockCamera() { camera_locked = 0; }
  void StopCamera() { velocity_x = velocity_y = 0; }
  void SetViewportSize(std::int32_t width, std::int32_t height);
  void ResetViewport();

  // ---- Drawing ----
  bool DrawSea();
  void DrawObjects(MapObject* const* objects, std::int32_t count, std::int32_t unused);
  void RenderVisibleObjects(MapObject* const* objects, std::int32_t count);
  bool ClipObjectRect(const MapObject* object) const;
  void DarkenByDepth();
  bool DrawTileHighlight(std::uint32_t column, std::uint32_t row, std::uint32_t colour);
  // The scenario's water animation (through the services).
  bool LoadWaterAnim(const char* path);
  // Share of sea tiles in view, 0..1.
  double GetVisibleTileRange() const;
  // Whether a mover at `mover` is drawn in front of a building at world y
  // `building_y` (the scene's depth at its screen point is not above the
  // mover's depth plus its cell height plus 48).
  bool IsVisibleAgainstBuilding(const float* mover, float building_y) const;

  // ---- Per tick ----
  void UpdateCamera();
  void QueueBlockRebuild(std::int32_t column, std::int32_t row, std::int32_t width, std::int32_t height);
  std::size_t GetRebuildQueueSize() const { return rebuild_queue.size(); }
  void ProcessRebuildQueue(float game_time);
  // False, with nothing queued, when an entry names no block.
  bool RestoreAfterLoad(std::span<const std::int32_t> blocks);
  void RebuildBlock(std::int32_t index);

 private:
  // The last terrain height asked for during an object pass: an object's
  // cull, its placement and its depth each ask for the height at its own
  // point, and nothing an object draws changes the terrain.
  // The terrain's description is taken once per pass as well: asking the
  // grid for it took two calls through the services for every height.
  struct HeightMemo {
    bool on = false;
    bool held = false;
    bool terrain_held = false;
    std::int32_t x = 0, y = 0;
    map_math::Terrain terrain;
    map_math::TerrainCells cells;  // of terrain
    map_math::Terrain pass_terrain;
    double height = 0;
  };
  friend class ObjectPass;
  mutable HeightMemo height_memo_;
  // The scene rectangle each object of a list drew into in the last pass
  // over that list, by its place; one record per list the frame draws, known
  // by its first object (callers hand every list over in one buffer). The
  // scene lines of an object a few places ahead are asked for while the
  // current one draws: its draw would otherwise wait for them one by one.
  struct ListDraws {
    const MapObject* first = nullptr;
    std::vector<pixel_primitives::DepthDrawSpan> spans;
  };
  std::vector<ListDraws> last_draws_;
  std::vector<pixel_primitives::DepthDrawSpan>& DrawsOf(MapObject* const* objects, std::int32_t count);
  void WarmSceneLines(const pixel_primitives::DepthDrawSpan& span) const;
  double HeightAt(const map_math::Terrain& terrain, std::int32_t x, std::int32_t y) const;

  void UpdateUnlocked(float time);
  void UpdateTween(float time);
  void EndFrame() { input_x = input_y = 0; }
};

// False until a map was built while a World with its start-up flag existed;
// then the progress scale of that build and the World's second flag.
bool GetStartupFade(float& scale, bool& flag);

// Installs the drivers of "ui.sprite-overlay-scene" (a scratch building of
// random frames, 160 pixels wide, baked N times with BakeMasked and BakeGhost
// at world point (1600, 2400, 0) with hotspots that push it over each edge of
// the map) and "ui.sprite-ground-scene" (N random ground tiles drawn with
// DrawGroundTile at positions over and past the edges). Both need the game
// context's view built of 128-pixel blocks, more than 3 each way; otherwise
// they log "autotest: FAILED call-drive <name>: needs a built map view".
void RegisterSpriteBakeDrivers();

// "restore-rect", "path-tile", "remove-scenery"; false for other words.
bool ExecuteMapRestoreCommand(const std::string& word, const std::vector<std::string>& args);

// Draws one baked block through the water kernel: the block's words at the
// screen origin (map-area pixels), clipped to the viewport, at half
// resolution at zoom level 2; `mask` null draws no animated water.
void DrawWaterBlock(Renderer& r, const std::uint32_t* words, std::int32_t block_size, const std::int32_t* origin,
                    const std::uint8_t* mask);

// Footprint depths (back, front) of a building at `pos`: back is the depth of
// the origin of the tile n - 1 steps along neighbour 6 and m - 1 along
// neighbour 0 from the position's tile; front the depth of its own tile's
// bottom corner.
struct FootprintDepths {
  std::uint32_t back = 0;
  std::uint32_t front = 0;
};
FootprintDepths MeasureBuildingFootprint(const MapView& view, const float* pos, std::int32_t n, std::int32_t m);

// ---- Baking into the view's blocks (the view of the game context) ----
// Scenery: per-row depth ramp from GetDepth(pos) | 1, blend codes.
void BakeMasked(MapView& view, SpriteInstance& s, const float* pos);
// Buildings (kind 5): per-pixel depth from animation 1; width along
// neighbour 6, length along neighbour 0.
void BakeGhost(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width, std::int32_t length);
void BakeBuilding(MapView& view, SpriteInstance& s, screen::Rect rect, const float* pos, std::int32_t width,
                  std::int32_t length);
void BakeBuildingRect(MapView& view, SpriteInstance& s, screen::Rect rect, const float* pos, std::int32_t dx,
                      std::int32_t dy);
// Recolours without changing depth (path and grass tiles).
void DrawGroundTile(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width, std::int32_t length);
// Previews into the scene buffer.
void DrawBuildingPreview(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width,
                         std::int32_t length, bool ghost);
void DrawBuildingPreviewAlt(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width,
                            std::int32_t length, float fraction, bool lower_part);

}  // namespace vux::ui
