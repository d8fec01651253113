#include "base/game_text.h"

#include "base/text_format.h"

namespace vux::game_text {
namespace {

bool IsFlag(char16_t c) { return c == u'-' || c == u'+' || c == u' ' || c == u'0' || c == u'#'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsIntegerConversion(char16_t c) { return c == u'd' || c == u'i' || c == u'u'; }

}  // namespace

std::size_t FillIntegers(char16_t* out, std::size_t capacity, const char16_t* text, const int* integers,
                         int count) {
  if (capacity == 0) return 0;
  std::size_t o = 0;
  auto put = [&](char16_t c) {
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
    std::size_t j = i + 1;
    while (IsFlag(text[j])) ++j;
    // A bounded width keeps the specification inside its small buffer.
    while (j - i < 12 && IsDigit(text[j])) ++j;
    if (!IsIntegerConversion(text[j]) || used >= count || j - i >= 14) {
      put(text[i++]);
      continue;
    }
    char16_t spec[16];
    std::size_t k = 0;
    for (std::size_t m = i; m < j; ++m) spec[k++] = text[m];
    spec[k++] = u'd';
    spec[k] = 0;
    char16_t piece[48];
    text16::Format(piece, 48, spec, integers[used++]);
    for (std::size_t m = 0; piece[m] != 0; ++m) put(piece[m]);
    i = j + 1;
  }
  out[o] = 0;
  return o;
}

}  // namespace vux::game_text
