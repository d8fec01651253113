#pragma once
// The script state and message names of Mirtavale's executable. The game
// keeps them as one run of 8-byte {id, name address} records at 4-byte
// aligned addresses: the states, then the messages numbered 0, 1, 2, ... by
// their position. The run is found by its shape alone.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::convert {

class PeFile;

struct ScriptName {
  std::int32_t id = 0;
  std::string name;
};

struct ScriptTables {
  std::vector<ScriptName> states;    // named records, in table order
  std::vector<ScriptName> messages;  // named records, in table order
};

inline constexpr int kScriptMessageCount = 108;
inline constexpr int kScriptStateCount = 135;

// Finds the one run of records whose tail restarts at id 0 with at least 64
// named states and 64 named messages, and checks the counts the script
// engines are built for: 108 messages, and 135 states (134 are accepted and
// every state id of 64 or more is raised by 1). Names are 1 to 96 characters
// of A-Z, a-z, 0-9 and '_'. Scans in time linear in the size of the sections.
// Both vectors are emptied first and stay empty on failure. Errors:
//   "no state and message tables ({id, name} records, the messages numbered by index)"
//   "the state and message tables are not unique"
//   "the scripts need 108 messages, found <n>"
//   "the engine numbers 135 states, found <n>"
bool ExtractScriptVocabulary(const PeFile& pe, ScriptTables& tables, std::string& error);

}  // namespace vux::convert
