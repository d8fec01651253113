#pragma once
// Record and replay sessions: "record <file> [save <path>] [every N]" and
// "record end" record the commands the command loop applies, tick by tick,
// with checkpoints every N ticks (100 by default); "replay <file>
// [allow-mismatch]" boots the recorded start, feeds the commands back and
// compares every checkpoint. "record" writes below the game directory (a
// path that leaves it is refused); "replay" reads below the script's
// directory, then below the game directory.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vux::test {

void InitReplay(const std::u16string& game_directory);
// Per script: the script's directory; a pending replay is forgotten.
void ResetReplay(const std::filesystem::path& script);
bool ExecuteRecordCommand(const std::string& name, const std::vector<std::string>& args);

struct ReplayStep {
  int code = 0;  // 0 wait this frame, 1 step `steps` frames, 2 go on
  std::uint32_t steps = 0;
};
ReplayStep StepReplay(const std::vector<std::string>& args);

}  // namespace vux::test
