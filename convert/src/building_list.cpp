/*
 * Turns the installation's building list into a BuildingList. ReadBuildingList finds and loads the
 * file and inverts its bytes; ParseBuildingList cuts the text into quoted tokens and hands them to
 * Parser. Each entry starts with a keyword token, split into a prefix and a rest: the prefix
 * either opens a record or is the key of one already opened, whose field the rest then names.
 * Records refer to each other by list position, so a record must be opened before another names
 * it. When the tokens run out, closing passes check the staged events and chairs and move them
 * into their records.
 */
#include "convert/building_list.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/ascii.h"
#include "building_list_parser.h"
#include "convert/byte_source.h"

namespace vux::convert {

namespace building_list_detail {

void Fail(std::string_view message) { throw ListFailure("BuildingList.mvx: " + std::string(message)); }

void Fail(std::string_view message, std::string_view subject) {
  throw ListFailure("BuildingList.mvx: " + std::string(message) + " - " + std::string(subject));
}

std::int32_t ReadInt32(std::string_view value) {
  // Leading space and one sign are skipped, and reading stops at the first character that is no
  // digit. "12abc" gives 12, and an empty value or one without digits gives 0 instead of a
  // failure.
  std::size_t i = 0;
  while (i < value.size() && ascii::IsSpace(value[i])) ++i;
  bool negative = false;
  // The index moves past either sign, and only '-' sets the flag.
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  // Kept in 64 bits and checked after every digit, so no value can wrap.
  std::int64_t magnitude = 0;
  // The limit is 2147483648, which only a negative number may reach: "-2147483648" is read,
  // "2147483648" fails.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  for (; i < value.size() && ascii::IsDigit(value[i]); ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > kLimit || (!negative && magnitude == kLimit)) Fail("number outside the 32-bit range", value);
  }
  // The sign is applied in 64 bits, where 2147483648 still fits, before the value is narrowed.
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int16_t ReadInt16(std::string_view value) {
  // Keeps the low 16 bits instead of failing: "65535" gives -1 and "40000" gives -25536. A number
  // outside 32 bits still fails in ReadInt32.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(ReadInt32(value))));
}

float ReadFloat(std::string_view value) {
  // strtod needs a terminating zero, which a view into the middle of the list text doesn't have,
  // hence the copy. Text that doesn't start with a number gives 0.
  const std::string text(value);
  const double d = std::strtod(text.c_str(), nullptr);
  // Narrowing a double beyond the float range is undefined; atof's float
  // overflows to an infinity, which the documents then refuse.
  if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
  // For example, "-1e39" fits a double but not a float and becomes minus infinity.
  if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// Goes by the number, so "1" and "-1" are true, while a word such as "yes" reads as 0 and is
// false.
bool ReadFlag(std::string_view value) { return ReadInt32(value) != 0; }

namespace {

// These are known only so that Line can fail with a clearer message than "unrecognized keyword
// prefix".
constexpr std::string_view kGuestPrefixes[] = {"GUEST", "SURNAME", "MALENAME", "FEMALENAME"};

// The first underscore, or for "SECURITY_" and "JETTY_" keys the one after it.
std::size_t SplitAt(std::string_view keyword) {
  std::size_t at = keyword.find('_');
  // Keys of these two kinds contain an underscore themselves. "SECURITY_POST_NAME" splits at 13
  // into "SECURITY_POST" and "NAME"; at the first underscore the prefix would be "SECURITY", which
  // matches no such key. With no second underscore the result is npos, and Line fails.
  if ((at == 8 && keyword.starts_with("SECURITY")) || (at == 5 && keyword.starts_with("JETTY"))) {
    at = keyword.find('_', at + 1);
  }
  return at;
}

// Gives -1 for an unknown key, where Parser::Find fails, so that the dispatch can go on to the
// next kind of record.
template <typename Record>
std::ptrdiff_t IndexOf(const std::vector<Record>& list, std::string_view key) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].key == key) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

}  // namespace

void Parser::Run() {
  while (next_ < tokens_.size()) Line();
  // The closing passes need the whole list, since the fields of a building or table may be spread
  // over it.
  CloseEvents();
  CloseChairs();
}

void Parser::Need(std::size_t n) const {
  // Must come before Take, which has no check of its own. It counts the tokens left in the whole
  // list, as line breaks are not kept. next_ never passes the end, so the subtraction can't wrap.
  if (tokens_.size() - next_ < n) Fail("line ends early", keyword_);
}

void Parser::Line() {
  keyword_ = Take();
  // "BUILD_BAR1" opens a building with the key "BAR1"; after that, "BAR1_NAME" has the prefix
  // "BAR1" and sets that building's NAME.
  const std::size_t at = SplitAt(keyword_);
  if (at == std::string_view::npos) Fail("keyword without '_'", keyword_);
  prefix_ = keyword_.substr(0, at);
  rest_ = keyword_.substr(at + 1);
  if (prefix_ == "COM") return CommodityLine();
  if (prefix_ == "HOURS") return HoursLine();
  if (prefix_ == "BUILD") return OpenBuilding();
  if (prefix_ == "COMFAM") return CommodityFamilyLine();
  // The order of these tests decides when a key equals a prefix or a key of another kind. Building
  // keys come after the four fixed prefixes above and before everything below.
  if (const std::ptrdiff_t b = IndexOf(out_.buildings, prefix_); b >= 0) {
    return BuildingField(static_cast<std::size_t>(b));
  }
  if (prefix_ == "DESIRE") return DesireLine();
  if (const std::ptrdiff_t d = IndexOf(out_.desires, prefix_); d >= 0) {
    return DesireField(out_.desires[static_cast<std::size_t>(d)]);
  }
  if (prefix_ == "STAFF") return StaffLine();
  if (DispatchRecordLine(prefix_)) return;
  for (const std::string_view guest : kGuestPrefixes) {
    if (prefix_ == guest) Fail("guest data is not part of the catalog", keyword_);
  }
  Fail("unrecognized keyword prefix", keyword_);
}

// Steps 9 to 14 of the dispatch: each kind's opening line, then its field lines.
bool Parser::DispatchRecordLine(std::string_view prefix) {
  // The comma operator runs Open, drops the reference it returns and yields true.
  if (prefix == "VEHICLE") return Open(out_.vehicles), true;
  if (const std::ptrdiff_t i = IndexOf(out_.vehicles, prefix); i >= 0) {
    Need(1);
    const std::string_view value = Take();
    VehicleField(out_.vehicles[static_cast<std::size_t>(i)], rest_, value);
    return true;
  }
  if (prefix == "TABLE") {
    Open(out_.tables);
    // Adds the stage that goes with the new table; the two lists must stay the same length, as one
    // index serves both.
    table_stages_.emplace_back();
    return true;
  }
  // TableField gets the position and not the record, because it also needs the stage at that
  // position.
  if (const std::ptrdiff_t i = IndexOf(out_.tables, prefix); i >= 0) {
    Need(1);
    const std::string_view value = Take();
    TableField(static_cast<std::size_t>(i), rest_, value);
    return true;
  }
  if (prefix == "EVENT") return Open(out_.events), true;
  if (const std::ptrdiff_t i = IndexOf(out_.events, prefix); i >= 0) {
    Need(1);
    const std::string_view value = Take();
    EventField(out_.events[static_cast<std::size_t>(i)], rest_, value);
    return true;
  }
  if (prefix == "BEER") return Open(out_.beers), true;
  if (const std::ptrdiff_t i = IndexOf(out_.beers, prefix); i >= 0) {
    Need(1);
    const std::string_view value = Take();
    BeerField(out_.beers[static_cast<std::size_t>(i)], rest_, value);
    return true;
  }
  if (prefix == "FINE") return Open(out_.fines), true;
  if (const std::ptrdiff_t i = IndexOf(out_.fines, prefix); i >= 0) {
    Need(1);
    const std::string_view value = Take();
    FineField(out_.fines[static_cast<std::size_t>(i)], rest_, value);
    return true;
  }
  if (prefix == "SCENERY") return Open(out_.scenery), true;
  if (const std::ptrdiff_t i = IndexOf(out_.scenery, prefix); i >= 0) {
    Need(1);
    const std::string_view value = Take();
    SceneryField(out_.scenery[static_cast<std::size_t>(i)], rest_, value);
    return true;
  }
  // No value has been taken at this point, so Line can still report the keyword as unknown.
  return false;
}

void Parser::CloseEvents() {
  for (std::size_t i = 0; i < out_.buildings.size(); ++i) {
    BuildingRecord& b = out_.buildings[i];
    const BuildingStage& stage = building_stages_[i];
    // A sixth EVENT line is counted but not stored, and it is this test that rejects it. It must
    // come before the copy, which would otherwise read past the five slots.
    if (stage.event_lines > 5) Fail("building event count past its slots", b.key);
    b.events.assign(stage.event_slots, stage.event_slots + stage.event_lines);
    // A table place without its TABLE line names table 0, which must exist.
    if (!b.tables.empty() && out_.tables.empty()) Fail("TABLE_POSY without any TABLE in the list", b.key);
  }
}

void Parser::CloseChairs() {
  for (std::size_t i = 0; i < out_.tables.size(); ++i) {
    TableRecord& t = out_.tables[i];
    const TableStage& s = table_stages_[i];
    // A table without a CAPACITY line still has -1 here and counts as having no chairs, so any
    // staged chair data makes the next test fail.
    const std::size_t n = s.capacity < 0 ? 0 : static_cast<std::size_t>(s.capacity);
    // A table with capacity 4 needs exactly four positions, four directions and four walk lists;
    // the loop below indexes all three up to n.
    if (s.chair_positions.size() != n || s.chair_directions.size() != n || s.chair_walk_lists.size() != n) {
      Fail("chair counts disagree", t.key);
    }
    for (std::size_t k = 0; k < n; ++k) {
      // Longer lists were already stopped by TableCountedValue, so this finds those shorter than
      // their declared count.
      if (static_cast<std::size_t>(s.chair_walk_counts[k]) != s.chair_walk_lists[k].size() ||
          s.chair_walk_counts[k] < 0) {
        Fail("chair walk list incomplete", t.key);
      }
      ChairRecord& chair = t.chairs.emplace_back();
      chair.pos = s.chair_positions[k];
      chair.dir = s.chair_directions[k];
      chair.walk_points = s.chair_walk_lists[k];
      // Serve points may be fewer than the chairs; the chairs after the last one keep the default.
      if (k < s.serve_points.size()) chair.serve_point = s.serve_points[k];
    }
  }
}

// ---- One-line definitions and desires -----------------------------------------

void Parser::CommodityFamilyLine() {
  // Tested ahead of Need, so a repeated key at the very end of the list is reported as a duplicate
  // and not as a short line.
  if (IndexOf(out_.families, rest_) >= 0) Fail("duplicate key", keyword_);
  Need(1);
  CommodityFamilyRecord& f = Open(out_.families);
  f.name = std::string(Take());
}

void Parser::DesireLine() {
  if (IndexOf(out_.desires, rest_) >= 0) Fail("duplicate key", keyword_);
  Need(1);
  DesireRecord& d = Open(out_.desires);
  d.name = std::string(Take());
}

void Parser::CommodityLine() {
  Need(2);
  const std::string_view name = Take();
  const std::string_view family = Take();
  CommodityRecord& c = Open(out_.commodities);
  c.name = std::string(name);
  // Find sees only the families opened so far, so the COMFAM line must come before the commodities
  // that use it.
  c.family = Find(out_.families, family, "commodity family");
}

void Parser::HoursLine() {
  Need(2);
  const std::string_view open = Take();
  const std::string_view close = Take();
  OpeningHoursRecord& h = Open(out_.opening_hours);
  h.open = ReadFloat(open);
  h.close = ReadFloat(close);
}

void Parser::StaffLine() {
  Need(12);
  std::string_view v[12];
  // The values are taken in the fixed order of the line; the indexes below depend on it.
  for (std::string_view& value : v) value = Take();
  StaffRecord& s = Open(out_.staff);
  s.name = std::string(v[0]);
  // Only the first letter counts, and in upper case: "Female" passes, "f" fails. The test for an
  // empty value comes first so that there is a letter to look at.
  if (v[1].empty() || (v[1][0] != 'F' && v[1][0] != 'M')) Fail("sex isn't M or F", s.key);
  s.female = v[1][0] == 'F';
  s.wage = ReadInt32(v[2]);
  s.sprite = std::string(v[3]);
  s.script = std::string(v[4]);
  s.menu = std::string(v[5]);
  s.recommended_wage = ReadInt32(v[6]);
  s.scale = ReadFloat(v[7]);
  s.expectation_growth = ReadFloat(v[8]);
  s.initial_happiness = ReadFloat(v[9]);
  s.hours[0] = ReadInt32(v[10]);
  s.hours[1] = ReadInt32(v[11]);
}

void Parser::DesireField(DesireRecord& d) {
  Need(1);
  const std::string_view value = Take();
  // COMFAM is the one field a desire has. Each such line adds a family, up to 24.
  if (rest_ != "COMFAM") Fail("desire field is not COMFAM", keyword_);
  if (d.families.size() >= 24) Fail("too many families", d.key);
  d.families.push_back(Find(out_.families, value, "commodity family"));
}

}  // namespace building_list_detail

bool ParseBuildingList(std::string_view text, BuildingList& list, std::string& error) {
  // Clears what the caller passed in. After a failure the list may hold the records read up to
  // that point.
  list = BuildingList{};
  std::vector<std::string_view> tokens;
  // npos means that the scan is outside quotes; otherwise this is where the current token starts.
  // Text between tokens is skipped, and a pair of quotes with nothing between them gives an empty
  // token.
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (open == std::string_view::npos) {
      open = i + 1;
    } else {
      tokens.push_back(text.substr(open, i - open));
      open = std::string_view::npos;
    }
  }
  if (open != std::string_view::npos) {
    error = "BuildingList.mvx: odd number of quotes";
    return false;
  }
  try {
    // The tokens are views into `text`, which must stay alive during the run; the records keep
    // their own copies.
    building_list_detail::Parser(std::move(tokens), list).Run();
    return true;
  } catch (const building_list_detail::ListFailure& failure) {
    error = failure.what();
    return false;
  }
}

bool ReadBuildingList(const ByteSource& source, BuildingList& list, std::string& error) {
  const std::optional<std::string> path = FindFile(source, "Data/Script/BuildingList.mvx");
  if (!path) {
    error = "Data/Script/BuildingList.mvx not found in " + source.Describe("");
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadBoundedFile(source, *path, kBuildingListCap, bytes, error)) return false;
  std::string text(bytes.size(), '\0');
  // The file stores each byte with its bits inverted. A stored 0xDD, for instance, becomes 0x22,
  // the quote that separates tokens.
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<char>(~bytes[i]);
  return ParseBuildingList(text, list, error);
}

}  // namespace vux::convert
