// The chaos run loop: boots the run file's scenario, feeds the command loop
// from the chaos bot, a tricky probe or a replay, samples invariants and
// world hashes, saves once, writes the run as a replay, then reloads the
// save and replays the tail against the first run's checkpoints.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "automation/bot_run.h"
#include "automation/chaos.h"
#include "automation/chaos_run.h"
#include "automation/chaos_watch.h"
#include "automation/determinism.h"
#include "automation/families.h"
#include "automation/flow.h"
#include "automation/game_links.h"
#include "automation/headless.h"
#include "automation/world_hash.h"
#include "commands/recording.h"
#include "commands/replay_file.h"
#include "commands/section_digest.h"
#include "game/context.h"
#include "gui/manager.h"
#include "harness/game_access.h"
#include "headless/run_steps.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;
using namespace run_steps;

// A relative path, so the output lands under the working directory; RunChaos creates the directory
// before the findings file opens.
const fs::path kChaosDirectory = "testlogs/chaos";

// Replaces an earlier file of the same name. Binary mode keeps line ends as they are in the text,
// so a replay or snapshot has the same bytes on each platform.
void WriteTextFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Reads bare hex digits with no prefix: "00ff" gives 255. Text that does not start with a hex
// digit, or whose digits exceed 64 bits, leaves the value at 0.
std::uint64_t HashValue(const std::string& hex) {
  std::uint64_t value = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  return value;
}

// The findings table, written from scratch, and its "FINDING" log lines.
class FindingsFile {
 public:
  explicit FindingsFile(fs::path path) : path_(std::move(path)), out_(path_, std::ios::binary | std::ios::trunc) {
    out_ << "tick\tfinding\n";
    // Flushed here and after each finding, so the lines written so far survive if the game crashes
    // in mid-run.
    out_.flush();
  }
  void Add(std::uint32_t tick, const std::string& finding) {
    out_ << tick << '\t' << finding << '\n';
    out_.flush();
    SimLog("FINDING @%u %s", tick, finding.c_str());
    ++count_;
  }
  std::uint32_t count() const { return count_; }
  const fs::path& path() const { return path_; }

 private:
  // Must stay declared before out_: members are built in declaration order, and the stream opens
  // the moved-in path through this member.
  fs::path path_;
  std::ofstream out_;
  std::uint32_t count_ = 0;
};

// Filled by SaveOnce only when the save was written. An empty record after a run that asked for a
// save is reported as "unsaved".
struct ReloadRecord {
  std::uint32_t tick = 0;
  fs::path path;
  // The random generator's state at the moment of the save; ReloadCheck seeds with it so that the
  // tail draws the same numbers as the first run.
  std::uint32_t rand_state = 0;
};

// Where the commands of a tick come from.
struct CommandSource {
  // RunChaos sets up one of chaos_bot, probe and cursor. TickCommands tests the cursor first, then
  // the probe, and otherwise relies on chaos_bot being there.
  std::unique_ptr<bot::Bot> chaos_bot;
  std::unique_ptr<chaos::TrickyProbe> probe;
  std::optional<command::Recording> replay;
  std::optional<command::ReplayCursor> cursor;
};

// Collects what the first run leaves behind for the log, the replay file and the reload check. The
// recorder gets its commands from the chaos watch and its checkpoints from Sample.
struct ChaosState {
  chaos::ChaosRun run;
  std::string stem;
  command::Recorder recorder;
  LedgerSample ledger;
  std::string last_hash = "none";
  // Full world texts by first-run tick, kept from save-at onward because earlier ticks are never
  // replayed after the reload.
  std::map<std::uint32_t, std::string> snapshots;
  std::optional<ReloadRecord> reload;
  // Set before the save is attempted, so a failed save is not tried again on the next tick.
  bool save_tried = false;
  std::uint32_t samples = 0;
  std::uint32_t submitted = 0;
};

// A run file called night.txt, with the suffix "-findings.tsv", gives
// testlogs/chaos/night-findings.tsv.
fs::path ChaosFile(const ChaosState& state, const std::string& suffix) {
  return kChaosDirectory / (state.stem + suffix);
}

std::optional<chaos::ChaosRun> ReadRun() {
  std::string refused;
  const std::optional<std::string> text = ReadRawFile(RunPath(), &refused);
  if (!text) {
    SimLog("FAILED chaos run %s", refused.c_str());  // the reason names the file
    return std::nullopt;
  }
  std::string error;
  std::optional<chaos::ChaosRun> run = chaos::ReadChaosRun(*text, &error);
  if (!run) SimLog("FAILED chaos run %s: %s", RunPathText().c_str(), error.c_str());
  return run;
}

// The replay named by "commands", beside the run file unless absolute.
bool ReadCommands(const chaos::ChaosRun& run, CommandSource& source) {
  // No replay is asked for: success with source.replay left empty, which later makes RunChaos
  // choose a probe or the chaos bot.
  if (run.commands.empty()) return true;
  // Joining with an absolute path drops the left side, which is what lets "commands" name a file
  // anywhere.
  const fs::path path = RunPath().parent_path() / fs::path(run.commands);
  std::string refused;
  const std::optional<std::string> text = ReadRawFile(path, &refused);
  if (!text) {
    SimLog("FAILED commands %s", refused.c_str());  // the reason names the file
    return false;
  }
  std::string error;
  source.replay = command::ReadReplay(*text, &error);
  if (source.replay) return true;
  SimLog("FAILED commands %s: %s", path.string().c_str(), error.c_str());
  return false;
}

void LogStart(const chaos::ChaosRun& run) {
  const std::string save_at = run.save_at ? std::to_string(*run.save_at) : "none";
  // Follows the same precedence as the choice of source in RunChaos: replay first, then probe
  // family, then the chaos bot.
  const std::string commands = !run.commands.empty() ? run.commands : !run.family.empty() ? run.family : "random";
  SimLog("chaos start %s seed=%u fixed-dt=%g max-ticks=%u save-at=%s commands=%s", run.start.c_str(), run.seed,
         static_cast<double>(run.fixed_dt), run.max_ticks, save_at.c_str(), commands.c_str());
}

void Sample(ChaosState& state, FindingsFile& findings, std::uint32_t tick) {
  if (const world::World* world = game::GetWorld()) {
    Findings found = CheckListsAndFootprints(*world);
    // The ledger lives in ChaosState, not here, so that it outlasts a single sample.
    for (std::string& finding : CheckCashLedger(state.ledger, *world)) found.push_back(std::move(finding));
    for (const std::string& finding : found) findings.Add(tick, finding);
  }
  if (std::optional<WorldHash> hash = TimedHashWorld()) {
    // Without a hash the tick gets no checkpoint and last_hash keeps its earlier value, yet the
    // sample still counts. The digests are taken here because the text may be moved away two lines
    // below.
    state.recorder.AddCheckpoint(tick, HashValue(hash->hash), DigestSections(hash->text));
    state.last_hash = hash->hash;
    if (state.run.save_at && tick >= *state.run.save_at) state.snapshots[tick] = std::move(hash->text);
  }
  ++state.samples;
}

// Without a link or a manager no message can be showing, so the save is not held back.
bool MessageShowing() {
  const ui::GuiManager* gui = Links().gui_manager != nullptr ? Links().gui_manager() : nullptr;
  return gui != nullptr && !gui->CanShowMessage();
}

// Once, at or after the save tick, put off while the GUI shows a message.
void SaveOnce(ChaosState& state, std::uint32_t tick) {
  // A showing message returns before save_tried is set, so the next tick tries again. With save-at
  // 100 and a message up during ticks 100 to 103, the save happens at tick 104, and that tick is
  // what the reload record carries.
  if (!state.run.save_at || state.save_tried || tick < *state.run.save_at || MessageShowing()) return;
  state.save_tried = true;
  const fs::path path = ChaosFile(state, ".vux.save");
  if (SaveVux(path)) {
    // The state is worked out from the run's seed and the number of draws made so far, so it has
    // to be taken at once, before the next tick draws again.
    state.reload = ReloadRecord{tick, path, chaos::RandStateAfter(state.run.seed, GameRandTape().draws)};
  } else {
    SimLog("FAILED save at tick %u: the world cannot be saved now", tick);
  }
}

std::vector<command::Command> TickCommands(CommandSource& source, FindingsFile& findings, std::uint32_t tick) {
  std::vector<command::Command> commands;
  // A replay is asked on every tick, since its commands may fall anywhere. The probe and the bot
  // think only on multiples of the think interval, tick 0 included.
  if (source.cursor) return source.cursor->Due(tick);
  if (tick % chaos::kChaosThinkInterval != 0) return commands;
  const bot::WorldView view = CaptureWorldView(tick);
  if (source.probe) {
    source.probe->Think(view, LiveQueries(), commands);
    for (const std::string& line : source.probe->lines) findings.Add(tick, line);
    // The probe object lives for the whole run; lines left in it would be written again after its
    // next think.
    source.probe->lines.clear();
  } else {
    source.chaos_bot->Think(view, LiveQueries(), commands);
  }
  return commands;
}

void Submit(const std::vector<command::Command>& commands, ChaosState& state) {
  for (const command::Command& command : commands) {
    if (Links().submit_command != nullptr) Links().submit_command(command);
    // Counts what was handed over, whatever becomes of it. The applied and rejected totals in the
    // end line come from the command loop's own statistics.
    ++state.submitted;
  }
}

// The tail of the first run from the save tick, ticks made relative to it.
command::Recording TailFrom(const command::Recording& recording, std::uint32_t save_tick) {
  command::Recording tail;
  for (const command::TickedCommand& entry : recording.commands) {
    // With a save at tick 120, a command of tick 135 moves to tick 15. Commands of tick 120 itself
    // are kept, as tick 0, because RunTicks saves before it submits that tick's commands and the
    // save does not hold their effect.
    if (entry.tick >= save_tick) tail.commands.push_back({entry.tick - save_tick, entry.command});
  }
  for (const command::Checkpoint& checkpoint : recording.checkpoints) {
    if (checkpoint.tick < save_tick) continue;
    command::Checkpoint moved = checkpoint;
    moved.tick -= save_tick;
    tail.checkpoints.push_back(moved);
  }
  // Unsigned subtraction, so the recording must not end before the save tick. ReloadCheck is
  // called only when the run reached max-ticks, and the save comes earlier than that.
  tail.end_tick = recording.end_tick - save_tick;
  return tail;
}

// Compares one reloaded checkpoint; false when there is no hash to compare.
bool CompareCheckpoint(const ChaosState& state, const command::Checkpoint& checkpoint, std::uint32_t tick,
                       int& mismatches) {
  const std::optional<WorldHash> hash = TimedHashWorld();
  if (!hash) {
    SimLog("FAILED reload: no world hash at tick %u", tick);
    return false;
  }
  std::vector<SectionDifference> differences;
  if (checkpoint.digests) {
    for (const SectionDifference& difference : DiffSections(*checkpoint.digests, DigestSections(hash->text))) {
      // A difference in the random generator's section alone still counts as a match; one in
      // another section does not.
      if (difference.section != WorldSection::kRng) differences.push_back(difference);
    }
  }
  if (differences.empty()) return true;
  // The first mismatch writes the two snapshots and the log line; later ones are only counted,
  // since a world that has drifted once tends to differ at the following checkpoints too.
  if (mismatches++ > 0) return true;
  const std::string name = state.stem + "-" + std::to_string(tick);
  WriteTextFile(kChaosDirectory / (name + "-reload.tsv"), hash->text);
  if (const auto found = state.snapshots.find(tick); found != state.snapshots.end()) {
    WriteTextFile(kChaosDirectory / (name + "-run.tsv"), found->second);
  }
  SimLog("FAILED reload @%u hash=%s expected=%016llx sections=%s snapshots=%s-run.tsv,-reload.tsv", tick,
         hash->hash.c_str(), static_cast<unsigned long long>(checkpoint.hash), SectionNames(differences).c_str(),
         name.c_str());
  return true;
}

// Plays the tail of the run from the reloaded save; "match", "MISMATCH" or "failed".
std::string ReplayTail(game::Game& game, const ChaosState& state, const command::Recording& tail) {
  command::ReplayCursor cursor(tail);
  int mismatches = 0;
  std::uint32_t r = 0;
  while (true) {
    // Compares before submitting, in the same order as RunTicks, or the checkpoint would see a
    // world one step off. The last tick is compared before the loop ends: with a save at 120 and
    // an end at 130, r runs from 0 to 10 while ten ticks are played.
    if (const command::Checkpoint* checkpoint = cursor.ExpectedCheckpoint(r)) {
      // The cursor counts from the save, but snapshots and log lines use first-run ticks, so the
      // save tick is added back.
      if (!CompareCheckpoint(state, *checkpoint, state.reload->tick + r, mismatches)) return "failed";
    }
    if (r >= tail.end_tick) break;
    for (const command::Command& command : cursor.Due(r)) {
      if (Links().submit_command != nullptr) Links().submit_command(command);
    }
    if (!AdvanceTick(game, r)) return "failed";
  }
  return mismatches > 0 ? "MISMATCH" : "match";
}

std::string ReloadCheck(game::Game& game, const ChaosState& state, ChaosWatch& first_watch) {
  // No recorder is passed: the replayed commands must not be added to the recording from which the
  // tail is cut below. The watch starts with fresh counts, so each command name has its full
  // budget again.
  ChaosWatch watch(nullptr, state.run.check_rejected);
  game_access::SetTickListener(&watch);
  std::string status = "failed";
  int frames = 0;
  if (LoadVuxSave(state.reload->path) && Settle(game, frames, "reloaded world")) {
    const command::Recording tail = TailFrom(state.recorder.recording, state.reload->tick);
    // Seeding comes after loading and settling, so that draws made during those steps cannot shift
    // the sequence the tail is to repeat.
    if (!SeedGameRand(state.reload->rand_state)) {
      SimLog("FAILED seed (RNG tape active)");
    } else {
      status = ReplayTail(game, state, tail);
    }
  }
  // The listener points at the local watch and has to be removed before this function returns.
  game_access::SetTickListener(nullptr);
  // Merges the counts into the first watch, so a rejected command that changed the world during
  // the replay also fails the verdict.
  first_watch.Add(watch);
  return status;
}

// The main loop; true when it reached max-ticks.
bool RunTicks(game::Game& game, ChaosState& state, CommandSource& source, FindingsFile& findings) {
  const chaos::ChaosRun& run = state.run;
  std::uint32_t tick = 0;
  while (true) {
    // With checkpoint-every 50, save-at 120 and max-ticks 130, samples fall on ticks 0, 50, 100,
    // 120 and 130. The extra sample at save-at gives the reload a checkpoint at its very start,
    // unless a message delays the save.
    if (tick % run.checkpoint_every == 0 || tick == run.max_ticks || (run.save_at && tick == *run.save_at)) {
      Sample(state, findings, tick);
    }
    // The order from here on matters: the last tick is sampled but gets no commands, and a save
    // sees the sampled world before this tick's commands. A save still put off at max-ticks is
    // never made.
    if (tick == run.max_ticks) return true;
    SaveOnce(state, tick);
    Submit(TickCommands(source, findings, tick), state);
    if (!AdvanceTick(game, tick)) return false;
  }
}

}  // namespace

// Problems before the world has settled return kSetUpFailed. After that the run goes through to
// the replay file and the end line, even when a tick fails, and ChaosVerdict decides the result.
int RunChaos(game::Game& game) {
  const Clock::time_point start = Clock::now();
  ChaosState state;
  CommandSource source;
  {
    std::optional<chaos::ChaosRun> run = ReadRun();
    if (!run || !ReadCommands(*run, source)) return kSetUpFailed;
    state.run = std::move(*run);
  }
  // Bound only after the run has been moved into the state, so the reference stays good for the
  // rest of the function.
  const chaos::ChaosRun& run = state.run;
  const std::optional<command::StartScenario> scenario = command::ParseStartScenario(run.start);
  if (!scenario) return kSetUpFailed;  // the reader accepted only start names
  state.stem = RunPath().stem().string();
  LogStart(run);
  // Seeded before the boot, so that the draws made while the scenario is set up repeat as well.
  if (!SeedGameRand(run.seed)) {
    SimLog("FAILED seed (RNG tape active)");
    return kSetUpFailed;
  }
  SetFixedDt(run.fixed_dt);
  BootNewGame(game, scenario->sandbox, scenario->number);
  int frames = 0;
  if (!Settle(game, frames)) return kSetUpFailed;
  const Clock::time_point booted = Clock::now();
  SimLog("boot frames=%d ms=%.0f", frames, MsSince(start));

  command::Recording& recording = state.recorder.recording;
  recording.kind = command::StartKind::kScenario;
  recording.name = run.start;
  recording.seed = run.seed;
  recording.fixed_dt = run.fixed_dt;
  recording.hash_schema = kWorldHashSchema;
  ChaosWatch watch(&state.recorder, run.check_rejected);
  game_access::SetTickListener(&watch);
  // The end line subtracts these totals, so commands applied or rejected before this point do not
  // count towards the run.
  const LoopStats base = game_access::CommandLoopStats();
  // The run file reader refuses a family together with commands, so this order never hides a probe
  // that was asked for.
  if (source.replay) {
    source.cursor.emplace(*source.replay);
  } else if (!run.family.empty()) {
    source.probe = chaos::MakeTrickyProbe(run.family);
  } else {
    source.chaos_bot = std::make_unique<chaos::ChaosBot>(run.seed);
  }
  std::error_code ignored;
  fs::create_directories(kChaosDirectory, ignored);
  FindingsFile findings(ChaosFile(state, "-findings.tsv"));

  const bool reached_end = RunTicks(game, state, source, findings);
  SimLog("soft samples=%u findings=%u file=%s", state.samples, findings.count(), findings.path().string().c_str());
  // Taken off before the reload check installs its own watch.
  game_access::SetTickListener(nullptr);
  const LoopStats end = game_access::CommandLoopStats();
  // Sets the end before the replay is written and before TailFrom reads it.
  state.recorder.Finish(end.tick);
  // Read before the reload check, so the ticks per second describe the first run alone: 600 ticks
  // in 2000 ms give 300.
  const double ms = MsSince(booted);
  const fs::path replay_path = ChaosFile(state, ".replay");
  fs::create_directories(kChaosDirectory, ignored);
  WriteTextFile(replay_path, command::WriteReplay(recording));

  // "none" stands for no save asked for, and also for a run that stopped early; there reached_end
  // already fails the verdict.
  std::string reload = "none";
  if (run.save_at && reached_end) reload = state.reload ? ReloadCheck(game, state, watch) : "unsaved";
  const HashStatistics hashes = GetHashStatistics();
  SimLog(
      "end ticks=%u commands=%u applied=%u rejected=%u rejected-checked=%u rejected-changed=%u reload=%s hash=%s "
      "replay=%s hashes=%u hash-ms=%.0f ms=%.0f ticks-per-s=%.0f",
      end.tick, state.submitted, end.applied - base.applied, end.rejected - base.rejected, watch.examined(),
      watch.changed(), reload.c_str(), state.last_hash.c_str(), replay_path.string().c_str(), hashes.hashes,
      hashes.ms, ms, ms > 0 ? end.tick * 1000.0 / ms : 0.0);
  // Must follow the reload check, which adds its own changed count to the watch.
  const int verdict = ChaosVerdict(reached_end, watch.changed(), reload);
  SimLog(verdict == kPassed ? "PASS" : "FAILED");
  return verdict;
}

int ChaosVerdict(bool reached_end, std::uint32_t rejected_changed, std::string_view reload) {
  // "unsaved", "MISMATCH" and "failed" all fail. Findings play no part here: they are reported in
  // the log and the table without changing the verdict.
  const bool passed = reached_end && rejected_changed == 0 && (reload == "match" || reload == "none");
  return passed ? kPassed : kCheckFailed;
}

}  // namespace vux::test
