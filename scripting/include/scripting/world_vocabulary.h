#pragma once
// The names a world script may use: messages from the pack's
// "scripts/world_vocabulary.json" (exactly 108 rows), 9 engine functions and
// 35 world values built in, and per world the catalog's beers and desire slots.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/script_vocabulary.h"

namespace vux::tables {
struct WorldParams;
}

namespace vux::world_script_parse {

using script_program::VocabularyEntry;

// A row with a negative id counts as absent in every lookup.
struct Vocabulary {
  std::vector<VocabularyEntry> messages;      // exact names
  std::vector<VocabularyEntry> functions;     // names without ASCII case
  std::vector<VocabularyEntry> values;        // names without ASCII case
  std::vector<VocabularyEntry> beers;         // names without ASCII case; per world
  std::vector<VocabularyEntry> desire_slots;  // exact names; per world
};

// PauseGame 0 ... NoLitter 8, in id order.
const std::vector<VocabularyEntry>& EngineFunctions();
// GuestCount 185 first, PlayerCash 238 last.
const std::vector<VocabularyEntry>& EngineValues();

}  // namespace vux::world_script_parse

namespace vux::world {

// Parses the document ("format" "vux.world_script_vocabulary", "version" 1,
// "messages" exactly 108 {id, name} rows) and adds the built-in lists (beers
// and desire slots stay empty). On failure every list is empty and `error`
// is "not valid JSON", "unsupported format/version" or "incomplete or invalid
// vocabulary tables"; on success `error` is cleared.
bool ParseWorldScriptIds(std::string_view text, world_script_parse::Vocabulary& vocabulary, std::string& error);

// Reads "scripts/world_vocabulary.json" of the selected pack under
// `game_directory` (mod layer honoured) into the process-wide vocabulary and
// logs "world script parser: vocabulary loaded" or "world script parser:
// vocabulary unavailable (<error>)". Always returns true.
bool LoadWorldScriptVocabulary(const std::u16string& game_directory);
bool WorldScriptVocabularyLoaded();
const std::string& WorldScriptVocabularyError();
const world_script_parse::Vocabulary& WorldScriptVocabulary();
// The selected pack's directory that world scripts are read from (set by
// LoadWorldScriptVocabulary; empty before).
const std::filesystem::path& WorldScriptPackRoot();

// Appends {slot id, script name} for every desire slot of the catalog whose
// script name is not empty, in catalog order.
void AddCatalogModifiers(const tables::WorldParams& params, world_script_parse::Vocabulary& vocabulary);

}  // namespace vux::world
