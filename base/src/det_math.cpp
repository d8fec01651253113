// fdlibm 5.3's arc cosine (e_acos) and sine (s_sin with k_sin, k_cos and the
// medium-range reduction of e_rem_pio2), in plain IEEE-754 double operations
// and fdlibm's order of operations. This file is compiled with the same
// optimisation level in every build type, without FMA contraction or fast
// maths (see base/CMakeLists.txt): any change there changes game results.

#include "base/det_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace vux::det_math {
namespace {

constexpr double FromWords(std::uint32_t high, std::uint32_t low) {
  return std::bit_cast<double>((std::uint64_t{high} << 32) | low);
}

std::int32_t HighWord(double x) {
  return static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
}

std::uint32_t LowWord(double x) {
  return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x));
}

double WithLowWord(double x, std::uint32_t low) {
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(x) & 0xffffffff00000000ull) | low);
}

constexpr double kQuietNaN = std::bit_cast<double>(std::uint64_t{0x7ff8000000000000});

constexpr double kOne = 1.0;
constexpr double kHalf = 0.5;

// e_acos
constexpr double kPi = FromWords(0x400921FB, 0x54442D18);
constexpr double kPio2Hi = FromWords(0x3FF921FB, 0x54442D18);
constexpr double kPio2Lo = FromWords(0x3C91A626, 0x33145C07);
constexpr double kPS0 = FromWords(0x3FC55555, 0x55555555);
constexpr double kPS1 = FromWords(0xBFD4D612, 0x03EB6F7D);
constexpr double kPS2 = FromWords(0x3FC9C155, 0x0E884455);
constexpr double kPS3 = FromWords(0xBFA48228, 0xB5688F3B);
constexpr double kPS4 = FromWords(0x3F49EFE0, 0x7501B288);
constexpr double kPS5 = FromWords(0x3F023DE1, 0x0DFDF709);
constexpr double kQS1 = FromWords(0xC0033A27, 0x1C8A2D4B);
constexpr double kQS2 = FromWords(0x40002AE5, 0x9C598AC8);
constexpr double kQS3 = FromWords(0xBFE6066C, 0x1B8D0159);
constexpr double kQS4 = FromWords(0x3FB3B8C5, 0xB12E9282);

// k_sin
constexpr double kS1 = FromWords(0xBFC55555, 0x55555549);
constexpr double kS2 = FromWords(0x3F811111, 0x1110F8A6);
constexpr double kS3 = FromWords(0xBF2A01A0, 0x19C161D5);
constexpr double kS4 = FromWords(0x3EC71DE3, 0x57B1FE7D);
constexpr double kS5 = FromWords(0xBE5AE5E6, 0x8A2B9CEB);
constexpr double kS6 = FromWords(0x3DE5D93A, 0x5ACFD57C);

// k_cos
constexpr double kC1 = FromWords(0x3FA55555, 0x5555554C);
constexpr double kC2 = FromWords(0xBF56C16C, 0x16C15177);
constexpr double kC3 = FromWords(0x3EFA01A0, 0x19CB1590);
constexpr double kC4 = FromWords(0xBE927E4F, 0x809C52AD);
constexpr double kC5 = FromWords(0x3E21EE9E, 0xBDB4B1C4);
constexpr double kC6 = FromWords(0xBDA8FAE9, 0xBE8838D4);

// e_rem_pio2: pi/2 split into 33-bit chunks and their tails.
constexpr double kInvPio2 = FromWords(0x3FE45F30, 0x6DC9C883);
constexpr double kPio2_1 = FromWords(0x3FF921FB, 0x54400000);
constexpr double kPio2_1t = FromWords(0x3DD0B461, 0x1A626331);
constexpr double kPio2_2 = FromWords(0x3DD0B461, 0x1A600000);
constexpr double kPio2_2t = FromWords(0x3BA3198A, 0x2E037073);
constexpr double kPio2_3 = FromWords(0x3BA3198A, 0x2E000000);
constexpr double kPio2_3t = FromWords(0x397B839A, 0x252049C1);

// High words of n * pi/2 for n = 1 to 32.
constexpr std::int32_t kNPio2Hw[32] = {
    0x3FF921FB, 0x400921FB, 0x4012D97C, 0x401921FB, 0x401F6A7A, 0x4022D97C, 0x4025FDBB,
    0x402921FB, 0x402C463A, 0x402F6A7A, 0x4031475C, 0x4032D97C, 0x40346B9C, 0x4035FDBB,
    0x40378FDB, 0x403921FB, 0x403AB41B, 0x403C463A, 0x403DD85A, 0x403F6A7A, 0x40407E4C,
    0x4041475C, 0x4042106C, 0x4042D97C, 0x4043A28C, 0x40446B9C, 0x404534AC, 0x4045FDBB,
    0x4046C6CB, 0x40478FDB, 0x404858EB, 0x404921FB,
};

// Sin gives NaN from here on: the large-argument reduction is not carried.
constexpr double kSinLimit = 843314.0;

double KernelSin(double x, double y, int iy) {
  const std::int32_t ix = HighWord(x) & 0x7fffffff;
  if (ix < 0x3e400000) {  // |x| < 2^-27
    if (static_cast<int>(x) == 0) return x;
  }
  const double z = x * x;
  const double v = z * x;
  const double r = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
  if (iy == 0) return x + v * (kS1 + z * r);
  return x - ((z * (kHalf * y - v * r) - y) - v * kS1);
}

double KernelCos(double x, double y) {
  const std::int32_t ix = HighWord(x) & 0x7fffffff;
  if (ix < 0x3e400000) {  // |x| < 2^-27
    if (static_cast<int>(x) == 0) return kOne;
  }
  const double z = x * x;
  const double r = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
  if (ix < 0x3FD33333) {  // |x| < 0.3
    return kOne - (0.5 * z - (z * r - x * y));
  }
  double qx;
  if (ix > 0x3fe90000) {  // |x| > 0.78125
    qx = 0.28125;
  } else {  // x/4 with its low word cleared
    qx = FromWords(static_cast<std::uint32_t>(ix - 0x00200000), 0);
  }
  const double hz = 0.5 * z - qx;
  const double a = kOne - qx;
  return a - (hz - (z * r - x * y));
}

// x minus n * pi/2 as y[0] + y[1]; returns n (negative for negative x).
// Only for pi/4 < |x| < kSinLimit.
int RemPio2(double x, double* y) {
  const std::int32_t hx = HighWord(x);
  const std::int32_t ix = hx & 0x7fffffff;
  if (ix < 0x4002d97c) {  // |x| < 3pi/4: n = +-1
    if (hx > 0) {
      double z = x - kPio2_1;
      if (ix != 0x3ff921fb) {
        y[0] = z - kPio2_1t;
        y[1] = (z - y[0]) - kPio2_1t;
      } else {  // near pi/2: 33 + 33 + 53 bits of pi
        z -= kPio2_2;
        y[0] = z - kPio2_2t;
        y[1] = (z - y[0]) - kPio2_2t;
      }
      return 1;
    }
    double z = x + kPio2_1;
    if (ix != 0x3ff921fb) {
      y[0] = z + kPio2_1t;
      y[1] = (z - y[0]) + kPio2_1t;
    } else {
      z += kPio2_2;
      y[0] = z + kPio2_2t;
      y[1] = (z - y[0]) + kPio2_2t;
    }
    return -1;
  }
  double t = std::fabs(x);
  const int n = static_cast<int>(t * kInvPio2 + kHalf);
  const double fn = static_cast<double>(n);
  double r = t - fn * kPio2_1;
  double w = fn * kPio2_1t;  // first round, good to 85 bits
  if (n < 32 && ix != kNPio2Hw[n - 1]) {
    y[0] = r - w;  // no cancellation possible
  } else {
    const std::int32_t j = ix >> 20;
    y[0] = r - w;
    std::int32_t i = j - ((HighWord(y[0]) >> 20) & 0x7ff);
    if (i > 16) {  // second round, good to 118 bits
      t = r;
      w = fn * kPio2_2;
      r = t - w;
      w = fn * kPio2_2t - ((t - r) - w);
      y[0] = r - w;
      i = j - ((HighWord(y[0]) >> 20) & 0x7ff);
      if (i > 49) {  // third round, 151 bits
        t = r;
        w = fn * kPio2_3;
        r = t - w;
        w = fn * kPio2_3t - ((t - r) - w);
        y[0] = r - w;
      }
    }
  }
  y[1] = (r - y[0]) - w;
  if (hx < 0) {
    y[0] = -y[0];
    y[1] = -y[1];
    return -n;
  }
  return n;
}

}  // namespace

double Acos(double x) {
  const std::int32_t hx = HighWord(x);
  const std::int32_t ix = hx & 0x7fffffff;
  if (ix >= 0x3ff00000) {  // |x| >= 1
    if (((ix - 0x3ff00000) | static_cast<std::int32_t>(LowWord(x))) == 0) {  // |x| == 1
      if (hx > 0) return 0.0;
      return kPi + 2.0 * kPio2Lo;
    }
    return kQuietNaN;  // |x| > 1 or NaN
  }
  if (ix < 0x3fe00000) {  // |x| < 0.5
    if (ix <= 0x3c600000) return kPio2Hi + kPio2Lo;  // |x| < 2^-57
    const double z = x * x;
    const double p = z * (kPS0 + z * (kPS1 + z * (kPS2 + z * (kPS3 + z * (kPS4 + z * kPS5)))));
    const double q = kOne + z * (kQS1 + z * (kQS2 + z * (kQS3 + z * kQS4)));
    const double r = p / q;
    return kPio2Hi - (x - (kPio2Lo - x * r));
  }
  if (hx < 0) {  // x < -0.5
    const double z = (kOne + x) * 0.5;
    const double p = z * (kPS0 + z * (kPS1 + z * (kPS2 + z * (kPS3 + z * (kPS4 + z * kPS5)))));
    const double q = kOne + z * (kQS1 + z * (kQS2 + z * (kQS3 + z * kQS4)));
    const double s = std::sqrt(z);
    const double r = p / q;
    const double w = r * s - kPio2Lo;
    return kPi - 2.0 * (s + w);
  }
  // x > 0.5
  const double z = (kOne - x) * 0.5;
  const double s = std::sqrt(z);
  const double df = WithLowWord(s, 0);
  const double c = (z - df * df) / (s + df);
  const double p = z * (kPS0 + z * (kPS1 + z * (kPS2 + z * (kPS3 + z * (kPS4 + z * kPS5)))));
  const double q = kOne + z * (kQS1 + z * (kQS2 + z * (kQS3 + z * kQS4)));
  const double r = p / q;
  const double w = r * s + c;
  return 2.0 * (df + w);
}

double Sin(double x) {
  const std::int32_t ix = HighWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return KernelSin(x, 0.0, 0);  // |x| <= pi/4
  if (!(std::fabs(x) < kSinLimit)) return kQuietNaN;   // also infinities and NaN
  double y[2];
  const int n = RemPio2(x, y);
  switch (n & 3) {
    case 0:
      return KernelSin(y[0], y[1], 1);
    case 1:
      return KernelCos(y[0], y[1]);
    case 2:
      return -KernelSin(y[0], y[1], 1);
    default:
      return -KernelCos(y[0], y[1]);
  }
}

void BuildSineTable(float* table) {
  // pi/180 rounded to single precision, used as a double.
  constexpr double kDegree = 0.01745329238474369;
  for (int i = 0; i < kSineTableSize; ++i) {
    table[i] = static_cast<float>(Sin(static_cast<double>(i) / 32.0 * kDegree));
  }
}

}  // namespace vux::det_math
