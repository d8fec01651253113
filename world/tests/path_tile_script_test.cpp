/*
 * Pins down how script text is split into tokens. ReadToken skips blanks and comments, fills the
 * token and returns the index just past it, so a caller reads on from the text plus that index; at
 * the end of the text the token comes back empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "world/path_tile_script.h"

namespace {

using namespace vux::path_tile_script;

TEST(PathTileScript, ReadTokenTable) {
  struct Case {
    const char* text;
    const char* token;
    std::size_t index;
  };
  const Case cases[] = {
      {"  Set;x", "Set", 5},
      {";x", ";", 1},
      {"/ comment\n  two words", "two", 15},
      {"/ a\n/ b\r\n\tword", "word", 14},
      {"a/b c", "a/b", 3},        // a slash inside a token belongs to it
      {"!x y", "!x", 2},          // a token may begin with any non-blank character
      {"  ", "", 2},
      {"", "", 0},
      {"/ only a comment", "", 16},
      {"tail", "tail", 4},
      {"\v1 2", "\v1", 2},        // vertical tab is no whitespace here
  };
  for (const Case& c : cases) {
    // Starts filled, so the cases without a token show that ReadToken clears it.
    std::string token = "stale";
    EXPECT_EQ(ReadToken(c.text, token), c.index) << c.text;
    EXPECT_EQ(token, c.token) << c.text;
  }
}

TEST(PathTileScript, ASemicolonEndsATokenAndComesNext) {
  const char* text = "  Set;x";
  std::string token;
  const std::size_t first = ReadToken(text, token);
  ASSERT_EQ(first, 5u);
  EXPECT_EQ(ReadToken(text + first, token), 1u);
  EXPECT_EQ(token, ";");
  EXPECT_EQ(ReadToken(text + first + 1, token), 1u);
  EXPECT_EQ(token, "x");
}

TEST(PathTileScript, SkipCommentsAndSpaces) {
  // Text that does not begin with a slash gives 0, even after a single blank.
  EXPECT_EQ(SkipComments("x / y"), 0u);
  EXPECT_EQ(SkipComments(" / y"), 0u);
  // Six characters for the first line and eight for the second, blanks and newlines included, lead
  // to the z.
  EXPECT_EQ(SkipComments("/ one\n  / two\nz"), 14u);
  EXPECT_EQ(SkipComments("/ open"), 6u);
  for (char c : {'\t', '\n', '\r', ' '}) EXPECT_TRUE(IsSpace(c));
  for (char c : {'\v', '\f', '\0', 'a', ';', '/'}) EXPECT_FALSE(IsSpace(c));
}

}  // namespace
