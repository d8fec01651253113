#pragma once
// The "pattern" keyword's regular expressions: ECMAScript, searched.
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "simple_regex.h"

namespace vux::json_schema::detail {

// One compiled pattern. Simple patterns are matched by SimpleRegex, several
// times faster than std::regex. Otherwise matching uses libstdc++'s
// breadth-first executor where the pattern allows it (no back-references):
// its default depth-first executor recurses once per character and overflows
// the stack on strings of some ten thousand characters.
struct Pattern {
  std::string text;
  std::regex regex;
  std::optional<SimpleRegex> simple;
};

// Null when the pattern is not a regular expression the validator can run.
std::unique_ptr<Pattern> CompilePattern(const std::string& text);
bool Search(const Pattern& pattern, const std::string& text);

}  // namespace vux::json_schema::detail
