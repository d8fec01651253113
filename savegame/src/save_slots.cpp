/*
 * Names savegame slot files, finds free numbers and lists the JSON saves of a directory. ScanSlots
 * takes the number from the file name, then ReadVuxHeader runs a token reader that stops the
 * parser at the header's closing brace, so the world data behind it is not parsed. Fill makes a
 * Slot of the collected values only when the header has closed with the required ones present.
 * "format" and "version" have to precede "header", because the reader decides at the header's
 * opening brace. A .dat and a .vux.save file share one numbering.
 */
#include "savegame/save_slots.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/os.h"
#include "content/save_codec.h"

namespace vux::save_slots {
namespace {

using json = nlohmann::json;

std::string NumberedPath(const char* format, int number) {
  char path[128];
  std::snprintf(path, sizeof path, format, number);
  return path;
}

// symlink_status looks at the entry itself, so a link whose target is gone still takes the name.
// The error_code form does not throw on a failed lookup.
bool EntryExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(os::ResolvePath(path), error));
}

// A header value that may be missing.
template <class T>
struct Found {
  T value{};
  // A separate flag, since 0 is a legal day, cash or guest count and must not read as missing.
  bool present = false;
  void Set(T v) {
    value = v;
    present = true;
  }
};

// The header's findings as the tokens go by; the document is never built.
// Every callback's false stops the parser, which is how reading ends at the
// header's close.
class HeaderReader {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  // The unsigned form wraps for a negative v (-1 becomes 18446744073709551615), so Integer needs
  // the sign flag beside it.
  bool number_integer(number_integer_t v) { return Integer(static_cast<long double>(v), v >= 0, static_cast<std::uint64_t>(v)); }
  bool number_unsigned(number_unsigned_t v) { return Integer(static_cast<long double>(v), true, v); }
  bool number_float(number_float_t v, const string_t&) {
    if (!std::isfinite(v)) return false;
    if (InHeaderMember()) {
      if (key_ == "day_time") day_time_.Set(static_cast<float>(v));
      else if (key_ == "cash") cash_.Set(static_cast<float>(v));
    }
    return true;
  }
  bool string(string_t& v) {
    if (AtTop() && key_ == "format") format_ok_ = v == "vux.save";
    if (!InHeaderMember()) return true;
    if (key_ == "day_time") FloatText(day_time_, v);
    else if (key_ == "cash") FloatText(cash_, v);
    else if (key_ == "scenario") scenario_.Set(v);
    else if (key_ == "title") title_ = v;
    else if (key_ == "title_text") title_text_ = v;
    return true;
  }
  bool binary(binary_t&) { return true; }
  bool start_object(std::size_t) {
    if (depth_ == 0) top_object_ = true;
    // depth_ does not count this object yet, so AtTop holds for a direct member of the outermost
    // one. Without a matching format and version already seen the parser stops here, and Fill
    // refuses because closed_ stays false.
    if (AtTop() && key_ == "header") {
      if (!format_ok_ || !version_ok_) return false;
      inside_ = true;
    }
    ++depth_;
    return true;
  }
  bool key(string_t& k) {
    key_ = k;
    return true;
  }
  bool end_object() {
    --depth_;
    // The header opened at depth 1, so falling back to 1 is its own close; an object nested in it
    // ends at 2 or deeper.
    if (inside_ && depth_ == 1) {
      closed_ = true;
      return false;
    }
    return true;
  }
  bool start_array(std::size_t) {
    // Arrays count as depth too, which keeps a key inside the entries of "packs" from being taken
    // for a header member.
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool Fill(Slot& slot) const;

 private:
  // A member of the top-level object before the header.
  bool AtTop() const { return top_object_ && depth_ == 1 && !inside_; }
  bool InHeaderMember() const { return inside_ && depth_ == 2; }

  bool Integer(long double as_real, bool non_negative, std::uint64_t as_unsigned) {
    // Whole numbers alone get here: 2.0 goes to number_float and leaves version_ok_ false.
    if (AtTop() && key_ == "version") version_ok_ = non_negative && as_unsigned == 2;
    if (!InHeaderMember()) return true;
    constexpr long double kIntMin = std::numeric_limits<std::int32_t>::min();
    constexpr long double kIntMax = std::numeric_limits<std::int32_t>::max();
    const bool fits_int32 = as_real >= kIntMin && as_real <= kIntMax;
    if (key_ == "saved_at") {
      if (non_negative && as_unsigned <= std::numeric_limits<std::uint32_t>::max())
        saved_at_.Set(static_cast<std::uint32_t>(as_unsigned));
    } else if (key_ == "day" || key_ == "guests") {
      // A count outside int32 is not a value the game could have written.
      if (fits_int32) (key_ == "day" ? day_ : guests_).Set(static_cast<std::int32_t>(as_real));
    } else if (key_ == "day_time") {
      day_time_.Set(static_cast<float>(as_real));
    } else if (key_ == "cash") {
      cash_.Set(static_cast<float>(as_real));
    }
    return true;
  }

  // "f32:" and eight hex digits give the bits; any other text clears the value.
  static void FloatText(Found<float>& found, const std::string& text) {
    const std::optional<std::uint32_t> bits = formats::SaveFloatBits(json(text));
    if (bits.has_value()) found.Set(std::bit_cast<float>(*bits));
    else found.present = false;
  }

  int depth_ = 0;
  std::string key_;
  bool top_object_ = false, format_ok_ = false, version_ok_ = false, inside_ = false, closed_ = false;
  Found<std::uint32_t> saved_at_;
  Found<std::int32_t> day_, guests_;
  Found<float> day_time_, cash_;
  Found<std::string> scenario_;
  std::string title_, title_text_;
};

// The number that starts at the text's first digit, minus one; nothing
// without a digit. A run of digits past int32 counts as its largest value.
std::optional<std::int32_t> ScenarioIndex(const std::string& text) {
  // "sandbox3" gives 2 and "map12b7" gives 11, since the run ends at the first non-digit.
  const std::size_t first = text.find_first_of("0123456789");
  if (first == std::string::npos) return std::nullopt;
  std::int64_t number = 0;
  for (std::size_t i = first; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    number = std::min<std::int64_t>(number * 10 + (text[i] - '0'), std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(number - 1);
}

// Leaves slot untouched when it returns false. number and json are not in the header; ScanSlots
// sets them.
bool HeaderReader::Fill(Slot& slot) const {
  if (!closed_ || !saved_at_.present || !day_.present || !guests_.present || !day_time_.present || !cash_.present ||
      !scenario_.present)
    return false;
  const std::optional<std::int32_t> scenario = ScenarioIndex(scenario_.value);
  if (!scenario.has_value()) return false;
  slot.saved_at = saved_at_.value;
  slot.scenario = *scenario;
  slot.day = day_.value;
  slot.day_time = day_time_.value;
  slot.cash = cash_.value;
  slot.guests = guests_.value;
  const std::string& title = title_.empty() ? title_text_ : title_;
  slot.title.fill('\0');
  // One byte is held back, so the zero fill leaves a terminator even behind a cut title.
  std::copy_n(title.begin(), std::min(title.size(), slot.title.size() - 1), slot.title.begin());
  return true;
}

}  // namespace

std::string VuxSlotPath(int number) { return NumberedPath("savegames\\save%d.vux.save", number); }

// The cast undoes the one in SlotNumberOf: 4294967295 turns back into -1 and names save-1.
std::string SlotPath(const Slot& slot) {
  const int number = static_cast<int>(slot.number);
  return slot.json ? VuxSlotPath(number) : NumberedPath("savegames\\save%d.dat", number);
}

bool SlotFileExists(int number) {
  return EntryExists(NumberedPath("savegames\\save%d.dat", number)) || EntryExists(VuxSlotPath(number));
}

// Gaps are filled first: with 0, 1 and 3 taken in either format it returns 2. The bound keeps ++n
// from passing INT32_MAX.
int FreeSlotNumber() {
  int n = 0;
  while (n < INT32_MAX && SlotFileExists(n)) ++n;
  return n;
}

// The parser's result is ignored, because a header read to its end stops it with false just as an
// error does; closed_, tested in Fill, tells the two apart.
bool ReadVuxHeader(std::istream& in, Slot& slot) {
  HeaderReader reader;
  try {
    // The stream adapter leaves the stream with at most its end-of-file flag.
    json::sax_parse(in, &reader, json::input_format_t::json, true, false);
  } catch (...) {
    in.clear(in.rdstate() & std::ios::eofbit);
    return false;
  }
  return reader.Fill(slot);
}

// Skips four characters for "save", takes an optional sign and reads digits up to the first other
// character: "save12.vux.save" gives 12, "save-1.vux.save" gives 4294967295, and no digits there
// gives 0.
std::optional<std::uint32_t> SlotNumberOf(std::string_view name) {
  std::size_t i = std::min<std::size_t>(4, name.size());
  bool negative = false;
  if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
  std::int64_t magnitude = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (name[i] - '0');
    // Lets 2147483648 through, as INT32_MIN needs that magnitude; without a minus sign the test
    // after the loop refuses it. Returning early also keeps long digit runs from overflowing.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  const std::int64_t number = negative ? -magnitude : magnitude;
  if (number > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
}

// A file that fails a step is left out and the scan goes on.
std::vector<Slot> ScanSlots(const std::string& directory) {
  std::vector<Slot> slots;
  for (const os::DirEntry& entry : os::ListDirectory(directory)) {
    if (!os::MatchesPattern(entry.name, "save", ".vux.save")) continue;
    const std::optional<std::uint32_t> number = SlotNumberOf(entry.name);
    if (!number.has_value()) continue;
    const std::string path = os::ResolvePath(directory + "/" + entry.name);
    std::string refused;
    if (!os::CheckRegularFile(path, os::kSaveLimit, refused)) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    Slot slot;
    if (!ReadVuxHeader(in, slot)) continue;
    slot.number = *number;
    slot.json = true;
    slots.push_back(slot);
  }
  // Newest first; saves with equal times keep the order of the directory listing.
  std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.saved_at > b.saved_at; });
  return slots;
}

// Builds a small save text. Index 4 gives saved_at 1 and day 14; indexes 0 and 3 both give the
// largest uint32, so equal times occur. With cut the text ends inside the header, which then does
// not close, and ReadVuxHeader returns false.
std::string FixtureSave(std::uint32_t index, std::string_view format, bool cut) {
  const std::uint64_t saved_at = index % 3 == 0 ? 4294967295u : index % 3;
  std::string text = "{\"format\": \"" + std::string(format) + "\", \"version\": 2, \"header\": {\"saved_at\": " +
                     std::to_string(saved_at) +
                     ", \"scenario\": \"sandbox3\", \"sandbox\": true, \"title\": \"TEST_TITLE\", "
                     "\"title_text\": \"Test\", \"day\": " +
                     std::to_string(std::uint64_t{index} + 10);
  if (cut) return text;
  return text +
         ", \"day_time\": 12.5, \"cash\": 4321.25, \"guests\": 7, \"packs\": [{\"id\": \"p\"}], "
         "\"converted_from\": null}, \"world\": {}}\n";
}

}  // namespace vux::save_slots
