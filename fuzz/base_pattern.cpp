// The validator's fast matcher for simple patterns against std::regex_search:
// the input is the pattern, a NUL byte, then the text. Any disagreement traps.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "../base/src/simple_regex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos || split > 200) return 0;
  const std::string pattern(input.substr(0, split));
  const std::string text(input.substr(split + 1));
  if (!vux::json_schema::detail::RegexNumbersFit(pattern)) return 0;
  std::regex reference;
  try {
    reference = std::regex(pattern, std::regex::ECMAScript | std::regex_constants::__polynomial);
  } catch (const std::regex_error&) {
    return 0;
  }
  const auto fast = vux::json_schema::detail::SimpleRegex::Compile(pattern);
  if (fast && fast->Search(text) != std::regex_search(text, reference)) __builtin_trap();
  return 0;
}
