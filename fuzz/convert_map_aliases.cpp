// Scenery names of a world script: every alias found is made of whole tokens
// (no blank, no ";"), with a definition and a name, whether the parse ends
// in success or in a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/map_decode.h"

namespace {

bool IsToken(std::string_view t) {
  if (t.empty() || t.front() == '/') return false;
  return t.find_first_of(" \t\r\n;") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 20)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<vux::convert::MapPropAlias> aliases;
  std::string error;
  const bool ok = vux::convert::ParseMapPropAliases(text, aliases, error);
  if (!ok && error.empty()) __builtin_trap();
  for (const auto& alias : aliases) {
    if (!IsToken(alias.name) || !IsToken(alias.scenery)) __builtin_trap();
  }
  return 0;
}
