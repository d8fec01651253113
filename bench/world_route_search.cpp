// Route searches between random points of a 128 x 128 island with a pavement
// grid, beach, shallow water and blocked tiles, for each route kind. Every
// guest that changes its mind asks for one, so routes per second bound how
// many guests the game can carry. BM_Route/<kind>/0 searches every request
// (a cell off the island changes before each, as cells change in play);
// /1 asks the same 1,024 requests over and over on an unchanged grid, which
// the path answers from its earlier searches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "world/map.h"
#include "world/path.h"

namespace {

using vux::path::Path;
using vux::path::RouteCursor;

constexpr std::uint32_t kSea = 0x20000008u;
constexpr std::uint32_t kLand = 0x80000001u;
constexpr std::uint32_t kSand = 0x80000002u;
constexpr std::uint32_t kShallow = 0x40000004u;
constexpr std::uint32_t kPavement = 0x90000081u;
constexpr std::uint32_t kBlocked = 0x80008001u;

std::vector<std::uint32_t> IslandWords() {
  std::vector<std::uint32_t> words(128 * 128, kSea);
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 128; ++y) {
      const int dx = x - 64, dy = y - 64, d2 = dx * dx + dy * dy;
      std::uint32_t w = d2 < 50 * 50 ? kLand : d2 < 54 * 54 ? kSand : d2 < 58 * 58 ? kShallow : kSea;
      if (w == kLand && (x % 9 == 0 || y % 11 == 0)) w = kPavement;
      if (w == kLand && (x * 7 + y * 3) % 23 == 0) w = kBlocked;
      words[static_cast<std::size_t>(x) * 128 + y] = w;
    }
  }
  return words;
}

// Request ends on the kind's own ground, the same list in every run.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Ends(const Path& path, int mode) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
  std::uint32_t seed = 7;
  while (ends.size() < 2048) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t c = (seed >> 8) & 127u;
    const std::uint32_t r = (seed >> 16) & 127u;
    if (path.IsTileAllowed(c, r, mode)) ends.emplace_back(c, r);
  }
  return ends;
}

template <int kMode>
void BM_Route(benchmark::State& state) {
  const std::vector<std::uint32_t> words = IslandWords();
  vux::map::Grid* grid = vux::map::CreateGridFromTerrain(128, 128, 64, words, "bench", nullptr);
  Path* path = vux::path::CreatePath(grid);
  const auto ends = Ends(*path, kMode);
  std::size_t i = 0;
  std::int64_t found_routes = 0;
  std::int64_t tiles = 0;
  const bool asked_again = state.range(0) != 0;
  for (auto _ : state) {
    if (!asked_again) grid->CellAt(0, 0).flags ^= vux::map::cell::kUnnamed;
    const auto [sc, sr] = ends[i % ends.size()];
    const auto [gc, gr] = ends[(i + 1) % ends.size()];
    i += 2;
    bool found = true;
    RouteCursor* cursor = nullptr;
    switch (kMode) {
      case vux::path::kLand: cursor = path->CreateLandRoute(sc, sr, gc, gr, &found, 0); break;
      case vux::path::kLandOrBlocked: cursor = path->CreateLandOrBlockedRoute(sc, sr, gc, gr, &found, 0); break;
      case vux::path::kSea: cursor = path->CreateSeaRoute(sc, sr, gc, gr, &found); break;
      default: cursor = path->CreatePavementRoute(sc, sr, gc, gr, &found); break;
    }
    if (cursor != nullptr) {
      ++found_routes;
      tiles += static_cast<std::int64_t>(cursor->route->tiles.size());
    }
    benchmark::DoNotOptimize(cursor);
    vux::path::ReleaseCursor(cursor);
  }
  state.SetItemsProcessed(state.iterations());  // routes requested per second
  state.counters["found"] = benchmark::Counter(static_cast<double>(found_routes) / static_cast<double>(state.iterations()));
  state.counters["tiles"] = benchmark::Counter(found_routes > 0 ? static_cast<double>(tiles) / static_cast<double>(found_routes) : 0.0);
  vux::path::DestroyPath(path);
  vux::map::DestroyGrid(grid);
}

// The worst case: the start is walled in, so the search (which begins at the
// goal) floods the whole island
// before it gives up.
void BM_RouteWithoutAWay(benchmark::State& state) {
  std::vector<std::uint32_t> words = IslandWords();
  vux::map::Grid* grid = vux::map::CreateGridFromTerrain(128, 128, 64, words, "bench", nullptr);
  grid->CellAt(64, 64).flags = kLand;
  for (int d = 0; d < 8; ++d) {
    const vux::map::Tile n = grid->GetNeighbour(64, 64, d);
    grid->CellAt(n.column, n.row).flags = kSea;
  }
  Path* path = vux::path::CreatePath(grid);
  for (auto _ : state) {
    grid->CellAt(0, 0).flags ^= vux::map::cell::kUnnamed;  // searched every time
    bool found = true;
    benchmark::DoNotOptimize(path->CreateLandRoute(64, 64, 30, 64, &found, 0));
  }
  state.SetItemsProcessed(state.iterations());
  vux::path::DestroyPath(path);
  vux::map::DestroyGrid(grid);
}

BENCHMARK(BM_RouteWithoutAWay);
BENCHMARK(BM_Route<vux::path::kLand>)->Name("BM_Route/land")->Arg(0)->Arg(1);
BENCHMARK(BM_Route<vux::path::kLandOrBlocked>)->Name("BM_Route/land_or_blocked")->Arg(0)->Arg(1);
BENCHMARK(BM_Route<vux::path::kSea>)->Name("BM_Route/sea")->Arg(0)->Arg(1);
BENCHMARK(BM_Route<vux::path::kPavement>)->Name("BM_Route/pavement")->Arg(0)->Arg(1);

}  // namespace
