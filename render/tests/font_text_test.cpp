#include "render/font_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/fonts.h"
#include "render/renderer.h"

namespace {

namespace ft = vux::ui::font_text;

// Glyphs 3 wide ('.' 1, ' ' 2, 'A' and 'V' 4), 2 rows: a body row over an
// outline row; A,V kern by -2. Font size 10.
vux::ui::BitmapFont MakeFont() {
  vux::ui::BitmapFont font;
  vux::ui::images::Construct(font.atlas, 8, 2, 8, false);
  for (int x = 0; x < 8; ++x) {
    font.atlas.pixels[static_cast<std::size_t>(x)] = 1;
    font.atlas.pixels[static_cast<std::size_t>(8 + x)] = 2;
  }
  for (unsigned c = 0; c < 256; ++c) {
    const std::uint16_t w = c == '.' ? 1 : c == ' ' ? 2 : (c == 'A' || c == 'V') ? 4 : 3;
    font.glyphs[c] = {0, 0, w, 2};
  }
  font.kerning[vux::font_pack::KernIndex('A', 'V')] = -2;
  font.size = 10;
  return font;
}

class FontTextTest : public testing::Test {
 protected:
  void SetUp() override {
    renderer.width = 40;
    renderer.height = 30;
    renderer.scene.assign(40 * 30, 0);
    renderer.viewport[2] = 40;
    renderer.viewport[3] = 30;
    ft::Construct(text, &font, nullptr, renderer);
  }
  // Colour of scene pixel (x, y).
  std::uint16_t At(int x, int y) const { return static_cast<std::uint16_t>(renderer.scene[y * 40 + x]); }
  int RowsWithInk() const {
    int rows = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if (At(x, y) != 0) {
          ++rows;
          break;
        }
    return rows;
  }

  vux::ui::BitmapFont font = MakeFont();
  vux::ui::Renderer renderer;
  vux::ui::FontText text;
};

TEST_F(FontTextTest, MeasuresWithKerning) {
  EXPECT_EQ(ft::MeasureWidth(text, u"AV"), 4u - 2u + 4u);
  EXPECT_EQ(ft::MeasureWidth(text, u""), 0u);
  EXPECT_EQ(ft::MeasureWidth(text, nullptr), 0u);
}

TEST_F(FontTextTest, WrapsBeforeWordsAndNeverBreaksOne) {
  struct Case {
    const char16_t* text;
    std::uint32_t width;
    std::uint32_t lines;
    std::uint32_t widest;
  };
  const Case cases[] = {
      {u"", 5, 1, 0},
      {u"abcdefgh", 5, 1, 24},    // one word wider than the line overflows
      {u"ab cd", 11, 2, 6},       // "ab c" fits (11), "ab cd" does not: "ab" / "cd"
      {u"ab cd", 14, 1, 14},
      {u"ab  cd", 13, 2, 8},      // two spaces: the first line keeps one
      {u"ab~cd", 11, 1, 15},      // a tilde is only a glyph here
      {u"a b c d e", 5, 5, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ft::CountLines(text, c.text, c.width, 0), c.lines) << c.width;
    EXPECT_EQ(ft::MeasureWrappedWidth(text, c.text, c.width, 0), c.widest) << c.width;
  }
  EXPECT_EQ(ft::CountLines(text, u"ab cd", 14, 3), 2u);  // the start x counts
}

TEST_F(FontTextTest, DrawWrappedBreaksAtTildesAndStopsAtTheBox) {
  ft::SetRect(text, 0, 0, 40, 30);
  ft::DrawWrapped(text, renderer, 0, 0, u"ab~cd");
  // Lines 12 + 2 apart: rows 0 and 14 carry the body row.
  EXPECT_NE(At(0, 0), 0);
  EXPECT_NE(At(0, 14), 0);
  EXPECT_EQ(RowsWithInk(), 2);
  EXPECT_EQ(At(6, 0), 0);  // the tilde is not drawn
  // A box lower than 2.2 x size keeps everything on one line.
  renderer.scene.assign(renderer.scene.size(), 0);
  ft::SetRect(text, 0, 0, 40, 21);
  ft::DrawWrapped(text, renderer, 0, 0, u"ab~cd ef gh ij kl");
  EXPECT_EQ(RowsWithInk(), 1);
}

TEST_F(FontTextTest, AlignmentOutlineAndColour) {
  ft::SetRect(text, 0, 0, 10, 30);
  ft::SetColor(text, 0x00FF0000);
  ft::SetAlign(text, 1);
  ft::DrawLine(text, renderer, 0, 0, u"a");  // right: starts at 10 - 3
  EXPECT_EQ(At(7, 0), 0x7C00);
  EXPECT_EQ(At(6, 0), 0);
  ft::SetAlign(text, 2);
  ft::DrawLine(text, renderer, 0, 5, u"abcde");  // 15 wide in 10: shifted left by 3 (rounded down)
  EXPECT_EQ(At(0, 5), 0x7C00);
  EXPECT_EQ(At(11, 5), 0x7C00);
  EXPECT_EQ(At(12, 5), 0);
  ft::SetAlign(text, 0);
  ft::SetOutlined(text, 1);
  ft::DrawLine(text, renderer, 20, 10, u"a");
  EXPECT_EQ(At(20, 10), 0xFFFF);  // body white whatever the colour
  EXPECT_EQ(At(20, 11), 0x0000);
  // Drawing far outside the scene and viewport writes nothing.
  const std::vector<std::uint32_t> before = renderer.scene;
  ft::DrawLine(text, renderer, -100, 500, u"abc");
  ft::DrawWrapped(text, renderer, 38, -1, u"ab cd ef gh");
  EXPECT_EQ(renderer.scene[0], before[0]);
}

TEST_F(FontTextTest, TruncateWithEllipsisStaysInsideTheBuffer) {
  struct Case {
    std::u16string text;
    std::size_t capacity;
    std::int32_t width;
    std::u16string want;
  };
  const Case cases[] = {
      {u"abcdef", 8, 12, u"abc..."},  // abc... = 12, abcd... = 15
      {u"abcdef", 8, 0, u"..."},
      {u"abcdef", 8, 18, u"abcdef"},  // fits
      {u"abcdef", 7, 15, u"abc..."},  // no room for "abcd..." and its terminator
      {u"abcdef", 3, 0, u".."},       // too small for the dots: only what fits
      {u"", 4, 0, u""},
  };
  for (const Case& c : cases) {
    std::vector<char16_t> buffer(c.capacity, u'#');
    const std::size_t n = std::min(c.text.size(), c.capacity - 1);
    std::copy_n(c.text.begin(), n, buffer.begin());
    buffer[n] = 0;
    ft::TruncateWithEllipsis(text, buffer.data(), buffer.size(), c.width);
    EXPECT_EQ(std::u16string(buffer.data()), c.want) << c.capacity << " " << c.width;
  }
  // Units without a code come back as the font's codes.
  char16_t wide[] = {u'a', 0x0142, 0};
  ft::TruncateWithEllipsis(text, wide, 3, 100);
  EXPECT_EQ(std::u16string(wide), u"a?");
}

TEST_F(FontTextTest, ObserverSeesWrappedDrawsOnce) {
  static int wrapped = 0;
  static int lines = 0;
  wrapped = lines = 0;
  static const vux::ui::TextObserver observer{
      [](const vux::ui::FontText*, std::int32_t, std::int32_t, const char16_t*) { ++wrapped; },
      [](const vux::ui::FontText*, std::int32_t, std::int32_t, const char16_t*) { ++lines; }};
  vux::ui::SetTextObserver(&observer);
  ft::DrawWrapped(text, renderer, 0, 0, u"ab cd");
  ft::DrawLine(text, renderer, 0, 0, u"ab");
  vux::ui::SetTextObserver(nullptr);
  EXPECT_EQ(wrapped, 1);
  EXPECT_EQ(lines, 1);
}

}  // namespace
