#pragma once
// The load that waits between a save's two phases: phase one stores it, the
// save panel's pending-load step takes it out and runs it.
#include <cstdint>
#include <functional>
#include <optional>

namespace vux::game { class Game; }

namespace vux::ui {

// Moved, never copied: its steps run at most once.
struct PendingLoad {
  std::int32_t scenario = 0;  // 0-based, from the header's "scenario" text
  bool sandbox = false;
  std::function<void()> install;  // before the World is rebuilt
  std::function<void()> finish;   // after it

  PendingLoad() = default;
  PendingLoad(PendingLoad&&) = default;
  PendingLoad& operator=(PendingLoad&&) = default;
  PendingLoad(const PendingLoad&) = delete;
  PendingLoad& operator=(const PendingLoad&) = delete;
};

// Stores the load; a load still waiting is replaced, its steps destroyed
// unrun.
void QueueSaveLoad(PendingLoad load);

// True while a load is requested from the load panel (the Game's pending
// slot) or a staged load waits.
bool LoadPendingFor(const game::Game& game);

// Moves the waiting load out (empty when none waits).
std::optional<PendingLoad> TakePendingLoad();

// Whether a staged load waits.
bool HasPendingLoad();

}  // namespace vux::ui
