// Text measuring, wrapping, truncation and drawing with a font, box, widths
// and UTF-16 text all taken from arbitrary bytes; drawing goes into a scene of
// exactly its size, so any write outside it is an ASan report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/font_text.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "render/ui_images.h"

namespace {

// Hands out the input piece by piece and gives zeros once it is used up, so no caller has to check
// the size.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Folds a two-byte value into lo..hi, both ends included: 200 with Int(-2, 30) gives -2 + 200 %
  // 33 = 0.
  std::int32_t Int(std::int32_t lo, std::int32_t hi) {
    const std::uint32_t v = static_cast<std::uint32_t>(Byte()) << 8 | Byte();
    return lo + static_cast<std::int32_t>(v % static_cast<std::uint32_t>(hi - lo + 1));
  }
  // Drains the input as little-endian units, so it has to be the last read; an odd final byte is
  // ignored. Zero units are dropped, which keeps text.size() equal to the length seen through
  // c_str(). Surrogates are not paired up.
  std::u16string Text() {
    std::u16string text;
    while (at_ + 1 < size_) {
      const char16_t unit = static_cast<char16_t>(data_[at_] | data_[at_ + 1] << 8);
      at_ += 2;
      if (unit != 0) text.push_back(unit);
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Rebuilds one static font for each input, so the returned reference stays valid but its contents
// last only until the next call.
vux::ui::BitmapFont& MakeFont(Reader& in) {
  static vux::ui::BitmapFont font;
  font = vux::ui::BitmapFont{};
  vux::ui::images::Construct(font.atlas, 40, 6, 8, false);
  for (std::size_t i = 0; i < font.atlas.pixels.size(); ++i) font.atlas.pixels[i] = static_cast<std::uint8_t>(i % 4);
  const int glyph_widths = in.Int(1, 8);
  for (int c = 0; c < 256; ++c) {
    // Widths run from 0 to 8, and some glyphs are always empty. The left edge is at most 29, so
    // the right edge is at most 37 and stays inside the 40-pixel atlas.
    const auto width = static_cast<std::uint16_t>((c * 7 + glyph_widths) % 9);
    font.glyphs[static_cast<std::size_t>(c)] = {static_cast<std::uint16_t>(c % 30), 0,
                                                static_cast<std::uint16_t>(c % 30 + width), 6};
  }
  // Up to eight kerning cells get a signed value of -128..127; when a cell is picked twice, the
  // later value stays.
  for (int k = in.Int(0, 8); k > 0; --k) {
    const std::size_t cell = static_cast<std::size_t>(in.Int(0, 65535));
    font.kerning[cell] = static_cast<std::int8_t>(in.Byte());
  }
  font.size = in.Int(-2, 30);
  vux::ui::TrackBitmapFont(&font, (in.Byte() & 1) != 0 ? "BodyPol" : "Body");
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const vux::ui::BitmapFont& font = MakeFont(in);
  static vux::ui::Renderer renderer;
  renderer.width = 48;
  renderer.height = 32;
  renderer.scene.assign(48 * 32, 0);
  // The viewport may be inside out or larger than the 48 x 32 scene, so drawing cannot rely on it
  // alone to stay in bounds.
  const std::int32_t viewport[4] = {in.Int(-20, 60), in.Int(-20, 40), in.Int(0, 80), in.Int(0, 60)};
  std::copy(viewport, viewport + 4, renderer.viewport);
  vux::ui::FontText t;
  vux::ui::font_text::Construct(t, &font, nullptr, renderer);
  vux::ui::font_text::SetRect(t, in.Int(-40, 40), in.Int(-40, 40), in.Int(-10, 120), in.Int(-10, 200));
  vux::ui::font_text::SetAlign(t, in.Int(-1, 3));
  vux::ui::font_text::SetOutlined(t, in.Byte() & 1);
  const auto max_width = static_cast<std::uint32_t>(in.Int(0, 200));
  const auto start_x = static_cast<std::uint32_t>(in.Int(0, 100));
  const auto capacity = static_cast<std::size_t>(in.Int(0, 40));
  const std::int32_t x = in.Int(-60, 60);
  const std::int32_t y = in.Int(-60, 60);
  const std::u16string text = in.Text();
  const std::uint32_t lines = vux::ui::font_text::CountLines(t, text.c_str(), max_width, start_x);
  // Even an empty text counts as one line, and each unit can add at most one more: two units give
  // 1 to 3 lines.
  if (lines < 1 || lines > text.size() + 1) std::abort();
  vux::ui::font_text::MeasureWrappedWidth(t, text.c_str(), max_width, start_x);
  vux::ui::font_text::MeasureWidth(t, text.c_str());
  vux::ui::font_text::DrawWrapped(t, renderer, x, y, text.c_str());
  vux::ui::font_text::DrawLine(t, renderer, x, y, text.c_str());
  // The caller's buffer is exactly `capacity` units and holds a prefix of the text.
  std::vector<char16_t> buffer(capacity);
  // One unit is kept for the terminator: capacity 5 with nine units of text copies four. With
  // capacity 0 nothing is written and the call below gets a null pointer.
  if (capacity > 0) {
    const std::size_t units = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), units, buffer.begin());
    buffer[units] = u'\0';
  }
  // The width passed runs from -20 to 180, so negative limits are tried as well.
  vux::ui::font_text::TruncateWithEllipsis(t, buffer.empty() ? nullptr : buffer.data(), capacity,
                                           static_cast<std::int32_t>(max_width) - 20);
  return 0;
}
