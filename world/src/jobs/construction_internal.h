#pragma once
// What the construction files share: job lookup without counting, the
// builder release that both the frees and the trim pass use, and the
// footprint walk of a building.
#include <cstdint>

#include "content/world_params.h"
#include "jobs_common.h"
#include "world/construction.h"

namespace vux::construction::detail {

// The first job of the building, not counted as a query.
Job* FirstJob(Manager* manager, std::int32_t building);
Job* JobAt(Manager* manager, std::size_t index);
// Roster entries that the walks visit: at most 50.
std::uint32_t RosterSize(const Manager& manager);
// Lowers a job's builders count, never below 0.
void Uncount(Job& job);
// The job's count, the work point the builder holds and every roster entry
// of the builder, as FreeBuilderOfJob takes a builder off its job.
void ReleaseBuilder(Manager& manager, std::int32_t builder);
float MaxBuilders(std::int32_t building);

// The part of a building that its footprint needs: valid when the object, its
// definition and its sprite instance exist and the definition's size fits
// the footprint layers.
struct FootprintView {
  std::int32_t building = -1;
  map::Tile tile;
  int rotation = 0;
  int width = 0;   // the definition's "size"
  int height = 0;
  const tables::BuildingDef* def = nullptr;
  const tables::BuildingFootprint* footprint = nullptr;  // null without one
};
bool GetFootprintView(std::int32_t building, FootprintView& out);

// Calls visit(tile, row, column) for every footprint cell from `start` in the
// rotated traversal; row and column address the layers.
template <class Visit>
void WalkFootprint(const map::Grid& grid, const FootprintView& view, map::Tile start, Visit&& visit) {
  const bool odd = (view.rotation & 1) != 0;
  const int outer = odd ? view.width + 2 : view.height + 2;
  const int inner = odd ? view.height + 2 : view.width + 2;
  const map::FootprintWalk walk = grid.OrientFootprintTraversal(start, outer, inner, view.rotation);
  map::Tile row_start = walk.tile;
  for (int j = 0; j < outer; ++j) {
    map::Tile tile = row_start;
    for (int k = 0; k < inner; ++k) {
      if (odd) {
        visit(tile, k, j);
      } else {
        visit(tile, j, k);
      }
      tile = grid.GetNeighbour(tile.column, tile.row, walk.inner);
    }
    row_start = grid.GetNeighbour(row_start.column, row_start.row, walk.outer);
  }
}

}  // namespace vux::construction::detail
