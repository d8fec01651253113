// The chaos run file.
#include <array>

#include "automation/chaos.h"
#include "automation/chaos_run.h"
#include "bots/run_file_lines.h"

namespace vux::chaos {
namespace {

using namespace bot::run_file;

// The probe that "tricky" alone selects.
constexpr std::string_view kDefaultFamily = "scenery-sale";

// "random" alone: random mode (empty family); "tricky" alone: scenery-sale;
// "tricky <family>": that family.
std::optional<std::string> ReadMode(std::string_view value) {
  // "tricky construction" splits into the word "tricky" and the family "construction". With no
  // blank the whole value is the word and the family is empty.
  const std::size_t split = value.find_first_of(" \t");
  const std::string_view word = value.substr(0, split);
  const std::string_view family = split == std::string_view::npos ? std::string_view() : SkipBlanks(value.substr(split));
  if (word == "random" && family.empty()) return std::string();
  // Also turns away "random" followed by more text, which the line above did not accept.
  if (word != "tricky") return std::nullopt;
  if (family.empty()) return std::string(kDefaultFamily);
  if (!IsTrickyFamily(family)) return std::nullopt;
  return std::string(family);
}

// Returns the error message, or an empty string when the key was taken. Keys shared with other run
// files go first; a result from that reader, even an empty one, settles the line.
std::string ReadKey(std::string_view key, std::string_view value, ChaosRun& run) {
  if (auto message = ReadSharedKey(key, value, run)) return std::move(*message);
  if (key == "save-at") {
    run.save_at = ReadUnsigned(value);
    if (!run.save_at) return "save-at needs a tick";
  } else if (key == "checkpoint-every") {
    const auto every = ReadUnsigned(value);
    // Zero is refused because the run loop takes the tick modulo this count.
    if (!every || *every == 0) return "checkpoint-every needs a positive count";
    run.checkpoint_every = *every;
  } else if (key == "check-rejected") {
    const auto budget = ReadUnsigned(value);
    // Zero is allowed and means that no rejected command is measured.
    if (!budget) return "check-rejected needs a count";
    run.check_rejected = *budget;
  } else if (key == "commands") {
    if (value.empty()) return "commands needs a replay file";
    run.commands = value;
  } else if (key == "mode") {
    auto family = ReadMode(value);
    if (!family) return "mode needs random or tricky [scenery-sale|accommodation-asleep|accommodation-away|construction]";
    run.family = std::move(*family);
  } else {
    return "unrecognized key '" + std::string(key) + "'";
  }
  return {};
}

// Returns nullopt so that a caller can set the message and leave in one statement; callers that
// want no message may pass null.
std::nullopt_t Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return std::nullopt;
}

}  // namespace

std::optional<ChaosRun> ReadChaosRun(std::string_view text, std::string* error) {
  ChaosRun run;
  constexpr std::array<std::string_view, 9> kKeys = {"start",         "seed",  "fixed-dt", "max-ticks", "save-at",
                                                     "checkpoint-every", "check-rejected", "mode", "commands"};
  const KeyedLines lines = ReadKeyedLines(
      text, "VUX-chaos", "chaos", kKeys,
      [&](std::string_view key, std::string_view value) { return ReadKey(key, value, run); }, error);
  if (lines.failed) return std::nullopt;
  // The checks from here on involve the file as a whole, so they wait until the last line has been
  // read.
  if (!lines.header) return Fail(error, "empty chaos run file");
  if (run.start.empty() || run.max_ticks == 0) return Fail(error, "start and max-ticks are required");
  // The run loop stops at max-ticks before it would save, so with max-ticks 1000 the latest useful
  // save tick is 999.
  if (run.save_at && *run.save_at >= run.max_ticks) return Fail(error, "save-at must be below max-ticks");
  if (!run.family.empty() && !run.commands.empty()) {
    return Fail(error, "line " + std::to_string(lines.lines) + ": tricky mode cannot use commands");
  }
  return run;
}

}  // namespace vux::chaos
