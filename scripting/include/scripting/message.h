#pragma once
// The message record that objects, the World and the scripts exchange.
#include <cstdint>

namespace vux::messages {

// Fields a sender does not name are 0. Receiver -2 is the World.
struct Message {
  std::int32_t sender = 0;
  std::int32_t receiver = 0;
  std::int32_t type = 0;
  std::int32_t flags = 0;
  std::int32_t data = 0;
  std::int32_t extra = 0;
  float float_data = 0.0f;
  float time = 0.0f;  // delivery time in game seconds
};

}  // namespace vux::messages
