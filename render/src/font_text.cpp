/*
 * Measures, wraps, shortens and draws text in a bitmap font whose glyphs are picked by 8-bit code.
 * Text first passes through EncodedText, and its codes then go to Width, Wrap or DrawEncodedLine.
 * Drawing picks the 32-bit scene or the 16-bit surface, moves a pen from glyph to glyph and copies
 * the clipped atlas pixels. DrawLine and DrawWrapped first report the caller's text to a
 * process-wide observer, if one is set, and a per-thread depth holds back line reports inside a
 * wrapped draw.
 */
#include "render/font_text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/fonts.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/renderer_ops.h"

namespace vux::ui {
namespace {

// Holds the caller's pointer, not a copy, so an observer has to outlive its registration and any
// notification still running.
std::atomic<const TextObserver*> g_observer{nullptr};
thread_local int t_wrapped_depth = 0;

}  // namespace

void SetTextObserver(const TextObserver* observer) { g_observer.store(observer); }
const TextObserver* GetTextObserver() { return g_observer.load(); }

void NotifyTextDrawWrapped(const FontText* text_renderer, std::int32_t x, std::int32_t y, const char16_t* text) {
  // One load serves both the tests and the call, so a concurrent SetTextObserver cannot swap in
  // null between them.
  const TextObserver* observer = g_observer.load();
  if (observer != nullptr && observer->draw_wrapped != nullptr) observer->draw_wrapped(text_renderer, x, y, text);
}

void NotifyTextDrawLine(const FontText* text_renderer, std::int32_t x, std::int32_t y, const char16_t* text) {
  const TextObserver* observer = g_observer.load();
  if (t_wrapped_depth == 0 && observer != nullptr && observer->draw_line != nullptr)
    observer->draw_line(text_renderer, x, y, text);
}

// A counter instead of a flag lets scopes nest: line reports resume on this thread when the
// outermost scope ends.
TextDrawWrappedScope::TextDrawWrappedScope() { ++t_wrapped_depth; }
TextDrawWrappedScope::~TextDrawWrappedScope() { --t_wrapped_depth; }

}  // namespace vux::ui

namespace vux::ui::font_text {
namespace {

using Codes = std::u16string_view;

struct Line {
  std::size_t begin = 0;
  std::size_t length = 0;
};

unsigned Code(char16_t unit) { return unit & 0xFFu; }

std::int32_t GlyphWidth(const BitmapFont& f, char16_t code) {
  const font_pack::Glyph& g = f.glyphs[Code(code)];
  return static_cast<std::int32_t>(g.right) - static_cast<std::int32_t>(g.left);
}

std::int32_t Kern(const BitmapFont& f, char16_t code, char16_t next) {
  return f.kerning[font_pack::KernIndex(Code(code), Code(next))];
}

// The advance of codes[pos] inside `codes`, as an unsigned 16-bit value.
std::uint16_t Advance(const BitmapFont& f, Codes codes, std::size_t pos) {
  std::int32_t advance = GlyphWidth(f, codes[pos]);
  if (pos + 1 < codes.size()) advance += Kern(f, codes[pos], codes[pos + 1]);
  // Width 8 with a kern of -1 gives 7; a sum of -2 would become 65534.
  return static_cast<std::uint16_t>(advance);
}

std::uint32_t Width(const BitmapFont& f, Codes codes) {
  std::uint32_t width = 0;
  for (std::size_t pos = 0; pos < codes.size(); ++pos) width += Advance(f, codes, pos);
  return width;
}

// Adds codes until x passes max_width, then closes the line before the current word and scans
// again from that word. x begins at start_x on each line, so max_width 100 with start_x 20 leaves
// 80. With unkerned glyphs 10 wide, a limit of 35 and "ab cd", the c brings x to 40, so the lines
// are "ab" and "cd".
std::vector<Line> Wrap(const BitmapFont& f, Codes codes, std::int64_t max_width, std::int64_t start_x, bool tildes) {
  std::vector<Line> lines;
  std::size_t line_start = 0;
  std::size_t word_start = 0;
  std::size_t pos = 0;
  std::size_t taken = 0;      // codes on this line before the current one
  std::size_t word_codes = 0;  // non-space codes of the current word so far
  std::int64_t x = start_x;
  bool after_tilde = false;
  while (pos < codes.size()) {
    const char16_t c = codes[pos];
    // A tilde ends the line and belongs to neither side: "ab~cd" gives {0, 2} and {3, 2}. At
    // position 0 it is an ordinary code.
    if (tildes && c == u'~' && pos != 0) {
      lines.push_back({line_start, pos - line_start});
      line_start = word_start = pos = pos + 1;
      x = start_x;
      taken = word_codes = 0;
      after_tilde = true;
      continue;
    }
    if (pos == line_start || (c != u' ' && codes[pos - 1] == u' ')) {
      word_start = pos;
      word_codes = 0;
    }
    x += Advance(f, codes, pos);
    if (c != u' ' && !after_tilde) ++word_codes;
    after_tilde = false;
    // A word that starts its line is left to overrun; going back to it would scan the same codes
    // for ever.
    if (x > max_width && word_codes < taken && word_start != line_start) {
      // word_codes already counts the current code and taken does not, so when "ab cd" breaks at
      // the c the length is 3 - 1 = 2, without the space.
      lines.push_back({line_start, taken - word_codes});
      line_start = pos = word_start;
      x = start_x;
      taken = word_codes = 0;
      continue;
    }
    ++taken;
    ++pos;
  }
  // Pushed even when nothing remains, so empty text or a trailing tilde yields a last line of
  // length 0.
  lines.push_back({line_start, codes.size() - line_start});
  return lines;
}

// The view points into either `text` or `storage`, so both must outlive it; null text becomes an
// empty view.
Codes Encoded(const FontText& t, const char16_t* text, std::u16string& storage) {
  const char16_t* codes = EncodedText(t.font, text, storage);
  return codes != nullptr ? Codes(codes) : Codes();
}

struct TextTarget {
  std::uint32_t* scene = nullptr;
  std::uint16_t* surface = nullptr;
  std::int32_t pitch = 0;
  std::int32_t origin_x = 0, origin_y = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // clip, target coordinates
};

// Clips the viewport, held as x, y, width and height, to the bounds of the chosen target. Without
// back buffer bits both pointers stay null and nothing may be drawn; a set `surface` has to be
// unlocked by the caller afterwards.
TextTarget TargetOf(Renderer& r) {
  TextTarget target;
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (r.draw_to_surface == 0) {
    const pixel_primitives::Target32 scene = pixel_primitives::SceneTarget(r);
    target.scene = scene.pixels;
    target.pitch = scene.pitch;
    width = scene.width;
    height = scene.height;
  } else if (renderer::GetBackBufferBits(r) != nullptr) {
    const pixel_primitives::Target16 surface = pixel_primitives::SurfaceTarget(r);
    std::int32_t origin[2] = {0, 0};
    renderer::GetSurfaceOrigin(r, origin);
    target.surface = surface.pixels;
    target.pitch = surface.pitch;
    target.origin_x = origin[0];
    target.origin_y = origin[1];
    width = surface.width;
    height = surface.height;
  }
  target.left = std::max(r.viewport[0] - target.origin_x, 0);
  target.top = std::max(r.viewport[1] - target.origin_y, 0);
  target.right = std::min(r.viewport[0] + r.viewport[2] - target.origin_x, width);
  target.bottom = std::min(r.viewport[1] + r.viewport[3] - target.origin_y, height);
  return target;
}

// The glyph's rows inside the clip, columns [first, end) of each. Every
// pixel of that box is written back, with the text's colour or as it was, so
// that the glyph's bits steer no branch. Scene words keep their depth.
template <bool kOutlined, class Word>
void DrawGlyphRows(Word* pixels, const TextTarget& target, const images::UiImage& atlas, const font_pack::Glyph& g,
                   std::int64_t left, std::int64_t top, std::int64_t first, std::int64_t end, std::uint16_t colour) {
  for (std::int32_t gy = 0; gy < g.bottom - g.top; ++gy) {
    const std::int64_t y = top + gy;
    if (y < target.top || y >= target.bottom) continue;
    const std::uint8_t* row = atlas.pixels.data() + static_cast<std::size_t>(g.top + gy) * atlas.width + g.left;
    Word* line = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(target.pitch) +
                 static_cast<std::size_t>(left + first);
    for (std::int64_t gx = first; gx < end; ++gx) {
      const std::uint8_t k = row[gx];
      // Outlined text: black on the outline bit, white on the plain fill;
      // plain text: its colour on the fill bit.
      const bool draw = kOutlined ? (k & 2) != 0 || k == 1 : (k & 1) != 0;
      const std::uint16_t c = kOutlined ? ((k & 2) != 0 ? 0x0000 : 0xFFFF) : colour;
      Word& d = line[gx - first];
      if constexpr (sizeof(Word) == 4)
        d = draw ? (d & 0xFFFF0000u) | c : d;
      else
        d = draw ? c : d;
    }
  }
}

template <class Word>
void DrawGlyphIn(Word* pixels, const FontText& t, const TextTarget& target, const font_pack::Glyph& g,
                 std::int64_t left, std::int64_t top, std::int64_t first, std::int64_t end, std::uint16_t colour) {
  if ((t.outlined & 0xFFu) != 0)
    DrawGlyphRows<true>(pixels, target, t.font->atlas, g, left, top, first, end, colour);
  else
    DrawGlyphRows<false>(pixels, target, t.font->atlas, g, left, top, first, end, colour);
}

void DrawGlyph(const FontText& t, const TextTarget& target, const font_pack::Glyph& g, std::int64_t left,
               std::int64_t top, std::uint16_t colour) {
  const images::UiImage& atlas = t.font->atlas;
  // A rectangle that is reversed or leaves the atlas is skipped before row pointers are formed
  // from it; the caller's pen still advances.
  if (g.left > g.right || g.top > g.bottom || g.right > atlas.width || g.bottom > atlas.height ||
      atlas.pixels.size() < static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height))
    return;
  // The clip's columns are found once per glyph, not tested pixel by pixel.
  const std::int64_t first = std::max<std::int64_t>(0, target.left - left);
  // For a glyph 8 wide at left -3 and a clip of 0 to 100, first is 3 and end is 8, so columns 3 to
  // 7 land on target columns 0 to 4.
  const std::int64_t end = std::min<std::int64_t>(g.right - g.left, target.right - left);
  if (first >= end) return;
  if (target.scene != nullptr)
    DrawGlyphIn(target.scene, t, target, g, left, top, first, end, colour);
  else
    DrawGlyphIn(target.surface, t, target, g, left, top, first, end, colour);
}

void DrawEncodedLine(const FontText& t, Renderer& r, std::int32_t x, std::int32_t y, Codes codes) {
  if (t.font == nullptr) return;
  std::int64_t x0 = x;
  const std::int64_t spare = static_cast<std::int64_t>(t.width) - Width(*t.font, codes);
  if (t.align == 1) x0 += spare;
  // Halves are rounded down on both sides of zero: spare 5 shifts by 2 and spare -5 by -3, where
  // plain division would give -2.
  if (t.align == 2) x0 += spare >= 0 ? spare / 2 : -((-spare + 1) / 2);
  const TextTarget target = TargetOf(r);
  if (target.scene != nullptr || target.surface != nullptr) {
    const std::uint16_t colour =
        renderer_ops::PackColor(r.is555 != 0, (t.colour >> 16) & 0xFFu, (t.colour >> 8) & 0xFFu, t.colour & 0xFFu);
    for (std::size_t pos = 0; pos < codes.size(); ++pos) {
      const font_pack::Glyph& g = t.font->glyphs[Code(codes[pos])];
      DrawGlyph(t, target, g, x0 + t.x - target.origin_x, static_cast<std::int64_t>(y) + t.y - target.origin_y,
                colour);
      x0 += GlyphWidth(*t.font, codes[pos]);
      if (pos + 1 < codes.size()) x0 += Kern(*t.font, codes[pos], codes[pos + 1]);
    }
  }
  if (target.surface != nullptr) renderer::UnlockSurface(r);
}

}  // namespace

// Resets every setting and copies the viewport as it is now, so later viewport changes do not move
// the rectangle. The font is kept by pointer and must stay alive while `t` is used.
void Construct(FontText& t, const BitmapFont* font, const void* text_table, const Renderer& r) {
  t = FontText{};
  SetRect(t, r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3]);
  t.font = font;
  t.text_table = text_table;
}

void SetRect(FontText& t, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  t.x = x;
  t.y = y;
  t.width = width;
  t.height = height;
}
void SetColor(FontText& t, std::uint32_t colour) { t.colour = colour; }
void SetOutlined(FontText& t, std::uint32_t outlined) { t.outlined = outlined; }
void SetAlign(FontText& t, std::int32_t align) { t.align = align; }

std::uint32_t MeasureWidth(const FontText& t, const char16_t* text) {
  if (t.font == nullptr) return 0;
  std::u16string storage;
  return Width(*t.font, Encoded(t, text, storage));
}

// Tildes are plain codes here, unlike in DrawWrapped, and start_x uses up part of max_width on
// each line. Without a font the answer is 1, as for empty text.
std::uint32_t CountLines(const FontText& t, const char16_t* text, std::uint32_t max_width, std::uint32_t start_x) {
  if (t.font == nullptr) return 1;
  std::u16string storage;
  return static_cast<std::uint32_t>(Wrap(*t.font, Encoded(t, text, storage), max_width, start_x, false).size());
}

std::uint32_t MeasureWrappedWidth(const FontText& t, const char16_t* text, std::uint32_t max_width,
                                  std::uint32_t start_x) {
  if (t.font == nullptr) return 0;
  std::u16string storage;
  const Codes codes = Encoded(t, text, storage);
  std::uint32_t widest = 0;
  // Each line is measured by itself, so its last code takes no kerning from the next line and
  // start_x is not included.
  for (const Line& line : Wrap(*t.font, codes, max_width, start_x, false))
    widest = std::max(widest, Width(*t.font, codes.substr(line.begin, line.length)));
  return widest;
}

// Rewrites `text` in place; `capacity` counts units including the terminator. Text that fits is
// left alone unless encoding changed it, in which case the codes are written back.
void TruncateWithEllipsis(const FontText& t, char16_t* text, std::size_t capacity, std::int32_t max_width) {
  if (t.font == nullptr || text == nullptr || capacity == 0) return;
  const std::size_t length = std::u16string_view(text).size();
  std::u16string storage;
  std::u16string work(Encoded(t, text, storage));
  const bool encoded = work.size() == length && std::u16string_view(text) != std::u16string_view(work);
  if (length == 0) return;
  if (static_cast<std::int64_t>(Width(*t.font, work)) > max_width) {
    // Room for "..." and the terminator decides the first position tried.
    std::size_t i = length < 2 ? 0 : length - 2;
    // With 10 units and capacity 32 the first cut is 8; with capacity 8 it is 4, as 4 units, 3
    // dots and the terminator fill the buffer. Below capacity 4 the final copy trims the dots.
    i = capacity >= 4 ? std::min(i, capacity - 4) : 0;
    for (;; --i) {
      work.resize(i);
      work.append(u"...");
      // Stopping at 0 keeps the unsigned index from wrapping and leaves bare dots when even they
      // are too wide.
      if (static_cast<std::int64_t>(Width(*t.font, work)) <= max_width || i == 0) break;
    }
  } else if (!encoded) {
    return;
  }
  const std::size_t units = std::min(work.size(), capacity - 1);
  std::copy_n(work.begin(), units, text);
  text[units] = u'\0';
}

void DrawLine(const FontText& t, Renderer& r, std::int32_t x, std::int32_t y, const char16_t* text) {
  NotifyTextDrawLine(&t, x, y, text);
  std::u16string storage;
  DrawEncodedLine(t, r, x, y, Encoded(t, text, storage));
}

namespace {
// The fraction is cut off: size 16 gives 19.2, so 19, and wrapped lines stand 19 + 2 = 21 apart.
std::int64_t Leading(const BitmapFont& font) {
  return static_cast<std::int64_t>(static_cast<double>(static_cast<std::uint32_t>(font.size)) * 1.2000000476837158);
}
}  // namespace

std::int32_t WrappedLineStep(const FontText& t) {
  return t.font == nullptr ? 0 : static_cast<std::int32_t>(Leading(*t.font) + 2);
}

void DrawWrapped(const FontText& t, Renderer& r, std::int32_t x, std::int32_t y, const char16_t* text) {
  NotifyTextDrawWrapped(&t, x, y, text);
  const TextDrawWrappedScope scope;
  if (t.font == nullptr) return;
  std::u16string storage;
  const Codes codes = Encoded(t, text, storage);
  const auto size = static_cast<std::uint32_t>(t.font->size);
  const std::int64_t leading = Leading(*t.font);
  // At size 16 wrapping needs a height of 16 + 19 = 35. Below that the text is one line, and its
  // tildes are drawn as glyphs.
  if (static_cast<std::int64_t>(t.height) < static_cast<std::int64_t>(size) + leading || codes.empty()) {
    DrawEncodedLine(t, r, x, y, codes);
    return;
  }
  const std::vector<Line> lines = Wrap(*t.font, codes, t.width, x, true);
  std::int64_t line_y = y;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    DrawEncodedLine(t, r, x, static_cast<std::int32_t>(line_y), codes.substr(lines[k].begin, lines[k].length));
    if (k + 1 == lines.size()) break;
    line_y += leading + 2;
    // line_y counts from the rectangle's top. Size 16, y 0 and height 60 give lines at 0, 21 and
    // 42, since 63 + 16 exceeds 60. The first line is drawn before this test.
    if (static_cast<std::int64_t>(t.height) < static_cast<std::int64_t>(size) + line_y) break;
  }
}

}  // namespace vux::ui::font_text
