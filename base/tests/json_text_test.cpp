#include "base/json_text.h"
#include "json_same.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vux::json_text {
namespace {

using namespace std::string_view_literals;
using nlohmann::json;

using json_same::Same;

// Our verdict and document against the library's for one text.
void ExpectAsLibrary(std::string_view text) {
  const json expected = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  json document = json::array({1, 2});
  std::string error = "stale";
  const bool read = Parse(text, document, error);
  EXPECT_EQ(read, !expected.is_discarded()) << text << " (" << error << ")";
  EXPECT_TRUE(Same(document, expected)) << text << ": " << document.dump() << " against " << expected.dump();
  EXPECT_EQ(error.empty(), read) << text << ": " << error;
}

TEST(JsonTextTest, ReadsWhatTheLibraryReads) {
  const std::string_view kTexts[] = {
      "null", " true ", "\xEF\xBB\xBF{}", "[]", "0", "-0", "-0.0", "1e400x", "1e400", "18446744073709551615",
      "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "9999999999999999999", "-9999999999999999999",
      "10000000000000000000", "99999999999999999999", "1.5e-3", "\"a\\u00e9\\ud83d\\ude00\"",
      "\"\\ud800\"", "\"\xC3\x28\"", "\"tab\there\"",
      R"({"b": 1, "a": [1, 2.0, -3, {"z": null, "y": "s"}], "c": {}})",
      R"({"a": 1, "a": 2})", R"({"a": {"x": 1}, "b": 0, "a": [3]})", R"({"z": 1, "m": 2, "a": 3, "m": 4})",
      "[[[[]]], [{}], [{\"k\": [1, {\"j\": []}]}]]", "", " ", "[1,]", "{\"a\" 1}", "{\"a\": 1,}", "[1] [2]",
      "[1] x", "// c\n1", "{\"a\": 1} ", "\"\\x\"", "[1, 2", "nul", "{\"a\": [1, {\"b\": 2}], \"c\": 3",
  };
  for (const std::string_view text : kTexts) ExpectAsLibrary(text);
}

// The corners where a reader of its own most easily parts from the library.
TEST(JsonTextTest, AgreesWithTheLibraryAtTheEdges) {
  const std::string_view kTexts[] = {
      // A NUL outside a string ends the text; inside one it is refused.
      "[1]\0garbage"sv, "1 \0 2"sv, "\0"sv, "[1,\0]"sv, "{\"a\"\0:1}"sv, "\"a\0b\""sv, "tr\0ue"sv,
      // Byte order marks.
      "\xEF\xBB"sv, "\xEF"sv, "\xEF\xBB\xBF"sv, "\xEF\xBB\xBF \xEF\xBB\xBF 1"sv, " \xEF\xBB\xBF 1"sv,
      // Numbers.
      "1e-400", "-1e-400", "4.9e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
      "1.7976931348623159e308", "-1.7976931348623159e308", "1E5", "1e+5", "1e-5", "0.1e1", "01", "-01", "-", "1.",
      ".5", "1e", "1e+", "+1", "0x10", "12345678901234567890", "99999999999999999999", "-9223372036854775807",
      "100000000000000000000", "-0e0", "0.30000000000000004", "9007199254740993", "123456789012345678901234567890e-20",
      "[-]", "[1.e5]", "[2e]", "-a", "1.5E+308", "1e99999999999999999999",
      "0.0000000000000000000000000000000000000000000000000000000000000000000000001e-300",
      // Strings.
      R"("\/\b\f\n\r\t\"\\")", R"("\u0000")", R"("\uDBFF\uDFFF")", R"("\uD800\u0041")", R"("\uD800x")",
      R"("\uDC00")", R"("\u12")", R"("\u12G4")", R"("\U0041")", R"("\uD800\")", R"("\uD800\u")", "\"\x7F\"",
      "\"\x1F\"", "\"abc", "\"abc\\", "\"\xE0\x9F\x80\"", "\"\xE0\xA0\x80\"", "\"\xED\xA0\x80\"", "\"\xED\x9F\xBF\"",
      "\"\xF0\x8F\xBF\xBF\"", "\"\xF0\x90\x80\x80\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"",
      "\"\xC0\xAF\"", "\"\xC1\xBF\"", "\"\xC2\x80\"", "\"\xC2\"", "\"\xE1\x80\"", "\"\x80\"", "\"\xFF\"",
      "\"plain then \\n escape and \xC3\xA9 then more plain text\"",
      // Structure and white space.
      "\t\r\n 1 \t\r\n", "\v1", "1\f", "[ ]", "{ }", "[[],{}]", "{\"\": 1}", "{\"a\":1 \"b\":2}", "{1:2}", "[1 2]",
      "{\"a\":}", "{\"a\"}", "{\"a\",1}", "[,1]", "[1,,2]", "]", "}", ":", ",", "truex", "nulll", "fals", "True",
      "{\"b\\u0061\": 1, \"ba\": 2}", "{\"\xC3\xA9\": 1, \"e\": 2}",
      // A repeated name: every kind of value replaced by every other.
      R"({"a": [1], "a": "s", "b": {"c": 1}, "b": true, "c": "x", "c": null, "d": null, "d": 1.5, "e": 1, "e": {}})",
      R"({"f": "t", "f": [], "g": false, "g": -1, "h": [[]], "h": null, "i": 2, "i": "long enough to be held apart"})",
  };
  for (const std::string_view text : kTexts) ExpectAsLibrary(text);
}

// Floats of few digits and a small power of ten take a shorter way than the
// rest (shorter still far from the end of the text): each must still be the
// library's double, bit for bit, on either side of every limit (15 digits, a
// power of 22 either way, 3 exponent digits).
TEST(JsonTextTest, ReadsFloatsOfEveryLengthAndPowerAsTheLibraryDoes) {
  const auto ExpectAsLibrary = [](const std::string& text) {
    json_text::ExpectAsLibrary(text);
    json_text::ExpectAsLibrary("[" + text + ", " + std::string(64, ' ') + "0]");
  };
  const std::string_view kTexts[] = {
      "0.5", "-2.25", "3.4028235e+38", "0.1", "0.3", "1e22", "1e23", "1e-22", "1e-23", "-0.0e0", "0e999", "0.0e-999",
      "0.000000000000001", "0.0000000000000001", "999999999999999.9", "999999999999999e22", "9007199254740993.0",
      "1e0001", "1e001", "1.0e-000", "1E+22", "123456789012345e-22", "1234567890123456e-22", "[0.5, -1.5e3, 7e-1]",
  };
  for (const std::string_view text : kTexts) ExpectAsLibrary(std::string(text));
  std::mt19937_64 random(69);
  const auto digit = [&](bool leading) { return static_cast<char>('0' + (leading ? 1 + random() % 9 : random() % 10)); };
  for (int length = 1; length <= 17; ++length) {
    for (int power = -25; power <= 25; ++power) {
      std::string digits;
      for (int i = 0; i < length; ++i) digits += digit(i == 0);
      const std::string sign = random() % 2 == 0 ? "" : "-";
      // With a fraction and no exponent, and with a point and an exponent.
      const std::size_t point = 1 + random() % digits.size();
      ExpectAsLibrary(sign + "0." + std::string(static_cast<std::size_t>(power + 25) % 4, '0') + digits);
      ExpectAsLibrary(sign + digits.substr(0, point) + (point < digits.size() ? "." + digits.substr(point) : "") +
                      (power >= 0 && random() % 2 == 0 ? "E+" : "e") + std::to_string(power));
    }
  }
}

// Names alike in their first bytes (or shorter, or holding NUL bytes), in
// any order and repeated, nested objects between them: the members and
// values are the library's. Any quicker way of placing members must keep it.
TEST(JsonTextTest, PlacesMembersAlikeInTheirFirstBytesAsTheLibraryDoes) {
  const std::vector<std::string> kNames = {
      "position_x", "position_y", "position", "positio", "position\\u0000", "position\\u0000x", "positioning", "",
      "p", "q", "posit\\u0000", "zzzzzzzzz", "zzzzzzzz", "\\u00e9t\\u00e9_____a", "\\u00e9t\\u00e9_____b", "a\\u0000",
  };
  std::mt19937_64 random(70);
  for (int round = 0; round < 200; ++round) {
    std::string text = "{";
    const std::size_t members = 1 + random() % 24;
    for (std::size_t i = 0; i < members; ++i) {
      if (i > 0) text += ", ";
      const std::string& name = kNames[random() % kNames.size()];
      text += "\"" + name + "\": ";
      // Now and then an object of its own, alike names again, or an array holding one.
      switch (random() % 6) {
        case 0:
          text += "{\"" + kNames[random() % kNames.size()] + "\": 1, \"" + kNames[random() % kNames.size()] + "\": 2}";
          break;
        case 1:
          text += "[{\"" + kNames[random() % kNames.size()] + "\": [3]}, 4]";
          break;
        default:
          text += std::to_string(i);
      }
    }
    text += "}";
    ExpectAsLibrary(text);
  }
}

// Many objects in one document, of names alike in length and first and last
// bytes, some written with escapes, in every order, repeated, with objects
// of the same names nested in them: each object's members and values are the
// library's, whatever order an earlier object of its kind had.
TEST(JsonTextTest, PlacesTheMembersOfEachOfManyObjectsAsTheLibraryDoes) {
  const std::vector<std::string> kNames = {"axz", "ayz", "a\\u0041z", "abz", "a\\u00e9", "a\\\"z", "aaz"};
  std::mt19937_64 random(71);
  std::string text = "[";
  for (int object = 0; object < 400; ++object) {
    if (object > 0) text += ", ";
    // Runs of objects of one order, as records are written, then another.
    std::mt19937_64 order(static_cast<std::uint64_t>(object / 7));
    const std::size_t members = 1 + order() % 9;
    text += "{";
    for (std::size_t i = 0; i < members; ++i) {
      if (i > 0) text += ", ";
      // Now and then a name of another object of the run's order.
      const std::string& name = kNames[(random() % 5 == 0 ? random() : order()) % kNames.size()];
      text += "\"" + name + "\": ";
      if (random() % 4 == 0) {
        text += "{\"" + kNames[random() % kNames.size()] + "\": [" + std::to_string(object) + "], \"" +
                kNames[random() % kNames.size()] + "\": \"v" + std::to_string(i) + "\"}";
      } else {
        text += std::to_string(object * 10 + static_cast<int>(i));
      }
    }
    text += "}";
  }
  text += "]";
  ExpectAsLibrary(text);
}

// Objects after the first of a kind are made in the order found for it: an
// object whose names differ from an earlier one's in any single byte (the
// first, the last, one within or across the words they are compared in), or
// that repeats a name where the earlier one had a name differing from it in
// one byte, or lists them in another order, still gets the library's members
// and values (of a repeated name, the last). Names are of 1 to 40 bytes,
// written out of name order, with a distinct value each.
TEST(JsonTextTest, ObjectsOfAlikeNamesDifferingInOneByteAreReadAsTheLibraryDoes) {
  const auto object = [](const std::vector<std::string>& names, int first_value) {
    std::string text = "{";
    for (std::size_t i = 0; i < names.size(); ++i) {
      text += (i != 0 ? ", \"" : "\"") + names[i] + "\": " + std::to_string(first_value + static_cast<int>(i));
    }
    return text + "}";
  };
  for (std::size_t length = 1; length <= 40; ++length) {
    // Written order z..., m..., a...: the map's order is the reverse.
    const std::vector<std::string> names = {std::string(length, 'z'), std::string(length, 'm'),
                                            std::string(length, 'a')};
    const std::string first = object(names, 0);
    const std::string repeat = object({names[2], names[1], names[2]}, 70);
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : {'n', 'l', '0'}) {
        std::vector<std::string> changed = names;
        changed[1][at] = byte;
        std::string near = names[2];
        near[at] = byte;
        const std::string text = "[" + first + ", " + object(changed, 10) + ", " + first + ", " +
                                 object({names[2], names[1], near}, 20) + ", " + repeat + ", " +
                                 object({names[2], names[0], names[1]}, 30) + ", " + first + "]";
        ExpectAsLibrary(text);
      }
    }
    // The same names repeated, twice alike, then as before.
    const std::string repeats = object({names[0], names[1], names[0], names[2]}, 50);
    ExpectAsLibrary("[" + first + ", " + repeats + ", " + repeats + ", " +
                    object({names[0], names[1], names[1]}, 60) + ", " + first + "]");
  }
}

// Integers and short fractions are read in one pass when the text goes on
// for a while after them: every kind of number, at each limit, followed by
// anything that may follow one (or may not), far from the end and near it.
TEST(JsonTextTest, ReadsNumbersFarFromTheEndOfTheTextAsTheLibraryDoes) {
  const std::string_view kNumbers[] = {
      "0", "-0", "7", "-7", "00", "01", "-01", "0.5", "-0.5", "1e5", "1E5", "-1e-5", "12.", "-", "--1", "-a", "+1",
      "999999999999999999", "9999999999999999999", "10000000000000000000", "18446744073709551615",
      "18446744073709551616", "99999999999999999999", "123456789012345678901234567890", "-9223372036854775807",
      "-9223372036854775808", "-9223372036854775809", "-9999999999999999999", "-10000000000000000000",
      "1234567890123456789", "12345678901234567890.5", "1234567890123456789e2", "0.0", "-0.0", "0.1", "-2.25",
      "1.5e3", "1.5E-3", "0.x", "1.", "-1.-", "1.5.5", "123456789012345.6", "12345678901234.5", "-1234567890123.45",
      "0.000000000000001", "0.00000000000001", "0.99999999999999", "0.999999999999999", "9007199254740993.0",
      "1234567890123456.0", "0.30000000000000004",
  };
  const std::string_view kAfter[] = {",", "]", " ", "\n", "}", "x", "\0"sv, "\"", ":", "[", "0"};
  for (const std::string_view number : kNumbers) {
    for (const std::string_view after : kAfter) {
      for (const std::size_t padding : {0u, 8u, 31u, 32u, 33u, 62u, 63u, 64u, 80u}) {
        const std::string text = std::string("[") + std::string(number) + std::string(after) +
                                 std::string(padding, ' ') + "]";
        ExpectAsLibrary(text);
        ExpectAsLibrary(std::string(text, 1, text.size() - 2));  // the number at the top
      }
    }
  }
}

TEST(JsonTextTest, ReadsDeepNestingWithoutRecursion) {
  const std::size_t depth = 100000;
  const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
  json document;
  ASSERT_TRUE(Parse(arrays, document));
  const json* inner = &document;
  for (std::size_t i = 1; i < depth; ++i) {
    ASSERT_EQ(inner->size(), 1u);
    inner = &(*inner)[0];
  }
  EXPECT_TRUE(inner->is_array() && inner->empty());

  std::string objects;
  for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
  objects += "1" + std::string(depth - 1, '}');  // one brace short
  EXPECT_FALSE(Parse(objects, document));
  EXPECT_TRUE(document.is_discarded());
}

// Long strings and runs of white space are read in blocks of bytes: a byte
// that ends the run must be found wherever it falls in a block, and a run
// must stop at the end of the text, not read past it.
TEST(JsonTextTest, FindsTheEndOfLongRunsAnywhere) {
  const std::string_view kStops[] = {"\"", "\\n", "\x1F", "\x7F", "\xC3\xA9", "\x80", "\t", "\0"sv};
  for (const std::size_t length : {14u, 15u, 16u, 17u, 18u, 31u, 32u, 33u, 47u, 48u, 49u}) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const std::string_view stop : kStops) {
        std::string run(length, 'a');
        run.insert(at, stop);
        ExpectAsLibrary("\"" + run + "\"");
        ExpectAsLibrary("{\"" + run + "\": [\"" + run + "\"]}");
        ExpectAsLibrary("\"" + run);  // unterminated
      }
      // The error falls on the control byte, whichever block it is in.
      std::string text = "\"" + std::string(length, 'a') + "\"";
      text[1 + at] = '\x01';
      json document;
      std::string error;
      EXPECT_FALSE(Parse(text, document, error));
      EXPECT_EQ(error, "line 1, column " + std::to_string(at + 2) + ": control character in string") << length;
      for (const char* blank : {" ", "\n", "\t", "\r\n", " \n"}) {
        std::string space;
        while (space.size() < length) space += blank;
        ExpectAsLibrary("[1," + space.substr(0, at) + "2" + space.substr(at) + "]");
        ExpectAsLibrary("[1," + space.substr(0, at) + "x" + space.substr(at) + "]");
        ExpectAsLibrary("1" + space.substr(0, at));
      }
    }
  }
}

// Texts the way writers write them: members in and out of name order,
// repeated names, every kind of number and string, at random.
class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : random_(seed) {}

  std::string Value(int depth) {
    switch (Pick(depth > 3 ? 6 : 8)) {
      case 0: return Number();
      case 1: return String();
      case 2: return Pick(2) != 0 ? "true" : "false";
      case 3: return "null";
      case 4: case 5: return Number();
      case 6: return Array(depth);
      default: return Object(depth);
    }
  }

 private:
  unsigned Pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  std::string Space() { return std::string(Pick(3), " \n\t"[Pick(3)]); }

  std::string Number() {
    static const char* const kNumbers[] = {"0", "-0", "7", "-12", "4294967296", "18446744073709551615",
                                           "18446744073709551616", "-9223372036854775808", "0.5", "-2.25e-3",
                                           "1E22", "3.4028234663852886e38", "1e-320", "6.02214076e23"};
    return kNumbers[Pick(std::size(kNumbers))];
  }
  std::string String() {
    static const char* const kFragments[] = {"a", "id", "kind", "\\n", "\\\"", "\\u00e9", "\\ud83d\\ude00",
                                          "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", " ", "\\/"};
    std::string text = "\"";
    for (unsigned n = Pick(5); n > 0; --n) text += kFragments[Pick(std::size(kFragments))];
    return text + "\"";
  }
  std::string Array(int depth) {
    std::string text = "[" + Space();
    for (unsigned n = Pick(6), i = 0; i < n; ++i) text += (i != 0 ? "," + Space() : "") + Value(depth + 1);
    return text + Space() + "]";
  }
  std::string Object(int depth) {
    std::string text = "{" + Space();
    for (unsigned n = Pick(7), i = 0; i < n; ++i) {
      text += (i != 0 ? "," : "") + Space() + String() + Space() + ":" + Space() + Value(depth + 1);
    }
    return text + Space() + "}";
  }

  std::mt19937 random_;
};

TEST(JsonTextTest, ReadsRandomDocumentsAsTheLibraryDoes) {
  RandomText random(26);
  for (int i = 0; i < 400; ++i) {
    const std::string text = random.Value(0);
    ExpectAsLibrary(text);
    // Every cut of a text is a refusal or a shorter document, as with the library.
    if (i % 20 == 0) {
      for (std::size_t cut = 0; cut < text.size(); ++cut) ExpectAsLibrary(std::string_view(text).substr(0, cut));
    }
  }
}

TEST(JsonTextTest, SaysWhatIsWrongAndWhere) {
  const struct {
    std::string_view text;
    const char* error;
  } kCases[] = {
      {"", "line 1, column 1: unexpected end of text"},
      {"{\n \"a\" 1}", "line 2, column 6: expected ':'"},
      {"[1,\n2\n x]", "line 3, column 2: expected ',' or ']'"},
      {"{\"a\": 1 ]", "line 1, column 9: expected ',' or '}'"},
      {"{\"a\": 1, 2}", "line 1, column 10: expected a member name"},
      {"[1, 2", "line 1, column 6: unexpected end of text"},
      {"[1] 2", "line 1, column 5: text after the value"},
      {"[tru]", "line 1, column 2: invalid literal"},
      {"[-x]", "line 1, column 3: invalid number"},
      {"\n\n  1e400", "line 3, column 3: number out of range"},
      {"\"\\q\"", "line 1, column 2: invalid escape"},
      {"\"ab\\u12x4\"", "line 1, column 8: \\u needs four hex digits"},
      {"\"\\udc00\"", "line 1, column 2: low surrogate without a high one"},
      {"\"x\\ud800y\"", "line 1, column 3: high surrogate without a low one"},
      {"\"a\xC3\x28\"", "line 1, column 3: invalid UTF-8 in string"},
      {"\"a\tb\"", "line 1, column 3: control character in string"},
      {"\"abc", "line 1, column 5: unterminated string"},
      {"\xEF\xBB", "line 1, column 1: invalid byte order mark"},
      {"[@]", "line 1, column 2: expected a value"},
  };
  for (const auto& c : kCases) {
    json document;
    std::string error;
    EXPECT_FALSE(Parse(c.text, document, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(document.is_discarded());
  }
}

}  // namespace
}  // namespace vux::json_text
