/*
 * Builds the two sets of callbacks that translate a save's numbers and single-byte texts to names
 * and UTF-8, and back again. Both directions draw on the same byte-to-unit mapping and the same
 * catalog arrays, so an index or byte written out by one can be found again by the other. The
 * callbacks share ownership of the name lists and the reverse table, so these live as long as any
 * copy of a callback does.
 */
#include "content/save_contexts.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/codepage.h"

namespace vux::world_save {
namespace {

bool IsWindows1250(std::string_view language) { return language == "pl"; }

// The code point a byte stands for in the save's texts.
char16_t UnitOfByte(bool cp1250, unsigned char byte) {
  // A byte the code page leaves undefined keeps its own value as its unit, so it is not lost in
  // U+FFFD and can be encoded back.
  const unsigned int code = code_pages::CodePoint(cp1250, byte);
  return code == 0xFFFD ? static_cast<char16_t>(byte) : static_cast<char16_t>(code);
}

// The names a document can hold: "STATE_" and upper-case letters, digits
// and underscores.
bool IsSavedStateName(std::string_view name) {
  // The bare prefix is refused: at least one character must follow it, so "STATE_A1" passes while
  // "STATE_" and "STATE_a" do not.
  if (name.size() <= 6 || name.substr(0, 6) != "STATE_") return false;
  return std::all_of(name.begin() + 6, name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// One catalog member's elements; nothing for an element that is no string.
using Names = std::vector<std::optional<std::string>>;

std::shared_ptr<const Names> NamesOf(const nlohmann::json& catalog, const char* member) {
  auto names = std::make_shared<Names>();
  if (!catalog.is_object()) return names;
  const auto it = catalog.find(member);
  // A missing or mistyped member gives an empty list, not a null pointer, which lets the lookups
  // dereference without a check.
  if (it == catalog.end() || !it->is_array()) return names;
  names->reserve(it->size());
  for (const auto& element : *it) {
    if (element.is_string()) {
      names->push_back(element.get<std::string>());
    } else {
      // The gap holds the position: in ["a", 5, "b"], "b" must stay at index 2.
      names->push_back(std::nullopt);
    }
  }
  return names;
}

std::function<std::string(int)> NameLookup(std::shared_ptr<const Names> names) {
  return [names](int index) -> std::string {
    if (index < 0 || static_cast<std::size_t>(index) >= names->size()) return {};
    const auto& name = (*names)[static_cast<std::size_t>(index)];
    return name ? *name : std::string();
  };
}

std::function<int(std::string_view)> IndexLookup(std::shared_ptr<const Names> names) {
  return [names](std::string_view key) -> int {
    // The first match wins, so a name listed twice yields its lower index.
    for (std::size_t i = 0; i < names->size(); ++i) {
      const auto& name = (*names)[i];
      if (name && *name == key) return static_cast<int>(i);
    }
    return -1;
  };
}

// The byte of every UTF-16 unit, -1 where there is none; the lower byte wins.
using ReverseTable = std::array<std::int16_t, 0x10000>;

std::shared_ptr<const ReverseTable> MakeReverseTable(bool cp1250) {
  auto table = std::make_shared<ReverseTable>();
  table->fill(-1);
  for (unsigned int b = 0; b < 256; ++b) {
    // The table has a slot for each possible char16_t, so no unit needs a bounds check here or
    // when encoding.
    std::int16_t& slot = (*table)[UnitOfByte(cp1250, static_cast<unsigned char>(b))];
    if (slot < 0) slot = static_cast<std::int16_t>(b);
  }
  return table;
}

}  // namespace

std::string DecodeSaveText(std::string_view language, std::string_view bytes) {
  const bool cp1250 = IsWindows1250(language);
  std::u16string units;
  units.reserve(bytes.size());
  // Plain char may be signed; without the cast to unsigned char, a byte such as 0xE9 could reach
  // the mapping as a negative number.
  for (const char c : bytes) units.push_back(UnitOfByte(cp1250, static_cast<unsigned char>(c)));
  return code_page::Utf16ToUtf8(units);
}

JsonContext MakeJsonContext(const formats::SaveOrigin& origin, const nlohmann::json& catalog_index) {
  JsonContext context;
  // States whose names fail the check are left out here, whereas MakeReadContext takes the whole
  // list.
  for (const auto& [number, name] : origin.states) {
    if (IsSavedStateName(name)) context.state_names.emplace(number, name);
  }
  context.decode_text = [language = origin.language](std::string_view bytes) {
    return DecodeSaveText(language, bytes);
  };
  context.building_name = NameLookup(NamesOf(catalog_index, "buildings"));
  context.beer_name = NameLookup(NamesOf(catalog_index, "beers"));
  context.event_name = NameLookup(NamesOf(catalog_index, "events"));
  return context;
}

ReadContext MakeReadContext(const formats::SaveOrigin& origin, const nlohmann::json& catalog_index) {
  ReadContext context;
  context.state_names = origin.states;
  // The table is built once, when the context is made, and not for each text. On a false return,
  // out may hold the bytes encoded before the failing unit.
  context.encode_text = [table = MakeReverseTable(IsWindows1250(origin.language))](std::string_view text,
                                                                                   std::string& out) {
    out.clear();
    // Most texts are ASCII, whose bytes are their own UTF-16 units: no
    // units are made for them.
    std::size_t ascii = 0;
    for (; ascii < text.size(); ++ascii) {
      const auto unit = static_cast<unsigned char>(text[ascii]);
      if (unit >= 0x80) break;
      const std::int16_t byte = (*table)[unit];
      if (byte < 0) return false;
      out.push_back(static_cast<char>(byte));
    }
    if (ascii == text.size()) return true;
    // The second loop converts the whole text again, ASCII start included; without this clear,
    // that start would appear twice.
    out.clear();
    for (const char16_t unit : code_page::Utf8ToUtf16(text)) {
      const std::int16_t byte = (*table)[unit];
      if (byte < 0) return false;
      out.push_back(static_cast<char>(byte));
    }
    return true;
  };
  context.building_index = IndexLookup(NamesOf(catalog_index, "buildings"));
  context.beer_index = IndexLookup(NamesOf(catalog_index, "beers"));
  context.event_index = IndexLookup(NamesOf(catalog_index, "events"));
  return context;
}

}  // namespace vux::world_save
