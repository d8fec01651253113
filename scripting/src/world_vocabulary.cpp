/*
 * Builds the name tables that the world script parser looks words up in. Message names come from a
 * JSON document in the selected pack, while function and value names are compiled in.
 * LoadWorldScriptVocabulary reads the file and hands its text to ParseWorldScriptIds; the tables,
 * pack root, error text and loaded flag stay in one shared WorldModule, which the small accessors
 * read. Desire slot names come from the world parameters through AddCatalogModifiers, and because
 * a parse starts from an empty Vocabulary they must be added after it.
 */
#include "scripting/world_vocabulary.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/file_message.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "content/world_params.h"
#include "json_rows.h"
#include "world_module.h"

namespace vux::world_script_parse {
namespace {

// Keeps the order of the list and does not check for a repeated id or name.
std::vector<VocabularyEntry> Rows(std::initializer_list<std::pair<int, const char*>> rows) {
  std::vector<VocabularyEntry> out;
  for (const auto& [id, name] : rows) out.push_back(VocabularyEntry{id, name});
  return out;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// can be kept.
const std::vector<VocabularyEntry>& EngineFunctions() {
  static const std::vector<VocabularyEntry> rows =
      Rows({{0, "PauseGame"}, {1, "ResumeGame"}, {2, "LockMap"}, {3, "UnlockMap"}, {4, "NoBreakDowns"},
            {5, "AllowBreakDowns"}, {6, "UnlockNextScenario"}, {7, "Debug"}, {8, "NoLitter"}});
  return rows;
}

// The ids have gaps, for example 187 is followed by 189, so a row's position says nothing about
// its id.
const std::vector<VocabularyEntry>& EngineValues() {
  static const std::vector<VocabularyEntry> rows = Rows({
      {185, "GuestCount"},       {186, "BreakdownCount"},  {187, "VandalismCount"},
      {189, "CleanerCount"},     {190, "MechanicCount"},   {191, "SecurityCount"},
      {192, "LifeGuardCount"},   {193, "RepCount"},        {197, "DemoTime"},
      {199, "SandBox"},          {200, "LitterCount"},     {201, "UnHappyLeavers"},
      {202, "ProfitToday"},      {203, "ConstructCount"},  {204, "AllBuildingsOperating"},
      {205, "GuestPartyCount"},  {206, "GuestTottyLevel"}, {207, "GuestBeautyLevel"},
      {208, "DiffConstructCount"}, {209, "BuildTreeExist"}, {214, "GuestsEaten"},
      {215, "GuestsDrowned"},    {216, "FinesCollected"},  {217, "GuestShagCount"},
      {218, "GuestPissedCount"}, {219, "WeatherDayOffset"}, {220, "IncomeToday"},
      {221, "GuestSafetyLevel"}, {222, "BarsBuilt"},       {223, "DisasterDayOffset"},
      {226, "Me"},               {234, "GameTime"},        {236, "ResortRating"},
      {237, "GameDay"},          {238, "PlayerCash"},
  });
  return rows;
}

}  // namespace vux::world_script_parse

namespace vux::world {

using world_script_parse::Vocabulary;

namespace {

constexpr const char* kVocabularyPath = "scripts/world_vocabulary.json";
// The row count must match exactly: a document with 107 or 109 messages is refused.
constexpr std::size_t kMessageRows = 108;

// On failure the vocabulary may hold the messages read before the bad row; ParseWorldScriptIds
// clears it.
bool ParseInto(std::string_view text, Vocabulary& vocabulary, std::string& error) {
  // The last argument turns exceptions off, so malformed text gives a discarded value that the
  // next line tests.
  const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = "not valid JSON";
    return false;
  }
  if (!script_program::detail::HasFormat(document, "vux.world_script_vocabulary")) {
    error = "unsupported format/version";
    return false;
  }
  const auto messages = document.find("messages");
  // Set ahead for the two failure returns below. It is still set when parsing succeeds, which is
  // why the caller clears it.
  error = "incomplete or invalid vocabulary tables";
  if (messages == document.end() || !messages->is_array() || messages->size() != kMessageRows) return false;
  for (const nlohmann::json& row : *messages) {
    script_program::VocabularyEntry entry;
    if (!script_program::detail::ReadRow(row, entry)) return false;
    vocabulary.messages.push_back(std::move(entry));
  }
  vocabulary.functions = world_script_parse::EngineFunctions();
  vocabulary.values = world_script_parse::EngineValues();
  return true;
}

}  // namespace

// The result is all or nothing: a full vocabulary with an empty error, or an empty vocabulary with
// a reason.
bool ParseWorldScriptIds(std::string_view text, Vocabulary& vocabulary, std::string& error) {
  vocabulary = Vocabulary{};
  if (!ParseInto(text, vocabulary, error)) {
    vocabulary = Vocabulary{};
    return false;
  }
  error.clear();
  return true;
}

// Returns true even when the vocabulary could not be loaded; WorldScriptVocabularyLoaded tells the
// outcome.
bool LoadWorldScriptVocabulary(const std::u16string& game_directory) {
  detail::WorldModule& module = detail::Module();
  // Stored before the read, so WorldScriptPackRoot names the current pack after a failed load too.
  module.pack_root = std::filesystem::path(game_directory) / pack_path::Selected();
  const std::filesystem::path file = pack_path::Resolve(module.pack_root, kVocabularyPath);
  std::string text;
  if (!os::ReadRegularFile(file, os::kDocumentLimit, text, module.error)) {
    // A failed read never reaches ParseWorldScriptIds, so tables from an earlier load have to be
    // dropped here.
    module.vocabulary = Vocabulary{};
    module.loaded = false;
  } else {
    module.loaded = ParseWorldScriptIds(text, module.vocabulary, module.error);
    // Parse reasons such as "not valid JSON" do not name the file, so it is joined to them here.
    if (!module.loaded) module.error = file_message::Value(file, module.error);
  }
  if (module.loaded) {
    log::Write("world script parser: vocabulary loaded");
  } else {
    log::Write("world script parser: vocabulary unavailable (%s)", module.error.c_str());
  }
  return true;
}

bool WorldScriptVocabularyLoaded() { return detail::Module().loaded; }
const std::string& WorldScriptVocabularyError() { return detail::Module().error; }
const Vocabulary& WorldScriptVocabulary() { return detail::Module().vocabulary; }
const std::filesystem::path& WorldScriptPackRoot() { return detail::Module().pack_root; }

// Appends without looking for duplicates, so a second call on the same vocabulary repeats the
// slots. Slots with an empty script name are left out.
void AddCatalogModifiers(const tables::WorldParams& params, Vocabulary& vocabulary) {
  for (const tables::DesireSlotDef& slot : params.desire_slots) {
    if (!slot.script_name.empty()) vocabulary.desire_slots.push_back({slot.id, slot.script_name});
  }
}

}  // namespace vux::world
