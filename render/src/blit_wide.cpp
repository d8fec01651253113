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
// would not inherit it, so the kernels are small structs.
#define VUX_WIDE __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))
// The decoded frames' kernels: VBMI2 for the byte expand, VBMI for the byte permutes.
#define VUX_WIDE_DECODED __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2,popcnt")))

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

// The byte permutes of VBMI look a palette up 64 indices at a time.
bool HasVbmi() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512vbmi");
}

bool& BytePermutesSwitch() {
  static bool on = HasVbmi();
  return on;
}

bool HasBytePermutes() { return BytePermutesSwitch(); }

bool HasExpand() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("popcnt");
}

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

// kLanesFrom[n]: lanes n to 127 of two registers of 64.
struct LanesFrom {
  std::uint64_t reg[129][2];
  constexpr LanesFrom() : reg{} {
    for (int n = 0; n <= 128; ++n) {
      reg[n][0] = n >= 64 ? 0 : ~0ull << n;
      reg[n][1] = n >= 128 ? 0 : n <= 64 ? ~0ull : ~0ull << (n - 64);
    }
  }
};
constexpr LanesFrom kLanesFrom;

// Bit `lane` of a window, none when the lane lies outside it.
inline std::uint64_t Bit(std::int32_t lane) { return lane >= 0 && lane < 64 ? std::uint64_t{1} << lane : 0; }

// Gathers the frame columns [low, high) (at most 64 x kRegs) of one row into
// windows of 64 lanes, lane 0 of the first being column `low`, hands them to
// kernel.Flush and returns the next row. A run costs one masked load per
// register of its index bytes placed straight into its lanes, with no branch
// on its kind or length; the kernel then loads and stores each destination
// word once, in order. (Drawing run by run, a run's masked load overlaps the
// previous run's masked store, which the processor cannot forward: a stall
// per run.) kWhole: the columns are the whole row.
template <FrameLayout kLayout, bool kWhole, int kRegs, class Kernel>
VUX_WIDE inline const std::uint8_t* RowWindows(const std::uint8_t* p, std::int32_t width, std::int32_t low,
                                               std::int32_t high, std::int32_t shift, Kernel& kernel) {
  __m512i index[kRegs];
  __mmask64 drawn[kRegs];  // kept in mask registers
  std::uint64_t edges[kRegs] = {};
  for (__m512i& v : index) v = _mm512_setzero_si512();
  for (__mmask64& m : drawn) m = 0;
  std::int32_t x = 0;
  while (x < width) {
    const std::uint64_t u = detail::ControlByte(p++);
    const std::int32_t c = static_cast<std::int8_t>(u);
    if (c <= 0) {
      x -= c;
      continue;
    }
    const std::int32_t opaque = c;
    const std::int32_t a = kWhole ? x : std::max(x, low);
    const std::int32_t b = kWhole ? x + opaque : std::min(x + opaque, high);
    const std::int32_t count = kWhole ? opaque : std::max(b - a, 0);
    // Lanes [begin, end) of the window; begin may lie past it when count is 0.
    const std::int32_t begin = kWhole ? a - low : std::min(a - low, 64 * kRegs);
    const std::int32_t end = begin + count;
    const std::uint8_t* first = kWhole ? p : p + std::min(a - x, opaque);  // column a's byte
    for (int i = 0; i < kRegs; ++i) {
      const __mmask64 lanes =
          kRegs == 1 ? _cvtu64_mask64(_bzhi_u64(~0ull, static_cast<std::uint32_t>(count)) << (begin & 63))
                     : _kandn_mask64(_cvtu64_mask64(kLanesFrom.reg[end][i]), _cvtu64_mask64(kLanesFrom.reg[begin][i]));
      // Lane j reads first - begin + 64 i + j: the run's bytes land in its
      // lanes. Zeroing loads ORed in keep the runs independent of each other.
      if constexpr (kLayout == FrameLayout::kIndexed)
        index[i] = _mm512_or_si512(index[i], _mm512_maskz_loadu_epi8(lanes, first - begin + 64 * i));
      drawn[i] = _kor_mask64(drawn[i], lanes);
      if constexpr (Kernel::kEdges) {
        const std::uint64_t head = a == x ? Bit(begin - 64 * i) : 0;
        const std::uint64_t tail = b == x + opaque ? Bit(end - 1 - 64 * i) : 0;
        edges[i] |= count > 0 ? head | tail : 0;
      }
    }
    x += c;
    if constexpr (kLayout == FrameLayout::kIndexed) p += u;
  }
  for (int i = 0; i < kRegs; ++i)
    kernel.Flush(Window{index[i], _cvtmask64_u64(drawn[i]), edges[i], shift + low + 64 * i});
  return p;
}

// RowWindows for a whole row of 65 to 128 columns: the walk runs in two legs,
// runs starting in the first window (whose tail may spill into the second)
// and runs starting in the second, so each run's lanes are a shift and not a
// cut across two registers.
template <FrameLayout kLayout, class Kernel>
VUX_WIDE inline const std::uint8_t* WholeRowOfTwo(const std::uint8_t* p, std::int32_t width, std::int32_t shift,
                                                  Kernel& kernel) {
  __m512i index[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
  __mmask64 drawn[2] = {0, 0};
  std::uint64_t edges[2] = {0, 0};
  std::int32_t x = 0;
  auto mark = [&](std::int32_t first, std::int32_t count) {
    if (count <= 0) return;
    const std::int32_t last = first + count - 1;
    edges[0] |= Bit(first) | Bit(last);
    edges[1] |= Bit(first - 64) | Bit(last - 64);
  };
  while (x < 64 && x < width) {
    const std::uint64_t u = detail::ControlByte(p++);
    const std::int32_t c = static_cast<std::int8_t>(u);
    if (c <= 0) {
      x -= c;
      continue;
    }
    const std::int32_t opaque = c;
    const auto lanes = _cvtu64_mask64(_bzhi_u64(~0ull, static_cast<std::uint32_t>(opaque)) << x);
    const auto spill = _cvtu64_mask64(_bzhi_u64(~0ull, static_cast<std::uint32_t>(std::max(x + opaque - 64, 0))));
    if constexpr (kLayout == FrameLayout::kIndexed) {
      index[0] = _mm512_or_si512(index[0], _mm512_maskz_loadu_epi8(lanes, p - x));
      index[1] = _mm512_or_si512(index[1], _mm512_maskz_loadu_epi8(spill, p - x + 64));
    }
    drawn[0] = _kor_mask64(drawn[0], lanes);
    drawn[1] = _kor_mask64(drawn[1], spill);
    if constexpr (Kernel::kEdges) mark(x, opaque);
    x += c;
    if constexpr (kLayout == FrameLayout::kIndexed) p += u;
  }
  while (x < width) {
    const std::uint64_t u = detail::ControlByte(p++);
    const std::int32_t c = static_cast<std::int8_t>(u);
    if (c <= 0) {
      x -= c;
      continue;
    }
    const std::int32_t opaque = c;
    const auto lanes = _cvtu64_mask64(_bzhi_u64(~0ull, static_cast<std::uint32_t>(opaque)) << (x - 64));
    if constexpr (kLayout == FrameLayout::kIndexed)
      index[1] = _mm512_or_si512(index[1], _mm512_maskz_loadu_epi8(lanes, p - (x - 64)));
    drawn[1] = _kor_mask64(drawn[1], lanes);
    if constexpr (Kernel::kEdges) mark(x, opaque);
    x += c;
    if constexpr (kLayout == FrameLayout::kIndexed) p += u;
  }
  for (int i = 0; i < 2; ++i) kernel.Flush(Window{index[i], _cvtmask64_u64(drawn[i]), edges[i], shift + 64 * i});
  return p;
}

// Calls kernel.Row(frame row, destination row) and then draws the clipped
// columns of each clipped row: up to 128 in one walk of the row, wider rows
// in bands of 128, walking the row once per band.
template <FrameLayout kLayout, class Kernel>
VUX_WIDE void Walk(const std::uint8_t* frame, const RleRect& r, Kernel& kernel) {
  // Locals, not r's fields: the stores could alias r, which would reload them per run.
  const std::int32_t width = r.width;
  const std::int32_t left = r.clip_left;
  const std::int32_t right = r.clip_right;
  const std::int32_t shift = r.x - left;  // frame column to destination column
  const bool whole = left == 0 && right == width;
  const std::uint8_t* p = frame;
  for (std::int32_t i = 0; i < r.clip_top; ++i) p = detail::SkipRow<kLayout>(p, width);
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    kernel.Row(row, r.y + (row - r.clip_top));
    if (whole && width <= 64) {
      p = RowWindows<kLayout, true, 1>(p, width, 0, width, shift, kernel);
    } else if (whole && width <= 128) {
      p = WholeRowOfTwo<kLayout>(p, width, shift, kernel);
    } else if (right - left <= 64) {
      p = RowWindows<kLayout, false, 1>(p, width, left, right, shift, kernel);
    } else {
      const std::uint8_t* next = p;
      for (std::int32_t low = left; low < right; low += 128)
        next = RowWindows<kLayout, false, 2>(p, width, low, std::min(low + 128, right), shift, kernel);
      p = next;
    }
  }
}

// Calls kernel.Row(frame row, destination row) and then draws the clipped
// columns of each clipped row of a decoded frame, 64 at a time: one plain
// load of the row's packed index bytes, spread to the covered lanes by one
// byte expand.
template <class Kernel>
VUX_WIDE_DECODED void WalkDecoded(const DecodedFrame& f, const RleRect& r, Kernel& kernel) {
  static_assert(!Kernel::kEdges, "run edges are not kept with a decoded frame");
  const std::int32_t left = r.clip_left;
  const std::int32_t right = r.clip_right;
  const std::int32_t shift = r.x - left;
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    kernel.Row(row, r.y + (row - r.clip_top));
    const std::uint64_t* masks = f.covered.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(f.words);
    const std::uint8_t* bytes =
        f.index.data() + f.row_start[static_cast<std::size_t>(row)] + detail::CoveredBefore(masks, left);
    for (std::int32_t low = left; low < right; low += 64) {
      std::uint64_t mask = detail::MaskAt(masks, low);
      if (right - low < 64) mask = _bzhi_u64(mask, static_cast<std::uint32_t>(right - low));
      const __m512i index = _mm512_maskz_expand_epi8(_cvtu64_mask64(mask), _mm512_loadu_si512(bytes));
      kernel.Flush(Window{index, mask, 0, shift + low});
      bytes += _mm_popcnt_u64(mask);
    }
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

// The 256-word palette split into its low and high bytes, four registers of
// 64 entries each, so that one window of 64 indices is looked up with four
// byte permutes and two blends (against 8 word permutes and 6 blends).
#define VUX_WIDE_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2")))

struct BytePalette {
  __m512i low[4], high[4];
};

// Byte selectors: kEvenBytes[j] = 2j, kOddBytes[j] = 2j + 1 over two registers.
template <int kOffset>
struct ByteSteps {
  alignas(64) std::uint8_t b[64];
  constexpr ByteSteps() : b{} {
    for (int j = 0; j < 64; ++j) b[j] = static_cast<std::uint8_t>(2 * j + kOffset);
  }
};
constexpr ByteSteps<0> kEvenBytes;
constexpr ByteSteps<1> kOddBytes;

VUX_WIDE_VBMI inline BytePalette SplitPalette(const std::uint16_t* palette) {
  const __m512i even = _mm512_load_si512(kEvenBytes.b);
  const __m512i odd = _mm512_load_si512(kOddBytes.b);
  BytePalette out;
  for (int k = 0; k < 4; ++k) {
    const __m512i a = _mm512_loadu_si512(palette + 64 * k);
    const __m512i b = _mm512_loadu_si512(palette + 64 * k + 32);
    out.low[k] = _mm512_permutex2var_epi8(a, even, b);
    out.high[k] = _mm512_permutex2var_epi8(a, odd, b);
  }
  return out;
}

// 64 byte indices to the low and high bytes of their palette words.
VUX_WIDE_VBMI inline void LookupBytes(const BytePalette& pal, __m512i idx, __m512i& low, __m512i& high) {
  const __mmask64 upper = _mm512_movepi8_mask(idx);  // index bit 7
  low = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(pal.low[0], idx, pal.low[1]),
                               _mm512_permutex2var_epi8(pal.low[2], idx, pal.low[3]));
  high = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(pal.high[0], idx, pal.high[1]),
                                _mm512_permutex2var_epi8(pal.high[2], idx, pal.high[3]));
}

// kJoin<kWord, kPart>: selects, from (low bytes, high bytes), the little-endian
// words (kWord 2) or scene words with the top two bytes free (kWord 4) of
// lanes kPart x 64 / kWord onwards.
template <int kWord, int kPart>
struct JoinBytes {
  alignas(64) std::uint8_t b[64];
  constexpr JoinBytes() : b{} {
    for (int j = 0; j < 64; ++j) {
      const int lane = kPart * (64 / kWord) + j / kWord;
      const int byte = j % kWord;
      b[j] = static_cast<std::uint8_t>(byte == 1 ? 64 + lane : lane);
    }
  }
};
template <int kWord, int kPart>
constexpr JoinBytes<kWord, kPart> kJoin;

template <int kWord, int kPart>
VUX_WIDE_VBMI inline __m512i Joined(__m512i low, __m512i high) {
  return _mm512_permutex2var_epi8(low, _mm512_load_si512(kJoin<kWord, kPart>.b), high);
}

struct Ui32BytesKernel : Lines<std::uint32_t> {
  BytePalette pal;
  template <int kPart>
  VUX_WIDE_VBMI void Store(std::uint64_t drawn, std::int32_t col, __m512i low, __m512i high) {
    const auto m = static_cast<__mmask16>(drawn >> (16 * kPart));
    if (m == 0) return;
    const __m512i top = _mm512_set1_epi32(static_cast<int>(0xFFFF0000u));
    _mm512_mask_storeu_epi32(line + col + 16 * kPart, m, _mm512_or_si512(Joined<4, kPart>(low, high), top));
  }
  VUX_WIDE_VBMI void Flush(const Window& w) {
    if (w.drawn == 0) return;
    __m512i low, high;
    LookupBytes(pal, w.index, low, high);
    Store<0>(w.drawn, w.col, low, high);
    Store<1>(w.drawn, w.col, low, high);
    Store<2>(w.drawn, w.col, low, high);
    Store<3>(w.drawn, w.col, low, high);
  }
};

struct Ui16BytesKernel : Lines<std::uint16_t> {
  BytePalette pal;
  template <int kPart>
  VUX_WIDE_VBMI void Store(std::uint64_t drawn, std::int32_t col, __m512i low, __m512i high) {
    const auto m = static_cast<__mmask32>(drawn >> (32 * kPart));
    if (m == 0) return;
    _mm512_mask_storeu_epi16(line + col + 32 * kPart, m, Joined<2, kPart>(low, high));
  }
  VUX_WIDE_VBMI void Flush(const Window& w) {
    if (w.drawn == 0) return;
    __m512i low, high;
    LookupBytes(pal, w.index, low, high);
    Store<0>(w.drawn, w.col, low, high);
    Store<1>(w.drawn, w.col, low, high);
  }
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
    // Characters are under 16 columns wide: their windows take one register
    // of scene words, not two.
    if ((w.drawn >> 16) == 0) {
      if (w.drawn != 0) Draw<true>(w, 0);
      return;
    }
    for (int half = 0; half < 2; ++half)
      if (static_cast<__mmask32>(w.drawn >> (32 * half)) != 0) Draw<false>(w, half);
  }

  // Lanes 32 half to 32 half + 31 of the window; kNarrow: only the first 16
  // of them are drawn.
  template <bool kNarrow>
  VUX_WIDE void Draw(const Window& w, int half) {
    const auto m = static_cast<__mmask32>(w.drawn >> (32 * half));
    const std::int32_t col = w.col + 32 * half;
    std::uint32_t* d = line + col;
    SceneWords s;
    if constexpr (kNarrow) {
      s.lo = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(m), d);
      s.colour = _mm512_zextsi256_si512(_mm512_cvtepi32_epi16(s.lo));
      s.depth = _mm512_zextsi256_si512(_mm512_cvtepi32_epi16(_mm512_srli_epi32(s.lo, 16)));
    } else {
      s = LoadScene(m, d);
    }
    const __m512i index = IndexWords(w, half);
    const __mmask32 drawn = _mm512_mask_cmpge_epu16_mask(m, row_depth, s.depth);
    const __m512i colour = BlendWords(pal, index, s.colour, masks);
    __m512i written = row_depth;
    if constexpr (kKind == DepthKind::kPlain || kKind == DepthKind::kType12) {
      // Translucent pixels keep the depth under them.
      written = _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, _mm512_set1_epi16(0xC0)), row_depth, s.depth);
    }
    __m512i lo = Join(written, colour, 0);
    __m512i hi = kNarrow ? lo : Join(written, colour, 1);
    const auto edges = args->edges ? static_cast<__mmask32>(w.edges >> (32 * half)) : 0;
    __mmask32 stored = drawn;
    if constexpr (kKind == DepthKind::kKeyline) {
      // A hidden run edge shows as the keyline at depth 0.
      const __mmask32 outline = m & ~drawn & edges;
      const __m512i key = _mm512_set1_epi32(args->keyline);
      lo = _mm512_mask_blend_epi32(static_cast<__mmask16>(outline), lo, key);
      if constexpr (!kNarrow) hi = _mm512_mask_blend_epi32(static_cast<__mmask16>(outline >> 16), hi, key);
      stored |= outline;
    }
    if constexpr (kNarrow) {
      _mm512_mask_storeu_epi32(d, static_cast<__mmask16>(stored), lo);
    } else {
      StoreScene(d, stored, lo, hi);
    }
    if constexpr (kKind == DepthKind::kLit) {
      const __m256i level = _mm256_mask_blend_epi8(edges, _mm256_set1_epi8(2), _mm256_set1_epi8(4));
      _mm256_mask_storeu_epi8(light_line + col, drawn, level);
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

bool DecodedEnabled() {
  static const bool has = HasExpand();
  return Switch() && has;
}

void SetEnabled(bool on) { Switch() = on && Supported(); }

void SetBytePermutes(bool on) { BytePermutesSwitch() = on && HasVbmi(); }

namespace {

VUX_WIDE_VBMI __attribute__((flatten)) void UiBytes(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette,
                           const RleRect& r) {
  Ui16BytesKernel step{{dst, r.pitch}, SplitPalette(palette)};
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

VUX_WIDE_VBMI __attribute__((flatten)) void UiBytes(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette,
                           const RleRect& r) {
  Ui32BytesKernel step{{dst, r.pitch}, SplitPalette(palette)};
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

VUX_WIDE_DECODED __attribute__((flatten)) void UiDecoded(std::uint16_t* dst, const DecodedFrame& frame,
                                                         const std::uint16_t* palette, const RleRect& r) {
  if (HasBytePermutes()) {
    Ui16BytesKernel step{{dst, r.pitch}, SplitPalette(palette)};
    WalkDecoded(frame, r, step);
  } else {
    Ui16Kernel step{{dst, r.pitch}, {}};
    LoadPalette(step.pal, palette, 8);
    WalkDecoded(frame, r, step);
  }
}

VUX_WIDE_DECODED __attribute__((flatten)) void UiDecoded(std::uint32_t* dst, const DecodedFrame& frame,
                                                         const std::uint16_t* palette, const RleRect& r) {
  if (HasBytePermutes()) {
    Ui32BytesKernel step{{dst, r.pitch}, SplitPalette(palette)};
    WalkDecoded(frame, r, step);
  } else {
    Ui32Kernel step{{dst, r.pitch}, {}};
    LoadPalette(step.pal, palette, 8);
    WalkDecoded(frame, r, step);
  }
}

}  // namespace

VUX_WIDE void Ui(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  if (HasBytePermutes()) return UiBytes(dst, frame, palette, r);
  Ui16Kernel step{{dst, r.pitch}, {}};
  LoadPalette(step.pal, palette, 8);
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

VUX_WIDE void Ui(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  if (HasBytePermutes()) return UiBytes(dst, frame, palette, r);
  Ui32Kernel step{{dst, r.pitch}, {}};
  LoadPalette(step.pal, palette, 8);
  Walk<FrameLayout::kIndexed>(frame, r, step);
}

void Ui(std::uint16_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& r) {
  UiDecoded(dst, frame, palette, r);
}

void Ui(std::uint32_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& r) {
  UiDecoded(dst, frame, palette, r);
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
bool DecodedEnabled() { return false; }
void SetEnabled(bool) {}
void SetBytePermutes(bool) {}
void Ui(std::uint16_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&) {}
void Ui(std::uint32_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&) {}
void Ui(std::uint16_t*, const DecodedFrame&, const std::uint16_t*, const RleRect&) {}
void Ui(std::uint32_t*, const DecodedFrame&, const std::uint16_t*, const RleRect&) {}
void Translucent(std::uint16_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&, Masks) {}
void Translucent(std::uint32_t*, const std::uint8_t*, const std::uint16_t*, const RleRect&, Masks) {}
void Depth(std::uint32_t*, const std::uint8_t*, const RleRect&, const DepthArgs&, DepthKind) {}
void Shadow(std::uint32_t*, const std::uint8_t*, const RleRect&, std::uint32_t, Masks) {}

#endif

}  // namespace vux::blit::wide
