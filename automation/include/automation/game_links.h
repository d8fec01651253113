#pragma once
// The game as the automation harness reaches it. The harness sits below the
// game shell, so the shell fills this one record at start-up (before the
// harness's start-up steps run) with its update, render, states and flags,
// the command loop and the scenario outcome. Every entry may stay null: the
// harness then reads "no game" (state -1, nothing to boot, nothing
// submitted). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/command.h"

namespace vux::game {
class Game;
struct GameClock;
}  // namespace vux::game
namespace vux::ui {
class GuiManager;
}

namespace vux::test {

// The command loop's counters as the loop reports them.
struct LoopStats {
  bool in_world = false;
  std::uint32_t tick = 0;  // the tick the next command tick applies
  std::uint32_t applied = 0;
  std::uint32_t rejected = 0;
  std::uint32_t dropped = 0;
  std::uint32_t pending = 0;  // submitted commands that have not run yet
  bool last_applied = false;
};

// The command loop's single observer, called as the loop's own listener is:
// at the first frame of a world session (whose ticks then count from 0), when
// the session ends, before a tick's commands are applied (the list may be
// replaced) and after each command applied or rejected.
class SessionListener {
 public:
  virtual ~SessionListener() = default;
  virtual void OnSessionStart() = 0;
  virtual void OnSessionEnd(std::uint32_t tick) = 0;
  virtual void OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) = 0;
  virtual void OnApplied(std::uint32_t tick, const command::Command& command, bool applied) = 0;
};

// The settings store's values that probes read.
struct SettingsValues {
  std::int32_t language = 0;
  std::int32_t shown_language = 0;  // the language of the loaded in-game GUI layout
  float music_volume = 0;
  float effects_volume = 0;
  // NudgeScroll + 2 x SeaEffects + 4 x LightEffects + 8 x Keyline.
  std::int32_t video_flags = 0;
};

struct GameLinks {
  // ---- the start-up configuration ----
  bool (*headless)() = nullptr;
  bool (*script_mode)() = nullptr;
  std::u16string (*run_path)() = nullptr;

  // ---- the running game ----
  game::Game* (*game)() = nullptr;
  // Index 0..6 of the current or next state (0 in-world, 1 main menu, 2
  // intro, 3 exit, 4 reset, 5 load, 6 game won); -1 without a game or for
  // a state that is none of the seven.
  int (*current_state)() = nullptr;
  int (*next_state)() = nullptr;
  // -1 when no save-slot load is pending.
  int (*pending_load_slot)() = nullptr;
  // The state's GUI script is loaded at the next render.
  bool (*gui_reload_pending)() = nullptr;
  bool (*sandbox)() = nullptr;
  // The game clock's last frame step in seconds.
  float (*frame_step)() = nullptr;
  ui::GuiManager* (*gui_manager)() = nullptr;
  // False without a game or settings store.
  bool (*settings)(SettingsValues& out) = nullptr;
  // The three speed factors of levels 0..2.
  const float* (*speed_table)() = nullptr;
  // Sets the clock's frame delta to `step` and its seconds since start to
  // the previous seconds plus `step`.
  void (*set_clock_step)(game::GameClock* clock, float step) = nullptr;

  // ---- the game's API ----
  void (*update)(game::Game* game) = nullptr;
  void (*render)(game::Game* game) = nullptr;
  void (*set_next_state)(int state) = nullptr;
  void (*restart_clock)() = nullptr;
  void (*set_sandbox_mode)(bool sandbox) = nullptr;
  // The scenario index (0-based island number) that the load state enters.
  void (*set_scenario_index)(int index) = nullptr;
  // Scans the save slots and makes the slot of that number the pending load
  // slot, as the load panel's button does; false when no slot has it.
  bool (*request_slot_load)(int number) = nullptr;

  // ---- the command loop ----
  void (*submit_command)(const command::Command& command) = nullptr;
  // Null removes the listener.
  void (*set_tick_listener)(SessionListener* listener) = nullptr;
  LoopStats (*loop_stats)() = nullptr;
  void (*reset_loop_totals)() = nullptr;

  // ---- the scenario outcome: 0 running, 1 won, 2 lost ----
  int (*scenario_outcome)() = nullptr;
  void (*reset_scenario_outcome)() = nullptr;
};

void SetGameLinks(const GameLinks& links);
const GameLinks& Links();

}  // namespace vux::test
