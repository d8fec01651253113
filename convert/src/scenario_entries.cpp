/*
 * Gives the scenario rules typed lookups by key over a parsed script and remembers which entries
 * were used. The constructor parses the text once, and the typed lookups all go through Find,
 * which sets the read flag at the entry's index. UnreadKeys reports the entries whose flag is
 * still unset, so it is meaningful only after the lookups are done.
 */
#include "scenario_entries.h"

#include <cmath>

#include "base/ascii.h"

namespace vux::convert {

std::string NormalizeSourcePath(std::string_view path) {
  std::string out = ascii::ToLower(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string ScenarioSourceName(int number, bool sandbox) {
  return (sandbox ? "SandScenario" : "Scenario") + std::to_string(number);
}

ScenarioEntries::ScenarioEntries(std::string_view text)
    : entries_(pis::ParseEntries(text.data(), static_cast<int>(text.size()))), read_(entries_.size(), false) {}

const pis::Entry* ScenarioEntries::Find(std::string_view key) {
  // Searching from the end lets the last duplicate win. Earlier duplicates stay unread and are
  // reported by UnreadKeys.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (ascii::EqualsNoCase(entries_[i].key, key)) {
      read_[i] = true;
      return &entries_[i];
    }
  }
  return nullptr;
}

std::string ScenarioEntries::String(std::string_view key) {
  const pis::Entry* entry = Find(key);
  // An entry of another kind has already been marked as read by Find, so it is not reported as
  // ignored.
  if (entry == nullptr || entry->type != pis::kString) return {};
  if (entry->text.empty()) throw ScenarioError("empty scenario string: " + std::string(key));
  return entry->text;
}

std::string ScenarioEntries::RequiredString(std::string_view key) {
  std::string text = String(key);
  if (text.empty()) throw ScenarioError("missing scenario string: " + std::string(key));
  return text;
}

void ScenarioEntries::RequireNumber(std::string_view key) {
  const pis::Entry* entry = Find(key);
  if (entry == nullptr || entry->type != pis::kNumber || !entry->has_number || !std::isfinite(entry->number)) {
    throw ScenarioError("missing scenario number: " + std::string(key));
  }
}

std::int32_t ScenarioEntries::Int(std::string_view key) {
  const pis::Entry* entry = Find(key);
  if (entry == nullptr || entry->type != pis::kNumber || !entry->has_number) return 0;
  const double value = std::trunc(static_cast<double>(entry->number));
  // The negated form also rejects NaN, for which both comparisons are false.
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
    throw ScenarioError("out-of-range scenario number: " + std::string(key));
  }
  return static_cast<std::int32_t>(value);
}

std::vector<std::string> ScenarioEntries::UnreadKeys() const {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!read_[i]) keys.push_back(entries_[i].key);
  }
  return keys;
}

}  // namespace vux::convert
