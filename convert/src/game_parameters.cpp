/*
 * Converts the game's parameter script to a JSON document and writes a second one with fixed
 * weather values. ConvertParametersOf reads the script, ParseGameParameters turns its entries into
 * one JSON object, and WriteDocument checks each document against its schema before it reaches the
 * sink. The first letter of a key chooses the value's type and is dropped from the written name.
 * The first entry refused ends the conversion before anything is written.
 */
#include "convert/game_parameters.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/float_number.h"
#include "convert/pack_sink.h"
#include "convert/pis.h"
#include "document_text.h"

namespace vux::convert {

namespace {

using nlohmann::ordered_json;

constexpr std::size_t kNameSlot = 255;
constexpr std::size_t kValueSlot = 255;

// The game's fixed day light (hour, 0xRRGGBB) and weather-state colours.
constexpr const char* kWeatherParameters = R"({
  "format": "vux.weather_parameters",
  "version": 2,
  "light_keys": [
    [0, 4934500], [1, 4934500], [2, 4934500], [3, 4934500], [4, 4934500],
    [5, 7627876], [6, 10386788], [7, 13145700], [8, 14334359], [9, 15523019],
    [10, 16777215], [11, 16777215], [12, 16777215], [13, 16777215], [14, 16777215],
    [15, 16777215], [16, 16777215], [17, 15523019], [18, 14334359], [19, 13145700],
    [20, 10386788], [21, 7627876], [22, 4934500], [23, 4934500]
  ],
  "state_colors": [0, 0, 1579024, 3158048, 5263424, 0,
                   16777215, 16777215, 16777215, 16777215, 16777215, 16777215, 16777215, 16777215]
})";

std::string KeyMessage(const std::string& key, const char* finding) { return "key '" + key + "' " + finding; }

// The type letter and the engine's name slot.
bool CheckKey(const std::string& key, std::string& error) {
  // A type letter alone, such as "i", is refused as well, so the written name has at least one
  // character.
  if (key.size() < 2 || (key[0] != 'b' && key[0] != 'i' && key[0] != 'f' && key[0] != 's')) {
    error = KeyMessage(key, "does not start with a lowercase type letter (b, i, f or s)");
    return false;
  }
  // The length includes the type letter.
  if (key.size() > kNameSlot) {
    error = KeyMessage(key, "does not fit the engine's name slot");
    return false;
  }
  return true;
}

// The name written: upper case in the script, a content key once lowered.
bool CheckName(const std::string& key, std::string& error) {
  // Starts behind the type letter, which has to be lower case: "iMAX_SPEED" passes this loop and
  // "iMaxSpeed" does not.
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (key[i] >= 'a' && key[i] <= 'z') {
      error = KeyMessage(key, "has a lower-case letter after its type letter");
      return false;
    }
  }
  if (!ascii::IsKey(ascii::ToLower(std::string_view(key).substr(1)))) {
    error = KeyMessage(key, "is not a name the converter can write");
    return false;
  }
  return true;
}

bool IntegerValue(const pis::Entry& entry, ordered_json& value, std::string& error) {
  if (entry.type != pis::kNumber) {
    error = KeyMessage(entry.key, "is an integer and needs a number");
    return false;
  }
  // Drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
  const double number = std::trunc(static_cast<double>(entry.number));
  // The engine stores a 32-bit integer; a value outside it would silently wrap.
  if (!(number >= -2147483648.0 && number <= 2147483647.0)) {
    // NaN ends here too, because it fails both comparisons and the condition is negated.
    error = KeyMessage(entry.key, "is outside the 32-bit integer range");
    return false;
  }
  value = static_cast<std::int32_t>(number);
  return true;
}

bool FloatValue(const pis::Entry& entry, ordered_json& value, std::string& error) {
  if (entry.type != pis::kNumber) {
    error = KeyMessage(entry.key, "is a float and needs a number");
    return false;
  }
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(entry.number)) {
    error = KeyMessage(entry.key, "is not a finite float");
    return false;
  }
  value = FloatNumber(entry.number);
  return true;
}

bool StringValue(const pis::Entry& entry, ordered_json& value, std::string& error) {
  if (entry.type != pis::kString) {
    error = KeyMessage(entry.key, entry.key[0] == 'b' ? "is a bool and needs a quoted value"
                                                      : "is a string and needs a quoted value");
    return false;
  }
  if (entry.key[0] == 'b') {
    // Only the exact text "true" is true; "TRUE" or "1" becomes false without an error.
    value = entry.text == "true";
    return true;
  }
  // Counts bytes, not characters. Bools have returned by now, so this limit and the UTF-8 check
  // apply to strings alone.
  if (entry.text.size() > kValueSlot) {
    error = "string of '" + entry.key + "' does not fit the engine's value slot";
    return false;
  }
  // A JSON string holds UTF-8 only; other bytes would fail the dump.
  if (!IsUtf8(entry.text)) {
    error = "string of '" + entry.key + "' is not valid UTF-8";
    return false;
  }
  value = entry.text;
  return true;
}

bool ParameterValue(const pis::Entry& entry, ordered_json& value, std::string& error) {
  // CheckKey must have passed the key: it ensures that there is a first letter and that only 'b'
  // and 's' reach the default case.
  switch (entry.key[0]) {
    case 'i': return IntegerValue(entry, value, error);
    case 'f': return FloatValue(entry, value, error);
    default: return StringValue(entry, value, error);
  }
}

bool WriteDocument(PackSink& sink, const json_schema::Registry& registry, const char* schema, const char* path,
                   const ordered_json& document, std::string& error) {
  if (!formats::ValidateDocument(registry, schema, document, error)) return false;
  return sink.WriteText(path, DocumentText(document), error);
}

bool ConvertParametersOf(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                         std::string& error) {
  const std::optional<std::string> path = FindFile(source, "Data/Script/GameParameters.pis");
  if (!path) {
    error = "missing installation Data/Script/GameParameters.pis";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadBoundedFile(source, *path, kGameParametersCap, bytes, error)) return false;
  ordered_json parameters;
  // The view points into `bytes`, which has to outlive the call.
  if (!ParseGameParameters(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), parameters,
                           error)) {
    error = "GameParameters.pis: " + error;
    return false;
  }
  ordered_json document;
  document["format"] = "vux.game_parameters";
  document["version"] = 1;
  document["parameters"] = std::move(parameters);
  // The weather document follows only if this one was valid and accepted, so a failed script
  // leaves neither.
  if (!WriteDocument(sink, registry, "vux.game_parameters", "rules/game_parameters.json", document, error)) {
    return false;
  }
  // The built-in text goes through the same schema check as converted data, so a mistake made when
  // editing it shows up as an error.
  return WriteDocument(sink, registry, "vux.weather_parameters", "rules/weather_parameters.json",
                       ordered_json::parse(kWeatherParameters), error);
}

}  // namespace

// On failure `parameters` may already hold the entries before the refused one, so use it only when
// this returns true.
bool ParseGameParameters(std::string_view text, ordered_json& parameters, std::string& error) {
  parameters = ordered_json::object();
  // The script parser counts bytes in an int.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    error = "parameter script is larger than 2147483647 bytes";
    return false;
  }
  // A string_view need not end in a null byte; the copy does, and the length is passed as well.
  const std::string copy(text);
  const std::vector<pis::Entry> entries = pis::ParseEntries(copy.data(), static_cast<int>(copy.size()));
  std::set<std::string> seen_keys;
  std::map<std::string, std::string> key_of_name;
  for (const pis::Entry& entry : entries) {
    if (!CheckKey(entry.key, error)) return false;
    // The first entry of a key wins. Later ones are skipped before their value is looked at, so a
    // wrong type there goes unreported.
    if (!seen_keys.insert(entry.key).second) continue;
    if (!CheckName(entry.key, error)) return false;
    const std::string name = ascii::ToLower(std::string_view(entry.key).substr(1));
    // Different keys can give one name once the type letter is gone: "iSPEED" and "fSPEED" both
    // become "speed". That is an error, as the second would replace the first.
    const auto [earlier, added] = key_of_name.emplace(name, entry.key);
    if (!added) {
      error = "keys '" + earlier->second + "' and '" + entry.key + "' both name " + name;
      return false;
    }
    ordered_json value;
    if (!ParameterValue(entry, value, error)) return false;
    // ordered_json keeps insertion order, so the document lists parameters in script order.
    parameters[name] = std::move(value);
  }
  return true;
}

bool ConvertGameParameters(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                           std::string& error) {
  // Turns exceptions, such as those nlohmann throws while parsing or dumping, into the same false
  // and message as other failures.
  try {
    return ConvertParametersOf(source, sink, registry, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
