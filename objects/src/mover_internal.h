#pragma once
// The mover's step functions and movement commands, split from its class file.
#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "objects/object.h"
#include "world/map.h"

namespace vux::object {

namespace detail {
// FastSqrt of the sum of squares, its steps written out for the movement's
// hot loop: a sum of squares is never -0 or below 0, so FastSqrt's zero case
// is the square root's own and the library's errno path is never taken; the
// square root instruction alone gives the same bits.
inline float Length(float dx, float dy) {
  const double sum = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
  const float cut = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(sum)) & ~0xFFu);
#if defined(__SSE2__)
  return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(cut)));
#else
  return std::sqrt(cut);
#endif
}
Base* FindObject(std::int32_t id);
// One of 8 directions (0 faces -y, 2 +x, 4 +y, 6 -x) of a unit vector.
int DirectionOf(float nx, float ny);
}  // namespace detail

// What one Update's steps carry from step to step. It holds only while
// nothing but the mover's own steering ran in between (no message posted, as
// a receiver may change anything, and no arrival): then Target would set the
// same target again, and the mass and the length from pos to the target are
// the ones the last Steer used and measured.
struct StepMemory {
  bool target_known = false;
  bool steered = false;  // distance and inverse_mass hold
  float distance = 0.0f;
  float inverse_mass = 0.0f;
};

struct MoverSteps {
  // The whole steps of `step` seconds that last_time_remaining pays for,
  // while the mover moves.
  static void Run(Mover& m, float step);
  // Sets the target; true when asking again, with nothing else run in
  // between, would set the same target and do nothing more.
  static bool Target(Mover& m);
  static void Arrive(Mover& m);
  // True when it posted.
  static bool HalfTime(Mover& m);
  // Sends a message to itself after 0.01 game seconds: a guest through its
  // own SendDelayed, anything else straight to the handler.
  static void SendSelfDelayed(Mover& m, std::int32_t type, std::int32_t flags, std::int32_t data, std::int32_t extra);
  static void PostSelf(Mover& m, std::int32_t type, std::int32_t flags, std::int32_t data, std::int32_t extra);
  static void PostSelfDelayed(Mover& m, std::int32_t type, std::int32_t flags, float delay);
  static void Finish(Mover& m);
  static constexpr float kSelfDelayTime = 0.01f;
};

struct MoverCommands {
  static bool IsCommand(std::int32_t type);
  static bool Run(Mover& m, const messages::Message& message);
};

}  // namespace vux::object
