// Route search over the map grid.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "base/call_counter.h"
#include "base/det_math.h"
#include "game/context.h"
#include "world/path.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The tile test of one mode, without branches: its answers along a search
// are hard to guess.
template <int kMode>
bool TileTest(std::uint32_t f) {
  if constexpr (kMode == kPavement) {
    return ((f & 0x10008000u) == 0x10000000u) | ((f & 0x8012u) == 0x2u) | ((f & 0x8080u) == 0x80u);
  } else if constexpr (kMode == kLand) {
    return ((f & 0x80000080u) != 0) & ((f & 0x8000u) == 0);
  } else if constexpr (kMode == kShallowOrLand) {
    return f > 0x3FFFFFFFu;
  } else if constexpr (kMode == kSea) {
    return ((f & 0x60000004u) != 0) & ((f & 0x10u) == 0);
  } else {
    return (f & 0x80008080u) != 0;
  }
}

#if defined(__SSE2__)
// TileTest on four flag words at once, the same masks and values: all ones in
// the lanes that pass.
template <int kMode>
__m128i TileTest4(__m128i f) {
  const auto is = [f](std::uint32_t mask, std::uint32_t value) {
    return _mm_cmpeq_epi32(_mm_and_si128(f, _mm_set1_epi32(static_cast<int>(mask))),
                           _mm_set1_epi32(static_cast<int>(value)));
  };
  if constexpr (kMode == kPavement) {
    return _mm_or_si128(_mm_or_si128(is(0x10008000u, 0x10000000u), is(0x8012u, 0x2u)), is(0x8080u, 0x80u));
  } else if constexpr (kMode == kLand) {
    return _mm_andnot_si128(is(0x80000080u, 0), is(0x8000u, 0));
  } else if constexpr (kMode == kSea) {
    return _mm_andnot_si128(is(0x60000004u, 0), is(0x10u, 0));
  } else {
    static_assert(kMode == kLandOrBlocked);
    return _mm_xor_si128(is(0x80008080u, 0), _mm_set1_epi32(-1));
  }
}

// One bit per lane, lane 0 lowest.
unsigned LaneBits(__m128i lanes) { return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lanes))); }
#endif

}  // namespace

bool TileAllowed(std::uint32_t f, int mode) {
  switch (mode) {
    case kPavement: return TileTest<kPavement>(f);
    case kLand: return TileTest<kLand>(f);
    case kShallowOrLand: return TileTest<kShallowOrLand>(f);
    case kSea: return TileTest<kSea>(f);
    case kLandOrBlocked: return TileTest<kLandOrBlocked>(f);
    default: return false;
  }
}

struct PathSearch {
  struct Node {
    std::uint32_t generation = 0;  // belongs to the current search when equal to its counter
    std::int32_t parent = -1;
    std::int32_t g = 0;
  };
  // The open list is a pairing heap of entries kept in the order they joined,
  // so a search's entries lie together instead of spread over the map's
  // nodes. An entry orders by f (below 2^31), then the latest join first. A
  // search joins far more nodes than it takes, and most join nearer the start
  // than all before them: a join is one comparison. A tile joins at most once
  // and keeps its entry's f when reached again, so an entry is never looked
  // up by its tile.
  struct OpenEntry {
    std::int32_t f;
    std::int32_t node;
    std::int32_t child;
    std::int32_t sibling;
  };

  // Answers already given, by request: a search reads nothing but the cells'
  // flag words and the grid's shape, so while no cell anywhere has changed
  // (the same count of flag changes) and the grid is the same, a request
  // asked again gets the same tiles. Only looked up, never walked: an open
  // table of requests, the answers' tiles one after the other in one list.
  struct Answer {
    std::uint32_t first = 0;
    std::uint32_t count = 0;  // 0: no route (every route has a tile)
  };
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t stamp = 0;  // in use when equal to the table's stamp
    std::uint32_t answer = 0;
  };
  static constexpr std::size_t kMaxAnswers = 8192;
  static constexpr int kSlotBits = 14;  // twice kMaxAnswers: at most half full
  static_assert((std::size_t{1} << kSlotBits) >= 2 * kMaxAnswers);
  struct Answers {
    std::uint64_t changes = 0;
    const map::Grid* grid = nullptr;
    const map::GridCell* cells = nullptr;
    std::size_t count = 0;
    std::uint32_t width = 0, height = 0, tile_size = 0;
    std::vector<Slot> slots = std::vector<Slot>(std::size_t{1} << kSlotBits);
    std::uint32_t stamp = 1;
    std::vector<Answer> list;
    std::vector<std::pair<std::int32_t, std::int32_t>> tiles;

    void Clear() {
      list.clear();
      tiles.clear();
      if (++stamp == 0) {  // the stamps wrapped: old slots could look in use
        std::fill(slots.begin(), slots.end(), Slot{});
        stamp = 1;
      }
    }
  };
  Answers answers;

  // The answers still valid for `grid`; those of another grid or of cells
  // since changed are dropped first.
  Answers& AnswersFor(const map::Grid& grid) {
    Answers& a = answers;
    const std::uint64_t changes = map::CellFlagChanges();
    if (a.changes != changes || a.grid != &grid || a.cells != grid.cells.data() || a.count != grid.cells.size() ||
        a.width != grid.width || a.height != grid.height || a.tile_size != grid.tile_size ||
        a.list.size() >= kMaxAnswers) {
      a.Clear();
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

  // Cursors given back whose route no one else held, handed out again: a
  // mover held up before a tile it may not enter asks for the same route
  // again every step, and a new cursor, route and tile list each time cost
  // more than the kept answer. The path frees them.
  static constexpr std::size_t kSpareCursors = 64;
  static constexpr std::size_t kSpareTiles = 4096;  // longer tile lists are freed
  std::vector<RouteCursor*> spares;

  PathSearch() { spares.reserve(kSpareCursors); }
  ~PathSearch() {
    for (RouteCursor* c : spares) delete c;
  }
  PathSearch(const PathSearch&) = delete;
  PathSearch& operator=(const PathSearch&) = delete;

  std::uint32_t generation = 0;
  std::vector<Node> nodes;
  std::vector<OpenEntry> open;  // one per tile: the entries of a search, in joining order

  void Prepare(std::size_t cells) {
    if (nodes.size() != cells) {
      nodes.assign(cells, Node{});
      open.assign(cells, OpenEntry{});
      generation = 0;
    }
    if (++generation == 0) {  // the stamps wrapped: old stamps could look current
      for (Node& n : nodes) n = Node{};
      generation = 1;
    }
  }
};

namespace {

// One search's open list over the path's entries. It lives in the search's
// frame, so its count and root stay in registers.
class OpenList {
 public:
  explicit OpenList(PathSearch::OpenEntry* entries) : e_(entries) {}

  bool Empty() const { return root_ < 0; }

  // A new entry joined after every other, so it comes out before the root
  // when its f is not larger.
  void Push(std::int32_t f, std::int32_t node) {
    const std::int32_t entry = joined_++;
    e_[entry] = {f, node, -1, -1};
    if (root_ < 0) {
      root_ = entry;
      return;
    }
    // Chosen without a branch: which one wins is as good as a coin toss.
    const std::int32_t first = -static_cast<std::int32_t>(f <= e_[root_].f);
    const std::int32_t top = root_ ^ ((root_ ^ entry) & first);
    const std::int32_t under = root_ ^ entry ^ top;
    e_[under].sibling = e_[top].child;
    e_[top].child = under;
    root_ = top;
  }

  // Takes the root's tile; its children are melded in pairs from the first,
  // then the pairs from the last back to the first.
  std::int32_t Pop() {
    const std::int32_t top = root_;
    std::int32_t pairs = -1;  // melded pairs, the latest first
    for (std::int32_t a = e_[top].child; a >= 0;) {
      const std::int32_t b = e_[a].sibling;
      if (b < 0) {
        e_[a].sibling = pairs;
        pairs = a;
        break;
      }
      const std::int32_t next = e_[b].sibling;
      const std::int32_t m = Meld(a, b);
      e_[m].sibling = pairs;
      pairs = m;
      a = next;
    }
    std::int32_t heap = pairs;
    if (heap >= 0) {
      for (std::int32_t rest = e_[heap].sibling; rest >= 0;) {
        const std::int32_t next = e_[rest].sibling;
        heap = Meld(heap, rest);
        rest = next;
      }
    }
    root_ = heap;
    return e_[top].node;
  }

 private:
  // f high and the joining order inverted low: the smallest key comes out first.
  std::uint64_t Key(std::int32_t entry) const {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(e_[entry].f)) << 32 |
           ~static_cast<std::uint32_t>(entry);
  }

  // The heap of the two roots, the other one becoming the first child.
  std::int32_t Meld(std::int32_t a, std::int32_t b) {
    const std::int32_t first = -static_cast<std::int32_t>(Key(b) < Key(a));
    const std::int32_t top = a ^ ((a ^ b) & first);
    const std::int32_t under = a ^ b ^ top;
    e_[under].sibling = e_[top].child;
    e_[top].child = under;
    return top;
  }

  PathSearch::OpenEntry* e_;
  std::int32_t joined_ = 0;
  std::int32_t root_ = -1;  // the entry with the smallest key; -1 when none
};

}  // namespace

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

// A cell index divided by the grid's width with a multiply: exact for
// indices below 2^24, more than any map can make (the search divides the
// slow way beyond that).
struct RowDivider {
  explicit RowDivider(std::uint32_t width) {
    while ((std::uint64_t{1} << (shift - 24)) < width) ++shift;
    multiplier = ((std::uint64_t{1} << shift) + width - 1) / width;
  }
  std::int32_t operator()(std::int32_t index) const {
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(index) * multiplier) >> shift);
  }
  std::uint64_t multiplier = 0;
  int shift = 24;
};

// One search's fixed state: the grid, the step table and the start's centre.
struct SearchFrame {
  const map::GridCell* cells;
  PathSearch::Node* nodes;
  StepTable steps;
  std::int32_t width, height;
  std::int64_t tile, half;
  std::uint32_t generation;
  std::int64_t target_x, target_y;  // the start tile's centre
};

// The cell index step of direction k from a tile of the given column parity:
// fixed for grids kWidth wide (the maps in play), read from the table for any
// other width (kWidth 0).
template <std::int32_t kWidth>
std::int32_t StepIndex(const StepTable& steps, int odd, int k) {
  if constexpr (kWidth != 0) {
    constexpr auto kIndex = [] {
      std::array<std::array<std::int32_t, 8>, 2> index{};
      for (int o = 0; o < 2; ++o)
        for (int d = 0; d < 8; ++d)
          index[o][d] = kExpansion[d].column + kWidth * (o ? kExpansion[d].row_odd : kExpansion[d].row_even);
      return index;
    }();
    return kIndex[odd][k];
  } else {
    return steps.index[odd][k];
  }
}

// Per direction, one bit each: whether the neighbour passes the tile test,
// whether it is in the search already, and whether a step from a tile of
// cost `pg` reaches it for less than its cost so far (meaningful only for
// those in the search; a cost never exceeds kCostCap, so the uncapped sum
// compares the same as the capped one). Written out step by step so that
// fixed steps become fixed offsets, four at a time where SSE2 is there.
struct NeighbourBits {
  unsigned allowed, known, cheaper;
};

template <int kMode, std::int32_t kWidth, int kOdd, int... k>
NeighbourBits TestNeighbours(const SearchFrame& f, std::int32_t current, std::int32_t pg,
                             std::integer_sequence<int, k...>) {
  const map::GridCell* around = f.cells + current;
  const PathSearch::Node* near = f.nodes + current;
#if defined(__SSE2__)
  const auto words = [&](auto read, int first) {
    return _mm_setr_epi32(static_cast<int>(read(StepIndex<kWidth>(f.steps, kOdd, first))),
                          static_cast<int>(read(StepIndex<kWidth>(f.steps, kOdd, first + 1))),
                          static_cast<int>(read(StepIndex<kWidth>(f.steps, kOdd, first + 2))),
                          static_cast<int>(read(StepIndex<kWidth>(f.steps, kOdd, first + 3))));
  };
  const auto flags = [around](std::int32_t q) { return around[q].flags.value(); };
  const auto stamp = [near](std::int32_t q) { return near[q].generation; };
  const auto cost = [near](std::int32_t q) { return near[q].g; };
  const __m128i generation = _mm_set1_epi32(static_cast<int>(f.generation));
  // Directions 0-3 and 4-7 alternate corner and edge steps alike.
  static_assert(kExpansion[0].cost == kExpansion[4].cost && kExpansion[1].cost == kExpansion[5].cost &&
                kExpansion[2].cost == kExpansion[6].cost && kExpansion[3].cost == kExpansion[7].cost);
  const __m128i step = _mm_add_epi32(_mm_set1_epi32(pg), _mm_setr_epi32(kExpansion[0].cost, kExpansion[1].cost,
                                                                         kExpansion[2].cost, kExpansion[3].cost));
  return {LaneBits(TileTest4<kMode>(words(flags, 0))) | LaneBits(TileTest4<kMode>(words(flags, 4))) << 4,
          LaneBits(_mm_cmpeq_epi32(words(stamp, 0), generation)) |
              LaneBits(_mm_cmpeq_epi32(words(stamp, 4), generation)) << 4,
          LaneBits(_mm_cmplt_epi32(step, words(cost, 0))) | LaneBits(_mm_cmplt_epi32(step, words(cost, 4))) << 4};
#else
  return {((static_cast<unsigned>(TileTest<kMode>(around[StepIndex<kWidth>(f.steps, kOdd, k)].flags)) << k) | ...),
          ((static_cast<unsigned>(near[StepIndex<kWidth>(f.steps, kOdd, k)].generation == f.generation) << k) | ...),
          ((static_cast<unsigned>(pg + kExpansion[k].cost < near[StepIndex<kWidth>(f.steps, kOdd, k)].g) << k) | ...)};
#endif
}

// A tile at least two columns and one row away from the map's edges: its
// eight neighbours are eight different tiles, reached without wrapping, so
// they are tested together and only the allowed ones visited, in the order of
// the steps.
template <int kMode, std::int32_t kWidth, int kOdd>
void ExpandInside(OpenList& open, const SearchFrame& f, std::int32_t current, std::int64_t cx, std::int64_t cy) {
  PathSearch::Node* near = f.nodes + current;
  const std::int32_t pg = f.nodes[current].g;
  const NeighbourBits bits =
      TestNeighbours<kMode, kWidth, kOdd>(f, current, pg, std::make_integer_sequence<int, 8>{});
  // Tiles already in the search take the new parent where it is cheaper
  // (seldom); none of them is one of the tiles joining below.
  for (unsigned m = bits.allowed & bits.known & bits.cheaper; m != 0; m &= m - 1) {
    const int k = std::countr_zero(m);
    PathSearch::Node& n = near[StepIndex<kWidth>(f.steps, kOdd, k)];
    n.parent = current;
    n.g = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{pg} + kExpansion[k].cost, kCostCap));
  }
  // Even directions are corner steps, odd ones edge steps.
  static_assert(kExpansion[0].cost == kCornerCost && kExpansion[1].cost == kEdgeCost &&
                kExpansion[2].cost == kCornerCost && kExpansion[3].cost == kEdgeCost);
  const auto corner = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{pg} + kCornerCost, kCostCap));
  const auto edge = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{pg} + kEdgeCost, kCostCap));
  for (unsigned m = bits.allowed & ~bits.known; m != 0; m &= m - 1) {
    const int k = std::countr_zero(m);
    const std::int32_t q = StepIndex<kWidth>(f.steps, kOdd, k);
    const std::int32_t g = (k & 1) != 0 ? edge : corner;
    const std::int64_t dx = cx + f.steps.dx[k];
    const std::int64_t dy = cy + f.steps.dy[kOdd][k];
    const auto h = static_cast<std::int32_t>(std::min(dx * dx + dy * dy, kCostCap));
    near[q] = PathSearch::Node{f.generation, current, g};
    open.Push(g + h, current + q);
  }
}

// A tile near the edges: each step wraps, and on a small map two steps may
// reach the same tile, so they are taken one after the other.
template <int kMode>
void ExpandAtEdge(OpenList& open, const SearchFrame& f, std::int32_t current, std::int32_t column, std::int32_t row) {
  const int odd = column & 1;
  const std::int32_t pg = f.nodes[current].g;
  for (int k = 0; k < 8; ++k) {
    const Step& step = kExpansion[k];
    const std::int32_t nc = Wrap(column + step.column, f.width);
    const std::int32_t nr = Wrap(row + (odd ? step.row_odd : step.row_even), f.height);
    const std::int32_t q = nc + f.width * nr;
    if (!TileTest<kMode>(f.cells[q].flags)) continue;
    const auto g = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{pg} + step.cost, kCostCap));
    PathSearch::Node& n = f.nodes[q];
    if (n.generation == f.generation) {
      if (g < n.g) {
        n.parent = current;
        n.g = g;
      }
      continue;
    }
    const std::int64_t dx = CentreX(nc, f.half) - f.target_x;
    const std::int64_t dy = CentreY(nc, nr, f.tile) - f.target_y;
    const auto h = static_cast<std::int32_t>(std::min(dx * dx + dy * dy, kCostCap));
    n = PathSearch::Node{f.generation, current, g};
    open.Push(g + h, q);
  }
}

// The search from `goal` toward `start` with the tile test of `kMode` on a
// grid kWidth wide (0: any width); true when the start was reached.
template <int kMode, std::int32_t kWidth>
bool Search(PathSearch& s, const map::Grid& grid, std::int32_t start, std::int32_t goal) {
  const auto width = static_cast<std::int32_t>(grid.width);
  const auto tile = static_cast<std::int64_t>(grid.tile_size);
  const SearchFrame f{grid.cells.data(),
                      s.nodes.data(),
                      MakeStepTable(width, tile),
                      width,
                      static_cast<std::int32_t>(grid.height),
                      tile,
                      tile / 2,
                      s.generation,
                      CentreX(start % width, tile / 2),
                      CentreY(start % width, start / width, tile)};
  const RowDivider row_of(grid.width);
  const bool divide = grid.cells.size() > (std::size_t{1} << 24);
  OpenList open(s.open.data());

  f.nodes[goal] = PathSearch::Node{f.generation, -1, 0};
  open.Push(0, goal);

  while (!open.Empty()) {
    const std::int32_t current = open.Pop();
    if (current == start) return true;
    std::int32_t row;
    if constexpr (kWidth != 0) {
      row = current / kWidth;
    } else {
      row = divide ? current / width : row_of(current);
    }
    const std::int32_t column = current - row * width;
    if (column >= 2 && column < width - 2 && row >= 1 && row < f.height - 1) {
      const std::int64_t cx = CentreX(column, f.half) - f.target_x;
      const std::int64_t cy = CentreY(column, row, tile) - f.target_y;
      if ((column & 1) != 0) {
        ExpandInside<kMode, kWidth, 1>(open, f, current, cx, cy);
      } else {
        ExpandInside<kMode, kWidth, 0>(open, f, current, cx, cy);
      }
    } else {
      ExpandAtEdge<kMode>(open, f, current, column, row);
    }
  }
  return false;
}

// The maps in play are kMapTiles wide: their searches step by constants.
template <int kMode>
bool SearchGrid(PathSearch& s, const map::Grid& grid, std::int32_t start, std::int32_t goal) {
  return grid.width == map::kMapTiles ? Search<kMode, map::kMapTiles>(s, grid, start, goal)
                                      : Search<kMode, 0>(s, grid, start, goal);
}

bool SearchByMode(PathSearch& s, const map::Grid& grid, std::int32_t start, std::int32_t goal, int mode) {
  switch (mode) {
    case kPavement: return SearchGrid<kPavement>(s, grid, start, goal);
    case kLand: return SearchGrid<kLand>(s, grid, start, goal);
    case kSea: return SearchGrid<kSea>(s, grid, start, goal);
    default: return SearchGrid<kLandOrBlocked>(s, grid, start, goal);
  }
}

void CountTileTest(int mode) {
  switch (mode) {
    case kSea: g_sea_tile_counter.Count(); break;
    case kPavement: g_pavement_tile_counter.Count(); break;
    default: g_land_tile_counter.Count(); break;
  }
}

// The route of a request, searched afresh, its tiles appended to `tiles`;
// no tiles when there is none.
PathSearch::Answer SearchRoute(PathSearch& s, const map::Grid& grid, std::int32_t start, std::int32_t goal, int mode,
                               std::vector<std::pair<std::int32_t, std::int32_t>>& tiles) {
  s.Prepare(grid.cells.size());
  const bool searched = start != goal && TileAllowed(grid.cells[static_cast<std::size_t>(start)].flags, mode) &&
                        TileAllowed(grid.cells[static_cast<std::size_t>(goal)].flags, mode) &&
                        SearchByMode(s, grid, start, goal, mode);
  std::size_t n = 0;
  if (searched) {
    for (std::int32_t i = start; i >= 0; i = s.nodes[static_cast<std::size_t>(i)].parent) ++n;
  }
  const std::size_t skip = mode == kSea ? 0 : 1;
  if (n < 2 * skip + 1) return {};
  const PathSearch::Answer answer{static_cast<std::uint32_t>(tiles.size()), static_cast<std::uint32_t>(n - 2 * skip)};
  std::size_t index = 0;
  const auto width = static_cast<std::int32_t>(grid.width);
  for (std::int32_t i = start; i >= 0; i = s.nodes[static_cast<std::size_t>(i)].parent, ++index) {
    if (index < skip || index + skip >= n) continue;
    tiles.emplace_back(i % width, i / width);
  }
  return answer;
}

// The kept answer of a request, searched when asked the first time.
PathSearch::Answer KeptAnswer(PathSearch& s, PathSearch::Answers& answers, const map::Grid& grid, std::int32_t start,
                              std::int32_t goal, int mode) {
  const std::uint64_t key = static_cast<std::uint64_t>(start) << 32 | static_cast<std::uint64_t>(goal) << 8 |
                            static_cast<std::uint64_t>(mode);
  constexpr std::size_t kMask = (std::size_t{1} << PathSearch::kSlotBits) - 1;
  for (std::size_t i = (key * 0x9E3779B97F4A7C15ull) >> (64 - PathSearch::kSlotBits);; i = (i + 1) & kMask) {
    PathSearch::Slot& slot = answers.slots[i];
    if (slot.stamp == answers.stamp) {
      if (slot.key == key) return answers.list[slot.answer];
      continue;
    }
    // Not asked yet; the table is never more than half full, so the walk
    // ends at a free slot.
    slot = {key, answers.stamp, static_cast<std::uint32_t>(answers.list.size())};
    answers.list.push_back(SearchRoute(s, grid, start, goal, mode, answers.tiles));
    return answers.list.back();
  }
}

RouteCursor* RequestRoute(Path& path, unsigned start_column, unsigned start_row, unsigned goal_column,
                          unsigned goal_row, bool* found, int mode) {
  g_route_counter.Count();
  CountTileTest(mode);
  const float now = path.game_time != nullptr ? *path.game_time : 0.0f;
  const map::Grid& grid = *path.grid;
  const auto start = static_cast<std::int32_t>(grid.CellIndex(start_column, start_row));
  const auto goal = static_cast<std::int32_t>(grid.CellIndex(goal_column, goal_row));
  PathSearch& s = *path.search;
  // The key packs the goal in 24 bits and the mode in 8; a request outside
  // that (a grid bigger than any map can make) is searched without keeping it.
  static_assert(std::uint64_t{map::kMaxGridSide} * map::kMaxGridSide <= (std::uint64_t{1} << 24));
  const std::vector<std::pair<std::int32_t, std::int32_t>>* tiles = nullptr;
  std::vector<std::pair<std::int32_t, std::int32_t>> unkept;
  PathSearch::Answer answer;
  if (grid.cells.size() <= (std::size_t{1} << 24) && mode >= 0 && mode < 256) {
    PathSearch::Answers& answers = s.AnswersFor(grid);
    answer = KeptAnswer(s, answers, grid, start, goal, mode);
    tiles = &answers.tiles;
  } else {
    answer = SearchRoute(s, grid, start, goal, mode, unkept);
    tiles = &unkept;
  }
  if (answer.count == 0) {
    if (found != nullptr) *found = false;
    return nullptr;
  }
  // Every request gets a route of its own, stamped with its time.
  RouteCursor* cursor;
  if (!s.spares.empty()) {
    cursor = s.spares.back();
    s.spares.pop_back();
    cursor->reverse = 0;
    cursor->position = 0;
  } else {
    cursor = new RouteCursor;
    cursor->route = std::make_shared<Route>();
  }
  Route& route = *cursor->route;
  route.creation_time = now;
  const auto first = tiles->begin() + answer.first;
  route.tiles.assign(first, first + answer.count);
  const auto width = static_cast<std::int32_t>(grid.width);
  route.start_column = start % width;
  route.start_row = start / width;
  route.goal_column = goal % width;
  route.goal_row = goal / width;
  route.mode = mode;
  route.fresh = 1;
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
  g_tile_allowed_counter.Count();
  g_tile_by_mode_counter.Count();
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
  if (cursor == nullptr) return nullptr;
  // Kept for the next request when the route is this cursor's alone.
  Path* path = game::GetContext().path;
  if (path != nullptr && path->search != nullptr && path->search->spares.size() < PathSearch::kSpareCursors &&
      cursor->route != nullptr && cursor->route.use_count() == 1 &&
      cursor->route->tiles.capacity() <= PathSearch::kSpareTiles) {
    path->search->spares.push_back(cursor);
    return nullptr;
  }
  delete cursor;
  return nullptr;
}

}  // namespace vux::path
