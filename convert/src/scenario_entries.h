#pragma once
// The entries of one scenario parameter script with the lookups that the
// scenario rules go through. Every lookup marks the entry it finds as read,
// so that what no rule read can be reported. Failures are thrown as
// ScenarioError carrying the message.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "convert/pis.h"

namespace vux::convert {

struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// '\' turned into '/' and A-Z lowered.
std::string NormalizeSourcePath(std::string_view path);

// The installation's folder and file stem of a scenario: "Scenario<n>" or "SandScenario<n>".
std::string ScenarioSourceName(int number, bool sandbox);

class ScenarioEntries {
 public:
  explicit ScenarioEntries(std::string_view text);

  std::size_t size() const { return entries_.size(); }

  // The last entry whose key equals `key` without ASCII case, marked read; null when none.
  const pis::Entry* Find(std::string_view key);
  // The text of a quoted entry; "" when absent or of another kind. A quoted
  // empty text throws "empty scenario string: <key>".
  std::string String(std::string_view key);
  // String, and "" throws "missing scenario string: <key>".
  std::string RequiredString(std::string_view key);
  // Throws "missing scenario number: <key>" unless the entry is a finite number.
  void RequireNumber(std::string_view key);
  // A number entry truncated toward zero; 0 when absent or of another kind.
  // Throws "out-of-range scenario number: <key>" outside 32 bits.
  std::int32_t Int(std::string_view key);

  // Keys of the entries no lookup found, in file order.
  std::vector<std::string> UnreadKeys() const;

 private:
  std::vector<pis::Entry> entries_;
  std::vector<bool> read_;
};

}  // namespace vux::convert
