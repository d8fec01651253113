// The per-frame flow hook, the blocking "await" and the commands that boot
// a game and move it along.
#include "automation/flow.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "arguments.h"
#include "automation/assertions.h"
#include "automation/families.h"
#include "automation/game_links.h"
#include "automation/probes.h"
#include "base/log.h"
#include "game/context.h"
#include "game_access.h"
#include "scripting/world_script.h"
#include "world/world.h"
#include "world/world_script.h"

namespace vux::test {
namespace {

// The state index OnFrame takes for play in a world. kLoadState below is the index BootNewGame
// asks for.
constexpr std::int32_t kInWorld = 0;
constexpr std::int32_t kLoadState = 5;
constexpr std::uint32_t kDefaultAwaitMs = 60000;
// What StepAwait returns: its caller steps again on kWaiting and stops on the other two.
constexpr int kMet = 0;
constexpr int kWaiting = 1;
constexpr int kFailed = 2;

// Playing frames in an unbroken row. OnFrame sets it back to 0 on a frame that isn't play, and a
// boot or reload clears it too.
std::int32_t g_gameplay_frames = 0;
// One-based island number of the last "boot-gameplay scenario", or 0 when the last boot was a
// sandbox or a save.
std::uint32_t g_last_scenario_boot = 0;

// The one await in progress, kept between calls of StepAwait. It is set back to its defaults on
// success, timeout and an unknown condition, so that the next await starts with a fresh clock and
// target.
struct AwaitState {
  bool waiting = false;
  bool target_set = false;
  std::uint32_t start_ms = 0;
  std::uint64_t start_frame = 0;
  double target_hour = 0;
};
AwaitState g_await;

// The fallback stands in only for a missing argument. Text that is no number gives 0, as strtod
// does.
double Decimal(const std::vector<std::string>& args, std::size_t index, double fallback) {
  return index < args.size() ? std::strtod(args[index].c_str(), nullptr) : fallback;
}

// Hours since day 0, so that times on different days compare directly: day 2 at 6.5 gives 54.5.
double GameHours(const world::World& world) { return world.game_day * 24.0 + world.day_time; }

// The condition of an await; `words` and `timeout_index` describe its text.
struct Condition {
  bool known = true;
  bool met = false;
  std::size_t words = 1;
  std::size_t timeout_index = 1;
};

// The return value tells whether the operator is known, and `met` holds the outcome. A probe that
// can't be read counts as not met, so the await goes on until its timeout. Needs three arguments.
bool CompareProbe(const std::vector<std::string>& args, bool& met) {
  const std::string& op = args[1];
  if (op != "==" && op != ">" && op != ">=" && op != "<" && op != "<=") return false;
  double value = 0;
  const double wanted = std::strtod(args[2].c_str(), nullptr);
  if (!ReadValue(args[0], value)) {
    met = false;
  } else if (op == "==") {
    met = value == wanted;
  } else if (op == ">") {
    met = value > wanted;
  } else if (op == ">=") {
    met = value >= wanted;
  } else if (op == "<") {
    met = value < wanted;
  } else {
    met = value <= wanted;
  }
  return true;
}

// "hour H": the next H o'clock; "hours N": N game hours from now. The
// target is fixed at the first evaluation that sees a world.
bool HourMet(const std::vector<std::string>& args, bool relative) {
  const world::World* world = game::GetWorld();
  if (world == nullptr) return false;
  if (!g_await.target_set) {
    const double now = GameHours(*world);
    const double h = Decimal(args, 1, 0);
    if (relative) {
      g_await.target_hour = now + h;
    } else {
      // On day 3 at 14.0 now is 86. "hour 9" gives 81, which has passed, so the target becomes
      // 105, 9 o'clock on day 4. "hour 14" gives 86, which is not below now, and is met at once.
      g_await.target_hour = world->game_day * 24.0 + h;
      if (g_await.target_hour < now) g_await.target_hour += 24.0;
    }
    g_await.target_set = true;
  }
  return GameHours(*world) >= g_await.target_hour;
}

// Needs at least one argument. The named kinds are tried first, so a probe with one of those names
// can't be compared here. `timeout_index` is the argument after the condition: 2 for "frames 10
// 5000", 3 for a comparison.
Condition Evaluate(const std::vector<std::string>& args) {
  const std::string& kind = args[0];
  Condition c;
  if (kind == "hour" || kind == "hours") {
    c = {true, HourMet(args, kind == "hours"), 2, 2};
  } else if (kind == "frames") {
    // Negative counts become 0 before the cast, since turning a negative double into an unsigned
    // integer is undefined. Without a count one frame is awaited.
    const auto wanted = static_cast<std::uint64_t>(std::max(0.0, Decimal(args, 1, 1)));
    c = {true, Frames() - g_await.start_frame >= wanted, 2, 2};
  } else if (kind == "gameplay") {
    c = {true, g_gameplay_frames >= 1, 1, 1};
  } else if (kind == "world-loaded") {
    c = {true, g_gameplay_frames >= 3, 1, 1};
  } else if (args.size() >= 3 && CompareProbe(args, c.met)) {
    c.words = 3;
    c.timeout_index = 3;
  } else {
    c.known = false;
  }
  return c;
}

// The second bound matters for a kind given without its number: "hour" alone claims two words but
// has one.
std::string ConditionText(const std::vector<std::string>& args, std::size_t words) {
  std::string text = args[0];
  for (std::size_t i = 1; i < words && i < args.size(); ++i) text += " " + args[i];
  return text;
}

// Limits are clamped before the cast, which is undefined for values out of range. A timeout of 0
// fails an await that isn't met on its first step.
std::uint32_t TimeoutMs(const std::vector<std::string>& args, std::size_t index) {
  if (index >= args.size()) return kDefaultAwaitMs;
  const double ms = std::strtod(args[index].c_str(), nullptr);
  return ms <= 0 ? 0u : ms >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(ms);
}

// Drops the fraction, so 2.9 gives 2, while anything below 1 gives 0.
int ClampIsland(double value) { return value < 1 ? 0 : value > 1000000 ? 1000000 : static_cast<int>(value); }

// No argument or "sandbox" starts a sandbox, "scenario" takes an island number, and any other word
// is the name of a save slot.
void BootGameplay(const std::vector<std::string>& args) {
  game::Game* game = game_access::GamePointer();
  if (game == nullptr) {
    log::Write("autotest: FAILED boot-gameplay (no game object)");
    return;
  }
  // Cleared before the branches, so that a save or sandbox boot doesn't leave the number of an
  // earlier scenario.
  g_last_scenario_boot = 0;
  const bool sandbox = args.empty() || args[0] == "sandbox";
  if (!sandbox && args[0] != "scenario") {
    if (!LoadSaveSlot(args[0], false)) log::Write("autotest: FAILED boot-gameplay %s (no such save)", args[0].c_str());
    return;
  }
  const int island = args.size() >= 2 ? ClampIsland(std::strtod(args[1].c_str(), nullptr)) : 1;
  if (!sandbox) g_last_scenario_boot = static_cast<std::uint32_t>(island);
  BootNewGame(*game, sandbox, island);
  log::Write("autotest: boot-gameplay %s island=%d", sandbox ? "sandbox" : "scenario", island);
}

void NextState(const std::vector<std::string>& args) {
  const int state = args.size() == 1 ? IntegerText(args[0]) : -1;
  if (game_access::GamePointer() == nullptr || args.size() != 1 || state < 0 || state > 6) {
    log::Write("autotest: FAILED next-state (needs a game and one state index 0..6)");
    return;
  }
  game_access::SetNextState(state);
  log::Write("autotest: next-state %d", state);
}

void SpeedTable() {
  static constexpr float kDefault[3] = {1.0f, 2.0f, 8.0f};
  const float* table = Links().speed_table != nullptr ? Links().speed_table() : kDefault;
  log::Write("autotest: speed-table speedTable0=%g speedTable1=%g speedTable2=%g", table[0], table[1], table[2]);
}

// "speed" passes its factor on unchecked, while "speed-level" accepts 0..2. Both log the speed
// read back from the world after the call, not the one asked for.
void Speed(const std::string& name, const std::vector<std::string>& args) {
  world::World* world = game::GetWorld();
  if (world == nullptr || args.size() != 1) {
    log::Write("autotest: FAILED %s (needs a world and one argument)", name.c_str());
    return;
  }
  if (name == "speed") {
    world::SetGameSpeedFactor(*world, static_cast<float>(std::strtod(args[0].c_str(), nullptr)));
    log::Write("autotest: speed speed=%g", world->speed);
    return;
  }
  const int level = IntegerText(args[0]);
  if (level < 0 || level > 2) {
    log::Write("autotest: FAILED speed-level %d (valid: 0..2)", level);
    return;
  }
  world::SetGameSpeedLevel(*world, level);
  log::Write("autotest: speed-level level=%d speed=%g", world->speed_level, world->speed);
}

void WorldScriptChange(const std::vector<std::string>& args) {
  world::World* world = game::GetWorld();
  if (world == nullptr || args.size() != 1) {
    log::Write("autotest: FAILED world-script-change (needs a world and one state name)");
    return;
  }
  // An unknown name is refused here: the change would be posted with state
  // -1, and its delivery stops the game as a script naming no state does.
  const world_script::WorldScript* script = world->world_script;
  if (script != nullptr && !world->loading) {
    // The count is capped so that the end of the search stays within the name array.
    const std::uint32_t count = std::min(script->state_count, world_script::kMaxStates);
    const auto names_end = script->state_names.begin() + count;
    if (std::find(script->state_names.begin(), names_end, args[0]) == names_end) {
      log::Write("autotest: FAILED world-script-change %s state=-1", args[0].c_str());
      return;
    }
  }
  const int state = world::ChangeWorldScriptState(*world, args[0].c_str());
  log::Write("autotest: %s world-script-change %s state=%d", state >= 0 ? "PASS" : "FAILED", args[0].c_str(), state);
}

}  // namespace

// Play needs a game, the in-world state, a world and no slot load pending, where -1 means none.
void OnFrame() {
  CountFrame();
  WatchdogBeat();
  const bool playing = game_access::GamePointer() != nullptr && game_access::CurrentState() == kInWorld &&
                       game::GetWorld() != nullptr && game_access::PendingLoadSlot() == -1;
  g_gameplay_frames = playing ? g_gameplay_frames + 1 : 0;
}

void ResetFlow() {
  g_gameplay_frames = 0;
  g_last_scenario_boot = 0;
  g_await = {};
}

// Leaves a running await and the last scenario number alone, unlike ResetFlow. An await for
// "gameplay" thus lasts through a reload and counts its frames anew.
void NotifyWorldReloading() {
  g_gameplay_frames = 0;
  ResetWorldStateCommands();
}

void BootNewGame(game::Game&, bool sandbox, int island) {
  g_gameplay_frames = 0;
  ResetWorldStateCommands();
  if (Links().set_sandbox_mode != nullptr) Links().set_sandbox_mode(sandbox);
  // Islands count from 1 and the index from 0, so island 3 is index 2.
  if (Links().set_scenario_index != nullptr) Links().set_scenario_index(island - 1);
  // The new World notes the clock's time at its creation: counted from the
  // boot, a replay matches its recording also when other scripts ran first.
  if (Links().restart_clock != nullptr) Links().restart_clock();
  // Asked for last, when mode, scenario and clock are already set.
  game_access::SetNextState(kLoadState);
}

std::uint32_t LastScenarioBoot() { return g_last_scenario_boot; }

// Called again with the same arguments until it returns something other than kWaiting.
int StepAwait(const std::vector<std::string>& args, std::uint32_t now_ms) {
  if (args.empty()) {
    log::Write("autotest: FAILED await (missing condition)");
    return kFailed;
  }
  // Must come before Evaluate, which reads the start frame and fixes the target hour in this
  // state.
  if (!g_await.waiting) g_await = {true, false, now_ms, Frames(), 0};
  const Condition c = Evaluate(args);
  // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 10 is 16 ms. Both
  // spans are taken here because g_await is cleared before they are logged.
  const std::uint32_t elapsed = now_ms - g_await.start_ms;
  const auto frames = static_cast<unsigned long long>(Frames() - g_await.start_frame);
  if (!c.known) {
    g_await = {};
    log::Write("autotest: FAILED await %s (unrecognized condition)", args[0].c_str());
    return kFailed;
  }
  const std::string text = ConditionText(args, c.words);
  if (c.met) {
    g_await = {};
    log::Write("autotest: await %s met after %lu ms, %llu frames", text.c_str(), static_cast<unsigned long>(elapsed),
               frames);
    return kMet;
  }
  // Tested after `met`, so a condition that comes true on the step where the time runs out still
  // counts.
  if (elapsed < TimeoutMs(args, c.timeout_index)) return kWaiting;
  g_await = {};
  log::Write("autotest: FAILED await %s (timeout after %lu ms, %llu frames)", text.c_str(),
             static_cast<unsigned long>(elapsed), frames);
  return kFailed;
}

// False means only that the name is no flow command. A command that fails still returns true and
// reports through the log.
bool ExecuteFlowCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name == "boot-gameplay") {
    BootGameplay(args);
  } else if (name == "next-state") {
    NextState(args);
  } else if (name == "speed-table") {
    SpeedTable();
  } else if (name == "speed" || name == "speed-level") {
    Speed(name, args);
  } else if (name == "world-script-change") {
    WorldScriptChange(args);
  } else {
    return false;
  }
  return true;
}

}  // namespace vux::test
