/*
 * Holds the game's texts by key and hands them out as wide strings. Create reads the entries of a
 * language from the pack, lets them override the program's own texts, builds one table from both
 * and makes it current. The overloads without a table work on that current one, while the others
 * take any table. SetSources belongs before Create, which asks it for the own texts. A missing
 * table or an unreadable pack goes to game::FatalError, but an unknown key merely gives an empty
 * text.
 */
#include "render/text_table.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/codepage.h"
#include "base/log.h"
#include "base/pack_path.h"
#include "game/fatal_error.h"

namespace vux::ui::text_table {

// Shared answer for texts that are not found, so callers get a terminated string instead of null.
const char16_t kEmptyText[1] = {0};

namespace {

test::CallCounter g_construct{"ui.text-table-construct"};
test::CallCounter g_find_key{"ui.text-table-find-key"};
test::CallCounter g_get_string{"ui.text-table-get-string"};
test::CallCounter g_lookup{"ui.text-lookup"};
test::CallCounter g_lookup_wide{"ui.text-lookup-wide"};

constexpr unsigned kSlots = text::kGameSlotCount;

std::atomic<text::Table*> g_current{nullptr};
Sources g_sources;
std::vector<text::Entry> g_own;


std::vector<text::Entry> ReadPackTexts(const char* language, const std::filesystem::path& pack_dir) {
  std::vector<text::Entry> entries;
  std::string error;
  const std::string name = language != nullptr ? language : "";
  // The reader takes a missing document for an empty one; the game cannot run without its texts.
  if (text_load::IsLanguageTag(name)) {
    const std::filesystem::path path = pack_path::Resolve(pack_dir, text_load::PackPath(name));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
      game::FatalError("Texts: %s: cannot open. Import the game data again", path.string().c_str());
  }
  if (!text_load::LoadPack(pack_dir, name, entries, error))
    game::FatalError("Texts: %s. Import the game data again", error.c_str());
  return entries;
}

// The own texts supply the keys and the default values. Where the pack has the same key, ignoring
// case, the value of its first match replaces the default.
std::vector<text::Entry> OwnTextsFor(const char* language, const std::vector<text::Entry>& pack) {
  std::vector<text::Entry> own;
  if (g_sources.own_texts != nullptr) own = g_sources.own_texts(language != nullptr ? language : "");
  for (text::Entry& entry : own)
    for (const text::Entry& candidate : pack)
      if (ascii::EqualsNoCase(candidate.key, entry.key)) {
        entry.value = candidate.value;
        break;
      }
  return own;
}

const text::Table& Require(const text::Table* table) {
  // The dereference below relies on game::FatalError not returning.
  if (table == nullptr) game::FatalError("Texts: no text table loaded");
  return *table;
}

void FailDrive(const char* why, const std::string& key = {}) {
  log::Write("autotest: FAILED call-drive ui.text-table-find-key: %s", (why + key).c_str());
}

// The key with the case of some letters flipped: bit 1 of the state decides,
// the state shifting right by one per character.
std::string Scrambled(const std::string& key, std::uint32_t state) {
  std::string out = key;
  for (char& c : out) {
    // A letter equal to its lower-case form becomes upper case, and the reverse. State 6 (binary
    // 110) flips the second and third characters if they are letters.
    if ((state & 2u) != 0 && ascii::IsAlpha(c)) c = c == ascii::ToLower(c) ? ascii::ToUpper(c) : ascii::ToLower(c);
    state >>= 1;
  }
  return out;
}

// Looks up every key in scrambled case, then a key meant to be absent and an empty one. The fixed
// starting state makes each run repeat the same scrambles. Only the last loop checks results: each
// own text must be found with the value that OwnTextsFor settled on.
void FindKeyDriver(int rounds) {
  const text::Table* table = Current();
  if (table == nullptr) return FailDrive("no text table loaded");
  std::uint32_t state = 12345u;
  for (int round = 0; round < std::max(rounds, 1); ++round) {
    for (const text::Entry& entry : table->entries) {
      state = state * 1664525u + 1013904223u;
      FindKey(table, Scrambled(entry.key, state).c_str());
    }
    FindKey(table, "NO_SUCH_TEXT_KEY");
    FindKey(table, "");
  }
  for (const text::Entry& own : g_own) {
    const int index = FindKey(table, own.key.c_str());
    if (index < 0) return FailDrive("own text ", own.key + " missing");
    if (table->entries[static_cast<std::size_t>(index)].value != own.value)
      return FailDrive("own text ", own.key + " wrong language or encoding");
  }
}

}  // namespace

void RegisterTextTableDrivers() { test::SetCallDriver("ui.text-table-find-key", FindKeyDriver); }

void SetSources(const Sources& sources) { g_sources = sources; }

text::Table* Create(const char* language) { return Create(language, pack_path::Selected()); }

// The caller owns the new table and gives it back through Destroy. A table that was current before
// is replaced but not deleted, so pointers into it stay valid.
text::Table* Create(const char* language, const std::filesystem::path& pack_dir) {
  g_construct.Count();
  const std::vector<text::Entry> pack = ReadPackTexts(language, pack_dir);
  g_own = OwnTextsFor(language, pack);
  auto* table = new text::Table(
      text::MakeTable(text_load::PackPath(language != nullptr ? language : ""), kSlots, pack, g_own));
  g_current.store(table);
  return table;
}

void Destroy(text::Table* table) {
  text::Table* expected = table;
  // Clears the current table only if it is the one being destroyed. After creating A and then B,
  // destroying A leaves B current.
  g_current.compare_exchange_strong(expected, nullptr);
  delete table;
}

text::Table* Current() { return g_current.load(); }
const std::vector<text::Entry>& OwnTexts() { return g_own; }

int FindKey(const text::Table* table, const char* key) {
  g_find_key.Count();
  return Require(table).FindKey(key != nullptr ? key : "");
}
int FindKey(const char* key) { return FindKey(Current(), key); }

// The returned pointer leads into the table and ends with it. An index outside the entries, such
// as the negative result of a failed FindKey, gives the empty text.
const char16_t* GetString(const text::Table* table, int index) {
  g_get_string.Count();
  const text::Table& t = Require(table);
  if (index < 0 || static_cast<std::size_t>(index) >= t.entries.size()) return kEmptyText;
  return t.entries[static_cast<std::size_t>(index)].value.c_str();
}
const char16_t* GetString(int index) { return GetString(Current(), index); }

const char16_t* Lookup(const text::Table* table, const char* key) {
  // The resolution source is asked first and its text wins over the table. Such an answer is not
  // counted and needs no loaded table.
  if (g_sources.resolution_text != nullptr && key != nullptr) {
    if (const char16_t* text = g_sources.resolution_text(key)) return text;
  }
  g_lookup.Count();
  return Require(table).Lookup(key != nullptr ? key : "", kEmptyText);
}
const char16_t* Lookup(const char* key) { return Lookup(Current(), key); }

// Goes straight to the table, without asking the resolution source that Lookup tries first.
const char16_t* LookupW(const text::Table* table, const char16_t* key) {
  g_lookup_wide.Count();
  // Zero-filled, so a null key is looked up as an empty one.
  char narrow[256] = {};
  if (key != nullptr) code_page::Narrow(key, narrow, sizeof narrow);
  return Require(table).Lookup(narrow, kEmptyText);
}
const char16_t* LookupW(const char16_t* key) { return LookupW(Current(), key); }

}  // namespace vux::ui::text_table
