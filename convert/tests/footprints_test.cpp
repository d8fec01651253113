/*
 * Tests the search for 48 footprint grids in an executable. It needs a run of adjacent grids in
 * the section data, 48 store instructions that hold their addresses, and ahead of each store a
 * pushed key that names the grid. FootprintExecutable builds such a file; the tests change its
 * entries before the build or its bytes afterwards and pass the result to Find. GridVa counts
 * grids by address and StoreOffset counts stores, and the two orders are opposite: entry 0 owns
 * the grid at position 47.
 */
#include "convert/footprints.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "convert/pe_file.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_footprints.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace vux::convert;
using namespace vux::testsupport;

std::set<std::string> FixtureKeys() {
  std::set<std::string> keys;
  for (const FootprintFixtureEntry& e : FixtureFootprintEntries()) keys.insert(e.key);
  return keys;
}

struct Found {
  bool ok = false;
  std::string error;
  std::vector<ExeFootprint> footprints;
};

// Runs the parse and the search and keeps the outcome of both. A file that does not parse is a
// fault of the fixture, so it fails the test here instead of passing for a search error.
Found Find(std::vector<std::uint8_t> file, const std::set<std::string>& keys = FixtureKeys()) {
  Found f;
  std::optional<PeFile> pe = PeFile::Parse(std::move(file), f.error);
  if (!pe) {
    ADD_FAILURE() << f.error;
    return f;
  }
  f.ok = FindFootprints(*pe, keys, f.footprints, f.error);
  return f;
}

// File offset of a virtual address in FootprintExecutable's sections.
std::size_t OffsetOf(const std::vector<std::uint8_t>& file, std::uint32_t va) {
  std::string error;
  const std::optional<PeFile> pe = PeFile::Parse(file, error);
  return *pe->FileOffsetOf(va);
}

// position counts from the lowest address, so 0 and 47 are the two ends of the run.
std::uint32_t GridVa(std::size_t position) {
  return kFixtureImageBase + kFixtureFootprintGrids + static_cast<std::uint32_t>(position * kFixtureGridBytes);
}

TEST(Footprints, FindsTheFortyEightGridsOfTheFixtureExecutable) {
  const Found f = Find(FixtureExecutable());
  ASSERT_TRUE(f.ok) << f.error;
  const std::vector<FootprintFixtureEntry> entries = FixtureFootprintEntries();
  ASSERT_EQ(f.footprints.size(), 48u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ExeFootprint& fp = f.footprints[i];
    EXPECT_EQ(fp.key, entries[i].key);
    EXPECT_EQ(fp.width, entries[i].width) << fp.key;
    EXPECT_EQ(fp.height, entries[i].height) << fp.key;
    // Stores follow the entries; the grids lie in reverse.
    EXPECT_EQ(fp.address, GridVa(47 - i)) << fp.key;
    // Four layers of 25 x 25 cells make 2500; a cell lies at layer x 625 + row x 25 + column.
    ASSERT_EQ(fp.cells.size(), 2500u);
    EXPECT_EQ(fp.cells[0], 0x200);
    EXPECT_EQ(fp.cells[26], 1);                              // placement, row 1, column 1
    EXPECT_EQ(fp.cells[3 * 625 + 26], 0x11);                 // body with its base plate
    EXPECT_EQ(fp.cells[2 * 625 + 25 * fp.height + fp.width], fp.height + fp.width);  // depth
  }
}

// Edits of FootprintExecutable(entries) and the message they give.
struct Breakage {
  // entries is applied before the file is built, file to the finished bytes. An empty error means
  // that the search must still succeed.
  const char* name;
  std::function<void(std::vector<FootprintFixtureEntry>&)> entries;
  std::function<void(std::vector<std::uint8_t>&)> file;
  std::string error;
};

// The 32-bit cells follow 8 bytes that begin with the width. Layer 1, row 0, column 3 is cell 628,
// at byte 8 + 4 x 628 = 2520 of the grid.
void PutCell(std::vector<std::uint8_t>& file, std::size_t position, int layer, int r, int c, std::uint32_t v) {
  PutLE32(file, OffsetOf(file, GridVa(position)) + 8 + 4 * static_cast<std::size_t>(layer * 625 + r * 25 + c), v);
}

// The file offset of entry i's store instruction (C7 84 86).
std::size_t StoreOffset(const std::vector<std::uint8_t>& file, std::size_t i) {
  std::size_t seen = 0;
  for (std::size_t j = 0; j + 3 <= file.size(); ++j) {
    // These bytes begin a MOV of a 32-bit constant to memory, with a 4-byte displacement next and
    // the constant at + 7. 86 is the SIB byte: base ESI, index EAX, scale 4. seen advances only on
    // a full match, because && stops at the first difference.
    if (file[j] == 0xC7 && file[j + 1] == 0x84 && file[j + 2] == 0x86 && seen++ == i) return j;
  }
  return 0;
}

TEST(Footprints, Failures) {
  const auto same = [](std::vector<FootprintFixtureEntry>&) {};
  const auto keep = [](std::vector<std::uint8_t>&) {};
  const std::string grid0 = std::to_string(GridVa(47));  // entry 0's grid
  // The damaged grids sit at position 0 or 47, so the other 47 stay in one piece; damage in the
  // middle would split the run. A width of 24 would need a margin column 25, but columns end at
  // 24. Of the changed SIB bytes, 87 has base EDI and no longer counts, while BE keeps ESI and
  // scale 4 and differs only in the index.
  const std::vector<Breakage> cases = {
      {"one grid too many", [](auto& e) { e.push_back({"EXTRA", 1, 1}); }, keep,
       "found a run of 49 footprint grids, expected 48"},
      {"one grid too few", [](auto& e) { e.pop_back(); }, keep, "found a run of 47 footprint grids, expected 48"},
      {"width 24 ends the run", same, [](auto& f) { PutLE32(f, OffsetOf(f, GridVa(0)), 24); },
       "found a run of 47 footprint grids, expected 48"},
      {"width 0 ends the run", same, [](auto& f) { PutLE32(f, OffsetOf(f, GridVa(47)), 0); },
       "found a run of 47 footprint grids, expected 48"},
      {"a cell in column width+2", same,
       [](auto& f) {
         // Position 47 holds entry 0, a 1 x 1 footprint.
         PutCell(f, 47, 1, 0, 3, 1);
       },
       "found a run of 47 footprint grids, expected 48"},
      {"a cell in row height+2", same, [](auto& f) { PutCell(f, 47, 3, 3, 0, 1); },
       "found a run of 47 footprint grids, expected 48"},
      {"a grid address stored twice", same,
       [](auto& f) {
         // Store 1 receives the constant of store 0, so one grid has two stores and another has
         // none.
         const std::size_t at = StoreOffset(f, 1);
         for (int k = 0; k < 4; ++k) f[at + 7 + k] = f[StoreOffset(f, 0) + 7 + k];
       },
       "footprint grid at " + grid0 + " is stored twice"},
      {"a store missing", same, [](auto& f) { f[StoreOffset(f, 5) + 2] = 0x87; },
       "found 47 footprint grid stores, expected 48"},
      {"any index register", same, [](auto& f) { f[StoreOffset(f, 5) + 2] = 0xBE; }, ""},
      {"a key the list does not know", [](auto& e) { e[0].key = "Hotel"; }, keep,
       "no building key for the grid at " + grid0},
      {"a key longer than 32 characters", [](auto& e) { e[0].key = std::string(33, 'K'); }, keep,
       "no building key for the grid at " + grid0},
      {"a key pushed twice", [](auto& e) { e[1].key = "HOTEL"; }, keep, "HOTEL: building key assigned twice"},
  };
  for (const Breakage& b : cases) {
    std::vector<FootprintFixtureEntry> entries = FixtureFootprintEntries();
    b.entries(entries);
    std::vector<std::uint8_t> file = FootprintExecutable(entries);
    b.file(file);
    std::set<std::string> keys = FixtureKeys();
    // The 33-character key is on the list, so its case can fail only because of the length.
    keys.insert(std::string(33, 'K'));
    const Found f = Find(std::move(file), keys);
    EXPECT_EQ(f.ok, b.error.empty()) << b.name;
    EXPECT_EQ(f.error, b.error) << b.name;
    // A failed search must not hand back a partial list.
    if (!f.ok) {
      EXPECT_TRUE(f.footprints.empty()) << b.name;
    }
  }
}

TEST(Footprints, TheMarginIsPartOfTheGrid) {
  std::vector<std::uint8_t> file = FootprintExecutable(FixtureFootprintEntries());
  // A 1 x 1 footprint may use rows and columns 0 to 2, while index 3 ends the run in the cases
  // above. The value goes to cell 2 x 625 + 2 x 25 + 2 = 1302.
  PutCell(file, 47, 2, 2, 2, 7);  // row height+1, column width+1 of a 1 x 1 footprint
  const Found f = Find(std::move(file));
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.footprints[0].cells[2 * 625 + 2 * 25 + 2], 7);
}

TEST(Footprints, ThePushMustLieWithinThirtyTwoBytesOfTheCall) {
  // Widen the gap between entry 0's push and its call by moving the push back
  // over NOPs: 5 bytes before the call is found, 33 is not.
  for (const auto& [gap, found] : std::vector<std::pair<std::size_t, bool>>{{0, true}, {27, true}, {28, false}}) {
    std::vector<std::uint8_t> file = FootprintExecutable(FixtureFootprintEntries());
    const std::size_t store = StoreOffset(file, 0);
    // The 5-byte call ends 3 bytes before the store, and the 5-byte push ends where the call
    // begins.
    const std::size_t call = store - 3 - 5;
    ASSERT_EQ(file[call], 0xE8);
    const std::size_t push = call - 5;
    // Saved first, because the NOPs written below overwrite the push.
    std::vector<std::uint8_t> push_bytes(file.begin() + static_cast<std::ptrdiff_t>(push),
                                         file.begin() + static_cast<std::ptrdiff_t>(call));
    // The RET and the bytes before the push are the padding that moves.
    ASSERT_GE(push, gap);
    // Clears the old push and gap bytes before it. The push then starts 5 + gap bytes before the
    // call: a gap of 27 gives 32, still found, and 28 gives 33, which is not.
    for (std::size_t k = 0; k < 5 + gap; ++k) file[call - 1 - k] = 0x90;
    std::copy(push_bytes.begin(), push_bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(push - gap));
    const Found f = Find(std::move(file));
    if (found) {
      EXPECT_TRUE(f.ok) << gap << ": " << f.error;
    } else {
      EXPECT_EQ(f.error, "no building key for the grid at " + std::to_string(GridVa(47))) << gap;
    }
  }
}

TEST(Footprints, TheLowerOfTwoRunsWins) {
  // A second run of 48 grids in a later section: its stores are not there, so
  // the search still finds the first run's 48 stores.
  std::vector<PeFixtureSection> sections;
  const FootprintSectionData d = FootprintSections(FixtureFootprintEntries(), kFixtureImageBase + 0x1000,
                                                   kFixtureImageBase + 0x2000, kFixtureImageBase + 0x10000);
  // Only the grids of this second set go into the file; the code and strings come from the first.
  const FootprintSectionData other = FootprintSections(FixtureFootprintEntries(), kFixtureImageBase + 0x1000,
                                                       kFixtureImageBase + 0x2000, kFixtureImageBase + 0x100000);
  const Found f = Find(BuildPeFixture({{".text", 0x1000, d.code, 0},
                                       {".rdata", 0x2000, d.strings, 0},
                                       {".data", 0x10000, d.grids, 0},
                                       {".data2", 0x100000, other.grids, 0}}));
  ASSERT_TRUE(f.ok) << f.error;
  // Entry 0 has the last grid of the run at 0x10000, hence the 47 grids added.
  EXPECT_EQ(f.footprints[0].address, kFixtureImageBase + 0x10000 + 47 * kFixtureGridBytes);
}

TEST(Footprints, SmallOrUnmappedFiles) {
  // The grids outside every section's file data count as no run.
  std::vector<std::uint8_t> tiny = BuildPeFixture({{".text", 0x1000, std::vector<std::uint8_t>(64, 0x90), 0}});
  EXPECT_EQ(Find(tiny).error, "found a run of 0 footprint grids, expected 48");
  std::vector<std::uint8_t> file = FootprintExecutable(FixtureFootprintEntries());
  const std::size_t first = OffsetOf(file, GridVa(0));
  std::vector<std::uint8_t> grids(file.begin() + static_cast<std::ptrdiff_t>(first), file.end());
  std::vector<std::uint8_t> loose = BuildPeFixture({{".text", 0x1000, {0xC3}, 0}});
  // Padding to a multiple of 4 keeps the appended grids aligned, so what rules them out is their
  // place behind the last section, where they have no address.
  loose.resize((loose.size() + 3) & ~std::size_t{3}, 0);
  loose.insert(loose.end(), grids.begin(), grids.end());
  EXPECT_EQ(Find(loose).error, "found a run of 0 footprint grids, expected 48");
}

}  // namespace
