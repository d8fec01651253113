#pragma once
// Drawing by code for the demo installation: true-colour pictures with a few
// shapes and anti-aliased text, text rendered from a TrueType font that
// Debian packages (DejaVu, fonts-dejavu-core) through stb_truetype, the
// game's bitmap-font files made from it, and 256-colour pictures and sprites
// made from true-colour ones by a deterministic median cut.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert_testsupport/fixture_assets.h"

namespace vux::testsupport {

// 0xRRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb RgbOf(int r, int g, int b) {
  return static_cast<Rgb>((r & 255) << 16 | (g & 255) << 8 | (b & 255));
}
// `a` mixed towards `b` by `t` (0 gives a, 1 gives b).
Rgb Mix(Rgb a, Rgb b, double t);

class DemoFace;

// A true-colour picture with a transparency mask (opaque or not).
class Picture {
 public:
  Picture(int width, int height);
  int width() const { return w_; }
  int height() const { return h_; }
  bool Opaque(int x, int y) const;
  Rgb At(int x, int y) const;
  void Put(int x, int y, Rgb colour);
  // `colour` laid over the pixel with `alpha` (0-255); a clear pixel takes
  // the colour when alpha is at least half.
  void Blend(int x, int y, Rgb colour, int alpha);
  void Clear(int x, int y);
  // Inclusive rectangles.
  void Fill(int x0, int y0, int x1, int y1, Rgb colour);
  void Frame(int x0, int y0, int x1, int y1, Rgb colour);
  // From `top` at y0 to `bottom` at y1.
  void VerticalGradient(int x0, int y0, int x1, int y1, Rgb top, Rgb bottom);
  // A rectangle with corners cut round by `radius`; outside stays as it was.
  void RoundRect(int x0, int y0, int x1, int y1, int radius, Rgb top, Rgb bottom, Rgb border);
  void Disc(double cx, double cy, double radius, Rgb colour);
  void Ring(double cx, double cy, double radius, double thickness, Rgb colour);
  void Line(double x0, double y0, double x1, double y1, double thickness, Rgb colour);
  void Polygon(const std::vector<std::pair<double, double>>& points, Rgb colour);
  // Text in the face, its baseline at `y` (align 0 left of x, 1 right of x,
  // 2 centred on x); returns its width.
  int Text(const DemoFace& face, int x, int y, std::u16string_view text, Rgb colour, int align = 0);
  // `other` copied with its top-left corner at (x, y), opaque pixels only.
  void Paste(const Picture& other, int x, int y);

 private:
  int w_, h_;
  std::vector<Rgb> rgb_;
  std::vector<std::uint8_t> opaque_;
};

// One TrueType face at one pixel size.
class DemoFace {
 public:
  // Empty when the font file cannot be read or parsed (`error` says why).
  static std::shared_ptr<const DemoFace> Open(const std::string& path, double pixel_height, std::string& error);
  ~DemoFace();
  int Ascent() const { return ascent_; }
  int LineHeight() const { return ascent_ - descent_; }
  // Pixels the pen moves after `c` when `next` follows (0: none).
  int Advance(char32_t c, char32_t next = 0) const;
  int Kerning(char32_t c, char32_t next) const;
  int Width(std::u16string_view text) const;
  // Coverage (0-255) of glyph `c`, its box relative to the pen on the baseline.
  struct Glyph {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<std::uint8_t> coverage;
  };
  Glyph Render(char32_t c) const;
  bool Has(char32_t c) const;

 private:
  DemoFace() = default;
  struct Info;
  std::unique_ptr<Info> info_;
  std::vector<std::uint8_t> file_;
  double scale_ = 0;
  int ascent_ = 0, descent_ = 0;
};

// The DejaVu faces of fonts-dejavu-core.
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The three files of one of the game's bitmap fonts: "<name>texcoord.dat"
// (size, bold flag and each byte's glyph rectangle), "<name>.dat" (kerning
// in pixels by byte pair) and "<name>.tiff" (a 4-bit atlas of glyph pixel
// classes: 1 body, 2 outline).
struct BitmapFontFiles {
  std::vector<std::uint8_t> metrics, kerning, atlas;
};
// Every byte of Windows-1252 (or 1250 with `polish`) that has a character,
// rendered from `face`: each glyph is as wide as its advance plus one
// column and as high as the face's line plus two rows, so that its one-pixel
// outline fits.
BitmapFontFiles RenderBitmapFont(const DemoFace& face, bool bold, bool polish);

// 256-colour forms of true-colour pictures: one palette for all of them,
// index 0 left for clear pixels, at most 255 colours for the opaque ones.
struct IndexedPictures {
  std::vector<std::uint8_t> palette;                // 768 bytes, RGB
  std::vector<std::vector<std::uint8_t>> indices;   // one index per pixel, per picture
};
IndexedPictures Quantize(const std::vector<const Picture*>& pictures);

// A sprite of the archive (type 1: 256 colours) drawn from pictures: each
// animation's frames in direction order, directions x frames pictures of one
// size; the top-left corner is the hot spot.
struct SpriteAnimPictures {
  std::string name;
  std::vector<Picture> pictures;
  int directions = 1;
};
ArchiveSpriteFixture PictureSprite(const std::string& name, const std::vector<SpriteAnimPictures>& anims,
                                   std::uint32_t type = 1);

// An 8-bit colour-mapped, run-length coded TGA of `picture` (type 9, rows
// stored bottom first); its clear pixels take index 0.
std::vector<std::uint8_t> PictureTga(const Picture& picture);

}  // namespace vux::testsupport
