/*
 * Checks the deterministic sine and arc cosine against fixed bit patterns, then the float sine
 * table built on the same module. Results go through BitsOf where the exact encoding matters, and
 * through plain comparison where the value alone does. The first test covers ordinary inputs, the
 * next two cover domain limits, signed zero and non-finite input. The last one spot-checks table
 * entries before hashing the whole table, so a failure near a known angle is easier to place than
 * a bare digest mismatch.
 */
#include "base/det_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/sha256.h"

namespace {

using vux::det_math::Acos;
using vux::det_math::Sin;

// Comparing bits tells -0.0 from 0.0 and lets two NaNs compare equal, neither of which == on
// doubles can do.
std::uint64_t BitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// The one NaN encoding expected from both functions: sign clear, payload zero. Returning an input
// NaN unchanged, or one with the sign set, fails the bit comparison.
constexpr std::uint64_t kQuietNaN = 0x7ff8000000000000ull;

// Reference results of a strict fdlibm 5.3 build, as bit patterns. They are the
// same whatever the optimisation level of this build.
TEST(DetMath, MatchesFdlibmBitForBit) {
  struct Case {
    double x;
    std::uint64_t sin;
    std::uint64_t acos;
  };
  const Case cases[] = {
      {0.5, 0x3fdeaee8744b05f0, 0x3ff0c152382d7366},
      {-0.5, 0xbfdeaee8744b05f0, 0x4000c152382d7366},
      {0.3, 0x3fd2e9cd95baba33, 0x3ff441f5ecbeef59},
      {0.7, 0x3fe49d6e694619b8, 0x3fe973e83f5d5c9b},
      {-0.9, 0xbfe91103985da841, 0x400586476251e745},
      {0.999999, 0x3feaed536cf668c1, 0x3f572ba46065af16},
      {0.78, 0x3fe68143d72d4ce4, 0x3fe5a2dc734c81e4},
      {0.2, 0x3fc96dff233dd2bc, 0x3ff5e9383efad0d1},
      {1e-9, 0x3e112e0be826d695, 0x3ff921fb53ff74e9},
      {2.0, 0x3fed18f6ead1b446, kQuietNaN},
      {-3.0, 0xbfc210386db6d55b, kQuietNaN},
      {10.0, 0xbfe1689ef5f34f52, kQuietNaN},
      {100.0, 0xbfe03425b78c4db8, kQuietNaN},
      {1e5, 0x3fa24daa9c527e96, kQuietNaN},
      {823550.0, 0x3fd51102efad6266, kQuietNaN},
      {843313.9, 0xbfdd5416d535477f, kQuietNaN},
      {1.5707963267948966, 0x3ff0000000000000, kQuietNaN},
      {3.141592653589793, 0x3ca1a62633145c07, kQuietNaN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BitsOf(Sin(c.x)), c.sin) << "Sin(" << c.x << ")";
    EXPECT_EQ(BitsOf(Acos(c.x)), c.acos) << "Acos(" << c.x << ")";
  }
}

TEST(DetMath, AcosEdges) {
  EXPECT_EQ(BitsOf(Acos(1.0)), BitsOf(0.0));
  EXPECT_EQ(Acos(-1.0), 3.141592653589793);
  EXPECT_EQ(Acos(0.0), 1.5707963267948966);
  EXPECT_EQ(Acos(-0.0), 1.5707963267948966);
  // 2^-57 is about 6.9e-18, so 1e-18 is small enough for the result to round to pi/2.
  EXPECT_EQ(Acos(1e-18), 1.5707963267948966);  // below 2^-57
  // Values just outside [-1, 1], a NaN with sign and payload bits set, and infinity must all come
  // out as the same canonical NaN.
  for (const double x : {1.0000001, -1.0000001, 1e300, std::bit_cast<double>(0xfff8000000000001ull),
                         std::bit_cast<double>(0x7ff0000000000000ull)}) {
    EXPECT_EQ(BitsOf(Acos(x)), kQuietNaN) << x;
  }
}

TEST(DetMath, SinEdges) {
  // The cubic term x^3/6 is about 1.7e-28 here, far below the spacing of doubles near 1e-9, so the
  // sine rounds to x itself.
  EXPECT_EQ(Sin(1e-9), 1e-9);
  EXPECT_EQ(BitsOf(Sin(-0.0)), BitsOf(-0.0));
  // The largest double under 843314. Together with the loop below it pins the limit as exclusive
  // on both sides: this value has a sine, 843314.0 itself gives NaN.
  const double below_limit = std::nextafter(843314.0, 0.0);
  EXPECT_FALSE(std::isnan(Sin(below_limit)));
  EXPECT_FALSE(std::isnan(Sin(-below_limit)));
  for (const double x : {843314.0, -843314.0, 1e10, std::bit_cast<double>(0x7ff0000000000000ull),
                         std::bit_cast<double>(0xfff0000000000000ull),
                         std::bit_cast<double>(0xfff8000000000001ull)}) {
    EXPECT_EQ(BitsOf(Sin(x)), kQuietNaN) << x;
  }
}

TEST(DetMath, SineTable) {
  std::vector<float> table(vux::det_math::kSineTableSize);
  vux::det_math::BuildSineTable(table.data());
  EXPECT_EQ(std::bit_cast<std::uint32_t>(table[0]), 0u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(table[1]), 0x3a0efa35u);
  // The index is the angle times 32: 30 degrees is entry 960 and 90 degrees is entry 2880.
  EXPECT_EQ(table[960], 0.5f);    // 30 degrees
  EXPECT_EQ(table[2880], 1.0f);   // 90 degrees
  EXPECT_EQ(table[8640], -1.0f);  // 270 degrees
  EXPECT_EQ(std::bit_cast<std::uint32_t>(table[5760]), 0x32d10b46u);  // 180: tiny, not 0
  EXPECT_EQ(std::bit_cast<std::uint32_t>(table[11519]), 0xba0efd79u);

  // The whole table against a strict fdlibm build: SHA-256 of its float bits,
  // little-endian.
  std::vector<unsigned char> bytes;
  for (const float value : table) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // Shifting out the low byte first fixes the byte order, so the digest does not depend on the
    // endianness of the host.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(bits >> shift));
  }
  EXPECT_EQ(vux::sha256::Hex(bytes),
            "b2569a158f1bb3a69428941a18bda164e08e5116c8d39d01a720901673875fed");
}

}  // namespace
