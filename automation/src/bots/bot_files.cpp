// The bot run file and the plan file.
#include <charconv>
#include <cmath>
#include <limits>

#include "automation/bot.h"
#include "base/ascii.h"
#include "commands/command_text.h"
#include "commands/replay_file.h"
#include "run_file_lines.h"

namespace vux::bot {
namespace {

// Turns two text formats into values for the bots: a run file with a versioned header and one key
// per line, and a plan of named word lists. ReadBotRun leaves line walking and duplicate checks to
// the shared reader, settles each key through ReadKey and then checks the required ones.
// BotPlan::Parse keeps words as plain text; Ints, Rows and Wants fetch them through Words and
// interpret them only when asked, so a malformed number is no parse error.
constexpr std::string_view kMagic = "VUX-bot";

using namespace run_file;

// The message of one key's line, empty when the value was taken.
std::string ReadKey(std::string_view key, std::string_view value, BotRun& run) {
  // A message that is present but empty means a shared key was taken, so it must return here; only
  // an absent one lets the bot's own keys be tried.
  if (auto message = ReadSharedKey(key, value, run)) return std::move(*message);
  if (key == "bot") {
    if (FindBot(value) == nullptr) return "no bot named '" + std::string(value) + "'";
    run.bot = value;
  } else if (key == "expect") {
    const auto outcome = ParseOutcome(value);
    if (!outcome || *outcome == Outcome::kRunning) return "expect needs won or lost";
    run.expect = *outcome;
  } else {
    return "unrecognized key '" + std::string(key) + "'";
  }
  return {};
}

void Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// Reads an optional minus and the digits after it and ignores the rest: "12x" gives 12. No digits,
// as in "x" or "+5", and values beyond 32 bits give 0.
std::int32_t LeadingInt(std::string_view word) {
  std::size_t digits = word.size() > 0 && word.front() == '-' ? 1 : 0;
  while (digits < word.size() && ascii::IsDigit(word[digits])) ++digits;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + digits, value);
  return error == std::errc() ? value : 0;
}

}  // namespace

std::optional<BotRun> ReadBotRun(std::string_view text, std::string* error) {
  BotRun run;
  // Duplicates are caught only for keys listed here, so a key added to ReadKey needs an entry too.
  constexpr std::array<std::string_view, 6> kKeys = {"bot", "seed", "start", "fixed-dt", "max-ticks", "expect"};
  const KeyedLines lines = ReadKeyedLines(
      text, kMagic, "bot", kKeys, [&](std::string_view key, std::string_view value) { return ReadKey(key, value, run); },
      error);
  if (lines.failed) return std::nullopt;
  if (!lines.header) {
    Fail(error, "empty bot run file");
    return std::nullopt;
  }
  // ReadSharedKey refuses a written 0, so 0 here means max-ticks never appeared.
  if (run.bot.empty() || run.start.empty() || run.max_ticks == 0) {
    Fail(error, "bot, start and max-ticks are required");
    return std::nullopt;
  }
  return run;
}

std::optional<BotPlan> BotPlan::Parse(std::string_view text, std::string* error) {
  BotPlan plan;
  bool failed = false;
  ForEachLine(text, [&](int number, std::string_view line) {
    // A '#' cuts the line wherever it stands, while in run files only a leading one makes a
    // comment.
    line = TrimLine(line.substr(0, line.find('#')));
    if (line.empty()) return true;
    const std::size_t colon = line.find(':');
    std::string_view name = colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
      Fail(error, "line " + std::to_string(number) + ": expected '<name>: <words>'");
      failed = true;
      return false;
    }
    Entry entry{std::string(name), {}};
    std::string_view rest = line.substr(colon + 1);
    while (!(rest = SkipBlanks(rest)).empty()) {
      const std::size_t end = rest.find_first_of(" \t");
      entry.words.emplace_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    plan.entries.push_back(std::move(entry));
    return true;
  });
  if (failed) return std::nullopt;
  return plan;
}

const std::vector<std::string>& BotPlan::Words(std::string_view name) const {
  static const std::vector<std::string> kNone;
  for (const Entry& entry : entries) {
    // The first entry wins; Parse keeps repeated names, but this lookup does not reach the later
    // ones.
    if (entry.name == name) return entry.words;
  }
  return kNone;
}

std::vector<std::int32_t> BotPlan::Ints(std::string_view name) const {
  std::vector<std::int32_t> values;
  for (const std::string& word : Words(name)) values.push_back(LeadingInt(word));
  return values;
}

std::vector<std::vector<std::string>> BotPlan::Rows(std::string_view name) const {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& word : Words(name)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept: "a::b" gives "a", "" and "b". A word without a colon gives one field,
    // so each row has a first field, which Wants relies on.
    while (true) {
      const std::size_t colon = word.find(':', start);
      fields.push_back(word.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

std::vector<Want> BotPlan::Wants(std::string_view name) const {
  std::vector<Want> wants;
  for (const std::vector<std::string>& row : Rows(name)) {
    Want want;
    want.key = row[0] == "-" ? std::string() : row[0];
    // "hut::save" keeps the default count and still sets save.
    if (row.size() > 1 && !row[1].empty()) want.count = LeadingInt(row[1]);
    want.save = row.size() > 2 && row[2] == "save";
    wants.push_back(std::move(want));
  }
  return wants;
}

}  // namespace vux::bot
