// The headless run driver: harness script lists and replay files; bot runs
// are handed to RunBot, chaos runs to RunChaos.
#include "automation/headless.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>

#include "automation/assertions.h"
#include "automation/bot_run.h"
#include "automation/chaos_run.h"
#include "automation/determinism.h"
#include "automation/families.h"
#include "automation/flow.h"
#include "automation/harness.h"
#include "automation/world_hash.h"
#include "base/log.h"
#include "base/os.h"
#include "commands/replay_file.h"
#include "commands/section_digest.h"
#include "harness/game_access.h"
#include "platform/services.h"
#include "run_steps.h"

namespace vux::test {
namespace {

using namespace run_steps;

// A script that neither quits nor runs out within this many frames is cut off.
constexpr long kMostFramesPerScript = 10'000'000;
constexpr int kIntroState = 2;

// Folds ASCII capitals in the path only, so the suffix must be given in lower case: "Run.BOT"
// matches ".bot".
bool EndsWithNoCase(std::u16string_view path, std::u16string_view suffix) {
  // Without this test the subtraction below would wrap for a path shorter than the suffix.
  if (path.size() < suffix.size()) return false;
  const std::u16string_view tail = path.substr(path.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char16_t c = tail[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

unsigned SdlSubsystems() { return platform::RunningSdlSubsystems(); }

// The frames of one script until it closes; false when it stopped otherwise
// (nothing left to run without "quit", or the frame budget).
bool RunScriptFrames(game::Game& game, int& frames, int& renders, const std::string& path) {
  for (long budget = 0; !ScriptCloseRequested(); ++budget) {
    if (budget == kMostFramesPerScript) {
      SimLog("FAILED script %s ran for %ld frames without closing", path.c_str(), kMostFramesPerScript);
      return false;
    }
    // State, next state and pending load are read before the update, because the update may carry
    // them out and leave no trace for the render test below.
    const int current = game_access::CurrentState();
    const int next = game_access::NextState();
    const int pending = game_access::PendingLoadSlot();
    WatchdogBeat();
    game_access::UpdateGame(&game);
    // Renders only on frames where something changes over: a state switch that was waiting or has
    // just happened, a pending load, or a GUI reload. Ordinary frames are updated without drawing.
    if (current != next || pending != -1 || game_access::CurrentState() != current ||
        game_access::GuiReloadPending()) {
      game_access::RenderGame(&game);
      ++renders;
    }
    ++frames;
    // A script without "quit" would otherwise run for ever.
    if (!ScriptCloseRequested() && ScriptRanOut()) {
      // The close request is tested first, so a script whose last command is "quit" does not end
      // up here.
      SimLog("FAILED script %s ran out of commands without quit", path.c_str());
      return false;
    }
  }
  return true;
}

// Runs the scripts one after another in the same process and gives each its own verdict. The exit
// code is the worst of them: an aborted script outranks a failed check, and that outranks a pass.
int RunScriptList(game::Game& game) {
  const Clock::time_point start = Clock::now();
  const std::size_t count = ScriptCount();
  // Raising the count to at least 1 keeps the subtraction from wrapping. With a count of 0 or 1
  // the loop body runs once.
  const std::size_t last = std::max<std::size_t>(count, 1) - 1;
  int passed = 0;
  int failed = 0;
  int aborted = 0;
  for (std::size_t i = 0;; ++i) {
    const Clock::time_point script_start = Clock::now();
    const std::string path = CurrentScript().string();
    SimLog("script %s", path.c_str());
    const int refused = ReportRefusedDirectives();
    int frames = 0;
    int renders = 0;
    // The verdict is taken from ScriptCompleted and FailureCount below, not from this return
    // value.
    RunScriptFrames(game, frames, renders, path);
    const bool completed = ScriptCompleted();
    SimLog("end frames=%d renders=%d passed=%d failed=%d refused=%d completed=%d ms=%.0f sdl-subsystems=%#x", frames,
           renders, PassCount(), FailureCount(), refused, completed ? 1 : 0, MsSince(script_start), SdlSubsystems());
    // Completion is tested first: a script that stopped early with three failed checks is reported
    // as kSetUpFailed, not kCheckFailed.
    const int code = !completed ? kSetUpFailed : FailureCount() == 0 ? kPassed : kCheckFailed;
    SimLog(code == kPassed ? "PASS" : "FAILED");
    // Exactly one of the three counters goes up for each script, so together they give the number
    // of scripts run.
    ++(code == kPassed ? passed : code == kCheckFailed ? failed : aborted);
    // Leaves before the reset below, which is only needed when another script follows.
    if (i >= last) break;
    // Between scripts the game is sent to this state, with one update and one render to let the
    // switch happen. Only then are the clock and the next script started.
    game_access::SetNextState(kIntroState);
    WatchdogBeat();
    game_access::UpdateGame(&game);
    game_access::RenderGame(&game);
    if (Links().restart_clock != nullptr) Links().restart_clock();
    StartNextScript();
  }
  if (count > 1) {
    SimLog("scripts=%zu passed=%d failed=%d aborted=%d ms=%.0f", count, passed, failed, aborted, MsSince(start));
  }
  return aborted > 0 ? kSetUpFailed : failed > 0 ? kCheckFailed : kPassed;
}

// Writes the snapshot of a hashed tick into VUX_HEADLESS_DUMP; false (with a
// FAILED line) when the file cannot be written.
bool DumpTick(std::uint32_t tick, const std::string& text) {
  // Without the variable there is nothing to write, and that counts as success.
  const auto directory = os::GetEnv("VUX_HEADLESS_DUMP");
  if (!directory) return true;
  const std::filesystem::path path = std::filesystem::path(*directory) / ("tick-" + std::to_string(tick) + ".tsv");
  // Binary mode keeps line ends as they are on every platform, and an older dump of the same tick
  // is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushing here brings a late write error to light while it can still be reported.
  if (out && out.flush()) return true;
  SimLog("FAILED dump %s: cannot write the file", path.string().c_str());
  return false;
}

void ReportCheckpoint(std::uint32_t tick, const WorldHash& hash, const command::Checkpoint& checkpoint, int& mismatches) {
  // Sixteen hex digits and the terminating zero. The value is padded because it is compared as
  // text: 0x2a becomes "000000000000002a".
  char expected[17];
  std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(checkpoint.hash));
  const bool match = hash.hash == expected;
  if (!match) ++mismatches;
  SimLog("@%u hash=%s fields=%zu expected=%s %s", tick, hash.hash.c_str(), hash.fields, expected,
         match ? "match" : "MISMATCH");
  if (match) return;
  const SectionDigests actual = DigestSections(hash.text);
  // A checkpoint without section digests leaves nothing to compare by section, so only the actual
  // ones are printed.
  if (!checkpoint.digests) {
    SimLog("@%u sections=unrecognized actual=%s", tick, FormatSectionDigests(actual).c_str());
    return;
  }
  const std::vector<SectionDifference> differences = DiffSections(*checkpoint.digests, actual);
  SimLog("@%u sections=%s", tick, SectionNames(differences).c_str());
  for (const SectionDifference& difference : differences) {
    SimLog("@%u section %s expected=%s actual=%s", tick, std::string(SectionName(difference.section)).c_str(),
           FormatSectionDigest(difference.expected).c_str(), FormatSectionDigest(difference.actual).c_str());
  }
}

bool BootSave(const std::string& name) {
  const std::filesystem::path path(name);
  std::error_code error;
  // The overload with an error code returns false when the path cannot be examined, where the
  // other one would throw.
  if (!std::filesystem::is_regular_file(path, error)) {
    SimLog("FAILED start save %s: no such file", name.c_str());
    return false;
  }
  if (IsVuxSaveFile(path)) {
    if (LoadVuxSave(path)) return true;
    SimLog("FAILED start save %s: the vux.save bridge refused it", name.c_str());
    return false;
  }
  if (LoadOldSaveFile(path)) return true;
  SimLog("FAILED start save %s: cannot read it", name.c_str());
  return false;
}

// Replays a recording and compares world hashes on the way. Everything that can be refused from
// the file alone is tested before the game is touched. Then come seed and time step, boot,
// settling, and the tick loop. Trouble that stops the run returns kSetUpFailed, while a mismatch
// lets it go on to the end and return kCheckFailed.
int RunReplayFile(game::Game& game) {
  const Clock::time_point start = Clock::now();
  const std::optional<command::Recording> recording = ReadRunFile("replay", "replay", command::ReadReplay);
  if (!recording) return kSetUpFailed;
  const bool save = recording->kind == command::StartKind::kSave;
  const std::optional<command::StartScenario> scenario =
      save ? std::nullopt : command::ParseStartScenario(recording->name);
  if (!save && !scenario) {
    SimLog("FAILED start scenario %s: only `start scenario s<n>|sandbox<n>` or `start save <path>` is supported",
           recording->name.c_str());
    return kSetUpFailed;
  }
  // Hashes made under different schemas cannot be compared, so the run stops before booting.
  if (recording->hash_schema != kWorldHashSchema) {
    SimLog("FAILED hash-schema %d (this build hashes schema %d)", recording->hash_schema, kWorldHashSchema);
    return kSetUpFailed;
  }
  SimLog("start %s%s seed=%u fixed-dt=%g end=%u commands=%zu checkpoints=%zu", save ? "save " : "",
         recording->name.c_str(), recording->seed, static_cast<double>(recording->fixed_dt), recording->end_tick,
         recording->commands.size(), recording->checkpoints.size());
  // Seed and time step are set before the boot, so that creating and settling the world already
  // run under them.
  if (!SeedGameRand(recording->seed)) {
    SimLog("FAILED seed (RNG tape active)");
    return kSetUpFailed;
  }
  SetFixedDt(recording->fixed_dt);
  if (save) {
    if (!BootSave(recording->name)) return kSetUpFailed;
  } else {
    BootNewGame(game, scenario->sandbox, scenario->number);
  }
  int frames = 0;
  if (!Settle(game, frames)) return kSetUpFailed;
  const Clock::time_point booted = Clock::now();
  SimLog("boot frames=%d ms=%.0f", frames, MsSince(start));
  // The loop's counters at the start of the replay. The end line subtracts them, so it shows only
  // commands applied or rejected from here on.
  const LoopStats base = game_access::CommandLoopStats();
  command::ReplayCursor cursor(*recording);
  std::uint32_t tick = 0;
  int hashed = 0;
  int mismatches = 0;
  bool dump_failed = false;
  std::string last_hash;
  WorldHash hash;
  while (true) {
    const command::Checkpoint* checkpoint = cursor.ExpectedCheckpoint(tick);
    const bool at_end = tick >= recording->end_tick;
    // Hashes the first tick, each tick with a checkpoint and the last one. With an end tick of 100
    // and one checkpoint at 50, three hashes are taken.
    if (tick == 0 || checkpoint != nullptr || at_end) {
      const char* reason = "";
      if (!HashWorld(hash, reason)) {
        SimLog("FAILED world hash at tick %u: %s", tick, reason);
        return kSetUpFailed;
      }
      last_hash = hash.hash;
      // A failed dump does not stop the replay, but it turns the final verdict into a failure.
      if (!DumpTick(tick, hash.text)) dump_failed = true;
      ++hashed;
      if (checkpoint != nullptr) {
        ReportCheckpoint(tick, hash, *checkpoint, mismatches);
      } else {
        SimLog("@%u hash=%s fields=%zu", tick, hash.hash.c_str(), hash.fields);
      }
    }
    // Tested after hashing and before submitting, so the last tick is hashed but commands due on
    // it are not sent. An end tick of 0 finishes without any update.
    if (at_end) {
      const LoopStats loop = game_access::CommandLoopStats();
      const double ms = MsSince(booted);
      SimLog(
          "end ticks=%u hash=%s checkpoints=%d mismatches=%d applied=%u rejected=%u ms=%.0f ticks-per-s=%.0f "
          "sdl-subsystems=%#x",
          recording->end_tick, last_hash.c_str(), hashed, mismatches, loop.applied - base.applied,
          loop.rejected - base.rejected, ms, ms > 0 ? recording->end_tick * 1000.0 / ms : 0.0, SdlSubsystems());
      const bool passed = mismatches == 0 && !dump_failed;
      SimLog(passed ? "PASS" : "FAILED");
      return passed ? kPassed : kCheckFailed;
    }
    // Commands due on a tick go in after its hash and before the update that leads to the next
    // tick. A hash therefore shows the world before that tick's commands; moving this step would
    // change what the checkpoints are compared with.
    for (const command::Command& command : cursor.Due(tick)) {
      if (Links().submit_command != nullptr) Links().submit_command(command);
    }
    // Also moves `tick` on by one, which is what brings the loop to its end.
    if (!AdvanceTick(game, tick)) return kSetUpFailed;
  }
}

}  // namespace

// Writes one line to standard output and to the log. The text is cut at 1023 characters, so long
// tables lose their tail.
void SimLog(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("vux-sim: %s\n", text);
  // Flushed line by line, so output already printed is not lost if the process dies later.
  std::fflush(stdout);
  log::Write("vux-sim: %s", text);
}

bool IsBotRunPath(std::u16string_view path) { return EndsWithNoCase(path, u".bot"); }
bool IsChaosRunPath(std::u16string_view path) { return EndsWithNoCase(path, u".chaos"); }

// Registers RunHeadless with the platform. Determinism is set up only for a headless run outside
// script mode, and a missing script_mode link counts as not being in script mode.
bool InitHeadless() {
  platform::SetHeadlessDriver(RunHeadless);
  if (game_access::Headless() && !(Links().script_mode != nullptr && Links().script_mode())) return InitDeterminism();
  return true;
}

// Script mode comes first, whatever the run path says. Otherwise the path's ending selects chaos
// or bot, and any other path, even an empty one, is taken as a replay file.
int RunHeadless() {
  game::Game* game = game_access::GamePointer();
  if (game == nullptr) return kSetUpFailed;
  if (Links().script_mode != nullptr && Links().script_mode()) return RunScriptList(*game);
  const std::u16string path = Links().run_path != nullptr ? Links().run_path() : std::u16string();
  if (IsChaosRunPath(path)) return RunChaos(*game);
  if (IsBotRunPath(path)) return RunBot(*game);
  return RunReplayFile(*game);
}

}  // namespace vux::test
