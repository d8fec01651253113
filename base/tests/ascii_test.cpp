/*
 * Checks the ASCII-only text helpers with fixed inputs: case folding, caseless comparison, hex
 * digits, and the rules for keys and relative paths. Most inputs sit on a boundary, such as bytes
 * from 0x80 up or the characters next to a valid range.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace {

using namespace vux;

TEST(Ascii, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii::ToLower("MiRtAvAlE.INI_9"), "mirtavale.ini_9");
  EXPECT_EQ(ascii::ToUpper("guestlogic.mvx"), "GUESTLOGIC.MVX");
  // Windows-1252 capitals (0xC4 'Ä') and UTF-8 bytes stay as they are.
  EXPECT_EQ(ascii::ToLower("\xC4\xD6"), "\xC4\xD6");
  EXPECT_TRUE(ascii::EqualsNoCase("Data/Script", "dATA/sCRIPT"));
  // These bytes differ by 0x20 just as 'A' and 'a' do, so folding that ignored the ASCII limit
  // would make them equal.
  EXPECT_FALSE(ascii::EqualsNoCase("\xC4", "\xE4"));
  EXPECT_FALSE(ascii::EqualsNoCase("abc", "abcd"));
}

TEST(Ascii, ComparesLikeStrcmpAfterFolding) {
  struct Case { const char* a; const char* b; int sign; };
  // "\x80" after "a" requires unsigned comparison. "_" (0x5F) before "a" (0x61) requires folding
  // to lower case, since 'A' (0x41) would sort before it.
  const Case cases[] = {
      {"abc", "ABC", 0}, {"abc", "abd", -1}, {"B", "a", 1}, {"ab", "abc", -1},
      {"", "", 0},      {"\x80", "a", 1},   {"_", "a", -1},
  };
  for (const Case& c : cases) {
    const int r = ascii::CompareNoCase(c.a, c.b);
    // Reduces the result to -1, 0 or 1, because only its sign matters.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(ascii::StartsWithNoCase("GUEST_TYPE", "guest_"));
  EXPECT_TRUE(ascii::EndsWithNoCase("Splash.WAV", ".wav"));
  EXPECT_FALSE(ascii::EndsWithNoCase("v", ".wav"));
}

TEST(Ascii, HexDigitsBothWays) {
  for (unsigned v = 0; v < 16; ++v) {
    EXPECT_EQ(ascii::HexValue(ascii::HexDigit(v)), static_cast<int>(v));
    EXPECT_EQ(ascii::HexValue(ascii::HexDigitUpper(v)), static_cast<int>(v));
  }
  // '/' and ':' enclose the digits, '@' and '`' precede the letters, and 'g' and 'G' follow the
  // last valid ones.
  for (char c : std::string("gG/:@`\x80 ")) EXPECT_EQ(ascii::HexValue(c), -1) << int(c);
}

TEST(Ascii, KeysAndPaths) {
  struct Case { const char* text; bool key; bool pack_path; bool safe; };
  const Case cases[] = {
      {"guest_01", true, true, true},
      {"Guest", false, false, true},
      {"", false, false, false},
      {"maps/island-1.png", false, true, true},
      {"../x", false, false, false},
      {"a/./b", false, false, false},
      {"a//b", false, false, false},
      {"/abs", false, false, false},
      {"a\\b", false, false, false},
      {"a/", false, false, false},
      {"Data/Sub", false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii::IsKey(c.text), c.key) << c.text;
    EXPECT_EQ(ascii::IsPackPath(c.text), c.pack_path) << c.text;
    EXPECT_EQ(ascii::IsSafeRelativePath(c.text), c.safe) << c.text;
  }
  // The explicit length keeps the NUL inside the view; a plain literal would end at "a".
  EXPECT_FALSE(ascii::IsSafeRelativePath(std::string_view("a\0b", 3)));
}

}  // namespace
