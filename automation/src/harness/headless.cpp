// The headless driver of harness script lists.
#include "automation/headless.h"

#include <cstdarg>
#include <cstdio>

#include "automation/assertions.h"
#include "automation/determinism.h"
#include "automation/harness.h"
#include "base/log.h"
#include "game/game_hooks.h"
#include "game_access.h"
#include "platform/services.h"
#include "script_state.h"

namespace vux::test {
namespace {

constexpr int kPassed = 0;
constexpr int kSetUpFailed = 5;
constexpr int kCheckFailed = 6;
// A script that neither quits nor runs out within this many frames is cut off.
constexpr long kMostFramesPerScript = 10'000'000;

// Frames until the script closes or has nothing left to run; false when
// the frame budget ran out first.
bool RunFrames(game::Game* game) {
  for (long frame = 0; frame < kMostFramesPerScript; ++frame) {
    const bool switch_due = game_access::StateSwitchDue();
    const int before = game_access::CurrentState();
    game::RunGameUpdate(game);
    if (switch_due || game_access::CurrentState() != before || game_access::GuiReloadPending()) {
      game_access::RenderGame(game);
    }
    if (ScriptCloseRequested() || ScriptRanOut()) return true;
  }
  return false;
}

// One script: its refusals, its frames, its verdict; true when it passed.
bool RunScript(game::Game* game) {
  const std::string path = CurrentScript().string();
  SimLog("vux-sim: script %s", path.c_str());
  if (ReportRefusedDirectives() > 0) {
    SimLog("vux-sim: FAILED script %s (refused)", path.c_str());
    return false;
  }
  const bool ended = RunFrames(game);
  const bool completed = ScriptCompleted();
  const bool passed = ended && completed && FailureCount() == 0;
  SimLog("vux-sim: %s script %s passed=%d failed=%d%s", passed ? "PASS" : "FAILED", path.c_str(), PassCount(),
         FailureCount(),
         !ended       ? " (frame budget ran out)"
         : !completed ? " (no quit)"
                      : "");
  return passed;
}

}  // namespace

void SimLog(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("%s\n", text);
  std::fflush(stdout);
  log::Write("%s", text);
}

bool InitHeadless() {
  platform::SetHeadlessDriver(RunHeadless);
  return true;
}

int RunHeadless() {
  game::Game* game = game_access::GamePointer();
  if (game == nullptr || ScriptCount() == 0) {
    SimLog("vux-sim: FAILED %s", game == nullptr ? "no game" : "this build runs only harness scripts headless");
    SimLog("FAILED");
    return kSetUpFailed;
  }
  SimLog("vux-sim: scripts=%zu seed-draws=%llu", ScriptCount(), static_cast<unsigned long long>(GameRandTape().draws));
  int failed = 0;
  for (std::size_t i = 0; i < ScriptCount(); ++i) {
    if (i > 0) StartNextScript();
    if (!RunScript(game)) ++failed;
  }
  SimLog("vux-sim: scripts=%zu failed=%d", ScriptCount(), failed);
  SimLog(failed == 0 ? "PASS" : "FAILED");
  return failed == 0 ? kPassed : kCheckFailed;
}

}  // namespace vux::test
