#pragma once
// Shared pieces of the world tests: a map view with a plain projection, fatal
// errors caught as exceptions, and the runtime's exit for unsupported inputs.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "game/fatal_error.h"
#include "world/map.h"
#include "world/map_view_link.h"

namespace vux::world_test {

// World x is the screen x; the screen shows world y halved. The camera moves
// the picture; the viewport's corner is `origin`.
class PlainView : public map::MapViewLink {
 public:
  map::WorldPoint MapPixelToWorld(std::int32_t x, std::int32_t y) const override {
    return {static_cast<float>(x), static_cast<float>(2 * y), 0.0f};
  }
  void MarkBlockWater(std::int32_t column, std::int32_t row) override { water.insert({column, row}); }
  map::ScreenPoint WorldToScreen(const map::WorldPoint& p) const override {
    return {static_cast<std::int32_t>(p.x) - camera.x, static_cast<std::int32_t>(p.y / 2) - camera.y};
  }
  map::ScreenPoint ViewportOrigin() const override { return origin; }
  map::WorldPoint ScreenToWorld(map::ScreenPoint p) const override {
    return {static_cast<float>(p.x - origin.x + camera.x), static_cast<float>(2 * (p.y - origin.y + camera.y)), 0.0f};
  }

  map::ScreenPoint camera;
  map::ScreenPoint origin;
  std::set<std::pair<int, int>> water;
};

struct FatalErrorSeen : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Turns FatalError into a FatalErrorSeen exception while alive.
class TrapFatalErrors {
 public:
  TrapFatalErrors() { game::SetFatalErrorTrap([](const char* m) { throw FatalErrorSeen(m); }); }
  ~TrapFatalErrors() { game::SetFatalErrorTrap(nullptr); }
  TrapFatalErrors(const TrapFatalErrors&) = delete;
  TrapFatalErrors& operator=(const TrapFatalErrors&) = delete;
};

// What the program's runtime handler does: one line, then exit 222.
inline void ExitLikeTheRuntime(const char* place, const char* value) {
  std::fprintf(stderr, "autotest: FAILED unsupported input reached: %s (%s)\n", place, value);
  std::fflush(stderr);
  ::_exit(222);
}
inline void InstallRuntimeExit() { fatal::SetReportHandlers({nullptr, ExitLikeTheRuntime}); }

// 128 x 128 terrain words (entry x * 128 + y), all `fill`.
inline std::vector<std::uint32_t> Terrain(std::uint32_t fill) { return std::vector<std::uint32_t>(128 * 128, fill); }

struct GridDeleter {
  void operator()(map::Grid* g) const { map::DestroyGrid(g); }
};
using GridPtr = std::unique_ptr<map::Grid, GridDeleter>;

inline GridPtr GridOf(const std::vector<std::uint32_t>& words, const char* grid_file = "Data\\Maps\\ISLE_AGRID.DAT") {
  return GridPtr(map::CreateGridFromTerrain(128, 128, 64, words, grid_file, nullptr));
}

}  // namespace vux::world_test
