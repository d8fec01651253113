// A grid built from arbitrary terrain, and route searches between points
// picked from the input on it. Every route found must be a chain of
// neighbouring tiles that pass the route kind's test, between its ends.
//
// Input: byte 0 selects how the rest becomes the map:
//   bit 0 clear  one cell word per byte from a palette of the words maps use
//                (terrain, path, blocked, building, shoreline), repeated
//   bit 0 set    raw little-endian 32-bit cell words, repeated
//   bit 1 set    (also) the rest is written as the map document of a scratch
//                pack and the grid is built from the pack; the missing
//                terrain picture ends that build with a fatal error
// Bytes 1-4 seed the choice of route ends.
//
// Routes are searched on a 24 x 24 grid: large enough for detours, edges and
// wrapping, small enough that every input takes well under a millisecond.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/fatal_error.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/path.h"

namespace {

constexpr std::uint32_t kPalette[16] = {
    0x80000001u, 0x80000002u, 0x40000004u, 0x20000008u, 0x100u,      0x20u,       0x80u,       0x90000081u,
    0x80008001u, 0x80000011u, 0x40000014u, 0x8040u,     0x10000080u, 0x90000083u, 0x80000000u, 0x0u};

constexpr unsigned kSide = 24;

struct Trapped : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void BuildFromPack(const std::uint8_t* data, std::size_t size) {
  static const bool in_memory = (vux::testsupport::PreferMemoryTempDirectory(), true);
  (void)in_memory;
  static const vux::testsupport::TempDir root;  // removed when the run ends
  static bool ready = false;
  if (!ready) {
    std::filesystem::create_directories(root / "packs/base/maps/isle_a");
    vux::map::SetPackDirectory(root.path().u16string());
    vux::game::SetFatalErrorTrap([](const char* m) { throw Trapped(m); });
    ready = true;
  }
  std::FILE* f = std::fopen((root / "packs/base/maps/isle_a/map.json").c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    vux::map::DestroyGrid(vux::map::CreateGrid(kSide, kSide, 64, "h", 1.0f, "Data\\Maps\\ISLE_AGRID.DAT", nullptr));
  } catch (const Trapped&) {
  }
}

std::vector<std::uint32_t> Words(const std::uint8_t* data, std::size_t size, bool raw) {
  std::vector<std::uint32_t> words(kSide * kSide, 0x80000001u);
  if (raw && size >= 4) {
    const std::size_t n = size / 4;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::uint8_t* p = data + 4 * (i % n);
      words[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
  } else if (!raw && size > 0) {
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = kPalette[data[i % size] & 15];
  }
  return words;
}

void CheckRoute(const vux::map::Grid& grid, const vux::path::RouteCursor* cursor, int mode, unsigned sc, unsigned sr,
                unsigned gc, unsigned gr) {
  if (cursor == nullptr) return;
  const auto& tiles = cursor->route->tiles;
  if (tiles.empty()) __builtin_trap();
  const bool sea = mode == vux::path::kSea;
  unsigned pc = sc, pr = sr;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const auto c = static_cast<unsigned>(tiles[i].first), r = static_cast<unsigned>(tiles[i].second);
    if (!vux::path::TileAllowed(grid.CellAt(c, r).flags, mode)) __builtin_trap();
    if (!(sea && i == 0) && !grid.AreTilesAdjacent(pc, pr, c, r)) __builtin_trap();
    pc = c, pr = r;
  }
  if (!sea && !grid.AreTilesAdjacent(pc, pr, gc, gr)) __builtin_trap();
  if (sea && (pc != gc || pr != gr)) __builtin_trap();
  (void)vux::path::IsCursorStraight(*cursor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t mode = data[0];
  std::uint32_t seed = data[1] | data[2] << 8 | data[3] << 16 | static_cast<std::uint32_t>(data[4]) << 24;
  data += 5;
  size -= 5;
  if ((mode & 2) != 0) BuildFromPack(data, size);

  vux::map::Grid* grid = vux::map::CreateGridFromTerrain(kSide, kSide, 64, Words(data, size, (mode & 1) != 0), "x", nullptr);
  // One route finder for the whole run: making one sets up its table of
  // answers (a quarter of a megabyte), which under the sanitizers cost more
  // than the searches. Its answers never outlive the grid: every cell word
  // made or dropped moves the count of cell changes, which drops them.
  static vux::path::Path* const path = vux::path::CreatePath(nullptr);
  path->grid = grid;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 127u) % kSide;
  };
  for (int i = 0; i < 6; ++i) {
    const unsigned sc = next(), sr = next(), gc = next(), gr = next();
    bool found = true;
    const int kind = i % 4;
    vux::path::RouteCursor* cursor = nullptr;
    int route_mode = 0;
    switch (kind) {
      case 0: cursor = path->CreateLandRoute(sc, sr, gc, gr, &found, 0), route_mode = vux::path::kLand; break;
      case 1: cursor = path->CreateLandOrBlockedRoute(sc, sr, gc, gr, &found, 1), route_mode = vux::path::kLandOrBlocked; break;
      case 2: cursor = path->CreateSeaRoute(sc, sr, gc, gr, &found), route_mode = vux::path::kSea; break;
      default: cursor = path->CreatePavementRoute(sc, sr, gc, gr, &found), route_mode = vux::path::kPavement; break;
    }
    if ((cursor == nullptr) == found) __builtin_trap();
    CheckRoute(*grid, cursor, route_mode, sc, sr, gc, gr);
    vux::path::ReleaseCursor(cursor);
  }
  path->grid = nullptr;
  vux::map::DestroyGrid(grid);
  return 0;
}
