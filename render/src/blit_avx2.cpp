#include "blit_avx2.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "blit_frame.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VUX_HAVE_AVX2 1
#endif

namespace vux::blit::avx2 {

#if defined(VUX_HAVE_AVX2)

// Every function that touches a 256-bit value carries the attribute; lambdas
// would not inherit it, so the kernels are small structs.
#define VUX_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace {

bool Supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

bool& Switch() {
  static bool on = Supported();
  return on;
}

constexpr std::uint32_t kTopDepth = 0xFFFF0000u;

// For a run's last step of n = 1-8 pixels: `below[n]` is the lane mask of
// lanes 0 to n - 1, `last[n]` that of lanes 8 - n to 7.
struct TailTable {
  alignas(32) std::int32_t below[9][8];
  alignas(32) std::int32_t last[9][8];
  constexpr TailTable() : below{}, last{} {
    for (int n = 0; n <= 8; ++n)
      for (int j = 0; j < 8; ++j) {
        below[n][j] = j < n ? -1 : 0;
        last[n][j] = j >= 8 - n ? -1 : 0;
      }
  }
};
constexpr TailTable kTail;

VUX_AVX2 inline __m256i LanesBelow(std::int32_t n) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kTail.below[n]));
}

VUX_AVX2 inline __m256i LanesLast(std::int32_t n) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kTail.last[n]));
}

// The eight bytes that end a run of n = 1-8 index bytes (the bytes before
// it belong to the frame), so that nothing past the run is read; its last
// step is drawn to the eight words that end it. kNearStart: the run may start
// within eight bytes of `floor`, the frame's first byte, and is then copied
// out to `copy` first.
template <bool kNearStart>
inline const std::uint8_t* TailBytes(const std::uint8_t* idx, std::int32_t n, std::uintptr_t floor,
                                     std::uint8_t (&copy)[8]) {
  if (kNearStart && reinterpret_cast<std::uintptr_t>(idx) + static_cast<std::uintptr_t>(n) < floor + 8) {
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy + 8 - n, idx, static_cast<std::size_t>(n));
    return copy;
  }
  return idx + n - 8;
}

// Eight index bytes as words.
VUX_AVX2 inline __m256i IndexWords(const std::uint8_t* idx) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(idx)));
}

// One table word in every lane, loaded by the broadcast itself: as asm, or
// the compiler folds such loads back into inserts, which all queue for one
// port.
VUX_AVX2 inline __m256i Broadcast(const std::uint32_t& word) {
  __m256i v;
  __asm__("vpbroadcastd %1, %0" : "=x"(v) : "m"(word));
  return v;
}

// The table words of the eight index bytes at `idx` (the first in lane 0).
// Each word is loaded on its own, broadcast and blended into its lane: where
// the microcode makes vpgatherdd slow (about 30 cycles for eight words on
// some Skylake servers, against 5 elsewhere) this is three times as fast as
// a gather, and about as fast as one where gathers are quick.
VUX_AVX2 inline __m256i Lookup8(const std::uint32_t* t, const std::uint8_t* idx) {
  __m256i w = _mm256_blend_epi32(Broadcast(t[idx[0]]), Broadcast(t[idx[1]]), 0x02);
  w = _mm256_blend_epi32(w, Broadcast(t[idx[2]]), 0x04);
  w = _mm256_blend_epi32(w, Broadcast(t[idx[3]]), 0x08);
  w = _mm256_blend_epi32(w, Broadcast(t[idx[4]]), 0x10);
  w = _mm256_blend_epi32(w, Broadcast(t[idx[5]]), 0x20);
  w = _mm256_blend_epi32(w, Broadcast(t[idx[6]]), 0x40);
  return _mm256_blend_epi32(w, Broadcast(t[idx[7]]), 0x80);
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

// The colours of every two successive index bytes (read as one little-endian
// 16-bit value) in one 32-bit entry, the first in the low half: an eight-pixel
// step then takes four lookups in place of eight, which is what bounds the
// opaque kernels. It is 256 KiB and 65536 entries to make, so each thread
// keeps one, made for a palette only once that palette (the same 256 colours,
// wherever they are) has been drawn over enough pixels in a row to repay it;
// until then, and for palettes that change from draw to draw, the kernels
// use the per-draw WordTable, paying one 512-byte comparison a draw.
class PairTable {
 public:
  VUX_AVX2 const std::uint32_t* For(const std::uint16_t* palette, std::int64_t pixels) {
    if (made_ && Same(palette, made_for_)) return pairs_.get();
    if (Same(palette, seen_)) {
      seen_pixels_ += pixels;
    } else {
      std::memcpy(seen_, palette, sizeof seen_);
      seen_pixels_ = pixels;
    }
    if (seen_pixels_ < kRepaid) return nullptr;
    Make(palette);
    return pairs_.get();
  }

 private:
  // About twice what making the table costs, counted in pixels drawn.
  static constexpr std::int64_t kRepaid = 1 << 17;

  VUX_AVX2 static bool Same(const std::uint16_t* a, const std::uint16_t* b) {
    __m256i diff = _mm256_setzero_si256();
    for (int i = 0; i < 256; i += 16)
      diff = _mm256_or_si256(diff, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i))));
    return _mm256_testz_si256(diff, diff) != 0;
  }

  VUX_AVX2 void Make(const std::uint16_t* palette) {
    if (!pairs_) pairs_ = std::make_unique<std::uint32_t[]>(65536);
    std::uint32_t* t = pairs_.get();
    for (int second = 0; second < 256; ++second, t += 256) {
      const __m256i high = _mm256_set1_epi32(static_cast<int>(std::uint32_t{palette[second]} << 16));
      for (int first = 0; first < 256; first += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + first));
        Store(t + first, _mm256_or_si256(_mm256_cvtepu16_epi32(p), high));
      }
    }
    std::memcpy(made_for_, palette, sizeof made_for_);
    made_ = true;
  }

  std::unique_ptr<std::uint32_t[]> pairs_;
  std::uint16_t made_for_[256] = {};
  std::uint16_t seen_[256] = {};
  std::int64_t seen_pixels_ = 0;
  bool made_ = false;
};

thread_local PairTable t_pairs;
// The same for the depth kernel's blend sources (Blender::source), which
// depend on the masks besides the palette.
thread_local PairTable t_source_pairs;

// The scene words of eight index bytes, as Lookup8 does from a WordTable, by
// four lookups in a PairTable's entries.
VUX_AVX2 inline __m256i PairLookup8(const std::uint32_t* t, const std::uint8_t* idx) {
  // The eight index bytes in one load and the four entries' places taken
  // from it by shifts: loads, not arithmetic, bound this kernel.
  std::uint64_t eight;
  std::memcpy(&eight, idx, sizeof eight);
  const auto two = [t, eight](int k) -> const std::uint32_t& { return t[(eight >> (16 * k)) & 0xFFFF]; };
  // Broadcast loads and blends as in Lookup8, the first two entries to the
  // low half of lane 0 and the last two to that of lane 1, so that one
  // unpack sets each colour beside the top depth's all-ones half (one
  // instruction where widening and or-ing take two).
  static_assert(kTopDepth == 0xFFFF0000u);
  __m256i pairs = _mm256_blend_epi32(Broadcast(two(0)), Broadcast(two(1)), 0x02);
  pairs = _mm256_blend_epi32(pairs, Broadcast(two(2)), 0x10);
  pairs = _mm256_blend_epi32(pairs, Broadcast(two(3)), 0x20);
  return _mm256_unpacklo_epi16(pairs, _mm256_set1_epi32(-1));
}

// The two ways of looking eight scene words up, for the opaque kernels.
struct WordLookup {
  const std::uint32_t* table;
  VUX_AVX2 __m256i operator()(const std::uint8_t* idx) const { return Lookup8(table, idx); }
};
struct PairLookup {
  const std::uint32_t* table;
  VUX_AVX2 __m256i operator()(const std::uint8_t* idx) const { return PairLookup8(table, idx); }
};

// The pixels a draw covers at most, for PairTable::For.
std::int64_t ClipArea(const RleRect& r) {
  return std::int64_t{r.clip_right - r.clip_left} * std::int64_t{r.clip_bottom - r.clip_top};
}

// One row of WalkRuns; kCut: the clip cuts the row, kNearStart: the row
// starts within eight bytes of the frame's first byte.
template <FrameLayout kLayout, bool kCut, bool kNearStart, class Step>
VUX_AVX2 inline const std::uint8_t* WalkRow(const std::uint8_t* p, const RleRect& r, std::uint32_t* line, Step& step) {
  // Copies: the stores below could otherwise alias the rectangle.
  const std::int32_t width = r.width, left = r.clip_left, right = r.clip_right;
  std::int32_t x = 0;
  while (x < width) {
    const int c = static_cast<std::int8_t>(*p++);
    if (c <= 0) {
      x -= c;
      continue;
    }
    if constexpr (!kCut) {
      step.template Run<kNearStart>(line + x, p, c);
    } else {
      const std::int32_t a = std::max(x, left);
      const std::int32_t b = std::min(x + c, right);
      if (a < b) step.template Run<kNearStart>(line + a, p + (a - x), b - a);
    }
    x += c;
    if constexpr (kLayout == FrameLayout::kIndexed) p += c;
  }
  return p;
}

// Walks the clipped rows of a frame and calls step.Run(first destination
// word, index bytes, count) for the visible part of every opaque run, with
// step.Row(frame row, destination row) returning the destination word of
// frame column 0 before each row.
template <FrameLayout kLayout, class Step>
VUX_AVX2 inline const std::uint8_t* WalkOneRow(const std::uint8_t* frame, const std::uint8_t* p, const RleRect& r,
                                               std::uint32_t* line, Step& step) {
  const bool cut = r.clip_left > 0 || r.clip_right < r.width;
  // Past its first bytes a frame's runs need no check before their last
  // step reads back eight bytes.
  if (p - frame < 8)
    return cut ? WalkRow<kLayout, true, true>(p, r, line, step) : WalkRow<kLayout, false, true>(p, r, line, step);
  return cut ? WalkRow<kLayout, true, false>(p, r, line, step) : WalkRow<kLayout, false, false>(p, r, line, step);
}

template <FrameLayout kLayout, class Step>
VUX_AVX2 inline void WalkRuns(const std::uint8_t* frame, const RleRect& r, Step& step) {
  const std::uint8_t* p = frame;
  for (std::int32_t i = 0; i < r.clip_top; ++i) p = detail::SkipRow<kLayout>(p, r.width);
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row)
    p = WalkOneRow<kLayout>(frame, p, r, step.Row(row, r.y + (row - r.clip_top)), step);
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

template <class Lookup>
struct OpaqueStep : Lines {
  Lookup lookup;
  std::uintptr_t floor;
  template <bool kNearStart>
  VUX_AVX2 void Run(std::uint32_t* d, const std::uint8_t* idx, std::int32_t n) {
    for (; n > 8; n -= 8, d += 8, idx += 8) Store(d, lookup(idx));
    std::uint8_t copy[8];
    MaskStore(d + n - 8, LanesLast(n), lookup(TailBytes<kNearStart>(idx, n, floor, copy)));
  }
};

// Lane masks for a run of n = 1-127 words with no clamp: the eight entries
// from `last + n` (lanes 8 - n to 7) and from `first + 128 - n` (lanes 0 to
// n - 1).
struct RunLanes {
  std::int32_t last[8 + 128];
  std::int32_t first[128 + 8];
  constexpr RunLanes() : last{}, first{} {
    for (int i = 0; i < 128; ++i) {
      last[8 + i] = -1;
      first[i] = -1;
    }
  }
};
constexpr RunLanes kRunLanes;

// A run of n >= 8 words, `first` the words of its first eight index bytes.
template <class Lookup>
VUX_AVX2 inline void LongRun(std::uint32_t* d, const std::uint8_t* idx, std::uint64_t n, __m256i first,
                             Lookup lookup) {
  Store(d, first);
  for (std::uint64_t k = 8; k + 8 < n; k += 8) Store(d + k, lookup(idx + k));
  Store(d + n - 8, lookup(idx + n - 8));
}

// One unclipped row of run bytes, at least eight bytes into the frame. A
// run of eight or more is drawn as two plain steps, its first eight words
// and the eight that end it, with whole steps between only past sixteen:
// most runs cost no branch on their length, which in a loop of ceil(n / 8)
// steps mispredicts about once a run. A shorter run takes one masked step
// (a masked store costs about three plain ones on some processors, more
// than the branch between the two ways mispredicting now and then): from
// its first byte when at least eight frame bytes follow the row (kAhead),
// else from the eight bytes that end it, which lie in the frame.
template <bool kAhead, class Lookup>
VUX_AVX2 inline const std::uint8_t* OpaqueRow(const std::uint8_t* p, std::int32_t width, std::uint32_t* line,
                                              Lookup lookup) {
  std::uint32_t* d = line;
  std::uint32_t* const end = line + width;
  while (d < end) {
    const std::uint64_t n = detail::ControlByte(p);
    if (static_cast<std::int8_t>(n) <= 0) {
      d -= static_cast<std::int8_t>(n);
      ++p;
      continue;
    }
    const std::uint8_t* const idx = p + 1;
    p = idx + n;
    if constexpr (kAhead) {
      // Looked up before the branch: both ways store these words.
      const __m256i first = lookup(idx);
      if (n >= 8) {
        LongRun(d, idx, n, first, lookup);
      } else {
        MaskStore(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRunLanes.first + 128 - n)), first);
      }
    } else if (n >= 8) {
      LongRun(d, idx, n, lookup(idx), lookup);
    } else {
      MaskStore(d + n - 8, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRunLanes.last + n)), lookup(p - 8));
    }
    d += n;
  }
  return p;
}

// Every row of a frame takes at least one byte, so rows before the last
// eight have eight bytes after them.
template <class Lookup>
VUX_AVX2 void OpaqueRuns(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, Lookup lookup) {
  OpaqueStep<Lookup> step{LinesFor(dst, r), lookup, reinterpret_cast<std::uintptr_t>(frame)};
  if (r.clip_left > 0 || r.clip_right < r.width) return WalkRuns<FrameLayout::kIndexed>(frame, r, step);
  const std::uint8_t* p = frame;
  for (std::int32_t i = 0; i < r.clip_top; ++i) p = detail::SkipRow<FrameLayout::kIndexed>(p, r.width);
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    std::uint32_t* line = step.Row(row, r.y + (row - r.clip_top));
    if (p - frame < 8) {
      p = WalkRow<FrameLayout::kIndexed, false, true>(p, r, line, step);
    } else if (row < r.height - 8) {
      p = OpaqueRow<true>(p, r.width, line, lookup);
    } else {
      p = OpaqueRow<false>(p, r.width, line, lookup);
    }
  }
}

// The blend rule on eight words, split into the part that depends on the
// index alone (`source`, per index: p, half p + quarter p, half p, quarter p
// by translucency class, made once per draw) and the part taken from the
// word under: quarter of it for index bit 6 and half of it for bit 7. The
// colour is in the low 16 bits of each word.
struct Blender {
  alignas(32) std::uint32_t source[256];
  __m256i half, quarter;
  VUX_AVX2 Blender(const std::uint16_t* palette, Masks m)
      : half(_mm256_set1_epi32(m.half())), quarter(_mm256_set1_epi32(m.quarter())) {
    for (int i = 0; i < 64; i += 8) {
      const __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + i)));
      const __m256i hp = _mm256_srli_epi32(_mm256_and_si256(p, half), 1);
      const __m256i qp = _mm256_srli_epi32(_mm256_and_si256(p, quarter), 2);
      Store(source + i, p);
      Store(source + 64 + i, _mm256_add_epi32(hp, qp));
      Store(source + 128 + i, hp);
      Store(source + 192 + i, qp);
    }
  }
  // `b6` and `b7`: all ones in the lanes whose index has bit 6 (bit 7) set.
  VUX_AVX2 __m256i Colour(const std::uint8_t* bytes, __m256i under, __m256i b6, __m256i b7) const {
    const __m256i hd = _mm256_srli_epi32(_mm256_and_si256(under, half), 1);
    const __m256i qd = _mm256_srli_epi32(_mm256_and_si256(under, quarter), 2);
    // Every sum stays within 16 bits: half and quarter values add to at most 0xFFFD.
    return _mm256_add_epi32(Lookup8(source, bytes),
                            _mm256_add_epi32(_mm256_and_si256(hd, b7), _mm256_and_si256(qd, b6)));
  }
};

VUX_AVX2 inline __m256i Bit6(__m256i idx) { return _mm256_srai_epi32(_mm256_slli_epi32(idx, 25), 31); }
VUX_AVX2 inline __m256i Bit7(__m256i idx) { return _mm256_srai_epi32(_mm256_slli_epi32(idx, 24), 31); }

// Runs that read the words under them: Draw(index bytes, words under, lane
// mask) gives the words to write and may narrow the mask (kNarrows).
template <class Derived>
struct ReadingStep : Lines {
  std::uintptr_t floor;
  template <bool kNearStart>
  VUX_AVX2 void Run(std::uint32_t* d, const std::uint8_t* idx, std::int32_t n) {
    const auto& self = static_cast<const Derived&>(*this);
    for (; n > 8; n -= 8, d += 8, idx += 8) {
      __m256i m = _mm256_set1_epi32(-1);
      const __m256i words = self.Draw(idx, Load(d), m);
      if constexpr (Derived::kNarrows) {
        MaskStore(d, m, words);
      } else {
        Store(d, words);
      }
    }
    // The last step on the eight words that end the run.
    d += n - 8;
    std::uint8_t copy[8];
    __m256i m = LanesLast(n);
    const __m256i words = self.Draw(TailBytes<kNearStart>(idx, n, floor, copy), MaskLoad(d, m), m);
    MaskStore(d, m, words);
  }
};

struct TranslucentStep : ReadingStep<TranslucentStep> {
  static constexpr bool kNarrows = false;
  const Blender* blend;
  VUX_AVX2 __m256i Draw(const std::uint8_t* bytes, __m256i under, __m256i&) const {
    const __m256i idx = IndexWords(bytes);
    return _mm256_or_si256(blend->Colour(bytes, under, Bit6(idx), Bit7(idx)),
                           _mm256_set1_epi32(static_cast<int>(kTopDepth)));
  }
};

// Depth kinds 0 and 2 at full resolution: drawn where the row depth is not
// below the stored one, opaque indices writing the row depth, translucent
// ones keeping the depth under them.
template <DepthKind kKind>
struct DepthStep : ReadingStep<DepthStep<kKind>> {
  static constexpr bool kNarrows = true;
  const Blender* blend;
  const wide::DepthArgs* args;
  __m256i row_depth, above;  // the row depth and one more
  VUX_AVX2 std::uint32_t* Row(std::int32_t row, std::int32_t dy) {
    const std::uint16_t z = detail::RowDepth(kKind, args->start, args->base_row, row);
    row_depth = _mm256_set1_epi32(z);
    above = _mm256_set1_epi32(z + 1);
    return Lines::Row(row, dy);
  }
  VUX_AVX2 __m256i Draw(const std::uint8_t* bytes, __m256i under, __m256i& mask) const {
    const __m256i idx = IndexWords(bytes);
    const __m256i b6 = Bit6(idx), b7 = Bit7(idx);
    const __m256i stored = _mm256_srli_epi32(under, 16);
    mask = _mm256_and_si256(mask, _mm256_cmpgt_epi32(above, stored));
    // Where drawn the row depth is at least the stored one: the larger of
    // the stored depth and (the row depth if opaque, else 0).
    const __m256i depth = _mm256_max_epu32(stored, _mm256_andnot_si256(_mm256_or_si256(b6, b7), row_depth));
    return _mm256_or_si256(_mm256_slli_epi32(depth, 16), blend->Colour(bytes, under, b6, b7));
  }
};

// Rows of run bytes expanded to one index byte and one coverage byte (0xFF
// drawn, 0 not) per column, so that each row can then be drawn eight
// destination words a step, each word read and written once: drawn run by
// run, a run's masked step reads words that the step before it has just
// written, which waits for that store to reach the cache (about 20 cycles on
// some processors), and each run costs branches on its kind and length. The
// rows are expanded several at a time as one stream of runs (a run never
// crosses a row), so that the loop over the runs ends once for them all.
// Each control byte writes 16 columns a step from its first, so the last step
// runs past its end; the next control byte's steps, which start there, write
// over that.
constexpr std::int32_t kExpandedBytes = 4096;
// Rows whose bytes start this close to the frame's start read forwards and
// need this many rows (a byte each at least) after them.
constexpr std::int32_t kExpandAhead = 16;

struct ExpandedRows {
  alignas(32) std::uint8_t index[kExpandedBytes + 32];
  alignas(32) std::uint8_t covered[kExpandedBytes + 32];
};

// What each control byte value needs to expand its run with 16-byte steps
// read backwards, looked up so that a run costs a few loads and stores:
// the shuffle that moves the 16 bytes ending at its first min(n, 16) bytes
// down to lane 0, its coverage, and all ones where its last step takes the
// 16 bytes that end it (more than 16 bytes) rather than the first step's.
struct ControlTable {
  alignas(16) std::uint8_t shuffle[256][16];
  alignas(16) std::uint8_t cover[256][16];
  alignas(16) std::uint8_t take_end[256][16];
  std::int8_t back[256];  // min(bytes - 16, 0): where the first step reads, from the run's bytes
  constexpr ControlTable() : shuffle{}, cover{}, take_end{}, back{} {
    for (int v = 0; v < 256; ++v) {
      const int c = v < 128 ? v : v - 256;
      const int bytes = c > 0 ? c : 0;
      const int m = bytes < 16 ? bytes : 16;
      back[v] = static_cast<std::int8_t>(m - 16);
      for (int i = 0; i < 16; ++i) {
        shuffle[v][i] = static_cast<std::uint8_t>((i + 16 - m) & 15);
        cover[v][i] = c > 0 ? 0xFF : 0;
        take_end[v][i] = bytes > 16 ? 0xFF : 0;
      }
    }
  }
};
constexpr ControlTable kControls;

// Expands the run of one control byte at `p` (returned past its bytes) to
// column x (moved past it). kBack: the bytes start at least 16 bytes into the
// frame, and each step reads the 16 bytes that end where its bytes end;
// otherwise at least kExpandAhead rows follow and each step reads the 16
// bytes from where its bytes start.
template <bool kBack>
VUX_AVX2 inline const std::uint8_t* ExpandOne(const std::uint8_t* p, std::int32_t& x, std::uint8_t* index,
                                              std::uint8_t* covered) {
  const std::uint8_t v = *p++;
  const std::int32_t c = static_cast<std::int8_t>(v);
  const __m128i cover = _mm_load_si128(reinterpret_cast<const __m128i*>(kControls.cover[v]));
  const std::int32_t n = c < 0 ? -c : c;
  const std::int32_t bytes = c > 0 ? c : 0;
  // Two steps without a branch for up to 32 columns: the first 16 and the
  // 16 that end the run (the first again when 16 are enough).
  const std::int32_t second = n > 16 ? n - 16 : 0;
  __m128i first, last;
  if constexpr (kBack) {
    first = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kControls.back[v])),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kControls.shuffle[v])));
    last = _mm_blendv_epi8(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + bytes - 16)),
                           _mm_load_si128(reinterpret_cast<const __m128i*>(kControls.take_end[v])));
  } else {
    first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + (c > 0 ? second : 0)));
  }
  index += x;
  covered += x;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(index), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(covered), cover);
  if (n > 32) [[unlikely]] {
    for (std::int32_t k = 16; k < second; k += 16) {
      if (c > 0)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(covered + k), cover);
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(index + second), last);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(covered + second), cover);
  x += n;
  return p + bytes;
}

// A row's last step reads up to 7 columns past it.
inline void EndExpanded(ExpandedRows& e, std::int32_t columns) {
  std::memset(e.index + columns, 0, 16);
  std::memset(e.covered + columns, 0, 16);
}

// Draws columns [left, right) of an expanded row: draw(index bytes, coverage
// bytes, words under) gives the eight words to write back.
template <class Draw>
VUX_AVX2 inline void DrawExpanded(std::uint32_t* line, const std::uint8_t* index, const std::uint8_t* covered,
                                  std::int32_t left, std::int32_t right, const Draw& draw) {
  std::int32_t col = left;
  for (; col + 8 <= right; col += 8) Store(line + col, draw(index + col, covered + col, Load(line + col)));
  if (col < right) {
    const __m256i m = LanesBelow(right - col);
    MaskStore(line + col, m, draw(index + col, covered + col, MaskLoad(line + col, m)));
  }
}

// Draws rows of an expanded chunk window by window, each Next() one window
// or the move to the next row.
template <class Step, class Draw>
struct ExpandedWindows {
  Step& step;
  Draw& draw;
  const RleRect& r;
  std::int32_t row, end;  // frame rows
  std::int32_t col;
  std::uint32_t* line;
  const std::uint8_t *index, *covered;
  VUX_AVX2 void Start(const ExpandedRows& e, std::int32_t first, std::int32_t count) {
    row = first;
    end = first + count;
    col = r.clip_left;
    line = static_cast<Lines&>(step).Row(row, r.y + (row - r.clip_top));
    draw.Row(row);
    index = e.index;
    covered = e.covered;
  }
  bool More() const { return row < end; }
  VUX_AVX2 void Next() {
    if (col + 8 <= r.clip_right) {
      Store(line + col, draw(index + col, covered + col, Load(line + col)));
      col += 8;
      return;
    }
    if (col < r.clip_right) {
      const __m256i m = LanesBelow(r.clip_right - col);
      MaskStore(line + col, m, draw(index + col, covered + col, MaskLoad(line + col, m)));
    }
    index += r.width;
    covered += r.width;
    col = r.clip_left;
    if (++row < end) {
      line = static_cast<Lines&>(step).Row(row, r.y + (row - r.clip_top));
      draw.Row(row);
    }
  }
};

// Draws the clipped rows of a frame of run bytes expanded, step.Row(frame
// row, destination row) giving each row's word of frame column 0. The rows
// go in chunks, each expanded while the one before it is drawn, one control
// byte and one window a turn: expanding is a chain of dependent loads (each
// control byte says where the next is), drawing is independent work to fill
// its gaps. Rows too near the frame's start to read backwards and too near
// its end to read forwards, and frames wider than the buffers, go run by run
// to step.Run.
template <class Step, class Draw>
VUX_AVX2 void DrawRowsExpanded(const std::uint8_t* frame, const RleRect& r, Step& step, Draw draw) {
  if (r.width > kExpandedBytes) return WalkRuns<FrameLayout::kIndexed>(frame, r, step);
  ExpandedRows e[2];
  const std::uint8_t* p = frame;
  for (std::int32_t i = 0; i < r.clip_top; ++i) p = detail::SkipRow<FrameLayout::kIndexed>(p, r.width);
  std::int32_t row = r.clip_top;
  for (; row < r.clip_bottom && p - frame < 16; ++row) {
    std::uint32_t* line = step.Row(row, r.y + (row - r.clip_top));
    if (r.height - 1 - row >= kExpandAhead) {
      draw.Row(row);
      std::int32_t x = 0;
      while (x < r.width) p = ExpandOne<false>(p, x, e[0].index, e[0].covered);
      EndExpanded(e[0], r.width);
      DrawExpanded(line, e[0].index, e[0].covered, r.clip_left, r.clip_right, draw);
    } else {
      p = WalkOneRow<FrameLayout::kIndexed>(frame, p, r, line, step);
    }
  }
  if (row >= r.clip_bottom) return;
  // About a quarter of the rows a chunk, so that most expanding overlaps drawing.
  const std::int32_t chunk = std::max(1, std::min(kExpandedBytes / r.width, (r.clip_bottom - row + 3) / 4));
  std::int32_t rows = std::min(chunk, r.clip_bottom - row);
  std::int32_t x = 0;
  while (x < rows * r.width) p = ExpandOne<true>(p, x, e[0].index, e[0].covered);
  EndExpanded(e[0], rows * r.width);
  ExpandedWindows<Step, Draw> windows{step, draw, r, 0, 0, 0, nullptr, nullptr, nullptr};
  for (int turn = 0; row < r.clip_bottom; turn ^= 1) {
    windows.Start(e[turn], row, rows);
    row += rows;
    ExpandedRows& next = e[turn ^ 1];
    rows = std::min(chunk, r.clip_bottom - row);
    const std::int32_t columns = rows * r.width;
    x = 0;
    while (x < columns && windows.More()) {
      p = ExpandOne<true>(p, x, next.index, next.covered);
      windows.Next();
    }
    while (x < columns) p = ExpandOne<true>(p, x, next.index, next.covered);
    EndExpanded(next, columns);
    while (windows.More()) windows.Next();
  }
}

VUX_AVX2 inline __m256i CoveredLanes(const std::uint8_t* covered) {
  return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(covered)));
}

// The eight table words of the index bytes packed in `eight` (the first in
// the low byte), as Lookup8 does from memory: the bytes taken from one load
// by shifts leave the load ports to the table words.
VUX_AVX2 inline __m256i LookupPacked8(const std::uint32_t* t, std::uint64_t eight) {
  const auto at = [t, eight](int k) -> const std::uint32_t& { return t[(eight >> (8 * k)) & 0xFF]; };
  __m256i w = _mm256_blend_epi32(Broadcast(at(0)), Broadcast(at(1)), 0x02);
  w = _mm256_blend_epi32(w, Broadcast(at(2)), 0x04);
  w = _mm256_blend_epi32(w, Broadcast(at(3)), 0x08);
  w = _mm256_blend_epi32(w, Broadcast(at(4)), 0x10);
  w = _mm256_blend_epi32(w, Broadcast(at(5)), 0x20);
  w = _mm256_blend_epi32(w, Broadcast(at(6)), 0x40);
  return _mm256_blend_epi32(w, Broadcast(at(7)), 0x80);
}

// The table values of the index bytes packed in `eight`, from a PairTable's
// entries (two 16-bit values an entry), widened to words.
VUX_AVX2 inline __m256i PairLookupPacked8(const std::uint32_t* t, std::uint64_t eight) {
  const auto at = [t, eight](int k) {
    __m128i v;
    __asm__("vpbroadcastd %1, %0" : "=x"(v) : "m"(t[(eight >> (16 * k)) & 0xFFFF]));
    return v;
  };
  __m128i values = _mm_blend_epi32(at(0), at(1), 2);
  values = _mm_blend_epi32(values, at(2), 4);
  values = _mm_blend_epi32(values, at(3), 8);
  return _mm256_cvtepu16_epi32(values);
}

// DepthStep's drawing for expanded rows; its values are its own, so that
// they stay in registers through the window loop.
template <DepthKind kKind, bool kPairs>
struct ExpandedDepth {
  const std::uint32_t* source;  // Blender::source, or its PairTable's entries (kPairs)
  __m256i half, quarter;
  const wide::DepthArgs* args;
  __m256i row_depth, above;
  VUX_AVX2 void Row(std::int32_t row) {
    const std::uint16_t z = detail::RowDepth(kKind, args->start, args->base_row, row);
    row_depth = _mm256_set1_epi32(z);
    above = _mm256_set1_epi32(z + 1);
  }
  VUX_AVX2 __m256i operator()(const std::uint8_t* bytes, const std::uint8_t* covered, __m256i under) const {
    std::uint64_t eight;
    std::memcpy(&eight, bytes, sizeof eight);
    const __m256i idx = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight)));
    const __m256i b6 = Bit6(idx), b7 = Bit7(idx);
    const __m256i stored = _mm256_srli_epi32(under, 16);
    const __m256i drawn = _mm256_and_si256(CoveredLanes(covered), _mm256_cmpgt_epi32(above, stored));
    // As DepthStep::Draw.
    const __m256i depth = _mm256_max_epu32(stored, _mm256_andnot_si256(_mm256_or_si256(b6, b7), row_depth));
    const __m256i hd = _mm256_srli_epi32(_mm256_and_si256(under, half), 1);
    const __m256i qd = _mm256_srli_epi32(_mm256_and_si256(under, quarter), 2);
    const __m256i colour = _mm256_add_epi32(kPairs ? PairLookupPacked8(source, eight) : LookupPacked8(source, eight),
                                            _mm256_add_epi32(_mm256_and_si256(hd, b7), _mm256_and_si256(qd, b6)));
    return _mm256_blendv_epi8(under, _mm256_or_si256(_mm256_slli_epi32(depth, 16), colour), drawn);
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
  template <bool>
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
  if (const std::uint32_t* pairs = t_pairs.For(palette, ClipArea(r))) {
    OpaqueRuns(dst, frame, r, PairLookup{pairs});
  } else {
    const WordTable table(palette, 256, kTopDepth);
    OpaqueRuns(dst, frame, r, WordLookup{table.word});
  }
}

// A decoded frame run by run, the runs found in each 64 columns' mask, each
// drawn eight pixels a step as in OpaqueStep; the index array's spare bytes
// let every step read eight bytes forward.
template <class Lookup>
VUX_AVX2 void DecodedRuns(std::uint32_t* dst, const DecodedFrame& f, const RleRect& r, Lookup lookup) {
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    const std::uint64_t* masks = f.covered.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(f.words);
    const std::uint8_t* bytes =
        f.index.data() + f.row_start[static_cast<std::size_t>(row)] + detail::CoveredBefore(masks, r.clip_left);
    std::uint32_t* line = dst + static_cast<std::ptrdiff_t>(r.y + (row - r.clip_top)) * r.pitch + r.x - r.clip_left;
    for (std::int32_t low = r.clip_left; low < r.clip_right; low += 64) {
      std::uint64_t mask = detail::MaskAt(masks, low);
      if (r.clip_right - low < 64) mask &= (std::uint64_t{1} << (r.clip_right - low)) - 1;
      std::uint32_t* d = line + low;
      while (mask != 0) {
        const int skip = std::countr_zero(mask);
        mask >>= skip;
        d += skip;
        std::int32_t n = std::countr_one(mask);
        mask = n == 64 ? 0 : mask >> n;
        for (; n > 16; n -= 8, d += 8, bytes += 8) Store(d, lookup(bytes));
        // The last 1-16 words as two steps without a branch: the first eight
        // (or fewer) and the eight (or fewer) that end the run, the same
        // words again when the run is shorter.
        const std::int32_t head = std::min(n, 8);
        MaskStore(d, LanesBelow(head), lookup(bytes));
        MaskStore(d + (n - head), LanesBelow(head), lookup(bytes + (n - head)));
        d += n;
        bytes += n;
      }
    }
  }
}

VUX_AVX2 void Ui(std::uint32_t* dst, const DecodedFrame& f, const std::uint16_t* palette, const RleRect& r) {
  if (const std::uint32_t* pairs = t_pairs.For(palette, ClipArea(r))) return DecodedRuns(dst, f, r, PairLookup{pairs});
  const WordTable table(palette, 256, kTopDepth);
  DecodedRuns(dst, f, r, WordLookup{table.word});
}

VUX_AVX2 void Translucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette,
                          const RleRect& r, Masks masks) {
  const Blender blend(palette, masks);
  TranslucentStep step;
  step.Lines::operator=(LinesFor(dst, r));
  step.floor = reinterpret_cast<std::uintptr_t>(frame);
  step.blend = &blend;
  WalkRuns<FrameLayout::kIndexed>(frame, r, step);
}

namespace {

template <DepthKind kKind>
VUX_AVX2 void DepthAs(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, const wide::DepthArgs& a) {
  const Blender blend(a.palette, a.masks);
  DepthStep<kKind> step;
  step.Lines::operator=(LinesFor(dst, r));
  step.floor = reinterpret_cast<std::uintptr_t>(frame);
  step.blend = &blend;
  step.args = &a;
  // Every blend source fits 16 bits (see Blender::Colour).
  std::uint16_t sources[256];
  for (int i = 0; i < 256; ++i) sources[i] = static_cast<std::uint16_t>(blend.source[i]);
  const __m256i zero = _mm256_setzero_si256();
  if (const std::uint32_t* pairs = t_source_pairs.For(sources, ClipArea(r))) {
    DrawRowsExpanded(frame, r, step,
                     ExpandedDepth<kKind, true>{pairs, blend.half, blend.quarter, &a, zero, zero});
  } else {
    DrawRowsExpanded(frame, r, step,
                     ExpandedDepth<kKind, false>{blend.source, blend.half, blend.quarter, &a, zero, zero});
  }
}

}  // namespace

bool Depth(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, const wide::DepthArgs& a, DepthKind kind) {
  switch (kind) {
    case DepthKind::kPlain:
      DepthAs<DepthKind::kPlain>(dst, frame, r, a);
      return true;
    case DepthKind::kType12:
      DepthAs<DepthKind::kType12>(dst, frame, r, a);
      return true;
    default:
      return false;
  }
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
bool Depth(std::uint32_t*, const std::uint8_t*, const RleRect&, const wide::DepthArgs&, DepthKind) { return false; }
void Shadow(std::uint32_t*, const std::uint8_t*, const RleRect&, std::uint32_t, Masks) {}

#endif

}  // namespace vux::blit::avx2
