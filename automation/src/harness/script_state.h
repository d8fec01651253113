#pragma once
// The running script's state, shared by the script reader and the
// dispatcher (and read by the tests). Main thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "automation/harness.h"
#include "game/game_hooks.h"

namespace vux::test {

// Scripts and script lists are outside input: a larger file is refused.
inline constexpr std::size_t kMaxScriptBytes = 16u << 20;

struct ScriptState {
  std::vector<std::filesystem::path> scripts;
  std::size_t index = 0;
  std::vector<ScriptCommand> commands;
  std::size_t cursor = 0;
  // A "wait" holds the script until `wait_ms` have passed since
  // `wait_start_ms` (an unsigned difference, so the clock may wrap) and the
  // frame count reached `wait_until_frame`.
  std::uint32_t wait_start_ms = 0;
  std::uint32_t wait_ms = 0;
  std::uint64_t wait_until_frame = 0;
  std::string pending_shot;
  bool skip_next_update = false;
  bool close_requested = false;
  bool completed = false;
  std::vector<std::string> refused;
  // FAILED lines of the reader, logged at the script's first frame (the log
  // tap that counts them is installed after the first script is read).
  std::vector<std::string> read_faults;
  std::u16string capture_dir;
  game::GameFrameFn previous_update = nullptr;
  game::Game* game = nullptr;
};

ScriptState& Script();
// Clears what a new script starts without (the list, directories and
// hooks stay).
void ClearScriptRun(ScriptState& state);
// Reads one script file into the state; false when it cannot be opened.
bool LoadScriptFile(const std::filesystem::path& path);
// Runs one command now, outside the frame gate (tests and the replay's
// "step"); true when the frame's command run goes on.
bool RunScriptCommand(const ScriptCommand& command, std::uint32_t now_ms);

}  // namespace vux::test
