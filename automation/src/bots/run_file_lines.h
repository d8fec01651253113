#pragma once
// The line grammar that the bot and chaos run files share: lines end at
// "\n" (a final line without one counts too), leading spaces and tabs and
// trailing spaces, tabs and carriage returns are ignored, blank lines and
// '#' comments are skipped but counted; the first other line is the header
// "<magic> <version>", every further line a key, blanks and a value. Each
// key may appear once.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "commands/command_text.h"
#include "commands/replay_file.h"

namespace vux::bot::run_file {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

inline std::string_view TrimLine(std::string_view line) {
  line = SkipBlanks(line);
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Calls `visit(number, trimmed line)` for each line that is not empty after
// trimming; stops when it returns false. Returns the number of the last line
// reached (a final line break adds one empty line).
template <typename Visit>
int ForEachLine(std::string_view text, Visit visit) {
  int number = 0;
  while (true) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = TrimLine(text.substr(0, end));
    if (!line.empty() && !visit(number, line)) return number;
    if (end == std::string_view::npos) return number;
    text.remove_prefix(end + 1);
  }
}

inline bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!ascii::IsDigit(c)) return false;
  }
  return true;
}

// A whole unsigned 32-bit decimal number, digits only (leading zeros allowed).
inline std::optional<std::uint32_t> ReadUnsigned(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The word "scenario", blanks and a start name; the start name, or nothing.
inline std::optional<std::string_view> ReadStartValue(std::string_view value) {
  constexpr std::string_view kWord = "scenario";
  const bool word = value.substr(0, kWord.size()) == kWord && value.size() > kWord.size() && IsBlank(value[kWord.size()]);
  if (!word) return std::nullopt;
  const std::string_view rest = SkipBlanks(value.substr(kWord.size()));
  if (!command::ParseStartScenario(rest)) return std::nullopt;
  return rest;
}

inline constexpr std::string_view kStartMessage = "expected 'start scenario s<n>|sandbox<n>'";

// A positive frame time of at most kMostFixedDt; a huge or infinite one
// would stop the clock's arithmetic making sense.
inline std::optional<float> ReadFixedDt(std::string_view value) {
  const auto dt = command::ParseFloat(value);
  if (!dt || !(*dt > 0) || !(*dt <= command::kMostFixedDt)) return std::nullopt;
  return dt;
}

inline constexpr std::string_view kFixedDtMessage = "fixed-dt needs a positive number of seconds, at most 1";

// The keys every run file has: "start", "seed", "fixed-dt" and "max-ticks"
// into the run's fields of those names. Nothing for another key; else the
// value's message, empty when the value was taken.
template <typename Run>
std::optional<std::string> ReadSharedKey(std::string_view key, std::string_view value, Run& run) {
  if (key == "start") {
    const auto start = ReadStartValue(value);
    if (!start) return std::string(kStartMessage);
    run.start = *start;
  } else if (key == "seed") {
    const auto seed = ReadUnsigned(value);
    if (!seed) return "bad seed '" + std::string(value) + "'";
    run.seed = *seed;
  } else if (key == "fixed-dt") {
    const auto dt = ReadFixedDt(value);
    if (!dt) return std::string(kFixedDtMessage);
    run.fixed_dt = *dt;
  } else if (key == "max-ticks") {
    const auto ticks = ReadUnsigned(value);
    if (!ticks || *ticks == 0) return "max-ticks needs a positive count";
    run.max_ticks = *ticks;
  } else {
    return std::nullopt;
  }
  return std::string();
}

struct KeyedLines {
  bool header = false;
  bool failed = false;
  int lines = 0;  // the number of the last line reached
};

// Walks the header and the key lines. `read_key(key, value)` returns the
// message of a bad value or unknown key, empty when it took the value. The
// first failure is stored in `error` as "line N: <message>"; the header's
// messages are "expected '<magic> <version>'" and "unsupported <format>
// format version <value>".
template <typename ReadKey>
KeyedLines ReadKeyedLines(std::string_view text, std::string_view magic, std::string_view format,
                          std::span<const std::string_view> keys, ReadKey read_key, std::string* error) {
  KeyedLines result;
  std::vector<bool> seen(keys.size());
  result.lines = ForEachLine(text, [&](int number, std::string_view line) {
    if (line.front() == '#') return true;
    const std::size_t split = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, split);
    const std::string_view value = split == std::string_view::npos ? std::string_view() : SkipBlanks(line.substr(split));
    std::string message;
    if (!result.header) {
      std::string_view digits = !value.empty() && value.front() == '-' ? value.substr(1) : value;
      if (key != magic || !AllDigits(digits)) {
        message = "expected '" + std::string(magic) + " <version>'";
      } else {
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        if (value.front() == '-' || digits != "1") {
          message = "unsupported " + std::string(format) + " format version " + std::string(value);
        }
      }
      result.header = true;
    } else {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (key != keys[i]) continue;
        if (seen[i]) message = "duplicate '" + std::string(key) + "'";
        seen[i] = true;
      }
      if (message.empty()) message = read_key(key, value);
    }
    if (message.empty()) return true;
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + message;
    result.failed = true;
    return false;
  });
  return result;
}

}  // namespace vux::bot::run_file
