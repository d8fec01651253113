// The script tokenizer over arbitrary text: every call must make progress,
// stay inside the text and return tokens that hold no whitespace or ";"
// unless the token is ";" itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "world/path_tile_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // stops at the first NUL for the tokenizer
  const std::size_t length = std::char_traits<char>::length(text.c_str());
  const std::size_t skipped = vux::path_tile_script::SkipComments(text.c_str());
  if (skipped > length) __builtin_trap();
  std::string token;
  std::size_t at = 0;
  while (at < length) {
    const std::size_t used = vux::path_tile_script::ReadToken(text.c_str() + at, token);
    if (used > length - at) __builtin_trap();
    if (used == 0) break;  // nothing but the end was left
    if (token != ";") {
      for (char c : token) {
        if (c == ';' || vux::path_tile_script::IsSpace(c)) __builtin_trap();
      }
    }
    at += used;
  }
  return 0;
}
