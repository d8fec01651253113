#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "game/context.h"
#include "world/path.h"
#include "world_fixtures.h"

namespace {

using namespace vux;
using world_test::GridOf;
using world_test::Terrain;

constexpr std::uint32_t kLand = 0x80000001u;
constexpr std::uint32_t kSea = 0x20000008u;
constexpr std::uint32_t kBlockedLand = 0x80008001u;
constexpr std::uint32_t kPavement = 0x90000081u;

struct CursorDeleter {
  void operator()(path::RouteCursor* c) const { path::ReleaseCursor(c); }
};
using CursorPtr = std::unique_ptr<path::RouteCursor, CursorDeleter>;

struct PathDeleter {
  void operator()(path::Path* p) const { path::DestroyPath(p); }
};
using PathPtr = std::unique_ptr<path::Path, PathDeleter>;

enum Kind { kLandRoute, kLandOrBlockedRoute, kSeaRoute, kPavementRoute };
constexpr int kModeOf[] = {path::kLand, path::kLandOrBlocked, path::kSea, path::kPavement};

CursorPtr Request(path::Path& p, Kind kind, unsigned sc, unsigned sr, unsigned gc, unsigned gr, bool& found) {
  switch (kind) {
    case kLandRoute: return CursorPtr(p.CreateLandRoute(sc, sr, gc, gr, &found, 0));
    case kLandOrBlockedRoute: return CursorPtr(p.CreateLandOrBlockedRoute(sc, sr, gc, gr, &found, 1));
    case kSeaRoute: return CursorPtr(p.CreateSeaRoute(sc, sr, gc, gr, &found));
    default: return CursorPtr(p.CreatePavementRoute(sc, sr, gc, gr, &found));
  }
}

// Land in the west half, sea in the east; a blocked tile, a pavement strip
// and a walled-off pocket of land.
world_test::GridPtr MixedMap() {
  std::vector<std::uint32_t> words = Terrain(kLand);
  for (int x = 64; x < 128; ++x) {
    for (int y = 0; y < 128; ++y) words[x * 128 + y] = kSea;
  }
  words[20 * 128 + 20] = kBlockedLand;
  for (int x = 30; x < 40; ++x) words[x * 128 + 50] = kPavement;
  for (int x = 8; x <= 14; ++x) {  // a ring of sea around land tile (11, 100)
    for (int y = 97; y <= 103; ++y) words[x * 128 + y] = kSea;
  }
  words[11 * 128 + 100] = kLand;
  return GridOf(words);
}

// Movers find the path through the context's slot: it must never keep one
// that was destroyed.
TEST(RouteSearch, ThePathLivesInTheContextSlot) {
  world_test::GridPtr grid = MixedMap();
  path::Path* p = path::CreatePath(grid.get());
  EXPECT_EQ(game::GetContext().path, p);
  path::DestroyPath(p);
  EXPECT_EQ(game::GetContext().path, nullptr);
  game::GetContext().path = reinterpret_cast<path::Path*>(&grid);  // whatever it held
  path::DestroyPath(nullptr);
  EXPECT_EQ(game::GetContext().path, nullptr);
}

TEST(RouteSearch, RouteTable) {
  world_test::GridPtr grid = MixedMap();
  PathPtr p(path::CreatePath(grid.get()));
  struct Case {
    const char* what;
    Kind kind;
    unsigned sc, sr, gc, gr;
    bool found;
    int tiles;  // -1: not checked
  };
  const Case cases[] = {
      {"adjacent land tiles leave nothing between", kLandRoute, 10, 10, 10, 11, false, 0},
      {"adjacent sea tiles keep both", kSeaRoute, 80, 10, 80, 11, true, 2},
      {"a tile to itself", kSeaRoute, 80, 10, 80, 10, false, 0},
      {"a blocked goal refuses land", kLandRoute, 20, 30, 20, 20, false, 0},
      {"a blocked goal takes land-or-blocked", kLandOrBlockedRoute, 20, 30, 20, 20, true, -1},
      {"a start on the wrong ground", kLandRoute, 80, 10, 10, 10, false, 0},
      {"no connection", kLandRoute, 11, 100, 30, 100, false, 0},
      {"pavement along the strip", kPavementRoute, 30, 50, 39, 50, true, -1},
      {"pavement ends off the strip", kPavementRoute, 30, 50, 30, 60, false, 0},
      {"a long land route", kLandRoute, 5, 5, 60, 120, true, -1},
      {"a long sea route", kSeaRoute, 70, 5, 120, 120, true, -1},
      {"coordinates wrap", kSeaRoute, 80 + 128, 10 + 256, 80, 11, true, 2},
  };
  for (const Case& c : cases) {
    bool found = true;
    CursorPtr cursor = Request(*p, c.kind, c.sc, c.sr, c.gc, c.gr, found);
    EXPECT_EQ(found, c.found) << c.what;
    ASSERT_EQ(cursor != nullptr, c.found) << c.what;
    if (!cursor) continue;
    const path::Route& route = *cursor->route;
    if (c.tiles >= 0) {
      EXPECT_EQ(static_cast<int>(route.tiles.size()), c.tiles) << c.what;
    }
    EXPECT_EQ(route.mode, kModeOf[c.kind]) << c.what;
    EXPECT_EQ(route.start_column, static_cast<int>(c.sc % 128)) << c.what;
    EXPECT_EQ(route.goal_row, static_cast<int>(c.gr % 128)) << c.what;
    EXPECT_EQ(route.fresh, 1) << c.what;
    EXPECT_EQ(cursor->position, 0);
    EXPECT_EQ(cursor->reverse, 0);
  }
}

// Every route is a chain of neighbours on allowed ground, from beside (or, at
// sea, on) the start to beside (or on) the goal.
void ExpectWalkable(const map::Grid& grid, const path::RouteCursor& cursor, Kind kind) {
  const path::Route& r = *cursor.route;
  ASSERT_FALSE(r.tiles.empty());
  const bool sea = kind == kSeaRoute;
  auto prev = std::make_pair(r.start_column, r.start_row);
  for (std::size_t i = 0; i < r.tiles.size(); ++i) {
    const auto [c, row] = r.tiles[i];
    EXPECT_TRUE(path::TileAllowed(grid.CellAt(c, row).flags, kModeOf[kind])) << c << "," << row;
    if (sea && i == 0) {
      EXPECT_EQ(r.tiles[0], prev);
    } else {
      EXPECT_TRUE(grid.AreTilesAdjacent(prev.first, prev.second, c, row)) << c << "," << row;
    }
    prev = r.tiles[i];
  }
  if (sea) {
    EXPECT_EQ(prev, std::make_pair(r.goal_column, r.goal_row));
  } else {
    EXPECT_TRUE(grid.AreTilesAdjacent(prev.first, prev.second, r.goal_column, r.goal_row));
  }
}

// Routes of every kind between pseudo-random ends, hashed (FNV-1a over the tiles).
std::uint64_t RouteHash(path::Path& p, const map::Grid& grid, int count, bool check, int& routes) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 127u;
  };
  std::uint64_t hash = 1469598103934665603ull;
  const auto mix = [&hash](std::uint32_t v) {
    hash ^= v;
    hash *= 1099511628211ull;
  };
  for (int i = 0; i < count; ++i) {
    const Kind kind = static_cast<Kind>(i % 4);
    // Ends on the kind's own ground where a few draws find it, so most requests search.
    unsigned sc = 0, sr = 0, gc = 0, gr = 0;
    for (int tries = 0; tries < 20; ++tries) {
      sc = next(), sr = next(), gc = next(), gr = next();
      if (p.IsTileAllowed(sc, sr, kModeOf[kind]) && p.IsTileAllowed(gc, gr, kModeOf[kind])) break;
    }
    bool found = true;
    CursorPtr cursor = Request(p, kind, sc, sr, gc, gr, found);
    mix(found ? 1 : 0);
    routes += found ? 1 : 0;
    if (!cursor) continue;
    if (check) ExpectWalkable(grid, *cursor, kind);
    for (const auto& [c, r] : cursor->route->tiles) mix(static_cast<std::uint32_t>(c << 8 | r));
  }
  return hash;
}

// An island with a pavement grid, beach and shallow water, as the benchmark uses.
world_test::GridPtr IslandMap() {
  std::vector<std::uint32_t> words = Terrain(kSea);
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 128; ++y) {
      const int dx = x - 64, dy = y - 64;
      const int d2 = dx * dx + dy * dy;
      std::uint32_t w = kSea;
      if (d2 < 50 * 50) w = kLand;
      else if (d2 < 54 * 54) w = 0x80000002u;
      else if (d2 < 58 * 58) w = 0x40000004u;
      if (w == kLand && (x % 9 == 0 || y % 11 == 0)) w = kPavement;
      if (w == kLand && (x * 7 + y * 3) % 23 == 0) w = kBlockedLand;
      words[x * 128 + y] = w;
    }
  }
  return GridOf(words);
}

TEST(RouteSearch, RoutesAreWalkableAndTheSameOnEveryRunAndBuild) {
  world_test::GridPtr grid = IslandMap();
  PathPtr a(path::CreatePath(grid.get()));
  int routes = 0;
  const std::uint64_t first = RouteHash(*a, *grid, 200, true, routes);
  EXPECT_GT(routes, 150);
  EXPECT_EQ(RouteHash(*a, *grid, 200, false, routes), first);  // a reused pool finds the same routes
  PathPtr b(path::CreatePath(grid.get()));
  EXPECT_EQ(RouteHash(*b, *grid, 200, false, routes), first);
  // The same figure in every build type and on every compiler: integer
  // arithmetic and a fixed order for equal candidates.
  EXPECT_EQ(first, 0x1a6a2146ae240d0full) << std::hex << first;
}

// Rough ground of every kind on grids of many shapes, small ones wrapping onto
// themselves and routes crossing the map's edges: every kind's routes
// between pseudo-random ends, hashed as above, keep the tiles they had when
// pinned.
TEST(RouteSearch, RoutesOnRoughGroundOfEveryShapeKeepTheirTiles) {
  constexpr std::uint32_t kWords[] = {kLand,       kLand,       kLand,       kSea,        kSea,       kBlockedLand,
                                      kPavement,   kPavement,   0x80000002u, 0x40000004u, 0x10008000u, 0x80u,
                                      0x40000014u, 0x80000012u, 0x4u,        0x20u};
  struct Case {
    unsigned width, height;
    int tile_size;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {1, 1, 64, 0x5c2597ab80ad3e43ull},    {2, 2, 64, 0x5c2597ab80ad3e43ull},    {3, 5, 64, 0x92827a72a2385b08ull},
      {4, 4, 32, 0xa823e3b695eca627ull},    {5, 3, 64, 0x512be407e9cdcebeull},    {6, 7, 48, 0xaca4e753e98ea8e3ull},
      {17, 9, 64, 0x69124c0c3bb854c3ull},   {37, 23, 64, 0x9517ab48424d1003ull},  {64, 3, 64, 0x96657bcdb8be1871ull},
      {3, 64, 16, 0x35447b166297b567ull},   {128, 128, 64, 0x7327df3f932174d6ull}, {200, 90, 48, 0x37253442867579e5ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " tile " << c.tile_size);
    std::uint32_t seed = c.width * 131 + c.height;
    const auto next = [&seed](std::uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    world_test::GridPtr grid(map::CreateGridFromTerrain(c.width, c.height, c.tile_size, {}, "rough", nullptr));
    for (map::GridCell& cell : grid->cells) cell.flags = kWords[next(16)];  // the border too: routes wrap
    PathPtr p(path::CreatePath(grid.get()));
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](std::uint32_t v) {
      hash ^= v;
      hash *= 1099511628211ull;
    };
    for (int i = 0; i < 400; ++i) {
      const Kind kind = static_cast<Kind>(i % 4);
      // Ends past the edges wrap; every third request ends on the kind's own ground.
      unsigned sc = next(2 * c.width), sr = next(2 * c.height), gc = next(c.width), gr = next(c.height);
      for (int tries = 0; tries < 8 && i % 3 == 0; ++tries) {
        if (p->IsTileAllowed(sc, sr, kModeOf[kind]) && p->IsTileAllowed(gc, gr, kModeOf[kind])) break;
        sc = next(c.width), sr = next(c.height), gc = next(c.width), gr = next(c.height);
      }
      bool found = true;
      CursorPtr cursor = Request(*p, kind, sc, sr, gc, gr, found);
      mix(found ? 1 : 0);
      if (!cursor) continue;
      for (const auto& [col, row] : cursor->route->tiles) mix(static_cast<std::uint32_t>(col << 12 | row));
    }
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
  }
}

TEST(RouteSearch, OfTwoEqualCandidatesTheOneThatJoinedLastGoesFirst) {
  // From the goal (11, 11) the search meets (11, 10) first (NW) and (10, 11)
  // last (W); both have f = 6144. Taking the later one first reaches the
  // start through it.
  std::vector<std::uint32_t> words = Terrain(0);
  for (int x = 10; x < 16; ++x) {
    for (int y = 10; y < 16; ++y) words[x * 128 + y] = kSea;
  }
  world_test::GridPtr grid = GridOf(words);
  PathPtr p(path::CreatePath(grid.get()));
  bool found = true;
  CursorPtr cursor = Request(*p, kSeaRoute, 10, 10, 11, 11, found);
  ASSERT_NE(cursor, nullptr);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{10, 10}, {10, 11}, {11, 11}};
  EXPECT_EQ(cursor->route->tiles, expected);
}

TEST(RouteSearch, AWholeMapWithoutARouteEndsAfterVisitingEveryTileOnce) {
  std::vector<std::uint32_t> words = Terrain(kLand);
  words[100 * 128 + 100] = kSea;  // nothing reaches it by land
  world_test::GridPtr grid = GridOf(words);
  PathPtr p(path::CreatePath(grid.get()));
  bool found = true;
  EXPECT_EQ(Request(*p, kLandRoute, 5, 5, 100, 100, found), nullptr);
  EXPECT_FALSE(found);
  // The goal alone walled in: every other tile is searched, then the search gives up.
  grid->CellAt(100, 100).flags = kLand;
  for (int d = 0; d < 8; ++d) {
    const map::Tile n = grid->GetNeighbour(100, 100, d);
    grid->CellAt(n.column, n.row).flags = kSea;
  }
  found = true;
  EXPECT_EQ(Request(*p, kLandRoute, 5, 5, 100, 100, found), nullptr);
  EXPECT_FALSE(found);
  found = true;
  EXPECT_NE(Request(*p, kLandRoute, 5, 5, 90, 90, found), nullptr);  // the pool is fine afterwards
  EXPECT_TRUE(found);
}

TEST(RouteSearch, RoutesCarryTheWorldsGameTime) {
  world_test::GridPtr grid = MixedMap();
  PathPtr p(path::CreatePath(grid.get()));
  bool found = true;
  EXPECT_EQ(Request(*p, kSeaRoute, 80, 10, 80, 20, found)->route->creation_time, 0.0f);
  const float now = 12.5f;
  p->game_time = &now;
  EXPECT_EQ(Request(*p, kSeaRoute, 80, 10, 80, 20, found)->route->creation_time, 12.5f);
}

TEST(RouteSearch, TileTestsByMode) {
  struct Case {
    std::uint32_t flags;
    bool pavement, land, shallow_or_land, sea, land_or_blocked;
  };
  const Case cases[] = {
      {0x10000000u, true, false, false, false, false},
      {0x10008000u, false, false, false, false, true},
      {0x80000002u, true, true, true, false, true},
      {0x80000012u, false, true, true, false, true},
      {0x80008001u, false, false, true, false, true},
      {0x80u, true, true, false, false, true},
      {0x40000004u, false, false, true, true, false},
      {0x40000014u, false, false, true, false, false},
      {0x4u, false, false, false, true, false},
      {0x20000008u, false, false, false, true, false},
      {0x20u, false, false, false, false, false},
  };
  world_test::GridPtr grid = GridOf(Terrain(0));
  PathPtr p(path::CreatePath(grid.get()));
  for (const Case& c : cases) {
    grid->CellAt(7, 7).flags = c.flags;
    const bool expected[] = {c.pavement, c.land, c.shallow_or_land, c.sea, c.land_or_blocked};
    for (int mode = 0; mode < 5; ++mode) {
      EXPECT_EQ(p->IsTileAllowed(7 + 128, 7, mode), expected[mode]) << std::hex << c.flags << " mode " << mode;
    }
    EXPECT_FALSE(p->IsTileAllowed(7, 7, 5));
    EXPECT_FALSE(p->IsTileAllowed(7, 7, -1));
  }
}

CursorPtr CursorOn(std::vector<std::pair<std::int32_t, std::int32_t>> tiles) {
  CursorPtr c(new path::RouteCursor);
  c->route = std::make_shared<path::Route>();
  c->route->tiles = std::move(tiles);
  return c;
}

TEST(RouteSearch, StraightRoutes) {
  // N from (10, 10) three times: (11, 9), (12, 9), (13, 8).
  EXPECT_TRUE(path::IsCursorStraight(*CursorOn({{10, 10}, {11, 9}, {12, 9}, {13, 8}})));
  // N, then NE.
  EXPECT_FALSE(path::IsCursorStraight(*CursorOn({{10, 10}, {11, 9}, {13, 9}})));
  // SE (straight down the screen) twice.
  EXPECT_TRUE(path::IsCursorStraight(*CursorOn({{4, 4}, {4, 5}, {4, 6}})));
  // W, W, then SW.
  EXPECT_FALSE(path::IsCursorStraight(*CursorOn({{10, 10}, {9, 9}, {8, 9}, {6, 9}})));
  EXPECT_TRUE(path::IsCursorStraight(*CursorOn({{1, 1}, {90, 3}})));
  EXPECT_FALSE(path::IsCursorStraight(*CursorOn({{1, 1}})));
  EXPECT_FALSE(path::IsCursorStraight(*CursorOn({})));
}

TEST(RouteSearch, ACursorKeepsItsRouteAfterAnotherIsReleased) {
  world_test::GridPtr grid = MixedMap();
  PathPtr p(path::CreatePath(grid.get()));
  bool found = true;
  path::RouteCursor* a = p->CreateSeaRoute(80, 10, 90, 20, &found);
  ASSERT_NE(a, nullptr);
  auto* b = new path::RouteCursor{a->route, 1, 3};
  EXPECT_EQ(path::ReleaseCursor(a), nullptr);
  EXPECT_EQ(b->route.use_count(), 1);
  EXPECT_FALSE(b->route->tiles.empty());
  path::ReleaseCursor(b);
  EXPECT_EQ(path::ReleaseCursor(nullptr), nullptr);
}

}  // namespace

// A request asked again is answered from the earlier search only while no
// cell has changed: each way of changing the cells below must give the
// route a fresh path finds on the changed grid.
TEST(RouteSearch, ARequestAskedAgainFollowsEveryChangeOfTheCells) {
  const auto fresh_route = [](const map::Grid& grid) {
    PathPtr fresh(path::CreatePath(const_cast<map::Grid*>(&grid)));
    bool found = true;
    CursorPtr c = Request(*fresh, kLandRoute, 5, 40, 45, 40, found);
    return c ? c->route->tiles : std::vector<std::pair<std::int32_t, std::int32_t>>{};
  };
  const std::vector<std::pair<const char*, void (*)(map::Grid&, std::pair<std::int32_t, std::int32_t>)>> changes = {
      {"a word set", [](map::Grid& g, auto t) { g.CellAt(t.first, t.second).flags = kBlockedLand; }},
      {"bits added", [](map::Grid& g, auto t) { g.CellAt(t.first, t.second).flags |= 0x8000u; }},
      {"bits taken", [](map::Grid& g, auto t) { g.CellAt(t.first, t.second).flags &= ~0x80000000u; }},
      {"new cells moved in",
       [](map::Grid& g, auto t) {
         std::vector<map::GridCell> cells = g.cells;
         cells[g.CellIndex(t.first, t.second)].flags = kSea;
         g.cells = std::move(cells);
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    world_test::GridPtr grid = MixedMap();
    PathPtr p(path::CreatePath(grid.get()));
    bool found = true;
    CursorPtr first = Request(*p, kLandRoute, 5, 40, 45, 40, found);
    ASSERT_NE(first, nullptr);
    const auto before = first->route->tiles;
    CursorPtr again = Request(*p, kLandRoute, 5, 40, 45, 40, found);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->route->tiles, before);
    EXPECT_NE(again->route, first->route);  // every request has a route of its own
    change(*grid, before[before.size() / 2]);
    const auto expected = fresh_route(*grid);
    EXPECT_NE(expected, before);
    CursorPtr after = Request(*p, kLandRoute, 5, 40, 45, 40, found);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->route->tiles, expected);
  }
}

// A cursor given back is handed out again by the path's next request: every
// field must be that request's, whatever the earlier holder left in it, and a
// route someone else still holds must never be handed out.
TEST(RouteSearch, ACursorGivenBackIsHandedOutAgainAsANewOne) {
  world_test::GridPtr grid = MixedMap();
  PathPtr p(path::CreatePath(grid.get()));
  float now = 1.0f;
  p->game_time = &now;
  struct Case {
    const char* what;
    Kind kind;
    unsigned sc, sr, gc, gr;
    void (*spoil)(path::RouteCursor&);  // what the holder did before giving it back
  };
  const Case cases[] = {
      {"a long land route after nothing", kLandRoute, 5, 5, 60, 120, [](path::RouteCursor&) {}},
      {"a short sea route after a walked, reversed one", kSeaRoute, 80, 10, 80, 11,
       [](path::RouteCursor& c) {
         c.position = 7;
         c.reverse = 1;
       }},
      {"pavement after a route loaded stale", kPavementRoute, 30, 50, 39, 50,
       [](path::RouteCursor& c) {
         c.route->fresh = 0;
         c.route->creation_time = 99.0f;
         c.route->mode = path::kSea;
         c.route->start_column = c.route->goal_row = 3;
       }},
      {"a long sea route after a longer tile list", kSeaRoute, 70, 5, 120, 120,
       [](path::RouteCursor& c) { c.route->tiles.assign(500, {1, 1}); }},
      {"the same land route again", kLandRoute, 5, 5, 60, 120, [](path::RouteCursor&) {}},
  };
  const path::RouteCursor* given_back = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    now += 0.5f;
    bool found = true;
    path::RouteCursor* cursor = Request(*p, c.kind, c.sc, c.sr, c.gc, c.gr, found).release();
    ASSERT_NE(cursor, nullptr);
    if (given_back != nullptr) {
      EXPECT_EQ(cursor, given_back);  // handed out again, not made anew
    }
    // What a path of its own, never handed a used cursor, answers.
    PathPtr fresh(path::CreatePath(grid.get()));
    CursorPtr expected = Request(*fresh, c.kind, c.sc, c.sr, c.gc, c.gr, found);
    ASSERT_NE(expected, nullptr);
    const path::Route e = *expected->route;
    expected.reset();
    fresh.reset();
    game::GetContext().path = p.get();
    const path::Route& r = *cursor->route;
    EXPECT_EQ(r.tiles, e.tiles);
    EXPECT_EQ(r.creation_time, now);
    EXPECT_EQ(std::make_tuple(r.start_column, r.start_row, r.goal_column, r.goal_row, r.mode, r.fresh),
              std::make_tuple(e.start_column, e.start_row, e.goal_column, e.goal_row, e.mode, e.fresh));
    EXPECT_EQ(std::make_pair(cursor->position, cursor->reverse), std::make_pair(0, std::uint8_t{0}));
    EXPECT_EQ(cursor->route.use_count(), 1);
    c.spoil(*cursor);
    given_back = cursor;
    path::ReleaseCursor(cursor);
  }
  // A route shared with another cursor stays with it; the next request gets a
  // route of its own.
  bool found = true;
  path::RouteCursor* a = Request(*p, kSeaRoute, 80, 10, 90, 20, found).release();
  ASSERT_NE(a, nullptr);
  const CursorPtr b(new path::RouteCursor{a->route, 0, 2});
  const auto tiles = b->route->tiles;
  path::ReleaseCursor(a);
  const CursorPtr c = Request(*p, kLandRoute, 5, 5, 60, 120, found);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->route, b->route);
  EXPECT_EQ(b->route->tiles, tiles);
  EXPECT_EQ(b->route.use_count(), 1);
}
