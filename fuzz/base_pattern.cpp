// The validator's fast matcher for simple patterns against std::regex_search:
// the input is the pattern, a NUL byte, then the text. Any disagreement traps.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "../base/src/simple_regex.h"

namespace {

// std::regex copies a counted atom once per count, so counts in the millions
// spend a run building the reference. Patterns with larger counts, or more
// counted repeats (which multiply when nested), run through the fast matcher
// alone.
constexpr unsigned long kMaxComparedCount = 16;
constexpr int kMaxComparedRepeats = 2;

std::size_t Digits(std::string_view p, std::size_t at) {
  std::size_t n = 0;
  while (at + n < p.size() && p[at + n] >= '0' && p[at + n] <= '9') ++n;
  return n;
}

bool CountTooLarge(std::string_view p, std::size_t at, std::size_t n) {
  return n > 2 || (n > 0 && std::stoul(std::string(p.substr(at, n))) > kMaxComparedCount);
}

bool SmallCounts(std::string_view p) {
  int repeats = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\') {
      ++i;
      continue;
    }
    if (p[i] != '{') continue;
    const std::size_t low = Digits(p, i + 1);
    if (low == 0) continue;  // a literal brace
    if (++repeats > kMaxComparedRepeats || CountTooLarge(p, i + 1, low)) return false;
    const std::size_t comma = i + 1 + low;
    if (comma < p.size() && p[comma] == ',' && CountTooLarge(p, comma + 1, Digits(p, comma + 1))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos || split > 200) return 0;
  const std::string pattern(input.substr(0, split));
  const std::string text(input.substr(split + 1));
  if (!vux::json_schema::detail::RegexNumbersFit(pattern)) return 0;
  const auto fast = vux::json_schema::detail::SimpleRegex::Compile(pattern);
  if (!SmallCounts(pattern)) {
    if (fast) (void)fast->Search(text);
    return 0;
  }
  std::regex reference;
  try {
    reference = std::regex(pattern, std::regex::ECMAScript | std::regex_constants::__polynomial);
  } catch (const std::regex_error&) {
    return 0;
  }
  if (fast && fast->Search(text) != std::regex_search(text, reference)) __builtin_trap();
  return 0;
}
