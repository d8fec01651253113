/*
 * Recovers building footprints from an executable by recognising data and code patterns instead of
 * relying on fixed addresses. FindGrids takes the longest run of grid records, FindStores finds
 * the one instruction that stores each grid's address, and ReadFootprints searches backwards from
 * that instruction for a call with a known building key pushed before it. The order matters: the
 * address map from the first step drives the second, and the list of stores drives the third. A
 * count that differs from the expected one, or a repeated match, is an error.
 */
#include "convert/footprints.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>

#include "convert/pe_file.h"

namespace vux::convert {

namespace {

constexpr std::size_t kCallWindow = 1024;
constexpr std::size_t kPushWindow = 32;
constexpr std::uint64_t kLongestKey = 32;
// Opcode, ModRM and SIB bytes, then a 32-bit displacement and a 32-bit immediate: 3 + 4 + 4 = 11.
constexpr std::size_t kStoreBytes = 11;
constexpr int kLayers = 4;
constexpr int kSide = 25;

// Does no bounds check, so callers must ensure that four bytes follow `at`.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::int32_t Signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// A grid record at `o`: a footprint size in range and nothing outside the
// area the engine reads (the footprint and its one-cell margin).
bool IsGrid(std::span<const std::uint8_t> b, std::size_t o) {
  if (o % 4 != 0 || o + kFootprintGridBytes > b.size()) return false;
  const std::int32_t w = Signed(Le32(b, o));
  const std::int32_t h = Signed(Le32(b, o + 4));
  if (w < 1 || w > kFootprintMaxSide || h < 1 || h > kFootprintMaxSide) return false;
  for (int row = 0; row < kLayers * kSide; ++row) {
    const int r = row % kSide;
    // For w 3 and h 2, rows 0 to 3 of each layer may hold values in columns 0 to 4, and everything
    // else must be zero. kFootprintMaxSide has to be at most 23, or `at` would pass `end`.
    const int first = r < h + 2 ? w + 2 : 0;
    const std::size_t at = o + 8 + 4 * static_cast<std::size_t>(row * kSide + first);
    const std::size_t end = o + 8 + 4 * static_cast<std::size_t>((row + 1) * kSide);
    if (std::any_of(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(end),
                    [](std::uint8_t v) { return v != 0; })) {
      return false;
    }
  }
  return true;
}

std::size_t RunLength(std::span<const std::uint8_t> b, std::size_t o) {
  std::size_t n = 0;
  while (IsGrid(b, o + n * kFootprintGridBytes)) ++n;
  return n;
}

// File offset of the first grid of the longest run (the first of equal runs) and its length.
std::pair<std::size_t, std::size_t> LongestRun(std::span<const std::uint8_t> b) {
  std::size_t best_at = 0;
  std::size_t best = 0;
  if (b.size() < kFootprintGridBytes) return {0, 0};
  for (std::size_t o = 0; o + kFootprintGridBytes <= b.size(); o += 4) {
    if (!IsGrid(b, o)) continue;
    // With a grid directly before it, this offset lies inside a run that was already measured from
    // its start.
    if (o >= kFootprintGridBytes && IsGrid(b, o - kFootprintGridBytes)) continue;
    const std::size_t n = RunLength(b, o);
    if (n > best) {
      best = n;
      best_at = o;
    }
  }
  return {best_at, best};
}

// The file offset of a storing instruction and the virtual address of the grid it stores.
struct Store {
  std::size_t offset;
  std::uint32_t address;
};

bool FindGrids(const PeFile& exe, std::map<std::uint32_t, int>& grids, std::string& error) {
  const auto [at, n] = LongestRun(exe.bytes());
  std::size_t found = n;
  for (std::size_t i = 0; i < n; ++i) {
    // Runs are found by file offset, but code refers to grids by virtual address. One record
    // without an address discards the whole run.
    const std::optional<std::uint32_t> va = exe.VaOfFileOffset(at + i * kFootprintGridBytes);
    if (!va) {
      found = 0;
      break;
    }
    // The value counts the stores found for this grid; FindStores raises it.
    grids[*va] = 0;
  }
  if (found != static_cast<std::size_t>(kFootprintCount)) {
    error = "found a run of " + std::to_string(found) + " footprint grids, expected 48";
    return false;
  }
  return true;
}

bool FindStores(std::span<const std::uint8_t> b, std::map<std::uint32_t, int>& grids, std::vector<Store>& stores,
                std::string& error) {
  for (std::size_t j = 0; j + kStoreBytes <= b.size();) {
    // Matches the x86 move of an immediate to [esi + index * 4 + disp32]. The mask drops the index
    // register: SIB 0x8E, with ecx as index, also gives 0x86.
    if (b[j] == 0xC7 && b[j + 1] == 0x84 && (b[j + 2] & 0xC7) == 0x86) {
      const std::uint32_t imm = Le32(b, j + 7);
      if (const auto grid = grids.find(imm); grid != grids.end()) {
        if (grid->second++ > 0) {
          error = "footprint grid at " + std::to_string(imm) + " is stored twice";
          return false;
        }
        stores.push_back({j, imm});
        // Skips the whole matched instruction; otherwise the scan moves one byte, as instruction
        // boundaries are unknown.
        j += kStoreBytes;
        continue;
      }
    }
    ++j;
  }
  // Repeats were refused above, so reaching the count means that many different grids were stored.
  if (stores.size() != static_cast<std::size_t>(kFootprintCount)) {
    error = "found " + std::to_string(stores.size()) + " footprint grid stores, expected 48";
    return false;
  }
  return true;
}

// The key pushed within 32 bytes before the call at `c`, if any.
std::optional<std::string> PushedKey(const PeFile& exe, std::size_t c, const std::set<std::string>& keys) {
  const std::span<const std::uint8_t> b = exe.bytes();
  const std::size_t lowest = c > kPushWindow ? c - kPushWindow : 0;
  // A push of a 32-bit immediate takes five bytes, so the nearest one starts at c - 5.
  // IsCallIntoSection has made sure that c is at least 5.
  for (std::size_t p = c - 5;; --p) {
    if (b[p] == 0x68) {
      const std::optional<std::string_view> text = exe.CString(Le32(b, p + 1), kLongestKey);
      // The byte 0x68 may be part of something else, so only text equal to a known key counts.
      if (text) {
        if (const auto key = keys.find(std::string(*text)); key != keys.end()) return *key;
      }
    }
    // Tested before the decrement, because an unsigned `p` would wrap below zero.
    if (p == lowest) break;
  }
  return std::nullopt;
}

bool IsCallIntoSection(const PeFile& exe, std::size_t c) {
  const std::span<const std::uint8_t> b = exe.bytes();
  if (c < 5 || c + 5 > b.size() || b[c] != 0xE8) return false;
  const std::optional<std::uint32_t> va = exe.VaOfFileOffset(c);
  if (!va) return false;
  // The displacement counts from the next instruction and wraps modulo 2^32, so backward calls
  // work: 0x401000 + 5 + 0xFFFFFF00 gives 0x400F05.
  const std::uint32_t target = *va + 5u + Le32(b, c + 1);
  return exe.SectionAt(target) != nullptr;
}

std::optional<std::string> KeyOfStore(const PeFile& exe, std::size_t j, const std::set<std::string>& keys) {
  const std::size_t lowest = j - std::min(j, kCallWindow);
  // Goes backwards so that the nearest call with a key wins; calls without one are passed over.
  for (std::size_t c = j; c-- > lowest;) {
    if (!IsCallIntoSection(exe, c)) continue;
    if (std::optional<std::string> key = PushedKey(exe, c, keys)) return key;
  }
  return std::nullopt;
}

bool ReadFootprints(const PeFile& exe, const std::vector<Store>& stores, const std::set<std::string>& keys,
                    std::vector<ExeFootprint>& out, std::string& error) {
  std::set<std::string> assigned;
  for (const Store& store : stores) {
    const std::optional<std::string> key = KeyOfStore(exe, store.offset, keys);
    if (!key) {
      error = "no building key for the grid at " + std::to_string(store.address);
      return false;
    }
    if (!assigned.insert(*key).second) {
      error = *key + ": building key assigned twice";
      return false;
    }
    const std::span<const std::uint8_t> record = exe.Read(store.address, kFootprintGridBytes);
    if (record.size() != kFootprintGridBytes) {
      error = *key + ": grid not backed by file data";
      return false;
    }
    ExeFootprint& fp = out.emplace_back();
    fp.key = *key;
    fp.address = store.address;
    fp.width = Signed(Le32(record, 0));
    fp.height = Signed(Le32(record, 4));
    fp.cells.resize(kFootprintCells);
    for (std::size_t i = 0; i < kFootprintCells; ++i) fp.cells[i] = Signed(Le32(record, 8 + 4 * i));
  }
  return true;
}

}  // namespace

bool FindFootprints(const PeFile& exe, const std::set<std::string>& keys, std::vector<ExeFootprint>& out,
                    std::string& error) {
  out.clear();
  error.clear();
  std::map<std::uint32_t, int> grids;
  std::vector<Store> stores;
  if (FindGrids(exe, grids, error) && FindStores(exe.bytes(), grids, stores, error) &&
      ReadFootprints(exe, stores, keys, out, error)) {
    return true;
  }
  // ReadFootprints may have added some footprints before it failed, so they are dropped.
  out.clear();
  return false;
}

}  // namespace vux::convert
