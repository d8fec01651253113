// Route search over the map grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/call_counter.h"
#include "base/det_math.h"
#include "game/context.h"
#include "world/path.h"

namespace vux::path {

namespace {

test::CallCounter g_route_counter("map.path-route");
test::CallCounter g_tile_allowed_counter("map.tile-allowed");
test::CallCounter g_sea_tile_counter("map.sea-tile");
test::CallCounter g_pavement_tile_counter("map.pavement-tile");
test::CallCounter g_land_tile_counter("map.land-tile");
test::CallCounter g_tile_by_mode_counter("map.tile-by-mode");

constexpr std::int32_t kEdgeCost = 2048;
constexpr std::int32_t kCornerCost = 4096;
// Costs and estimates stop here so f = g + h never overflows on any map size.
constexpr std::int64_t kCostCap = (std::int64_t{1} << 30) - 1;

struct Step {
  std::int32_t column;
  std::int32_t row_even;
  std::int32_t row_odd;
  std::int32_t cost;
};

// The expansion order NW, N, NE, E, SE, S, SW, W with each direction's steps.
constexpr Step kExpansion[8] = {
    {0, -1, -1, kCornerCost}, {+1, -1, 0, kEdgeCost}, {+2, 0, 0, kCornerCost}, {+1, 0, +1, kEdgeCost},
    {0, +1, +1, kCornerCost}, {-1, 0, +1, kEdgeCost}, {-2, 0, 0, kCornerCost}, {-1, -1, 0, kEdgeCost},
};

}  // namespace

bool TileAllowed(std::uint32_t f, int mode) {
  switch (mode) {
    case kPavement:
      return (f & 0x10008000u) == 0x10000000u || (f & 0x8012u) == 0x2u || (f & 0x8080u) == 0x80u;
    case kLand:
      return (f & 0x80000080u) != 0 && (f & 0x8000u) == 0;
    case kShallowOrLand:
      return f > 0x3FFFFFFFu;
    case kSea:
      return (f & 0x60000004u) != 0 && (f & 0x10u) == 0;
    case kLandOrBlocked:
      return (f & 0x80008080u) != 0;
    default:
      return false;
  }
}

struct PathSearch {
  struct Node {
    std::uint32_t generation = 0;  // belongs to the current search when equal to its counter
    std::int32_t parent = -1;
    std::int32_t g = 0;
    std::int32_t h = 0;
  };
  struct OpenEntry {
    std::int32_t f;     // f when the node joined
    std::uint32_t seq;  // joining order: later joins come out first on equal f
    std::int32_t node;
  };

  std::uint32_t generation = 0;
  std::vector<Node> nodes;
  std::vector<OpenEntry> open;
  std::uint32_t seq = 0;
  std::int64_t target_x = 0;
  std::int64_t target_y = 0;

  void Prepare(std::size_t cells) {
    if (nodes.size() != cells) {
      nodes.assign(cells, Node{});
      open.clear();
      open.reserve(cells);
      generation = 0;
    }
    if (++generation == 0) {  // the stamps wrapped: old stamps could look current
      for (Node& n : nodes) n = Node{};
      generation = 1;
    }
    open.clear();
    seq = 0;
  }
};

namespace {

// Pops: smallest f first, the latest join first among equal f.
bool ComesLater(const PathSearch::OpenEntry& a, const PathSearch::OpenEntry& b) {
  return a.f > b.f || (a.f == b.f && a.seq < b.seq);
}

std::int64_t CentreX(std::int64_t column, std::int64_t half) { return half * column; }
std::int64_t CentreY(std::int64_t column, std::int64_t row, std::int64_t tile) {
  return tile * row - ((column & 1) == 0 ? tile / 2 : 0) + tile / 2;
}

// v modulo n for v within two of 0..n-1; a side of 1 takes the slow way.
std::int32_t Wrap(std::int32_t v, std::int32_t n) {
  if (n < 2) return 0;
  if (v < 0) return v + n;
  if (v >= n) return v - n;
  return v;
}

// The search from `goal` toward `start` with the tile test of `kMode`; true
// when the start was reached.
template <int kMode>
bool Search(PathSearch& s, const map::Grid& grid, std::int32_t start, std::int32_t goal) {
  const auto width = static_cast<std::int64_t>(grid.width);
  const auto height = static_cast<std::int64_t>(grid.height);
  const auto tile = static_cast<std::int64_t>(grid.tile_size);
  const std::int64_t half = tile / 2;
  s.target_x = CentreX(start % width, half);
  s.target_y = CentreY(start % width, start / width, tile);

  PathSearch::Node& g0 = s.nodes[static_cast<std::size_t>(goal)];
  g0 = PathSearch::Node{s.generation, -1, 0, 0};
  s.open.push_back({0, s.seq++, goal});

  while (!s.open.empty()) {
    std::pop_heap(s.open.begin(), s.open.end(), ComesLater);
    const std::int32_t current = s.open.back().node;
    s.open.pop_back();
    PathSearch::Node& p = s.nodes[static_cast<std::size_t>(current)];
    if (current == start) return true;

    const auto column = static_cast<std::int32_t>(current % width);
    const auto row = static_cast<std::int32_t>(current / width);
    const bool odd = (column & 1) != 0;
    for (const Step& step : kExpansion) {
      const std::int32_t nc = Wrap(column + step.column, static_cast<std::int32_t>(width));
      const std::int32_t nr = Wrap(row + (odd ? step.row_odd : step.row_even), static_cast<std::int32_t>(height));
      const std::int32_t q = nc + static_cast<std::int32_t>(width) * nr;
      if (!TileAllowed(grid.cells[static_cast<std::size_t>(q)].flags, kMode)) continue;
      const auto g = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{p.g} + step.cost, kCostCap));
      PathSearch::Node& n = s.nodes[static_cast<std::size_t>(q)];
      if (n.generation == s.generation) {
        if (g < n.g) {
          n.parent = current;
          n.g = g;
        }
        continue;
      }
      const std::int64_t dx = CentreX(nc, half) - s.target_x;
      const std::int64_t dy = CentreY(nc, nr, tile) - s.target_y;
      const auto h = static_cast<std::int32_t>(std::min(dx * dx + dy * dy, kCostCap));
      n = PathSearch::Node{s.generation, current, g, h};
      s.open.push_back({g + h, s.seq++, q});
      std::push_heap(s.open.begin(), s.open.end(), ComesLater);
    }
  }
  return false;
}

bool SearchByMode(PathSearch& s, const map::Grid& grid, std::int32_t start, std::int32_t goal, int mode) {
  switch (mode) {
    case kPavement: return Search<kPavement>(s, grid, start, goal);
    case kLand: return Search<kLand>(s, grid, start, goal);
    case kSea: return Search<kSea>(s, grid, start, goal);
    default: return Search<kLandOrBlocked>(s, grid, start, goal);
  }
}

void CountTileTest(int mode) {
  switch (mode) {
    case kSea: ++g_sea_tile_counter.calls; break;
    case kPavement: ++g_pavement_tile_counter.calls; break;
    default: ++g_land_tile_counter.calls; break;
  }
}

RouteCursor* RequestRoute(Path& path, unsigned start_column, unsigned start_row, unsigned goal_column,
                          unsigned goal_row, bool* found, int mode) {
  ++g_route_counter.calls;
  CountTileTest(mode);
  const float now = path.game_time != nullptr ? *path.game_time : 0.0f;
  const map::Grid& grid = *path.grid;
  const auto start = static_cast<std::int32_t>(grid.CellIndex(start_column, start_row));
  const auto goal = static_cast<std::int32_t>(grid.CellIndex(goal_column, goal_row));
  PathSearch& s = *path.search;
  s.Prepare(grid.cells.size());

  const bool searched = start != goal && TileAllowed(grid.cells[static_cast<std::size_t>(start)].flags, mode) &&
                        TileAllowed(grid.cells[static_cast<std::size_t>(goal)].flags, mode) &&
                        SearchByMode(s, grid, start, goal, mode);
  std::size_t n = 0;
  if (searched) {
    for (std::int32_t i = start; i >= 0; i = s.nodes[static_cast<std::size_t>(i)].parent) ++n;
  }
  const std::size_t skip = mode == kSea ? 0 : 1;
  if (n < 2 * skip + 1) {
    if (found != nullptr) *found = false;
    return nullptr;
  }
  auto route = std::make_shared<Route>();
  route->tiles.reserve(n - 2 * skip);
  std::size_t index = 0;
  const auto width = static_cast<std::int32_t>(grid.width);
  for (std::int32_t i = start; i >= 0; i = s.nodes[static_cast<std::size_t>(i)].parent, ++index) {
    if (index < skip || index + skip >= n) continue;
    route->tiles.emplace_back(i % width, i / width);
  }
  route->start_column = start % width;
  route->start_row = start / width;
  route->goal_column = goal % width;
  route->goal_row = goal / width;
  route->creation_time = now;
  route->mode = mode;
  auto* cursor = new RouteCursor;
  cursor->route = std::move(route);
  return cursor;
}

}  // namespace

Path::Path() : search(std::make_unique<PathSearch>()) {}
Path::~Path() = default;

RouteCursor* Path::CreateLandRoute(unsigned sc, unsigned sr, unsigned gc, unsigned gr, bool* found, unsigned) {
  return RequestRoute(*this, sc, sr, gc, gr, found, kLand);
}
RouteCursor* Path::CreateLandOrBlockedRoute(unsigned sc, unsigned sr, unsigned gc, unsigned gr, bool* found,
                                            unsigned) {
  return RequestRoute(*this, sc, sr, gc, gr, found, kLandOrBlocked);
}
RouteCursor* Path::CreateSeaRoute(unsigned sc, unsigned sr, unsigned gc, unsigned gr, bool* found) {
  return RequestRoute(*this, sc, sr, gc, gr, found, kSea);
}
RouteCursor* Path::CreatePavementRoute(unsigned sc, unsigned sr, unsigned gc, unsigned gr, bool* found) {
  return RequestRoute(*this, sc, sr, gc, gr, found, kPavement);
}

bool Path::IsTileAllowed(unsigned column, unsigned row, int mode) const {
  ++g_tile_allowed_counter.calls;
  ++g_tile_by_mode_counter.calls;
  return TileAllowed(grid->CellAt(column, row).flags, mode);
}

Path* CreatePath(map::Grid* grid) {
  auto* path = new Path;
  path->grid = grid;
  game::GetContext().path = path;
  return path;
}

// Movers read the context's slot, so it never keeps a freed path.
void DestroyPath(Path* path) {
  delete path;
  game::GetContext().path = nullptr;
}

namespace {

// The eighth of a turn a step between two tiles points to: 0 up the screen,
// growing clockwise; -1 for no step.
int StepClass(const std::pair<std::int32_t, std::int32_t>& from, const std::pair<std::int32_t, std::int32_t>& to) {
  constexpr std::int64_t kTile = map::kTileSize;  // the class does not depend on the scale
  const double dx = static_cast<double>(CentreX(to.first, kTile / 2) - CentreX(from.first, kTile / 2));
  const double dy = static_cast<double>(CentreY(to.first, to.second, kTile) - CentreY(from.first, from.second, kTile));
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0)) return -1;
  constexpr double kPi = 3.14159265358979323846;
  double angle = det_math::Acos(std::clamp(-dy / length, -1.0, 1.0));
  if (dx < 0) angle = 2 * kPi - angle;
  const int k = static_cast<int>(angle / (kPi / 8));
  return ((k + (k & 1)) / 2) % 8;
}

}  // namespace

bool IsCursorStraight(const RouteCursor& cursor) {
  if (!cursor.route) return false;
  const auto& tiles = cursor.route->tiles;
  if (tiles.size() < 2) return false;
  if (tiles.size() == 2) return true;
  const int first = StepClass(tiles[0], tiles[1]);
  for (std::size_t i = 2; i < tiles.size(); ++i) {
    if (StepClass(tiles[i - 1], tiles[i]) != first) return false;
  }
  return true;
}

RouteCursor* ReleaseCursor(RouteCursor* cursor) {
  delete cursor;
  return nullptr;
}

}  // namespace vux::path
