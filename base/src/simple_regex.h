#pragma once

// A fast matcher for the simple patterns that schemas mostly use: an optional
// "^", a sequence of single-character atoms (literals, ".", "\d", escaped
// punctuation, bracket classes) each with an optional greedy quantifier, and an
// optional "$". It finds whether the pattern occurs anywhere in a text with
// exactly the result of std::regex_search with an ECMAScript expression, and
// without allocating. Anything beyond these forms is left to std::regex.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vux::json_schema::detail {

// False when the pattern holds a count ("{n}", "{n,m}") or a back-reference
// number of more than 9 digits. std::regex's compiler sums such numbers in a
// long without checking for overflow (undefined behaviour from 19 digits on),
// and no number above 100000 can compile anyway (its state limit), so these
// patterns are refused before they reach it.
bool RegexNumbersFit(std::string_view pattern);

class SimpleRegex {
 public:
  // Nothing when the pattern uses a form outside the simple ones. Only for
  // patterns that std::regex accepts.
  static std::optional<SimpleRegex> Compile(std::string_view pattern);

  bool Search(std::string_view text) const;

 private:
  std::uint64_t Closure(std::uint64_t states) const;

  // Units are the atoms after quantifiers are unrolled; state i means "units
  // 0 to i-1 matched", state `units_` is the match.
  std::array<std::uint64_t, 256> accept_{};  // per byte: the units that take it
  std::uint64_t repeat_ = 0;                 // units that may take more bytes
  std::uint64_t skippable_ = 0;              // units that may take none
  int units_ = 0;
  bool anchored_start_ = false;
  bool anchored_end_ = false;
  bool fixed_ = false;  // anchored, of one byte per unit (see Compile)
};

}  // namespace vux::json_schema::detail
