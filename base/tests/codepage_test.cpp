/*
 * Checks conversions between UTF-8, UTF-16 and single-byte code pages, with the expected output
 * written out unit by unit. The UTF conversions and the lenient code page substitute a replacement
 * for what they cannot convert and carry on. The strict code pages stop and report failure
 * instead. Loops over byte values also confirm that widening and narrowing undo each other.
 */
#include "base/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace cp = vux::code_page;
namespace cps = vux::code_pages;

// Builds a string from numeric byte values, so bytes above 0x7F and following letters need no hex
// escapes, which would swallow a following hex digit.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(Utf8ToUtf16, DecodesValidAndReplacesEveryBadByte) {
  struct Case {
    const char* what;
    std::string input;
    std::u16string want;
  };
  // Replacement works per byte, not per sequence: the cut-off E2 82 yields two U+FFFD. After C3 41
  // only C3 is replaced and the 'A' survives. For the pair, U+1F600 minus 0x10000 is 0xF600, whose
  // upper and lower ten bits give D83D and DE00.
  const Case cases[] = {
      {"ascii", "Az", u"Az"},
      {"two bytes", Bytes({0xC3, 0xA9}), u"\u00E9"},
      {"three bytes", Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      {"four bytes become a pair", Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\xD83D\xDE00"},
      {"truncated at the end", Bytes({0xE2, 0x82}), u"\uFFFD\uFFFD"},
      {"bad continuation", Bytes({0xC3, 0x41}), u"\uFFFDA"},
      {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"overlong two bytes", Bytes({0xC0, 0x80}), u"\uFFFD\uFFFD"},
      {"overlong three bytes", Bytes({0xE0, 0x80, 0xAF}), u"\uFFFD\uFFFD\uFFFD"},
      {"lone continuation", Bytes({0x80, 0x41}), u"\uFFFDA"},
      {"five-byte lead", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"largest code point", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\xDBFF\xDFFF"},
      {"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(cp::Utf8ToUtf16(c.input), c.want) << c.what;
}

TEST(Utf16ToUtf8, EncodesPairsAndReplacesUnpairedSurrogates) {
  struct Case {
    const char* what;
    std::u16string input;
    std::string want;
  };
  // An unpaired surrogate becomes EF BF BD, the UTF-8 form of U+FFFD. With two highs before a low,
  // the first is replaced and the second still forms the pair. U+07FF and U+0800 are the two sides
  // of the step from two to three bytes.
  const Case cases[] = {
      {"lone low surrogate", u"\xDC00", Bytes({0xEF, 0xBF, 0xBD})},
      {"pair", u"\xD83D\xDE00", Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {"high surrogate at the end", u"a\xD83D", Bytes({'a', 0xEF, 0xBF, 0xBD})},
      {"high surrogate before a letter", u"\xD83D" u"A", Bytes({0xEF, 0xBF, 0xBD, 'A'})},
      {"two highs then a low", u"\xD83D\xD83D\xDE00", Bytes({0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80})},
      {"last two-byte unit", u"\u07FF", Bytes({0xDF, 0xBF})},
      {"first three-byte unit", u"\u0800", Bytes({0xE0, 0xA0, 0x80})},
      {"last unit", u"\uFFFF", Bytes({0xEF, 0xBF, 0xBF})},
  };
  for (const Case& c : cases) EXPECT_EQ(cp::Utf16ToUtf8(c.input), c.want) << c.what;
}

TEST(LenientCodePage, NarrowsAndWidensUnits) {
  struct Case {
    char16_t unit;
    unsigned char byte;
    bool ok;
  };
  // Byte 0x80 belongs to the euro sign, so U+0080 has no byte and becomes '?'. Byte 0x81 is
  // undefined in 1252, so U+0081 may keep its value.
  const Case cases[] = {
      {0x20AC, 0x80, true}, {0x0080, '?', false}, {0x0081, 0x81, true}, {0x00E9, 0xE9, true},
      {0x0152, 0x8C, true}, {0x0100, '?', false}, {0x0178, 0x9F, true}, {0x007F, 0x7F, true},
  };
  for (const Case& c : cases) {
    // Starts with the opposite of the expected result, so a call that left ok unset would be
    // noticed.
    bool ok = !c.ok;
    EXPECT_EQ(static_cast<unsigned char>(cp::NarrowUnit(c.unit, &ok)), c.byte) << std::hex << static_cast<int>(c.unit);
    EXPECT_EQ(ok, c.ok) << std::hex << static_cast<int>(c.unit);
  }
  EXPECT_EQ(cp::WidenByte(0x80), u'\u20AC');
  EXPECT_EQ(cp::WidenByte(0x81), u'\u0081');  // undefined in 1252: keeps its value
  EXPECT_EQ(cp::WidenByte(0x9F), u'\u0178');
  EXPECT_EQ(cp::WidenByte(0xA0), u'\u00A0');
  // Every byte survives widening and narrowing.
  for (int b = 1; b < 256; ++b) {
    bool ok = false;
    EXPECT_EQ(static_cast<unsigned char>(cp::NarrowUnit(cp::WidenByte(static_cast<unsigned char>(b)), &ok)), b);
    EXPECT_TRUE(ok);
  }
}

TEST(LenientCodePage, BufferFormsStopAtTheCapacity) {
  char16_t wide[4] = {0x55, 0x55, 0x55, 0x55};
  // The capacity includes the terminator: three slots hold "ab" and a NUL, and the return value of
  // 0 reports that the text was cut.
  EXPECT_EQ(cp::Widen("abcde", wide, 3), 0u);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"ab\0", 3));
  EXPECT_EQ(wide[3], 0x55) << "wrote past the capacity";

  // On success the result counts the terminator too: 'a', the euro sign and the NUL make 3.
  EXPECT_EQ(cp::Widen("a\x80", wide, 3), 3u);
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"a\u20AC\0", 3));

  EXPECT_EQ(cp::Widen("abc", wide, 0), 0u);
  // The 'a' is left over from the previous call, so it shows that the buffer was not touched.
  EXPECT_EQ(wide[0], u'a') << "capacity 0 must write nothing";

  char narrow[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(cp::Narrow(u"\u20ACxyz", narrow, 3), 0u);
  EXPECT_EQ(std::string(narrow, 4), std::string("\x80x\0#", 4));
  // A unit without a byte is not a failure here: '?' and the terminator are written and counted as
  // 2.
  EXPECT_EQ(cp::Narrow(u"\u0100", narrow, 4), 2u);
  EXPECT_EQ(std::string(narrow, 2), std::string("?\0", 2));

  EXPECT_EQ(cp::Widen(std::string_view("\x8C\x81")), u"\u0152\u0081");
  EXPECT_EQ(cp::Narrow(std::u16string_view(u"\u0152\u4E00")), "\x8C?");
}

TEST(StrictCodePages, TablesAndReverseMaps) {
  // Known entries of both tables.
  EXPECT_EQ(cps::CodePoint(true, 0xB9), 0x0105u);   // a with ogonek
  EXPECT_EQ(cps::CodePoint(true, 0x9C), 0x015Bu);   // s acute
  EXPECT_EQ(cps::CodePoint(true, 0xFF), 0x02D9u);
  EXPECT_EQ(cps::CodePoint(false, 0x9F), 0x0178u);
  EXPECT_EQ(cps::CodePoint(false, 0xE9), 0x00E9u);
  EXPECT_EQ(cps::CodePoint(false, 0x41), 0x41u);
  // The strict tables answer U+FFFD for bytes the code page leaves undefined.
  for (unsigned b : {0x81u, 0x83u, 0x88u, 0x90u, 0x98u}) EXPECT_EQ(cps::CodePoint(true, b), 0xFFFDu) << b;
  for (unsigned b : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du}) EXPECT_EQ(cps::CodePoint(false, b), 0xFFFDu) << b;

  unsigned char byte = 0;
  EXPECT_TRUE(cps::ByteOf(true, 0x0083, byte));  // an undefined byte answers to its own value
  EXPECT_EQ(byte, 0x83);
  // U+FFFD only marks undefined bytes and must not map back to one of them.
  EXPECT_FALSE(cps::ByteOf(false, 0xFFFD, byte));
  EXPECT_FALSE(cps::ByteOf(true, 0x0192, byte));  // f hook exists only in 1252

  // Every byte round-trips through its code point (or its own value when undefined).
  for (bool cp1250 : {false, true}) {
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned point = cps::CodePoint(cp1250, b);
      // An undefined byte has no code point of its own to go back from, so its plain value is used
      // in place of U+FFFD.
      ASSERT_TRUE(cps::ByteOf(cp1250, static_cast<char16_t>(point == 0xFFFD ? b : point), byte)) << b;
      EXPECT_EQ(byte, b) << "cp1250=" << cp1250;
    }
  }
}

TEST(StrictCodePages, EncodeStopsAtTheFirstUnmappableUnit) {
  // The old content shows that Encode replaces the output rather than appending to it.
  std::string out = "stale";
  EXPECT_TRUE(cps::Encode(false, u"\u0152a", out));
  // The literal is split because 'a' is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(out, "\x8C" "a");
  EXPECT_FALSE(cps::Encode(false, u"A\u0100B", out));
  // On failure the output keeps what was converted before the unmappable unit, and nothing after
  // it.
  EXPECT_EQ(out, "A");
  EXPECT_TRUE(cps::Encode(true, u"\u0105\u015B", out));
  EXPECT_EQ(out, "\xB9\x9C");
  EXPECT_TRUE(cps::Encode(true, u"", out));
  EXPECT_EQ(out, "");
}

}  // namespace
