// The bot run file and the plan file.
#include <charconv>
#include <cmath>
#include <limits>

#include "automation/bot.h"
#include "base/ascii.h"
#include "commands/command_text.h"
#include "commands/replay_file.h"

namespace vux::bot {
namespace {

constexpr std::string_view kMagic = "VUX-bot";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimLine(std::string_view line) {
  line = SkipBlanks(line);
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Calls `visit(number, trimmed line)` for each line that is not empty after
// trimming; stops when it returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  int number = 0;
  while (true) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = TrimLine(text.substr(0, end));
    if (!line.empty() && !visit(number, line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!ascii::IsDigit(c)) return false;
  }
  return true;
}

// A whole unsigned 32-bit decimal number, digits only.
std::optional<std::uint32_t> ReadUnsigned(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "-"? digits, the version written as a whole decimal integer.
bool IsWholeInteger(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return AllDigits(text);
}

bool IsVersionOne(std::string_view text) {
  if (text.front() == '-') return false;
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  return text == "1";
}

// The message of one key's line, empty when the value was taken.
std::string ReadKey(std::string_view key, std::string_view value, BotRun& run) {
  if (key == "bot") {
    if (FindBot(value) == nullptr) return "no bot named '" + std::string(value) + "'";
    run.bot = value;
  } else if (key == "seed") {
    const auto seed = ReadUnsigned(value);
    if (!seed) return "bad seed '" + std::string(value) + "'";
    run.seed = *seed;
  } else if (key == "start") {
    constexpr std::string_view kWord = "scenario";
    const bool word = value.substr(0, kWord.size()) == kWord && value.size() > kWord.size() && IsBlank(value[kWord.size()]);
    const std::string_view rest = word ? SkipBlanks(value.substr(kWord.size())) : std::string_view();
    if (!word || !command::ParseStartScenario(rest)) return "expected 'start scenario s<n>|sandbox<n>'";
    run.start = rest;
  } else if (key == "fixed-dt") {
    const auto dt = command::ParseFloat(value);
    // An infinite step would stop the clock's arithmetic making sense.
    if (!dt || !(*dt > 0) || !std::isfinite(*dt)) return "fixed-dt needs a positive number";
    run.fixed_dt = *dt;
  } else if (key == "max-ticks") {
    const auto ticks = ReadUnsigned(value);
    if (!ticks || *ticks == 0) return "max-ticks needs a positive count";
    run.max_ticks = *ticks;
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
  bool header = false;
  bool failed = false;
  std::array<bool, 6> seen{};
  constexpr std::array<std::string_view, 6> kKeys = {"bot", "seed", "start", "fixed-dt", "max-ticks", "expect"};
  ForEachLine(text, [&](int number, std::string_view line) {
    if (line.front() == '#') return true;
    const std::size_t split = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, split);
    const std::string_view value = split == std::string_view::npos ? std::string_view() : SkipBlanks(line.substr(split));
    std::string message;
    if (!header) {
      if (key != kMagic || !IsWholeInteger(value)) {
        message = "expected '" + std::string(kMagic) + " <version>'";
      } else if (!IsVersionOne(value)) {
        message = "unsupported bot format version " + std::string(value);
      }
      header = true;
    } else {
      for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (key != kKeys[i]) continue;
        if (seen[i]) message = "duplicate '" + std::string(key) + "'";
        seen[i] = true;
      }
      if (message.empty()) message = ReadKey(key, value, run);
    }
    if (message.empty()) return true;
    Fail(error, "line " + std::to_string(number) + ": " + message);
    failed = true;
    return false;
  });
  if (failed) return std::nullopt;
  if (!header) {
    Fail(error, "empty bot run file");
    return std::nullopt;
  }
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
    if (row.size() > 1 && !row[1].empty()) want.count = LeadingInt(row[1]);
    want.save = row.size() > 2 && row[2] == "save";
    wants.push_back(std::move(want));
  }
  return wants;
}

}  // namespace vux::bot
