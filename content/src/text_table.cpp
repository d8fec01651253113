/*
 * Maps text keys to UTF-16 values without regard to letter case, and reads the language files that
 * supply the entries. Parse and FromEntries fill an entry list plus a ring of slots holding entry
 * indices; MakeTable joins a primary and a fallback list that way, then has IndexFoldedKeys build
 * the sorted hashes that Lookup and FindKey use as a shortcut. Lookup walks the slots and so sees
 * only entries that got one, while FindKey searches the whole entry list. On the language side,
 * Select settles which language has a file and LoadPack reads a file into entries.
 */
#include "content/text_table.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/codepage.h"
#include "base/pack_path.h"
#include "content_registry.h"
#include "pack_file.h"

namespace vux::text {
namespace {

// Gives the new entry the first free slot from its hash on (when there is
// one) and appends it either way.
void Insert(Parsed& parsed, Entry entry, unsigned slot_count) {
  const auto index = static_cast<std::int32_t>(parsed.entries.size());
  const unsigned start = HashKey(entry.key.c_str()) % slot_count;
  // The walk wraps at the end: with 10 slots and start 8 it visits 8, 9, 0, 1 and so on. Of two
  // entries with the same key, the earlier gets the slot nearer the start.
  for (unsigned step = 0; step < slot_count; ++step) {
    std::int32_t& slot = parsed.slots[(start + step) % slot_count];
    if (slot == -1) {
      slot = index;
      ++parsed.count;
      break;
    }
  }
  // When the slots are full the entry is stored but not counted, so FindKey can return it and
  // Lookup cannot.
  parsed.entries.push_back(std::move(entry));
}

}  // namespace

// Multiplies by 5 and adds the next byte, modulo 2^32: "ab" gives 97 * 5 + 98 = 583. The cast to
// signed char makes bytes from 128 up count as negative whatever the platform's plain char is.
// Insert and Lookup must share this hash, or their walks would start at different slots.
std::uint32_t HashKey(const char* key) {
  std::uint32_t h = 0;
  for (const char* p = key; *p != '\0'; ++p) {
    h = h * 5u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
  }
  return h;
}

Parsed FromEntries(std::span<const Entry> entries, unsigned slot_count, std::size_t max_entries) {
  Parsed parsed;
  // Insert takes a remainder by slot_count, so zero has to leave before it; the result then has no
  // entries either.
  if (slot_count == 0) return parsed;
  parsed.slots.assign(slot_count, -1);
  for (const Entry& entry : entries) {
    if (parsed.entries.size() >= max_entries) break;
    Insert(parsed, entry, slot_count);
  }
  return parsed;
}

void Append(Parsed& parsed, std::span<const Entry> fallback, unsigned slot_count, std::size_t max_entries) {
  if (slot_count == 0 || fallback.empty()) return;
  if (parsed.slots.size() != slot_count) parsed.slots.resize(slot_count, -1);
  // Folded keys present so far: membership only, never iterated.
  std::unordered_set<std::string> present;
  for (const Entry& e : parsed.entries) present.insert(ascii::ToLower(e.key));
  for (const Entry& entry : fallback) {
    if (parsed.entries.size() >= max_entries) break;
    // The set refuses a key it already holds, so a primary entry beats a fallback one, and of two
    // fallback entries that differ only in case the first wins.
    if (!present.insert(ascii::ToLower(entry.key)).second) continue;
    Insert(parsed, entry, slot_count);
  }
}

// Folds A to Z to lower case before mixing, so "Beer" and "BEER" hash alike. Different keys can
// share a hash too, so a match still needs a comparison of the keys.
std::uint32_t FoldedKeyHash(std::string_view key) {
  std::uint32_t h = 2166136261u;
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    h = (h ^ (byte >= 'A' && byte <= 'Z' ? byte + 32u : byte)) * 16777619u;
  }
  return h;
}

void IndexFoldedKeys(Table& table) {
  table.folded_keys.clear();
  // Goes through the slots, not the entries: Lookup can only reach entries with a slot, and this
  // list is its test for absent keys. Both lists are stale once entries or slots change, until
  // this runs again.
  for (const std::int32_t index : table.slots) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.entries.size()) continue;
    table.folded_keys.push_back(FoldedKeyHash(table.entries[static_cast<std::size_t>(index)].key));
  }
  std::sort(table.folded_keys.begin(), table.folded_keys.end());
  table.folded_entries.clear();
  table.folded_entries.reserve(table.entries.size());
  for (std::size_t i = 0; i < table.entries.size(); ++i)
    table.folded_entries.emplace_back(FoldedKeyHash(table.entries[i].key), static_cast<std::int32_t>(i));
  // Equal hashes keep the entries' order, so the first match is the first entry.
  std::sort(table.folded_entries.begin(), table.folded_entries.end());
  table.folded_index = true;
}

Table MakeTable(std::string name, unsigned slot_count, std::span<const Entry> primary, std::span<const Entry> fallback) {
  Parsed parsed = FromEntries(primary, slot_count, kMaxEntries);
  Append(parsed, fallback, slot_count, kMaxEntries);
  Table table;
  table.entries = std::move(parsed.entries);
  table.slots = std::move(parsed.slots);
  // Taken from the slots themselves, because Lookup gives up when the two sizes differ.
  table.slot_count = static_cast<std::uint32_t>(table.slots.size());
  table.count = parsed.count;
  table.name = std::move(name);
  IndexFoldedKeys(table);
  return table;
}

std::int32_t Table::FindKey(const char* key) const {
  if (key == nullptr) return -1;
  if (folded_index) {
    const std::string_view wanted(key);
    const std::uint32_t hash = FoldedKeyHash(wanted);
    // The -1 sorts before any real index, so the search lands on the first pair with this hash.
    auto at = std::lower_bound(folded_entries.begin(), folded_entries.end(), std::pair{hash, std::int32_t{-1}});
    for (; at != folded_entries.end() && at->first == hash; ++at) {
      if (ascii::EqualsNoCase(entries[static_cast<std::size_t>(at->second)].key, wanted)) return at->second;
    }
    return -1;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (ascii::EqualsNoCase(entries[i].key, key)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

const char16_t* Table::Lookup(const char* key, const char16_t* fallback) const {
  if (key == nullptr || slot_count == 0 || slots.size() != slot_count) return fallback;
  const std::string_view wanted(key);
  // A hash missing from the list proves that no slot holds the key, which spares an absent key the
  // walk over all slots.
  if (folded_index && !std::binary_search(folded_keys.begin(), folded_keys.end(), FoldedKeyHash(wanted))) return fallback;
  // With 10 slots "a" (97) starts at slot 7 and "A" (65) at slot 5, so asking for "A" finds an
  // entry "a" two steps on.
  const unsigned start = HashKey(key) % slot_count;
  // Case-sensitive hash, case-blind comparison: a key in another letter case is
  // found further along, so empty slots do not end the walk.
  for (unsigned step = 0; step < slot_count; ++step) {
    const std::int32_t index = slots[(start + step) % slot_count];
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) continue;
    if (ascii::EqualsNoCase(entries[static_cast<std::size_t>(index)].key, wanted)) {
      // Points into the entry's own string, so it is good only while that entry stays unchanged.
      return entries[static_cast<std::size_t>(index)].value.c_str();
    }
  }
  return fallback;
}

std::string Narrow(const char16_t* text, std::size_t count) {
  std::size_t n = 0;
  bool plain = true;
  while (n < count && text[n] != u'\0') {
    if (text[n] >= 128) plain = false;
    ++n;
  }
  if (!plain) return code_page::Narrow(std::u16string_view(text, n));
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(text[i]);
  return out;
}

// Takes quoted strings in pairs, key then value, and skips whatever stands between them. There are
// no escapes: the next quote ends a string, and an unclosed last string runs to the end of the
// text. Repeated keys are all kept.
Parsed Parse(const char16_t* text, int length, unsigned slot_count, std::size_t max_entries) {
  Parsed parsed;
  if (text == nullptr || length <= 1 || slot_count == 0) return parsed;
  parsed.slots.assign(slot_count, -1);
  const auto end = static_cast<std::size_t>(length);
  std::size_t pos = 1;  // behind the byte-order mark
  // Next quoted string: [begin, stop) inside the quotes; false at the end.
  auto next_string = [&](std::size_t& begin, std::size_t& stop) {
    while (pos < end && text[pos] != u'"') ++pos;
    if (pos >= end) return false;
    begin = ++pos;
    while (pos < end && text[pos] != u'"') ++pos;
    stop = pos;
    if (pos < end) ++pos;  // behind the closing quote
    return true;
  };
  while (parsed.entries.size() < max_entries) {
    std::size_t key_begin = 0, key_end = 0, value_begin = 0, value_end = 0;
    // A key with no value after it is dropped.
    if (!next_string(key_begin, key_end) || !next_string(value_begin, value_end)) break;
    Entry entry;
    entry.key = Narrow(text + key_begin, key_end - key_begin);
    std::size_t value_length = 0;
    while (value_begin + value_length < value_end && text[value_begin + value_length] != u'\0') ++value_length;
    entry.value.assign(text + value_begin, value_length);
    Insert(parsed, std::move(entry), slot_count);
  }
  return parsed;
}

}  // namespace vux::text

namespace vux::text_load {
namespace {

constexpr const char* kCodes[kLanguageCount] = {"en", "fr", "it", "de", "es", "pl"};

bool HasTable(const std::filesystem::path& pack_dir, const char* code) {
  std::error_code ec;
  return std::filesystem::is_regular_file(pack_path::Resolve(pack_dir, PackPath(code)), ec);
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

const char* LanguageCode(unsigned index) { return kCodes[index < kLanguageCount ? index : 0]; }

std::string PackPath(std::string_view name) { return "text/" + std::string(name) + ".json"; }

// Accepts two or three lower-case letters, then groups of a hyphen and two to eight letters or
// digits: "en" and "pt-BR" pass, "EN", "en-" and "../en" do not. LoadPack relies on this before it
// makes a path from the name.
bool IsLanguageTag(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && IsLower(name[i])) ++i;
  if (i < 2 || i > 3) return false;
  while (i < name.size()) {
    if (name[i] != '-') return false;
    std::size_t n = 0;
    ++i;
    while (i < name.size() && ascii::IsAlnum(name[i])) ++i, ++n;
    if (n < 2 || n > 8) return false;
  }
  return true;
}

std::string PackLanguage(const std::filesystem::path& pack_dir) {
  nlohmann::json doc;
  std::string error;
  if (!pack_file::ReadJson(pack_dir / "pack.json", doc, error) || !doc.is_object()) return {};
  const auto it = doc.find("language");
  if (it == doc.end() || !it->is_string()) return {};
  // Only compared with the six codes by the language selection; never a path.
  return it->get<std::string>();
}

bool LanguageSelection::Select(const std::filesystem::path& pack_dir, unsigned& language, std::string& notice,
                               std::string& error, std::string_view pack_language) {
  notice.clear();
  error.clear();
  const char* wanted = LanguageCode(language);
  if (HasTable(pack_dir, wanted)) return true;

  std::vector<unsigned> order;
  if (pack_language.size() == 2) {
    for (unsigned i = 0; i < kLanguageCount; ++i) {
      if (pack_language == kCodes[i]) order.push_back(i);
    }
  }
  for (unsigned i = 0; i < kLanguageCount; ++i) {
    // The pack's own language goes first and is not repeated: "de" gives 3, 0, 1, 2, 4, 5. Without
    // a known one the order is simply 0 to 5.
    if (order.empty() || order.front() != i) order.push_back(i);
  }
  for (const unsigned candidate : order) {
    if (!HasTable(pack_dir, kCodes[candidate])) continue;
    language = candidate;
    // One notice for the life of this object; later substitutions still change the language, but
    // silently.
    if (!notified_) {
      notice = std::string("The selected language (") + wanted + ") was not imported from your copy of Mirta Vale. Using " +
               kCodes[candidate] + " instead.";
      notified_ = true;
    }
    return true;
  }
  error = "No imported language tables in " + pack_dir.string() + ". Import the game data again";
  return false;
}

// Replaces a unit from 128 up by its code page byte, kept as one 16-bit unit, so the length does
// not change. Units without such a byte stay as they are.
std::u16string EngineValue(std::u16string_view text, bool polish) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    unsigned char byte = 0;
    if (unit >= 128 && code_pages::ByteOf(polish, unit, byte)) unit = byte;
  }
  return out;
}

bool LoadPack(const std::filesystem::path& pack_dir, std::string_view name, std::vector<text::Entry>& entries,
              std::string& error) {
  entries.clear();
  if (!IsLanguageTag(name)) {
    error = "text language \"" + std::string(name) + "\" is not a language tag";
    return false;
  }
  const std::filesystem::path path = pack_path::Resolve(pack_dir, PackPath(name));
  std::error_code ec;
  // A language without a file is no error: the caller gets true and an empty list.
  if (!std::filesystem::exists(path, ec)) return true;
  try {
    const nlohmann::json doc = content_detail::ReadSchemaDocument(content_detail::ContentRegistry(), path, "vux.text");
    const bool polish = name == "pl";
    // Filled apart from the caller's list, which receives the entries only after the last one has
    // been read.
    std::vector<text::Entry> read;
    const nlohmann::json& items = doc.at("entries");
    read.reserve(items.size());
    for (const nlohmann::json& item : items) {
      text::Entry entry;
      entry.key = item.at(0).get<std::string>();
      for (const char c : entry.key) {
        if (static_cast<unsigned char>(c) >= 128) throw std::runtime_error("key " + entry.key + " is not ASCII");
      }
      entry.value = EngineValue(code_page::Utf8ToUtf16(item.at(1).get<std::string>()), polish);
      read.push_back(std::move(entry));
    }
    entries = std::move(read);
    return true;
  } catch (const std::exception& e) {
    entries.clear();
    error = pack_file::Describe(path, e);
    return false;
  }
}

}  // namespace vux::text_load
