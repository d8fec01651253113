/*
 * Builds small Windows executables in memory, has FindGuiTables search their sections, and checks
 * which guest, building, cell, heading, button and credit entries come out. WithRows turns a list
 * of credit rows into such an executable and Found runs the search, so a case can be stated as
 * rows in and line numbers out. The later tests take the found tables on to GuiDocuments and
 * WriteGuiTables, which check them again before writing JSON to a pack, and load that pack with
 * the game's own reader.
 */
#include "convert/gui_tables.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/gui_content.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "convert_testsupport/fixture_exe.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using nlohmann::json;
using testsupport::BuildPeFixture;
using testsupport::CreditFixtureRow;
using testsupport::CreditRowsData;
using testsupport::DefaultCreditRows;
using testsupport::TempDir;

PeFile Parse(std::vector<std::uint8_t> bytes) {
  std::string error;
  std::optional<PeFile> pe = PeFile::Parse(std::move(bytes), error);
  EXPECT_TRUE(pe) << error;
  return std::move(*pe);
}

// An executable whose ".data" holds `lead` filler bytes, then the rows.
PeFile WithRows(const std::vector<CreditFixtureRow>& rows, std::size_t lead = 12) {
  // With the default lead of 12 the title row starts at offset 12 of ".data", so the search has to
  // find the table inside a section and not just at its start.
  std::vector<std::uint8_t> data(lead, 0xEE);
  const std::vector<std::uint8_t> table = CreditRowsData(rows);
  data.insert(data.end(), table.begin(), table.end());
  return Parse(BuildPeFixture({{".text", 0x1000, std::vector<std::uint8_t>(64, 0x90), 0}, {".data", 0x2000, data, 0}}));
}

std::vector<std::int32_t> Lines(const std::vector<ExeCreditRow>& rows) {
  std::vector<std::int32_t> lines;
  for (const ExeCreditRow& r : rows) lines.push_back(r.line);
  return lines;
}

// A failed search is only recorded, and the tables are returned as the search left them, so a
// caller's own expectations still run and show what was missing.
ExeGuiTables Found(const PeFile& pe) {
  ExeGuiTables tables;
  std::string error;
  EXPECT_TRUE(FindGuiTables(pe, tables, error)) << error;
  return tables;
}

TEST(GuiTables, FindsTheFixedTablesAndTheCredits) {
  const ExeGuiTables tables = Found(Parse(testsupport::FixtureExecutable()));
  EXPECT_EQ(tables.guest.size(), 19u);
  EXPECT_EQ(tables.guest[6].key, "");
  EXPECT_EQ(tables.guest[6].value, -1);
  EXPECT_EQ(tables.guest[17].value, gui_content::FilterId("guest_male"));
  EXPECT_EQ(tables.building.size(), 16u);
  // One above the smallest 32-bit integer: the value must survive as a signed number here, in the
  // JSON text and in the game's reader, which the writing test checks.
  EXPECT_EQ(tables.cell[0].value, -2147483647);
  EXPECT_EQ(tables.headings.size(), 27u);
  EXPECT_EQ(tables.buttons.size(), 8u);
  ASSERT_EQ(tables.credits.size(), 5u);
  EXPECT_EQ(Lines(tables.credits), (std::vector<std::int32_t>{999, 0, 1, 2, 3}));
  EXPECT_EQ(tables.credits[1].colour, 0xFFCC00);
  EXPECT_EQ(tables.credits[4].kind, 1);
}

// A row that doesn't fit ends the table without an error. The rows before it are kept, and the
// search still succeeds.
TEST(GuiTables, CreditRowsEndWhereTheShapeBreaks) {
  // The columns are font, line, colour, long spacing and kind, in that order.
  const CreditFixtureRow title{0, 999, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<CreditFixtureRow> rows;
    std::vector<std::int32_t> lines;
  };
  // Lines must rise but may skip: 0, 1, 5 is accepted, and the following 3 ends the table because
  // it is below 5. The colour 0x01000000 needs a 25th bit, one more than a 24-bit colour has.
  const std::vector<Case> cases = {
      {"lines fall", {title, {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 5, 0, 0, 0}, {0, 3, 0, 0, 1}}, {999, 0, 1, 5}},
      {"a colour of 25 bits", {title, {0, 0, 0, 0, 0}, {0, 1, 0x01000000, 0, 1}}, {999, 0}},
      {"line 999 is no data row", {title, {0, 0, 0, 0, 0}, {0, 999, 0, 0, 0}}, {999, 0}},
      {"long spacing 2", {title, {0, 0, 0, 0, 0}, {1, 2, 0, 2, 0}}, {999, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(Found(WithRows(c.rows)).credits), c.lines) << c.name;
  }
}

TEST(GuiTables, NoCreditsOrTwo) {
  const CreditFixtureRow title{0, 999, 0, 0, 0};
  const std::string none = "no credits table (a title row, then rows of rising line numbers from 0)";
  struct Case {
    const char* name;
    PeFile pe;
    std::string message;
  };
  std::vector<CreditFixtureRow> twice = DefaultCreditRows();
  // Long spacing 7 is out of range just as 2 is above, so the second title row begins a table of
  // its own.
  twice.push_back({7, 7, 7, 7, 7});  // breaks the first table
  for (const CreditFixtureRow& r : DefaultCreditRows()) twice.push_back(r);
  const std::vector<Case> cases = {
      {"first data line 1", WithRows({title, {0, 1, 0, 0, 1}}), none},
      {"title row in the last 20 bytes", WithRows({title}), none},
      {"no sections", Parse(BuildPeFixture({})), none},
      {"the table twice in one section", WithRows(twice), "two credits tables"},
      {"the table in two sections",
       Parse(BuildPeFixture({{".data", 0x1000, CreditRowsData(DefaultCreditRows()), 0},
                             {".rdata", 0x2000, CreditRowsData(DefaultCreditRows()), 0}})),
       "two credits tables"},
  };
  for (const Case& c : cases) {
    ExeGuiTables tables;
    // An entry left from before shows that a failed search empties the result and doesn't merely
    // leave it alone.
    tables.buttons.push_back("stale");
    std::string error;
    EXPECT_FALSE(FindGuiTables(c.pe, tables, error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    EXPECT_TRUE(tables.buttons.empty() && tables.guest.empty() && tables.credits.empty()) << c.name;
  }
}

TEST(GuiTables, WritesSortedDocumentsTheGameReads) {
  TempDir pack;
  std::unique_ptr<PackSink> sink = OpenDirectorySink(pack.path());
  std::string error;
  ASSERT_TRUE(WriteGuiTables(Found(Parse(testsupport::FixtureExecutable())), *sink, error)) << error;
  const std::string browser = testsupport::ReadFile(pack / "gui/object_browser.json");
  // Keys are written in alphabetical order with two-space indents, so "buttons" opens the document
  // and "version" closes it.
  EXPECT_TRUE(browser.starts_with("{\n  \"buttons\": [\n    \"UI3_ob_goto\",")) << browser.substr(0, 60);
  EXPECT_TRUE(browser.ends_with("  \"provenance\": \"converted\",\n  \"version\": 2\n}\n"));
  EXPECT_NE(browser.find("{\n        \"filter\": \"guest_happiness\",\n        \"key\": \"OB_GF_HAPPY\"\n      }"),
            std::string::npos);
  EXPECT_NE(browser.find("\"value\": -2147483647"), std::string::npos);
  EXPECT_NE(browser.find("{\n        \"separator\": true\n      }"), std::string::npos);
  const std::string credits = testsupport::ReadFile(pack / "gui/credits.json");
  // The colour becomes a decimal number: 0xFFCC00 is 255 * 65536 + 204 * 256 = 16763904.
  EXPECT_NE(credits.find("{\n      \"color\": 16763904,\n      \"font\": 1,\n      \"kind\": 0,\n      \"line\": 0,\n"
                         "      \"long_spacing\": true\n    }"),
            std::string::npos)
      << credits;

  gui_content::Content content;
  ASSERT_TRUE(gui_content::LoadPack(pack.path(), content, error)) << error;
  EXPECT_EQ(content.rows.size(), 5u);
  EXPECT_EQ(content.lists[gui_content::kCell][0].value, -2147483647);
  EXPECT_EQ(content.buttons[7], "UI3_dec_flat");
}

// The search judges rows by their shape alone, so these rows are found. The stricter rules apply
// when the documents are made.
TEST(GuiTables, RowsTheGameRefusesAreNotWritten) {
  struct Case {
    const char* name;
    std::vector<CreditFixtureRow> rows;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"kind 1 before the end",
       {{0, 999, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 1, 0, 0, 1}},
       "credits: only the final row must have kind 1"},
      {"font 4", {{0, 999, 0, 0, 0}, {4, 0, 0, 0, 1}}, "vux.credits"},
  };
  for (const Case& c : cases) {
    const ExeGuiTables tables = Found(WithRows(c.rows));
    // A string no document could equal, so the check below shows that a refusal leaves the
    // caller's value in place.
    json browser = "untouched";
    json credits = "untouched";
    std::string error;
    EXPECT_FALSE(GuiDocuments(tables, browser, credits, error)) << c.name;
    // The expected text is only the beginning of the message; what follows it may vary.
    EXPECT_TRUE(error.starts_with(c.message)) << c.name << ": " << error;
    EXPECT_EQ(browser, "untouched");
    MemorySink sink;
    EXPECT_FALSE(WriteGuiTables(tables, sink, error)) << c.name;
    // Even the object browser document is absent, though only the credits are at fault: both
    // documents must pass before the first is written.
    EXPECT_TRUE(sink.Files().empty()) << c.name;
  }
}

}  // namespace
}  // namespace vux::convert
