// Every form of the full-resolution run-length kernels (AVX-512, AVX2 and
// scalar, whichever this processor runs) against a plain per-pixel loop, over
// frame widths 1 to 130, run shapes from single pixels to the longest run a
// control byte holds, and clips that cut each side at every lane offset.
// Frames and targets are vectors of exactly their size, so under
// AddressSanitizer a read or write outside them fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/blit.h"

#include "kernel_switches.h"

namespace {

using vux::blit::DepthKind;
using vux::blit::FrameLayout;
using vux::blit::RleRect;

// Run shapes: the longest run of each kind, and whether rows start with a
// no-op 0 byte now and then.
struct Shape {
  const char* name;
  int longest_opaque, longest_gap;
};
constexpr Shape kShapes[] = {
    {"single pixels", 1, 1}, {"short runs", 5, 3}, {"runs about a step", 17, 9}, {"long runs", 127, 40},
    {"solid rows", 127, 0},
};

// A frame as a grid (-1 transparent) with its run-length encodings.
struct Frame {
  int w = 0, h = 0;
  std::vector<int> px;
  std::vector<std::uint8_t> indexed, shape;
};

Frame MakeFrame(int w, int h, const Shape& s, std::uint32_t seed) {
  Frame f{w, h, std::vector<int>(static_cast<std::size_t>(w * h), -1), {}, {}};
  auto next = [&seed](int limit) {
    seed = seed * 1103515245u + 12345u;
    return 1 + static_cast<int>((seed >> 12) % static_cast<std::uint32_t>(limit));
  };
  for (int row = 0; row < h; ++row) {
    bool opaque = s.longest_gap == 0 || next(2) == 1;
    int x = 0;
    while (x < w) {
      if (next(5) == 1) {
        f.indexed.push_back(0);
        f.shape.push_back(0);
      }
      const int n = std::min(w - x, next(opaque ? s.longest_opaque : s.longest_gap));
      f.indexed.push_back(static_cast<std::uint8_t>(opaque ? n : -n));
      f.shape.push_back(static_cast<std::uint8_t>(opaque ? n : -n));
      for (int k = 0; opaque && k < n; ++k) {
        const int index = static_cast<int>((seed >> (k % 13)) * 2654435761u >> 24);
        f.px[static_cast<std::size_t>(row * w + x + k)] = index;
        f.indexed.push_back(static_cast<std::uint8_t>(index));
      }
      x += n;
      opaque = s.longest_gap == 0 || !opaque;
    }
  }
  return f;
}

std::uint16_t PlainBlend(int index, std::uint16_t dst, const std::vector<std::uint16_t>& pal) {
  const std::uint16_t p = pal[static_cast<std::size_t>(index & 63)];
  const auto half = [](std::uint16_t c) { return static_cast<std::uint16_t>((c & 0x7BDE) >> 1); };
  const auto quarter = [](std::uint16_t c) { return static_cast<std::uint16_t>((c & 0x739C) >> 2); };
  switch (index >> 6) {
    case 0: return p;
    case 1: return static_cast<std::uint16_t>(half(p) + quarter(p) + quarter(dst));
    case 2: return static_cast<std::uint16_t>(half(p) + half(dst));
    default: return static_cast<std::uint16_t>(quarter(p) + half(dst) + quarter(dst));
  }
}

// Calls fn(destination element, index, frame row) for every covered pixel of
// the clipped rectangle.
template <class T, class Fn>
void PlainDraw(std::vector<T>& dst, const Frame& f, const RleRect& r, Fn&& fn) {
  for (int row = r.clip_top; row < r.clip_bottom; ++row)
    for (int col = r.clip_left; col < r.clip_right; ++col) {
      const int index = f.px[static_cast<std::size_t>(row * f.w + col)];
      if (index < 0) continue;
      const auto at = static_cast<std::size_t>((r.y + row - r.clip_top) * r.pitch + r.x + col - r.clip_left);
      fn(dst.at(at), index, row);
    }
}

struct Targets {
  std::vector<std::uint32_t> scene;
  std::vector<std::uint16_t> surface;
  bool operator==(const Targets&) const = default;
};

struct Kernel {
  std::string name;
  std::function<void(Targets&, const Frame&, const vux::blit::DecodedFrame&, const RleRect&)> run, plain;
};

constexpr std::uint32_t kDepth = 900;

std::vector<Kernel> Kernels(const std::vector<std::uint16_t>& pal) {
  const auto masks = vux::blit::MakeMasks(0x7BDE, 0x739C);
  std::vector<Kernel> k;
  auto opaque32 = [&pal](Targets& t, const Frame& f, const vux::blit::DecodedFrame&, const RleRect& r) {
    PlainDraw(t.scene, f, r, [&](std::uint32_t& d, int i, int) { d = 0xFFFF0000u | pal[static_cast<std::size_t>(i)]; });
  };
  auto opaque16 = [&pal](Targets& t, const Frame& f, const vux::blit::DecodedFrame&, const RleRect& r) {
    PlainDraw(t.surface, f, r, [&](std::uint16_t& d, int i, int) { d = pal[static_cast<std::size_t>(i)]; });
  };
  k.push_back({"Ui32", [&pal](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                 vux::blit::Ui(t.scene.data(), f.indexed.data(), pal.data(), r);
               }, opaque32});
  k.push_back({"Ui32 decoded", [&pal](Targets& t, const Frame&, const auto& d, const RleRect& r) {
                 vux::blit::Ui(t.scene.data(), d, pal.data(), r);
               }, opaque32});
  k.push_back({"Ui16", [&pal](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                 vux::blit::Ui(t.surface.data(), f.indexed.data(), pal.data(), r);
               }, opaque16});
  k.push_back({"Ui16 decoded", [&pal](Targets& t, const Frame&, const auto& d, const RleRect& r) {
                 vux::blit::Ui(t.surface.data(), d, pal.data(), r);
               }, opaque16});
  k.push_back({"Translucent32",
               [&pal, masks](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                 vux::blit::Translucent(t.scene.data(), f.indexed.data(), pal.data(), r, masks);
               },
               [&pal](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                 PlainDraw(t.scene, f, r, [&](std::uint32_t& d, int i, int) {
                   d = 0xFFFF0000u | PlainBlend(i, static_cast<std::uint16_t>(d), pal);
                 });
               }});
  k.push_back({"Translucent16",
               [&pal, masks](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                 vux::blit::Translucent(t.surface.data(), f.indexed.data(), pal.data(), r, masks);
               },
               [&pal](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                 PlainDraw(t.surface, f, r, [&](std::uint16_t& d, int i, int) { d = PlainBlend(i, d, pal); });
               }});
  k.push_back({"Shadow",
               [masks](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                 vux::blit::Shadow(t.scene.data(), f.shape.data(), r, kDepth, masks, false);
               },
               [](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                 PlainDraw(t.scene, f, r, [&](std::uint32_t& d, int, int row) {
                   const auto z = static_cast<std::uint16_t>(kDepth + 16u * static_cast<std::uint32_t>(row + 1 - f.h));
                   if (z >= (d >> 16)) d = std::uint32_t{z} << 16 | ((d & 0x7BDE & 0xFFFE) >> 1);
                 });
               }});
  // Kind 0 steps the row depth by -8 above base row 0 and +16 below it; kind 2
  // starts 16 per frame row below the depth and steps +16.
  for (const auto& depth_case : {std::pair{DepthKind::kPlain, -2}, std::pair{DepthKind::kPlain, 1},
                                 std::pair{DepthKind::kType12, 0}}) {
    const DepthKind kind = depth_case.first;
    const int base_row = depth_case.second;
    k.push_back({"Depth kind " + std::to_string(static_cast<int>(kind)) + " base " + std::to_string(base_row),
                 [&pal, masks, kind, base_row](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                   vux::blit::Depth(t.scene.data(), f.indexed.data(), pal.data(), r, kDepth, base_row, masks, kind,
                                    false, 0x7FFF, nullptr, 0);
                 },
                 [&pal, kind, base_row](Targets& t, const Frame& f, const auto&, const RleRect& r) {
                   std::vector<std::uint32_t> row_depth;
                   std::uint32_t step_depth = kDepth - 8u * static_cast<std::uint32_t>(base_row);
                   for (int row = 0; row < f.h; ++row) {
                     step_depth += base_row + row >= 0 ? 16u : static_cast<std::uint32_t>(-8);
                     row_depth.push_back(kind == DepthKind::kType12
                                             ? (kDepth - 16u * static_cast<std::uint32_t>(f.h - row - 1)) & 0xFFFF
                                             : step_depth & 0xFFFF);
                   }
                   PlainDraw(t.scene, f, r, [&](std::uint32_t& d, int i, int row) {
                     const std::uint32_t rd = row_depth[static_cast<std::size_t>(row)], stored = d >> 16;
                     if (rd >= stored) d = (i >= 64 ? stored : rd) << 16 | PlainBlend(i, static_cast<std::uint16_t>(d), pal);
                   });
                 }});
  }
  return k;
}

// The forms this processor has: AVX-512, AVX2, then the scalar kernels.
struct Form {
  const char* name;
  bool wide, avx2;
};
constexpr Form kForms[] = {{"wide", true, true}, {"avx2", false, true}, {"scalar", false, false}};

// Clips and placements of a frame w x h on a target (w + 24) x (h + 4), each
// cut to the target as the drawing code does (ClipRle).
std::vector<std::pair<std::string, RleRect>> Placements(int w, int h, int tw) {
  std::vector<std::pair<std::string, RleRect>> out = {
      {"whole", {tw, 3, 1, w, h, 0, 0, w, h}},
      {"off the left", {tw, -5, 2, w, h, 0, 0, w, h}},
      {"off the right", {tw, tw - w / 2 - 1, 0, w, h, 0, 0, w, h}},
      {"rows cut", {tw, 4, 1, w, h, 0, 1, w, h - 1}},
  };
  for (const int cut : {1, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65}) {
    if (cut >= w) break;
    out.push_back({"left cut " + std::to_string(cut), {tw, 2, 1, w, h, cut, 0, w, h}});
    out.push_back({"right cut " + std::to_string(cut), {tw, 2, 1, w, h, 0, 0, w - cut, h}});
    out.push_back({"both cut " + std::to_string(cut), {tw, 5, 0, w, h, cut / 2, 0, w - (cut + 1) / 2, h}});
  }
  return out;
}

// Cuts of a tall frame w x h placed on a target tw wide, for the kernels that
// walk rows near a frame's first and last bytes differently: whole, `rows`
// rows cut at the top or at the bottom, one row from the middle, `left`
// columns cut at the left, nine at the right, and a cut on every side.
std::vector<std::pair<std::string, RleRect>> TallPlacements(int w, int h, int tw, int rows, int left) {
  return {
      {"whole", {tw, 3, 1, w, h, 0, 0, w, h}},
      {"top rows cut", {tw, 3, 1, w, h, 0, rows, w, h}},
      {"bottom rows cut", {tw, 3, 1, w, h, 0, 0, w, h - rows}},
      {"one row from the middle", {tw, 3, 1, w, h, 0, h / 2, w, h / 2 + 1}},
      {"left cut", {tw, 3, 1, w, h, left, 0, w, h}},
      {"right cut", {tw, 3, 1, w, h, 0, 0, w - 9, h}},
      {"both cut", {tw, 5, 0, w, h, 8, 2, w - 17, h - 1}},
  };
}

// A scene of `words` words to draw over: depths of 200 to 1,400 in the high
// half (above and below the frames' row depths), mixed colours in the low.
std::vector<std::uint32_t> StartScene(int words) {
  std::vector<std::uint32_t> scene;
  for (int i = 0; i < words; ++i)
    scene.push_back(static_cast<std::uint32_t>(((i * 7) % 5) * 300 + 200) << 16 | (i * 2654435761u) >> 17);
  return scene;
}

// Three palettes that differ in every colour, for the tests that draw with a
// table made per draw (two taking turns) and with the pair table (the third).
std::vector<std::vector<std::uint16_t>> ThreePalettes() {
  std::vector<std::vector<std::uint16_t>> pals(3);
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 256; ++i)
      pals[static_cast<std::size_t>(p)].push_back(
          static_cast<std::uint16_t>(i * 40503u + 7 + 1000u * static_cast<unsigned>(p)));
  return pals;
}

class RestoreSwitches {
 public:
  ~RestoreSwitches() {
    vux::blit::wide::SetEnabled(wide_);
    vux::blit::avx2::SetEnabled(avx2_);
  }

 private:
  bool wide_ = vux::blit::wide::Enabled();
  bool avx2_ = vux::blit::avx2::Enabled();
};

TEST(BlitKernelForms, EveryFormDrawsAsThePlainLoopAtEveryWidth) {
  const RestoreSwitches restore;
  std::vector<std::uint16_t> pal(256);
  for (int i = 0; i < 256; ++i) pal[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i * 40503u + 7);
  const std::vector<Kernel> kernels = Kernels(pal);
  constexpr int kH = 4;
  for (int w = 1; w <= 130; ++w) {
    for (const Shape& shape : kShapes) {
      const Frame f = MakeFrame(w, kH, shape, static_cast<std::uint32_t>(w * 977));
      std::string error;
      ASSERT_EQ(vux::blit::ValidateFrame(f.indexed, w, kH, FrameLayout::kIndexed, error), f.indexed.size()) << error;
      ASSERT_EQ(vux::blit::ValidateFrame(f.shape, w, kH, FrameLayout::kShapeOnly, error), f.shape.size()) << error;
      vux::blit::DecodedFrame decoded;
      vux::blit::DecodeFrame(f.indexed.data(), w, kH, decoded);
      const int tw = w + 24, th = kH + 4;
      Targets start{StartScene(tw * th), {}};
      for (int i = 0; i < tw * th; ++i) start.surface.push_back(static_cast<std::uint16_t>(i * 40503u >> 3));
      for (const auto& [where, placed] : Placements(w, kH, tw)) {
        RleRect r = placed;
        if (!vux::blit::ClipRle(r, tw, th)) continue;
        for (const Kernel& kernel : kernels) {
          Targets want = start;
          kernel.plain(want, f, decoded, r);
          for (const Form& form : kForms) {
            vux::blit::wide::SetEnabled(form.wide);
            vux::blit::avx2::SetEnabled(form.avx2);
            Targets got = start;
            kernel.run(got, f, decoded, r);
            EXPECT_TRUE(got == want) << kernel.name << " (" << form.name << "), width " << w << ", " << shape.name
                                     << ", " << where;
          }
        }
      }
    }
  }
}

// The AVX2 opaque kernel walks the unclipped rows of run bytes away from a
// frame's first and last eight bytes differently (a short run's first step
// reads index bytes past its end), so frames here are taller than that
// margin, cut at the top and bottom so each row meets each walk and at the
// sides (rows cut there go run by run), and drawn with the palette looked up
// both ways: from a table made per draw (two palettes taking turns, so
// neither is drawn long enough for more) and from the per-thread pair table,
// made once one palette has been drawn over enough pixels.
TEST(BlitKernelForms, PortableOpaqueRunsOnTallFramesDrawAsThePlainLoop) {
  const RestoreSwitches restore;
  vux::blit::wide::SetEnabled(false);
  if (!vux::blit::avx2::Enabled()) GTEST_SKIP() << "no AVX2 here";
  const std::vector<std::vector<std::uint16_t>> pals = ThreePalettes();
  const auto draw = [](const Frame& f, const RleRect& r, const std::vector<std::uint16_t>& pal,
                       const std::vector<std::uint32_t>& start) {
    std::vector<std::uint32_t> got = start, want = start;
    vux::blit::Ui(got.data(), f.indexed.data(), pal.data(), r);
    PlainDraw(want, f, r, [&](std::uint32_t& d, int i, int) { d = 0xFFFF0000u | pal[static_cast<std::size_t>(i)]; });
    return got == want;
  };
  // The pair table for the third palette, made by drawing it over 128 x 128
  // pixels nine times.
  const Frame big = MakeFrame(128, 128, kShapes[4], 3);
  const std::vector<std::uint32_t> big_target(128 * 128);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(draw(big, {128, 0, 0, 128, 128, 0, 0, 128, 128}, pals[2], big_target));
  int turn = 0;
  for (const int h : {9, 10, 17, 26}) {
    for (int w = 1; w <= 130; ++w) {
      for (const Shape& shape : kShapes) {
        const Frame f = MakeFrame(w, h, shape, static_cast<std::uint32_t>(w * 131 + h));
        const int tw = w + 24;
        const std::vector<std::uint32_t> start = StartScene(tw * (h + 4));
        for (const auto& [where, rect] : TallPlacements(w, h, tw, 5, 1)) {
          if (rect.clip_left >= rect.clip_right || rect.clip_top >= rect.clip_bottom) continue;
          const std::string what = std::string(shape.name) + ", width " + std::to_string(w) + ", height " +
                                   std::to_string(h) + ", " + where;
          EXPECT_TRUE(draw(f, rect, pals[turn], start)) << what << ", palette table made for the draw";
          turn ^= 1;
          EXPECT_TRUE(draw(f, rect, pals[2], start)) << what << ", pair table";
        }
      }
    }
  }
}

// The AVX2 depth kernel expands rows of runs to a byte per column before
// drawing them: rows whose bytes start near the frame's first byte read the
// run bytes forwards (with 16 rows after them) or go run by run, the others
// read backwards, in chunks of rows expanded while the chunk before is drawn
// (a quarter of the rows, fewer for wide frames), and frames wider than the
// buffers go run by run. Frames here are tall and wide enough for each of
// these, cut on every side, over depths above and below the row depths, and
// drawn with the blend sources looked up both ways: per pixel (two palettes
// taking turns, so neither is drawn long enough for more) and two pixels a
// lookup from the per-thread pair table, made once one palette has been
// drawn over enough pixels.
TEST(BlitKernelForms, PortableDepthOnTallFramesDrawsAsThePlainLoop) {
  const RestoreSwitches restore;
  vux::blit::wide::SetEnabled(false);
  if (!vux::blit::avx2::Enabled()) GTEST_SKIP() << "no AVX2 here";
  const std::vector<std::vector<std::uint16_t>> pals = ThreePalettes();
  std::vector<Kernel> kernels[3];
  for (int p = 0; p < 3; ++p)
    for (Kernel& k : Kernels(pals[p]))
      if (k.name.starts_with("Depth")) kernels[p].push_back(std::move(k));
  ASSERT_EQ(kernels[0].size(), 3u);
  // The pair table for the third palette, made by drawing it over 128 x 128
  // pixels nine times.
  const Frame big = MakeFrame(128, 128, kShapes[4], 3);
  Targets big_target{std::vector<std::uint32_t>(128 * 128), {}};
  for (int i = 0; i < 9; ++i) kernels[2][0].run(big_target, big, {}, {128, 0, 0, 128, 128, 0, 0, 128, 128});
  std::vector<std::pair<int, int>> sizes;
  for (const int h : {17, 18, 40, 75})
    for (int w = 1; w <= 130; ++w) sizes.emplace_back(w, h);
  sizes.emplace_back(700, 60);
  sizes.emplace_back(4100, 20);
  int turn = 0;
  for (const auto& [w, h] : sizes) {
    for (const Shape& shape : kShapes) {
      const Frame f = MakeFrame(w, h, shape, static_cast<std::uint32_t>(w * 131 + h));
      const int tw = w + 24, th = h + 4;
      const Targets start{StartScene(tw * th), {}};
      for (const auto& [where, placed] : TallPlacements(w, h, tw, 9, 3)) {
        RleRect r = placed;
        if (r.clip_left >= r.clip_right || !vux::blit::ClipRle(r, tw, th)) continue;
        for (std::size_t k = 0; k < kernels[2].size(); ++k) {
          for (const int p : {turn, 2}) {
            const Kernel& kernel = kernels[p][k];
            Targets want = start, got = start;
            kernel.plain(want, f, {}, r);
            kernel.run(got, f, {}, r);
            EXPECT_TRUE(got == want) << kernel.name << ", " << shape.name << ", width " << w << ", height " << h
                                     << ", " << where << (p == 2 ? ", pair table" : ", sources per pixel");
          }
          turn ^= 1;
        }
      }
    }
  }
}

}  // namespace
