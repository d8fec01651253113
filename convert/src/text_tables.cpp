/*
 * Turns the installation's text tables into one JSON document per language. ConvertTexts goes
 * through the known languages, skips those without a file, and has ConvertText parse each table,
 * map its characters to Unicode, validate the document and write it to the sink. The first table
 * that fails ends the run, while documents written before it stay in the sink and in the count.
 */
#include "convert/text_tables.h"

#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/codepage.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "document_text.h"
#include "text_languages.h"

namespace vux::convert {

namespace {

constexpr char16_t kQuote = u'"';

// Units are stored low byte first with every bit inverted: the bytes BE FF form 0xFFBE, which
// becomes 0x0041, the letter A. An odd last byte would be dropped, so ParseTextTable refuses odd
// sizes first.
std::vector<char16_t> DecodeUnits(std::span<const std::uint8_t> bytes) {
  std::vector<char16_t> units(bytes.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const unsigned stored = bytes[2 * i] | static_cast<unsigned>(bytes[2 * i + 1]) << 8;
    units[i] = static_cast<char16_t>(~stored & 0xFFFFu);
  }
  return units;
}

// The string whose content starts at `start`: up to the next quote (or the
// end), cut at the first NUL. `end` receives the closing quote's position.
std::u16string_view StringAt(const std::vector<char16_t>& units, std::size_t start, std::size_t& end) {
  end = start;
  while (end < units.size() && units[end] != kQuote) ++end;
  // The cut shortens only the text; `end` stays at the quote, so the scan goes on behind the whole
  // string.
  std::size_t stop = start;
  while (stop < end && units[stop] != 0) ++stop;
  return std::u16string_view(units.data() + start, stop - start);
}

bool AsciiKey(std::u16string_view units, std::string& key) {
  key.clear();
  for (char16_t unit : units) {
    if (unit >= 128) return false;
    key += static_cast<char>(unit);
  }
  return true;
}

// Code-page bytes become their characters; undefined bytes and UTF-16 units
// stay as they are.
std::u16string MapValue(std::u16string_view value, bool cp1250) {
  std::u16string mapped(value);
  for (char16_t& unit : mapped) {
    // Larger units are already UTF-16 and are no code-page bytes. In code page 1250, 0x9C becomes
    // U+015B.
    if (unit > 0xFF) continue;
    const unsigned code_point = code_pages::CodePoint(cp1250, unit);
    if (code_point != 0xFFFD) unit = static_cast<char16_t>(code_point);
  }
  return mapped;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool SurrogatesPaired(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The step over a complete pair below means that a low surrogate met here has no partner
    // before it.
    if (IsLowSurrogate(text[i])) return false;
    if (!IsHighSurrogate(text[i])) continue;
    if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) return false;
    ++i;
  }
  return true;
}

bool ConvertTablesOf(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                     std::string& error) {
  const PackWriter write = [&sink, &count](const std::string& path, std::span<const std::uint8_t> bytes,
                                           std::string& write_error) {
    if (!sink.Write(path, bytes, write_error)) return false;
    // Counts only documents the sink has accepted.
    ++count;
    return true;
  };
  bool any = false;
  for (const TextLanguage& language : kTextLanguages) {
    const std::optional<std::string> path = FindFile(source, std::string("Data/") + language.file);
    if (!path) continue;
    std::vector<std::uint8_t> bytes;
    if (!ReadBoundedFile(source, *path, kTextTableCap, bytes, error)) return false;
    if (!ConvertText(language.code, bytes, registry, write, error)) {
      error = std::string(language.file) + ": " + error;
      return false;
    }
    any = true;
  }
  if (!any) {
    error = "no text tables found in installation Data/";
    return false;
  }
  return true;
}

}  // namespace

// Quoted strings alternate between key and value, and whatever stands between them is skipped. A
// key with no value after it is dropped, and a string without a closing quote runs to the end of
// the table.
bool ParseTextTable(std::span<const std::uint8_t> bytes, std::vector<TextEntry>& entries, std::string& error) {
  if (bytes.empty() || bytes.size() % 2 != 0) {
    error = "text table is empty or has an odd size";
    return false;
  }
  const std::vector<char16_t> units = DecodeUnits(bytes);
  entries.clear();
  bool value_expected = false;
  std::string key;
  std::size_t i = 0;
  while (i + 1 < units.size()) {
    // Looks one unit ahead, so a closing quote at i is not taken for an opening one. In X"a" "b"
    // the quote at 1 opens the key, i moves to its closing quote at 3, and the next opening quote
    // is found at 5. The table's first unit is never tested as a quote.
    if (units[i + 1] != kQuote) {
      ++i;
      continue;
    }
    std::size_t end = 0;
    const std::u16string_view text = StringAt(units, i + 2, end);
    if (!value_expected) {
      if (!AsciiKey(text, key)) {
        error = "text key is not ASCII";
        return false;
      }
    } else {
      entries.push_back(TextEntry{key, std::u16string(text)});
      // At the limit the rest of the table is ignored and the parse still succeeds.
      if (entries.size() == kMaxTextPairs) return true;
    }
    value_expected = !value_expected;
    i = end;
  }
  return true;
}

bool ConvertText(const std::string& language, std::span<const std::uint8_t> bytes,
                 const json_schema::Registry& registry, const PackWriter& write, std::string& error) {
  std::vector<TextEntry> entries;
  if (!ParseTextTable(bytes, entries, error)) return false;
  if (entries.empty()) {
    error = "text table has no pairs";
    return false;
  }
  // Only the Polish table is read as code page 1250.
  const bool cp1250 = language == "pl";
  nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
  for (const TextEntry& entry : entries) {
    const std::u16string value = MapValue(entry.value, cp1250);
    // Checked before the conversion to UTF-8, which has no valid form for a lone surrogate.
    if (!SurrogatesPaired(value)) {
      error = "text value of " + entry.key + " has an unpaired surrogate";
      return false;
    }
    // Pairs in an array, unlike members of an object, keep repeated keys and the table's order.
    pairs.push_back(nlohmann::ordered_json::array({entry.key, code_page::Utf16ToUtf8(value)}));
  }
  nlohmann::ordered_json document;
  document["format"] = "vux.text";
  document["version"] = 1;
  document["language"] = language;
  document["entries"] = std::move(pairs);
  // Validation comes before the write, so a document that breaks the schema never reaches the
  // writer.
  if (!formats::ValidateDocument(registry, "vux.text", document, error)) return false;
  const std::string text = DocumentText(document);
  return write("text/" + language + ".json",
               std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
               error);
}

bool ConvertTexts(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                  std::string& error) {
  count = 0;
  // Exceptions from reading, JSON or the sink become an ordinary error, and the count keeps what
  // was written until then.
  try {
    return ConvertTablesOf(source, sink, registry, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
