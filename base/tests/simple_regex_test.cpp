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
