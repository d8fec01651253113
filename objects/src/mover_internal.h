#pragma once
// The mover's step functions and movement commands, split from its class file.
#include <cstdint>

#include "objects/object.h"
#include "world/map.h"

namespace vux::object {

namespace detail {
inline float Length(float dx, float dy) {
  const double sum = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
  return FastSqrt(static_cast<float>(sum));
}
Base* FindObject(std::int32_t id);
// One of 8 directions (0 faces -y, 2 +x, 4 +y, 6 -x) of a unit vector.
int DirectionOf(float nx, float ny);
}  // namespace detail

struct MoverSteps {
  static void Target(Mover& m);
  static bool Steer(Mover& m, float dt);
  static void Arrive(Mover& m);
  static void HalfTime(Mover& m);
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
