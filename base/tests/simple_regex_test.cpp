// The simple-pattern matcher must agree with std::regex_search exactly; it is
// checked against it on generated patterns and texts.
#include "../src/simple_regex.h"

#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using vux::json_schema::detail::SimpleRegex;

TEST(SimpleRegex, AgreesWithStdRegex) {
  const std::vector<std::string> atoms = {
      "a", "b", "-", "/", "_", "0", " ", "\xc3", "\xa9", ".", "\\d", "\\.", "\\-", "\\$", "\\^", "\\\\",
      "[a-c]", "[^ab]", "[-a]", "[a-]", "[\\d_]", "[\\]a]", "[0-9a-f]", "[^\\n]", "[.]", "[\xc3\xa9]",
      "[^-]", "[\\-b]", "[ab^]"};
  const std::vector<std::string> quantifiers = {"", "", "*", "+", "?", "{2}", "{1,3}", "{0,}", "{0}", "{2,2}"};
  const std::string alphabet = std::string("ab-/_0 .$^\\]c9\n\r") + "\xc3\xa9" + std::string(1, '\0');

  std::mt19937 random(2024);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  int simple = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string pattern = pick(3) == 0 ? "^" : "";
    for (std::size_t n = pick(5); n > 0; --n) pattern += atoms[pick(atoms.size())] + quantifiers[pick(quantifiers.size())];
    if (pick(3) == 0) pattern += "$";
    std::regex reference;
    try {
      reference = std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      continue;
    }
    const std::optional<SimpleRegex> fast = SimpleRegex::Compile(pattern);
    if (!fast) continue;
    ++simple;
    for (int t = 0; t < 40; ++t) {
      std::string text;
      for (std::size_t n = pick(10); n > 0; --n) text += alphabet[pick(alphabet.size())];
      ASSERT_EQ(fast->Search(text), std::regex_search(text, reference))
          << "pattern '" << pattern << "' text '" << text << "'";
    }
  }
  EXPECT_GT(simple, 3000);  // the generator mostly produces simple patterns
}

// Patterns anchored at both ends whose every atom takes one byte (the save's
// "^f32:[0-9a-f]{8}$") are matched byte by byte: texts that match, and the
// same with one byte changed, one left out or one more at either end (a line
// break too, which "$" does not stand before), agree with std::regex_search.
TEST(SimpleRegex, AgreesWithStdRegexOnPatternsOfOneLength) {
  const std::string kHex = "0123456789abcdef";
  const std::string kNotAb = "cx0-.\n\xc3";
  const struct {
    const char* pattern;
    std::vector<std::string> places;  // the bytes each place of a matching text may hold
  } kCases[] = {
      {"^f32:[0-9a-f]{8}$", {"f", "3", "2", ":", kHex, kHex, kHex, kHex, kHex, kHex, kHex, kHex}},
      {"^$", {}},
      {"^a$", {"a"}},
      {"^[0-9a-f]{63}$", std::vector<std::string>(63, kHex)},  // the most units a pattern may have
      {"^\\d{2}\\.$", {"0123456789", "0123456789", "."}},
      {"^a.c$", {"a", "ab.-\xc3", "c"}},
      {"^a{0}b$", {"b"}},
      {"^[^ab]{3}-$", {kNotAb, kNotAb, kNotAb, "-"}},
      {"^x{1,1}[\\-b]$", {"x", "-b"}},
  };
  const std::string alphabet = std::string("abcfx0129-._3:\n\r") + "\xc3\xa9" + std::string(1, '\0');
  std::mt19937 random(69);
  const auto pick = [&](const std::string& from) { return from[static_cast<std::size_t>(random() % from.size())]; };
  for (const auto& c : kCases) {
    const std::regex reference(c.pattern, std::regex::ECMAScript);
    const std::optional<SimpleRegex> fast = SimpleRegex::Compile(c.pattern);
    ASSERT_TRUE(fast.has_value()) << c.pattern;
    for (int round = 0; round < 100; ++round) {
      std::string text;
      for (const std::string& place : c.places) text += pick(place);
      ASSERT_TRUE(std::regex_search(text, reference)) << c.pattern << " " << text;
      std::vector<std::string> texts = {text, text + pick(alphabet), pick(alphabet) + text, text + "\n", "\n" + text};
      if (!text.empty()) texts.push_back(text.substr(1));
      if (!text.empty()) texts.push_back(text.substr(0, text.size() - 1));
      for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        changed[i] = pick(alphabet);
        texts.push_back(changed);
      }
      for (const std::string& t : texts) {
        ASSERT_EQ(fast->Search(t), std::regex_search(t, reference)) << "pattern '" << c.pattern << "' text '" << t << "'";
      }
    }
  }
}

TEST(SimpleRegex, LeavesOtherFormsToStdRegex) {
  for (const char* pattern : {"(a)", "a|b", "\\w", "\\s", "\\bx", "a*?", "[[:alpha:]]", "[]", "[^]",
                              "a{1000}", "\\1", "\\n", "[a-\xc3]", "a{,2}", "x{2}{3}"}) {
    EXPECT_FALSE(SimpleRegex::Compile(pattern).has_value()) << pattern;
  }
  for (const char* pattern : {"", "^$", "^[a-z][a-z0-9_]*$", "^f32:[0-9a-fA-F]{8}$", "\\.png$"}) {
    EXPECT_TRUE(SimpleRegex::Compile(pattern).has_value()) << pattern;
  }
}

}  // namespace
