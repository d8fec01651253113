#pragma once
// The game's current text table: the pack's text document of the language,
// completed by the program's own credit texts where the pack lacks their
// keys. Every user-visible text is looked up here by key. The table pointer is
// read and written atomically; everything else is main-thread only.
#include <filesystem>
#include <string_view>
#include <vector>

#include "content/text_table.h"

namespace vux::ui::text_table {

// The empty text answered for missing keys and for index -1.
extern const char16_t kEmptyText[1];

// What the game shell lends: the program's own texts of a language code, and
// the display texts of the resolution keys (null for other keys). Either may
// be left null.
struct Sources {
  std::vector<text::Entry> (*own_texts)(std::string_view language) = nullptr;
  const char16_t* (*resolution_text)(const char* key) = nullptr;
};
void SetSources(const Sources& sources);

// Reads "text/<language>.json" of the selected pack (or `pack_dir`), builds
// the table (its name the document's pack path, 6151 slots, the pack's
// entries first, then the own texts whose keys it lacks), makes it current
// and returns it. A document that is missing or does not read ends the game
// with "Texts: <message>. Import the game data again".
text::Table* Create(const char* language);
text::Table* Create(const char* language, const std::filesystem::path& pack_dir);
// Clears the current pointer when it is this table, then frees it; null is ignored.
void Destroy(text::Table* table);
text::Table* Current();
// The own texts of the last Create, each with the pack's value where the pack
// has the key (ASCII case ignored).
const std::vector<text::Entry>& OwnTexts();

// The forms without a table use the current one, which must exist.
int FindKey(const text::Table* table, const char* key);
int FindKey(const char* key);
// The entry's value; kEmptyText for -1 or any index the table lacks.
const char16_t* GetString(const text::Table* table, int index);
const char16_t* GetString(int index);
// A resolution key answers with its display text; otherwise the table's
// value, or kEmptyText.
const char16_t* Lookup(const text::Table* table, const char* key);
const char16_t* Lookup(const char* key);
// The key narrowed to Windows-1252 (at most 255 characters); resolution
// texts are not consulted.
const char16_t* LookupW(const text::Table* table, const char16_t* key);
const char16_t* LookupW(const char16_t* key);

// Installs the self-check driver of "ui.text-table-find-key": N rounds of
// looking up every key with letters flipped in case, "NO_SUCH_TEXT_KEY" and
// the empty key, then every own text with its exact value. Failures log
// "autotest: FAILED call-drive ui.text-table-find-key: <why>".
void RegisterTextTableDrivers();

}  // namespace vux::ui::text_table
