/*
 * Checks that 32-bit floats survive being stored in JSON without losing a bit. Bits and Number
 * turn a float into a JSON value, and ParseBits turns such a value back into a bit pattern or into
 * nothing. Finite floats travel as short decimal numbers, while NaNs and infinities travel as
 * "f32:" strings with eight hex digits. The tests cover the printed form, the round trip through
 * text, and the inputs ParseBits must turn down.
 */
#include "base/exact_float.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using vux::json_float::Bits;
using vux::json_float::Number;
using vux::json_float::ParseBits;

TEST(JsonFloat, NumbersPrintShortAndReadBackExactly) {
  EXPECT_EQ(Bits(0x3dcccccd).dump(), "0.1");
  EXPECT_EQ(Number(1.5f).dump(), "1.5");
  EXPECT_EQ(Number(3.0f).dump(), "3.0");
  EXPECT_EQ(Number(std::numeric_limits<float>::max()).dump(), "3.4028235e+38");

  // Through text and back, as a saved document goes.
  std::mt19937 random(7);
  // The fixed seed makes the 20000 patterns the same on each run, so a failing one can be
  // reproduced.
  for (int i = 0; i < 20000; ++i) {
    std::uint32_t bits = random();
    // An exponent field of all ones means infinity or NaN. Clearing bit 30 turns it from 255 into
    // 127: 0x7f800000 becomes 0x3f800000, which is 1.0.
    if ((bits & 0x7f800000u) == 0x7f800000u) bits &= 0xbfffffffu;  // finite only
    const json written = Bits(bits);
    ASSERT_TRUE(written.is_number_float());
    EXPECT_EQ(ParseBits(json::parse(written.dump())), bits) << std::hex << bits;
  }
}

// Whole numbers take a short way; it must give what the text gives.
TEST(JsonFloat, WholeNumbersGiveTheDoubleTheirTextGives) {
  // The values straddle 2^23 = 8388608, from which on a float has no fractional bits. Both zeros
  // are included, and 0.5 is there as a value that is not whole.
  for (const float value : {0.0f, -0.0f, 1.0f, -1.0f, 100.0f, 1e6f, 8388607.0f, -8388607.0f, 8388608.0f, 16777216.0f,
                            123456792.0f, 3e9f, -3e9f, 0.5f}) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof(text), value);
    double parsed = 0.0;
    std::from_chars(text, written.ptr, parsed);
    const double shortest = vux::json_float::ShortestDouble(value);
    // Bits are compared because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(shortest), std::bit_cast<std::uint64_t>(parsed)) << value;
  }
}

TEST(JsonFloat, NonFiniteFloatsAsBitStrings) {
  EXPECT_EQ(Bits(0x7fc00000), json("f32:7fc00000"));
  EXPECT_EQ(Bits(0xff800000), json("f32:ff800000"));
  EXPECT_EQ(Bits(0x7f800001), json("f32:7f800001"));  // signalling NaN payload kept
  EXPECT_EQ(Bits(0xffc12345), json("f32:ffc12345"));
}

TEST(JsonFloat, NegativeZeroKeepsItsSign) {
  const json zero = Bits(0x80000000);
  ASSERT_TRUE(zero.is_number_float());
  // The sign is read with signbit, since -0.0 compares equal to 0.0. The checks after it repeat
  // this for the value held in memory and for one that went through text.
  EXPECT_TRUE(std::signbit(zero.get<double>()));
  EXPECT_EQ(ParseBits(zero), 0x80000000u);
  EXPECT_EQ(ParseBits(json::parse(zero.dump())), 0x80000000u);
}

TEST(JsonFloat, ParseBits) {
  struct Case {
    json value;
    // nullopt means that the JSON value does not stand for a float.
    std::optional<std::uint32_t> bits;
  };
  // Hex digits may be of either case. Signed, unsigned and floating JSON numbers are separate
  // types in the library, so 3, 3u, -2 and 0.1 each exercise their own path. Booleans, null and
  // arrays are refused and not converted.
  const Case cases[] = {
      {json("f32:7FC00000"), 0x7fc00000u},
      {json("f32:7fc00000"), 0x7fc00000u},
      {json("F32:7fc00000"), std::nullopt},   // prefix is lower case only
      {json("f32:7fc0000"), std::nullopt},    // seven digits
      {json("f32:7fc000000"), std::nullopt},  // nine digits
      {json("f32:+fc00000"), std::nullopt},   // sign
      {json("f32:-fc00000"), std::nullopt},
      {json("f32:7fc0000g"), std::nullopt},
      {json(3), 0x40400000u},
      {json(3u), 0x40400000u},
      {json(-2), 0xc0000000u},
      {json(0.1), 0x3dcccccdu},
      {json(1e300), 0x7f800000u},  // beyond float range: infinity
      {json(-1e300), 0xff800000u},
      {json(true), std::nullopt},
      {json(nullptr), std::nullopt},
      {json::array({1}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseBits(c.value), c.bits) << c.value.dump();
}

}  // namespace
