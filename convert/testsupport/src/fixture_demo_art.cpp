/*
 * Draws pictures in memory, rasterises TrueType text onto them and turns the results into indexed
 * data: bitmap fonts, sprites and run-length TGA bytes. A Picture holds a colour and an opaque
 * flag per pixel, and its shapes reach the pixels through Put and Blend, which clip. A DemoFace
 * comes from Open, which loads and scales the font before anything is measured or rendered.
 * Finished pictures go through Quantize, which gives them one shared palette with index 0 kept for
 * transparent pixels, and PictureSprite and PictureTga write out its indices. RenderBitmapFont
 * works straight from the glyphs without a Picture.
 */
#include "convert_testsupport/fixture_demo_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "base/codepage.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vux::testsupport {

namespace {

// Shift 16 gives red, 8 green and 0 blue. The shift binds tighter than the mask, so 0x1D4E89 with
// shift 8 gives 0x4E.
int Channel(Rgb c, int shift) { return static_cast<int>(c >> shift & 255); }

// Low byte first. The buffer must already reach at + 1, and bits above the sixteenth are dropped.
void PutLE16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// Each channel is interpolated and rounded on its own: 100 towards 200 at t = 0.25 gives 125.
// Clamping t keeps the channels within 0 to 255, whatever ratio a caller works out.
Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto mix = [&](int shift) {
    return static_cast<int>(std::lround(Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * t));
  };
  return RgbOf(mix(16), mix(8), mix(0));
}

// ---------------------------------------------------------------------------
// Picture

Picture::Picture(int width, int height)
    : w_(width), h_(height), rgb_(static_cast<std::size_t>(width) * height, 0),
      opaque_(static_cast<std::size_t>(width) * height, 0) {}

// Positions off the picture count as transparent, so callers may probe past the edges.
bool Picture::Opaque(int x, int y) const {
  return x >= 0 && x < w_ && y >= 0 && y < h_ && opaque_[static_cast<std::size_t>(y) * w_ + x] != 0;
}

// Returns 0 off the picture and for cleared pixels, which is also the value of black. Opaque has
// to be asked to tell them apart.
Rgb Picture::At(int x, int y) const {
  return x >= 0 && x < w_ && y >= 0 && y < h_ ? rgb_[static_cast<std::size_t>(y) * w_ + x] : 0;
}

// Off-picture pixels are dropped here, and shapes such as RoundRect and Polygon rely on that
// instead of clipping themselves. Colour and flag are set together, so a drawn black pixel still
// counts as opaque.
void Picture::Put(int x, int y, Rgb colour) {
  if (x < 0 || x >= w_ || y < 0 || y >= h_) return;
  const std::size_t i = static_cast<std::size_t>(y) * w_ + x;
  rgb_[i] = colour;
  opaque_[i] = 1;
}

void Picture::Blend(int x, int y, Rgb colour, int alpha) {
  if (x < 0 || x >= w_ || y < 0 || y >= h_ || alpha <= 0) return;
  const std::size_t i = static_cast<std::size_t>(y) * w_ + x;
  // Pixels have no partial opacity. On a transparent one there is nothing to mix with, so coverage
  // of 128 or more sets the full colour and less leaves it empty. Soft edges therefore appear only
  // over something already drawn.
  if (opaque_[i] == 0) {
    if (alpha >= 128) Put(x, y, colour);
    return;
  }
  rgb_[i] = Mix(rgb_[i], colour, alpha / 255.0);
}

void Picture::Clear(int x, int y) {
  if (x < 0 || x >= w_ || y < 0 || y >= h_) return;
  const std::size_t i = static_cast<std::size_t>(y) * w_ + x;
  rgb_[i] = 0;
  opaque_[i] = 0;
}

// Both corners are inclusive, so equal corners paint one pixel. The loop bounds are clamped first,
// which makes a rectangle wholly outside the picture an empty loop.
void Picture::Fill(int x0, int y0, int x1, int y1, Rgb colour) {
  for (int y = std::max(y0, 0); y <= std::min(y1, h_ - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, w_ - 1); ++x) Put(x, y, colour);
  }
}

void Picture::Frame(int x0, int y0, int x1, int y1, Rgb colour) {
  Fill(x0, y0, x1, y0, colour);
  Fill(x0, y1, x1, y1, colour);
  Fill(x0, y0, x0, y1, colour);
  Fill(x1, y0, x1, y1, colour);
}

void Picture::VerticalGradient(int x0, int y0, int x1, int y1, Rgb top, Rgb bottom) {
  for (int y = y0; y <= y1; ++y) {
    // The ratio comes from the unclipped rows, so a gradient that sticks out of the picture keeps
    // its colours in place. A single row would divide by zero and takes the top colour instead.
    const Rgb c = Mix(top, bottom, y1 > y0 ? static_cast<double>(y - y0) / (y1 - y0) : 0.0);
    Fill(x0, y, x1, y, c);
  }
}

// A pixel inside the full shape but outside the same shape shrunk by one is border, the rest is
// fill. The gradient runs over the whole height, border rows included.
void Picture::RoundRect(int x0, int y0, int x1, int y1, int radius, Rgb top, Rgb bottom, Rgb border) {
  // Distance of a pixel centre outside the rounded shape, per corner.
  auto outside = [&](int x, int y, int inset) {
    const int r = std::max(radius - inset, 0);
    const int l = x0 + inset, t = y0 + inset, rr = x1 - inset, b = y1 - inset;
    if (x < l || x > rr || y < t || y > b) return true;
    // Moves the point to the nearest spot of the inner rectangle spanned by the corner centres, so
    // both differences are non-zero only in a corner. With radius 4 at x0 = y0 = 0, pixel (1,1)
    // has squared distance 18, under 4.25 squared (18.06), and is kept; (0,1) has 25 and is left
    // out.
    const int cx = x < l + r ? l + r : (x > rr - r ? rr - r : x);
    const int cy = y < t + r ? t + r : (y > b - r ? b - r : y);
    const double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy > (r + 0.25) * (r + 0.25);
  };
  for (int y = y0; y <= y1; ++y) {
    const Rgb fill = Mix(top, bottom, y1 > y0 ? static_cast<double>(y - y0) / (y1 - y0) : 0.0);
    for (int x = x0; x <= x1; ++x) {
      if (outside(x, y, 0)) continue;
      Put(x, y, outside(x, y, 1) ? border : fill);
    }
  }
}

void Picture::Disc(double cx, double cy, double radius, Rgb colour) {
  for (int y = static_cast<int>(std::floor(cy - radius - 1)); y <= static_cast<int>(std::ceil(cy + radius + 1)); ++y) {
    for (int x = static_cast<int>(std::floor(cx - radius - 1)); x <= static_cast<int>(std::ceil(cx + radius + 1));
         ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // Coverage falls from 1 to 0 over one pixel across the edge. A pixel centre exactly on the
      // radius gets 0.5, which rounds to 128 and so is just enough for Blend to set it on a
      // transparent background.
      const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
      if (cover > 0) Blend(x, y, colour, static_cast<int>(std::lround(cover * 255)));
    }
  }
}

void Picture::Ring(double cx, double cy, double radius, double thickness, Rgb colour) {
  for (int y = static_cast<int>(std::floor(cy - radius - 1)); y <= static_cast<int>(std::ceil(cy + radius + 1)); ++y) {
    for (int x = static_cast<int>(std::floor(cx - radius - 1)); x <= static_cast<int>(std::ceil(cx + radius + 1));
         ++x) {
      // The band lies inward from the radius: radius 10 and thickness 2 cover distances 8 to 10,
      // measured from a centre line at 9.
      const double d = std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - (radius - thickness / 2));
      const double cover = std::clamp(thickness / 2 - d + 0.5, 0.0, 1.0);
      if (cover > 0) Blend(x, y, colour, static_cast<int>(std::lround(cover * 255)));
    }
  }
}

void Picture::Line(double x0, double y0, double x1, double y1, double thickness, Rgb colour) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  const int left = static_cast<int>(std::floor(std::min(x0, x1) - thickness - 1));
  const int right = static_cast<int>(std::ceil(std::max(x0, x1) + thickness + 1));
  const int top = static_cast<int>(std::floor(std::min(y0, y1) - thickness - 1));
  const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + thickness + 1));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const double px = x + 0.5 - x0, py = y + 0.5 - y0;
      // Position of the nearest point along the segment, 0 at the start and 1 at the end. The
      // clamp gives the line round ends, and a segment of no length becomes a dot instead of
      // dividing by zero.
      const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
      const double d = std::hypot(px - t * dx, py - t * dy);
      const double cover = std::clamp(thickness / 2 - d + 0.5, 0.0, 1.0);
      if (cover > 0) Blend(x, y, colour, static_cast<int>(std::lround(cover * 255)));
    }
  }
}

void Picture::Polygon(const std::vector<std::pair<double, double>>& points, Rgb colour) {
  if (points.size() < 3) return;
  double top = points[0].second, bottom = top;
  for (const auto& p : points) {
    top = std::min(top, p.second);
    bottom = std::max(bottom, p.second);
  }
  for (int y = static_cast<int>(std::floor(top)); y <= static_cast<int>(std::ceil(bottom)); ++y) {
    const double sy = y + 0.5;
    std::vector<double> xs;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      // One end counts as inside and the other does not, so a vertex shared by two edges is
      // crossed once and the crossings pair up. Horizontal edges never pass the test, which keeps
      // the division below from having a zero divisor.
      if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy)) {
        xs.push_back(a.first + (sy - a.second) * (b.first - a.first) / (b.second - a.second));
      }
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings are filled in pairs (even-odd rule). Only pixels whose centre lies in the
    // span are set: crossings at 2.2 and 5.6 fill columns 2 to 5. Edges are hard, without
    // blending.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x <= static_cast<int>(std::floor(xs[i + 1] - 0.5)); ++x) {
        Put(x, y, colour);
      }
    }
  }
}

// y is the baseline, since the glyph offsets count from it. With align 1 x is the right end, with
// 2 the middle, otherwise the left end. Each UTF-16 unit is drawn as one character, so the text
// must not hold surrogate pairs. The width is returned for every alignment.
int Picture::Text(const DemoFace& face, int x, int y, std::u16string_view text, Rgb colour, int align) {
  const int width = face.Width(text);
  int pen = align == 1 ? x - width : align == 2 ? x - width / 2 : x;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const DemoFace::Glyph g = face.Render(c);
    for (int gy = 0; gy < g.height; ++gy) {
      for (int gx = 0; gx < g.width; ++gx) {
        const int cover = g.coverage[static_cast<std::size_t>(gy) * g.width + gx];
        if (cover > 0) Blend(pen + g.x0 + gx, y + g.y0 + gy, colour, cover);
      }
    }
    // Steps by the same rounded advance that Width adds up, so aligned text ends where it was
    // measured to end.
    pen += face.Advance(c, i + 1 < text.size() ? text[i + 1] : 0);
  }
  return width;
}

void Picture::Paste(const Picture& other, int x, int y) {
  for (int oy = 0; oy < other.height(); ++oy) {
    for (int ox = 0; ox < other.width(); ++ox) {
      // Transparent pixels of the source leave what is below them untouched.
      if (other.Opaque(ox, oy)) Put(x + ox, y + oy, other.At(ox, oy));
    }
  }
}

// ---------------------------------------------------------------------------
// TrueType faces

struct DemoFace::Info {
  stbtt_fontinfo font{};
};

// Defined here because Info is complete only in this file, and destroying the owned Info needs the
// full type.
DemoFace::~DemoFace() = default;

std::shared_ptr<const DemoFace> DemoFace::Open(const std::string& path, double pixel_height, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the font " + path + " (Debian package fonts-dejavu-core)";
    return nullptr;
  }
  std::shared_ptr<DemoFace> face(new DemoFace);
  face->file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  face->info_ = std::make_unique<Info>();
  // stb_truetype keeps a pointer to the font bytes instead of copying them, so file_ must stay
  // unchanged for as long as the face is used. An empty file is refused before the parser reads
  // from it.
  if (face->file_.empty() || stbtt_InitFont(&face->info_->font, face->file_.data(), 0) == 0) {
    error = "cannot parse the font " + path;
    return nullptr;
  }
  face->scale_ = stbtt_ScaleForPixelHeight(&face->info_->font, static_cast<float>(pixel_height));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info_->font, &ascent, &descent, &gap);
  // Rounded away from the baseline in both directions, so the line height covers the whole font: a
  // descent of -4.3 becomes -5.
  face->ascent_ = static_cast<int>(std::ceil(ascent * face->scale_));
  face->descent_ = static_cast<int>(std::floor(descent * face->scale_));
  return face;
}

// Glyph index 0 is TrueType's "missing character" glyph.
bool DemoFace::Has(char32_t c) const { return stbtt_FindGlyphIndex(&info_->font, static_cast<int>(c)) != 0; }

int DemoFace::Kerning(char32_t c, char32_t next) const {
  if (next == 0) return 0;
  return static_cast<int>(
      std::lround(stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(c), static_cast<int>(next)) * scale_));
}

// Advance and kerning are rounded separately to whole pixels, because text is placed on whole
// pixels. A next of 0 means that no character follows.
int DemoFace::Advance(char32_t c, char32_t next) const {
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&info_->font, static_cast<int>(c), &advance, &bearing);
  return static_cast<int>(std::lround(advance * scale_)) + Kerning(c, next);
}

int DemoFace::Width(std::u16string_view text) const {
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) width += Advance(text[i], i + 1 < text.size() ? text[i + 1] : 0);
  return width;
}

DemoFace::Glyph DemoFace::Render(char32_t c) const {
  Glyph g;
  int x1 = 0, y1 = 0;
  const auto s = static_cast<float>(scale_);
  // The box is relative to the pen position and the baseline, so y0 is negative for parts above
  // it. A character without ink, such as the space, gives an empty box and no bitmap.
  stbtt_GetCodepointBitmapBox(&info_->font, static_cast<int>(c), s, s, &g.x0, &g.y0, &x1, &y1);
  g.width = std::max(x1 - g.x0, 0);
  g.height = std::max(y1 - g.y0, 0);
  g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
  if (g.width > 0 && g.height > 0) {
    stbtt_MakeCodepointBitmap(&info_->font, g.coverage.data(), g.width, g.height, g.width, s, s, static_cast<int>(c));
  }
  return g;
}

// ---------------------------------------------------------------------------
// Bitmap fonts

BitmapFontFiles RenderBitmapFont(const DemoFace& face, bool bold, bool polish) {
  constexpr int kAtlasWidth = 512;
  // Two rows more than the line, which leaves room for the outline above and below the glyphs.
  const int cell_h = face.LineHeight() + 2;
  struct Cell {
    int x = 0, y = 0, w = 0;
    bool present = false;
  };
  std::array<Cell, 256> cells{};
  std::array<char32_t, 256> code{};
  // Lay the cells out row by row.
  int x = 0, y = 0;
  for (int b = 32; b < 256; ++b) {
    const char32_t cp = code_pages::CodePoint(polish, static_cast<unsigned>(b));
    // Skips bytes without a character, and those from 0x7F to 0x9F that map below 0x100, where
    // only control characters lie.
    if (cp == 0xFFFD || (b >= 0x7F && b < 0xA0 && cp < 0x100)) continue;
    code[b] = cp;
    const int w = face.Advance(cp) + 1;
    if (x + w > kAtlasWidth) {
      x = 0;
      y += cell_h;
    }
    cells[b] = {x, y, w, true};
    x += w;
  }
  const int atlas_h = y + cell_h;
  // Pixel classes: 0 is background, 1 the glyph's body and 2 its outline.
  std::vector<std::uint8_t> classes(static_cast<std::size_t>(kAtlasWidth) * atlas_h, 0);
  auto at = [&](int px, int py) -> std::uint8_t& { return classes[static_cast<std::size_t>(py) * kAtlasWidth + px]; };
  for (int b = 0; b < 256; ++b) {
    const Cell& cell = cells[b];
    if (!cell.present || code[b] == U' ') continue;
    const DemoFace::Glyph g = face.Render(code[b]);
    // Body: the glyph's pixels covered at least half, one column and one row
    // in from the cell's corner so that the outline fits around them.
    std::vector<std::uint8_t> body(static_cast<std::size_t>(cell.w) * cell_h, 0);
    for (int gy = 0; gy < g.height; ++gy) {
      for (int gx = 0; gx < g.width; ++gx) {
        // 112 of 255 is about 44 percent coverage.
        if (g.coverage[static_cast<std::size_t>(gy) * g.width + gx] < 112) continue;
        const int cx = 1 + g.x0 + gx, cy = 1 + face.Ascent() + g.y0 + gy;
        if (cx >= 0 && cx < cell.w && cy >= 0 && cy < cell_h) body[static_cast<std::size_t>(cy) * cell.w + cx] = 1;
      }
    }
    for (int cy = 0; cy < cell_h; ++cy) {
      for (int cx = 0; cx < cell.w; ++cx) {
        // The outline is every empty pixel with a body pixel among its eight neighbours. It is
        // looked up in body, not in the classes being written, so it cannot grow from itself.
        // Staying inside the cell keeps it off the neighbouring glyphs.
        std::uint8_t k = body[static_cast<std::size_t>(cy) * cell.w + cx];
        if (k == 0) {
          for (int dy = -1; dy <= 1 && k == 0; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = cx + dx, ny = cy + dy;
              if (nx >= 0 && nx < cell.w && ny >= 0 && ny < cell_h &&
                  body[static_cast<std::size_t>(ny) * cell.w + nx]) {
                k = 2;
                break;
              }
            }
          }
        }
        at(cell.x + cx, cell.y + cy) = k;
      }
    }
  }
  BitmapFontFiles files;
  // 8 header bytes and 256 records of 8 bytes, each with the left, top, right and bottom of a
  // cell. The record of byte 65 starts at 8 + 8 * 65 = 528.
  files.metrics.assign(2056, 0);
  PutLE16(files.metrics, 0, static_cast<unsigned>(cell_h));
  PutLE16(files.metrics, 4, bold ? 1 : 0);
  // Control bytes take the space's cell, the other bytes without a glyph
  // the question mark's.
  for (int b = 0; b < 256; ++b) {
    const Cell& cell = cells[b].present ? cells[b] : cells[b < 32 ? ' ' : '?'];
    PutLE16(files.metrics, 8 + 8 * static_cast<std::size_t>(b), static_cast<unsigned>(cell.x));
    PutLE16(files.metrics, 10 + 8 * static_cast<std::size_t>(b), static_cast<unsigned>(cell.y));
    PutLE16(files.metrics, 12 + 8 * static_cast<std::size_t>(b), static_cast<unsigned>(cell.x + cell.w));
    PutLE16(files.metrics, 14 + 8 * static_cast<std::size_t>(b), static_cast<unsigned>(cell.y + cell_h));
  }
  files.kerning.assign(65536, 0);
  for (int f = 32; f < 256; ++f) {
    if (!cells[f].present) continue;
    for (int s = 32; s < 256; ++s) {
      if (!cells[s].present) continue;
      // Kept as a signed byte, so -3 is stored as 253. Pairs without kerning keep the zero from
      // the initial fill.
      const int k = face.Kerning(code[f], code[s]);
      if (k != 0)
        files.kerning[static_cast<std::size_t>(f) * 255 + s] = static_cast<std::uint8_t>(std::clamp(k, -127, 127));
    }
  }
  files.atlas = IndexedTiff(kAtlasWidth, atlas_h, 4, classes, true, 16);
  return files;
}

// ---------------------------------------------------------------------------
// Palettes

namespace {

struct Box {
  std::vector<std::pair<Rgb, std::uint32_t>> colours;  // colour, pixel count
  int Range(int shift) const {
    int lo = 255, hi = 0;
    for (const auto& [c, n] : colours) {
      lo = std::min(lo, Channel(c, shift));
      hi = std::max(hi, Channel(c, shift));
    }
    return hi - lo;
  }
  std::uint64_t Weight() const {
    std::uint64_t w = 0;
    for (const auto& [c, n] : colours) w += n;
    return w;
  }
};

// Weighted by pixel count, so frequent colours pull the result. The box must not be empty, or this
// divides by zero; the cuts in Quantize leave at least one colour on each side.
Rgb Average(const Box& box) {
  double r = 0, g = 0, b = 0, n = 0;
  for (const auto& [c, count] : box.colours) {
    r += Channel(c, 16) * static_cast<double>(count);
    g += Channel(c, 8) * static_cast<double>(count);
    b += Channel(c, 0) * static_cast<double>(count);
    n += count;
  }
  return RgbOf(static_cast<int>(std::lround(r / n)), static_cast<int>(std::lround(g / n)),
               static_cast<int>(std::lround(b / n)));
}

}  // namespace

IndexedPictures Quantize(const std::vector<const Picture*>& pictures) {
  std::map<Rgb, std::uint32_t> histogram;
  for (const Picture* p : pictures) {
    for (int y = 0; y < p->height(); ++y) {
      for (int x = 0; x < p->width(); ++x) {
        if (p->Opaque(x, y)) ++histogram[p->At(x, y)];
      }
    }
  }
  std::vector<Rgb> palette;
  // 255 colours and not 256, because index 0 is taken by transparency. Up to that number the
  // colours are kept exactly.
  if (histogram.size() <= 255) {
    for (const auto& [c, n] : histogram) palette.push_back(c);
  } else {
    // Median cut: split the box with the widest channel (weighted by its
    // pixels) at the weighted median, until there are 255 boxes.
    std::vector<Box> boxes(1);
    boxes[0].colours.assign(histogram.begin(), histogram.end());
    // Each box's best split: its score and channel, kept up to date.
    struct Split {
      double score = 0;
      int shift = 16;
    };
    auto split_of = [](const Box& box) {
      Split best;
      if (box.colours.size() < 2) return best;
      // The square root damps the pixel count: range 100 with 400 pixels scores 2000, range 60
      // with 2500 pixels scores 3000 and is split first.
      const double weight = std::sqrt(static_cast<double>(box.Weight()));
      for (const int shift : {16, 8, 0}) {
        const double score = box.Range(shift) * weight;
        if (score > best.score) best = {score, shift};
      }
      return best;
    };
    std::vector<Split> splits = {split_of(boxes[0])};
    while (boxes.size() < 255) {
      // boxes.size() stands for "none found". It remains when no box has two distinct colours
      // left, and the loop then ends early.
      std::size_t best = boxes.size();
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (splits[i].score > 0 && (best == boxes.size() || splits[i].score > splits[best].score)) best = i;
      }
      if (best == boxes.size()) break;
      const int shift = splits[best].shift;
      Box& box = boxes[best];
      std::stable_sort(box.colours.begin(), box.colours.end(), [&](const auto& a, const auto& b) {
        return Channel(a.first, shift) < Channel(b.first, shift);
      });
      const std::uint64_t half = box.Weight() / 2;
      std::uint64_t seen = 0;
      std::size_t cut = 1;
      // Stops before the last colour, so both halves keep at least one. With counts 5, 1, 1, 1
      // half is 4, the first colour already reaches it and the cut falls at 1.
      for (std::size_t i = 0; i + 1 < box.colours.size(); ++i) {
        seen += box.colours[i].second;
        cut = i + 1;
        if (seen >= half) break;
      }
      Box second;
      second.colours.assign(box.colours.begin() + static_cast<std::ptrdiff_t>(cut), box.colours.end());
      box.colours.resize(cut);
      // Has to come before the push_back on boxes, which may move the elements and leave the
      // reference box dangling.
      splits[best] = split_of(box);
      splits.push_back(split_of(second));
      boxes.push_back(std::move(second));
    }
    for (const Box& box : boxes) palette.push_back(Average(box));
  }
  IndexedPictures out;
  out.palette.assign(768, 0);
  // Colour i goes to entry i + 1; entry 0 stays zero for transparent pixels.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    out.palette[3 * (i + 1)] = static_cast<std::uint8_t>(Channel(palette[i], 16));
    out.palette[3 * (i + 1) + 1] = static_cast<std::uint8_t>(Channel(palette[i], 8));
    out.palette[3 * (i + 1) + 2] = static_cast<std::uint8_t>(Channel(palette[i], 0));
  }
  std::map<Rgb, std::uint8_t> nearest;
  // Matching runs once per distinct colour, not per pixel. The distance weighs green most and blue
  // least, and a tie keeps the lower entry. Exactly kept colours find themselves at distance 0.
  for (const auto& [c, n] : histogram) {
    int best = 0;
    long best_d = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const long dr = Channel(c, 16) - Channel(palette[i], 16), dg = Channel(c, 8) - Channel(palette[i], 8),
                 db = Channel(c, 0) - Channel(palette[i], 0);
      const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (best_d < 0 || d < best_d) {
        best_d = d;
        best = static_cast<int>(i);
      }
    }
    nearest[c] = static_cast<std::uint8_t>(best + 1);
  }
  for (const Picture* p : pictures) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(p->width()) * p->height(), 0);
    for (int y = 0; y < p->height(); ++y) {
      for (int x = 0; x < p->width(); ++x) {
        if (p->Opaque(x, y)) indices[static_cast<std::size_t>(y) * p->width() + x] = nearest[p->At(x, y)];
      }
    }
    out.indices.push_back(std::move(indices));
  }
  return out;
}

ArchiveSpriteFixture PictureSprite(const std::string& name, const std::vector<SpriteAnimPictures>& anims,
                                   std::uint32_t type) {
  std::vector<const Picture*> all;
  for (const SpriteAnimPictures& a : anims) {
    for (const Picture& p : a.pictures) all.push_back(&p);
  }
  const IndexedPictures indexed = Quantize(all);
  ArchiveSpriteFixture sprite{name, type, {}, 1};
  // Runs through the indices in the order in which the pictures were gathered above, so both loops
  // have to visit them alike.
  std::size_t next = 0;
  for (const SpriteAnimPictures& a : anims) {
    std::vector<std::vector<std::uint8_t>> frames;
    const int w = a.pictures.empty() ? 1 : a.pictures[0].width();
    const int h = a.pictures.empty() ? 1 : a.pictures[0].height();
    for (std::size_t i = 0; i < a.pictures.size(); ++i) {
      const std::vector<std::uint8_t>& idx = indexed.indices[next++];
      std::vector<std::uint8_t> pairs;
      pairs.reserve(idx.size() * 2);
      for (std::size_t k = 0; k < idx.size(); ++k) {
        // Position k is turned into x and y with the first picture's size, so all pictures of an
        // animation must share it. Each pixel becomes its index followed by 255 or 0 for opacity.
        const bool opaque = a.pictures[i].Opaque(static_cast<int>(k) % w, static_cast<int>(k) / w);
        pairs.push_back(idx[k]);
        pairs.push_back(opaque ? 255 : 0);
      }
      frames.push_back(std::move(pairs));
    }
    ArchiveAnimFixture anim(a.name, w, h, std::move(frames));
    anim.directions = static_cast<std::uint8_t>(a.directions);
    // Frames per direction: 24 pictures in 8 directions give 3. directions must not be zero, and a
    // remainder would be dropped.
    anim.frames = static_cast<std::uint16_t>(anim.unique.size() / static_cast<std::size_t>(a.directions));
    anim.hotspot_x = 0;
    anim.hotspot_y = 0;
    sprite.animations.push_back(std::move(anim));
  }
  sprite.palette_rgb.push_back(indexed.palette);
  return sprite;
}

std::vector<std::uint8_t> PictureTga(const Picture& picture) {
  const IndexedPictures indexed = Quantize({&picture});
  const int w = picture.width(), h = picture.height();
  std::vector<std::uint8_t> b = {0, 1, 9, 0, 0, 0, 1, 24, 0, 0, 0, 0};
  auto put16 = [&b](int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put16(w);
  put16(h);
  b.push_back(8);
  b.push_back(0);  // the first row stored is the bottom one
  // TGA stores its colour map as blue, green, red, hence the reversed order.
  for (int i = 0; i < 256; ++i) {
    b.push_back(indexed.palette[3 * i + 2]);
    b.push_back(indexed.palette[3 * i + 1]);
    b.push_back(indexed.palette[3 * i]);
  }
  const std::vector<std::uint8_t>& px = indexed.indices[0];
  // Run-length packets within each row, bottom row first.
  for (int y = h - 1; y >= 0; --y) {
    const std::uint8_t* row = px.data() + static_cast<std::size_t>(y) * w;
    int x = 0;
    while (x < w) {
      // Runs stay within their row and stop at 128, because the packet byte holds the length minus
      // one in seven bits.
      int run = 1;
      while (x + run < w && run < 128 && row[x + run] == row[x]) ++run;
      if (run >= 2) {
        b.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
        b.push_back(row[x]);
        x += run;
        continue;
      }
      // A raw packet ends where two equal pixels begin, so that they can form a run. The row 5 5 5
      // 7 8 8 becomes 0x82 5, then 0x00 7, then 0x81 8.
      int raw = 1;
      while (x + raw < w && raw < 128 && (x + raw + 1 >= w || row[x + raw] != row[x + raw + 1])) ++raw;
      b.push_back(static_cast<std::uint8_t>(raw - 1));
      b.insert(b.end(), row + x, row + x + raw);
      x += raw;
    }
  }
  return b;
}

}  // namespace vux::testsupport
