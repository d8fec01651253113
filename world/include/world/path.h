#pragma once
// Route search over the map grid: a best-first search that turns a request for
// a route between two tiles over land, land-or-blocked, sea or pavement tiles
// into a Route shared by every mover that follows it, and hands the caller a
// RouteCursor, its own position on that route.
//
// The search runs from the goal toward the start, so the chain of parents read
// from the start is the route in walking order. Neighbours are tried in the
// order NW, N, NE, E, SE, S, SW, W; an edge step costs 2048, a corner step
// 4096; the estimate is the squared world distance of a tile's centre from the
// start tile's centre. The open list hands out the smallest f = g + estimate,
// as it stood when the tile joined, and of equal ones the tile that joined
// last; a tile reached again more cheaply takes the new parent and cost but
// keeps its turn, and a tile already taken is not put back. Each tile joins a
// search at most once, so a search takes at most width x height steps and the
// open list never holds more than one entry per tile.
//
// The node pool is made once per grid size and reused; a search allocates
// nothing but the route and its cursor. A request asked again while no cell
// flag word has changed (map::CellFlagChanges) on the same grid is answered
// from the earlier search: the same tiles, in a route of its own. Cursors
// released while their route is theirs alone are kept by the game context's
// path and handed out again, every field set anew.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "world/map.h"

namespace vux::path {

// Tile tests on a cell's flag word.
enum TileMode : int {
  kPavement = 0,       // path and not blocked, beach terrain without building or blocked, or around_building not blocked
  kLand = 1,           // free_land or around_building, not blocked
  kShallowOrLand = 2,  // free_shallow or free_land
  kSea = 3,            // free_shallow, free_deep or shallow terrain, not building
  kLandOrBlocked = 4,  // free_land, blocked or around_building
};

// The test of `mode` on a flag word; any other mode is false.
bool TileAllowed(std::uint32_t flags, int mode);

struct Route {
  float creation_time = 0.0f;  // the world's game time when made
  std::vector<std::pair<std::int32_t, std::int32_t>> tiles;  // (column, row), start side first
  std::int32_t start_column = -1, start_row = -1;
  std::int32_t goal_column = -1, goal_row = -1;
  std::int32_t mode = 0;  // the tile mode of the route kind
  std::uint8_t fresh = 1;
};

struct RouteCursor {
  std::shared_ptr<Route> route;
  std::uint8_t reverse = 0;
  std::int32_t position = 0;
};

struct PathSearch;  // the search state and node pool

struct Path {
  Path();
  ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  // Each returns a new cursor (the caller releases it with ReleaseCursor), or
  // null with *found set to false when there is no route: an end tile that
  // fails the kind's test, equal ends, no connection, or - for every kind but
  // sea - no tile strictly between start and goal. On success *found is left
  // as it was. Sea routes hold start and goal; the others only the tiles
  // between them. `flag` does not change the search.
  RouteCursor* CreateLandRoute(unsigned start_column, unsigned start_row, unsigned goal_column, unsigned goal_row,
                               bool* found, unsigned flag);
  RouteCursor* CreateLandOrBlockedRoute(unsigned start_column, unsigned start_row, unsigned goal_column,
                                        unsigned goal_row, bool* found, unsigned flag);
  RouteCursor* CreateSeaRoute(unsigned start_column, unsigned start_row, unsigned goal_column, unsigned goal_row,
                              bool* found);
  RouteCursor* CreatePavementRoute(unsigned start_column, unsigned start_row, unsigned goal_column,
                                   unsigned goal_row, bool* found);
  // TileAllowed on the wrapped tile of the path's grid.
  bool IsTileAllowed(unsigned column, unsigned row, int mode) const;

  map::Grid* grid = nullptr;
  // The world's game time, stamped on every new route; 0 when null.
  const float* game_time = nullptr;
  std::unique_ptr<PathSearch> search;
};

// A path on the grid (which must outlive it), stored in the game context's
// path slot. Free with DestroyPath.
Path* CreatePath(map::Grid* grid);
// Frees the path (nothing for null) and clears the context's path slot in
// either case.
void DestroyPath(Path* path);

// False for fewer than 2 tiles, true for exactly 2; else whether every step
// between consecutive tiles points the same way as the first, to the nearest
// eighth of a turn.
bool IsCursorStraight(const RouteCursor& cursor);

// Drops the cursor's share of its route and frees the cursor, or keeps it for
// the context path's next request when no one else holds its route; null
// accepted. Returns null.
RouteCursor* ReleaseCursor(RouteCursor* cursor);

}  // namespace vux::path
