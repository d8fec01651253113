/*
 * Turns a start time and the current time into an animation frame, turns vectors into facing
 * directions, and computes fast square roots and unit vectors from the bits of floats. Advance and
 * DirectionFromVector convert through Trunc64, so odd times or angles cannot overflow the cast.
 * FaceVector gets its length from FastSqrt, which reads a table built on first use.
 */
#include "render/sprite_animation.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/det_math.h"

namespace vux::sprite_animation {
namespace {

// Truncation towards zero; 0 for values that are not finite or reach 2^63.
std::int64_t Trunc64(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9223372036854775808.0) return 0;
  return static_cast<std::int64_t>(value);
}

}  // namespace

// Mode 3 keeps the frame and only reports the end, mode 2 holds the last frame, mode 1 runs
// backwards to 0, and other modes loop. A start later than now becomes now. With 10 frames,
// elapsed 3 gives frame 6 in mode 1, and elapsed 23 gives frame 3 in a loop.
Step Advance(float start, float now, std::int32_t mode, std::int32_t fps, std::int32_t frame,
             std::int32_t frame_count) {
  Step step;
  step.start = start < now ? start : now;
  step.frame = frame;
  const double seconds = static_cast<double>(now) - static_cast<double>(step.start);
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(Trunc64(seconds * fps)));
  switch (mode) {
    case 3:
      step.finished = frame >= frame_count && frame >= 0;
      break;
    case 2:
      step.frame = elapsed < frame_count ? elapsed : frame_count - 1;
      break;
    case 1: {
      const std::int64_t n = static_cast<std::int64_t>(frame_count) - elapsed;
      step.frame = n > 0 ? static_cast<std::int32_t>(n - 1) : 0;
      break;
    }
    default:
      step.frame = frame_count < 1 ? 0
                                  : static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsed) %
                                                              static_cast<std::uint32_t>(frame_count));
      step.wrapped = step.frame < frame;
      break;
  }
  return step;
}

bool StampsAnimation(float now) { return now > 0.0f; }

double Duration(std::int32_t frames, std::int32_t fps) {
  return static_cast<double>(frames) / static_cast<double>(fps);
}

// The angle is measured from y = -1 and rounded to the nearest sector by way of half sectors: with
// 8 directions, 100 degrees lies in half sector 4, which is direction 2.
std::int32_t DirectionFromVector(float x, float y, std::int32_t directions) {
  if (directions < 1) return 0;
  double angle = y > -1.0f && y < 1.0f ? det_math::Acos(-static_cast<double>(y)) : 0.0;
  constexpr double kTwoPi = 6.2831854820251465;
  if (x < 0.0f) angle = kTwoPi - angle;
  const std::int64_t h = Trunc64(angle / (kTwoPi / (2.0 * directions)));
  std::int64_t d = ((h + (h & 1)) / 2) % directions;
  // A y of 1 or more also got angle 0 above, so the sign of y decides between 0 and 4.
  if (d == 0 && y > 0.0f) d = 4;
  if (d == 4 && y < 0.0f) d = 0;
  return static_cast<std::int32_t>(d < directions - 1 ? d : directions - 1);
}

const std::uint32_t* SqrtMantissaTable() {
  static std::vector<std::uint32_t> table;
  static std::once_flag once;
  std::call_once(once, [] {
    table.resize(65536);
    // The upper half of the table serves 1 to 2 and the lower half 2 to 4, matching the low
    // exponent bit in FastSqrt's index.
    for (std::uint32_t i = 0; i < 32768; ++i) {
      const float high = std::bit_cast<float>((i << 8) | 0x3F800000u);
      const float low = std::bit_cast<float>((i << 8) | 0x40000000u);
      table[32768 + i] = std::bit_cast<std::uint32_t>(std::sqrt(high)) & 0x7FFFFFu;
      table[i] = std::bit_cast<std::uint32_t>(std::sqrt(low)) & 0x7FFFFFu;
    }
  });
  return table.data();
}

// Halves the exponent about its bias and looks up the mantissa: 4.0 gives exponent bits 0x40000000
// and entry 32768, which is 0, so the result is 2.0.
float FastSqrt(float x) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
  if (b == 0) return 0.0f;
  const std::uint32_t exponent = (((b - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
  return std::bit_cast<float>(SqrtMantissaTable()[(b >> 8) & 0xFFFFu] | exponent);
}

Vector2 FaceVector(float x1, float y1, float x2, float y2) {
  const float dx = x1 - x2;
  const auto dy = static_cast<float>(static_cast<double>(y1) - static_cast<double>(y2));
  const auto sum = static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  const float s = FastSqrt(sum);
  // Subtracting the bits gives a rough 1 / s, which the next line refines with one Newton step.
  const float r = std::bit_cast<float>(0x7F000000u - std::bit_cast<std::uint32_t>(s));
  const auto h = static_cast<float>((2.0 - static_cast<double>(s) * r) * r);
  return {dx * h, dy * h};
}

}  // namespace vux::sprite_animation
