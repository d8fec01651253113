#pragma once
// Holding the game's random generator still.
#include <cstdint>

namespace vux::game {

// While it lives, draws on this thread (a load's dry run building scratch
// objects) come from a fixed stand-in; on its end the thread's state, its
// call count and the generator are as before, so the game's draws go on as if
// none had been made.
class RandHold {
 public:
  RandHold();
  ~RandHold();
  RandHold(const RandHold&) = delete;
  RandHold& operator=(const RandHold&) = delete;

 private:
  std::uint32_t state_;
  bool seeded_;
  std::uint64_t calls_;
  int (*generator_)();
};

}  // namespace vux::game
