/*
 * Writes a recording as line-based text and reads it back, and parses the short names of start
 * scenarios. The writer puts out five header lines, then commands and checkpoints merged by tick,
 * then an end line. The reader steps through the same sequence as a state machine, one non-blank
 * line at a time, and feeds the entries to a Recorder, whose ordering rules thus apply to files as
 * well. Reading stops at the first bad line with a message that carries its number.
 */
#include "commands/replay_file.h"

#include <cstdio>

#include "commands/command_text.h"
#include "number_text.h"

namespace vux::command {
namespace {

void AppendCheckpoint(std::string& out, const Checkpoint& c) {
  // The hash is padded to 16 digits because the reader accepts exactly 16; hash 1 is written as
  // fifteen zeros and a 1.
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(c.hash));
  out += '@';
  out += std::to_string(c.tick);
  out += " hash ";
  out += hash;
  if (c.digests) {
    std::string line = FormatSectionDigests(*c.digests);
    // Digests in which no section has fields format to nothing. No blank is added then, and the
    // checkpoint reads back as one without digests.
    if (!line.empty()) {
      out += ' ';
      out += line;
    }
  }
  out += '\n';
}

void AppendCommand(std::string& out, const TickedCommand& c) {
  out += '@';
  out += std::to_string(c.tick);
  out += ' ';
  out += Format(c.command);
  out += '\n';
}

// The head word up to the first blank, and the rest after it.
std::pair<std::string_view, std::string_view> SplitAtBlank(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return {text, {}};
  // Just one blank is consumed. With "seed  5" the rest keeps its second blank, which the number
  // reader refuses.
  return {text.substr(0, blank), text.substr(blank + 1)};
}

// The states in file order. Each header state accepts one line and moves to the next; kEntries
// repeats until the "end" line.
enum class Expect { kHeader, kStart, kSeed, kFixedDt, kHashSchema, kEntries, kAfterEnd };

}  // namespace

std::string WriteReplay(const Recording& recording) {
  std::string out;
  out += kReplayMagic;
  out += ' ';
  out += std::to_string(kReplayVersion);
  out += '\n';
  out += recording.kind == StartKind::kSave ? "start save " : "start scenario ";
  out += EncodeString(recording.name);
  out += "\nseed ";
  out += std::to_string(recording.seed);
  out += "\nfixed-dt ";
  out += FormatFloat(recording.fixed_dt);
  out += "\nhash-schema ";
  out += std::to_string(recording.hash_schema);
  out += '\n';
  const auto& commands = recording.commands;
  const auto& checkpoints = recording.checkpoints;
  std::size_t i = 0, j = 0;
  while (i < commands.size() || j < checkpoints.size()) {
    // On equal ticks the checkpoint goes first, since Recorder refuses a checkpoint at the tick of
    // an earlier command. Commands at 5 and 10 with a checkpoint at 10 come out as command 5,
    // checkpoint 10, command 10. Both lists must already be in ascending order.
    if (j == checkpoints.size() || (i < commands.size() && commands[i].tick < checkpoints[j].tick)) {
      AppendCommand(out, commands[i++]);
    } else {
      AppendCheckpoint(out, checkpoints[j++]);
    }
  }
  out += "end ";
  out += std::to_string(recording.end_tick);
  out += '\n';
  return out;
}

std::optional<Recording> ReadReplay(std::string_view text, std::string* error) {
  std::size_t line_number = 0;
  auto fail = [&](const std::string& message) -> std::optional<Recording> {
    if (error) *error = "line " + std::to_string(line_number) + ": " + message;
    return std::nullopt;
  };

  Recording header;
  Recorder recorder;
  Expect expect = Expect::kHeader;
  std::size_t pos = 0;
  bool more = true;
  while (more) {
    ++line_number;
    const std::size_t nl = text.find('\n', pos);
    std::string_view line;
    // The last line needs no newline. Text that does end in one yields a final empty line, which
    // the blank-line test skips.
    if (nl == std::string_view::npos) {
      line = text.substr(pos);
      more = false;
    } else {
      line = text.substr(pos, nl - pos);
      pos = nl + 1;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // This comes before the state switch, so blank lines and '#' lines may stand anywhere, even
    // after "end", and still count in line numbers.
    if (line.empty() || line.front() == '#') continue;
    const auto [head, rest] = SplitAtBlank(line);

    switch (expect) {
      case Expect::kHeader: {
        const auto version = head == kReplayMagic ? detail::ReadInt32(rest) : std::nullopt;
        if (!version) return fail("expected '" + std::string(kReplayMagic) + " <version>'");
        if (*version != kReplayVersion) return fail("unsupported replay format version " + std::string(rest));
        expect = Expect::kStart;
        break;
      }
      case Expect::kStart: {
        if (head != "start") return fail("expected 'start scenario|save <name>'");
        const auto [kind, name] = SplitAtBlank(rest);
        if (kind == "scenario") header.kind = StartKind::kScenario;
        else if (kind == "save") header.kind = StartKind::kSave;
        else return fail("no such start kind '" + std::string(kind) + "'");
        // The name is everything after the kind, blanks included, and goes to DecodeString in one
        // piece.
        auto decoded = DecodeString(name);
        if (!decoded || decoded->empty()) return fail("bad start name");
        header.name = std::move(*decoded);
        expect = Expect::kSeed;
        break;
      }
      case Expect::kSeed: {
        const auto seed = head == "seed" ? detail::ReadUint32(rest) : std::nullopt;
        if (!seed) return fail("expected 'seed <n>'");
        header.seed = *seed;
        expect = Expect::kFixedDt;
        break;
      }
      case Expect::kFixedDt: {
        const auto dt = head == "fixed-dt" ? ParseFloat(rest) : std::nullopt;
        // The negated comparisons also refuse NaN, for which both tests would be false.
        if (!dt || !(*dt > 0.0f) || !(*dt <= kMostFixedDt)) return fail("expected 'fixed-dt <seconds>' above 0, at most 1");
        header.fixed_dt = *dt;
        expect = Expect::kHashSchema;
        break;
      }
      case Expect::kHashSchema: {
        const auto schema = head == "hash-schema" ? detail::ReadInt32(rest) : std::nullopt;
        if (!schema) return fail("expected 'hash-schema <n>'");
        header.hash_schema = *schema;
        // Done before the first entry: assigning the whole recording later would wipe the entries
        // the recorder had already collected.
        recorder.recording = std::move(header);
        expect = Expect::kEntries;
        break;
      }
      case Expect::kEntries: {
        if (head == "end") {
          const auto end = detail::ReadUint32(rest);
          if (!end) return fail("expected 'end <tick>'");
          if (!recorder.Finish(*end)) return fail("end tick " + std::to_string(*end) + " does not follow the last entry");
          expect = Expect::kAfterEnd;
          break;
        }
        // "@120" gives tick 120; a lone "@" is too short and is refused.
        const auto tick = head.size() >= 2 && head.front() == '@' ? detail::ReadUint32(head.substr(1)) : std::nullopt;
        if (!tick) return fail("expected '@<tick> ...' or 'end'");
        const auto [word, after] = SplitAtBlank(rest);
        // The word "hash" is tested before the command parser runs, so no command can begin with
        // that word in a replay.
        if (word == "hash") {
          const auto [hash_text, digest_text] = SplitAtBlank(after);
          const auto hash = detail::ReadHexExact(hash_text, 16);
          if (!hash) return fail("expected '@<tick> hash <16 hex digits> [<section>=<digest> ...]'");
          std::optional<SectionDigests> digests;
          if (!digest_text.empty()) {
            std::string message;
            digests = ParseSectionDigests(digest_text, &message);
            if (!digests) return fail(message);
          }
          if (!recorder.AddCheckpoint(*tick, *hash, digests)) {
            return fail("checkpoint at tick " + std::to_string(*tick) + " out of order");
          }
        } else {
          std::string message;
          auto command = Parse(rest, &message);
          if (!command) return fail(message);
          if (!recorder.Record(*tick, *command)) {
            return fail("command at tick " + std::to_string(*tick) + " out of order");
          }
        }
        break;
      }
      case Expect::kAfterEnd:
        return fail("text after 'end'");
    }
  }
  // Only the end line leads to kAfterEnd, so a file cut off at a line boundary is noticed here
  // rather than accepted as a shorter replay.
  if (expect != Expect::kAfterEnd) return fail("missing 'end' (truncated replay)");
  return std::move(recorder.recording);
}

// Accepts "12", "s12" and "sandbox12", each giving number 12, the last with the sandbox flag set.
// A leading zero is refused in all three forms.
std::optional<StartScenario> ParseStartScenario(std::string_view text) {
  if (text.empty()) return std::nullopt;
  StartScenario result;
  std::string_view digits;
  // Tested ahead of the plain 's' form, which would otherwise take "sandbox3" and fail on
  // "andbox3".
  if (text.size() >= 7 && text.substr(0, 7) == "sandbox") {
    result.sandbox = true;
    digits = text.substr(7);
    if (digits.empty() || digits.front() == '0') return std::nullopt;
  } else if (text.front() == 's') {
    digits = text.substr(1);
    if (digits.empty() || digits.front() == '0') return std::nullopt;
  } else {
    if (text.front() < '1' || text.front() > '9') return std::nullopt;
    digits = text;
  }
  const auto number = detail::ReadInt32(digits);
  // ReadInt32 allows a minus sign, so "s-3" gets as far as -3 and is turned away here.
  if (!number || *number < 1) return std::nullopt;
  result.number = *number;
  return result;
}

}  // namespace vux::command
