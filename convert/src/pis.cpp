/*
 * Parses texts made of keys in single quotes, each followed by a number, a string in double quotes
 * or a bare token. Scan walks the text with the small position helpers and reports each key and
 * value by position; CountEntries and ParseEntries are two uses of that same walk, so they agree
 * on the number of entries. ValueEntry types and converts one value. GetNumber and GetString work
 * apart from the parser, on ready arrays of RawEntry, and Equal compares two parsed entries.
 */
#include "convert/pis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/ascii.h"

namespace vux::pis {

namespace {

// '!' up to and including 'y': a bare token ends at a 'z'.
bool IsTokenByte(unsigned char c) { return c >= 33 && c <= 121; }

// Treats a negative length as an empty text.
int Clamp(int length) { return length > 0 ? length : 0; }

unsigned char At(const char* data, int i) { return static_cast<unsigned char>(data[i]); }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The single-precision value nearest to 0.1, widened: the game's own factor.
constexpr double kTenth = 0.100000001490116119384765625;

// Reads an optional '-', digits, and an optional '.' with more digits, and stops at the first
// other byte: "1e5" gives 1, and text without digits gives zero. The rounding mode decides whether
// each step rounds once, fused, or after the product and again after the sum.
double ParseNumberBytes(const unsigned char* d, std::size_t n, Rounding rounding) {
  std::size_t i = 0;
  bool negative = false;
  if (i < n && d[i] == '-') {
    negative = true;
    ++i;
  }
  double sum = 0.0;
  for (; i < n && IsDigit(d[i]); ++i) {
    double digit = d[i] - '0';
    if (rounding == Rounding::kFused) {
      sum = std::fma(sum, 10.0, digit);
    } else {
      // Two statements, so that no compiler contracts them into one rounding.
      double product = sum * 10.0;
      sum = product + digit;
    }
  }
  if (i < n && d[i] == '.') {
    double scale = 1.0;
    for (++i; i < n && IsDigit(d[i]); ++i) {
      double digit = d[i] - '0';
      // The scale is a running product of kTenth, so ".25" is 2 * kTenth + 5 * kTenth * kTenth,
      // slightly above 0.25. Dividing by ten instead would change the low bits.
      scale = scale * kTenth;
      if (rounding == Rounding::kFused) {
        sum = std::fma(scale, digit, sum);
      } else {
        double product = scale * digit;
        sum = sum + product;
      }
    }
  }
  // "-0" keeps its sign and becomes -0.0, which Equal tells apart from 0.0.
  return negative ? -sum : sum;
}

int CountQuotes(const char* data, int length, char quote) {
  int count = 0;
  for (int i = 0; i < length; ++i) count += data[i] == quote;
  return count;
}

// Walks the entries of a text, handing each key token and value token (as
// positions and lengths) to `emit`.
template <typename Emit>
void Scan(const char* data, int length, Emit&& emit) {
  const int n = Clamp(length);
  // HasKey of the rest holds while the rest still reaches the text's
  // second-to-last single quote; knowing where that lies keeps the scan linear.
  int second_last_quote = -1;
  // With fewer than two quotes the position stays -1 and the walk ends without an entry. In 'a' 5
  // 'b' "x" the quotes lie at 0, 2, 6 and 8, so an entry may start as late as position 6.
  for (int i = n - 1, seen = 0; i >= 0; --i) {
    if (data[i] == '\'' && ++seen == 2) {
      second_last_quote = i;
      break;
    }
  }
  int pos = 0;
  while (true) {
    pos += SkipSeparators(data + pos, n - pos);
    if (pos >= n || pos > second_last_quote) return;
    // No key found (every quote lay in a comment) leaves an empty key and an
    // empty value at the end of the text: one last Token entry.
    const int key_pos = pos + SkipToKey(data + pos, n - pos);
    // FindKeyEnd answers 1 even for an empty rest, so the end is capped at n.
    const int key_end = std::min(n, key_pos + FindKeyEnd(data + key_pos, n - key_pos));
    const int value_pos = key_end + SkipSeparators(data + key_end, n - key_end);
    const int value_end = std::min(n, value_pos + TokenLength(data + value_pos, n - value_pos));
    emit(key_pos, key_end - key_pos, value_pos, value_end - value_pos);
    // A key takes at least one byte unless the text is used up, so `pos` advances on each round
    // and the loop ends. In the example above the calls to `emit` are (0, 3, 4, 1) and (6, 3, 10,
    // 3).
    pos = value_end;
  }
}

// Lookups ignore ASCII case, whereas Equal compares keys exactly.
bool KeyMatches(const char* a, const char* b) {
  return ascii::EqualsNoCase(a, b);
}

// Searches from the back, so the last of several equal keys wins. The search stops at that entry
// even if `pick` refuses its type; an earlier entry of the wanted type is not used.
template <typename Pick>
auto Lookup(const RawEntry* entries, int count, const char* key, Pick&& pick) -> decltype(pick(entries[0])) {
  if (count <= 0 || entries == nullptr || key == nullptr) return nullptr;
  for (int i = count - 1; i >= 0; --i) {
    if (entries[i].key == nullptr) continue;
    if (KeyMatches(entries[i].key, key)) return pick(entries[i]);
  }
  return nullptr;
}

}  // namespace

// The length up to and including the second double quote, wherever the first one stands; 0 if
// there are fewer than two.
int QuotedLength(const char* data, int length) {
  const int n = Clamp(length);
  int seen = 0;
  for (int i = 0; i < n; ++i) {
    if (data[i] == '"' && ++seen == 2) return i + 1;
  }
  return 0;
}

// Takes byte 0 as the opening quote without looking at it. The result includes the closing quote,
// so 'hp' 5 gives 4; an unclosed key runs to the end.
int FindKeyEnd(const char* data, int length) {
  const int n = Clamp(length);
  if (n < 2) return 1;
  for (int i = 1; i < n; ++i) {
    if (data[i] == '\'') return i + 1;
  }
  return n;
}

// A quoted token keeps its separators and both quotes, so "a b" followed by more text gives 5. A
// bare one ends at the first byte outside '!' to 'y'.
int TokenLength(const char* data, int length) {
  const int n = Clamp(length);
  if (n == 0) return 0;
  if (data[0] == '"') {
    if (n < 2) return 1;
    for (int i = 1; i < n; ++i) {
      if (data[i] == '"') return i + 1;
    }
    return n;
  }
  int i = 0;
  while (i < n && IsTokenByte(At(data, i))) ++i;
  return i;
}

// Any byte that cannot be in a bare token separates, which includes 'z' and bytes above it as well
// as blanks and line ends.
int SkipSeparators(const char* data, int length) {
  const int n = Clamp(length);
  for (int i = 0; i < n; ++i) {
    if (IsTokenByte(At(data, i))) return i;
  }
  return n;
}

bool HasKey(const char* data, int length) { return CountQuotes(data, Clamp(length), '\'') >= 2; }

int SkipToKey(const char* data, int length) {
  const int n = Clamp(length);
  int p = 0;
  while (p < n) {
    // Tested before the comment check, so a quote directly followed by '/' still starts a key.
    if (data[p] == '\'') return p;
    if (p + 1 < n && data[p + 1] == '/') {
      // A comment runs to the next carriage return; line feeds do not end it.
      const void* cr = p + 2 < n ? std::memchr(data + p + 2, '\r', static_cast<std::size_t>(n - p - 2)) : nullptr;
      if (cr == nullptr) return n;
      // Resumes on the carriage return itself, at least two bytes further on, so the loop makes
      // progress.
      p = static_cast<int>(static_cast<const char*>(cr) - data);
      continue;
    }
    ++p;
  }
  return n;
}

double ParseNumber(const char* text, Rounding rounding) {
  if (text == nullptr) return 0.0;
  return ParseNumberBytes(reinterpret_cast<const unsigned char*>(text), std::strlen(text), rounding);
}

// The first byte alone makes a number and is tested before the quotes, so -abc is a number too. A
// string needs two double quotes anywhere in the value.
int ClassifyValue(const char* data, int length) {
  const int n = Clamp(length);
  if (n > 0) {
    unsigned char first = At(data, 0);
    if (IsDigit(first) || first == '-' || first == '.') return kNumber;
  }
  return CountQuotes(data, n, '"') >= 2 ? kString : kToken;
}

int CountEntries(const char* data, int length) {
  int count = 0;
  Scan(data, length, [&](int, int, int, int) { ++count; });
  return count;
}

std::string KeyText(const char* data, int length) {
  const int n = Clamp(length);
  if (n < 2) return std::string();
  for (int i = 1; i < n; ++i) {
    if (data[i] == '\'') return std::string(data + 1, static_cast<std::size_t>(i - 1));
  }
  // With no closing quote the last byte is dropped as if it were one: 'abc gives "ab".
  return std::string(data + 1, static_cast<std::size_t>(n - 2));
}

// A number sets just `number`, a string just `text`; for a bare token the entry keeps its type and
// neither value.
Entry ValueEntry(const char* data, int length, Rounding rounding) {
  const int n = Clamp(length);
  Entry entry;
  entry.type = ClassifyValue(data, n);
  if (entry.type == kNumber) {
    entry.has_number = true;
    // The sum is built in double and narrowed to float once, at the end.
    entry.number = static_cast<float>(
        ParseNumberBytes(reinterpret_cast<const unsigned char*>(data), static_cast<std::size_t>(n), rounding));
  } else if (entry.type == kString) {
    entry.has_text = true;
    // From the token's second byte up to its second double quote.
    const int end = QuotedLength(data, n) - 1;
    entry.text.assign(data + 1, static_cast<std::size_t>(end - 1));
  }
  return entry;
}

// Entries come in text order and repeated keys are all kept.
std::vector<Entry> ParseEntries(const char* data, int length, Rounding rounding) {
  std::vector<Entry> entries;
  Scan(data, length, [&](int key_pos, int key_length, int value_pos, int value_length) {
    Entry entry = ValueEntry(data + value_pos, value_length, rounding);
    entry.key = KeyText(data + key_pos, key_length);
    entries.push_back(std::move(entry));
  });
  return entries;
}

// Returns the entry's own pointer, not a copy; null stands for a missing key as well as for a
// value of another type.
const float* GetNumber(const RawEntry* entries, int count, const char* key) {
  return Lookup(entries, count, key,
                [](const RawEntry& e) -> const float* { return e.type == kNumber ? e.number : nullptr; });
}

const char* GetString(const RawEntry* entries, int count, const char* key) {
  return Lookup(entries, count, key,
                [](const RawEntry& e) -> const char* { return e.type == kString ? e.text : nullptr; });
}

// Names the first difference in the order key, type, string, number, and leaves `difference`
// untouched when the entries are equal. Numbers are compared by their bits, so 0.0 and -0.0 differ
// while identical NaNs are equal.
bool Equal(const Entry& a, const Entry& b, std::string* difference) {
  const char* word = nullptr;
  if (a.key != b.key) {
    word = "key";
  } else if (a.type != b.type) {
    word = "type";
  } else if (a.has_text != b.has_text || a.text != b.text) {
    word = "string";
  } else if (a.has_number != b.has_number ||
             (a.has_number && std::bit_cast<std::uint32_t>(a.number) != std::bit_cast<std::uint32_t>(b.number))) {
    word = "number";
  }
  if (word == nullptr) return true;
  if (difference != nullptr) *difference = word;
  return false;
}

}  // namespace vux::pis
