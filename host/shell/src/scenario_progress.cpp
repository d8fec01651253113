/*
 * Keeps scenario progress as a table of kWords small flag words and converts it to and from saved
 * forms. FromRules builds a fresh table, ParseProgressJson and ParseSpBin fill one from saved
 * bytes, and ProgressJson writes the text that ParseProgressJson reads back. Both parsers check
 * the entire input before they touch the caller's table, so a false result leaves it as it was.
 * SelectionAfterLoad picks the scenario to offer, and Complete records a finished one and opens
 * the next.
 */
#include "host/scenario_progress.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "content/scenario_load.h"

namespace vux::game::scenario_progress {
namespace {

bool InTable(std::int64_t index) { return index >= 0 && index < kWords; }

// Accepts whole numbers from 0 to 15, so just the low four flag bits; 3.0 is a float to the JSON
// library and fails.
bool IsWordValue(const nlohmann::json& value) {
  if (!value.is_number_integer()) return false;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= 15;
  const std::int64_t number = value.get<std::int64_t>();
  return number >= 0 && number <= 15;
}

// A missing version gives 0 and an unusable one -1. Unsigned values above 1 are turned away before
// the signed conversion, which could not hold the largest of them.
std::int64_t VersionOf(const nlohmann::json& document) {
  const auto found = document.find("version");
  if (found == document.end()) return 0;
  if (!found->is_number_integer()) return -1;
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > 1) return -1;
  return found->get<std::int64_t>();
}

}  // namespace

std::int32_t Word(const Words& words, std::int64_t index) {
  return InTable(index) ? words[static_cast<std::size_t>(index)] : 0;
}

void SetWord(Words& words, std::int64_t index, std::int32_t value) {
  if (InTable(index)) words[static_cast<std::size_t>(index)] = value;
}

Words FromRules(const scenario_load::Campaign& campaign) {
  Words words;
  words.fill(kLocked);
  for (const std::int32_t index : campaign.initially_available) SetWord(words, index, kAvailable);
  // Runs after the loop above, so an index in both lists ends as kAlwaysAvailable.
  for (const std::int32_t index : campaign.always_available) SetWord(words, index, kAlwaysAvailable);
  return words;
}

bool ParseProgressJson(std::string_view bytes, Words& words) {
  // With exceptions turned off, malformed text gives a discarded value, which then fails the
  // object test.
  const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!document.is_object()) return false;
  const auto format = document.find("format");
  if (format == document.end() || !format->is_string() || format->get<std::string>() != "vux.progress") return false;
  if (VersionOf(document) != 1) return false;
  const auto scenarios = document.find("scenarios");
  if (scenarios == document.end() || !scenarios->is_array() || scenarios->size() != kWords) return false;
  if (!std::all_of(scenarios->begin(), scenarios->end(), IsWordValue)) return false;
  for (std::size_t i = 0; i < kWords; ++i) words[i] = (*scenarios)[i].get<std::int32_t>();
  return true;
}

bool ParseSpBin(std::string_view bytes, Words& words) {
  if (bytes.size() != kWords * 4) return false;
  Words read{};
  for (std::size_t i = 0; i < kWords; ++i) {
    std::uint32_t value = 0;
    // Little-endian: bytes 05 00 00 00 give 5. The cast to uint8_t keeps a signed char from
    // turning negative.
    for (std::size_t b = 0; b < 4; ++b) value |= std::uint32_t{static_cast<std::uint8_t>(bytes[i * 4 + b])} << (8 * b);
    if (value > 15) return false;
    read[i] = static_cast<std::int32_t>(value);
  }
  words = read;
  return true;
}

std::string ProgressJson(const Words& words) {
  nlohmann::ordered_json document;
  document["format"] = "vux.progress";
  document["scenarios"] = nlohmann::ordered_json::array();
  for (const std::int32_t word : words) document["scenarios"].push_back(word);
  document["version"] = 1;
  return document.dump(2) + "\n";
}

// Offers the entry after the highest completed one, gaps ignored: with 5 entries and 0 and 2
// completed it gives 3. With entry 4 completed, 5 is clamped to 4; an empty campaign gives 0.
std::int32_t SelectionAfterLoad(const Words& words, std::size_t campaign_entries, bool sandbox) {
  if (sandbox) return 0;
  std::int32_t next = 0;
  const std::size_t limit = std::min<std::size_t>(campaign_entries, kWords);
  for (std::size_t i = 0; i < limit; ++i) {
    if ((words[i] & kCompleted) != 0) next = static_cast<std::int32_t>(i) + 1;
  }
  const std::int64_t last = static_cast<std::int64_t>(campaign_entries) - 1;
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(last, next)));
}

void Complete(Words& words, std::int32_t selected, std::size_t campaign_entries) {
  if (!InTable(selected)) return;
  SetWord(words, selected, Word(words, selected) | kCompleted);
  const std::int64_t next = std::int64_t{selected} + 1;
  // A next word that is already completed or always available is left alone, so replaying an old
  // scenario takes nothing away from it.
  if (next < static_cast<std::int64_t>(campaign_entries) && InTable(next) &&
      (Word(words, next) & (kAlwaysAvailable | kCompleted)) == 0) {
    SetWord(words, next, kAvailable);
  }
}

Words UnlockAll(std::size_t campaign_entries, bool sandbox) {
  Words words;
  words.fill(kLocked);
  const std::size_t limit = std::min<std::size_t>(campaign_entries, kWords);
  for (std::size_t i = 0; i < limit; ++i) words[i] = sandbox ? kCompleted : kAvailable;
  if (!sandbox) {
    // With a single entry both assignments hit word 0, so word 1 stays locked.
    words[campaign_entries == 1 ? 0 : 1] = kAlwaysAvailable;
    words[0] = kAlwaysAvailable;
  }
  return words;
}

std::vector<std::u16string> ScenarioKeys(std::size_t campaign_entries, std::size_t sandbox_entries) {
  std::vector<std::string> keys;
  for (std::size_t i = 1; i <= campaign_entries; ++i) keys.push_back("Scenario" + std::to_string(i));
  for (std::size_t j = 1; j <= sandbox_entries; ++j) keys.push_back("SandScenario" + std::to_string(j));
  // Sorted as text, not by number: Scenario10 comes before Scenario2, and the SandScenario keys
  // come before both.
  std::sort(keys.begin(), keys.end());
  std::vector<std::u16string> wide;
  for (const std::string& key : keys) wide.emplace_back(key.begin(), key.end());
  return wide;
}

}  // namespace vux::game::scenario_progress
