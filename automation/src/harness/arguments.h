#pragma once
// Reading numbers from script arguments as the C library would, without its
// undefined overflow.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace vux::test {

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
