// INI files: whole-text reads and edits that keep every other byte.
#include "base/ini.h"

#include <cstdint>
#include <system_error>
#include <vector>

#include "base/ascii.h"
#include "base/log.h"
#include "base/os.h"

namespace vux::ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return ascii::EqualsNoCase(Trim(a), Trim(b));
}

// One line: [begin, end) is its text, `next` the start of the following line.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
};

// Line ends are "\r\n", "\n" or a lone "\r".
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t begin = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    const std::size_t end = i;
    if (i < text.size()) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    lines.push_back({begin, end, i});
  }
  return lines;
}

enum class Kind { kOther, kHeader, kComment, kEntry };

struct Parsed {
  Kind kind = Kind::kOther;
  std::string_view name;     // header: the section's name; entry: the key
  std::size_t equals = 0;    // entry: offset of the first '=' in the text
  std::size_t first = 0;     // offset of the first non-blank character
  std::size_t last_end = 0;  // offset behind the last non-blank character
};

Parsed Parse(std::string_view text, const Line& line) {
  Parsed parsed;
  std::size_t first = line.begin;
  while (first < line.end && IsBlank(text[first])) ++first;
  std::size_t last_end = line.end;
  while (last_end > first && IsBlank(text[last_end - 1])) --last_end;
  parsed.first = first;
  parsed.last_end = last_end;
  if (first == line.end) return parsed;
  if (text[first] == '[') {
    parsed.kind = Kind::kHeader;
    std::size_t close = first + 1;
    while (close < line.end && text[close] != ']') ++close;
    const std::size_t name_end = close < line.end ? close : last_end;
    parsed.name = text.substr(first + 1, name_end - (first + 1));
    return parsed;
  }
  if (text[first] == ';') {
    parsed.kind = Kind::kComment;
    return parsed;
  }
  for (std::size_t i = line.begin; i < line.end; ++i) {
    if (text[i] == '=') {
      parsed.kind = Kind::kEntry;
      parsed.equals = i;
      parsed.name = text.substr(line.begin, i - line.begin);
      return parsed;
    }
  }
  return parsed;
}

struct Location {
  bool section = false;
  std::size_t header_line = 0;
  bool key = false;
  std::size_t key_line = 0;
  Parsed entry;
};

Location Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
  Location where;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Parsed parsed = Parse(text, lines[n]);
    if (!where.section) {
      if (parsed.kind == Kind::kHeader && SameName(parsed.name, section)) {
        where.section = true;
        where.header_line = n;
      }
      continue;
    }
    if (parsed.kind == Kind::kHeader) break;  // only the first section of that name counts
    if (parsed.kind == Kind::kEntry && SameName(parsed.name, key)) {
      where.key = true;
      where.key_line = n;
      where.entry = parsed;
      break;
    }
  }
  return where;
}

std::optional<std::string> ReadText(const std::filesystem::path& file) {
  std::string text;
  std::string error;  // the callers say "cannot read" in their own words
  if (!vux::os::ReadRegularFile(file, vux::os::kDocumentLimit, text, error)) return std::nullopt;
  return text;
}

// Writes `text` beside `file` and renames it into place, so that a failed or
// interrupted write leaves the old file whole.
bool ReplaceFile(const std::filesystem::path& file, const std::string& text, std::string& write_error) {
  std::filesystem::path target = file;
  std::error_code error;
  // Edit the file a symbolic link points to, not the link.
  if (std::filesystem::is_symlink(target, error)) {
    const auto canonical = std::filesystem::canonical(target, error);
    if (!error) target = canonical;
  }
  return vux::os::WriteFileAtomically(target, text, write_error);
}

}  // namespace

std::optional<std::string> Find(std::string_view text, std::string_view section, std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const Location where = Locate(text, lines, section, key);
  if (!where.key) return std::nullopt;
  const Line& line = lines[where.key_line];
  std::string_view value = Trim(text.substr(where.entry.equals + 1, line.end - (where.entry.equals + 1)));
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string Set(std::string_view original, std::string_view section, std::string_view key,
                std::string_view value) {
  std::string text(original);
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  const std::vector<Line> lines = SplitLines(text);
  const Location where = Locate(text, lines, section, key);

  if (where.key) {
    // Replace everything from behind the '=' to the line's last non-blank
    // character; the key as written and the line end stay.
    const std::size_t from = where.entry.equals + 1;
    const std::size_t to = where.entry.last_end > from ? where.entry.last_end : from;
    text.replace(from, to - from, value);
    return text;
  }

  std::string entry;
  entry.reserve(key.size() + value.size() + 3);
  entry.append(key).append("=").append(value).append("\r\n");

  if (where.section) {
    // The new key ends the section's first block of entries.
    std::size_t insert_at = lines[where.header_line].next;
    for (std::size_t n = where.header_line + 1; n < lines.size(); ++n) {
      const Parsed parsed = Parse(text, lines[n]);
      if (parsed.first == lines[n].end) break;  // blank line
      const char lead = text[parsed.first];
      if (lead == ';' || lead == '[') break;
      insert_at = lines[n].next;
    }
    text.insert(insert_at, entry);
    return text;
  }

  text.append("[").append(section).append("]\r\n").append(entry);
  return text;
}

std::string ReadString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view fallback, unsigned long capacity) {
  std::string result;
  const std::optional<std::string> text = ReadText(file);
  std::optional<std::string> found;
  if (text) found = Find(*text, section, key);
  if (found) {
    result = std::move(*found);
  } else {
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
    result = std::string(fallback);
  }
  const std::size_t limit = capacity == 0 ? 0 : capacity - 1;
  if (result.size() > limit) result.resize(limit);
  return result;
}

int ReadInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback) {
  const std::optional<std::string> text = ReadText(file);
  if (!text) return fallback;
  const std::optional<std::string> found = Find(*text, section, key);
  if (!found || found->empty()) return fallback;
  std::string_view value = *found;
  bool negative = false;
  if (value.front() == '-' || value.front() == '+') {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  std::uint32_t number = 0;  // wraps like the original's unsigned accumulator
  if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    for (std::size_t i = 2; i < value.size(); ++i) {
      const int digit = ascii::HexValue(value[i]);
      if (digit < 0) break;
      number = number * 16u + static_cast<std::uint32_t>(digit);
    }
  } else {
    for (char c : value) {
      if (c < '0' || c > '9') break;
      number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
  }
  if (negative) number = 0u - number;
  return static_cast<int>(number);
}

bool WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value, std::string& error) {
  std::optional<std::string> text = ReadText(file);
  if (!text) {
    // Only a missing file starts from nothing; one that exists but cannot be
    // read would otherwise be replaced by a single key.
    std::error_code status_error;
    const auto status = std::filesystem::symlink_status(file, status_error);
    if (status.type() != std::filesystem::file_type::not_found) {
      error = "cannot read " + file.string();
      return false;
    }
    text.emplace();
  }
  return ReplaceFile(file, Set(*text, section, key, value), error);
}

bool WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value) {
  std::string error;
  if (WriteString(file, section, key, value, error)) return true;
  vux::log::Write("%s", error.c_str());
  return false;
}

}  // namespace vux::ini
