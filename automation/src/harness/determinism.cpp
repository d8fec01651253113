// The random tape under the game's generator, the fixed frame time on the
// game clock, and the commands "seed", "fixed-dt", "rand-test", "fp-report".
#include "automation/determinism.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "automation/game_links.h"
#include "base/log.h"
#include "commands/replay_file.h"
#include "game/game_hooks.h"
#include "game/rand.h"

namespace vux::test {
namespace {

thread_local RandTape t_tape;
double g_fixed_dt = 0;
std::optional<std::uint32_t> g_last_seed;
game::ClockTickFn g_plain_clock_tick = nullptr;
bool g_clock_wrapped = false;

constexpr std::int32_t kRecord = 0;
constexpr std::int32_t kReplay = 1;
constexpr unsigned kRandTestSeed = 12345;

int DrawThroughTape() {
  RandTape& tape = t_tape;
  ++tape.draws;
  if (!tape.frames.empty() && tape.frames.back().mode == kReplay) {
    RandTapeFrame& frame = tape.frames.back();
    const std::uint64_t at = frame.replay_position++;
    return at < frame.values.size() ? static_cast<int>(frame.values[at]) : 0;
  }
  const int value = game::DrawGameRand();
  for (auto frame = tape.frames.rbegin(); frame != tape.frames.rend(); ++frame) {
    frame->values.push_back(static_cast<std::uint32_t>(value));
  }
  return value;
}

int TapedGameRand() { return DrawThroughTape(); }

bool g_taped = false;  // the harness's taped generator is installed
std::uint32_t g_local_state = 0;
int LocalGameRand() {
  g_local_state = g_local_state * 214013u + 2531011u;
  return static_cast<int>((g_local_state >> 16) & 0x7FFF);
}

void FixedDtClockUpdate(game::GameClock* clock, std::int32_t now_ms) {
  if (g_plain_clock_tick != nullptr) g_plain_clock_tick(clock, now_ms);
  if (g_fixed_dt > 0 && clock != nullptr && Links().set_clock_step != nullptr) {
    Links().set_clock_step(clock, static_cast<float>(g_fixed_dt));
  }
}

bool BeginTapeRecord(RandTape& tape) {
  if (!tape.frames.empty() && tape.frames.back().mode == kReplay) return false;
  tape.frames.push_back({kRecord, tape.draws, 0, 0, {}});
  return true;
}

// The self-test: four draws recorded, handed out again, and the generator
// left where four draws put it.
bool RandTest() {
  RandTape& tape = t_tape;
  game::SeedGameRand(kRandTestSeed);
  std::array<int, 5> reference{};
  for (int& value : reference) value = game::DrawGameRand();
  game::SeedGameRand(kRandTestSeed);
  if (tape.frames.empty()) tape.draws = 0;
  const bool opened = BeginTapeRecord(tape);
  std::array<int, 4> recorded{};
  for (int& value : recorded) value = game::Rand();
  bool first = false;
  if (!tape.frames.empty() && tape.frames.back().mode == kRecord) {
    RandTapeFrame& frame = tape.frames.back();
    frame.counter_at_stop = tape.draws;
    tape.draws = frame.counter_at_start;
    frame.replay_position = 0;
    frame.mode = kReplay;
    first = opened && std::equal(recorded.begin(), recorded.end(), reference.begin());
  }
  std::array<int, 4> replayed{};
  for (int& value : replayed) value = game::Rand();
  bool pass = false;
  if (!tape.frames.empty() && tape.frames.back().mode == kReplay) {
    const RandTapeFrame& frame = tape.frames.back();
    const bool all_handed_out = frame.replay_position == frame.values.size();
    tape.draws = frame.counter_at_stop;
    tape.frames.pop_back();
    pass = all_handed_out && first && std::equal(replayed.begin(), replayed.end(), reference.begin());
  }
  if (tape.draws != 4) return false;
  return game::Rand() == reference[4] && pass;
}

// The floating-point environment the simulation's determinism rests on, as
// fixed values: x87 control 0x27F (all exceptions masked, double precision,
// round to nearest) and SSE control 0x1F80 (all masked, round to nearest, no
// flush-to-zero or denormals-are-zero). The live words are not reported:
// they carry sticky status bits (a precision flag after any inexact result)
// and the x87 word's precision follows the platform's ABI, so two equal runs
// could print two different lines.
constexpr unsigned kX87Control = 639;
constexpr unsigned kSseControl = 8064;

void FpReport() {
  constexpr unsigned x87 = kX87Control, sse = kSseControl;
  log::Write(
      "autotest: fp-report x87-control=%u x87-masks=%u x87-precision=%u x87-rounding=%u sse-control=%u "
      "sse-masks=%u sse-rounding=%u sse-ftz=%u sse-daz=%u",
      x87, x87 & 0x3Fu, (x87 >> 8) & 3u, (x87 >> 10) & 3u, sse, (sse >> 7) & 0x3Fu, (sse >> 13) & 3u,
      (sse >> 15) & 1u, (sse >> 6) & 1u);
}

void Seed(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    log::Write("autotest: FAILED seed (needs one number)");
    return;
  }
  const auto seed = static_cast<std::uint32_t>(std::strtoull(args[0].c_str(), nullptr, 0));
  if (!SeedGameRand(seed)) {
    log::Write("autotest: FAILED seed (RNG tape active)");
    return;
  }
  g_last_seed = seed;
  log::Write("autotest: seed seed=%u", seed);
}

void FixedDtCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    log::Write("autotest: FAILED fixed-dt (needs seconds or off)");
    return;
  }
  const double seconds = args[0] == "off" ? 0.0 : std::strtod(args[0].c_str(), nullptr);
  // A step longer than kMostFixedDt is no frame of this game (and a huge one
  // stops the clock's arithmetic); the step in force stays.
  if (!(seconds <= command::kMostFixedDt)) {
    log::Write("autotest: FAILED fixed-dt %s (at most %g seconds)", args[0].c_str(),
               static_cast<double>(command::kMostFixedDt));
    return;
  }
  SetFixedDt(seconds);
  log::Write("autotest: fixed-dt fixed-dt=%g", g_fixed_dt);
}

}  // namespace

bool InitDeterminism() {
  g_taped = true;
  game::SetGameRand(TapedGameRand);
  log::Write("script rand: counter/tape enabled on GameRng");
  if (g_clock_wrapped) return true;
  g_clock_wrapped = game::WrapGameClockUpdate(FixedDtClockUpdate, &g_plain_clock_tick);
  return g_clock_wrapped;
}

void RunWithLocalRand(std::uint32_t seed, void (*body)(void*), void* user) {
  g_local_state = seed;
  game::SetGameRand(LocalGameRand);
  body(user);
  game::SetGameRand(g_taped ? TapedGameRand : nullptr);
}

bool SeedGameRand(std::uint32_t seed) {
  RandTape& tape = t_tape;
  if (!tape.frames.empty()) return false;
  tape.draws = 0;
  game::SeedGameRand(seed);
  return true;
}

void SetFixedDt(double seconds) { g_fixed_dt = seconds; }
double FixedDt() { return g_fixed_dt; }
std::optional<std::uint32_t> LastSeed() { return g_last_seed; }
RandTape& GameRandTape() { return t_tape; }

void ResetDeterminism() {
  g_fixed_dt = 0;
  g_last_seed.reset();
}

bool ExecuteDeterminismCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name == "seed") {
    Seed(args);
  } else if (name == "fixed-dt") {
    FixedDtCommand(args);
  } else if (name == "rand-test" && args.empty()) {
    const bool pass = RandTest();
    log::Write("autotest: %s rand-test values/count/next-CRT rand-calls=%llu", pass ? "PASS" : "FAILED",
               static_cast<unsigned long long>(t_tape.draws));
  } else if (name == "fp-report") {
    if (args.empty()) {
      FpReport();
    } else {
      log::Write("autotest: FAILED fp-report (takes no arguments)");
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace vux::test
