/*
 * Loads the names and ids that object scripts may use, and looks names up in them.
 * LoadScriptProgramVocabulary reads the JSON file from the selected pack and passes its text to
 * ParseScriptIds, which fills the vocabulary in the shared module. States and messages come from
 * the file, functions and values from tables in the engine. A failed load leaves an empty
 * vocabulary and an error text, which ScriptProgramLoad later reports as fatal.
 */
#include "scripting/script_vocabulary.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "json_rows.h"
#include "script_module.h"

namespace vux::script_program {

// The first matching row wins. Rows with a negative id are skipped, so callers can rely on a found
// id being 0 or more and can use -1 for "not found".
const VocabularyEntry* FindEntry(const std::vector<VocabularyEntry>& rows, std::string_view name, bool ignore_case) {
  for (const VocabularyEntry& row : rows) {
    if (row.id < 0) continue;
    if (ignore_case ? ascii::EqualsNoCase(row.name, name) : row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace vux::script_program

namespace vux::object {

using script_program::Vocabulary;
using script_program::VocabularyEntry;

namespace {

constexpr const char* kVocabularyPath = "scripts/object_vocabulary.json";

// Rows are appended as they are read, so a bad row leaves the earlier ones in `rows`;
// ParseScriptIds throws such partial results away.
bool ReadRows(const nlohmann::json& document, const char* key, std::size_t minimum,
              std::vector<VocabularyEntry>& rows, std::string& error) {
  const auto found = document.find(key);
  if (found == document.end() || !found->is_array() || found->size() < minimum) {
    error = std::string(key) + ": expected at least " + std::to_string(minimum) + " entries";
    return false;
  }
  for (const nlohmann::json& row : *found) {
    VocabularyEntry entry;
    if (!script_program::detail::ReadRow(row, entry)) {
      error = std::string(key) + ": expected {id, name} rows";
      return false;
    }
    rows.push_back(std::move(entry));
  }
  return true;
}

bool ParseInto(std::string_view text, Vocabulary& vocabulary, std::string& error) {
  // The last argument turns exceptions off, so broken JSON comes back as a discarded value and is
  // tested below.
  const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = "not valid JSON";
    return false;
  }
  if (!script_program::detail::HasFormat(document, "vux.object_script_vocabulary")) {
    error = "unsupported format/version";
    return false;
  }
  if (!ReadRows(document, "states", 1, vocabulary.states, error)) return false;
  if (!ReadRows(document, "messages", 100, vocabulary.messages, error)) return false;
  vocabulary.functions = script_program::EngineFunctions();
  vocabulary.values = script_program::EngineValues();
  return true;
}

}  // namespace

// All or nothing: the vocabulary is reset at the start and again on failure, so a caller never
// sees half a file.
bool ParseScriptIds(std::string_view text, Vocabulary& vocabulary, std::string& error) {
  vocabulary = Vocabulary{};
  if (!ParseInto(text, vocabulary, error)) {
    vocabulary = Vocabulary{};
    return false;
  }
  error.clear();
  return true;
}

// Returns true even when loading fails; ScriptVocabularyLoaded tells whether the vocabulary is
// usable.
bool LoadScriptProgramVocabulary(const std::u16string& game_directory) {
  detail::ScriptModule& module = detail::Module();
  // Set before anything can fail, and later used by ScriptProgramLoad to find the scripts.
  module.pack_directory = std::filesystem::path(game_directory) / pack_path::Selected();
  const std::filesystem::path file = pack_path::Resolve(module.pack_directory, kVocabularyPath);
  std::string text;
  if (!os::ReadRegularFile(file, os::kDocumentLimit, text, module.error)) {
    // ParseScriptIds is not reached on this path, so entries from an earlier load have to be
    // dropped here.
    module.vocabulary = Vocabulary{};
    module.loaded = false;
  } else {
    module.loaded = ParseScriptIds(text, module.vocabulary, module.error);
  }
  if (!module.loaded) {
    log::Write("object script: %s not usable (%s) - the script parser cannot run", kVocabularyPath,
               module.error.c_str());
  } else {
    const Vocabulary& v = module.vocabulary;
    // The casts match %u, as size_t can be wider than unsigned.
    log::Write("object script: %u states, %u messages, %u functions, %u values loaded",
               static_cast<unsigned>(v.states.size()), static_cast<unsigned>(v.messages.size()),
               static_cast<unsigned>(v.functions.size()), static_cast<unsigned>(v.values.size()));
  }
  return true;
}

bool ScriptVocabularyLoaded() { return detail::Module().loaded; }
const std::string& ScriptVocabularyError() { return detail::Module().error; }
// Refers to the module's own vocabulary, so a later load changes what the caller sees.
const Vocabulary& ScriptVocabulary() { return detail::Module().vocabulary; }

}  // namespace vux::object
