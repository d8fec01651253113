#include "blit_wide.h"

#include <algorithm>
#include <cstdint>

#include "blit_frame.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VUX_HAVE_WIDE 1
#if !defined(__clang__)
// GCC 12 takes the intrinsics' deliberately undefined start values
// (_mm512_undefined_epi32) for uninitialised reads.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace vux::blit::wide {

#if defined(VUX_HAVE_WIDE)

// Every function that touches a 512-bit value carries the attribute; lambdas
// would not inherit it, so the steps are small structs.
#define VUX_WIDE __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))

namespace {

bool Supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}

bool& Switch() {
  static bool on = Supported();
  return on;
}

constexpr std::uint32_t kTopDepth = 0xFFFF0000u;

VUX_WIDE inline void LoadPalette(__m512i* out, const std::uint16_t* palette, int registers) {
  for (int i = 0; i < registers; ++i) out[i] = _mm512_loadu_si512(palette + 32 * i);
}

// 32 word indices 0-255 to palette words (8 registers).
VUX_WIDE inline __m512i Lookup256(const __m512i* pal, __m512i idx) {
  const __m512i t0 = _mm512_permutex2var_epi16(pal[0], idx, pal[1]);
  const __m512i t1 = _mm512_permutex2var_epi16(pal[2], idx, pal[3]);
  const __m512i t2 = _mm512_permutex2var_epi16(pal[4], idx, pal[5]);
  const __m512i t3 = _mm512_permutex2var_epi16(pal[6], idx, pal[7]);
  const __mmask32 b6 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x40));
  const __mmask32 b7 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x80));
  return _mm512_mask_blend_epi16(b7, _mm512_mask_blend_epi16(b6, t0, t1), _mm512_mask_blend_epi16(b6, t2, t3));
}

// Blend on 32 words: palette of 64 (2 registers; the permute reads only the
// low 6 bits of each index), translucency from bits 6 and 7.
struct BlendMasks {
  __m512i half, quarter;
};

VUX_WIDE inline BlendMasks MakeBlendMasks(Masks m) {
  return {_mm512_set1_epi16(static_cast<short>(m.half())), _mm512_set1_epi16(static_cast<short>(m.quarter()))};
}

VUX_WIDE inline __m512i BlendWords(const __m512i* pal, __m512i idx, __m512i dst, const BlendMasks& m) {
  const __m512i p = _mm512_permutex2var_epi16(pal[0], idx, pal[1]);
  const __m512i hp = _mm512_srli_epi16(_mm512_and_si512(p, m.half), 1);
  const __m512i qp = _mm512_srli_epi16(_mm512_and_si512(p, m.quarter), 2);
  const __m512i hd = _mm512_srli_epi16(_mm512_and_si512(dst, m.half), 1);
  const __m512i qd = _mm512_srli_epi16(_mm512_and_si512(dst, m.quarter), 2);
  const __m512i c1 = _mm512_add_epi16(_mm512_add_epi16(hp, qp), qd);
  const __m512i c2 = _mm512_add_epi16(hp, hd);
  const __m512i c3 = _mm512_add_epi16(_mm512_add_epi16(qp, hd), qd);
  const __mmask32 b6 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x40));
  const __mmask32 b7 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x80));
  return _mm512_mask_blend_epi16(b7, _mm512_mask_blend_epi16(b6, p, c1), _mm512_mask_blend_epi16(b6, c2, c3));
}

// 32 scene words as their colour and depth halves (32 words each).
struct SceneWords {
  __m512i lo, hi;  // the words themselves, 16 a register
  __m512i colour, depth;
};

VUX_WIDE inline SceneWords LoadScene(__mmask32 m, const std::uint32_t* d) {
  SceneWords s;
  s.lo = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(m), d);
  s.hi = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(m >> 16), d + 16);
  s.colour = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(s.lo)), _mm512_cvtepi32_epi16(s.hi), 1);
  s.depth = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_srli_epi32(s.lo, 16))),
                               _mm512_cvtepi32_epi16(_mm512_srli_epi32(s.hi, 16)), 1);
  return s;
}

// Words `high` << 16 | `low` for lanes 0-15 (half 0) or 16-31 (half 1).
VUX_WIDE inline __m512i Join(__m512i high, __m512i low, int half) {
  const __m256i h = half == 0 ? _mm512_castsi512_si256(high) : _mm512_extracti64x4_epi64(high, 1);
  const __m256i l = half == 0 ? _mm512_castsi512_si256(low) : _mm512_extracti64x4_epi64(low, 1);
  return _mm512_or_si512(_mm512_slli_epi32(_mm512_cvtepu16_epi32(h), 16), _mm512_cvtepu16_epi32(l));
}

VUX_WIDE inline void StoreScene(std::uint32_t* d, __mmask32 m, __m512i lo, __m512i hi) {
  _mm512_mask_storeu_epi32(d, static_cast<__mmask16>(m), lo);
  _mm512_mask_storeu_epi32(d + 16, static_cast<__mmask16>(m >> 16), hi);
}

// 64 columns of one frame row gathered from its runs: the index byte of each
// column and which columns are drawn (and which start or end a run).
struct Window {
  __m512i index;
  std::uint64_t drawn;
  std::uint64_t edges;
  std::int32_t col;  // destination column of lane 0
};

// Decodes each clipped row into windows of 64 columns and hands every window
// to kernel.Flush once. A run costs one masked load of its index bytes placed
// straight into its lanes, with no branch on its kind or length; the kernel
// then loads and stores each destination word once, in order. (Drawing run by
// run, a run's masked load overlaps the previous run's masked store, which the
// processor cannot forward: a stall per run.)
template <FrameLayout kLayout, class Kernel>
VUX_WIDE void Walk(const std::uint8_t* frame, const RleRect& r, Kernel& kernel) {
  // Locals, not r's fields: the stores could alias r, which would reload them per run.
  const std::int32_t width = r.width;
  const std::int32_t left = r.clip_left;
  const std::int32_t right = r.clip_right;
  const std::int32_t shift = r.x - left;  // frame column to destination column
  const std::uint8_t* p = frame;
  for (std::int32_t i = 0; i < r.clip_top; ++i) p = detail::SkipRow<kLayout>(p, width);
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    kernel.Row(row, r.y + (row - r.clip_top));
    std::int32_t base = left;  // frame column of lane 0
    Window w{_mm512_setzero_si512(), 0, 0, shift + base};
    std::int32_t x = 0;
    while (x < width) {
      const std::int32_t c = static_cast<std::int8_t>(*p++);
      const std::int32_t opaque = std::max(c, 0);
      const std::int32_t a = std::max(x, left);
      const std::int32_t b = std::min(x + opaque, right);
      const std::uint8_t* src = p + std::min(a - x, opaque);  // index byte of column a
      const bool starts = a == x;
      const bool ends = b == x + opaque;
      std::int32_t from = a;
      for (;;) {
        const std::int32_t limit = base + 64;
        const std::int32_t to = std::min(b, limit);
        const std::int32_t count = std::max(to - from, 0);
        const std::uint32_t lane = static_cast<std::uint32_t>(from - base) & 63;
        const std::uint64_t lanes = _bzhi_u64(~0ull, static_cast<std::uint32_t>(count)) << lane;
        // Lane j reads src + (from - a) - lane + j: the run's bytes land in its
        // lanes. Zeroing loads ORed in keep the runs independent of each other.
        if constexpr (kLayout == FrameLayout::kIndexed)
          w.index = _mm512_or_si512(w.index, _mm512_maskz_loadu_epi8(lanes, src + (from - a) - lane));
        w.drawn |= lanes;
        if constexpr (Kernel::kEdges) {
          const std::uint64_t head = starts && from == a ? 1ull << lane : 0;
          const std::uint64_t tail = ends && to == b ? 1ull << ((lane + static_cast<std::uint32_t>(count) - 1) & 63) : 0;
          w.edges |= count > 0 ? head | tail : 0;
        }
        if (b <= limit) break;
        kernel.Flush(w);
        base = limit;
        w = Window{_mm512_setzero_si512(), 0, 0, shift + base};
        from = std::max(a, limit);
      }
      x += c > 0 ? c : -c;
      if constexpr (kLayout == FrameLayout::kIndexed) p += opaque;
    }
    kernel.Flush(w);
  }
}

// Index bytes of lanes 0-31 (half 0) or 32-63 (half 1) as words.
VUX_WIDE inline __m512i IndexWords(const Window& w, int half) {
  return _mm512_cvtepu8_epi16(half == 0 ? _mm512_castsi512_si256(w.index) : _mm512_extracti64x4_epi64(w.index, 1));
}

template <class T>
struct Lines {
  static constexpr bool kEdges = false;
  T* dst;
  std::int32_t pitch;
  T* line = nullptr;
  VUX_WIDE void Row(std::int32_t, std::int32_t dy) { line = dst + static_cast<std::ptrdiff_t>(dy) * pitch; }
};

struct Ui32Kernel : Lines<std::uint32_t> {
  __m512i pal[8];
  VUX_WIDE void Flush(const Window& w) {
    const __m512i top = _mm512_set1_epi16(static_cast<short>(0xFFFF));
    for (int half = 0; half < 2; ++half) {
      const auto m = static_cast<__mmask32>(w.drawn >> (32 * half));
      if (m == 0) continue;
      const __m512i colour = Lookup256(pal, IndexWords(w, half));
      StoreScene(line + w.col + 32 * half, m, Join(top, colour, 0), Join(top, colour, 1));
    }
  }
};

struct Ui16Kernel : Lines<std::uint16_t> {
  __m512i pal[8];
  VUX_WIDE void Flush(const Window& w) {
    for (int half = 0; half < 2; ++half) {
      const auto m = static_cast<__mmask32>(w.drawn >> (32 * half));
      if (m == 0) continue;
      _mm512_mask_storeu_epi16(line + w.col + 32 * half, m, Lookup256(pal, IndexWords(w, half)));
    }
  }
};

struct Translucent32Kernel : Lines<std::uint32_t> {
  __m512i pal[2];
  BlendMasks masks;
  VUX_WIDE void Flush(const Window& w) {
    const __m512i top = _mm512_set1_epi16(static_cast<short>(0xFFFF));
    for (int half = 0; half < 2; ++half) {
      const auto m = static_cast<__mmask32>(w.drawn >> (32 * half));
      if (m == 0) continue;
      std::uint32_t* d = line + w.col + 32 * half;
      const SceneWords s = LoadScene(m, d);
      const __m512i colour = BlendWords(pal, IndexWords(w, half), s.colour, masks);
      StoreScene(d, m, Join(top, colour, 0), Join(top, colour, 1));
    }
  }
};

struct Translucent16Kernel : Lines<std::uint16_t> {
  __m512i pal[2];
  BlendMasks masks;
  VUX_WIDE void Flush(const Window& w) {
    for (int half = 0; half < 2; ++half) {
      const auto m = static_cast<__mmask32>(w.drawn >> (32 * half));
      if (m == 0) continue;
      std::uint16_t* d = line + w.col + 32 * half;
      const __m512i under = _mm512_maskz_loadu_epi16(m, d);
      _mm512_mask_storeu_epi16(d, m, BlendWords(pal, IndexWords(w, half), under, masks));
    }
  }
};

template <DepthKind kKind>
struct DepthKernel : Lines<std::uint32_t> {
  static constexpr bool kEdges = kKind == DepthKind::kKeyline || kKind == DepthKind::kLit;
  __m512i pal[2];
  BlendMasks masks;
  const DepthArgs* args;
  __m512i row_depth;
  std::uint8_t* light_line = nullptr;

  VUX_WIDE void Row(std::int32_t row, std::int32_t dy) {
    Lines::Row(row, dy);
    row_depth = _mm512_set1_epi16(static_cast<short>(detail::RowDepth(kKind, args->start, args->base_row, row)));
    if constexpr (kKind == DepthKind::kLit) light_line = args->light + static_cast<std::ptrdiff_t>(dy) * args->light_pitch;
  }

  VUX_WIDE void Flush(const Window& w) {
    for (int half = 0; half < 2; ++half) {
      const auto m = static_cast<__mmask32>(w.drawn >> (32 * half));
      if (m == 0) continue;
      const std::int32_t col = w.col + 32 * half;
      std::uint32_t* d = line + col;
      const SceneWords s = LoadScene(m, d);
      const __m512i index = IndexWords(w, half);
      const __mmask32 drawn = _mm512_mask_cmpge_epu16_mask(m, row_depth, s.depth);
      const __m512i colour = BlendWords(pal, index, s.colour, masks);
      __m512i written = row_depth;
      if constexpr (kKind == DepthKind::kPlain || kKind == DepthKind::kType12) {
        // Translucent pixels keep the depth under them.
        written = _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, _mm512_set1_epi16(0xC0)), row_depth, s.depth);
      }
      __m512i lo = Join(written, colour, 0);
      __m512i hi = Join(written, colour, 1);
      const auto edges = args->edges ? static_cast<__mmask32>(w.edges >> (32 * half)) : 0;
      __mmask32 stored = drawn;
      if constexpr (kKind == DepthKind::kKeyline) {
        // A hidden run edge shows as the keyline at depth 0.
        const __mmask32 outline = m & ~drawn & edges;
        const __m512i key = _mm512_set1_epi32(args->keyline);
        lo = _mm512_mask_blend_epi32(static_cast<__mmask16>(outline), lo, key);
        hi = _mm512_mask_blend_epi32(static_cast<__mmask16>(outline >> 16), hi, key);
        stored |= outline;
      }
      StoreScene(d, stored, lo, hi);
      if constexpr (kKind == DepthKind::kLit) {
        const __m256i level = _mm256_mask_blend_epi8(edges, _mm256_set1_epi8(2), _mm256_set1_epi8(4));
        _mm256_mask_storeu_epi8(light_line + col, drawn, level);
      }
    }
  }
};

struct ShadowKernel : Lines<std::uint32_t> {
  std::uint32_t depth;
  std::int32_t height;
  __m512i half;  // dword lanes: half mask & 0xFFFE
  __m512i z, z_high;

  VUX_WIDE void Row(std::int32_t row, std::int32_t dy) {
    Lines::Row(row, dy);
    const auto zr = static_cast<std::uint16_t>(depth + 16u * static_cast<std::uint32_t>(row + 1 - height));
    z = _mm512_set1_epi32(zr);
    z_high = _mm512_set1_epi32(static_cast<int>(std::uint32_t{zr} << 16));
  }

  VUX_WIDE void Flush(const Window& w) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      const auto m = static_cast<__mmask16>(w.drawn >> (16 * quarter));
      if (m == 0) continue;
      std::uint32_t* d = line + w.col + 16 * quarter;
      const __m512i under = _mm512_maskz_loadu_epi32(m, d);
      const __mmask16 drawn = _mm512_mask_cmpge_epu32_mask(m, z, _mm512_srli_epi32(under, 16));
      _mm512_mask_storeu_epi32(d, drawn, _mm512_or_si512(z_high, _mm512_srli_epi32(_mm512_and_si512(under, half), 1)));
    }
  }
};

template <DepthKind kKind>
VUX_WIDE void DepthAs(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, const DepthArgs& a) {
  DepthKernel<kKind> step{{dst, r.pitch}, {}, MakeBlendMasks(a.masks), &a, _mm512_setzero_si512()};
  LoadPalette(step.pal, a.palette, 2);
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

}  // namespace

bool Enabled() { return Switch(); }

void SetEnabled(bool on) { Switch() = on && Supported(); }

VUX_WIDE void Ui(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  Ui16Kernel step{{dst, r.pitch}, {}};
  LoadPalette(step.pal, palette, 8);
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

VUX_WIDE void Ui(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  Ui32Kernel step{{dst, r.pitch}, {}};
  LoadPalette(step.pal, palette, 8);
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

VUX_WIDE void Translucent(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette,
                          const RleRect& r, Masks masks) {
  Translucent16Kernel step{{dst, r.pitch}, {}, MakeBlendMasks(masks)};
  LoadPalette(step.pal, palette, 2);
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

VUX_WIDE void Translucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette,
                          const RleRect& r, Masks masks) {
  Translucent32Kernel step{{dst, r.pitch}, {}, MakeBlendMasks(masks)};
  LoadPalette(step.pal, palette, 2);
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

void Depth(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, const DepthArgs& a, DepthKind kind) {
  switch (kind) {
    case DepthKind::kPlain:
      DepthAs<DepthKind::kPlain>(dst, frame, r, a);
      break;
    case DepthKind::kKeyline:
      DepthAs<DepthKind::kKeyline>(dst, frame, r, a);
      break;
    case DepthKind::kType12:
      DepthAs<DepthKind::kType12>(dst, frame, r, a);
      break;
    case DepthKind::kLit:
      DepthAs<DepthKind::kLit>(dst, frame, r, a);
      break;
  }
}

VUX_WIDE void Shadow(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, std::uint32_t depth,
                     Masks masks) {
  ShadowKernel step{{dst, r.pitch}, depth, r.height,
                  _mm512_set1_epi32(static_cast<int>(masks.half() & 0xFFFEu)), _mm512_setzero_si512(),
                  _mm512_setzero_si512()};
  Walk<FrameLayout::kShapeOnly>(frame, r, step);
}

#else  // no wide kernels on this processor family

bool Enabled() { return false; }
void SetEnabled(bool) {}
void Ui(std::uint16_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&) {}
void Ui(std::uint32_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&) {}
void Translucent(std::uint16_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&, Masks) {}
void Translucent(std::uint32_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&, Masks) {}
void Depth(std::uint32_t*, const std::uint8_t*, const RleRect&, const DepthArgs&, DepthKind) {}
void Shadow(std::uint32_t*, const std::uint8_t*, const RleRect&, std::uint32_t, Masks) {}

#endif

}  // namespace vux::blit::wide
