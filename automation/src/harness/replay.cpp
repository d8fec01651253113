// Record and replay sessions: the one tick listener of the command loop
// while a "record" or "replay" runs.
#include "automation/replay.h"

#include "game_paths.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>

#include "automation/determinism.h"
#include "automation/families.h"
#include "automation/flow.h"
#include "automation/game_links.h"
#include "automation/world_hash.h"
#include "base/log.h"
#include "base/os.h"
#include "commands/command_text.h"
#include "commands/recording.h"
#include "commands/replay_file.h"
#include "commands/section_digest.h"
#include "game_access.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;

// Ticks between checkpoints when the command names none: ticks 0, 100, 200 and so on.
constexpr std::uint32_t kDefaultInterval = 100;
// A long replay is handed out in portions, so StepReplay gets control back between them and can
// notice a failure. 2500 ticks are asked for as 1000, 1000 and 500.
constexpr std::uint32_t kMostStepsAtOnce = 1000;
constexpr const char* kRecordUsage =
    "autotest: FAILED record (expected `record <file> [save <path>] [every N]` with N > 0, or `record end`)";

// An armed session has its listener set but waits for the world to start. A failed one has lost
// its listener yet keeps its state, so that the next command or step can tell a failure from a
// session that never ran.
enum class State : std::uint8_t { kIdle, kArmed, kRunning, kFailed };

// Sixteen digits with leading zeros plus the terminator fill the buffer exactly, so hashes in the
// log line up and compare as text.
std::string Hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

struct Paths {
  fs::path game;
  fs::path script;
};
Paths g_paths;
// True from the moment a replay is armed until its verdict is logged. It tells StepReplay whether
// its arguments start a new replay or belong to the one already under way.
bool g_replay_pending = false;

// One object serves both directions, so a recording and a replay cannot run together. Recording
// uses the recorder and the interval; replaying uses the loaded recording and its cursor. The path
// is idle, armed, running, then idle again through Stop or failed through Fail.
class Session final : public SessionListener {
 public:
  State state = State::kIdle;
  bool recording = false;
  fs::path file;
  std::optional<command::Recorder> recorder;
  std::uint32_t interval = kDefaultInterval;
  std::unique_ptr<command::Recording> replayed;
  // Built from the recording in replayed, so the two are set and cleared together.
  std::optional<command::ReplayCursor> cursor;
  bool allow_mismatch = false;
  std::uint32_t ticks = 0;
  std::uint32_t applied = 0;
  std::uint32_t rejected = 0;
  std::uint32_t ignored = 0;
  std::uint32_t compared = 0;
  std::uint32_t mismatches = 0;
  std::uint32_t first_mismatch = 0;
  std::uint32_t differing_sections = 0;

  void OnSessionStart() override {
    // Only an armed session reacts, so a start reported during a run changes nothing.
    if (state == State::kArmed) state = State::kRunning;
  }
  void OnSessionEnd(std::uint32_t tick) override {
    // The remaining ticks cannot be recorded or replayed once the world is gone, so leaving early
    // is a failure. A session that is still armed stays armed.
    if (state == State::kRunning) Fail("the world was left at tick " + std::to_string(tick) + " before the end");
  }
  void OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) override;
  void OnApplied(std::uint32_t tick, const command::Command& command, bool was_applied) override {
    if (state != State::kRunning) return;
    // Exactly one of the two counters goes up for each command. Rejected commands are recorded
    // below like applied ones, so a replay submits them again at the same tick.
    ++(was_applied ? applied : rejected);
    if (recording && !recorder->Record(tick, command)) {
      Fail("command at tick " + std::to_string(tick) + " out of order");
    }
  }

  // Clears the counters and takes the listener place, but leaves the recorder, interval, cursor
  // and mismatch option alone. The caller must set those first, since the callbacks use them
  // without checking.
  void Arm(bool record, fs::path path) {
    state = State::kArmed;
    recording = record;
    file = std::move(path);
    ticks = applied = rejected = ignored = compared = mismatches = first_mismatch = differing_sections = 0;
    game_access::SetTickListener(this);
  }
  // The counters and the file name survive, which lets Finish stop the session before it reports
  // them.
  void Stop() {
    game_access::SetTickListener(nullptr);
    state = State::kIdle;
  }
  // Gives up the listener at once, so no further tick is recorded or compared. The state stays
  // failed until Stop or the next Arm. For a replay, StepReplay finds that state and closes it
  // with Finish.
  void Fail(const std::string& message) {
    log::Write("autotest: FAILED %s %s: %s", recording ? "record" : "replay", file.filename().c_str(), message.c_str());
    game_access::SetTickListener(nullptr);
    state = State::kFailed;
  }
  bool RecordCheckpoint(std::uint32_t tick);
  void CompareCheckpoint(const command::Checkpoint& expected);
  void Finish();
};

Session& TheSession() {
  static Session session;
  return session;
}

// Returns false after it has already called Fail, so callers need not log anything themselves. The
// full hash is stored together with a digest of each section, which lets a later replay name the
// parts that differ.
bool Session::RecordCheckpoint(std::uint32_t tick) {
  const std::optional<TickCheckpoint> checkpoint = CaptureTickCheckpoint(tick);
  if (!checkpoint) {
    Fail("no world hash at tick " + std::to_string(tick));
    return false;
  }
  if (!recorder->AddCheckpoint(tick, checkpoint->hash, DigestSections(checkpoint->text))) {
    Fail("checkpoint at tick " + std::to_string(tick) + " out of order");
    return false;
  }
  return true;
}

// The full hash alone decides; section digests are worked out only after a mismatch, to show where
// it lies. The replay goes on afterwards, so later checkpoints are still compared.
void Session::CompareCheckpoint(const command::Checkpoint& expected) {
  ++compared;
  const std::uint32_t t = expected.tick;
  const std::optional<TickCheckpoint> actual = CaptureTickCheckpoint(t);
  // A checkpoint that could not be captured counts as a mismatch, not as a match.
  if (actual && actual->hash == expected.hash) return;
  // The old count is tested, so only the first mismatch sets the tick. Finish relies on the count,
  // not on the tick, to know whether there was one, because tick 0 is a possible value.
  if (mismatches++ == 0) first_mismatch = t;
  if (!actual) {
    log::Write("autotest: replay mismatch tick=%u expected=%s actual=none", t, Hex16(expected.hash).c_str());
    return;
  }
  const SectionDigests digests = DigestSections(actual->text);
  std::vector<SectionDifference> diffs;
  if (expected.digests) diffs = DiffSections(*expected.digests, digests);
  log::Write("autotest: replay mismatch tick=%u expected=%s actual=%s checkpoint=%u sections=%s", t,
             Hex16(expected.hash).c_str(), Hex16(actual->hash).c_str(), actual->number,
             expected.digests ? SectionNames(diffs).c_str() : "unrecognized");
  for (const SectionDifference& d : diffs) {
    log::Write("autotest: replay section tick=%u name=%s expected=%s actual=%s", t,
               std::string(SectionName(d.section)).c_str(), FormatSectionDigest(d.expected).c_str(),
               FormatSectionDigest(d.actual).c_str());
  }
  // When the file's digests are absent there is nothing to compare section by section, so the
  // actual ones are logged whole and no differing sections are added.
  if (!expected.digests)
    log::Write("autotest: replay sections tick=%u actual=%s", t, FormatSectionDigests(digests).c_str());
  // This adds up over checkpoints: one section that differs at three of them counts three times.
  differing_sections += static_cast<std::uint32_t>(diffs.size());
}

void Session::OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) {
  if (state != State::kRunning) return;
  // Ticks are numbered from zero and this holds how many have begun: during tick 249 it is 250.
  // RecordEnd takes it as the length of the recording.
  ticks = tick + 1;
  if (recording) {
    // The checkpoint is taken before this tick's commands apply, and the replay compares at the
    // same point. Moving either one would make matching runs differ. A failure needs no test here,
    // as it has already changed the state.
    if (tick % interval == 0) RecordCheckpoint(tick);
    return;
  }
  // Commands from any other source would make the run differ from the recording. They are counted
  // here and then replaced by those the file has due at this tick; a single one fails the replay
  // in Finish.
  if (!commands.empty()) {
    log::Write("autotest: replay ignored %zu submitted command(s) at tick %u", commands.size(), tick);
    ignored += static_cast<std::uint32_t>(commands.size());
  }
  commands = cursor->Due(tick);
  if (const command::Checkpoint* expected = cursor->ExpectedCheckpoint(tick)) CompareCheckpoint(*expected);
}

void Session::Finish() {
  // Must be read before Stop, which sets the state to idle.
  const bool failed = state == State::kFailed;
  const std::string name = file.filename().string();
  Stop();
  log::Write(
      "autotest: replay ticks=%u commands=%zu checkpoints=%u applied=%u rejected=%u ignored=%u mismatches=%u "
      "first-mismatch-tick=%lld differing-sections=%u file=%s",
      ticks, replayed ? replayed->commands.size() : 0, compared, applied, rejected, ignored, mismatches,
      mismatches > 0 ? static_cast<long long>(first_mismatch) : -1LL, differing_sections, name.c_str());
  // Fail has already logged the failure, so only the totals are added for a broken run and no
  // second verdict.
  if (failed) return;
  // The allow-mismatch option forgives differing checkpoints but not ignored commands. Rejected
  // commands appear in the totals and do not affect the verdict.
  if ((mismatches > 0 && !allow_mismatch) || ignored > 0) {
    log::Write("autotest: FAILED replay %s (%u mismatching checkpoint(s), first at tick %u; %u ignored command(s))",
               name.c_str(), mismatches, mismatches > 0 ? first_mismatch : 0, ignored);
  } else {
    log::Write("autotest: PASS replay %s", name.c_str());
  }
}

}  // namespace

// Works on the text of the paths alone, so the file need not exist yet. With a game directory of
// /g, "a/../b" gives /g/b, while "../b" is refused because its relative form begins with "..". An
// absolute path is accepted if it lies below the directory; the directory itself and an empty text
// are refused.
std::optional<fs::path> PathBelowGameDirectory(const std::string& text) {
  const fs::path base = g_paths.game.lexically_normal();
  const fs::path given(text);
  const fs::path path = (given.is_absolute() ? given : base / given).lexically_normal();
  const fs::path inside = path.lexically_relative(base);
  if (text.empty() || inside.empty() || *inside.begin() == ".." || inside == ".") return std::nullopt;
  return path;
}

namespace {

// A record file below the game directory; nothing when the path leaves it.
std::optional<fs::path> RecordPath(const std::string& text) { return PathBelowGameDirectory(text); }

bool LoadStartSave(const std::string& save) {
  const fs::path path(os::ResolvePath(save));
  return IsVuxSaveFile(path) ? LoadVuxSave(path) : LoadOldSaveFile(path);
}

// A replay can only repeat a run whose start is fully described: a seed, a time step that survives
// the file, and a scenario or save. Draws must still be at zero, since the file stores the seed
// but not how far the random sequence has moved.
bool Preconditions(bool save_start) {
  const std::optional<std::uint32_t> seed = LastSeed();
  const double dt = FixedDt();
  // The replay file keeps the shortest float text: it must read back as this very value.
  const bool dt_survives = dt > 0 && std::strtod(command::FormatFloat(static_cast<float>(dt)).c_str(), nullptr) == dt;
  return seed && dt_survives && (LastScenarioBoot() != 0 || save_start) && GameRandTape().draws == 0;
}

void RecordEnd(Session& s) {
  if (s.state != State::kRunning || !s.recording) {
    log::Write("autotest: FAILED record end (no recording is running%s)",
               s.state == State::kFailed ? ": it failed earlier" : "");
    s.Stop();
    return;
  }
  const std::uint32_t pending = game_access::CommandLoopStats().pending;
  // Submitted commands reach the recorder only when they run. Ending now would leave them out of
  // the file without a word.
  if (pending != 0) {
    return s.Fail(std::to_string(pending) +
                  " submitted command(s) have not run yet: step once more before `record end`");
  }
  // The closing checkpoint carries the number of the tick that would come next, so it holds the
  // world after the last one. With 250 ticks and an interval of 100 the checkpoints are 0, 100,
  // 200 and 250. StepReplay compares this last one itself.
  const std::uint32_t end = s.ticks;
  if (!s.RecordCheckpoint(end)) return;
  if (!s.recorder->Finish(end)) return s.Fail("cannot end at tick " + std::to_string(end));
  // The error is dropped on purpose: if the directory could not be made, the write below fails and
  // reports it.
  std::error_code ignored;
  fs::create_directories(s.file.parent_path(), ignored);
  std::string error;
  if (!os::WriteFileAtomically(s.file, command::WriteReplay(s.recorder->recording), error)) {
    return s.Fail("cannot write " + s.file.string());
  }
  log::Write("autotest: record ticks=%u commands=%zu checkpoints=%zu applied=%u rejected=%u file=%s", end,
             s.recorder->recording.commands.size(), s.recorder->recording.checkpoints.size(), s.applied, s.rejected,
             s.file.c_str());
  s.Stop();
}

void RecordStart(Session& s, const std::vector<std::string>& args) {
  std::optional<std::string> save;
  std::uint32_t interval = kDefaultInterval;
  // Options come in pairs after the file name, in either order. A word without its value or an
  // unknown word gives the usage text, and so does a second save; with a repeated interval the
  // last one counts.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return log::Write("%s", kRecordUsage);
    if (args[i] == "save" && !save) {
      save = args[i + 1];
    } else if (args[i] == "every") {
      const std::string& n = args[i + 1];
      // Only digits are let through, so signs and spaces are refused, and ten characters at most
      // keep the conversion from overflowing. Zero stands for a bad number. 4294967296 has ten
      // digits and passes here, but the range test below refuses it.
      const unsigned long long value = n.find_first_not_of("0123456789") == std::string::npos && n.size() <= 10
                                           ? std::strtoull(n.c_str(), nullptr, 10)
                                           : 0;
      if (value == 0 || value > 0xFFFFFFFFull) return log::Write("%s", kRecordUsage);
      interval = static_cast<std::uint32_t>(value);
    } else {
      return log::Write("%s", kRecordUsage);
    }
  }
  if (!Preconditions(save.has_value())) {
    return log::Write(
        "autotest: FAILED record (needs `seed`, `fixed-dt <s>` and a scenario boot or save path, with "
        "no random draws since the seed)");
  }
  if (s.state == State::kArmed || s.state == State::kRunning) {
    return log::Write("autotest: FAILED record (a %s is already running)", s.recording ? "recording" : "replay");
  }
  const std::optional<fs::path> path = RecordPath(args[0]);
  if (!path)
    return log::Write("autotest: FAILED record %s: the file must lie below the game directory", args[0].c_str());
  // Loading comes after every other check, so a command refused for its options, preconditions or
  // path does not touch the running game.
  if (save && !LoadStartSave(*save)) {
    return log::Write("autotest: FAILED record (cannot load the start save %s)", save->c_str());
  }
  // Filled as a local and moved into the session only at the end, so a refused command leaves the
  // session's own recorder alone. Reading the seed without a test is allowed because Preconditions
  // has required one.
  command::Recorder recorder;
  recorder.recording.kind = save ? command::StartKind::kSave : command::StartKind::kScenario;
  recorder.recording.name = save ? *save : std::to_string(LastScenarioBoot());
  recorder.recording.seed = *LastSeed();
  recorder.recording.fixed_dt = static_cast<float>(FixedDt());
  recorder.recording.hash_schema = kWorldHashSchema;
  log::Write("autotest: record armed start=%s seed=%u every=%u file=%s", recorder.recording.name.c_str(),
             recorder.recording.seed, interval, path->c_str());
  s.recorder = std::move(recorder);
  s.interval = interval;
  // Drops what an earlier replay left behind before the session is armed for recording.
  s.replayed.reset();
  s.cursor.reset();
  s.Arm(true, *path);
}

// The replay file: below the script's directory, else below the game's.
bool ReadReplayFile(const std::string& text, fs::path& path, std::string& bytes) {
  const fs::path given(text);
  std::string refused;
  // A path with a root is taken as given and tried once; the two base directories do not apply.
  if (given.has_root_directory()) {
    path = given;
    return os::ReadRegularFile(path, os::kDocumentLimit, bytes, refused);
  }
  // The script's directory comes first, so a file beside the script wins over one of the same name
  // in the game directory. If both fail, path holds the last one tried, and that is the one the
  // caller's message names.
  for (const fs::path& base : {g_paths.script, g_paths.game}) {
    path = base / given;
    if (os::ReadRegularFile(path, os::kDocumentLimit, bytes, refused)) return true;
  }
  return false;
}

// Both ask for no ticks: the first is returned while a replay is still to begin running, the
// second once it is finished or refused.
constexpr ReplayStep kWait{0, 0};
constexpr ReplayStep kGoOn{2, 0};

// Checks the arguments, the session and the file before it changes anything in the game. Each
// refusal is logged and returns kGoOn with no replay pending, so the script moves on.
ReplayStep ReplayStart(Session& s, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "allow-mismatch")) {
    log::Write("autotest: FAILED replay (expected `replay <file> [allow-mismatch]`)");
    return kGoOn;
  }
  if (s.state == State::kArmed || s.state == State::kRunning) {
    log::Write("autotest: FAILED replay (a %s is already running)", s.recording ? "recording" : "replay");
    return kGoOn;
  }
  fs::path path;
  std::string bytes;
  if (!ReadReplayFile(args[0], path, bytes)) {
    log::Write("autotest: FAILED replay (cannot read %s)", path.c_str());
    return kGoOn;
  }
  const std::string name = path.filename().string();
  std::string error;
  std::optional<command::Recording> recording = command::ReadReplay(bytes, &error);
  if (!recording) {
    log::Write("autotest: FAILED replay %s: %s", name.c_str(), error.c_str());
    return kGoOn;
  }
  const std::optional<command::StartScenario> scenario =
      recording->kind == command::StartKind::kScenario ? command::ParseStartScenario(recording->name) : std::nullopt;
  // A replay must have ticks to run and hashes of the same schema, or its comparisons would mean
  // nothing. The time step test is written as a negation so that a value that is not a number is
  // refused too.
  if ((!scenario && recording->kind != command::StartKind::kSave) || recording->hash_schema != kWorldHashSchema ||
      !(recording->fixed_dt > 0) || recording->end_tick == 0) {
    log::Write(
        "autotest: FAILED replay %s (needs a scenario or save start, hash-schema %d, fixed-dt > 0 and at least "
        "one tick)",
        name.c_str(), kWorldHashSchema);
    return kGoOn;
  }
  log::Write("autotest: replay start=%s seed=%u ticks=%u file=%s", recording->name.c_str(), recording->seed,
             recording->end_tick, name.c_str());
  // The seed and the time step are set before the world starts, as recording requires of its own
  // start. Random draws made while the world is loading then follow the recorded seed.
  ExecuteDeterminismCommand("seed", {std::to_string(recording->seed)});
  ExecuteDeterminismCommand("fixed-dt", {command::FormatFloat(recording->fixed_dt)});
  if (scenario) {
    ExecuteFlowCommand("boot-gameplay", {scenario->sandbox ? "sandbox" : "scenario", std::to_string(scenario->number)});
  } else if (!LoadStartSave(recording->name)) {
    log::Write("autotest: FAILED replay %s (cannot load the start save %s)", name.c_str(), recording->name.c_str());
    return kGoOn;
  }
  s.recorder.reset();
  // The recording is moved out here, so everything read from it earlier must stay above this line.
  // The cursor is made afterwards, from the copy the session owns.
  s.replayed = std::make_unique<command::Recording>(std::move(*recording));
  s.cursor.emplace(*s.replayed);
  // A second argument can only be allow-mismatch, since anything else was refused at the top.
  s.allow_mismatch = args.size() == 2;
  s.Arm(false, path);
  g_replay_pending = true;
  return kWait;
}

}  // namespace

void InitReplay(const std::u16string& game_directory) {
  g_paths.game = os::PathFromUtf16(game_directory);
  const std::optional<std::string> script = os::GetEnv("VUX_SCRIPT");
  std::error_code error;
  // Without a script in the environment, or with an empty entry, replay files are looked for in
  // the game directory only.
  g_paths.script = script && !script->empty() ? fs::absolute(*script, error).parent_path() : g_paths.game;
}

void ResetReplay(const fs::path& script) {
  std::error_code error;
  const fs::path absolute = fs::absolute(script, error);
  // If the absolute path cannot be worked out, the directory is taken from the path as it was
  // given.
  g_paths.script = error ? script.parent_path() : absolute.parent_path();
  // The next replay command then starts a replay of its own and is not taken for a further step of
  // the previous script's.
  g_replay_pending = false;
}

// The result only says whether the name was ours. A recording that fails or is refused still
// returns true and shows its failure in the log. The single argument "end" closes a recording, so
// it cannot be used alone as a file name.
bool ExecuteRecordCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name != "record") return false;
  Session& s = TheSession();
  if (args.size() == 1 && args[0] == "end") {
    RecordEnd(s);
  } else if (args.empty()) {
    log::Write("%s", kRecordUsage);
  } else {
    RecordStart(s, args);
  }
  return true;
}

// Called again and again for one replay command until it returns kGoOn. The first call starts the
// replay; later calls ignore the arguments and look only at the session.
ReplayStep StepReplay(const std::vector<std::string>& args) {
  Session& s = TheSession();
  if (!g_replay_pending) return ReplayStart(s, args);
  // Tested before the waiting case below, since a failed session never returns to running and the
  // script would wait for good.
  if (s.state == State::kFailed) {
    s.Finish();
    g_replay_pending = false;
    return kGoOn;
  }
  if (s.state != State::kRunning) return kWait;
  // Asks for the ticks still missing, capped per call. The count comes from the listener, so ticks
  // that ran in the meantime are already taken off.
  if (s.ticks < s.replayed->end_tick) return {1, std::min(s.replayed->end_tick - s.ticks, kMostStepsAtOnce)};
  // The ticks asked for end at end_tick - 1, so OnBeforeApply does not reach the closing
  // checkpoint. It is compared here, before Finish counts up the mismatches.
  if (const command::Checkpoint* last = s.cursor->ExpectedCheckpoint(s.replayed->end_tick)) s.CompareCheckpoint(*last);
  s.Finish();
  g_replay_pending = false;
  return kGoOn;
}

}  // namespace vux::test
