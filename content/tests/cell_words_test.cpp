/*
 * Checks the packing of map cells into 32-bit words and the two document forms of those words. One
 * table of 17 fields, each with a name and a mask, decides the bits and the member order for both
 * forms. A record holds the fields of one word and leaves out zero ones, while runs hold for each
 * field a list of count and value pairs along the cells. The tests hand plain json, often
 * re-parsed from dumped text, to the reading functions, so the ordered output is also shown to
 * survive a trip through text.
 */
#include "content/cell_words.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using vux::formats::CellFields;
using vux::formats::CellRunsToWords;
using vux::formats::CellWordFromRecord;
using vux::formats::CellWordsToRuns;
using vux::formats::CellWordToRecord;

// The overlap test must look at `seen` before this mask is merged in; together with the final
// all-ones value it proves that the fields share no bit and leave none out.
TEST(CellFields, MasksCoverEveryBitOnceInOneGroupEach) {
  ASSERT_EQ(CellFields().size(), 17u);
  std::uint32_t seen = 0;
  for (const auto& field : CellFields()) {
    EXPECT_EQ(seen & field.mask, 0u) << field.name;
    seen |= field.mask;
    // Adding the lowest set bit carries through an unbroken run and clears it: 0x7000 + 0x1000 =
    // 0x8000, which shares no bit with 0x7000. With a gap, 0x5000 + 0x1000 = 0x6000 still shares
    // 0x4000. For a field that ends at bit 31 the unsigned sum wraps to 0, which also passes.
    const std::uint32_t low = field.mask & (~field.mask + 1);  // lowest set bit
    EXPECT_EQ((field.mask + low) & field.mask, 0u) << field.name << " is not contiguous";
  }
  EXPECT_EQ(seen, 0xFFFFFFFFu);
  EXPECT_STREQ(CellFields()[0].name, "terrain");
  EXPECT_STREQ(CellFields()[16].name, "free_land");
}

TEST(CellRecords, WordsAndRecords) {
  EXPECT_EQ(CellWordToRecord(0).dump(), "{}");
  EXPECT_EQ(CellWordFromRecord(json::object()), 0u);

  const ordered_json all = CellWordToRecord(0xFFFFFFFFu);
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(all.begin().key(), "terrain");  // table order
  EXPECT_EQ(all["terrain"], 15u);
  EXPECT_EQ(all["grass"], 7u);
  EXPECT_EQ(all["neighbours"], 255u);
  EXPECT_EQ(all["surface"], 15u);
  EXPECT_EQ(all["free_land"], 1u);
  EXPECT_EQ(CellWordFromRecord(json::parse(all.dump())), 0xFFFFFFFFu);

  struct Case {
    const char* record;
    std::uint32_t word;
  };
  // Values are cut to the width of the field and not clamped: grass 9 is binary 1001, its low
  // three bits are 1, and 1 shifted to bit 12 gives 0x1000. A negative integer keeps its low bits,
  // so -1 fills the field, but a negative float gives 0.
  const Case cases[] = {
      {R"({"grass": 2, "path": 1, "colour": 7})", 0x10002000u},  // unknown member ignored
      {R"({"grass": 9})", 0x00001000u},                          // cut to the field
      {R"({"grass": -1})", 0x00007000u},
      {R"({"building": true, "terrain": 3.9})", 0x00000013u},
      {R"({"neighbours": -2.5})", 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(CellWordFromRecord(json::parse(c.record)), c.word) << c.record;

  // FAIL returns from the test, so a first call that does not throw also skips the second check.
  try {
    CellWordFromRecord(json::array());
    FAIL();
  } catch (const json::type_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot use value() with array"), std::string::npos);
  }
  try {
    CellWordFromRecord(json::parse(R"({"path": "x"})"));
    FAIL();
  } catch (const json::type_error& e) {
    EXPECT_NE(std::string(e.what()).find("type must be number, but is string"), std::string::npos);
  }
}

TEST(CellRuns, WordsToRuns) {
  // Terrain is the low four bits, so the words 3 and 5 show up there unchanged. Fields that are
  // zero in every cell still get a run, here four cells of building 0, unlike in a record.
  const ordered_json runs = CellWordsToRuns(ordered_json::array({3, 3, 3, 5}));
  ASSERT_EQ(runs.size(), 17u);
  EXPECT_EQ(runs["terrain"].dump(), "[[3,3],[1,5]]");
  EXPECT_EQ(runs["building"].dump(), "[[4,0]]");

  ordered_json same = ordered_json::array();
  for (int i = 0; i < 16384; ++i) same.push_back(0x80000001u);
  const ordered_json one = CellWordsToRuns(same);
  for (const auto& field : CellFields()) ASSERT_EQ(one[field.name].size(), 1u) << field.name;
  EXPECT_EQ(one["terrain"].dump(), "[[16384,1]]");
  EXPECT_EQ(one["free_land"].dump(), "[[16384,1]]");

  // No cells means 17 empty lists, not an empty object, and these read back as no words.
  const ordered_json empty = CellWordsToRuns(ordered_json::array());
  ASSERT_EQ(empty.size(), 17u);
  for (const auto& [name, list] : empty.items()) EXPECT_TRUE(list.empty()) << name;
  EXPECT_EQ(CellRunsToWords(json::parse(empty.dump())), json::array());

  // Round trip through the document form.
  ordered_json words = ordered_json::array({0u, 0xFFFFFFFFu, 0x12345678u, 0x12345678u, 7u});
  EXPECT_EQ(CellRunsToWords(json::parse(CellWordsToRuns(words).dump())).dump(), words.dump());
}

TEST(CellRuns, RunsToWords) {
  struct Case {
    const char* runs;
    const char* words;
  };
  // The expected words are decimal. 268435457 is 0x10000001, path at bit 28 plus terrain 1, for
  // the first ten cells; the last two have path alone. 4294967301 is 2^32 + 5, so 5 is left, and 5
  // shifted by 12 is 20480.
  const Case cases[] = {
      // Totals differ between fields: the longest decides, the rest stay 0.
      {R"({"terrain": [[10, 1]], "path": [[12, 1]]})",
       "[268435457,268435457,268435457,268435457,268435457,268435457,268435457,268435457,268435457,268435457,"
       "268435456,268435456]"},
      {R"({"building": [[2, 3]]})", "[16,16]"},     // value cut to one bit
      {R"({"grass": [[2, -1]]})", "[28672,28672]"},  // bits 12 to 14
      {R"({"grass": [[1, 4294967301]]})", "[20480]"},  // cut to 32 bits, then to the field
      {R"({"terrain": [[2, 1, 9], [1.9, 2.5]]})", "[1,1,2]"},  // more than a pair; floats cut toward zero
      {R"({"terrain": [[0, 5]]})", "[]"},            // a zero count adds nothing
      {R"({"terrain": [[1, 2], [0, 9], [1, 4]]})", "[2,4]"},
      {R"({"colour": [[3, 1]]})", "[]"},
      {R"([[3, 1]])", "[]"},  // not an object
  };
  for (const Case& c : cases) EXPECT_EQ(CellRunsToWords(json::parse(c.runs)).dump(), c.words) << c.runs;
}

TEST(CellRuns, MalformedRunsThrowTheLibraryErrors) {
  struct Case {
    const char* runs;
    const char* message;
  };
  const Case cases[] = {
      {R"({"terrain": [5]})", "cannot use at() with number"},
      {R"({"terrain": [[5]]})", "array index 1 is out of range"},
      {R"({"terrain": [[null, 1]]})", "type must be number, but is null"},
      {R"({"terrain": [["2", 1]]})", "type must be number, but is string"},
  };
  // The cases raise different json error classes, so the common base is caught. ADD_FAILURE does
  // not return, which lets the remaining cases run.
  for (const Case& c : cases) {
    try {
      CellRunsToWords(json::parse(c.runs));
      ADD_FAILURE() << c.runs;
    } catch (const json::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Counts come from the document: they must not size the output past the grid.
TEST(CellRuns, TotalsBeyondTheGridAreRefused) {
  struct Case {
    const char* runs;
    std::size_t max_cells;
    bool ok;
  };
  // The limit applies to the sum of the counts in a field: 16000 + 385 is 16385, one too many,
  // though either run would fit alone. The two huge counts must be refused before they are
  // narrowed or used as a size.
  const Case cases[] = {
      {R"({"terrain": [[16384, 1]]})", vux::formats::kMapGridCells, true},
      {R"({"terrain": [[16385, 1]]})", vux::formats::kMapGridCells, false},
      {R"({"terrain": [[16000, 1], [385, 2]]})", vux::formats::kMapGridCells, false},
      {R"({"terrain": [[18446744073709551615, 1]]})", vux::formats::kMapGridCells, false},
      {R"({"terrain": [[1e300, 1]]})", vux::formats::kMapGridCells, false},
      // Each field starts again at cell 0: two full fields are fine.
      {R"({"terrain": [[4, 1]], "path": [[4, 1]]})", 4, true},
      {R"({"terrain": [[2, 1], [3, 1]]})", 4, false},
  };
  for (const Case& c : cases) {
    if (c.ok) {
      EXPECT_NO_THROW(CellRunsToWords(json::parse(c.runs), c.max_cells)) << c.runs;
    } else {
      try {
        CellRunsToWords(json::parse(c.runs), c.max_cells);
        ADD_FAILURE() << c.runs;
      } catch (const std::length_error& e) {
        EXPECT_NE(std::string(e.what()).find("cover more than"), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
