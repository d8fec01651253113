#pragma once
// What every save section writer and reader needs of the installed pack and
// of the running game that it cannot reach itself: the conversion between the
// game's 8-bit texts and the document's UTF-8, the catalog keys of definition
// indexes, the object-script state names and, when writing, two questions
// about construction jobs. A save builds the write context once, a load the
// read context once; writers and readers get them by const reference.
//
// The code page is Windows-1250 when the pack's language is exactly "pl",
// Windows-1252 otherwise; a byte the page leaves undefined stands for the
// code point of its own value (0x81 is U+0081), both ways.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "content/save_codec.h"

namespace vux::world_save {

struct JsonContext {
  // Object-script state names by number: those of the pack a document can
  // hold ("STATE_" and upper-case letters, digits, underscores); a state
  // without one is written as its number.
  std::map<std::int32_t, std::string> state_names;
  // 8-bit text in the pack's code page to UTF-8.
  std::function<std::string(std::string_view)> decode_text;
  // The catalog key of a definition index; "" outside the list.
  std::function<std::string(int)> building_name;
  std::function<std::string(int)> beer_name;
  std::function<std::string(int)> event_name;
  // Whether the building with that id has an unfinished construction
  // (demolition) job; filled by the save writer from the running World.
  std::function<bool(int)> is_being_built;
  std::function<bool(int)> is_being_demolished;
};

// The most members each section of an object record held in the records
// written before, by the section's name: a writer of many records makes each
// section with that much room (a section made too small is copied whole as it
// grows, one made too large carries its spare room to the document's end).
// Only the room of the values follows from it, never what they hold.
using SectionRooms = std::map<std::string, std::size_t, std::less<>>;

struct ReadContext {
  std::map<std::int32_t, std::string> state_names;
  // UTF-8 to the pack's code page; false (with the bytes before the first
  // unit without a byte in `out`) when a character has none. "" gives true.
  std::function<bool(std::string_view, std::string&)> encode_text;
  // The index of a catalog key: the position of the first string element
  // equal to it; -1 when absent.
  std::function<int(std::string_view)> building_index;
  std::function<int(std::string_view)> beer_index;
  std::function<int(std::string_view)> event_index;
};

// The write context of a save: `catalog_index` is the pack's
// "catalog/index.json" (its "buildings", "beers" and "events" arrays; a
// missing member or one that is not an array names nothing). The two
// construction questions are left empty for the caller.
JsonContext MakeJsonContext(const formats::SaveOrigin& origin, const nlohmann::json& catalog_index);

// The read context of a load, the inverse operations over the same documents.
// Copies share one reverse code-page table.
ReadContext MakeReadContext(const formats::SaveOrigin& origin, const nlohmann::json& catalog_index);

// The conversion of `decode_text` on its own, for a language code.
std::string DecodeSaveText(std::string_view language, std::string_view bytes);

}  // namespace vux::world_save
