// The names under which a world script creates scenery: its
// "Create Scenery <definition> <placement> ... <name> ;" statements.
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "convert/map_decode.h"
#include "script_words.h"

namespace vux::convert {

namespace {

// Whether the token, read as a decimal integer the way atoi reads it (leading
// white space, one sign, digits up to the first other byte, no digits giving
// 0), is 0 or more. Only the sign matters, so long digit runs cannot wrap.
bool ReadsAsNonNegative(std::string_view token) {
  std::size_t at = 0;
  while (at < token.size() && ascii::IsSpace(token[at])) ++at;
  const bool minus = at < token.size() && token[at] == '-';
  if (at < token.size() && (token[at] == '-' || token[at] == '+')) ++at;
  for (; at < token.size() && ascii::IsDigit(token[at]); ++at) {
    if (token[at] != '0') return !minus;
  }
  return true;
}

// Reads the placement after the definition: "random", or x y, then a
// direction when x is 0 or more. Null on success, else the message.
const char* SkipPlacement(ScriptWords& cursor) {
  const std::string_view first = cursor.Next();
  if (ascii::ToLower(first) == "random") return nullptr;
  if (cursor.Next().empty()) return "missing scenery coordinate";
  if (ReadsAsNonNegative(first) && cursor.Next().empty()) return "missing scenery direction";
  return nullptr;
}

// One statement after "Create Scenery"; null on success, else the message.
const char* ReadStatement(ScriptWords& cursor, std::vector<MapPropAlias>& aliases) {
  const std::string_view scenery = cursor.Next();
  if (scenery.empty() || scenery == ";") return "missing scenery definition";
  if (const char* fault = SkipPlacement(cursor)) return fault;
  std::string_view name;
  for (;;) {
    const std::string_view token = cursor.Next();
    if (token.empty()) return "unterminated Create Scenery";
    if (token == ";") break;
    if (token == "Number") {
      if (cursor.Next().empty()) return "missing scenery count";
    } else {
      name = token;
    }
  }
  // Scenery created without a name is never looked up by one.
  if (!name.empty()) aliases.push_back({std::string(name), std::string(scenery)});
  return nullptr;
}

}  // namespace

bool ParseMapPropAliases(std::string_view text, std::vector<MapPropAlias>& aliases, std::string& error) {
  aliases.clear();
  ScriptWords cursor(text);
  for (std::string_view token = cursor.Next(); !token.empty(); token = cursor.Next()) {
    if (token != "Create" || cursor.Next() != "Scenery") continue;
    if (const char* fault = ReadStatement(cursor, aliases)) {
      error = fault;
      return false;
    }
  }
  return true;
}

}  // namespace vux::convert
