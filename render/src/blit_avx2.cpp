#include "blit_avx2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "blit_frame.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VUX_HAVE_AVX2 1
#endif

namespace vux::blit::avx2 {

#if defined(VUX_HAVE_AVX2)

// Every function that touches a 256-bit value carries the attribute; lambdas
// would not inherit it, so the kernels are small structs.
#define VUX_AVX2 __attribute__((target("avx2,popcnt")))

namespace {

bool Supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

bool& Switch() {
  static bool on = Supported();
  return on;
}

constexpr std::uint32_t kTopDepth = 0xFFFF0000u;

// kExpand[m] spreads the bytes of the covered columns of an 8-column mask m,
// packed in column order, to their columns (byte shuffle selectors).
struct ExpandTable {
  std::uint64_t select[256];
  constexpr ExpandTable() : select{} {
    for (int m = 0; m < 256; ++m) {
      std::uint64_t s = 0;
      int rank = 0;
      for (int j = 0; j < 8; ++j) {
        const int from = (m >> j & 1) != 0 ? rank++ : 0x80;
        s |= static_cast<std::uint64_t>(from) << (8 * j);
      }
      select[m] = s;
    }
  }
};
constexpr ExpandTable kExpand;

VUX_AVX2 inline __m256i LanesBelow(std::int32_t n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

VUX_AVX2 inline __m256i LanesOf(std::uint32_t mask8) {
  const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(mask8)), bits), bits);
}

// Eight index bytes as words.
VUX_AVX2 inline __m256i Indices(const std::uint8_t* idx) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(idx)));
}

// The last 1-8 index bytes of a run as words in the low lanes, the other
// lanes 0. Read as the eight bytes that end the run (bytes before it belong
// to the frame) unless the run starts within eight bytes of `floor`, the
// frame's first byte; nothing past the run is read.
VUX_AVX2 inline __m256i TailIndices(const std::uint8_t* idx, std::int32_t n, std::uintptr_t floor) {
  std::uint64_t v = 0;
  if (reinterpret_cast<std::uintptr_t>(idx) + static_cast<std::uintptr_t>(n) >= floor + 8) {
    std::memcpy(&v, idx + n - 8, 8);
    v >>= 8 * (8 - n);
  } else {
    std::memcpy(&v, idx, static_cast<std::size_t>(n));
  }
  return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(v)));
}

VUX_AVX2 inline __m256i Lookup(const std::uint32_t* table, __m256i idx) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), idx, 4);
}

VUX_AVX2 inline __m256i Load(const std::uint32_t* d) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)); }
VUX_AVX2 inline void Store(std::uint32_t* d, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v); }
VUX_AVX2 inline __m256i MaskLoad(const std::uint32_t* d, __m256i m) {
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(d), m);
}
VUX_AVX2 inline void MaskStore(std::uint32_t* d, __m256i m, __m256i v) {
  _mm256_maskstore_epi32(reinterpret_cast<int*>(d), m, v);
}

// `count` palette words as scene words `top` | colour.
struct WordTable {
  alignas(32) std::uint32_t word[256];
  VUX_AVX2 WordTable(const std::uint16_t* palette, int count, std::uint32_t top) {
    for (int i = 0; i < count; i += 8) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + i));
      Store(word + i, _mm256_or_si256(_mm256_cvtepu16_epi32(p), _mm256_set1_epi32(static_cast<int>(top))));
    }
  }
};

// Walks the clipped rows of a frame and calls step.Run(first destination
// word, index bytes, count) for the visible part of every opaque run, with
// step.Row(frame row, destination row) returning the destination word of
// frame column 0 before each row.
template <FrameLayout kLayout, class Step>
VUX_AVX2 inline void WalkRuns(const std::uint8_t* frame, const RleRect& r, Step& step) {
  const std::uint8_t* p = frame;
  for (std::int32_t i = 0; i < r.clip_top; ++i) p = detail::SkipRow<kLayout>(p, r.width);
  const std::int32_t left = r.clip_left;
  const std::int32_t right = r.clip_right;
  const bool cut = left > 0 || right < r.width;
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    std::uint32_t* line = step.Row(row, r.y + (row - r.clip_top));
    std::int32_t x = 0;
    while (x < r.width) {
      const int c = static_cast<std::int8_t>(*p++);
      if (c <= 0) {
        x -= c;
        continue;
      }
      if (!cut) {
        step.Run(line + x, p, c);
      } else {
        const std::int32_t a = std::max(x, left);
        const std::int32_t b = std::min(x + c, right);
        if (a < b) step.Run(line + a, p + (a - x), b - a);
      }
      x += c;
      if constexpr (kLayout == FrameLayout::kIndexed) p += c;
    }
  }
}

struct Lines {
  std::uint32_t* dst;
  std::ptrdiff_t pitch;
  std::ptrdiff_t x0;  // destination column of frame column 0
  VUX_AVX2 std::uint32_t* Row(std::int32_t, std::int32_t dy) { return dst + dy * pitch + x0; }
};

Lines LinesFor(std::uint32_t* dst, const RleRect& r) {
  return {dst, r.pitch, std::ptrdiff_t{r.x} - r.clip_left};
}

struct OpaqueStep : Lines {
  const std::uint32_t* table;
  std::uintptr_t floor;
  VUX_AVX2 void Run(std::uint32_t* d, const std::uint8_t* idx, std::int32_t n) {
    for (; n > 8; n -= 8, d += 8, idx += 8) Store(d, Lookup(table, Indices(idx)));
    MaskStore(d, LanesBelow(n), Lookup(table, TailIndices(idx, n, floor)));
  }
};

struct TranslucentStep : Lines {
  const std::uint32_t* table;  // the 64 blend colours
  std::uintptr_t floor;
  __m256i half, quarter;
  VUX_AVX2 __m256i Blend(__m256i idx, __m256i under) const {
    const __m256i p = Lookup(table, _mm256_and_si256(idx, _mm256_set1_epi32(63)));
    const __m256i hp = _mm256_srli_epi32(_mm256_and_si256(p, half), 1);
    const __m256i qp = _mm256_srli_epi32(_mm256_and_si256(p, quarter), 2);
    const __m256i hd = _mm256_srli_epi32(_mm256_and_si256(under, half), 1);
    const __m256i qd = _mm256_srli_epi32(_mm256_and_si256(under, quarter), 2);
    const __m256i c1 = _mm256_add_epi32(_mm256_add_epi32(hp, qp), qd);
    const __m256i c2 = _mm256_add_epi32(hp, hd);
    const __m256i c3 = _mm256_add_epi32(_mm256_add_epi32(qp, hd), qd);
    // Index bits 6 and 7 moved to the sign bit choose the class.
    const __m256 b6 = _mm256_castsi256_ps(_mm256_slli_epi32(idx, 25));
    const __m256 b7 = _mm256_castsi256_ps(_mm256_slli_epi32(idx, 24));
    const __m256 low = _mm256_blendv_ps(_mm256_castsi256_ps(p), _mm256_castsi256_ps(c1), b6);
    const __m256 high = _mm256_blendv_ps(_mm256_castsi256_ps(c2), _mm256_castsi256_ps(c3), b6);
    // Every sum stays within 16 bits: half and quarter values add to at most 0xFFFD.
    return _mm256_or_si256(_mm256_castps_si256(_mm256_blendv_ps(low, high, b7)),
                           _mm256_set1_epi32(static_cast<int>(kTopDepth)));
  }
  VUX_AVX2 void Run(std::uint32_t* d, const std::uint8_t* idx, std::int32_t n) {
    for (; n > 8; n -= 8, d += 8, idx += 8) Store(d, Blend(Indices(idx), Load(d)));
    const __m256i m = LanesBelow(n);
    MaskStore(d, m, Blend(TailIndices(idx, n, floor), MaskLoad(d, m)));
  }
};

struct ShadowStep : Lines {
  std::uint32_t depth;
  std::int32_t height;
  __m256i half;  // half mask & 0xFFFE
  __m256i z, z_high;
  VUX_AVX2 std::uint32_t* Row(std::int32_t row, std::int32_t dy) {
    const auto zr = static_cast<std::uint16_t>(depth + 16u * static_cast<std::uint32_t>(row + 1 - height));
    z = _mm256_set1_epi32(zr);
    z_high = _mm256_set1_epi32(static_cast<int>(std::uint32_t{zr} << 16));
    return Lines::Row(row, dy);
  }
  // Words whose stored depth lies above the row's are written back as they were.
  VUX_AVX2 __m256i Darken(__m256i under) const {
    const __m256i hidden = _mm256_cmpgt_epi32(_mm256_srli_epi32(under, 16), z);
    const __m256i dark = _mm256_or_si256(z_high, _mm256_srli_epi32(_mm256_and_si256(under, half), 1));
    return _mm256_blendv_epi8(dark, under, hidden);
  }
  VUX_AVX2 void Run(std::uint32_t* d, const std::uint8_t*, std::int32_t n) {
    for (; n > 8; n -= 8, d += 8) Store(d, Darken(Load(d)));
    const __m256i m = LanesBelow(n);
    MaskStore(d, m, Darken(MaskLoad(d, m)));
  }
};

}  // namespace

bool Enabled() { return Switch(); }

void SetEnabled(bool on) { Switch() = on && Supported(); }

VUX_AVX2 void Ui(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  const WordTable table(palette, 256, kTopDepth);
  OpaqueStep step{LinesFor(dst, r), table.word, reinterpret_cast<std::uintptr_t>(frame)};
  WalkRuns<FrameLayout::kIndexed>(frame, r, step);
}

// A decoded frame eight columns a step whatever its runs: the covered
// columns' bytes spread to their columns with one byte shuffle, looked up and
// written through the columns' mask. The index array's spare bytes let each
// step read eight.
VUX_AVX2 void Ui(std::uint32_t* dst, const DecodedFrame& f, const std::uint16_t* palette, const RleRect& r) {
  const WordTable table(palette, 256, kTopDepth);
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    const std::uint64_t* masks = f.covered.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(f.words);
    const std::uint8_t* bytes =
        f.index.data() + f.row_start[static_cast<std::size_t>(row)] + detail::CoveredBefore(masks, r.clip_left);
    std::uint32_t* line = dst + static_cast<std::ptrdiff_t>(r.y + (row - r.clip_top)) * r.pitch + r.x - r.clip_left;
    for (std::int32_t low = r.clip_left; low < r.clip_right; low += 64) {
      std::uint64_t mask = detail::MaskAt(masks, low);
      if (r.clip_right - low < 64) mask &= (std::uint64_t{1} << (r.clip_right - low)) - 1;
      for (std::uint32_t* d = line + low; mask != 0; mask >>= 8, d += 8) {
        const auto m8 = static_cast<std::uint32_t>(mask & 0xFF);
        const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
        const __m128i spread =
            _mm_shuffle_epi8(packed, _mm_cvtsi64_si128(static_cast<long long>(kExpand.select[m8])));
        MaskStore(d, LanesOf(m8), Lookup(table.word, _mm256_cvtepu8_epi32(spread)));
        bytes += _mm_popcnt_u32(m8);
      }
    }
  }
}

VUX_AVX2 void Translucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette,
                          const RleRect& r, Masks masks) {
  const WordTable table(palette, 64, 0);
  TranslucentStep step{LinesFor(dst, r), table.word, reinterpret_cast<std::uintptr_t>(frame),
                       _mm256_set1_epi32(masks.half()), _mm256_set1_epi32(masks.quarter())};
  WalkRuns<FrameLayout::kIndexed>(frame, r, step);
}

VUX_AVX2 void Shadow(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, std::uint32_t depth,
                     Masks masks) {
  ShadowStep step{LinesFor(dst, r), depth, r.height, _mm256_set1_epi32(static_cast<int>(masks.half() & 0xFFFEu)),
                  _mm256_setzero_si256(), _mm256_setzero_si256()};
  WalkRuns<FrameLayout::kShapeOnly>(frame, r, step);
}

#else  // no AVX2 kernels on this processor family

bool Enabled() { return false; }
void SetEnabled(bool) {}
void Ui(std::uint32_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&) {}
void Ui(std::uint32_t*, const DecodedFrame&, const std::uint16_t*, const RleRect&) {}
void Translucent(std::uint32_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&, Masks) {}
void Shadow(std::uint32_t*, const std::uint8_t*, const RleRect&, std::uint32_t, Masks) {}

#endif

}  // namespace vux::blit::avx2
