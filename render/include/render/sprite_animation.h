#pragma once
// Time-based frame stepping and facing for sprite instances: pure functions
// on plain values, deterministic on every machine.
#include <cstdint>

namespace vux::sprite_animation {

struct Step {
  float start = 0.0f;
  std::int32_t frame = 0;
  bool wrapped = false;
  bool finished = false;
};

// Modes: 0 loop (and any unknown value), 1 reverse once, 2 once, 3 hold.
// A start later than now is pulled back to now.
Step Advance(float start, float now, std::int32_t mode, std::int32_t fps, std::int32_t frame,
             std::int32_t frame_count);
// Whether an update at `now` stamps the animation's last use (now > 0).
bool StampsAnimation(float now);
// frames / fps.
double Duration(std::int32_t frames, std::int32_t fps);
// Direction 0 points along -y, indices grow clockwise towards +x; 0 when
// `directions` is below 1, never above directions - 1.
std::int32_t DirectionFromVector(float x, float y, std::int32_t directions);
// The 65536-entry mantissa table of FastSqrt, built once.
const std::uint32_t* SqrtMantissaTable();
float FastSqrt(float x);
struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;
};
// Unit vector from (x2, y2) towards (x1, y1) (approximate; zero for equal points).
Vector2 FaceVector(float x1, float y1, float x2, float y2);

}  // namespace vux::sprite_animation
