#include "convert/pis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace vux::pis {
namespace {

// One parsed entry in a compact form: key, kind and value.
struct Want {
  std::string key;
  std::int32_t type;
  std::string text = {};
  float number = 0.0f;
};

std::vector<Entry> Parse(std::string_view text, Rounding rounding = Rounding::kFused) {
  return ParseEntries(text.data(), static_cast<int>(text.size()), rounding);
}

TEST(PisParseTest, EntriesOfTexts) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::vector<Want> want;
  } cases[] = {
      {"", {}},
      {"'lonely 1", {}},
      {"'a' 1 'b' \"x\" 'c' TRUE", {{"a", kNumber, "", 1}, {"b", kString, "x"}, {"c", kToken}}},
      // 'z' is a separator: the token is "pi", and "zza" is skipped.
      {"'n' pizza", {{"n", kToken}}},
      // A comment hides its apostrophe up to the carriage return.
      {"'a' 1 //it's\r\n'b' 2", {{"a", kNumber, "", 1}, {"b", kNumber, "", 2}}},
      // Two apostrophes, both in a comment: one last entry with an empty key.
      {"'a' 1 // don't won't", {{"a", kNumber, "", 1}, {"", kToken}}},
      // Line feeds do not end a comment.
      {"'a' 1 //it's\n'b' 2", {{"a", kNumber, "", 1}, {"", kToken}}},
      // Slashes and quotes are token bytes: the value is the bare token /'b'.
      {"'a'/'b' 2", {{"a", kToken}}},
      // A key without a value takes the next key as a bare token.
      {"'a' 'b' 5", {{"a", kToken}}},
      {"'m' -", {{"m", kNumber, "", -0.0f}}},
      {"'p' .", {{"p", kNumber, "", 0.0f}}},
      {"'q' -x", {{"q", kNumber, "", -0.0f}}},
      {"'r' 2.5 's' 2.50", {{"r", kNumber, "", 2.5f}, {"s", kNumber, "", 2.5f}}},
      {"'e' 1.5e3 'f' 1.2.3 'g' 12ab", {{"e", kNumber, "", 1.5f}, {"f", kNumber, "", 1.2f}, {"g", kNumber, "", 12}}},
      // A bare token with two double quotes: from its second byte to the second quote.
      {"'s' a\"b\"c", {{"s", kString, "\"b"}}},
      // Quoted values hold separators; keys hold anything but a single quote.
      {"'Long key' \"two words\" \t\r\n'k2'\x01\"\"", {{"Long key", kString, "two words"}, {"k2", kString, ""}}},
      // An unterminated string runs to the end of the text.
      {"'k' \"open ended", {{"k", kToken}}},
      {"'k' \"open ended\"", {{"k", kString, "open ended"}}},
      // Bytes from 128 up are separators; a key keeps them.
      {"'\xE9t\xE9' 3\xA0'x' 4", {{"\xE9t\xE9", kNumber, "", 3}, {"x", kNumber, "", 4}}},
      {"'big' 1000000000000000000000000000000000000000", {{"big", kNumber, "", INFINITY}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::vector<Entry> got = Parse(c.text);
    EXPECT_EQ(CountEntries(c.text.data(), static_cast<int>(c.text.size())), static_cast<int>(got.size()));
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Entry& e = got[i];
      const Want& w = c.want[i];
      EXPECT_EQ(e.key, w.key);
      EXPECT_EQ(e.type, w.type);
      EXPECT_EQ(e.has_text, w.type == kString);
      EXPECT_EQ(e.text, w.text);
      EXPECT_EQ(e.has_number, w.type == kNumber);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(e.number), std::bit_cast<std::uint32_t>(w.number)) << e.number;
    }
  }
}

TEST(PisParseTest, NegativeLengthsAreEmpty) {
  EXPECT_TRUE(ParseEntries("'a' 1", -5).empty());
  EXPECT_EQ(CountEntries("'a' 1", 0), 0);
  EXPECT_EQ(SkipSeparators("x", -1), 0);
  EXPECT_EQ(FindKeyEnd("'", 1), 1);
  EXPECT_EQ(KeyText("'abc", 4), "ab");  // no closing quote: all but the span's last byte
  EXPECT_EQ(TokenLength("\"", 1), 1);
  EXPECT_EQ(QuotedLength("a\"b\"c", 5), 4);
  EXPECT_EQ(QuotedLength("a\"b", 3), 0);
  EXPECT_EQ(SkipToKey("/ 'a'", 5), 2);         // a slash first in the span opens no comment
  EXPECT_EQ(SkipToKey("x/ 'a'", 6), 6);        // elsewhere a single slash does
  EXPECT_EQ(SkipToKey("x/ \r'a'", 7), 4);
}

TEST(PisNumberTest, TheTwoProgramsRoundDigitStepsDifferently) {
  struct Case {
    const char* text;
    double fused;
    double separate;
  } cases[] = {
      {"0.00170", 0.0017000000864267363, 0.0017000000864267365},
      {"0.5", 0.5000000074505806, 0.5000000074505806},
      {"0.1", 0.10000000149011612, 0.10000000149011612},
      {"-12", -12.0, -12.0},
      {"1.5e3", 1.5000000074505806, 1.5000000074505806},
      {"", 0.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNumber(c.text, Rounding::kFused), c.fused) << c.text;
    EXPECT_EQ(ParseNumber(c.text, Rounding::kSeparate), c.separate) << c.text;
  }
  EXPECT_NE(ParseNumber("0.00170", Rounding::kFused), ParseNumber("0.00170", Rounding::kSeparate));
  EXPECT_TRUE(std::signbit(ParseNumber("-")));
  EXPECT_EQ(ParseNumber("."), 0.0);
  EXPECT_FALSE(std::signbit(ParseNumber(".")));
}

TEST(PisLookupTest, TheLastEntryOfAKeyDecides) {
  const float one = 1.0f, two = 2.0f;
  const RawEntry string_then_number[] = {
      {"Speed", kString, "fast", nullptr},
      {nullptr, kNumber, nullptr, &one},
      {"SPEED", kNumber, nullptr, &two},
  };
  EXPECT_EQ(GetNumber(string_then_number, 3, "speed"), &two);
  EXPECT_EQ(GetString(string_then_number, 3, "speed"), nullptr);
  EXPECT_EQ(GetString(string_then_number, 1, "SPEED"), string_then_number[0].text);
  EXPECT_EQ(GetNumber(string_then_number, 0, "speed"), nullptr);
  EXPECT_EQ(GetNumber(string_then_number, 3, "speeds"), nullptr);
  EXPECT_EQ(GetNumber(string_then_number, 3, "spee"), nullptr);

  const RawEntry number_then_string[] = {
      {"SPEED", kNumber, nullptr, &two},
      {"speed", kString, "slow", nullptr},
  };
  EXPECT_EQ(GetNumber(number_then_string, 2, "speed"), nullptr);
  EXPECT_EQ(GetString(number_then_string, 2, "Speed"), number_then_string[1].text);
}

TEST(PisEqualTest, NamesTheFirstDifference) {
  Entry base;
  base.key = "k";
  base.type = kNumber;
  base.has_number = true;
  base.number = 0.0f;
  auto changed = [&](auto change) {
    Entry e = base;
    change(e);
    return e;
  };
  struct Case {
    const char* name;
    Entry other;
    const char* word;
  } cases[] = {
      {"same", base, nullptr},
      {"key case", changed([](Entry& e) { e.key.assign(1, 'K'); }), "key"},
      {"key and type", changed([](Entry& e) { e.key.assign(1, 'x'), e.type = kToken; }), "key"},
      {"type", changed([](Entry& e) { e.type = kToken; }), "type"},
      {"text flag", changed([](Entry& e) { e.has_text = true; }), "string"},
      {"text", changed([](Entry& e) { e.text.assign(1, 't'); }), "string"},
      {"negative zero", changed([](Entry& e) { e.number = -0.0f; }), "number"},
      {"number flag", changed([](Entry& e) { e.has_number = false; }), "number"},
  };
  for (const Case& c : cases) {
    std::string word = "unchanged";
    EXPECT_EQ(Equal(base, c.other, &word), c.word == nullptr) << c.name;
    EXPECT_EQ(word, c.word == nullptr ? "unchanged" : c.word) << c.name;
    EXPECT_EQ(Equal(base, c.other), c.word == nullptr) << c.name;
  }
  Entry nan_a = base, nan_b = base;
  nan_a.number = nan_b.number = std::nanf("");
  EXPECT_TRUE(Equal(nan_a, nan_b));
}

}  // namespace
}  // namespace vux::pis
