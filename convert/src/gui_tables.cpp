/*
 * Finds the credits table inside a parsed executable, joins it with GUI lists held as constants,
 * and writes the result to a pack as two JSON documents. FindGuiTables scans the raw section data
 * for the credits and fills an ExeGuiTables with the constant lists only after that scan succeeds.
 * WriteGuiTables takes the filled struct, has GuiDocuments build both documents and try them on
 * the content parser, then checks them against the embedded schemas. Nothing reaches the sink
 * until both documents have passed, and a failure comes back as false with an error text.
 */
#include "convert/gui_tables.h"

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "content/gui_content.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "le_bytes.h"

namespace vux::convert {

namespace {

using nlohmann::json;

// The filter is held by name and turned into an id by FilterEntries; in a separator row it is null
// too and is not read.
struct FilterRow {
  const char* key;     // null: separator
  const char* filter;
};
// The value is copied through to the document as a signed number, so bit patterns with the top bit
// set need a cast.
struct ValueRow {
  const char* key;
  std::int32_t value;
};

// Array order is the order of the rows in the written document, so moving a row or a null pair
// changes the list itself.
constexpr FilterRow kGuestRows[] = {
    {"OB_GF_HAPPY", "guest_happiness"},   {"OB_GF_SUNBURN", "guest_sunburn"},
    {"OB_GF_HEADACHE", "guest_headache"}, {"OB_GF_DRUNK", "guest_drunk"},
    {"OB_GF_BLADDER", "guest_bladder"},   {"OB_GF_ILL", "guest_illness"},
    {nullptr, nullptr},                   {"OB_GF_PRICE", "guest_price"},
    {"OB_GF_SAFETY", "guest_safety"},     {"OB_GF_QUEUING", "guest_crowding"},
    {"OB_GF_BEAUTY", "guest_beauty"},     {"OB_GF_CLEANLINESS", "guest_cleanliness"},
    {"OB_GF_TOTTY", "guest_attractiveness"}, {"OB_GF_VARIETY", "guest_variety"},
    {nullptr, nullptr},                   {"OB_GF_CASH", "guest_cash"},
    {nullptr, nullptr},                   {"OB_GF_MALE", "guest_male"},
    {"OB_GF_FEMALE", "guest_female"}};

constexpr FilterRow kBuildingRows[] = {
    {"OB_BF_ALL", "building_all"},         {nullptr, nullptr},
    {"OB_BF_REPAIR", "building_repair"},   {"OB_BF_FAULTS", "building_faults"},
    {"OB_BF_AGE", "building_age"},         {"OB_BF_POWER", "building_power"},
    {nullptr, nullptr},                    {"OB_BF_INCOME", "building_income"},
    {"OB_BF_COSTS", "building_cost"},      {"OB_BF_PROFIT", "building_profit"},
    {"OB_BF_AVPROFIT", "building_average_profit"}, {nullptr, nullptr},
    {"OB_BF_CUSTOMERS_TODAY", "building_visits"}, {nullptr, nullptr},
    {"OB_BF_OPEN", "building_open"},       {"OB_BF_CLOSED", "building_closed"}};

// The two values with bit 31 set do not fit a signed 32-bit integer, and brace initialization
// refuses the narrowing, hence the casts. 0x80000001 is therefore stored, and written to the
// document, as -2147483647; anyone reading it back as flags has to convert it to unsigned first.
constexpr ValueRow kCellRows[] = {
    {"CELL_LAND_TEXT", static_cast<std::int32_t>(0x80000001u)},
    {"CELL_SHALLOW_SEA_TEXT", 0x40000004},
    {"CELL_DEEP_SEA_TEXT", 0x20000008},
    {"CELL_STRUCTURE_TEXT", 0x10},
    {"CELL_ROCK_TEXT", 0x20},
    {"CELL_PLANT_TEXT", 0x8040},
    {"CELL_PATH_TEXT", 0x80},
    {"CELL_BEACH_TEXT", static_cast<std::int32_t>(0x80000002u)},
    {"SEA_EDGE_TEXT", 0x100}};

// Numbers 0 to 5 stand for the same roles as in kHireRows, so the two tables must change together;
// 6 is the extra entry for the whole staff and has no hire row.
constexpr ValueRow kStaffRows[] = {
    {"STAFFB_FILTER_ALL", 6},       {"STAFFB_FILTER_BUILDERS", 1}, {"STAFFB_FILTER_CLEANERS", 0},
    {"STAFFB_FILTER_LIFEGUARD", 4}, {"STAFFB_FILTER_MECHANICS", 2}, {"STAFFB_FILTER_REP", 3},
    {"STAFFB_FILTER_SECURITY", 5}};

constexpr ValueRow kHireRows[] = {
    {"STAFFB_TITLE_BUILDER", 1},  {"STAFFB_TITLE_CLEANER", 0}, {"STAFFB_TITLE_LIFEGUARD", 4},
    {"STAFFB_TITLE_MECHANIC", 2}, {"STAFFB_TITLE_REP", 3},     {"STAFFB_TITLE_SECURITY", 5}};

constexpr ValueRow kEventRows[] = {
    {"BI_EVENT_SINGING", 0}, {"BI_EVENT_CABARET", 1}, {"BI_EVENT_WETTSHIRT", 2},
    {"BI_EVENT_LIFTING", 3}, {"BI_EVENT_CATWALK", 4}, {"BI_EVENT_AEROBICS", 5}};

// One heading per filter, without separators. Filters may share a text key: guest_male and
// guest_female reuse OB_GF_HAPPY, and the open and closed filters share OB_BH_HOURS. building_all
// is the one filter of the two lists above that has no heading here.
constexpr FilterRow kHeadingRows[] = {
    {"OB_GF_HAPPY", "guest_happiness"},      {"OB_GF_SUNBURN", "guest_sunburn"},
    {"OB_GF_HEADACHE", "guest_headache"},    {"OB_GF_DRUNK", "guest_drunk"},
    {"OB_GF_BLADDER", "guest_bladder"},      {"OB_GF_ILL", "guest_illness"},
    {"OB_GF_CASH", "guest_cash"},            {"OB_GF_HAPPY", "guest_male"},
    {"OB_GF_HAPPY", "guest_female"},         {"OB_GF_PRICE", "guest_price"},
    {"OB_GF_SAFETY", "guest_safety"},        {"OB_GF_QUEUING", "guest_crowding"},
    {"OB_GF_BEAUTY", "guest_beauty"},        {"OB_GF_CLEANLINESS", "guest_cleanliness"},
    {"OB_GF_TOTTY", "guest_attractiveness"}, {"OB_GF_VARIETY", "guest_variety"},
    {"OB_BF_REPAIR", "building_repair"},     {"OB_BF_INCOME", "building_income"},
    {"OB_BF_COSTS", "building_cost"},        {"OB_BF_PROFIT", "building_profit"},
    {"OB_BF_AVPROFIT", "building_average_profit"}, {"OB_BF_POWER", "building_power"},
    {"OB_BH_HOURS", "building_open"},        {"OB_BH_HOURS", "building_closed"},
    {"OB_BF_AGE", "building_age"},           {"OB_BF_CUSTOMERS_TODAY", "building_visits"},
    {"OB_BF_FAULTS", "building_faults"}};

constexpr const char* kButtons[] = {"UI3_ob_goto",
                                    "MENU_TIPTEXT_MOREINFO",
                                    "STAFFB_TIPTEXT_HOURS_DOWN",
                                    "STAFFB_TIPTEXT_HOURS_UP",
                                    "STAFFB_TIPTEXT_GOTO_HOME",
                                    "MENU_TIPTEXT_THOUGHTINFO",
                                    "UI3_inc_flat",
                                    "UI3_dec_flat"};

// Five 32-bit fields of four bytes each.
constexpr std::size_t kRowBytes = 20;
constexpr std::uint32_t kTitleLine = 999;
// One below the title's line number, so a title row can never be taken for a data row and always
// ends the run before it.
constexpr std::uint32_t kLastDataLine = 998;
constexpr const char* kNoCredits = "no credits table (a title row, then rows of rising line numbers from 0)";

// A separator becomes an entry with an empty key and the value -1. FilterRowsJson recognizes it by
// the empty key alone, so a real row must not have one.
template <std::size_t N>
std::vector<ExeGuiEntry> FilterEntries(const FilterRow (&rows)[N]) {
  std::vector<ExeGuiEntry> entries;
  for (const FilterRow& row : rows) {
    if (row.key == nullptr) {
      entries.push_back(ExeGuiEntry{"", -1});
    } else {
      entries.push_back(ExeGuiEntry{row.key, gui_content::FilterId(row.filter)});
    }
  }
  return entries;
}

// There is no separator case as in FilterEntries: a null key would be turned into a string here,
// which is undefined, so each row passed in needs a real key.
template <std::size_t N>
std::vector<ExeGuiEntry> ValueEntries(const ValueRow (&rows)[N]) {
  std::vector<ExeGuiEntry> entries;
  for (const ValueRow& row : rows) entries.push_back(ExeGuiEntry{row.key, row.value});
  return entries;
}

// A row as the executable stores it, fields as unsigned for the shape checks.
struct RawRow {
  std::uint32_t font, line, colour, long_spacing, kind;
};

// Reads 20 bytes from p without a bounds check; both callers first make sure that a whole row fits
// in the section.
RawRow LoadRow(const std::uint8_t* p) {
  return RawRow{detail::LoadLE32(p), detail::LoadLE32(p + 4), detail::LoadLE32(p + 8), detail::LoadLE32(p + 12),
                detail::LoadLE32(p + 16)};
}

// Because the fields are unsigned, one upper bound also rejects negative numbers: a stored -1
// reads as 0xFFFFFFFF and fails. The line number is left out since title and data rows have
// different limits, which the callers test.
bool WellFormed(const RawRow& r) {
  return r.font <= 255 && r.kind <= 255 && r.colour < 0x1000000 && r.long_spacing <= 1;
}

// The casts cannot change a value: rows arrive here after WellFormed has bounded four of the
// fields, and with a line of at most 999.
ExeCreditRow ToCreditRow(const RawRow& r) {
  return ExeCreditRow{static_cast<std::int32_t>(r.font), static_cast<std::int32_t>(r.line),
                      static_cast<std::int32_t>(r.colour), static_cast<std::int32_t>(r.long_spacing),
                      static_cast<std::int32_t>(r.kind)};
}

// The title row at `data` and the data rows after it, as long as they keep
// the shape. Title rows end every run of data rows (their line is above 998),
// so the runs of all title rows together cover each byte a bounded number of
// times and the search stays linear.
std::vector<ExeCreditRow> CollectRows(const std::uint8_t* data, std::size_t at, std::size_t size) {
  // The title is taken as it stands, because SearchSection has already tested its line number and
  // shape.
  std::vector<ExeCreditRow> rows{ToCreditRow(LoadRow(data + at))};
  std::int64_t previous_line = -1;
  for (std::size_t c = at + kRowBytes; c + kRowBytes <= size; c += kRowBytes) {
    const RawRow row = LoadRow(data + c);
    // Lines may skip numbers but must rise strictly. Rows numbered 0, 1, 3, 3 give the title plus
    // three data rows, and the second 3 ends the table without being an error.
    if (!WellFormed(row) || row.line > kLastDataLine || std::int64_t{row.line} <= previous_line) break;
    rows.push_back(ToCreditRow(row));
    previous_line = row.line;
  }
  return rows;
}

// Searches one section's file data; false on a second table.
bool SearchSection(const PeFile& pe, const PeSection& section, std::optional<std::vector<ExeCreditRow>>& found) {
  const std::size_t size = section.raw_size;  // inside the file, as the parser checked
  // A section too short for one row counts as searched with nothing found, not as a failure.
  if (size < kRowBytes) return true;
  const std::uint8_t* data = pe.bytes().data() + section.raw_offset;
  // The step is one field, not one row, because the table may start at any multiple of four from
  // the section start. A section of 24 bytes is tested at offsets 0 and 4.
  for (std::size_t c = 0; c + kRowBytes <= size; c += 4) {
    const RawRow title = LoadRow(data + c);
    if (title.line != kTitleLine || !WellFormed(title)) continue;
    std::vector<ExeCreditRow> rows = CollectRows(data, c, size);
    if (rows.size() < 2 || rows[1].line != 0) continue;
    // The caller passes the same optional for each section, so a second match is caught across
    // sections as well as within one. The scan goes on after a hit for this reason: an ambiguous
    // file is refused, rather than the first table winning.
    if (found) return false;
    found = std::move(rows);
  }
  return true;
}

// Ids are turned back into filter names here, so the document does not depend on the numbering
// behind FilterId.
json FilterRowsJson(const std::vector<ExeGuiEntry>& entries) {
  json rows = json::array();
  for (const ExeGuiEntry& e : entries) {
    if (e.key.empty()) {
      rows.push_back(json{{"separator", true}});
    } else {
      rows.push_back(json{{"filter", gui_content::FilterName(e.value)}, {"key", e.key}});
    }
  }
  return rows;
}

// Unlike the filter rows, these keep the bare number under "value".
json ValueRowsJson(const std::vector<ExeGuiEntry>& entries) {
  json rows = json::array();
  for (const ExeGuiEntry& e : entries) {
    if (e.key.empty()) {
      rows.push_back(json{{"separator", true}});
    } else {
      rows.push_back(json{{"key", e.key}, {"value", e.value}});
    }
  }
  return rows;
}

// Plain JSON objects keep their members sorted by name, the order both
// documents are written in.
json ObjectBrowserDocument(const ExeGuiTables& t) {
  json document;
  document["buttons"] = t.buttons;
  document["format"] = "vux.object_browser";
  document["headings"] = FilterRowsJson(t.headings);
  // The guest and building lists refer to filters by name, while the other four carry numbers; a
  // list moved from one helper to the other would change its row shape.
  document["lists"] = json{{"building", FilterRowsJson(t.building)}, {"cell", ValueRowsJson(t.cell)},
                           {"event", ValueRowsJson(t.event)},       {"guest", FilterRowsJson(t.guest)},
                           {"hire", ValueRowsJson(t.hire)},         {"staff", ValueRowsJson(t.staff)}};
  document["provenance"] = "converted";
  document["version"] = 2;
  return document;
}

json CreditsDocument(const ExeGuiTables& t) {
  json rows = json::array();
  for (const ExeCreditRow& r : t.credits) {
    rows.push_back(json{{"color", static_cast<std::uint32_t>(r.colour)},
                        {"font", r.font},
                        {"kind", r.kind},
                        {"line", r.line},
                        {"long_spacing", r.long_spacing != 0}});
  }
  json document;
  document["format"] = "vux.credits";
  document["provenance"] = "converted";
  document["rows"] = std::move(rows);
  document["version"] = 2;
  return document;
}

// The ordered copy is made for the validator alone; the files are written from the sorted
// document.
bool Validate(const json_schema::Registry& registry, const std::string& id, const json& document,
              std::string& error) {
  return formats::ValidateDocument(registry, id, nlohmann::ordered_json(document), error);
}

}  // namespace

// Both outputs are cleared first, and tables is filled only after the search has succeeded, so a
// failed call leaves it empty rather than half filled.
bool FindGuiTables(const PeFile& pe, ExeGuiTables& tables, std::string& error) {
  tables = ExeGuiTables{};
  error.clear();
  std::optional<std::vector<ExeCreditRow>> credits;
  for (const PeSection& section : pe.sections()) {
    if (!SearchSection(pe, section, credits)) {
      error = "two credits tables";
      return false;
    }
  }
  if (!credits) {
    error = kNoCredits;
    return false;
  }
  tables.guest = FilterEntries(kGuestRows);
  tables.building = FilterEntries(kBuildingRows);
  tables.cell = ValueEntries(kCellRows);
  tables.staff = ValueEntries(kStaffRows);
  tables.hire = ValueEntries(kHireRows);
  tables.event = ValueEntries(kEventRows);
  tables.headings = FilterEntries(kHeadingRows);
  tables.buttons.assign(std::begin(kButtons), std::end(kButtons));
  tables.credits = std::move(*credits);
  return true;
}

// The parser's result goes into scratch and is thrown away; the call is made to learn whether the
// content code accepts the documents. The two outputs are assigned last, so they keep their old
// values on failure.
bool GuiDocuments(const ExeGuiTables& tables, json& object_browser, json& credits, std::string& error) {
  json browser_document = ObjectBrowserDocument(tables);
  json credits_document = CreditsDocument(tables);
  gui_content::Content scratch;
  if (!gui_content::Parse(browser_document, credits_document, scratch, error)) return false;
  object_browser = std::move(browser_document);
  credits = std::move(credits_document);
  return true;
}

bool WriteGuiTables(const ExeGuiTables& tables, PackSink& sink, std::string& error) {
  json browser;
  json credits;
  if (!GuiDocuments(tables, browser, credits, error)) return false;
  json_schema::Registry registry;
  if (!formats::LoadEmbeddedSchemas(registry, error)) return false;
  if (!Validate(registry, "vux.object_browser", browser, error) || !Validate(registry, "vux.credits", credits, error)) {
    return false;
  }
  // If the first write fails the second is not tried; if the second fails, the first file has
  // already been handed to the sink.
  return sink.WriteText("gui/object_browser.json", browser.dump(2) + "\n", error) &&
         sink.WriteText("gui/credits.json", credits.dump(2) + "\n", error);
}

}  // namespace vux::convert
