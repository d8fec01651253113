// Route search over the map grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>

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
  // A node's place in the open list, a pairing heap on `key`: f (below 2^31)
  // high and the joining order inverted low, so the smallest key is the
  // smallest f and, of equal f, the latest join. A search joins far more nodes
  // than it takes, and most join nearer the start than all before them: a
  // join is one comparison.
  struct OpenLink {
    std::uint64_t key;
    std::int32_t child;
    std::int32_t sibling;
  };

  // Answers already given, by request: a search reads nothing but the cells'
  // flag words and the grid's shape, so while no cell anywhere has changed
  // (the same count of flag changes) and the grid is the same, a request
  // asked again gets the same tiles. Only looked up, never walked.
  struct Answers {
    std::uint64_t changes = 0;
    const map::Grid* grid = nullptr;
    const map::GridCell* cells = nullptr;
    std::size_t count = 0;
    std::uint32_t width = 0, height = 0, tile_size = 0;
    std::unordered_map<std::uint64_t, std::shared_ptr<const Route>> routes;  // null: no route
  };
  static constexpr std::size_t kMaxAnswers = 8192;
  Answers answers;

  // The answers still valid for `grid`; those of another grid or of cells
  // since changed are dropped first.
  Answers& AnswersFor(const map::Grid& grid) {
    Answers& a = answers;
    const std::uint64_t changes = map::CellFlagChanges();
    if (a.changes != changes || a.grid != &grid || a.cells != grid.cells.data() || a.count != grid.cells.size() ||
        a.width != grid.width || a.height != grid.height || a.tile_size != grid.tile_size ||
        a.routes.size() >= kMaxAnswers) {
      a.routes.clear();
      a.changes = changes;
      a.grid = &grid;
      a.cells = grid.cells.data();
      a.count = grid.cells.size();
      a.width = grid.width;
      a.height = grid.height;
      a.tile_size = grid.tile_size;
    }
    return a;
  }

  std::uint32_t generation = 0;
  std::vector<Node> nodes;
  std::vector<OpenLink> links;  // by node, valid while the node is open
  std::int32_t root = -1;       // the open node with the smallest key; -1 when none
  std::uint32_t seq = 0;
  std::int64_t target_x = 0;
  std::int64_t target_y = 0;

  void Prepare(std::size_t cells) {
    if (nodes.size() != cells) {
      nodes.assign(cells, Node{});
      links.assign(cells, OpenLink{});
      generation = 0;
    }
    if (++generation == 0) {  // the stamps wrapped: old stamps could look current
      for (Node& n : nodes) n = Node{};
      generation = 1;
    }
    root = -1;
    seq = 0;
  }

  bool Empty() const { return root < 0; }

  // The heap of the two roots, the other one becoming the first child.
  std::int32_t Meld(std::int32_t a, std::int32_t b) {
    OpenLink* l = links.data();
    if (l[b].key < l[a].key) std::swap(a, b);
    l[b].sibling = l[a].child;
    l[a].child = b;
    return a;
  }

  void Push(std::int32_t f, std::int32_t node) {
    links[static_cast<std::size_t>(node)] = {static_cast<std::uint64_t>(static_cast<std::uint32_t>(f)) << 32 | ~seq++,
                                             -1, -1};
    root = root < 0 ? node : Meld(root, node);
  }

  // Takes the root; its children are melded in pairs from the first, then the
  // pairs from the last back to the first.
  std::int32_t Pop() {
    OpenLink* l = links.data();
    const std::int32_t top = root;
    std::int32_t pairs = -1;  // melded pairs, the latest first
    for (std::int32_t a = l[top].child; a >= 0;) {
      const std::int32_t b = l[a].sibling;
      if (b < 0) {
        l[a].sibling = pairs;
        pairs = a;
        break;
      }
      const std::int32_t next = l[b].sibling;
      const std::int32_t m = Meld(a, b);
      l[m].sibling = pairs;
      pairs = m;
      a = next;
    }
    std::int32_t heap = pairs;
    if (heap >= 0) {
      for (std::int32_t rest = l[heap].sibling; rest >= 0;) {
        const std::int32_t next = l[rest].sibling;
        heap = Meld(heap, rest);
        rest = next;
      }
    }
    root = heap;
    return top;
  }
};

namespace {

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

// What a step from a tile changes, by the parity of the tile's column: the
// cell index (for tiles away from the map's edges) and the tile centre.
struct StepTable {
  std::int32_t index[2][8];
  std::int64_t dx[8];
  std::int64_t dy[2][8];
};

StepTable MakeStepTable(std::int32_t width, std::int64_t tile) {
  StepTable t{};
  for (int odd = 0; odd < 2; ++odd)
    for (int k = 0; k < 8; ++k) {
      const Step& step = kExpansion[k];
      const std::int32_t rows = odd ? step.row_odd : step.row_even;
      t.index[odd][k] = step.column + width * rows;
      t.dx[k] = tile / 2 * step.column;
      t.dy[odd][k] = CentreY(odd + step.column + 2, rows, tile) - CentreY(odd + 2, 0, tile);
    }
  return t;
}

// The search from `goal` toward `start` with the tile test of `kMode`; true
// when the start was reached. Tiles at least two columns and one row away
// from the map's edges reach their neighbours without wrapping.
template <int kMode>
bool Search(PathSearch& s, const map::Grid& grid, std::int32_t start, std::int32_t goal) {
  const auto width = static_cast<std::int32_t>(grid.width);
  const auto height = static_cast<std::int32_t>(grid.height);
  const auto tile = static_cast<std::int64_t>(grid.tile_size);
  const std::int64_t half = tile / 2;
  s.target_x = CentreX(start % width, half);
  s.target_y = CentreY(start % width, start / width, tile);
  const StepTable steps = MakeStepTable(width, tile);
  const map::GridCell* cells = grid.cells.data();
  PathSearch::Node* nodes = s.nodes.data();
  const std::uint32_t generation = s.generation;

  nodes[goal] = PathSearch::Node{generation, -1, 0, 0};
  s.Push(0, goal);

  while (!s.Empty()) {
    const std::int32_t current = s.Pop();
    if (current == start) return true;
    const std::int32_t pg = nodes[current].g;

    const std::int32_t column = current % width;
    const std::int32_t row = current / width;
    const int odd = column & 1;
    const std::int64_t cx = CentreX(column, half) - s.target_x;
    const std::int64_t cy = CentreY(column, row, tile) - s.target_y;
    const bool inside = column >= 2 && column < width - 2 && row >= 1 && row < height - 1;
    for (int k = 0; k < 8; ++k) {
      const Step& step = kExpansion[k];
      std::int32_t q;
      std::int64_t dx, dy;
      if (inside) {
        q = current + steps.index[odd][k];
        dx = cx + steps.dx[k];
        dy = cy + steps.dy[odd][k];
      } else {
        const std::int32_t nc = Wrap(column + step.column, width);
        const std::int32_t nr = Wrap(row + (odd ? step.row_odd : step.row_even), height);
        q = nc + width * nr;
        dx = CentreX(nc, half) - s.target_x;
        dy = CentreY(nc, nr, tile) - s.target_y;
      }
      if (!TileAllowed(cells[q].flags, kMode)) continue;
      const auto g = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{pg} + step.cost, kCostCap));
      PathSearch::Node& n = nodes[q];
      if (n.generation == generation) {
        if (g < n.g) {
          n.parent = current;
          n.g = g;
        }
        continue;
      }
      const auto h = static_cast<std::int32_t>(std::min(dx * dx + dy * dy, kCostCap));
      n = PathSearch::Node{generation, current, g, h};
      s.Push(g + h, q);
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

// The route of a request, searched afresh: null when there is none.
std::shared_ptr<Route> SearchRoute(PathSearch& s, const map::Grid& grid, std::int32_t start, std::int32_t goal,
                                   int mode) {
  s.Prepare(grid.cells.size());
  const bool searched = start != goal && TileAllowed(grid.cells[static_cast<std::size_t>(start)].flags, mode) &&
                        TileAllowed(grid.cells[static_cast<std::size_t>(goal)].flags, mode) &&
                        SearchByMode(s, grid, start, goal, mode);
  std::size_t n = 0;
  if (searched) {
    for (std::int32_t i = start; i >= 0; i = s.nodes[static_cast<std::size_t>(i)].parent) ++n;
  }
  const std::size_t skip = mode == kSea ? 0 : 1;
  if (n < 2 * skip + 1) return nullptr;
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
  route->mode = mode;
  return route;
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
  // The key packs the goal in 24 bits and the mode in 8; a request outside
  // that (a grid bigger than any map can make) is searched without keeping it.
  static_assert(std::uint64_t{map::kMaxGridSide} * map::kMaxGridSide <= (std::uint64_t{1} << 24));
  std::shared_ptr<const Route> answer;
  if (grid.cells.size() <= (std::size_t{1} << 24) && mode >= 0 && mode < 256) {
    PathSearch::Answers& answers = s.AnswersFor(grid);
    const std::uint64_t key = static_cast<std::uint64_t>(start) << 32 | static_cast<std::uint64_t>(goal) << 8 |
                              static_cast<std::uint64_t>(mode);
    auto [known, added] = answers.routes.try_emplace(key);
    if (added) known->second = SearchRoute(s, grid, start, goal, mode);
    answer = known->second;
  } else {
    answer = SearchRoute(s, grid, start, goal, mode);
  }
  if (answer == nullptr) {
    if (found != nullptr) *found = false;
    return nullptr;
  }
  // Every request gets a route of its own, stamped with its time.
  auto route = std::make_shared<Route>(*answer);
  route->creation_time = now;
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
