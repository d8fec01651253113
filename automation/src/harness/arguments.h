#pragma once
// Reading numbers from script arguments: whole tokens (the strict reading of
// the command families and fixtures), or as the C library would, without its
// undefined overflow.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vux::test {

// True when the whole token is one number of T's range, as std::from_chars
// reads it (integers: an optional '-' for signed T and decimal digits;
// floats: the general form), with no blanks and no '+'; nothing throws and no
// locale is consulted. `out` is changed only on success.
template <class T>
bool WholeNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  T value{};
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return false;
  out = value;
  return true;
}

// The decimal prefix of the text held to the int range (atoi's reading).
inline int IntegerText(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(
      std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The argument at `index` as above; 0 when it is missing.
inline int IntegerArgument(const std::vector<std::string>& args, std::size_t index) {
  return index < args.size() ? IntegerText(args[index]) : 0;
}

}  // namespace vux::test
