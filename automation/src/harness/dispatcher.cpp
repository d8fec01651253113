// The dispatcher on the game's frame hook: the gate, the blocking and inline
// built-ins, the command families, the present hook and "step".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "arguments.h"
#include "automation/assertions.h"
#include "automation/determinism.h"
#include "automation/families.h"
#include "automation/flow.h"
#include "automation/game_links.h"
#include "automation/golden.h"
#include "automation/harness.h"
#include "automation/probes.h"
#include "automation/replay.h"
#include "automation/world_hash.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "game_access.h"
#include "gui/manager.h"
#include "platform/input.h"
#include "platform/services.h"
#include "render/renderer.h"
#include "script_state.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::test {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the loaded script from inside the game's frame. RunScriptFrame calls OnFrame, lets
// RunDueCommands work through the script while the gate is open, then calls the saved game update.
// A blocking command holds the cursor and is asked again next frame; other commands move the
// cursor first, get their arguments substituted and go to the inline built-ins, then to the
// families. A step runs several frames within one command and makes the outer frame skip its own
// update. Shots are noted by name and written when the renderer presents. The cursor, waits,
// pending shot and close flags live in the one ScriptState from Script().
constexpr double kDefaultStep = 1.0 / 60.0;
constexpr double kPlayLikeStep = 0.25;
constexpr std::int32_t kLongCommandWatchdogMs = 120000;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

void LogReadFaults(ScriptState& state) {
  for (const std::string& fault : state.read_faults) log::Write("%s", fault.c_str());
  // Cleared once written, so a fault is logged in one frame and not again in the next.
  state.read_faults.clear();
}

bool GateOpen(const ScriptState& state, std::uint32_t now) {
  // Both waits must be over: "wait 500 3" without a fixed frame time holds until 500 ms have
  // passed and three more frames are counted.
  return now - state.wait_start_ms >= state.wait_ms && state.wait_until_frame <= Frames() &&
         state.cursor < state.commands.size();
}

void PostCloseUnlessHeadless() {
  if (!game_access::Headless()) platform::PostGameWindowClose();
}

// The frames whose fixed frame time `dt` adds up to at least `ms` of game time.
std::uint64_t FramesOfGameTime(std::uint32_t ms, double dt) {
  // A tiny slack keeps 100 ms at 0.02 s to 5 frames despite rounding.
  const double frames = std::ceil(static_cast<double>(ms) / (dt * 1000.0) - 1e-9);
  constexpr double kMost = 1e15;  // far beyond any run
  // The limits are applied before the cast, since converting a double too large for the integer
  // type is undefined. Zero milliseconds give a result of zero or less and so no frames; 110 ms at
  // 0.02 s is 5.5 and becomes 6.
  return frames <= 0 ? 0 : frames >= kMost ? static_cast<std::uint64_t>(kMost) : static_cast<std::uint64_t>(frames);
}

// "wait [ms] [frames]": a negative count waits for nothing. With a fixed
// frame time the milliseconds are game time (frames of that time), not the
// wall clock's, so a script reaches the same ticks however fast the frames run.
void Wait(ScriptState& state, const std::vector<std::string>& args, std::uint32_t now) {
  // Clamped before the cast: -1 turned straight into an unsigned value would wait over four
  // billion milliseconds.
  const auto ms = static_cast<std::uint32_t>(std::max(IntegerArgument(args, 0), 0));
  const std::uint64_t frames =
      args.size() >= 2 ? static_cast<std::uint64_t>(std::max(IntegerArgument(args, 1), 0)) : 0;
  state.wait_start_ms = now;
  state.wait_ms = ms;
  // Without a frame argument the target is 0, which the frame count has always reached, so the
  // milliseconds alone decide.
  state.wait_until_frame = args.size() >= 2 ? Frames() + frames : 0;
  const double dt = FixedDt();
  if (dt > 0) {
    state.wait_ms = 0;
    // The longer of the two waits wins: "wait 100 3" at 0.02 s asks for max(3, 5), that is 5
    // frames, with the wall-clock part set to zero above.
    state.wait_until_frame = Frames() + std::max(frames, FramesOfGameTime(ms, dt));
  }
}

void Shot(ScriptState& state, const std::vector<std::string>& args) {
  const std::string name = args.empty() ? "shot" : args[0];
  // Nothing is drawn here; the name waits for OnPresentCapture. A second shot before the next
  // present replaces the first.
  if (CheckShotName("shot", name)) state.pending_shot = name;
}

void Resolution(const std::vector<std::string>& args) {
  ui::GuiManager* gui =
      Links().gui_manager != nullptr && game_access::GamePointer() != nullptr ? Links().gui_manager() : nullptr;
  if (gui == nullptr) {
    // Worded without FAILED after the prefix, so it does not count against the run.
    log::Write("autotest: res - no GUI manager yet");
    return;
  }
  gui->RequestResolution(IntegerArgument(args, 0), IntegerArgument(args, 1));
}

void Quit(ScriptState& state) {
  log::Write("autotest: summary passed=%d failed=%d", PassCount(), FailureCount());
  log::Write("autotest: completed");
  // Set here and not in AbortScript, which tells a script that reached its quit from one that was
  // cut short.
  state.completed = true;
  state.close_requested = true;
  PostCloseUnlessHeadless();
}

void LogWords(const std::vector<std::string>& args) {
  std::string text;
  // The line goes through the assertion tap like any other, so "log cash=5" publishes cash, and
  // "log PASS x" counts as a pass. The blank after each word is a valid end for a number.
  for (const std::string& word : args) text += word + " ";
  log::Write("autotest: %s", text.c_str());
}

// Inline built-ins; true when `name` is one. `stop` tells whether the frame's run ends.
bool RunInline(ScriptState& state, const ScriptCommand& command, std::uint32_t now, bool& stop) {
  const std::string& name = command.name;
  const std::vector<std::string>& args = command.args;
  stop = false;
  if (name == "wait") {
    Wait(state, args, now);
    // Ends this frame's run; the gate is tested again on the next frame, before the following
    // command.
    stop = true;
  } else if (name == "move") {
    platform::SetSyntheticCursor(IntegerArgument(args, 0), IntegerArgument(args, 1));
  } else if (name == "down" || name == "up") {
    platform::InjectMouseButton(IntegerArgument(args, 0) != 0, name == "down");
  } else if (name == "shot") {
    Shot(state, args);
  } else if (name == "res") {
    Resolution(args);
  } else if (name == "step") {
    RunStepCommand(command);
    // A step is not to be followed by wall-clock waiting, so the gate can open on the next frame.
    state.wait_ms = 0;
    // The run must end here so that RunScriptFrame can use up skip_next_update before another
    // command starts.
    stop = true;
  } else if (name == "quit") {
    Quit(state);
  } else if (name == "log") {
    LogWords(args);
  } else {
    return false;
  }
  return true;
}

bool IsLongCommand(const std::string& name) {
  return name == "save-vux" || name == "convert-save" || name == "call-drive";
}

// Substitutes the arguments and runs one command; true when the run goes on.
bool RunSubstituted(ScriptState& state, const ScriptCommand& raw, std::uint32_t now) {
  ScriptCommand command{raw.name, {}};
  command.args.reserve(raw.args.size());
  for (const std::string& argument : raw.args) {
    std::string out;
    std::string missing;
    // A name without a value fails this one command without running it; the script carries on with
    // the next.
    if (!SubstituteValues(argument, out, missing)) {
      log::Write("autotest: FAILED %s: no value for $%s", raw.name.c_str(), missing.c_str());
      return true;
    }
    command.args.push_back(std::move(out));
  }
  // The hook is optional, so without one the long commands run under whatever limit applies.
  const bool watched = IsLongCommand(command.name) && g_exchangeWatchdogLimit != nullptr;
  const std::int32_t previous_limit = watched ? g_exchangeWatchdogLimit(kLongCommandWatchdogMs) : 0;
  bool stop = false;
  // Inline built-ins come first, so a family cannot take over one of their names. Since stop is
  // reset there, a family command never ends the frame's run.
  if (!RunInline(state, command, now, stop) && !ExecuteFamilyCommand(command.name, command.args)) {
    log::Write("autotest: FAILED unrecognized command '%s'", command.name.c_str());
  }
  // Puts back the limit that the first call returned, so the longer one covers this command alone.
  if (watched) g_exchangeWatchdogLimit(previous_limit);
  return !stop;
}

void AbortScript(ScriptState& state) {
  log::Write("autotest: aborted summary passed=%d failed=%d", PassCount(), FailureCount());
  // With the cursor at the end, the gate stays shut and no later command runs.
  state.cursor = state.commands.size();
  state.close_requested = true;
  PostCloseUnlessHeadless();
}

// A blocking built-in; true when `command` is one. `go_on` tells whether
// the frame's run continues with the next command.
bool RunBlocking(ScriptState& state, const ScriptCommand& command, bool& go_on) {
  const std::string& name = command.name;
  // The default is to stay: the cursor does not move and the same command is asked again next
  // frame. Blocking commands get their arguments as written, without substitution.
  go_on = false;
  if (name == "expect-shot" || name == "event-await") {
    const int done = name == "expect-shot" ? StepExpectShot(command.args) : AwaitBuildingEventState(command.args);
    if (done != 0) {
      ++state.cursor;
      go_on = true;
    }
  } else if (name == "replay") {
    const ReplayStep step = StepReplay(command.args);
    // Code 1 asks for frames to be stepped now and keeps the replay current, 0 waits for the next
    // frame, and other codes finish it.
    if (step.code == 1) {
      RunStepCommand({"step", {std::to_string(step.steps)}});
    } else if (step.code != 0) {
      ++state.cursor;
      go_on = true;
    }
  } else if (name == "await") {
    // Reads the clock afresh, because commands run earlier in this frame may have taken noticeable
    // time since the frame's own reading.
    const int result = StepAwait(command.args, os::TickMs());
    // 2 gives up the whole script, 1 keeps waiting, and other results move on.
    if (result == 2) {
      AbortScript(state);
    } else if (result != 1) {
      ++state.cursor;
      go_on = true;
    }
  } else {
    return false;
  }
  return true;
}

void RunDueCommands(ScriptState& state, std::uint32_t now) {
  while (state.cursor < state.commands.size()) {
    // A copy, so the command stays intact even if running it changes the script's list.
    const ScriptCommand command = state.commands[state.cursor];
    bool go_on = false;
    if (RunBlocking(state, command, go_on)) {
      if (!go_on) return;
      continue;
    }
    // Moved before the command runs, so a failing command is not repeated and a wait resumes at
    // the one after it.
    ++state.cursor;
    if (!RunSubstituted(state, command, now)) return;
  }
}

// Whether the renderer holds a back buffer of its screen size.
const std::uint16_t* BackBuffer(const ui::Renderer& renderer) {
  if (renderer.surfaces.empty() || renderer.width <= 0 || renderer.height <= 0) return nullptr;
  const std::vector<std::uint16_t>& pixels = renderer.surfaces.front().pixels;
  // Each side is widened before multiplying, so the product cannot overflow an int; 800 by 600
  // needs 480000 pixels.
  const auto needed = static_cast<std::size_t>(renderer.width) * static_cast<std::size_t>(renderer.height);
  return pixels.size() >= needed ? pixels.data() : nullptr;
}

void WriteShot(ScriptState& state, const std::uint16_t* pixels, int width, int height) {
  const std::filesystem::path path = os::PathFromUtf16(
      state.capture_dir + std::u16string(state.pending_shot.begin(), state.pending_shot.end()) + u".png");
  const bool written = pixels != nullptr && WritePngRgb555(path.c_str(), pixels, width, height, width);
  log::Write("autotest: shot %s %dx%d %s", state.pending_shot.c_str(), width, height, written ? "saved" : "FAILED");
  // The status line above has FAILED at its end, where the tap does not look. This second line
  // puts it right after the prefix, so the lost shot is counted.
  if (!written) log::Write("autotest: FAILED shot %s: cannot write %s", state.pending_shot.c_str(), path.c_str());
  // Cleared on failure as well, otherwise each later present would try the same shot again.
  state.pending_shot.clear();
}

bool StepNeedsGame(int count, double dt) {
  const int state = game_access::CurrentState();
  // NaN fails the comparison with 0 and infinity fails isfinite; text that atof cannot read
  // becomes 0 and is refused too.
  return count >= 1 && dt > 0 && std::isfinite(dt) && game_access::GamePointer() != nullptr && state >= 0 && state <= 6;
}

// Milliseconds summed over the frames of one step, split by phase.
struct StepTimes {
  double on_frame = 0;
  double update = 0;
  double render = 0;
  double world_hash = 0;
};

void LogStep(int count, double dt, int renders, double elapsed_ms, const StepTimes& times) {
  const world::World* world = game::GetWorld();
  // Game time per frame follows the world's speed up to 4 s: dt 0.2 at speed 2 gives 0.4, which is
  // above the 0.25 limit and brings the warning below. Without a world, dt is taken as it is.
  const double game_dt = world != nullptr ? std::min(dt * world->speed, 4.0) : dt;
  // The key=value form lets a script test these figures afterwards, for example with "expect-last
  // steps 60".
  log::Write("autotest: step steps=%d dt=%g game-dt=%g game-seconds=%g renders=%d ms=%.1f steps-per-s=%.0f", count, dt,
             game_dt, game_dt * count, renders, elapsed_ms, elapsed_ms > 0 ? count * 1000.0 / elapsed_ms : 0.0);
  log::Write("autotest: step breakdown on-frame=%.1f update=%.1f render=%.1f world-hash=%.1f ms", times.on_frame,
             times.update, times.render, times.world_hash);
  if (game_dt > kPlayLikeStep) {
    log::Write(
        "autotest: step WARNING game-dt %g s per frame is above %g s: guests and event timers no longer "
        "behave like play (docs/testing/determinism.md)",
        game_dt, kPlayLikeStep);
  }
}

// Frames of a step; the renders done.
int StepFrames(ScriptState& state, int count, StepTimes& times) {
  int renders = 0;
  if (game_access::GuiReloadPending()) {
    game_access::RenderGame(state.game);
    ++renders;
  }
  for (int i = 0; i < count; ++i) {
    // Read before the frame runs, since the update may carry out the switch and leave nothing to
    // see afterwards.
    const bool switch_due = game_access::StateSwitchDue();
    const int state_before = game_access::CurrentState();
    const Clock::time_point t0 = Clock::now();
    OnFrame();
    const Clock::time_point t1 = Clock::now();
    if (state.previous_update != nullptr) state.previous_update(state.game);
    const Clock::time_point t2 = Clock::now();
    // Most frames of a step are updated without drawing; a render is made just around a state
    // switch or a pending GUI reload.
    if (switch_due || game_access::CurrentState() != state_before || game_access::GuiReloadPending()) {
      game_access::RenderGame(state.game);
      ++renders;
    }
    const Clock::time_point t3 = Clock::now();
    const bool go_on = WorldHashStep();
    const Clock::time_point t4 = Clock::now();
    times.on_frame += Milliseconds(t1 - t0);
    times.update += Milliseconds(t2 - t1);
    times.render += Milliseconds(t3 - t2);
    times.world_hash += Milliseconds(t4 - t3);
    // Checked after the times are added, so the frame that ends the step early is still in the
    // totals.
    if (!go_on) break;
  }
  return renders;
}

}  // namespace

void RunScriptFrame(game::Game* game) {
  ScriptState& state = Script();
  // Kept for StepFrames, which needs the game for its own updates and renders.
  state.game = game;
  LogReadFaults(state);
  OnFrame();
  const std::uint32_t now = os::TickMs();
  if (GateOpen(state, now)) RunDueCommands(state, now);
  // A step has already made its updates. Without this skip, "step 10" would advance the game
  // eleven times.
  if (state.skip_next_update) {
    state.skip_next_update = false;
    return;
  }
  if (state.previous_update != nullptr) state.previous_update(game);
}

bool RunScriptCommand(const ScriptCommand& command, std::uint32_t now_ms) {
  // Goes past the gate, the cursor and the blocking built-ins, but a wait run this way still sets
  // the script's shared wait.
  return RunSubstituted(Script(), command, now_ms);
}

bool ScriptRanOut() {
  const ScriptState& state = Script();
  // The last command may have been a wait, so an exhausted list is not enough; its frames and
  // milliseconds must be over too.
  return state.cursor >= state.commands.size() && state.wait_until_frame <= Frames() &&
         os::TickMs() - state.wait_start_ms >= state.wait_ms;
}

void OnPresentCapture(ui::Renderer* renderer) {
  ScriptState& state = Script();
  if (state.pending_shot.empty() && !GoldenShotPending()) return;
  const int width = renderer != nullptr ? renderer->width : 0;
  const int height = renderer != nullptr ? renderer->height : 0;
  // With no renderer or too small a buffer the pixels are null and the work goes on, so a pending
  // shot is reported as failed instead of staying pending.
  const std::uint16_t* pixels = renderer != nullptr ? BackBuffer(*renderer) : nullptr;
  OnPresentGolden(pixels, width, height, width);
  if (!state.pending_shot.empty()) WriteShot(state, pixels, width, height);
}

void RunStepCommand(const ScriptCommand& command) {
  ScriptState& state = Script();
  const int count = IntegerArgument(command.args, 0);
  const double previous = FixedDt();
  // An explicit second argument wins, then the fixed frame time in force, then 1/60 s. After
  // "fixed-dt 0.02", "step 50" covers one second before world speed.
  const double dt =
      command.args.size() >= 2 ? std::atof(command.args[1].c_str()) : (previous > 0 ? previous : kDefaultStep);
  if (!StepNeedsGame(count, dt)) {
    log::Write("autotest: FAILED step %d %g (needs a game state and positive count/dt)", count, dt);
    return;
  }
  const Clock::time_point start = Clock::now();
  // The clock hook reads this value on each tick, so it must be set before the first frame.
  SetFixedDt(dt);
  StepTimes times;
  const int renders = StepFrames(state, count, times);
  // Restores the earlier setting; a previous 0 returns later waits to the wall clock.
  SetFixedDt(previous);
  LogStep(count, dt, renders, Milliseconds(Clock::now() - start), times);
  state.skip_next_update = true;
}

}  // namespace vux::test
