// Every run-length kernel against a plain per-pixel reference, for frames
// inside the target, half outside each edge, in the corners, clipped inside
// and wholly outside. Targets are vectors of exactly their size, so under
// AddressSanitizer any write outside them fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/blit.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/renderer_ops.h"

#include "kernel_switches.h"

namespace {

namespace pp = vux::ui::pixel_primitives;
using vux::blit::DepthKind;
using vux::blit::FrameLayout;

// The target is a little larger than the 9 x 7 frames, so a frame fits whole and a shift of a few
// pixels cuts it. Half-resolution kernels treat the same buffer as a 26 x 22 area.
constexpr int kW = 13;
constexpr int kH = 11;

// A frame as a grid (-1 transparent) with both run-length encodings built
// beside it: runs of at most 4 pixels, a no-op 0 byte at the start of every
// other row, and for every pixel whether it starts or ends its run and where
// its index byte lies.
struct TestFrame {
  int w = 0, h = 0;
  // Palette indices 0 to 255 in row order, or -1 for transparent. The references read this grid,
  // while the kernels get the encodings below.
  std::vector<int> px;
  std::vector<bool> edge;
  // Offset of the pixel's byte in indexed, and of its step in ramp, which runs parallel to it. It
  // stays 0 for a transparent pixel and means nothing there.
  std::vector<std::size_t> at;
  // The same runs in three forms: control bytes with index bytes after opaque runs, control bytes
  // alone, and one ramp step for each byte of indexed.
  std::vector<std::uint8_t> indexed, shape, ramp;
};

// Fills the grid first and derives the encodings from it, so the two cannot disagree. The result
// depends on the arguments alone: the same seed gives the same frame in each test.
TestFrame MakeFrame(int w, int h, std::uint32_t seed) {
  TestFrame f;
  f.w = w;
  f.h = h;
  f.px.assign(static_cast<std::size_t>(w * h), -1);
  f.edge.assign(f.px.size(), false);
  f.at.assign(f.px.size(), 0);
  for (auto& v : f.px) {
    seed = seed * 1103515245u + 12345u;
    // Bits 16 and 17 choose transparency, about one pixel in four, and bits 8 to 15 give the
    // index, so the four blend classes of 64 indices all can occur.
    v = ((seed >> 16) % 4 == 0) ? -1 : static_cast<int>((seed >> 8) & 0xFF);
  }
  for (int r = 0; r < h; ++r) {
    if (r % 2 == 0) {
      f.indexed.push_back(0);
      f.shape.push_back(0);
    }
    int c = 0;
    while (c < w) {
      // A run grows while the opacity stays the same, up to 4 pixels, and never crosses a row end.
      // Six opaque pixels in a row become runs of 4 and 2, which makes pixels 0, 3, 4 and 5 edges.
      const bool opaque = f.px[static_cast<std::size_t>(r * w + c)] >= 0;
      int n = 1;
      while (c + n < w && n < 4 && (f.px[static_cast<std::size_t>(r * w + c + n)] >= 0) == opaque) ++n;
      if (opaque) {
        f.indexed.push_back(static_cast<std::uint8_t>(n));
        f.shape.push_back(static_cast<std::uint8_t>(n));
        for (int k = 0; k < n; ++k) {
          const auto i = static_cast<std::size_t>(r * w + c + k);
          // A run of one pixel is both its start and its end, and counts as an edge.
          f.edge[i] = k == 0 || k == n - 1;
          // Taken before the push, so it is the offset at which this pixel's index byte is about
          // to land.
          f.at[i] = f.indexed.size();
          f.indexed.push_back(static_cast<std::uint8_t>(f.px[i]));
        }
      } else {
        // A gap is its length negated in a signed byte, with no data after it: 3 transparent
        // pixels are 0xFD.
        f.indexed.push_back(static_cast<std::uint8_t>(-n));
        f.shape.push_back(static_cast<std::uint8_t>(-n));
      }
      c += n;
    }
  }
  // Steps from 0 to 22. Control bytes get one too, so that a single offset serves both indexed and
  // ramp.
  for (std::size_t i = 0; i < f.indexed.size(); ++i) f.ramp.push_back(static_cast<std::uint8_t>((i * 7) % 23));
  return f;
}

// The mask clears the lowest bit of each 5-bit channel, so the shift cannot carry a bit into the
// channel below. White, 0x7FFF, halves to 0x3DEF; the quarter mask clears two bits a channel and
// gives 0x1CE7.
std::uint16_t RefHalf(std::uint16_t c) { return static_cast<std::uint16_t>((c & 0x7BDE) >> 1); }
std::uint16_t RefQuarter(std::uint16_t c) { return static_cast<std::uint16_t>((c & 0x739C) >> 2); }

// The low six bits of the index pick the colour and the top two pick its weight: full, three
// quarters, half or one quarter. Index 200 is colour 8 at one quarter, so over white with a black
// entry it gives 0x3DEF + 0x1CE7 = 0x5AD6.
std::uint16_t RefBlend(int index, std::uint16_t dst, const std::vector<std::uint16_t>& pal) {
  const std::uint16_t p = pal[static_cast<std::size_t>(index % 64)];
  if (index < 64) return p;
  if (index < 128) return static_cast<std::uint16_t>(RefHalf(p) + RefQuarter(p) + RefQuarter(dst));
  if (index < 192) return static_cast<std::uint16_t>(RefHalf(p) + RefHalf(dst));
  return static_cast<std::uint16_t>(RefQuarter(p) + RefHalf(dst) + RefQuarter(dst));
}

// One copy of each target a kernel may write. A scene word holds depth in its high half and colour
// in its low half. Comparing the whole struct also catches a kernel that writes into a buffer it
// has no business with.
struct Buffers {
  std::vector<std::uint32_t> scene;
  std::vector<std::uint16_t> surface;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> light;
  bool operator==(const Buffers&) const = default;
};

Buffers Initial() {
  Buffers b;
  // Depths below, at and above the 880 and 900 the kernels draw with, so depth tests both pass and
  // fail. The cycle of 6 against a width of 13 moves the pattern by one column from row to row.
  static const std::uint32_t kDepths[] = {0, 100, 884, 892, 900, 0xFFFF};
  for (int i = 0; i < kW * kH; ++i) {
    b.scene.push_back(kDepths[i % 6] << 16 | static_cast<std::uint32_t>((i * 2654435761u) >> 17));
    b.surface.push_back(static_cast<std::uint16_t>(i * 40503u));
    b.bytes.push_back(static_cast<std::uint8_t>(i * 37));
    b.light.push_back(static_cast<std::uint8_t>(i % 5));
  }
  return b;
}

// Calls fn(column, row, destination index, run edge) for every frame pixel the
// reference draws; `all` includes transparent pixels (plain byte images).
struct Where {
  // True when neither the clip nor the target cuts the frame. Several kernels are expected to draw
  // an uncut frame differently, so their references need to know.
  bool whole = false;
};
// Walks the frame, not the target. The placement's x and y are where the clip's top-left pixel
// lands, not the frame's: with x 3 and a clip from column 2 to 6, columns 2 to 5 land at 3 to 6.
// The returned flag is worked out from the placement alone, before the callback runs.
Where ForEachDrawn(const TestFrame& f, const pp::Placement& p, bool half, bool all,
                   const std::function<void(int, int, std::size_t, bool)>& fn) {
  const int lw = half ? 2 * kW : kW;
  const int lh = half ? 2 * kH : kH;
  Where where;
  where.whole = p.clip_left <= 0 && p.clip_top <= 0 && p.clip_right >= f.w && p.clip_bottom >= f.h &&
                p.x - p.clip_left >= 0 && p.y - p.clip_top >= 0 && p.x - p.clip_left + f.w <= lw &&
                p.y - p.clip_top + f.h <= lh;
  // Clips may reach outside the frame, so they are cut to it here, while positions still count
  // from the uncut clip. A clip starting at -3 and placed at 1 puts frame column 0 at 1 + 0 + 3 =
  // 4.
  for (int r = std::max(p.clip_top, 0); r < std::min(p.clip_bottom, f.h); ++r) {
    for (int c = std::max(p.clip_left, 0); c < std::min(p.clip_right, f.w); ++c) {
      const auto i = static_cast<std::size_t>(r * f.w + c);
      if (!all && f.px[i] < 0) continue;
      const int x = p.x + c - p.clip_left;
      const int y = p.y + r - p.clip_top;
      if (x < 0 || y < 0 || x >= lw || y >= lh) continue;
      // Half resolution keeps the pixels whose full-scale position is even in both directions. For
      // a frame at x 3, column 0 falls on 3 and is dropped, and column 1 falls on 4 and is drawn
      // at 2.
      if (half && ((x & 1) != 0 || (y & 1) != 0)) continue;
      fn(c, r, static_cast<std::size_t>((half ? y / 2 : y) * kW + (half ? x / 2 : x)), f.edge[i]);
    }
  }
  return where;
}

// Depth of one frame row, found by stepping from the top. A plain frame goes down 8 a row above
// its base row and up 16 from there on: at depth 900 and base -2 it starts from 916, and rows 0 to
// 3 get 908, 900, 916 and 932. Type 12 rises 16 on each row and reaches the given depth on the
// last one, so 7 rows run from 804 to 900.
std::uint16_t RefRowDepth(DepthKind kind, std::uint32_t depth, int base_row, int height, int row, bool odd_start) {
  std::uint32_t d = depth + ((kind == DepthKind::kPlain && odd_start) ? 8u : 0u);
  d = kind == DepthKind::kType12 ? d - 16u * static_cast<std::uint32_t>(height)
                                 : d - 8u * static_cast<std::uint32_t>(base_row);
  // Adding -8 as an unsigned value wraps and so subtracts 8; the cast on return keeps the low 16
  // bits.
  for (int i = 0; i <= row; ++i) d += (kind == DepthKind::kType12 || base_row + i >= 0) ? 16u : static_cast<std::uint32_t>(-8);
  return static_cast<std::uint16_t>(d);
}

// A kernel under test beside its per-pixel model. Both start from equal buffers and must leave
// equal buffers; half tells the tests to place frames on the doubled area.
struct Kernel {
  std::string name;
  bool half;
  std::function<void(vux::ui::Renderer&, Buffers&, const TestFrame&, const pp::Placement&)> run;
  std::function<void(Buffers&, const TestFrame&, const pp::Placement&)> reference;
};

// Each step of the factor 0x0421 raises the three 5-bit channels by one, and the second term keeps
// entries with the same grey apart, so all 256 differ. Entry 33 is 2 x 0x0421 + 1 = 0x0843. It is
// returned by value: a pointer taken from the temporary lasts until the end of the call it is
// passed to.
std::vector<std::uint16_t> Palette() {
  std::vector<std::uint16_t> pal(256);
  for (int i = 0; i < 256; ++i) pal[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(0x0421 * (i % 31) + i / 31);
  return pal;
}

// The fields are data, row pitch, width and height, with the pitch counted in elements. Here the
// rows are packed, so pitch and width are equal.
pp::Target32 T32(Buffers& b) { return {b.scene.data(), kW, kW, kH}; }
pp::Target16 T16(Buffers& b) { return {b.surface.data(), kW, kW, kH}; }
pp::Target8 T8(Buffers& b) { return {b.bytes.data(), kW, kW, kH}; }

// Models the four depth kinds at both resolutions. The lambdas capture by value because the
// returned Kernel outlives this call.
Kernel DepthKernel(DepthKind kind, bool half, int base_row) {
  const std::string name = "Depth kind " + std::to_string(static_cast<int>(kind)) + (half ? " half" : "") +
                           " base " + std::to_string(base_row);
  auto run = [=](vux::ui::Renderer& r, Buffers& b, const TestFrame& f, const pp::Placement& p) {
    // The light buffer is reached through the renderer, not an argument, so it is lent before the
    // draw and copied back for the comparison.
    r.light = b.light;
    pp::DepthFromContext(r, T32(b), f.indexed.data(), Palette().data(), p, 900, base_row, kind, half);
    b.light = r.light;
  };
  auto reference = [=](Buffers& b, const TestFrame& f, const pp::Placement& p) {
    const auto pal = Palette();
    // The first full-scale row decides this: a plain half-resolution frame starting on an odd row
    // is drawn 8 deeper.
    const bool odd = half && ((p.y - p.clip_top) & 1) != 0;
    bool whole = false;
    // A first pass that draws nothing, because the pass below needs the flag from its first pixel
    // on.
    whole = ForEachDrawn(f, p, half, false, [](int, int, std::size_t, bool) {}).whole;
    ForEachDrawn(f, p, half, false, [&](int c, int row, std::size_t i, bool edge) {
      const int index = f.px[static_cast<std::size_t>(row * f.w + c)];
      const std::uint16_t rd = RefRowDepth(kind, 900, base_row, f.h, row, odd);
      const std::uint32_t stored = b.scene[i] >> 16;
      // Equal depths pass. A pixel that fails is left alone, except that an uncut full-size
      // keyline frame writes 0x7FFF with depth 0 at the ends of its runs.
      if (rd < stored) {
        if (kind == DepthKind::kKeyline && whole && !half && edge) b.scene[i] = 0x7FFF;
        return;
      }
      std::uint32_t written = rd;
      if (kind == DepthKind::kPlain || kind == DepthKind::kType12) {
        // At full size a translucent pixel, index 64 and up, blends its colour but leaves the
        // stored depth in place.
        if (!half && index >= 64) written = stored;
        // At half size a plain frame writes its depth just where the pixel is opaque and its row
        // lies above the base row; elsewhere the old depth stays.
        if (half && kind == DepthKind::kPlain && !(index < 64 && base_row + row < 0)) written = stored;
      }
      b.scene[i] = written << 16 | RefBlend(index, static_cast<std::uint16_t>(b.scene[i]), pal);
      // Lit frames also mark the light buffer, for pixels that passed the depth test alone: 4 at
      // the ends of runs in an uncut full-size frame, 2 otherwise.
      if (kind == DepthKind::kLit) b.light[i] = (whole && !half && edge) ? 4 : 2;
    });
  };
  return {name, half, run, reference};
}

// The four ramp kernels take a depth per pixel from the ramp bytes instead of one per row. Ghost
// and half pick exactly one of the calls.
Kernel RampKernel(bool ghost, bool half, float scale) {
  const std::string name = std::string("Ramp") + (ghost ? " ghost" : "") + (half ? " half" : "");
  auto run = [=](vux::ui::Renderer& r, Buffers& b, const TestFrame& f, const pp::Placement& p) {
    const auto pal = Palette();
    if (ghost && half) pp::DepthRampGhostZoomOut32(r, T32(b), f.indexed.data(), f.ramp.data(), pal.data(), p, 880, scale);
    if (ghost && !half) pp::DepthRampGhost32(r, T32(b), f.indexed.data(), f.ramp.data(), pal.data(), p, 880, scale);
    if (!ghost && half) pp::DepthRampZoomOut32(r, T32(b), f.indexed.data(), f.ramp.data(), pal.data(), p, 880, scale);
    if (!ghost && !half) pp::DepthRamp32(r, T32(b), f.indexed.data(), f.ramp.data(), pal.data(), p, 880, scale);
  };
  auto reference = [=](Buffers& b, const TestFrame& f, const pp::Placement& p) {
    const auto pal = Palette();
    const bool whole = ForEachDrawn(f, p, half, false, [](int, int, std::size_t, bool) {}).whole;
    ForEachDrawn(f, p, half, false, [&](int c, int row, std::size_t i, bool) {
      const auto at = f.at[static_cast<std::size_t>(row * f.w + c)];
      // A cut frame is expected to draw one ramp step further than a whole one, and the fraction
      // is dropped. Ramp 5 at scale 1.5 gives 887.5, stored as 887, when whole, and 889 when cut.
      const double z = (f.ramp[at] + (whole ? 0.0 : 1.0)) * scale + 880.0;
      const auto depth = static_cast<long long>(std::trunc(z));
      if (depth < static_cast<long long>(b.scene[i] >> 16)) return;
      const std::uint16_t p16 = pal[f.indexed[at]];
      // The ghost form mixes half of the scene colour with half of the frame's; the plain one
      // replaces it.
      const std::uint16_t colour =
          ghost ? static_cast<std::uint16_t>(RefHalf(static_cast<std::uint16_t>(b.scene[i])) + RefHalf(p16)) : p16;
      b.scene[i] = static_cast<std::uint32_t>(depth & 0xFFFF) << 16 | colour;
    });
  };
  return {name, half, run, reference};
}

// The table the edge tests run through. A kernel added here is covered at each placement by both
// the default and the portable test, and by the check that it draws at all.
std::vector<Kernel> Kernels() {
  std::vector<Kernel> k;
  k.push_back({"Ui16", false,
               [](vux::ui::Renderer&, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 pp::Ui16(T16(b), f.indexed.data(), Palette().data(), p);
               },
               [](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 ForEachDrawn(f, p, false, false, [&](int c, int r, std::size_t i, bool) {
                   b.surface[i] = Palette()[static_cast<std::size_t>(f.px[static_cast<std::size_t>(r * f.w + c)])];
                 });
               }});
  k.push_back({"Ui32", false,
               [](vux::ui::Renderer&, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 pp::Ui32(T32(b), f.indexed.data(), Palette().data(), p);
               },
               [](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 ForEachDrawn(f, p, false, false, [&](int c, int r, std::size_t i, bool) {
                   // Interface drawing does no depth test and writes 0xFFFF as the depth of the
                   // pixels it covers.
                   b.scene[i] = 0xFFFF0000u | Palette()[static_cast<std::size_t>(f.px[static_cast<std::size_t>(r * f.w + c)])];
                 });
               }});
  // The decoded frame, made from the run bytes the kernel is handed.
  auto decoded = [](const TestFrame& f) {
    vux::blit::DecodedFrame d;
    vux::blit::DecodeFrame(f.indexed.data(), f.w, f.h, d);
    return d;
  };
  // The decoded form must match the run-byte form, so it borrows that reference. The index counts
  // back from the size before the push: 2 - 2 = 0 is Ui16 here, and 3 - 2 = 1 is Ui32 below. An
  // entry inserted among these four would shift both.
  k.push_back({"Ui16 decoded", false,
               [decoded](vux::ui::Renderer&, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 pp::Ui16(T16(b), decoded(f), Palette().data(), p);
               },
               k[k.size() - 2].reference});
  k.push_back({"Ui32 decoded", false,
               [decoded](vux::ui::Renderer&, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 pp::Ui32(T32(b), decoded(f), Palette().data(), p);
               },
               k[k.size() - 2].reference});
  k.push_back({"Translucent16", false,
               [](vux::ui::Renderer& r, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 pp::Translucent16(r, T16(b), f.indexed.data(), Palette().data(), p);
               },
               [](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 ForEachDrawn(f, p, false, false, [&](int c, int r, std::size_t i, bool) {
                   b.surface[i] = RefBlend(f.px[static_cast<std::size_t>(r * f.w + c)], b.surface[i], Palette());
                 });
               }});
  k.push_back({"Translucent32", false,
               [](vux::ui::Renderer& r, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 pp::Translucent32(r, T32(b), f.indexed.data(), Palette().data(), p);
               },
               [](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 ForEachDrawn(f, p, false, false, [&](int c, int r, std::size_t i, bool) {
                   // The blend takes the colour half of the old word; the depth half is replaced
                   // by 0xFFFF.
                   b.scene[i] = 0xFFFF0000u | RefBlend(f.px[static_cast<std::size_t>(r * f.w + c)],
                                                       static_cast<std::uint16_t>(b.scene[i]), Palette());
                 });
               }});
  k.push_back({"Type2", false,
               [](vux::ui::Renderer&, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 pp::Type2(T32(b), f.indexed.data(), Palette().data(), p);
               },
               [](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 const bool whole = ForEachDrawn(f, p, false, false, [](int, int, std::size_t, bool) {}).whole;
                 ForEachDrawn(f, p, false, false, [&](int c, int r, std::size_t i, bool) {
                   const std::uint16_t colour = Palette()[static_cast<std::size_t>(f.px[static_cast<std::size_t>(r * f.w + c)])];
                   // An uncut frame keeps the stored depth, while a cut one writes 0xFFFF, so the
                   // same frame leaves different words once an edge touches it.
                   b.scene[i] = (whole ? (b.scene[i] & 0xFFFF0000u) : 0xFFFF0000u) | colour;
                 });
               }});
  for (bool half : {false, true}) {
    // Base -2 puts the turn from falling to rising depth inside the frame, at row 2. Base 3 below
    // has rising rows throughout, which leaves the falling branch out.
    for (DepthKind kind : {DepthKind::kPlain, DepthKind::kKeyline, DepthKind::kType12, DepthKind::kLit})
      k.push_back(DepthKernel(kind, half, -2));
    k.push_back(DepthKernel(DepthKind::kPlain, half, 3));
    // The two scales have opposite signs, so one set of ramps moves up from depth 880 and the
    // other down from it.
    k.push_back(RampKernel(false, half, 1.5f));
    k.push_back(RampKernel(true, half, -0.25f));
    k.push_back({std::string("Shadow") + (half ? " half" : ""), half,
                 [half](vux::ui::Renderer& r, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                   if (half) pp::ShadowZoomOut32(r, T32(b), f.shape.data(), p, 900);
                   else pp::Shadow32(r, T32(b), f.shape.data(), p, 900);
                 },
                 [half](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                   ForEachDrawn(f, p, half, false, [&](int, int r, std::size_t i, bool) {
                     // The last row has depth 900 and each row above it 16 less, so the top row of
                     // 7 is at 804. Equal depths pass, as in the other depth kernels.
                     const auto z = static_cast<std::uint16_t>(900 + 16 * (r + 1 - f.h));
                     if (z < (b.scene[i] >> 16)) return;
                     // Shadow darkens what is there: the old colour is halved and no frame colour
                     // is used, which is why shape bytes are enough.
                     b.scene[i] = static_cast<std::uint32_t>(z) << 16 | ((b.scene[i] & 0x7BDE & 0xFFFE) >> 1);
                   });
                 }});
    k.push_back({std::string("RleToBytes") + (half ? " half" : ""), half,
                 [half](vux::ui::Renderer&, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                   if (half) pp::RleToBytes8ZoomOut(T8(b), f.indexed.data(), p);
                   else pp::RleToBytes8(T8(b), f.indexed.data(), p);
                 },
                 [half](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                   ForEachDrawn(f, p, half, false, [&](int c, int r, std::size_t i, bool) {
                     // The index less 24 is kept if it beats the stored byte: index 30 writes 6
                     // over anything lower, and indices up to 24 change nothing.
                     const int v = f.px[static_cast<std::size_t>(r * f.w + c)] - 24;
                     if (v > b.bytes[i]) b.bytes[i] = static_cast<std::uint8_t>(v);
                   });
                 }});
  }
  k.push_back({"RleClear", false,
               [](vux::ui::Renderer&, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 // Given shape bytes and a byte target, this is expected to set the covered bytes
                 // to zero, whatever its name suggests.
                 pp::RleCopy32(T8(b), f.shape.data(), p.x, p.y, f.w, f.h,
                               {p.clip_left, p.clip_top, p.clip_right, p.clip_bottom});
               },
               [](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 ForEachDrawn(f, p, false, false, [&](int, int, std::size_t i, bool) { b.bytes[i] = 0; });
               }});
  k.push_back({"MaxBytes", false,
               [](vux::ui::Renderer&, Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 std::vector<std::uint8_t> plain;
                 // This kernel takes plain bytes and knows no transparency. A -1 becomes 255 and
                 // wins over any stored byte, so the reference asks for all pixels.
                 for (int v : f.px) plain.push_back(static_cast<std::uint8_t>(v));
                 pp::MaxBytes8(T8(b), plain.data(), p);
               },
               [](Buffers& b, const TestFrame& f, const pp::Placement& p) {
                 ForEachDrawn(f, p, false, true, [&](int c, int r, std::size_t i, bool) {
                   b.bytes[i] = std::max(b.bytes[i], static_cast<std::uint8_t>(f.px[static_cast<std::size_t>(r * f.w + c)]));
                 });
               }});
  return k;
}

// Placements of a 9 x 7 frame on a target `lw` x `lh` (full-scale).
std::vector<std::pair<std::string, pp::Placement>> Placements(int lw, int lh) {
  // A placement is x, y, width, height and then the clip's left, top, right and bottom. The caller
  // passes the doubled size for half-resolution kernels, so the edge cases fall on the same edges
  // at either scale.
  const int w = 9, h = 7;
  auto at = [&](int x, int y) { return pp::Placement{x, y, w, h, 0, 0, w, h}; };
  // For the clip placed off the left, column c lands at c - 4, so columns 4 to 7 show at 0 to 3.
  // The empty clip and the frame wholly outside must leave the buffers as they were.
  return {
      {"inside", at(2, 2)},
      {"half outside left", at(-4, 2)},
      {"half outside right", at(lw - 4, 2)},
      {"half outside top", at(2, -3)},
      {"half outside bottom", at(2, lh - 3)},
      {"top-left corner", at(-5, -4)},
      {"bottom-right corner", at(lw - 3, lh - 2)},
      {"clip inside the frame", {3, 3, w, h, 2, 1, 6, 5}},
      {"clip larger than the frame", {1, 1, w, h, -3, -2, w + 4, h + 3}},
      {"clip inside, placed off the left", {-3, 4, w, h, 1, 2, 8, 6}},
      {"empty clip", {2, 2, w, h, 5, 3, 5, 6}},
      {"wholly outside", at(lw + 1, 2)},
      {"odd position", at(3, 5)},
  };
}

TEST(BlitKernels, MatchTheReferenceAtEveryEdge) {
  const TestFrame frame = MakeFrame(9, 7, 77);
  std::string error;
  // Returning the full size shows that the rows consume every byte. A frame encoded wrongly would
  // make the kernel results below meaningless.
  ASSERT_EQ(vux::blit::ValidateFrame(frame.indexed, 9, 7, FrameLayout::kIndexed, error), frame.indexed.size()) << error;
  ASSERT_EQ(vux::blit::ValidateFrame(frame.shape, 9, 7, FrameLayout::kShapeOnly, error), frame.shape.size()) << error;
  vux::ui::Renderer r;
  r.width = kW;
  r.height = kH;
  // The kernels take their blend masks from these words, so they have to agree with the 0x7BDE and
  // 0x739C written into the references.
  r.words = vux::renderer_ops::PixelWordsFor(true);
  for (const Kernel& kernel : Kernels()) {
    for (const auto& [where, placement] : Placements(kernel.half ? 2 * kW : kW, kernel.half ? 2 * kH : kH)) {
      Buffers got = Initial();
      Buffers want = got;
      // Exact-size copies of the frame, so that reading past one is caught too.
      TestFrame exact = frame;
      // The kernel and the reference work on separate copies of one starting state, so a pixel
      // missed by the kernel shows as plainly as one drawn wrongly.
      kernel.run(r, got, exact, placement);
      kernel.reference(want, frame, placement);
      EXPECT_TRUE(got == want) << kernel.name << ", " << where;
    }
  }
}

// Runs the body with the wide kernels switched off, then restores the switch.
class PortableKernels {
 public:
  // The switch is global to the kernels, so the old setting is remembered instead of assumed to be
  // on.
  PortableKernels() : was_(vux::blit::wide::Enabled()) { vux::blit::wide::SetEnabled(false); }
  // As a destructor this also runs when an ASSERT leaves the test early, so later tests get the
  // setting back.
  ~PortableKernels() { vux::blit::wide::SetEnabled(was_); }

 private:
  bool was_;
};

TEST(BlitKernels, PortableKernelsMatchTheReferenceAtEveryEdge) {
  const PortableKernels portable;
  // Checks that the switch took effect, as the wide kernels would otherwise be tested twice.
  ASSERT_FALSE(vux::blit::wide::Enabled());
  const TestFrame frame = MakeFrame(9, 7, 77);
  vux::ui::Renderer r;
  r.width = kW;
  r.height = kH;
  r.words = vux::renderer_ops::PixelWordsFor(true);
  for (const Kernel& kernel : Kernels()) {
    for (const auto& [where, placement] : Placements(kernel.half ? 2 * kW : kW, kernel.half ? 2 * kH : kH)) {
      Buffers got = Initial();
      Buffers want = got;
      kernel.run(r, got, frame, placement);
      kernel.reference(want, frame, placement);
      EXPECT_TRUE(got == want) << kernel.name << ", " << where;
    }
  }
}

// A frame wider than the wide kernels' windows of 64 and 128 columns, with
// runs of up to 127 pixels (the longest a control byte holds) and no-op 0
// bytes, drawn by both kinds of kernel at placements that cut it on every
// side; the two must agree word for word.
std::vector<std::uint8_t> LongRunFrame(int w, int h, FrameLayout layout, std::uint32_t seed) {
  std::vector<std::uint8_t> out;
  for (int row = 0; row < h; ++row) {
    int x = 0;
    // Even rows start opaque and odd ones with a gap, and runs alternate from there, so both kinds
    // meet the left edge.
    bool opaque = row % 2 == 0;
    while (x < w) {
      seed = seed * 1103515245u + 12345u;
      // About one run in four may reach 127 pixels, the largest positive signed byte; the rest
      // stop at 40. The run is then cut to what is left of the row.
      const int longest = (seed >> 28) < 4 ? 127 : 40;
      const int n = std::min(w - x, 1 + static_cast<int>((seed >> 12) % static_cast<std::uint32_t>(longest)));
      if ((seed >> 8) % 7 == 0) out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(opaque ? n : -n));
      // The seed moves once a run whatever the layout, so an indexed and a shape frame made from
      // the same seed have the same runs.
      if (opaque && layout == FrameLayout::kIndexed)
        for (int k = 0; k < n; ++k) out.push_back(static_cast<std::uint8_t>((seed >> (k % 16)) * 31 + k));
      x += n;
      opaque = !opaque;
    }
  }
  return out;
}

void ExpectWideMatchesPortable(const int kFw) {
  // The target is 260 wide, so a 300-wide frame is also cut by its right edge.
  constexpr int kFh = 6, kTw = 260, kTh = 9;
  const auto indexed = LongRunFrame(kFw, kFh, FrameLayout::kIndexed, 5);
  const auto shape = LongRunFrame(kFw, kFh, FrameLayout::kShapeOnly, 5);
  std::string error;
  ASSERT_EQ(vux::blit::ValidateFrame(indexed, kFw, kFh, FrameLayout::kIndexed, error), indexed.size()) << error;
  ASSERT_EQ(vux::blit::ValidateFrame(shape, kFw, kFh, FrameLayout::kShapeOnly, error), shape.size()) << error;
  const std::vector<std::uint16_t> pal = Palette();
  const auto masks = vux::blit::MakeMasks(0x7BDE, 0x739C);
  vux::blit::DecodedFrame decoded;
  vux::blit::DecodeFrame(indexed.data(), kFw, kFh, decoded);
  // The draws take all three targets and use the ones they need. Their lambdas refer to the locals
  // above and must not leave this function.
  struct Draw {
    std::string name;
    std::function<void(std::vector<std::uint32_t>&, std::vector<std::uint16_t>&, std::vector<std::uint8_t>&,
                       const vux::blit::RleRect&)>
        run;
  };
  std::vector<Draw> draws = {
      {"Ui16", [&](auto&, auto& s, auto&, const auto& r) { vux::blit::Ui(s.data(), indexed.data(), pal.data(), r); }},
      {"Ui32", [&](auto& d, auto&, auto&, const auto& r) { vux::blit::Ui(d.data(), indexed.data(), pal.data(), r); }},
      {"Ui16 decoded", [&](auto&, auto& s, auto&, const auto& r) { vux::blit::Ui(s.data(), decoded, pal.data(), r); }},
      {"Ui32 decoded", [&](auto& d, auto&, auto&, const auto& r) { vux::blit::Ui(d.data(), decoded, pal.data(), r); }},
      {"Translucent16",
       [&](auto&, auto& s, auto&, const auto& r) { vux::blit::Translucent(s.data(), indexed.data(), pal.data(), r, masks); }},
      {"Translucent32",
       [&](auto& d, auto&, auto&, const auto& r) { vux::blit::Translucent(d.data(), indexed.data(), pal.data(), r, masks); }},
      {"Shadow", [&](auto& d, auto&, auto&, const auto& r) { vux::blit::Shadow(d.data(), shape.data(), r, 900, masks, false); }},
  };
  for (DepthKind kind : {DepthKind::kPlain, DepthKind::kKeyline, DepthKind::kType12, DepthKind::kLit}) {
    for (int base_row : {-3, 2}) {
      draws.push_back({"Depth kind " + std::to_string(static_cast<int>(kind)) + " base " + std::to_string(base_row),
                       [&, kind, base_row](auto& d, auto&, auto& light, const auto& r) {
                         vux::blit::Depth(d.data(), indexed.data(), pal.data(), r, 900, base_row, masks, kind, false,
                                          0x7FFF, light.data(), kTw);
                       }});
    }
  }
  // The rectangles are pitch, x, y, width, height and the clip's four sides. The 64 and 128 column
  // clips fill whole windows, and the odd cut starts at column 63, the last of the first window.
  const struct {
    const char* name;
    vux::blit::RleRect rect;
  } placements[] = {
      {"whole", {kTw, 0, 1, kFw, kFh, 0, 0, kFw, kFh}},  // 300 wide: cut by the target's right edge
      {"whole, further right", {kTw, 130, 3, kFw, kFh, 0, 0, kFw, kFh}},
      {"64 wide", {kTw, 3, 0, kFw, kFh, 10, 0, 74, kFh}},
      {"128 wide", {kTw, 5, 2, kFw, kFh, 1, 0, 129, kFh}},
      {"100 wide from column 150", {kTw, 7, 1, kFw, kFh, 150, 1, 250, 5}},
      {"off the left", {kTw, -70, 3, kFw, kFh, 0, 0, kFw, kFh}},
      {"odd cut", {kTw, 33, 0, kFw, kFh, 63, 2, 200, kFh}},
  };
  for (const Draw& draw : draws) {
    for (const auto& [where, placed] : placements) {
      vux::blit::RleRect rect = placed;
      // Narrow frames leave some of these clips without a column, such as the one from 150 on a
      // frame 100 wide; those are skipped, since the check for a change below would fail on them.
      if (!vux::blit::ClipRle(rect, kTw, kTh)) continue;
      // Slot 0 is the portable result, slot 1 the result under the current setting, and slot 2 the
      // untouched start both are copied from.
      std::vector<std::uint32_t> scene[3];
      std::vector<std::uint16_t> surface[3];
      std::vector<std::uint8_t> light[3];
      for (int i = 0; i < kTw * kTh; ++i) {
        // Depths of 200, 500, 800, 1100 and 1400 lie on both sides of the 900 drawn with, so the
        // depth test goes both ways within a run.
        scene[2].push_back(static_cast<std::uint32_t>(((i * 7) % 5) * 300 + 200) << 16 | static_cast<std::uint32_t>(i * 40503u) >> 17);
        surface[2].push_back(static_cast<std::uint16_t>(i * 2654435761u >> 16));
        light[2].push_back(static_cast<std::uint8_t>(i % 3));
      }
      for (int wide = 0; wide < 2; ++wide) {
        scene[wide] = scene[2];
        surface[wide] = surface[2];
        light[wide] = light[2];
        const bool was = vux::blit::wide::Enabled();
        // The second pass keeps the setting as it was, so where the wide kernels are already off
        // both passes run the same code.
        if (wide == 0) vux::blit::wide::SetEnabled(false);
        draw.run(scene[wide], surface[wide], light[wide], rect);
        vux::blit::wide::SetEnabled(was);
      }
      EXPECT_TRUE(scene[0] == scene[1] && surface[0] == surface[1] && light[0] == light[1]) << draw.name << ", " << where;
      // Two draws that do nothing would agree as well, so each must have changed the scene or the
      // surface.
      EXPECT_FALSE(scene[0] == scene[2] && surface[0] == surface[2]) << draw.name << " drew nothing, " << where;
    }
  }
}

TEST(BlitKernels, WideAndPortableKernelsAgreeOnLongRuns) {
  ExpectWideMatchesPortable(300);  // rows cut into bands
  ExpectWideMatchesPortable(100);  // a whole row spans two windows
}

TEST(BlitKernels, WideKernelsWithoutBytePermutesAgreeOnLongRuns) {
  vux::blit::wide::SetBytePermutes(false);
  ExpectWideMatchesPortable(300);
  ExpectWideMatchesPortable(100);
  ExpectWideMatchesPortable(40);  // one window
  // Reached even after a fatal failure in a helper call, because an ASSERT there returns from the
  // helper and not from this test.
  vux::blit::wide::SetBytePermutes(true);
}

// A decoded frame draws exactly what its run bytes draw, wide or portable, for
// frames of one, two and five windows of 64 columns cut at every offset
// within a window, so each clip edge falls at each lane.
TEST(BlitKernels, DecodedFramesDrawAsTheirRuns) {
  constexpr int kTw = 260, kTh = 9;
  const std::vector<std::uint16_t> pal = Palette();
  for (const int fw : {40, 100, 300}) {
    const int fh = 6;
    const auto frame = LongRunFrame(fw, fh, FrameLayout::kIndexed, 11);
    vux::blit::DecodedFrame decoded;
    vux::blit::DecodeFrame(frame.data(), fw, fh, decoded);
    // The cut moves in steps of 3 from 0 to 63. On the first rectangle it moves the left clip by
    // the full amount and the right one by half; on the second it slides the frame from x -50 to
    // 13, so the target's edge does the cutting.
    for (int cut = 0; cut < 64; cut += 3) {
      for (const auto& placed : {vux::blit::RleRect{kTw, 2, 1, fw, fh, cut, 1, fw - cut / 2, fh},
                                 vux::blit::RleRect{kTw, cut - 50, 0, fw, fh, 0, 0, fw, fh}}) {
        vux::blit::RleRect rect = placed;
        // On the 40-wide frame the clip closes up: at cut 27 it runs from 27 to 40 - 13 = 27, with
        // nothing to draw.
        if (!vux::blit::ClipRle(rect, kTw, kTh)) continue;
        for (const bool wide : {false, true}) {
          const bool was = vux::blit::wide::Enabled();
          if (!wide) vux::blit::wide::SetEnabled(false);
          // Both buffers start from the same filler, so a pixel that just one of the two forms
          // writes shows as a difference unless its value equals the filler.
          std::vector<std::uint32_t> runs(kTw * kTh, 7), from_decoded = runs;
          std::vector<std::uint16_t> runs16(kTw * kTh, 7), from_decoded16 = runs16;
          vux::blit::Ui(runs.data(), frame.data(), pal.data(), rect);
          vux::blit::Ui(from_decoded.data(), decoded, pal.data(), rect);
          vux::blit::Ui(runs16.data(), frame.data(), pal.data(), rect);
          vux::blit::Ui(from_decoded16.data(), decoded, pal.data(), rect);
          vux::blit::wide::SetEnabled(was);
          EXPECT_TRUE(runs == from_decoded && runs16 == from_decoded16)
              << "width " << fw << ", cut " << cut << ", x " << placed.x << (wide ? ", wide" : ", portable");
        }
      }
    }
  }
}

// The portable opaque kernels keep a two-pixel table per palette once a
// palette has been drawn long enough; it must follow the palette's colours,
// not where they are: a palette changed in place, another palette and the
// first again all draw as the scalar kernels do, from run bytes and decoded.
TEST(BlitKernels, PortableOpaqueKernelsFollowThePaletteFromDrawToDraw) {
  const PortableKernels portable;
  // The guard above restores the wide switch alone, so this one is saved and put back by hand.
  const bool was_avx2 = vux::blit::avx2::Enabled();
  constexpr int kFw = 300, kFh = 40;
  const auto frame = LongRunFrame(kFw, kFh, FrameLayout::kIndexed, 21);
  vux::blit::DecodedFrame decoded;
  vux::blit::DecodeFrame(frame.data(), kFw, kFh, decoded);
  std::vector<std::uint16_t> pal = Palette();
  std::vector<std::uint16_t> other = pal;
  for (auto& c : other) c = static_cast<std::uint16_t>(c * 3 + 1);
  // Enough draws of one palette for the table to pay, then the changes.
  std::vector<std::string> steps(40, "same palette");
  // The order matters: the changes come after 40 draws with one palette, and the final repeat
  // draws the first palette twice running after the other one.
  steps.insert(steps.end(), {"entry 0 changed in place", "every entry changed in place", "another palette",
                             "the first palette again", "the first palette again"});
  // Points into the palette's own buffer. The edits in place keep this address while the colours
  // change, so a table remembered by address alone would draw stale colours.
  const std::uint16_t* current = pal.data();
  const vux::blit::RleRect rect{kFw, 0, 0, kFw, kFh, 0, 0, kFw, kFh};
  for (const std::string& step : steps) {
    if (step == "entry 0 changed in place") pal[0] ^= 0x5555;
    if (step == "every entry changed in place")
      for (auto& c : pal) c = static_cast<std::uint16_t>(c ^ 0x0F0F);
    if (step == "another palette") current = other.data();
    if (step == "the first palette again") current = pal.data();
    std::vector<std::vector<std::uint32_t>> by_form;
    // Results are stored as scalar runs, scalar decoded, AVX2 runs, AVX2 decoded. Entries 2 and 3
    // are therefore the AVX2 results, and both are held against entry 0.
    for (const bool avx2 : {false, true}) {
      vux::blit::avx2::SetEnabled(avx2);
      std::vector<std::uint32_t> runs(kFw * kFh, 7), from_decoded = runs;
      vux::blit::Ui(runs.data(), frame.data(), current, rect);
      vux::blit::Ui(from_decoded.data(), decoded, current, rect);
      by_form.push_back(runs);
      by_form.push_back(from_decoded);
    }
    vux::blit::avx2::SetEnabled(was_avx2);
    EXPECT_TRUE(by_form[2] == by_form[0]) << "run bytes, " << step;
    EXPECT_TRUE(by_form[3] == by_form[0]) << "decoded, " << step;
  }
}

TEST(BlitKernels, ReferenceSeesEveryKernelDraw) {
  // Guards the table above: every kernel changes something when the frame is
  // inside, so an equal result is not two no-ops.
  const TestFrame frame = MakeFrame(9, 7, 77);
  vux::ui::Renderer r;
  r.width = kW;
  r.height = kH;
  r.words = vux::renderer_ops::PixelWordsFor(true);
  for (const Kernel& kernel : Kernels()) {
    Buffers got = Initial();
    kernel.run(r, got, frame, {2, 2, 9, 7, 0, 0, 9, 7});
    EXPECT_FALSE(got == Initial()) << kernel.name;
  }
}

TEST(BlitBlend, TranslucencyClasses) {
  // Entries are looked up by the low six bits of the index, so 64 are enough: 200, 130 and 70 read
  // entries 8, 2 and 6, which are all black at first.
  std::vector<std::uint16_t> pal(64, 0);
  const auto masks = vux::blit::MakeMasks(0x7BDE, 0x739C);
  EXPECT_EQ(vux::blit::Blend(200, 0x7FFF, pal.data(), masks), 0x5AD6);  // three quarters white
  // Half of white alone, 0x3DEF. The line below leaves a quarter of it, 0x1CE7.
  EXPECT_EQ(vux::blit::Blend(130, 0x7FFF, pal.data(), masks), 0x3DEF);
  EXPECT_EQ(vux::blit::Blend(70, 0x7FFF, pal.data(), masks), 0x1CE7);
  pal[6] = 0x1234;
  // An index under 64 is opaque, so the white behind it leaves no trace.
  EXPECT_EQ(vux::blit::Blend(6, 0x7FFF, pal.data(), masks), 0x1234);
}

TEST(BlitValidate, RefusesFramesThatDoNotFit) {
  // A length of 0 marks a frame that must be refused, and the message is compared just for those.
  struct Case {
    std::vector<std::uint8_t> bytes;
    int width, height;
    FrameLayout layout;
    std::size_t length;
    const char* error;
  };
  // In the first case 2 is a run with indices 1 and 2, and 0xFE a gap of 2, which fills width 4
  // with 4 bytes. 0xFB is a gap of 5 and overruns it. The bytes 2, 1 promise two indices and hold
  // one, and 16385 is refused as a size although the data is short too.
  const std::vector<Case> cases = {
      {{2, 1, 2, 0xFE}, 4, 1, FrameLayout::kIndexed, 4, ""},
      {{0, 0, 0xFC}, 4, 1, FrameLayout::kIndexed, 3, ""},
      {{2, 0xFE}, 4, 1, FrameLayout::kShapeOnly, 2, ""},
      {{3, 1, 2, 3, 0xFE}, 4, 1, FrameLayout::kIndexed, 0, "frame row 0 runs past the width 4"},
      {{0xFB}, 4, 1, FrameLayout::kIndexed, 0, "frame row 0 runs past the width 4"},
      {{2, 1}, 4, 1, FrameLayout::kIndexed, 0, "frame row 0 runs past the data"},
      {{0xFC}, 4, 2, FrameLayout::kIndexed, 0, "frame row 1 runs past the data"},
      {{}, 0, 1, FrameLayout::kIndexed, 0, "frame size out of range"},
      {{0xFC}, 4, 16385, FrameLayout::kIndexed, 0, "frame size out of range"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(vux::blit::ValidateFrame(c.bytes, c.width, c.height, c.layout, error), c.length) << c.error;
    if (c.length == 0) {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(BlitKernels, FrameClippedAtTheTopStillDecodesTheRowsAbove) {
  // Row 0 is wide opaque, row 1 one pixel: drawing rows 1.. only must find row 1's data.
  const std::vector<std::uint8_t> frame = {3, 10, 11, 12, 1, 20, 0xFE};
  const std::vector<std::uint16_t> pal = Palette();
  std::vector<std::uint16_t> dst(6, 0);
  // The clip starts at row 1, so that row lands on the first target row. Its data begins after the
  // 4 bytes of row 0, which the kernel must step over without drawing. The third word of the row
  // is a gap and the second target row has no frame row left.
  pp::Ui16({dst.data(), 3, 3, 2}, frame.data(), pal.data(), {0, 0, 3, 2, 0, 1, 3, 2});
  EXPECT_EQ(dst[0], pal[20]);
  EXPECT_EQ(dst[1], 0);
  EXPECT_EQ(dst[3], 0);
}

TEST(BlitWater, FoamLevelsAndMarkedWords) {
  const std::vector<std::uint32_t> src = {0x00027FFF, 0x00020000, 0x0000421F, 0x00010000, 0x00047C00, 0x00003DEF};
  const std::vector<std::uint8_t> mask = {4, 4, 2, 4, 9, 0};
  // A filler that appears in no expected word, so words copied unchanged can be told from words
  // not written.
  std::vector<std::uint32_t> dst(6, 0xDEADBEEF);
  vux::ui::Renderer r;
  r.words = vux::renderer_ops::PixelWordsFor(true);
  pp::WaterFullRes(r, {dst.data(), 6, 6, 1}, src.data(), mask.data(), 6, 1, 0, 0, 0, 0, 6, 1);
  EXPECT_EQ(dst[0], 0x0002FFFFu);  // level 4 is white whatever the colour
  EXPECT_EQ(dst[1], 0x0002FFFFu);
  // Level 2 halves the colour and adds half of white: 0x421F becomes 0x210F, and with 0x3DEF that
  // makes 0x5EFE.
  EXPECT_EQ(dst[2], 0x00000000u | static_cast<std::uint16_t>(((0x421F & 0x7BDE & 0xFFFE) >> 1) + 0x3DEF));
  EXPECT_EQ(dst[3], 0x00010000u);  // bit 16 set: the mask is ignored
  EXPECT_EQ(dst[4], 0x00047C00u);  // unknown level: unchanged
  EXPECT_EQ(dst[5], 0x00003DEFu);
}

// The foam rule word by word, to hold the wide forms of a row against.
std::uint32_t FoamWord(std::uint32_t h, std::uint8_t level, const vux::renderer_ops::PixelWords& w) {
  // A word with bit 16 set passes through untouched, whatever its level.
  if ((h & 0x10000u) != 0) return h;
  const std::uint32_t c = h & 0xFFFFu;
  const std::uint32_t q = (c >> 2) & (w.quarter_mask >> 2);
  const std::uint32_t f = (c & w.half_mask & 0xFFFEu) >> 1;
  // Level 0 and levels above 4 keep this value, so the colour comes back as it was.
  std::uint32_t foam = c;
  if (level == 1) foam = f + q + w.quarter_white;
  if (level == 2) foam = f + w.half_white;
  if (level == 3) foam = q + w.three_quarter_white;
  if (level == 4) foam = 0xFFFF;
  // Bit 16 is known to be clear by now, so this mask keeps the rest of the high half and the sum
  // is held to 16 bits.
  return (h & 0xFFFE0000u) | (foam & 0xFFFFu);
}

TEST(BlitWater, FoamRowsOfEveryLengthAndRowsMovedOntoThemselves) {
  vux::ui::Renderer r;
  // These words are for the other pixel format, so the rule is checked with masks and whites
  // different from those in the test above.
  r.words = vux::renderer_ops::PixelWordsFor(false);
  std::uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // Lengths around the 16 and 8 words of a step, with every level and
  // marked words mixed in.
  for (const int n : {1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 128}) {
    std::vector<std::uint32_t> src(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      src[static_cast<std::size_t>(i)] = next();
      // Levels 0 to 6: the four foam levels along with 0, 5 and 6, which leave the colour alone.
      mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(next() >> 24) % 7;
    }
    // One guard word on each side of the row; the target starts at the second word, so a step that
    // writes too far at either end changes a guard.
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(n) + 2, 0xDEADBEEF);
    pp::WaterFullRes(r, {dst.data() + 1, n, n, 1}, src.data(), mask.data(), n, 1, 0, 0, 0, 0, n, 1);
    EXPECT_EQ(dst.front(), 0xDEADBEEFu) << n;
    EXPECT_EQ(dst.back(), 0xDEADBEEFu) << n;
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(dst[static_cast<std::size_t>(i) + 1],
                FoamWord(src[static_cast<std::size_t>(i)], mask[static_cast<std::size_t>(i)], r.words))
          << "length " << n << " word " << i;
  }
  // A row moved right within its own buffer reads each word before it is
  // overwritten, as a word-by-word copy from the right would not: the words
  // come out as foamed from the row as it was.
  for (const int shift : {1, 3, 16}) {
    const int n = 40;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(n + shift));
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(n + shift));
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = next();
      mask[i] = static_cast<std::uint8_t>(next() >> 24) % 6;
    }
    const std::vector<std::uint32_t> before = buffer;
    std::vector<std::uint32_t> want(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
      // Word by word from the left: a word already written is read again.
      const std::uint32_t h = j >= shift ? want[static_cast<std::size_t>(j - shift)] : before[static_cast<std::size_t>(j)];
      // At shift 3, output word 0 is written where source word 3 lies, so word 3 is foamed from a
      // word already foamed. The expected row therefore builds on its own earlier entries, and
      // before supplies just the first 3 words.
      want[static_cast<std::size_t>(j)] = FoamWord(h, mask[static_cast<std::size_t>(j)], r.words);
    }
    const int width = n + shift;
    // Source and target are the same buffer with the copy starting at column shift, so the ranges
    // overlap by n - shift words, 37 at shift 3.
    pp::WaterFullRes(r, {buffer.data(), width, width, 1}, buffer.data(), mask.data(), width, 1, 0, 0, shift, 0, n, 1);
    for (int j = 0; j < n; ++j)
      ASSERT_EQ(buffer[static_cast<std::size_t>(j + shift)], want[static_cast<std::size_t>(j)]) << "shift " << shift << " word " << j;
  }
}

TEST(BlitWater, ClipsToBothBuffersAtBothResolutions) {
  // A 5 x 4 source copied half off every edge of a 4 x 3 target (the full-
  // resolution copy reads coordinates as 16-bit values, so its source starts
  // inside; the half-resolution one starts left of the source).
  std::vector<std::uint32_t> src(20);
  // Numbered from 1, so 0 in the target means not written. The values are also too small to set
  // bit 16.
  for (std::uint32_t i = 0; i < 20; ++i) src[i] = i + 1;
  vux::ui::Renderer r;
  r.words = vux::renderer_ops::PixelWordsFor(true);
  for (bool half : {false, true}) {
    for (int dx : {-3, -1, 0, 2, 3}) {
      for (int dy : {-2, 0, 2}) {
        std::vector<std::uint32_t> dst(12, 0);
        const pp::Target32 t{dst.data(), 4, 4, 3};
        if (half) {
          // The half-size target is 2 x 1 with a pitch of 4, so it covers the first two words of
          // the buffer and the other ten must stay 0.
          pp::WaterHalfRes(r, {dst.data(), 4, 2, 1}, src.data(), nullptr, 5, 4, -1, 0, dx, dy, 6, 4);
        } else {
          pp::WaterFullRes(r, t, src.data(), nullptr, 5, 4, 1, 0, dx, dy, 6, 4);
        }
        for (int y = 0; y < 3; ++y) {
          for (int x = 0; x < 4; ++x) {
            std::uint32_t want = 0;
            if (!half) {
              const int sx = 1 + x - dx, sy = y - dy;
              // Both ranges count. With dx 2, target column 1 maps to source column 0, which
              // exists but lies before the copy's start; and the copy is 6 wide from column 1, so
              // the source ends first.
              if (sx >= 0 && sx < 5 && sy >= 0 && sy < 4 && x - dx >= 0 && x - dx < 6) want = src[static_cast<std::size_t>(sy * 5 + sx)];
            } else if (x < 2 && y < 1) {
              // The offset is halved by a shift that rounds down, so -3 becomes -2, and each
              // target pixel moves two source pixels. At dx -3 and dy -2, target word 0 has j 4
              // and i 2, which is source column 3 of row 2, value 14.
              const int j = 2 * (x - (dx >> 1)), i = 2 * (y - (dy >> 1));
              const int sx = -1 + j, sy = i;
              if (j >= 0 && i >= 0 && j < 6 && i < 4 && sx >= 0 && sx < 5 && sy < 4)
                want = src[static_cast<std::size_t>(sy * 5 + sx)];
            }
            EXPECT_EQ(dst[static_cast<std::size_t>(y * 4 + x)], want) << half << " " << dx << "," << dy << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(BlitBitmap, KeyedMaskedAndClipped) {
  const std::vector<std::uint8_t> src = {0, 1, 2, 3, 4, 5};  // 3 x 2
  std::vector<std::uint16_t> pal(256);
  for (int i = 0; i < 256; ++i) pal[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(0x100 + i);
  std::vector<std::uint32_t> scene(8, 0x00070000);  // 4 x 2
  // Placed at column 2 of row 1, just source pixels 0 and 1 fall on the target. Pixel 0 is index 0
  // and is left out, pixel 1 is written through the mask, and the depth 7 stays in the high half.
  pp::Bitmap8KeyedMasked32({scene.data(), 4, 4, 2}, {src.data(), 3, 2}, pal.data(), 0, 0, 2, 1, 3, 2, 0x0F0F);
  EXPECT_EQ(scene, (std::vector<std::uint32_t>{0x70000, 0x70000, 0x70000, 0x70000, 0x70000, 0x70000, 0x70000,
                                               0x70000 | (0x101 & 0x0F0F)}));
  std::vector<std::uint32_t> opaque(8, 0x00070000);
  // Starts at source column 1 and target column -1. Column 1 falls off the left, column 2 lands at
  // 0, and a third column would lie past the source.
  pp::Bitmap8Opaque32({opaque.data(), 4, 4, 2}, {src.data(), 3, 2}, pal.data(), 1, 0, -1, 0, 3, 2);
  EXPECT_EQ(opaque[0], 0x70000u | 0x102);  // source column 2 lands at 0; column 1 is cut
  EXPECT_EQ(opaque[4], 0x70000u | 0x105);
  std::vector<std::uint16_t> surface(4, 9);  // 2 x 2
  // The target is 2 wide, so the third source column is cut; index 0 leaves the first word at 9.
  pp::Bitmap8Keyed16({surface.data(), 2, 2, 2}, {src.data(), 3, 2}, pal.data(), 0, 0, 0, 3, 2);
  EXPECT_EQ(surface, (std::vector<std::uint16_t>{9, 0x101, 0x103, 0x104}));
}

}  // namespace
