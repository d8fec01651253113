#pragma once
// The names an object script may use. States and messages come from the
// pack's "scripts/object_vocabulary.json" (written by the converter); engine
// functions and engine values are built into the engine, and their ids are
// the numbering every object kind answers CallFunction, GetValue and SetValue in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vux::script_program {

struct VocabularyEntry {
  std::int32_t id = 0;
  std::string name;
};

// A row with a negative id counts as absent in every lookup.
struct Vocabulary {
  std::vector<VocabularyEntry> states;     // exact names
  std::vector<VocabularyEntry> messages;   // exact names
  std::vector<VocabularyEntry> functions;  // names without ASCII case
  std::vector<VocabularyEntry> values;     // names without ASCII case
};

// The built-in tables: 179 functions (ids 0 to 180; "FnMove2SeaEntry" and
// "Move2SeaEntryPoint" are both 139) and 223 values (ids 0 to 271).
const std::vector<VocabularyEntry>& EngineFunctions();
const std::vector<VocabularyEntry>& EngineValues();

// The first row named `name`, or null. `ignore_case` compares without ASCII case.
const VocabularyEntry* FindEntry(const std::vector<VocabularyEntry>& rows, std::string_view name, bool ignore_case);

}  // namespace vux::script_program

namespace vux::object {

// Parses the vocabulary document: a JSON object with "format"
// "vux.object_script_vocabulary", "version" 1, "states" (at least 1 row) and
// "messages" (at least 100 rows), each row {"id": integer, "name": non-empty
// string}; then adds the built-in tables. On failure the vocabulary is empty
// (all four lists) and `error` is one of "not valid JSON", "unsupported
// format/version", "<key>: expected at least <n> entries", "<key>: expected
// {id, name} rows". On success `error` is cleared.
bool ParseScriptIds(std::string_view text, script_program::Vocabulary& vocabulary, std::string& error);

// Reads "scripts/object_vocabulary.json" of the selected pack under
// `game_directory` (mod layer honoured) into the process-wide vocabulary and
// logs either "object script: %u states, %u messages, %u functions, %u values
// loaded" or "object script: scripts/object_vocabulary.json not usable (%s) -
// the script parser cannot run" ("file not found" when it cannot be opened).
// Always returns true: a missing vocabulary stops the game only when the
// first object script is loaded.
bool LoadScriptProgramVocabulary(const std::u16string& game_directory);

// The process-wide state LoadScriptProgramVocabulary leaves.
bool ScriptVocabularyLoaded();
const std::string& ScriptVocabularyError();  // "not loaded" before any load
const script_program::Vocabulary& ScriptVocabulary();

}  // namespace vux::object
