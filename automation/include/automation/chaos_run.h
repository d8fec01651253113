#pragma once
// The chaos run file: a small text naming the scenario, the seed, the frame
// time, the run's length, the save tick for the reload comparison, the
// checkpoint interval, the number of rejected commands measured per command
// name and where commands come from (the random chaos bot, a tricky probe or
// a recorded replay).
//
// Format: lines end at "\n" (a final line without it counts too); leading
// spaces and tabs and trailing spaces, tabs and carriage returns are ignored;
// blank lines and lines beginning '#' are skipped but counted. The first
// other line is "VUX-chaos 1"; every further line is a key, spaces or tabs
// and a value. Keys are case-sensitive and appear at most once:
//   start scenario s<n>|sandbox<n>|<n>   required
//   seed <uint32>                        default 1
//   fixed-dt <float above 0>             default 0.02
//   max-ticks <uint32 above 0>           required
//   save-at <uint32 below max-ticks>     default none
//   checkpoint-every <uint32 above 0>    default 500
//   check-rejected <uint32>              default 2
//   mode random | tricky [<family>]      default random; tricky alone is scenery-sale
//   commands <replay path>               default none
// Decimals are digits only (leading zeros allowed, at most 4294967295).
//
// Messages ("line N: " prefixed unless noted): "expected 'VUX-chaos
// <version>'", "unsupported chaos format version <v>", "duplicate '<key>'",
// "unrecognized key '<key>'", "expected 'start scenario s<n>|sandbox<n>'",
// "bad seed '<v>'", "fixed-dt needs a positive number", "max-ticks needs a
// positive count", "save-at needs a tick", "checkpoint-every needs a
// positive count", "check-rejected needs a count", "commands needs a replay
// file", "mode needs random or tricky
// [scenery-sale|accommodation-asleep|accommodation-away|construction]";
// at the end, without prefix: "empty chaos run file", "start and max-ticks
// are required", "save-at must be below max-ticks"; and "line <lines read>:
// tricky mode cannot use commands".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vux::game {
class Game;
}

namespace vux::chaos {

struct ChaosRun {
  std::string start;  // after the word "scenario": s3, sandbox2, 2
  std::uint32_t seed = 1;
  float fixed_dt = 0.02f;
  std::uint32_t max_ticks = 0;
  std::optional<std::uint32_t> save_at;
  std::uint32_t checkpoint_every = 500;
  std::uint32_t check_rejected = 2;
  std::string family;    // the tricky probe's family; empty in random mode
  std::string commands;  // the replay file's path as written; empty for none
};

// The run, or nothing with the message in `error` (when not null). Never throws.
std::optional<ChaosRun> ReadChaosRun(std::string_view text, std::string* error);

}  // namespace vux::chaos

namespace vux::test {

// The chaos run of the start-up configuration's run path (a ".chaos" file):
// boots its scenario with its seed and frame time, runs max-ticks ticks of
// commands from the chaos bot (every tenth tick), a tricky probe (likewise,
// its lines taken as findings) or a replay (every tick), samples invariants
// and world hashes at every checkpoint-every ticks, at save-at and at the
// end, saves once at save-at (put off while the GUI shows a message), and
// writes "testlogs/chaos/<stem>-findings.tsv", "<stem>.vux.save" and
// "<stem>.replay" below the game directory. With a save it reloads it,
// replays the recorded tail and compares each checkpoint's sections (but
// the random generator's); at the first mismatch it writes both snapshots
// as "<stem>-<tick>-run.tsv" and "-reload.tsv". Lines: "chaos start ...",
// "boot ...", "FINDING @<tick> <text>", "soft ...", "end ... reload=<none|
// match|MISMATCH|failed|unsaved> ...", then "PASS" or "FAILED".
// 0: max-ticks reached, no rejected command changed the world and the
// reload matched or was not asked for; 6: otherwise (leaving gameplay
// included); 5: the run cannot be set up.
int RunChaos(game::Game& game);
// The exit code of a chaos run that was set up: 0 when it reached max-ticks,
// no rejected command changed the world and the reload was "match" or
// "none"; 6 otherwise.
int ChaosVerdict(bool reached_end, std::uint32_t rejected_changed, std::string_view reload);

}  // namespace vux::test
