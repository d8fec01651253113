#pragma once
// The GUI's text renderer: a bitmap font bound to a rectangle, a colour, an
// outline switch and an alignment; measures, wraps, shortens and draws
// UTF-16 text after mapping it to the font's 8-bit codes (EncodedText).
//
// The advance of code c followed by code n is c's glyph width plus the
// kerning of (c, n); the last code of a text advances by its width alone.
// A text's width is the sum of its advances, each taken as an unsigned 16-bit
// value. Wrapping breaks before a word (a word starts at the text's start and
// at every non-space after a space) once the running x passes the width; the
// line keeps what came before the word except the one code just before it; a
// word wider than the line is never broken.
#include <cstddef>
#include <cstdint>

namespace vux::ui {

struct BitmapFont;
struct Renderer;

struct FontText {
  std::int32_t x = 0;  // added to every drawing position
  std::int32_t y = 0;
  std::int32_t width = 0;   // box for alignment and wrapping
  std::int32_t height = 0;  // box for wrapping
  std::uint32_t colour = 0xFFFFFFFFu;  // 0x00RRGGBB
  std::uint32_t outlined = 0;          // low byte non-zero: body white, outline black
  std::int32_t align = 0;              // 0 left, 1 right, 2 centre, others left
  const BitmapFont* font = nullptr;
  const void* text_table = nullptr;  // kept for the GUI
};

struct TextObserver {
  void (*draw_wrapped)(const FontText* text_renderer, std::int32_t x, std::int32_t y, const char16_t* text) = nullptr;
  void (*draw_line)(const FontText* text_renderer, std::int32_t x, std::int32_t y, const char16_t* text) = nullptr;
};
void SetTextObserver(const TextObserver* observer);
const TextObserver* GetTextObserver();
void NotifyTextDrawWrapped(const FontText* text_renderer, std::int32_t x, std::int32_t y, const char16_t* text);
// Reported only outside a wrapped draw of this thread.
void NotifyTextDrawLine(const FontText* text_renderer, std::int32_t x, std::int32_t y, const char16_t* text);
class TextDrawWrappedScope {
 public:
  TextDrawWrappedScope();
  ~TextDrawWrappedScope();
  TextDrawWrappedScope(const TextDrawWrappedScope&) = delete;
  TextDrawWrappedScope& operator=(const TextDrawWrappedScope&) = delete;
};

}  // namespace vux::ui

namespace vux::ui::font_text {

// Rectangle = the renderer's viewport, colour white, not outlined, left.
void Construct(FontText& text_renderer, const BitmapFont* font, const void* text_table, const Renderer& r);
void SetRect(FontText& t, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void SetColor(FontText& t, std::uint32_t colour);
void SetOutlined(FontText& t, std::uint32_t outlined);
void SetAlign(FontText& t, std::int32_t align);

// Texts are NUL-terminated; null counts as empty. A renderer without a font
// measures 0 and draws nothing.
std::uint32_t MeasureWidth(const FontText& t, const char16_t* text);
// 1 for an empty text. Tildes are measured as glyphs here.
std::uint32_t CountLines(const FontText& t, const char16_t* text, std::uint32_t max_width, std::uint32_t start_x);
std::uint32_t MeasureWrappedWidth(const FontText& t, const char16_t* text, std::uint32_t max_width,
                                  std::uint32_t start_x);
// Shortens `text` (a buffer of `capacity` units) in place so that it ends in
// "..." and fits `max_width` where it can; a text that fits is left as it is.
// Never writes past `capacity` units (with fewer than 4 units only dots fit).
// Units of 256 and more come back as the font's 8-bit codes.
void TruncateWithEllipsis(const FontText& t, char16_t* text, std::size_t capacity, std::int32_t max_width);
// One line at (x, y) aligned in the box, into the scene's colour half, or the
// active surface when the renderer draws to a surface; clipped to the viewport.
void DrawLine(const FontText& t, Renderer& r, std::int32_t x, std::int32_t y, const char16_t* text);
// Wraps to the box width (a tilde after the first code also breaks the line
// and is not drawn); lines are size x 1.2 + 2 apart and stop at the box
// height. A box lower than 2.2 x size draws the text as one line.
void DrawWrapped(const FontText& t, Renderer& r, std::int32_t x, std::int32_t y, const char16_t* text);
// How far apart DrawWrapped puts its lines (size x 1.2 + 2); 0 without a font.
std::int32_t WrappedLineStep(const FontText& t);

}  // namespace vux::ui::font_text
