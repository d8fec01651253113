// The chaos run's invariant checks over the World, its object lists, the map
// grid and the cash ledger.
#include <cmath>
#include <cstdio>
#include <set>

#include "automation/chaos_watch.h"
#include "content/world_params.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::test {
namespace {

constexpr std::uint8_t kBuildingType = 2;
constexpr std::uint32_t kBuildingBit = 0x10;
constexpr std::uint32_t kIgnoredPlacementBit = 0x200;
constexpr int kMaskSide = tables::BuildingFootprint::kSide;
constexpr int kMostRotation = 3;

// Grid directions of the staggered steps.
constexpr int kRightUp = 0;
constexpr int kLeftUp = 6;

// Shared by the steps of one check. CheckGridReferences fills on_grid, the footprint walks fill
// covered, and the building and orphan checks read them. The grid is held by reference and must
// outlive this.
struct GridCheck {
  const map::Grid& grid;
  std::vector<bool> covered;
  std::set<const object::Base*> on_grid;
};

std::string BuildingPrefix(const object::Base& building) {
  return "building[" + std::to_string(building.id) + "].";
}

// Resolves the ids stored in the cells and records which objects the grid knows. It has to run
// before CheckBuilding, which would otherwise report every building as having no tiles.
void CheckGridReferences(const world::World& world, GridCheck& check, Findings& findings) {
  std::size_t unlisted = 0;
  for (const map::GridCell& cell : check.grid.cells) {
    for (const std::int32_t id : cell.object_ids) {
      const object::Base* object =
          object::object_manager::ObjectById(world.object_manager, static_cast<std::uint32_t>(id));
      if (object == nullptr) {
        // Counts references, not distinct ids: one unknown id stored in three cells adds three.
        ++unlisted;
      } else {
        check.on_grid.insert(object);
      }
    }
  }
  if (unlisted > 0) findings.push_back("unlisted-grid-object references=" + std::to_string(unlisted));
}

// Marks one footprint tile; true when its cell lacks the building bit.
bool MarkTile(GridCheck& check, map::Tile tile) {
  // covered has one entry per cell, so the same index serves both arrays.
  const std::size_t index = check.grid.CellIndex(tile.column, tile.row);
  check.covered[index] = true;
  return (check.grid.cells[index].flags & kBuildingBit) == 0;
}

// A rectangle of `rows` rows of `columns` tiles from the anchor, each row one
// left-up step from the last, right-up inside a row.
std::size_t WalkRectangle(GridCheck& check, map::Tile anchor, int rows, int columns) {
  std::size_t missing = 0;
  map::Tile row_start = anchor;
  for (int k = 0; k < rows; ++k) {
    map::Tile tile = row_start;
    for (int l = 0; l < columns; ++l) {
      missing += MarkTile(check, tile) ? 1 : 0;
      // Steps go through the grid's neighbour lookup instead of adding to the column, because on a
      // staggered grid the offset of a diagonal step depends on the row.
      tile = check.grid.GetNeighbour(tile.column, tile.row, kRightUp);
    }
    row_start = check.grid.GetNeighbour(row_start.column, row_start.row, kLeftUp);
  }
  return missing;
}

bool MaskCellCovers(const tables::BuildingFootprint& mask, int row, int column) {
  const std::uint32_t placement = mask.cells[tables::BuildingFootprint::kPlacement][row][column];
  // A placement value made up of the ignored bit alone does not cover the cell. The body layer can
  // still cover it, but only with a value of exactly 1.
  return (placement & ~kIgnoredPlacementBit) != 0 || mask.cells[tables::BuildingFootprint::kBody][row][column] == 1;
}

// The definition's mask oriented by the grid's footprint traversal for the rotation.
std::size_t WalkMask(GridCheck& check, map::Tile anchor, const tables::BuildingFootprint& mask, int rows, int columns,
                     int rotation) {
  const map::FootprintWalk walk = check.grid.OrientFootprintTraversal(anchor, rows, columns, rotation);
  const bool odd = rotation % 2 != 0;
  std::size_t missing = 0;
  map::Tile row_start = walk.tile;
  for (int k = 0; k < rows; ++k) {
    map::Tile tile = row_start;
    for (int l = 0; l < columns; ++l) {
      // On odd rotations the walk's rows run along the mask's columns, so the indexes swap. A 3 by
      // 5 building then has 5 rows and 7 columns, and l up to 6 stays within the 7 mask rows its
      // height gives.
      if (MaskCellCovers(mask, odd ? l : k, odd ? k : l)) missing += MarkTile(check, tile) ? 1 : 0;
      tile = check.grid.GetNeighbour(tile.column, tile.row, walk.inner);
    }
    row_start = check.grid.GetNeighbour(row_start.column, row_start.row, walk.outer);
  }
  return missing;
}

// Returns how many tiles of the building's footprint lack the building bit, marking each visited
// tile as covered. Without a mask the plain width by height rectangle is walked.
std::size_t WalkFootprint(GridCheck& check, const object::Building& building, int rotation) {
  const tables::BuildingDef& def = *building.def;
  const map::Tile anchor = check.grid.WorldPointToTile(building.position[0], building.position[1]);
  const bool odd = rotation % 2 != 0;
  if (def.footprint == nullptr) {
    // The rectangle takes its rows from the width on even rotations, the opposite of the mask case
    // below. A 3 by 5 building is 3 rows of 5 here.
    const int rows = odd ? def.height : def.width;
    const int columns = odd ? def.width : def.height;
    // Unusable sizes return 0, meaning nothing missing. No tile is marked then, so cells of such a
    // building that carry the bit can still show up in CheckOrphans.
    if (rows < 1 || rows > kMaskSide || columns < 0 || columns > kMaskSide) return 0;
    return WalkRectangle(check, anchor, rows, columns);
  }
  // The mask is two tiles larger than the building each way, so sizes are limited to keep rows and
  // columns between 0 and kMaskSide, inside the mask arrays.
  const auto in_range = [](std::int32_t size) { return size >= -2 && size <= kMaskSide - 2; };
  if (!in_range(def.width) || !in_range(def.height)) return 0;
  const int rows = (odd ? def.width : def.height) + 2;
  const int columns = (odd ? def.height : def.width) + 2;
  return WalkMask(check, anchor, *def.footprint, rows, columns, rotation);
}

// Relies on on_grid being complete, and marks this building's tiles for the orphan check that
// follows.
void CheckBuilding(const object::Building& building, GridCheck& check, Findings& findings) {
  const std::string prefix = BuildingPrefix(building);
  AddNegativeCounter(findings, prefix + "guests", building.guests);
  AddNegativeCounter(findings, prefix + "male-staff", building.male_staff);
  AddNegativeCounter(findings, prefix + "female-staff", building.female_staff);
  AddNegativeCounter(findings, prefix + "nonserve-staff", building.non_serve_staff_count);
  AddNegativeCounter(findings, prefix + "lilos", building.lilos);
  AddNegativeCounter(findings, prefix + "boards", building.boards);
  AddNegativeCounter(findings, prefix + "snorkels", building.snorkels);
  AddNegativeCounter(findings, prefix + "capacity", building.current_capacity);
  if (check.on_grid.count(&building) == 0) findings.push_back("building-without-tiles " + prefix);
  // Without a definition there is no size or mask to walk, so only the counters and the grid
  // listing are checked.
  if (building.def == nullptr) return;
  // The building's own turn, which construction laid its cells by: buildings
  // are drawn from the bank's sprites and carry no object sprite to ask. A
  // saved turn is outside input: one beyond the four rotations has no walk.
  const std::int32_t rotation = building.rotation;
  if (rotation < 0 || rotation > kMostRotation) {
    findings.push_back("invalid-rotation " + prefix + "rotation=" + std::to_string(rotation));
    return;
  }
  const std::size_t missing = WalkFootprint(check, building, rotation);
  if (missing > 0) findings.push_back("missing-footprint " + prefix + "tiles=" + std::to_string(missing));
}

// Finds cells that carry the building bit although no walk reached them. It must run after the
// last building, since a cell counts as an orphan until its owner has been walked.
void CheckOrphans(const GridCheck& check, Findings& findings) {
  std::size_t orphans = 0;
  for (std::size_t i = 0; i < check.grid.cells.size(); ++i) {
    if ((check.grid.cells[i].flags & kBuildingBit) != 0 && !check.covered[i]) ++orphans;
  }
  if (orphans > 0) findings.push_back("orphan-footprint tiles=" + std::to_string(orphans));
}

std::string Fixed(double value) {
  // The output has six decimals, and snprintf cuts anything longer than 63 characters while
  // keeping the terminator.
  char text[64];
  std::snprintf(text, sizeof(text), "%f", value);
  return text;
}

}  // namespace

void AddNegativeCounter(Findings& findings, std::string_view name, std::int64_t value) {
  // Zero is a valid count and gives no finding. The 64-bit parameter takes narrower counters
  // without changing their sign.
  if (value < 0) findings.push_back("negative-counter " + std::string(name) + "=" + std::to_string(value));
}

void AddInvalidCount(Findings& findings, std::string_view name, std::size_t count, std::size_t limit) {
  // A count equal to the limit is still accepted; only a larger one is reported.
  if (count > limit) findings.push_back("invalid-count " + std::string(name) + "=" + std::to_string(count));
}

Findings CheckListsAndFootprints(const world::World& world) {
  Findings findings;
  AddNegativeCounter(findings, "world.guests", world.guests);
  AddNegativeCounter(findings, "world.buildings", world.buildings);
  const object::Manager* manager = world.object_manager;
  const map::Grid* grid = world.map_grid;
  // The two world counters above are checked even when there is no manager or usable grid; the
  // rest needs both.
  if (manager == nullptr || grid == nullptr || grid->width == 0 || grid->height == 0) return findings;
  AddInvalidCount(findings, "objects.buildings", manager->active_buildings.size(), object::kBuildingCapacity);
  AddInvalidCount(findings, "objects.guests", manager->active_guests.size(), object::kGuestCapacity);
  AddInvalidCount(findings, "objects.others", manager->active_others.size(), object::kOtherCapacity);
  GridCheck check{*grid, std::vector<bool>(grid->cells.size()), {}};
  CheckGridReferences(world, check, findings);
  // A list over its capacity has already been reported, and only the entries within capacity are
  // walked.
  const std::size_t buildings = std::min(manager->active_buildings.size(), object::kBuildingCapacity);
  for (std::size_t i = 0; i < buildings; ++i) {
    const object::Base* object = manager->active_buildings[i];
    if (object == nullptr || object->type != kBuildingType) continue;
    if (const auto* building = dynamic_cast<const object::Building*>(object)) CheckBuilding(*building, check, findings);
  }
  CheckOrphans(check, findings);
  return findings;
}

// Compares the change in cash since the last call with the change in the day's totals. The sample
// is both input and output, so the caller must pass the same one each time.
Findings CheckCashLedger(LedgerSample& sample, const world::World& world) {
  Findings findings;
  if (world.player == nullptr) {
    // Marking the sample invalid makes the next call with a player start a new baseline instead of
    // comparing across the gap.
    sample.valid = false;
    return findings;
  }
  const LedgerSample previous = sample;
  // The new sample is stored before any comparison, so a mismatch is reported once and the next
  // call measures from the current values.
  sample = LedgerSample{true,
                        world.game_day,
                        world.player->cash,
                        world.income_today,
                        world.demolition_income_today,
                        world.costs_today,
                        world.construction_cost_today,
                        world.scenery_cost_today};
  if (!previous.valid) return findings;
  // Totals from different days are not compared. The change of day is recorded as a finding of its
  // own and the new sample serves as the baseline.
  if (sample.day != previous.day) {
    findings.push_back("cash-ledger-reset day=" + std::to_string(sample.day));
    return findings;
  }
  const double cash = sample.cash - previous.cash;
  const double income = sample.income - previous.income;
  const double refunds = sample.refunds - previous.refunds;
  const double costs = sample.costs - previous.costs;
  // The part of the cash change the totals do not explain. Cash up 150 with income 200, refunds 50
  // and costs 100 leaves 0.
  const double residual = cash - (income + refunds - costs);
  // The allowance grows with the balance, because rounding in floating-point sums does too: a
  // balance of 1048576 allows 2, and an empty one allows 1.
  const double tolerance = std::max(std::fabs(sample.cash), std::fabs(previous.cash)) * std::ldexp(1.0, -20) + 1.0;
  // The finite test comes first so that a NaN or infinite residual is reported rather than
  // accepted.
  if (std::isfinite(residual) && std::fabs(residual) <= tolerance) return findings;
  // The construction and scenery changes are printed to help trace a mismatch; they do not enter
  // the residual.
  findings.push_back("cash-ledger cash=" + Fixed(cash) + " income=" + Fixed(income) + " refunds=" + Fixed(refunds) +
                     " costs=" + Fixed(costs) + " construction-costs=" +
                     Fixed(sample.construction_costs - previous.construction_costs) +
                     " scenery-costs=" + Fixed(sample.scenery_costs - previous.scenery_costs) +
                     " residual=" + Fixed(residual) + " tolerance=" + Fixed(tolerance));
  return findings;
}

}  // namespace vux::test
