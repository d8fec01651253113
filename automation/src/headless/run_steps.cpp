/*
 * Drives the game one update at a time for the runs and reads their input files. Settle pumps
 * updates until a booted world is ready; after that, AdvanceTick moves it on by exactly one tick
 * per call. Both beat the watchdog before each update, print their own FAILED line and return
 * false on failure. ReadRawFile prints nothing and hands the reason back, for PrintFailure to
 * report.
 */
#include "run_steps.h"


#include "automation/families.h"
#include "automation/game_links.h"
#include "automation/headless.h"
#include "automation/world_hash.h"
#include "base/codepage.h"
#include "base/os.h"
#include "harness/game_access.h"

namespace vux::test::run_steps {
namespace {

constexpr int kMostSettleFrames = 10000;

std::u16string RunPathUtf16() { return Links().run_path != nullptr ? Links().run_path() : std::u16string(); }

}  // namespace

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::filesystem::path RunPath() { return os::PathFromUtf16(RunPathUtf16()); }
std::string RunPathText() { return code_page::Utf16ToUtf8(RunPathUtf16()); }

std::optional<std::string> ReadRawFile(const std::filesystem::path& path, std::string* error) {
  std::string text;
  std::string refused;
  if (!os::ReadRegularFile(path, os::kDocumentLimit, text, refused)) {
    // A caller that does not want the reason may pass null.
    if (error != nullptr) *error = std::move(refused);
    return std::nullopt;
  }
  return text;
}

void PrintFailure(const char* what, const std::string& path, const std::string& message, const std::string& reason) {
  if (message.empty()) {
    // The reason names the file itself ("<path>: cannot open (...)").
    SimLog("FAILED cannot read the %s file %s", what, reason.empty() ? path.c_str() : reason.c_str());
  } else {
    SimLog("FAILED %s %s: %s", what, path.c_str(), message.c_str());
  }
}

bool Settle(game::Game& game, int& frames, const char* what) {
  frames = 0;
  // A world that is already settled costs no update and leaves `frames` at 0.
  while (!WorldSettled() && frames < kMostSettleFrames) {
    WatchdogBeat();
    game_access::UpdateGame(&game);
    ++frames;
  }
  // Asked again because the loop may also end on the frame limit; a world that settles on the very
  // last frame still passes.
  if (WorldSettled()) return true;
  SimLog("FAILED the %s did not settle after %d frames", what, kMostSettleFrames);
  return false;
}

bool AdvanceTick(game::Game& game, std::uint32_t& tick) {
  WatchdogBeat();
  game_access::UpdateGame(&game);
  const LoopStats loop = game_access::CommandLoopStats();
  // From tick 41 only 42 will do. Staying at 41, jumping to 43 or leaving the world fails, and the
  // caller's `tick` then keeps its old value.
  if (!loop.in_world || loop.tick != tick + 1) {
    SimLog("FAILED tick %u left gameplay (in-world=%d tick=%u)", tick, loop.in_world ? 1 : 0, loop.tick);
    return false;
  }
  tick = loop.tick;
  return true;
}

}  // namespace vux::test::run_steps
