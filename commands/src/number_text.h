#pragma once
// Whole-text number readers shared by the command, digest and replay readers:
// an int32 is an optional '-' and decimal digits, a uint32 decimal digits only;
// leading zeros are accepted, out-of-range values and trailing text refused.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/ascii.h"

namespace vux::command::detail {

inline std::optional<std::uint64_t> ReadDigits(std::string_view text, std::uint64_t limit) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > limit) return std::nullopt;  // stops before the product can overflow
  }
  return value;
}

inline std::optional<std::uint32_t> ReadUint32(std::string_view text) {
  auto v = ReadDigits(text, 0xFFFFFFFFull);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

inline std::optional<std::int32_t> ReadInt32(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  auto v = ReadDigits(text, negative ? 2147483648ull : 2147483647ull);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*v) : static_cast<std::int64_t>(*v));
}

// Exactly `digits` hexadecimal digits of either case.
inline std::optional<std::uint64_t> ReadHexExact(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int d = ascii::HexValue(c);
    if (d < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(d);
  }
  return value;
}

}  // namespace vux::command::detail
