/*
 * Decides whether buildings, scenery and surfaces fit on the map, charges for them, and clears
 * tiles for the dozer. The fit tests only read the grid and objects, while the buy, paint and
 * remove functions change cash and daily totals without repeating those tests, so a caller asks
 * first. Buildings and scenery are not created here: a purchase posts a placement message to the
 * world. Surfaces are just bits in a cell's flags, changed directly and followed by a rebuild of
 * the path tile. Object details come through link functions that may not be installed, and the
 * helpers turn that into neutral answers.
 */
#include "gui/placement.h"

#include <array>
#include <cstring>
#include <string_view>

#include "base/ascii.h"
#include "content/world_params.h"
#include "world/map.h"
#include "world/path_tiles.h"
#include "world/placement.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::gui {
namespace {

// A footprint cell with exactly this code is judged by the grid's edge rule instead of being
// matched against the cell's flags.
constexpr std::uint32_t kBuildingCodeEdge = 0x200;
constexpr std::uint32_t kBuildingBlockers = map::cell::kBuilding | map::cell::kBorderBlocked | map::cell::kBlocked;
// A tile counts as pavement only with all three mask bits. Paving adds the two bits of
// kPavementBits and the dozer clears those two, leaving free land and land as they were.
constexpr std::uint32_t kPavementMask = map::cell::kFreeLand | map::cell::kPath | map::cell::kLand;
constexpr std::uint32_t kPavementBits = map::cell::kPath | map::cell::kAroundBuilding;
constexpr int kObjectScenery = 1;
constexpr int kObjectBuilding = 2;
constexpr std::uint32_t kStateRemoving = 4;
// Sizes include the terminating zero, so the checks below refuse a text of exactly this length: 63
// characters fit a building key, 31 a scenery text.
constexpr std::size_t kBuildingKeyArea = 64;
constexpr std::size_t kSceneryTextArea = 32;

// The coordinates are unsigned, so a negative value converted by a caller becomes huge and fails
// the size test.
bool InsideGrid(const map::Grid* grid, std::uint32_t x, std::uint32_t y) {
  return grid != nullptr && x < grid->width && y < grid->height && !grid->cells.empty();
}

const char* NameOf(world::World& world, std::int32_t id) {
  const auto& links = world::GetObjectLinks();
  if (world.object_manager == nullptr || links.name_of == nullptr) return nullptr;
  return links.name_of(*world.object_manager, id);
}

// Returns 0 for "unknown", which is neither scenery nor building, so such objects fail the type
// tests below.
int TypeOf(world::World& world, std::int32_t id) {
  const auto& links = world::GetObjectLinks();
  if (world.object_manager == nullptr || links.type_of == nullptr) return 0;
  return links.type_of(*world.object_manager, id);
}

bool NameIs(const char* name, std::string_view wanted) {
  return name != nullptr && ascii::EqualsNoCase(name, wanted);
}

bool HoldsBin(world::World& world, const map::GridCell& cell) {
  for (const std::int32_t id : cell.object_ids)
    if (NameIs(NameOf(world, id), "bin")) return true;
  return false;
}

// Passing needs both suitable ground and no bin on the cell; the bin rule covers edge cells too.
bool FootprintCodePasses(world::World& world, const tables::BuildingDef& def, map::Tile tile, std::uint32_t code) {
  map::Grid& grid = *world.map_grid;
  const map::GridCell& cell = grid.CellAt(tile.column, tile.row);
  bool passed = false;
  if (code == kBuildingCodeEdge) {
    passed = grid.CanPlaceBuildingEdge(tile.column, tile.row, def);
  } else {
    const std::uint32_t w = cell.flags;
    // A beach cell looks only at bit 0x4 of the code, so a code without it fails there even if it
    // shares another bit with the cell. Elsewhere one shared bit is enough.
    const bool terrain = (w & map::cell::kBeach) != 0 ? (code & 0x4U) != 0 : (code & w) != 0;
    passed = terrain && (w & kBuildingBlockers) == 0;
  }
  return passed && !HoldsBin(world, cell);
}

// The footprint's size must be the definition's: the walk reads the codes by
// the definition's size, and a mismatch would read codes of another shape.
bool UsableFootprint(const tables::BuildingDef& def) {
  const tables::BuildingFootprint* footprint = def.footprint.get();
  if (footprint == nullptr) return false;
  if (def.width < 1 || def.height < 1) return false;
  if (def.width > tables::BuildingFootprint::kMaxSize || def.height > tables::BuildingFootprint::kMaxSize) return false;
  return footprint->width == def.width && footprint->height == def.height;
}

// Covers the building plus a ring one cell wide, hence the + 2. For width 3 and height 2,
// rotations 0 and 2 walk 4 rows of 5, while 1 and 3 walk 5 rows of 4 and read the code table
// transposed.
bool WalkBuildingFootprint(world::World& world, const tables::BuildingDef& def, std::uint32_t x, std::uint32_t y,
                           int rotation, const FootprintPreview* preview) {
  if (rotation < 0 || rotation > 3) return false;
  if (!InsideGrid(world.map_grid, x, y) || !UsableFootprint(def)) return false;
  // A key too long for the message is refused here, so BuyBuilding never has to cut it.
  if (def.key.size() >= kBuildingKeyArea) return false;
  const map::Grid& grid = *world.map_grid;
  const auto& codes = def.footprint->cells[tables::BuildingFootprint::kPlacement];
  const bool odd = (rotation & 1) != 0;
  const int rows = odd ? def.width + 2 : def.height + 2;
  const int columns = odd ? def.height + 2 : def.width + 2;
  // Supplies the starting tile and the two step directions: inner moves along a row, outer moves
  // to the next one.
  const map::FootprintWalk walk = grid.OrientFootprintTraversal(map::Tile{x, y}, rows, columns, rotation);
  bool all = true;
  map::Tile row_start = walk.tile;
  for (int i = 0; i < rows; ++i) {
    map::Tile tile = row_start;
    for (int j = 0; j < columns; ++j) {
      const std::uint32_t code = odd ? codes[j][i] : codes[i][j];
      // Code 0 marks a cell the building does not care about; it is neither tested nor outlined.
      if (code != 0) {
        const bool passed = FootprintCodePasses(world, def, tile, code);
        // A failure does not end the walk, since the preview needs a pass or fail for each
        // remaining cell.
        all = all && passed;
        if (preview != nullptr && preview->outline != nullptr)
          preview->outline(preview->context, tile.column, tile.row, passed);
      }
      tile = grid.GetNeighbour(tile.column, tile.row, walk.inner);
    }
    row_start = grid.GetNeighbour(row_start.column, row_start.row, walk.outer);
  }
  return all;
}

// An empty tile passes as well. Any object that is not scenery named "litter" blocks it.
bool OnlyLitterOn(world::World& world, const map::GridCell& cell) {
  for (const std::int32_t id : cell.object_ids)
    if (TypeOf(world, id) != kObjectScenery || !NameIs(NameOf(world, id), "litter")) return false;
  return true;
}

bool IsPavement(std::uint32_t flags) { return (flags & kPavementMask) == kPavementMask; }

// The array starts out null, and null neighbours are skipped, so a tile with fewer than eight
// neighbours can still be tested.
bool BuildingNextTo(map::Grid& grid, std::uint32_t x, std::uint32_t y) {
  std::array<map::GridCell*, 8> neighbours{};
  grid.GetNeighbourCells(x, y, neighbours);
  for (const map::GridCell* cell : neighbours)
    if (cell != nullptr && (cell->flags & map::cell::kBuilding) != 0) return true;
  return false;
}

// The link gives an index into the scenery table. It is range-checked here, and a bad index yields
// null like an absent link.
const tables::SceneryDef* SceneryDefOf(world::World& world, std::int32_t id) {
  const auto& links = world::GetObjectLinks();
  if (world.object_manager == nullptr || world.world_params == nullptr || links.scenery_def == nullptr)
    return nullptr;
  const std::int32_t def = links.scenery_def(*world.object_manager, id);
  const auto& defs = world.world_params->scenery;
  if (def < 0 || static_cast<std::size_t>(def) >= defs.size()) return nullptr;
  return &defs[static_cast<std::size_t>(def)];
}

// Needs a definition that lets the user remove it, and an object not already on its way out, so a
// second pass cannot pick the same one again. An uninstalled state link counts as "not being
// removed".
bool IsRemovable(world::World& world, std::int32_t id) {
  if (TypeOf(world, id) != kObjectScenery) return false;
  const tables::SceneryDef* def = SceneryDefOf(world, id);
  if (def == nullptr || !def->user_remove) return false;
  const auto& links = world::GetObjectLinks();
  if (links.waiting_for_death != nullptr && links.waiting_for_death(*world.object_manager, id)) return false;
  return links.state_of == nullptr || links.state_of(*world.object_manager, id) != kStateRemoving;
}

// -1 when no object of the tile is removable; `known` tells whether any is.
std::int32_t FirstRemovable(world::World& world, const map::GridCell& cell, bool& known) {
  known = false;
  std::int32_t found = -1;
  for (const std::int32_t id : cell.object_ids) {
    // Ids without a type are skipped entirely. A typed object sets known even if it cannot be
    // removed, which lets the caller tell a tile with fixed objects from an empty one.
    if (TypeOf(world, id) == 0) continue;
    known = true;
    if (found < 0 && IsRemovable(world, id)) found = id;
  }
  return found;
}

void RebuildPathTile(world::World& world, std::uint32_t x, std::uint32_t y, bool remove) {
  if (world.path_tiles != nullptr)
    world.path_tiles->RebuildTile(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), remove);
}

// Zeroes the area, then copies at most size - 1 bytes, so the text always ends in a zero: an area
// of 32 takes up to 31 characters.
void CopyText(char* area, std::size_t size, const std::string& text) {
  std::memset(area, 0, size);
  std::memcpy(area, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

}  // namespace

// Same walk as the preview version, so the placement check and the drawn outline cannot disagree.
bool BuildingFits(world::World& world, const tables::BuildingDef& def, std::uint32_t x, std::uint32_t y,
                  int rotation) {
  return WalkBuildingFootprint(world, def, x, y, rotation, nullptr);
}

bool BuildingFitsWithPreview(world::World& world, const tables::BuildingDef& def, std::uint32_t x,
                             std::uint32_t y, int rotation, const FootprintPreview& preview) {
  return WalkBuildingFootprint(world, def, x, y, rotation, &preview);
}

bool SceneryFits(world::World& world, const tables::SceneryDef& def, std::uint32_t x, std::uint32_t y,
                 int direction) {
  if (!InsideGrid(world.map_grid, x, y)) return false;
  if (def.key.size() >= kSceneryTextArea || def.name.size() >= kSceneryTextArea) return false;
  map::Grid& grid = *world.map_grid;
  if (grid.IsFootprintCrossingMapBoundary(x, y, def.width, def.height)) return false;
  // Odd directions swap the sides: a definition of width 2 and height 1 is walked as 2 rows of 1,
  // or as 1 row of 2 when turned.
  const bool odd = (direction & 1) != 0;
  const int rows = odd ? def.height : def.width;
  const int per_row = odd ? def.width : def.height;
  map::Tile row_start{x, y};
  for (int i = 0; i < rows; ++i) {
    map::Tile tile = row_start;
    for (int j = 0; j < per_row; ++j) {
      // Each tile must pass both the grid's terrain rule and the object rule; the first failure
      // ends the test, as there is no preview to serve.
      if (!grid.CanPlaceSceneryTile(tile.column, tile.row, def)) return false;
      if (!OnlyLitterOn(world, grid.CellAt(tile.column, tile.row))) return false;
      tile = grid.GetNeighbour(tile.column, tile.row, 0);
    }
    row_start = grid.GetNeighbour(row_start.column, row_start.row, 6);
  }
  return true;
}

// A non-zero path flag is what separates grass from pavement in the surface functions; they look
// at no other field for it.
bool IsGrass(const tables::SceneryDef& def) { return def.path_flag != 0; }

// Pavement needs free land with no path on it yet. Grass refuses a tile that already has path or
// grass, but also accepts border-blocked cells that pavement does not.
bool SurfaceFits(world::World& world, const tables::SceneryDef& def, std::uint32_t x, std::uint32_t y) {
  if (!InsideGrid(world.map_grid, x, y)) return false;
  const std::uint32_t w = world.map_grid->CellAt(x, y).flags;
  if (!IsGrass(def)) return (w & kPavementMask) == (map::cell::kFreeLand | map::cell::kLand);
  if ((w & (map::cell::kPath | map::cell::kGrass)) != 0) return false;
  const bool free_land = (w & (map::cell::kFreeLand | map::cell::kLand)) == (map::cell::kFreeLand | map::cell::kLand);
  return free_land || (w & map::cell::kBorderBlocked) != 0;
}

// Takes the money at once and leaves the building itself to the posted message. Whether the tiles
// fit is not tested here.
bool BuyBuilding(world::World& world, const tables::BuildingDef& def, std::uint32_t x, std::uint32_t y,
                 int rotation) {
  if (world.player == nullptr || def.key.size() >= kBuildingKeyArea) return false;
  const auto cost = static_cast<float>(def.build_cost);
  // Cash must exceed the price: with a cost of 500, exactly 500 is refused, while BuyScenery
  // accepts an equal amount. The negated form also refuses a cash value that is not a number.
  if (!(static_cast<double>(world.player->cash) > static_cast<double>(def.build_cost))) return false;
  world.player->cash -= cost;
  world.costs_today += cost;
  world.construction_cost_today += cost;
  world.buildings_constructed += 1;
  messages::Message message{};
  message.sender = world::kWorldObject;
  message.receiver = world::kWorldObject;
  message.type = 0;
  message.data = kObjectBuilding;
  world::PlacementPayload payload;
  CopyText(payload.key, sizeof payload.key, def.key);
  payload.w0 = world::IntWord(static_cast<std::int32_t>(x));
  payload.w1 = world::IntWord(static_cast<std::int32_t>(y));
  payload.w2 = world::IntWord(rotation);
  // All five price words get -1.0, stored as float bits, not as an integer.
  for (std::uint32_t* price : {&payload.w3, &payload.w4, &payload.w5, &payload.w6, &payload.w7})
    *price = world::FloatWord(-1.0f);
  payload.beer = -1;
  payload.strength = 0.5f;
  world::PostPlaceCommand(message, &payload);
  return true;
}

bool BuyScenery(world::World& world, const tables::SceneryDef& def, std::uint32_t x, std::uint32_t y,
                int direction) {
  if (world.player == nullptr) return false;
  // Checked before anything is posted or charged, so a refusal leaves cash and totals untouched.
  if (def.key.size() >= kSceneryTextArea || def.name.size() >= kSceneryTextArea) return false;
  if (!(static_cast<double>(world.player->cash) >= static_cast<double>(def.cost))) return false;
  messages::Message message{};
  message.sender = world::kWorldObject;
  message.receiver = world::kWorldObject;
  message.type = 0;
  message.data = kObjectScenery;
  world::PlacementPayload payload;
  CopyText(payload.key, kSceneryTextArea, def.key);
  // The key area is split in two: the key starts at byte 0 and the name at byte 32, each with its
  // own terminator.
  CopyText(payload.key + kSceneryTextArea, kSceneryTextArea, def.name);
  payload.w0 = world::IntWord(static_cast<std::int32_t>(x));
  payload.w1 = world::IntWord(static_cast<std::int32_t>(y));
  // The low byte is 1 and the direction sits in the second byte, so direction 3 gives 0x301. The
  // mask keeps a larger value out of the higher bytes.
  payload.w2 = 1U | ((static_cast<std::uint32_t>(direction) & 0xFFU) << 8);
  payload.w3 = world::IntWord(-2);
  payload.beer = 0;
  world::PostPlaceCommand(message, &payload);
  const auto cost = static_cast<float>(def.cost);
  world.player->cash -= cost;
  world.costs_today += cost;
  world.scenery_cost_today += cost;
  return true;
}

// Neither the balance nor SurfaceFits is consulted here. Without a player the tile is still
// painted and the cost still enters the daily totals.
void PaintSurfaceTile(world::World& world, const tables::SceneryDef& def, std::uint32_t x, std::uint32_t y) {
  if (!InsideGrid(world.map_grid, x, y)) return;
  const auto cost = static_cast<float>(def.cost);
  if (world.player != nullptr) world.player->cash -= cost;
  world.costs_today += cost;
  world.scenery_cost_today += cost;
  world.map_grid->CellAt(x, y).flags |= IsGrass(def) ? map::cell::kGrass : kPavementBits;
  RebuildPathTile(world, x, y, false);
}

// Objects take precedence over the surface: if the tile holds any known object, the answer depends
// on those alone, even where grass lies beneath.
bool DozerCanRemoveAt(world::World& world, std::uint32_t x, std::uint32_t y) {
  if (!InsideGrid(world.map_grid, x, y)) return false;
  map::Grid& grid = *world.map_grid;
  const map::GridCell& cell = grid.CellAt(x, y);
  bool known = false;
  const std::int32_t removable = FirstRemovable(world, cell, known);
  if (known) return removable >= 0;
  if ((cell.flags & map::cell::kGrass) != 0) return true;
  // Pavement touching a building on any of its eight sides stays, so a building keeps its
  // surrounding path.
  return IsPavement(cell.flags) && !BuildingNextTo(grid, x, y);
}

bool DozerRemoveAt(world::World& world, std::uint32_t x, std::uint32_t y) {
  if (!InsideGrid(world.map_grid, x, y)) return false;
  map::Grid& grid = *world.map_grid;
  map::GridCell& cell = grid.CellAt(x, y);
  bool known = false;
  if (const std::int32_t id = FirstRemovable(world, cell, known); id >= 0) {
    const tables::SceneryDef* def = SceneryDefOf(world, id);
    // The object is only marked here, not erased. IsRemovable skips marked objects when the
    // waiting-for-death link reports them.
    if (const auto mark = world::GetObjectLinks().mark_for_death) mark(*world.object_manager, id);
    // Three quarters of the price counts as demolition income: a cost of 200 adds 150, and an
    // object without a definition adds 0.
    world.demolition_income_today += 0.75f * static_cast<float>(def != nullptr ? def->cost : 0);
    return true;
  }
  // Pavement is tried before grass, and only one surface goes per call. Once the path bits are
  // gone, SurfaceFits accepts new pavement on the tile again.
  if (IsPavement(cell.flags) && !BuildingNextTo(grid, x, y)) {
    cell.flags &= ~kPavementBits;
    // Lifting pavement asks for the path tile's removal, while lifting grass below only rebuilds
    // it.
    RebuildPathTile(world, x, y, true);
  } else if ((cell.flags & map::cell::kGrass) != 0) {
    cell.flags &= ~map::cell::kGrass;
    RebuildPathTile(world, x, y, false);
  } else {
    return false;
  }
  // Both surfaces bring the same flat 5, whatever they cost to lay; a call that changed nothing
  // has already returned.
  world.demolition_income_today += 5.0f;
  if (world.player != nullptr) world.player->cash += 5.0f;
  return true;
}

}  // namespace vux::gui
