#pragma once
// The building footprints of a synthetic Mirtavale executable, as section
// data: a run of grid records, the key strings, and code that pushes each key,
// calls a function and stores the grid's address. Header-only so that fuzz
// targets can build the same shapes without the test-support library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vux::testsupport {

inline constexpr std::size_t kFixtureGridBytes = 10008;

struct FootprintFixtureEntry {
  std::string key;
  int width = 1;
  int height = 1;
};

// The 48 buildings whose footprints the executable holds: the 32 keys that
// have their own behaviour, two jetties and fourteen kiosks; sizes 1..5 by 1..4.
inline std::vector<FootprintFixtureEntry> FixtureFootprintEntries() {
  static const char* const kKeys[] = {
      "HOTEL",    "ACCOMBLK", "BEACHHUT",     "MAINPOOL",      "BAYWATCH", "HANDYMAN", "BUILDERYARD",
      "CLEANERSHACK", "REP",  "SECURITY_POST", "STAGE",        "WHARF",    "BUSSTOP",  "COMPLAINTHUT",
      "ICESTALL", "FASTFOOD", "WATERCLN",     "LOO",           "NJJETSKIHIRE", "NJSPDBOATHIRE", "EQPTHIRE",
      "BEACHBAR", "POOLBAR",  "BAR1",         "BAR2",          "COCKTAIL", "CLUB1",    "CLUB2",
      "FIRSTAID", "POWERGEN", "SOUVSHOP",     "GENSTORE",      "JETTY_1",  "JETTY_2"};
  std::vector<FootprintFixtureEntry> entries;
  for (int i = 0; i < 48; ++i) {
    std::string key = i < 34 ? kKeys[i] : "KIOSK" + std::to_string(i - 33);
    entries.push_back({std::move(key), 1 + i % 5, 1 + (i / 5) % 4});
  }
  return entries;
}

inline void PutFixtureLE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Cell word of layer `layer` at row r, column c of a w x h footprint: the
// footprint blocks (placement 1), its margin needs an edge (0x200); the work
// layer marks the footprint built and the margin's cells as the builders'
// work points (land, beside the building); depth lifts by the row; body 1
// with a base plate on the first cell.
inline std::uint32_t FixtureFootprintCell(int layer, int r, int c, int w, int h) {
  const bool inside = r >= 1 && r <= h && c >= 1 && c <= w;
  switch (layer) {
    case 0: return inside ? 1u : 0x200u;
    case 1: return inside ? 0x00040801u : 1u;
    case 2: return inside ? static_cast<std::uint32_t>(r + c) : 0u;
    default: return inside ? (r == 1 && c == 1 ? 0x11u : 1u) : 0u;
  }
}

// One grid record: width, height, 4 layers of 25 x 25 cells.
inline std::vector<std::uint8_t> FootprintGridRecord(int width, int height) {
  std::vector<std::uint8_t> record(kFixtureGridBytes, 0);
  PutFixtureLE32(record, 0, static_cast<std::uint32_t>(width));
  PutFixtureLE32(record, 4, static_cast<std::uint32_t>(height));
  for (int layer = 0; layer < 4; ++layer) {
    for (int r = 0; r < height + 2; ++r) {
      for (int c = 0; c < width + 2; ++c) {
        PutFixtureLE32(record, 8 + 4 * static_cast<std::size_t>(layer * 625 + r * 25 + c),
                       FixtureFootprintCell(layer, r, c, width, height));
      }
    }
  }
  return record;
}

struct FootprintSectionData {
  std::vector<std::uint8_t> code;     // at code_va: a RET, then per entry push, call, store
  std::vector<std::uint8_t> strings;  // at strings_va: the keys, NUL-terminated
  std::vector<std::uint8_t> grids;    // at grids_va: the records, entry i at position n-1-i
};

// Grid records lie in reverse entry order, so the stores (in entry order)
// do not follow the grid addresses.
inline FootprintSectionData FootprintSections(const std::vector<FootprintFixtureEntry>& entries,
                                              std::uint32_t code_va, std::uint32_t strings_va,
                                              std::uint32_t grids_va) {
  FootprintSectionData d;
  const std::size_t n = entries.size();
  for (std::size_t i = 0; i < n; ++i) {
    const FootprintFixtureEntry& e = entries[n - 1 - i];
    const std::vector<std::uint8_t> record = FootprintGridRecord(e.width, e.height);
    d.grids.insert(d.grids.end(), record.begin(), record.end());
  }
  d.code.push_back(0xC3);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t key_va = strings_va + static_cast<std::uint32_t>(d.strings.size());
    d.strings.insert(d.strings.end(), entries[i].key.begin(), entries[i].key.end());
    d.strings.push_back(0);
    std::size_t at = d.code.size();
    d.code.push_back(0x68);
    PutFixtureLE32(d.code, at + 1, key_va);
    at = d.code.size();
    d.code.push_back(0xE8);
    PutFixtureLE32(d.code, at + 1, code_va - (code_va + static_cast<std::uint32_t>(at) + 5));
    d.code.insert(d.code.end(), {0x83, 0xC4, 0x04});  // add esp, 4
    at = d.code.size();
    d.code.insert(d.code.end(), {0xC7, 0x84, 0x86});
    PutFixtureLE32(d.code, at + 3, 0x100 + 4 * static_cast<std::uint32_t>(i));
    const std::uint32_t grid_va = grids_va + static_cast<std::uint32_t>((n - 1 - i) * kFixtureGridBytes);
    PutFixtureLE32(d.code, at + 7, grid_va);
    d.code.insert(d.code.end(), {0x90, 0x90});
  }
  return d;
}

}  // namespace vux::testsupport
