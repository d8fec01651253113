#pragma once
// Text tables: one document "text/<code>.json" per language, the choice of a
// language the pack can serve, and the in-memory table with its hashed lookup
// (keys compared without ASCII case, values in UTF-16).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vux::text {

// Most entries a table holds; the game's table has kGameSlotCount slots, so
// every entry owns one.
inline constexpr std::size_t kMaxEntries = 4500;
inline constexpr unsigned kGameSlotCount = 6151;

struct Entry {
  std::string key;       // ASCII
  std::u16string value;  // code-page characters stored as their byte values
};

struct Parsed {
  std::vector<Entry> entries;        // insertion order
  std::vector<std::int32_t> slots;   // -1 empty, else an entry index
  std::int32_t count = 0;            // entries that own a slot
};

struct Table {
  std::vector<Entry> entries;
  std::vector<std::int32_t> slots;
  std::uint32_t slot_count = 0;
  std::int32_t count = 0;
  std::string name;  // the table's pack path
  // Sorted case-folded hashes of the keys that own a slot. A lookup whose key
  // is not among them ends at once instead of walking every slot (game texts
  // look up plain names that are no keys). Empty and off for a table built by
  // hand: the walk alone decides.
  std::vector<std::uint32_t> folded_keys;
  // Every entry's case-folded key hash with its index, sorted: FindKey
  // compares only the entries of the key's hash. Filled and used with
  // `folded_keys`.
  std::vector<std::pair<std::uint32_t, std::int32_t>> folded_entries;
  bool folded_index = false;

  // Index of the first entry whose key equals `key` ignoring ASCII case; -1.
  std::int32_t FindKey(const char* key) const;
  // The value of `key`, or `fallback` when the table has none. The pointer
  // lives as long as the table.
  const char16_t* Lookup(const char* key, const char16_t* fallback) const;
};

// FNV-1a over the key's bytes folded to lower case (ASCII).
std::uint32_t FoldedKeyHash(std::string_view key);
// Fills `folded_keys` from the slotted entries and `folded_entries` from all
// of them, and turns the index on.
void IndexFoldedKeys(Table& table);
// h = h * 5 + c over the key's bytes read as signed, wrapping at 32 bits.
std::uint32_t HashKey(const char* key);
Parsed FromEntries(std::span<const Entry> entries, unsigned slot_count, std::size_t max_entries);
// Adds the fallback entries whose keys the table lacks (ignoring ASCII case).
void Append(Parsed& parsed, std::span<const Entry> fallback, unsigned slot_count, std::size_t max_entries);
Table MakeTable(std::string name, unsigned slot_count, std::span<const Entry> primary, std::span<const Entry> fallback);

// Mirtavale's quoted-pair text files: after the byte-order mark, strings in
// double quotes alternate between key and value.
Parsed Parse(const char16_t* text, int length, unsigned slot_count, std::size_t max_entries);
// Units up to `count` or the first NUL; plain bytes when all are ASCII, else
// the lenient Windows-1252 narrowing.
std::string Narrow(const char16_t* text, std::size_t count);

}  // namespace vux::text

namespace vux::text_load {

// Language indices 0 to 5: en, fr, it, de, es, pl; anything else means "en".
inline constexpr unsigned kLanguageCount = 6;
const char* LanguageCode(unsigned index);
// "text/" + name + ".json".
std::string PackPath(std::string_view name);
// True when `name` is a language tag as the text documents write it
// (^[a-z]{2,3}(-[A-Za-z0-9]{2,8})*$): only such names become pack paths.
bool IsLanguageTag(std::string_view name);
// The "language" of the pack's own "pack.json" (no mod layer); empty when the
// file cannot be read, is not a JSON object, or the member is not a string.
std::string PackLanguage(const std::filesystem::path& pack_dir);

// Chooses a language whose table the pack has. Produces at most one notice in
// the object's life.
class LanguageSelection {
 public:
  bool Select(const std::filesystem::path& pack_dir, unsigned& language, std::string& notice, std::string& error,
              std::string_view pack_language);

 private:
  bool notified_ = false;
};

// Units of 128 or more that the code page (Windows-1250 when `polish`, else
// Windows-1252) encodes become that byte's value.
std::u16string EngineValue(std::u16string_view text, bool polish);

// Reads the text document `name` of the pack. A missing document is success
// with no entries; any failure empties `entries` and sets "<path>: <finding>".
bool LoadPack(const std::filesystem::path& pack_dir, std::string_view name, std::vector<text::Entry>& entries,
              std::string& error);

}  // namespace vux::text_load
