// The language questions of an import, answered from the installation.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "convert/byte_source.h"
#include "convert/text_tables.h"
#include "text_languages.h"

namespace vux::convert {

namespace {

// The language row a "Language=" value names: the whole rest must be an
// optional minus and digits with a value 0 to 5.
std::string CodeOfIndexText(std::string_view text) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  // An empty value or a lone minus names no language.
  if (i == text.size()) return {};
  long value = 0;
  for (; i < text.size(); ++i) {
    if (!ascii::IsDigit(text[i])) return {};
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so a long run of digits stops here before it could overflow. "05"
    // still gives 5, and 6 is refused.
    if (value >= static_cast<long>(kTextLanguages.size())) return {};
  }
  // "-0" passes as row 0; any other negative number names no language.
  if (text.starts_with('-') && value != 0) return {};
  return kTextLanguages[static_cast<std::size_t>(value)].code;
}

std::string LanguageOfIni(std::string_view text) {
  static constexpr std::string_view kKey = "Language=";
  bool in_section = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still handled: it was taken whole above, and the empty rest
    // ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('[')) {
      // The header must match exactly, including case; any other line starting with a bracket
      // leaves the section.
      in_section = line == "[Language]";
    } else if (in_section && line.size() >= kKey.size() && line.starts_with(kKey)) {
      // The first such line decides, even when its value names no language.
      return CodeOfIndexText(line.substr(kKey.size()));
    }
  }
  return {};
}

const TextLanguage* LanguageOfCode(std::string_view code) {
  for (const TextLanguage& language : kTextLanguages) {
    if (code == language.code) return &language;
  }
  return nullptr;
}

}  // namespace

std::string InstalledLanguage(const ByteSource& source) {
  // The installation's file names are matched without ASCII case, the
  // settings file's like every other.
  const std::optional<std::string> path = FindFile(source, "Mirtavale.ini");
  if (!path) return {};
  const std::optional<std::vector<std::uint8_t>> bytes = source.ReadAll(*path);
  if (!bytes) return {};
  return LanguageOfIni(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool HasTextTable(const ByteSource& source, std::string_view code) {
  const TextLanguage* language = LanguageOfCode(code);
  return language != nullptr && FindFile(source, std::string("Data/") + language->file).has_value();
}

// The installation's own language wins, then the preferred one, then the first in table order,
// each only if its text file is present. The result is empty when no text file is found.
std::string ChooseLanguage(const ByteSource& source, std::string_view preferred) {
  const std::string installed = InstalledLanguage(source);
  if (!installed.empty() && HasTextTable(source, installed)) return installed;
  if (HasTextTable(source, preferred)) return std::string(preferred);
  for (const TextLanguage& language : kTextLanguages) {
    if (HasTextTable(source, language.code)) return language.code;
  }
  return {};
}

std::string LanguageOfAbbreviation(std::string_view text) {
  if (text.size() <= 2) return {};
  for (const TextLanguage& language : kTextLanguages) {
    const std::string_view abbreviation = language.abbreviation;
    // The text may be a shortened abbreviation in any case: "Ger" gives "de", but "germany" is
    // longer than "german" and does not match.
    if (text.size() <= abbreviation.size() && ascii::EqualsNoCase(text, abbreviation.substr(0, text.size()))) {
      return language.code;
    }
  }
  return {};
}

}  // namespace vux::convert
