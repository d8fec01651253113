#pragma once
// Number words of both script languages, read the way the C library's atoi
// and atof read them (leading number, 0 when there is none) but without their
// undefined behaviour on overflow.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace vux::script_program::detail {

// Leading blanks, an optional sign and decimal digits; saturates at the int32 limits.
inline std::int32_t ReadInt(std::string_view word) {
  std::size_t i = 0;
  while (i < word.size() && (word[i] == ' ' || (word[i] >= '\t' && word[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  std::int64_t value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    if (value > (std::int64_t{1} << 32)) value = std::int64_t{1} << 32;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// A double narrowed to float; values beyond the float range become infinities.
inline float ToFloat(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// The leading decimal number of the word as float32.
inline float ReadReal(std::string_view word) {
  const std::string copy(word);
  return ToFloat(std::strtod(copy.c_str(), nullptr));
}

}  // namespace vux::script_program::detail
