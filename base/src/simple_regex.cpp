/*
 * Turns a pattern into a small automaton and runs it over a text byte by byte. Compile strips the
 * anchors, reads each atom into a set of bytes (Parser handles bracket classes) and unrolls its
 * quantifier into units, each owning one bit in the masks. Search keeps the reached states as bits
 * of one 64-bit word, so a step is a table lookup, masks and a shift, with Closure adding the
 * states reached by skipping units. Compile returns nothing for a form it does not handle.
 * RegexNumbersFit is a separate check on the raw pattern text.
 */
#include "simple_regex.h"

#include <bitset>

#include "base/ascii.h"

namespace vux::json_schema::detail {
namespace {

using ByteSet = std::bitset<256>;

// States 0 to units_ must fit in 64 bits, so 63 units leave bit 63 for the match state.
constexpr int kMaxUnits = 63;

bool IsSpecial(char c) {
  switch (c) {
    case '\\':
    case '^':
    case '$':
    case '.':
    case '|':
    case '?':
    case '*':
    case '+':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// Escapes of punctuation stand for the character itself; letters and digits
// after a backslash have meanings of their own.
bool IsIdentityEscape(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7f && !ascii::IsAlnum(c) && c != '_';
}

ByteSet Digits() {
  ByteSet set;
  for (int c = '0'; c <= '9'; ++c) set.set(static_cast<std::size_t>(c));
  return set;
}

class Parser {
 public:
  explicit Parser(std::string_view pattern) : p_(pattern) {}

  // A bracket class starting at p_[i] == '['; advances i past its ']'.
  bool ParseClass(std::size_t& i, std::size_t end, ByteSet& set) const {
    std::size_t j = i + 1;
    bool negate = false;
    if (j < end && p_[j] == '^') {
      negate = true;
      ++j;
    }
    if (j >= end || p_[j] == ']') return false;  // "[]" and "[^]" are left to std::regex
    const std::size_t first = j;
    while (j < end && p_[j] != ']') {
      ByteSet single;
      int low = -1;  // a plain character, or -1 for a class escape
      if (!ClassAtom(j, end, first, single, low)) return false;
      // A '-' forms a range only after a plain character and not right before ']': "[a-f]" is a
      // range, while in "[a-]" the hyphen is a member.
      if (low >= 0 && j + 1 < end && p_[j] == '-' && p_[j + 1] != ']') {
        ++j;
        ByteSet unused;
        int high = -1;
        if (p_[j] == '-' || !ClassAtom(j, end, first, unused, high) || high < 0) return false;
        // Ranges over bytes above 0x7f depend on the signedness of char.
        if (low > high || high > 0x7f) return false;
        for (int c = low; c <= high; ++c) set.set(static_cast<std::size_t>(c));
      } else {
        set |= single;
      }
    }
    if (j >= end) return false;
    if (negate) set.flip();
    i = j + 1;
    return true;
  }

 private:
  // One class member at p_[j]: a character (low = its byte) or "\d" (low = -1).
  bool ClassAtom(std::size_t& j, std::size_t end, std::size_t first, ByteSet& set, int& low) const {
    const char c = p_[j];
    if (c == '[') return false;
    // A bare hyphen in the middle, like the second one in "[a-c-e]", is refused.
    if (c == '-' && j != first && !(j + 1 < end && p_[j + 1] == ']')) return false;
    if (c == '\\') {
      if (j + 1 >= end) return false;
      const char d = p_[j + 1];
      j += 2;
      if (d == 'd') {
        set = Digits();
        low = -1;
        return true;
      }
      if (!IsIdentityEscape(d)) return false;
      low = static_cast<unsigned char>(d);
      set.set(static_cast<std::size_t>(low));
      return true;
    }
    ++j;
    low = static_cast<unsigned char>(c);
    set.set(static_cast<std::size_t>(low));
    return true;
  }

  std::string_view p_;
};

}  // namespace

bool RegexNumbersFit(std::string_view pattern) {
  const auto digits_at = [&](std::size_t j) {
    std::size_t n = 0;
    while (j + n < pattern.size() && pattern[j + n] >= '0' && pattern[j + n] <= '9') ++n;
    return n;
  };
  constexpr std::size_t kMaxDigits = 9;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      if (digits_at(i + 1) > kMaxDigits) return false;
      // Skipping it keeps an escaped brace, as in "\{", from being read as the start of a count.
      ++i;  // the escaped character
    } else if (pattern[i] == '{') {
      const std::size_t n = digits_at(i + 1);
      if (n > kMaxDigits) return false;
      if (i + 1 + n < pattern.size() && pattern[i + 1 + n] == ',' && digits_at(i + 2 + n) > kMaxDigits) {
        return false;
      }
    }
  }
  return true;
}

std::optional<SimpleRegex> SimpleRegex::Compile(std::string_view pattern) {
  SimpleRegex regex;
  std::size_t i = 0;
  std::size_t end = pattern.size();
  if (i < end && pattern[i] == '^') {
    regex.anchored_start_ = true;
    ++i;
  }
  if (end > i && pattern[end - 1] == '$') {
    // The '$' is an anchor only after an even number of backslashes: in "a\$" it is escaped and
    // stays a literal, in "a\\$" the backslashes pair up and it anchors.
    std::size_t backslashes = 0;
    while (end - 1 - backslashes > i && pattern[end - 2 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) {
      regex.anchored_end_ = true;
      --end;
    }
  }
  const Parser parser(pattern);
  while (i < end) {
    ByteSet set;
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 >= end) return std::nullopt;
      const char d = pattern[i + 1];
      if (d == 'd') {
        set = Digits();
      } else if (IsIdentityEscape(d)) {
        set.set(static_cast<unsigned char>(d));
      } else {
        return std::nullopt;
      }
      i += 2;
    } else if (c == '.') {
      set.set();
      set.reset('\n');
      set.reset('\r');
      ++i;
    } else if (c == '[') {
      if (!parser.ParseClass(i, end, set)) return std::nullopt;
    } else if (IsSpecial(c)) {
      return std::nullopt;
    } else {
      set.set(static_cast<unsigned char>(c));
      ++i;
    }

    // Quantifier: greedy only.
    std::size_t min = 1;
    std::size_t max = 1;
    bool unbounded = false;
    if (i < end) {
      const char q = pattern[i];
      if (q == '*' || q == '+' || q == '?') {
        min = q == '+' ? 1 : 0;
        unbounded = q != '?';
        ++i;
      } else if (q == '{') {
        std::size_t j = i + 1;
        // Up to three digits; longer counts are left to std::regex.
        const auto number = [&](std::size_t& value) {
          const std::size_t first = j;
          value = 0;
          while (j < end && pattern[j] >= '0' && pattern[j] <= '9') {
            if (j - first == 3) return false;
            value = value * 10 + static_cast<std::size_t>(pattern[j] - '0');
            ++j;
          }
          return j > first;
        };
        if (!number(min)) return std::nullopt;
        max = min;
        if (j < end && pattern[j] == ',') {
          ++j;
          if (j < end && pattern[j] == '}') {
            unbounded = true;
          } else if (!number(max) || max < min) {
            return std::nullopt;
          }
        }
        if (j >= end || pattern[j] != '}') return std::nullopt;
        i = j + 1;
      }
      // A further quantifier character, as in the lazy "a+?", is not a greedy form, so the pattern
      // is refused.
      if (i < end && (pattern[i] == '?' || pattern[i] == '*' || pattern[i] == '+' || pattern[i] == '{')) {
        return std::nullopt;
      }
    }

    // Appends one unit for the current set. When the mask is full it returns false and Compile
    // gives up, as for "a{64}".
    const auto add_unit = [&](bool repeat, bool skippable) {
      if (regex.units_ >= kMaxUnits) return false;
      const std::uint64_t bit = std::uint64_t{1} << regex.units_;
      for (std::size_t b = 0; b < 256; ++b) {
        if (set.test(b)) regex.accept_[b] |= bit;
      }
      if (repeat) regex.repeat_ |= bit;
      if (skippable) regex.skippable_ |= bit;
      ++regex.units_;
      return true;
    };
    // The minimum becomes mandatory units, the rest optional ones: "a{2,4}" gives two plain and
    // two skippable units, "a+" one plain and one that is skippable and repeats, "a{0}" none.
    for (std::size_t k = 0; k < min; ++k) {
      if (!add_unit(false, false)) return std::nullopt;
    }
    if (unbounded) {
      if (!add_unit(true, true)) return std::nullopt;
    } else {
      for (std::size_t k = min; k < max; ++k) {
        if (!add_unit(false, true)) return std::nullopt;
      }
    }
  }
  // Anchored at both ends, with every unit taking exactly one byte: a text
  // matches when it has one byte per unit, each taken by its unit.
  regex.fixed_ = regex.anchored_start_ && regex.anchored_end_ && regex.repeat_ == 0 && regex.skippable_ == 0;
  return regex;
}

// Adds the states reached by skipping units without taking a byte. One pass moves past a single
// unit, hence the loop: for "a?b?" the set 1 grows to 3 and then 7. Bits are only added, so it
// ends.
std::uint64_t SimpleRegex::Closure(std::uint64_t states) const {
  for (;;) {
    const std::uint64_t next = states | ((states & skippable_) << 1);
    if (next == states) return states;
    states = next;
  }
}

bool SimpleRegex::Search(std::string_view text) const {
  if (fixed_) {
    // The length check also keeps i below units_, so the shift stays under 64.
    if (text.size() != static_cast<std::size_t>(units_)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((accept_[static_cast<unsigned char>(text[i])] >> i & 1) == 0) return false;
    }
    return true;
  }
  const std::uint64_t matched = std::uint64_t{1} << units_;
  const std::uint64_t start = Closure(1);
  std::uint64_t states = start;
  // The match state is already reached when each unit can be skipped, so even an empty text
  // matches.
  if (!anchored_end_ && (states & matched) != 0) return true;
  for (const char c : text) {
    // For "a+b" the units are a, a repeating a, and b, so the match bit is 8. On "aab" the states
    // go from 1 to 7, 7 and 9, which contains 8.
    const std::uint64_t taken = states & accept_[static_cast<unsigned char>(c)];
    // A repeating unit keeps its state; since such units are also skippable, Closure adds the
    // state after it.
    states = Closure(((taken & ~repeat_) << 1) | (taken & repeat_));
    if (!anchored_start_) {
      // Without a start anchor a match may begin at any position, so the start states are put back
      // after each byte.
      states |= start;
    } else if (states == 0) {
      return false;
    }
    if (!anchored_end_ && (states & matched) != 0) return true;
  }
  // With an end anchor the match bit counts only here, after the last byte. No unit owns that bit,
  // so one reached earlier is not carried over by the next byte.
  return (states & matched) != 0;
}

}  // namespace vux::json_schema::detail
