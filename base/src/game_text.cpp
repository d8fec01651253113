/*
 * Fills the printf-style conversions of a UTF-16 text from an array of typed values. The text is
 * walked once, and a conversion takes the next value only if both are integer or both are real;
 * otherwise it stays in the output as written. Each accepted conversion is formatted on its own,
 * so the text cannot ask for more values than there are. Output is cut at the capacity and closed
 * with a zero, except at capacity 0, where nothing is written.
 */
#include "base/game_text.h"

#include <vector>

#include "base/text_format.h"

namespace vux::game_text {
namespace {

bool IsFlag(char16_t c) { return c == u'-' || c == u'+' || c == u' ' || c == u'0' || c == u'#'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsIntegerConversion(char16_t c) { return c == u'd' || c == u'i' || c == u'u'; }
bool IsRealConversion(char16_t c) {
  return c == u'f' || c == u'F' || c == u'e' || c == u'E' || c == u'g' || c == u'G';
}

// The end of a conversion's flags, width and precision starting at `i` (the
// '%'); widths and precisions are bounded so the specification fits its
// small buffer.
std::size_t SpecificationEnd(const char16_t* text, std::size_t i) {
  std::size_t j = i + 1;
  while (IsFlag(text[j])) ++j;
  for (std::size_t n = 0; n < 3 && IsDigit(text[j]); ++n) ++j;
  if (text[j] == u'.') {
    ++j;
    for (std::size_t n = 0; n < 2 && IsDigit(text[j]); ++n) ++j;
  }
  return j;
}

}  // namespace

std::size_t Fill(char16_t* out, std::size_t capacity, const char16_t* text, const Value* values, int count) {
  if (capacity == 0) return 0;
  std::size_t o = 0;
  auto put = [&](char16_t c) {
    // Keeps the last place free for the closing zero.
    if (o + 1 < capacity) out[o++] = c;
  };
  int used = 0;
  for (std::size_t i = 0; text != nullptr && text[i] != 0;) {
    if (text[i] != u'%') {
      put(text[i++]);
      continue;
    }
    if (text[i + 1] == u'%') {
      put(u'%');
      i += 2;
      continue;
    }
    const std::size_t j = SpecificationEnd(text, i);
    const char16_t conversion = text[j];
    const bool integer = IsIntegerConversion(conversion), real = IsRealConversion(conversion);
    // Only the '%' is put out here and the rest follows as plain text, so "%5s" stays "%5s" and
    // uses up no value.
    if ((!integer && !real) || used >= count || values[used].real != real) {
      put(text[i++]);
      continue;
    }
    char16_t spec[16];
    std::size_t k = 0;
    for (std::size_t m = i; m < j; ++m) spec[k++] = text[m];
    // 'i' and 'u' are rewritten, so "%u" is formatted just as "%d" is.
    spec[k++] = integer ? u'd' : conversion;
    spec[k] = 0;
    // A real's digits before the point are bounded only by its size.
    char16_t piece[400];
    if (integer) text16::Format(piece, 400, spec, values[used].integer);
    else text16::Format(piece, 400, spec, values[used].number);
    ++used;
    for (std::size_t m = 0; piece[m] != 0; ++m) put(piece[m]);
    i = j + 1;
  }
  out[o] = 0;
  return o;
}

std::size_t FillIntegers(char16_t* out, std::size_t capacity, const char16_t* text, const int* integers,
                         int count) {
  std::vector<Value> values;
  for (int n = 0; n < count; ++n) values.push_back(Value::Integer(integers[n]));
  return Fill(out, capacity, text, values.data(), count);
}

}  // namespace vux::game_text
