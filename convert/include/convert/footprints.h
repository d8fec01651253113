#pragma once
// The building footprints that Mirtavale keeps inside its executable: one run
// of 48 grid records of 10008 bytes (int32 width and height, 1 to 23, then
// 2500 cell words: 4 layers of 25 rows of 25 cells, every cell outside the
// footprint plus a one-cell margin 0), each stored exactly once by an
// instruction C7 84 86|xx <disp32> <grid address> that follows, within 1024
// bytes, a call (E8) to which the building's key was pushed (68 <address of
// the key>) at most 32 bytes before it.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vux::convert {

class PeFile;

inline constexpr std::size_t kFootprintGridBytes = 10008;
inline constexpr std::size_t kFootprintCells = 2500;
inline constexpr int kFootprintCount = 48;
inline constexpr int kFootprintMaxSide = 23;

struct ExeFootprint {
  std::string key;             // as the executable and the building list spell it
  std::uint32_t address = 0;   // virtual address of the grid record
  std::int32_t width = 0;      // 1 to 23
  std::int32_t height = 0;     // 1 to 23
  std::vector<std::int32_t> cells;  // the 2500 cell words in record order
};

// Finds the 48 footprints and gives each its key from `keys` (compared
// exactly). On success `out` holds them in the order of their store
// instructions. `out` and `error` are cleared first; on failure `out` is empty
// and `error` is one of (addresses in unsigned decimal):
//   "found a run of <n> footprint grids, expected 48"
//   "footprint grid at <address> is stored twice"
//   "found <n> footprint grid stores, expected 48"
//   "no building key for the grid at <address>"
//   "<key>: building key assigned twice"
//   "<key>: grid not backed by file data"
bool FindFootprints(const PeFile& exe, const std::set<std::string>& keys, std::vector<ExeFootprint>& out,
                    std::string& error);

}  // namespace vux::convert
