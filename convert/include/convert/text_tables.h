#pragma once
// Mirtavale's text tables (one "Data/text_<language>.mvx" per language) as
// the pack documents "text/<code>.json", and the language questions of an
// import: the installed language, which tables exist, which one to convert.
//
// Languages, by the index "Mirtavale.ini" stores under [Language] Language=:
//   0 "en" text_uk.mvx, 1 "fr" text_french.mvx, 2 "it" text_italian.mvx,
//   3 "de" text_german.mvx, 4 "es" text_spanish.mvx, 5 "pl" text_polish.mvx.
// Polish values are Windows-1250 text, the others Windows-1252.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;

// Most pairs read from one table; the rest of the table is ignored.
inline constexpr std::size_t kMaxTextPairs = 4500;
// Largest table file read.
inline constexpr std::uint64_t kTextTableCap = 16777216;

struct TextEntry {
  std::string key;       // ASCII
  std::u16string value;  // the units as stored: up to 255 a code-page byte, above a UTF-16 unit
};

// Stores `bytes` under the pack path `path`; false with `error` set.
using PackWriter =
    std::function<bool(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error)>;

// Decodes one table file (16-bit little-endian units, each stored complemented)
// and splits it into key/value pairs: strings between double quotes alternate
// key, value; the first unit never opens a string; a NUL unit ends a string's
// content; an unclosed string runs to the end; a key without value at the end
// is dropped. `entries` is cleared first and holds at most kMaxTextPairs.
// Errors: "text table is empty or has an odd size", "text key is not ASCII".
bool ParseTextTable(std::span<const std::uint8_t> bytes, std::vector<TextEntry>& entries, std::string& error);

// Converts one table into the document "text/<language>.json" (format
// "vux.text", version 1, "language", "entries" as [key, value] pairs in table
// order), validates it and hands its text to `write`. Values are decoded
// through Windows-1250 when `language` is "pl", else Windows-1252 (a byte the
// code page leaves undefined keeps its own value). Errors: those of
// ParseTextTable, "text table has no pairs", "text value of <key> has an
// unpaired surrogate", the validator's message, or the writer's.
bool ConvertText(const std::string& language, std::span<const std::uint8_t> bytes,
                 const json_schema::Registry& registry, const PackWriter& write, std::string& error);

// Converts every table the installation has ("Data/" + file name, found
// without ASCII case, read whole up to kTextTableCap). `count` is the number
// of documents stored; documents written before a failure stay. Errors: the
// bounded reader's message unchanged, "<file name>: " + a ConvertText message,
// "no text tables found in installation Data/", or the text of any standard
// exception raised on the way.
bool ConvertTexts(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                  std::string& error);

// The code of the language that "Mirtavale.ini" (at the source's root, found
// without ASCII case) names in its [Language] section with the first line
// "Language=<index>"; empty when the file is missing or the line is absent
// or not exactly an index 0 to 5.
std::string InstalledLanguage(const ByteSource& source);

// Whether `code` is one of the six codes and its table is present.
bool HasTextTable(const ByteSource& source, std::string_view code);

// The language to convert when the user named none: the installed one when
// its table is present, else `preferred` when its table is present, else the
// first present in index order, else empty.
std::string ChooseLanguage(const ByteSource& source, std::string_view preferred);

// The code of the language whose file-name abbreviation ("uk", "french",
// "italian", "german", "spanish", "polish") begins with `text` without ASCII
// case; `text` must be longer than 2 bytes. Empty when none matches.
std::string LanguageOfAbbreviation(std::string_view text);

}  // namespace vux::convert
