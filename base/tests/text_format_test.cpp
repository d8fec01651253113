/*
 * Pins down a printf-like formatter for UTF-16 and byte strings, and the number parsers beside it,
 * by exact output. Small variadic wrappers turn each call into a string or a count, which the
 * tests compare with literals. The expected texts record where the formatter departs from standard
 * C, such as 32-bit %ld, three-digit exponents and a %n that stores nothing. Later tests cover
 * buffer limits, very large widths and where a parse stops.
 */
#include "base/text_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "base/codepage.h"

namespace {

namespace wf = vux::wide_format;

// Formats with a roomy buffer and returns what the result says was produced.
template <typename... A>
std::u16string F(const char16_t* format, A... args) {
  // The string is built from the returned count, not up to the terminator, so a formatted zero
  // character survives. A negative count fails the test and yields an empty string instead of a
  // huge length.
  char16_t buffer[1024];
  const int n = vux::text16::Format(buffer, 1024, format, args...);
  EXPECT_GE(n, 0);
  return std::u16string(buffer, n < 0 ? 0 : n);
}

// The flavor comes before the format because va_start needs the last named parameter. A negative
// result becomes an empty string.
std::u16string WithFlavor(wf::Flavor flavor, const char16_t* format, ...) {
  char16_t buffer[256];
  va_list args;
  va_start(args, format);
  const int n = wf::Format(buffer, 256, format, args, flavor);
  va_end(args);
  return std::u16string(buffer, n < 0 ? 0 : n);
}

std::string Narrow(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = wf::FormatUnboundedNarrow(buffer, 256, format, args);
  va_end(args);
  return std::string(buffer, n);
}

// Hands back the raw count and leaves the buffer to the caller, so a test can look at the units
// past the cut.
int Unbounded(char16_t* buffer, unsigned long capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = wf::FormatUnbounded(buffer, capacity, format, args);
  va_end(args);
  return n;
}

std::string U8(const std::u16string& text) { return vux::code_page::Utf16ToUtf8(text); }

TEST(TextFormat, Directives) {
  const char* null_bytes = nullptr;
  struct Case {
    const char* what;
    std::u16string got;
    std::u16string want;
  };
  // Narrowed integers keep their low bits: 3000000000 - 2^32 = -1294967296 for %ld, 300 - 256 = 44
  // for %hhd, 70000 - 65536 = 4464 for %hu. In this wide formatter %s takes UTF-16 and %S takes
  // bytes. An unknown conversion such as %y vanishes without taking an argument, so the 5 still
  // reaches %d. In 0x1.ep+0 the e is a hex digit, which the widening of exponents must not touch.
  const Case cases[] = {
      {"mixed", F(u"%5.1f|%-4d|%04x", 3.14159, 7, 255), u"  3.1|7   |00ff"},
      {"zero pad despite precision", F(u"%08.3d", 5), u"00000005"},
      {"zero pad behind the sign", F(u"%+05d", 5), u"+0005"},
      {"zero pad behind 0x", F(u"%#08x", 255), u"0x0000ff"},
      {"zero pad applies to inf", F(u"%05f", INFINITY), u"00inf"},
      {"left cancels zero", F(u"%-05d|", 3), u"3    |"},
      {"star width, negative is left", F(u"%*d|", -4, 7), u"7   |"},
      {"star precision, negative is none", F(u"%.*f", -1, 1.5), u"1.500000"},
      {"dot alone is precision 0", F(u"%.f", 2.75), u"3"},
      {"two digits", F(u"%02d:%02d", 5, 12), u"05:12"},
      {"percent", F(u"100%%"), u"100%"},
      {"l is 32 bits", F(u"%ld", 3000000000LL), u"-1294967296"},
      {"I64 is 64 bits", F(u"%I64d", 3000000000LL), u"3000000000"},
      {"ll and j", F(u"%lld %ju", -5LL, 18446744073709551615ULL), u"-5 18446744073709551615"},
      {"hh and h", F(u"%hhd %hu", 300, 70000), u"44 4464"},
      {"z reads 32 bits", F(u"%zu", 7u), u"7"},
      {"pointer", F(u"%p", reinterpret_cast<void*>(0x1234)), u"0000000000001234"},
      {"wide string", F(u"[%5s][%-3s]", u"ab", u"c"), u"[   ab][c  ]"},
      {"byte strings", F(u"%S|%hs|%ls", "x\xE9", "y", u"\u20AC"), u"x\u00E9|y|\u20AC"},
      {"characters", F(u"%c%C%lC%hc", u'\u20AC', 'b', u'\u0152', 'd'), u"\u20ACb\u0152d"},
      {"string precision", F(u"%.2s", u"abc"), u"ab"},
      {"null string cut", F(u"%.3s", null_bytes), u"(nu"},
      {"null string", F(u"%S", null_bytes), u"(null)"},
      {"zero character with fill", F(u"%3c", 0), std::u16string(u"  \0", 3)},
      {"unknown conversion consumes nothing", F(u"a%yb%d", 5), u"ab5"},
      {"cut short at the end", F(u"abc%-5"), u"abc"},
      {"lone percent at the end", F(u"abc%"), u"abc"},
      {"hex float keeps its e digit", WithFlavor(wf::kFlavorThreeDigit, u"%a", 1.875), u"0x1.ep+0"},
      {"exponent flavor 0", WithFlavor(wf::kFlavorC, u"%e", 1.0), u"1.000000e+00"},
      {"exponent flavor 1", WithFlavor(wf::kFlavorThreeDigit, u"%e", 1.0), u"1.000000e+000"},
      {"exponent flavor 1, 1500", WithFlavor(wf::kFlavorThreeDigit, u"%e", 1500.0), u"1.500000e+003"},
      {"three digits stay", WithFlavor(wf::kFlavorThreeDigit, u"%g", 1e100), u"1e+100"},
      {"negative exponent widened", WithFlavor(wf::kFlavorThreeDigit, u"%.1E", 0.00015), u"1.5E-004"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(c.got), U8(c.want)) << c.what;
}

TEST(TextFormat, PercentNNeverStores) {
  int target = 77;
  // %n must still consume its pointer; otherwise %d would print part of the address instead of 4.
  EXPECT_EQ(U8(F(u"ab%ncd%d", &target, 4)), "abcd4");
  EXPECT_EQ(target, 77);
  EXPECT_EQ(Narrow("x%hhny", &target), "xy");
  EXPECT_EQ(target, 77);
}

TEST(TextFormat, NarrowTwin) {
  EXPECT_EQ(Narrow("%e", 1.0), "1.000000e+000");
  EXPECT_EQ(Narrow("%.1e", 150000.0), "1.5e+005");
  // Here %s takes bytes while %ls and %S take UTF-16, the reverse of the wide %S. %C keeps the low
  // byte of U+0141, 0x41, which is A.
  EXPECT_EQ(Narrow("%s|%ls|%S|%c|%C", "ab", u"\u00E9", u"cd", 'x', u'\u0141'), "ab|\xE9|cd|x|A");
  // 2.25 is an exact tie in binary and rounds to the even digit, 2.2, before the zero fill.
  EXPECT_EQ(Narrow("%04.1f", 2.25), "02.2");
}

TEST(TextFormat, CapacityBoundsEveryWrite) {
  char16_t buffer[8];
  // The # marks show which units a call wrote.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // Capacity counts the terminator: 4 leaves room for abc and a zero, the result is -1, and the
  // fifth unit stays untouched. Capacity 6 just fits abcde.
  EXPECT_EQ(vux::text16::Format(buffer, 4, u"abcde"), -1);
  EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"abc\0#", 5));
  EXPECT_EQ(vux::text16::Format(buffer, 6, u"abcde"), 5);
  EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"abcde\0", 6));

  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(vux::text16::Format(buffer, 0, u""), 0);
  EXPECT_EQ(vux::text16::Format(buffer, 0, u"a"), -1);
  EXPECT_EQ(buffer[0], u'#') << "capacity 0 stores nothing";

  // The formerly unbounded forms now stop at their capacity too.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // Unlike Format, a cut here returns the number of units stored, 3, and not -1.
  EXPECT_EQ(Unbounded(buffer, 4, u"%s-%d", u"abcdef", 12345), 3);
  EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"abc\0#", 5));
  EXPECT_EQ(Unbounded(buffer, 8, u"%d", 42), 2);
  EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"42\0", 3));

  char bytes[6];
  std::fill(std::begin(bytes), std::end(bytes), '#');
  auto narrow = [&bytes](unsigned long capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = wf::FormatUnboundedNarrow(bytes, capacity, format, args);
    va_end(args);
    return n;
  };
  // The narrow form follows the same rule: capacity 3 stores two bytes and a terminator and
  // returns 2.
  EXPECT_EQ(narrow(3, "%s", "long text"), 2);
  EXPECT_EQ(std::string(bytes, 4), std::string("lo\0#", 4));
}

TEST(TextFormat, HugeWidthsAndPrecisionsFromTextsStayCheap) {
  char16_t buffer[16];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(vux::text16::Format(buffer, 16, u"%2000000000d", 1), -1);
  // The width has twenty digits, more than 64 bits can hold, so reading it must not overflow into
  // a small or negative width.
  EXPECT_EQ(vux::text16::Format(buffer, 16, u"%99999999999999999999s", u"x"), -1);
  EXPECT_EQ(buffer[15], 0);
  // Larger than 511, so the count below comes from the limit on number texts and not from the
  // buffer.
  char16_t wide[1024];
  // Number texts are cut to 511 characters whatever the precision.
  EXPECT_EQ(vux::text16::Format(wide, 1024, u"%.2000000000f", 1.0), 511);
  EXPECT_EQ(U8(std::u16string(wide, 4)), "1.00");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(TextFormat, ParseNumbers) {
  const char16_t* text = u"  12.5e3xyz";
  const char16_t* end = nullptr;
  EXPECT_EQ(wf::ParseDouble(text, &end), 12500.0);
  // Two spaces and the six characters of 12.5e3 are consumed; parsing stops at x.
  EXPECT_EQ(end, text + 8);

  const char16_t* word = u"word";
  EXPECT_EQ(wf::ParseDouble(word, &end), 0.0);
  // With no number the end pointer goes back to the start, which tells this 0.0 from a parsed
  // zero.
  EXPECT_EQ(end, word);

  const char16_t* hex = u"\t0x1Fg";
  EXPECT_EQ(wf::ParseLong(hex, &end, 16), 31);
  // The tab and the 0x prefix count as consumed: 1 + 4 units, stopping at g.
  EXPECT_EQ(end, hex + 5);

  char16_t mutable_text[] = u"\n-42z";
  char16_t* stop = nullptr;
  EXPECT_EQ(vux::text16::ParseLong(mutable_text, &stop, 10), -42);
  EXPECT_EQ(stop, mutable_text + 4);
  // A null end pointer is accepted when the caller does not need the stop position.
  EXPECT_EQ(vux::text16::ParseLong(u"17", nullptr, 10), 17);
  EXPECT_EQ(vux::text16::ParseDouble(mutable_text, &stop), -42.0);
  // A unit outside ASCII ends the number even when its low byte is a digit.
  EXPECT_EQ(wf::ParseLong(u"1\u0132", &end, 10), 1);
}

}  // namespace
