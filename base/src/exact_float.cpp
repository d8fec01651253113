#include "base/exact_float.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "base/ascii.h"

namespace vux::json_float {
namespace {

// Rounds a double to float as IEEE-754 does: beyond the float range (past the
// halfway point above FLT_MAX) the result is an infinity.
float ToFloat(double value) {
  constexpr double kOverflow = 3.4028235677973366e38;  // FLT_MAX + half an ulp
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace

double ShortestDouble(float value) {
  // A whole number below 2^23 is its own shortest text, read back exactly:
  // saves are mostly such numbers, and need no text made and read for them.
  if (value > -8388608.0f && value < 8388608.0f && value == static_cast<float>(static_cast<std::int32_t>(value))) {
    return static_cast<double>(value);
  }
  // The shortest text that reads back to the same float, read as the double
  // nearest to it.
  char text[64];
  const auto written = std::to_chars(text, text + sizeof(text), value);
  double parsed = 0.0;
  std::from_chars(text, written.ptr, parsed);
  return parsed;
}

nlohmann::json Number(float value) { return nlohmann::json(ShortestDouble(value)); }

nlohmann::json Bits(std::uint32_t bits) {
  if ((bits & 0x7f800000u) != 0x7f800000u) return Number(std::bit_cast<float>(bits));
  char text[16];
  std::snprintf(text, sizeof(text), "f32:%08x", static_cast<unsigned>(bits));
  return nlohmann::json(std::string(text));
}

std::optional<std::uint32_t> ParseBits(const nlohmann::json& value) {
  if (value.is_number()) {
    return std::bit_cast<std::uint32_t>(ToFloat(value.get<double>()));
  }
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() != 12 || text.compare(0, 4, "f32:") != 0) return std::nullopt;
  std::uint32_t bits = 0;
  for (std::size_t i = 4; i < 12; ++i) {
    const int digit = ascii::HexValue(text[i]);
    if (digit < 0) return std::nullopt;
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  return bits;
}

}  // namespace vux::json_float
