// The byte kernels (light masks), the 8-bit bitmap copies and the water copy.
// Rectangles come clipped (ClipRle, ClipBitmap, ClipWater), frames validated.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#if !defined(__clang__)
// GCC 12 takes the intrinsics' deliberately undefined start values
// (_mm512_undefined_epi32) for uninitialised reads.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "blit_frame.h"
#include "render/blit.h"

namespace vux::blit {
namespace {

using detail::DrawFrame;

// Works out one foam word for the half-resolution copy in Water; FoamRowBody and FoamRowWide must
// give the same low 16 bits for every level. Levels 1 to 3 keep a shrinking share of the colour
// and add a matching precomputed share of white, level 4 is all ones, and 0 or anything above 4
// returns the colour unchanged.
std::uint16_t Foam(std::uint32_t h, std::uint8_t level, Masks m, WaterColors w) {
  const auto c = static_cast<std::uint16_t>(h);
  // The quarter mask is given in unshifted bit positions, so it is shifted along with the colour.
  // It drops the bits that the shift would carry into the field below: with a mask of 0xE79C,
  // colour 0xFFFF gives 0x3FFF & 0x39E7 = 0x39E7.
  const auto q = static_cast<std::uint16_t>((c >> 2) & (m.quarter() >> 2));
  const auto f = static_cast<std::uint16_t>((c & m.half() & 0xFFFE) >> 1);
  switch (level) {
    case 1:
      // Half plus a quarter keeps three quarters of the colour. The cast cuts the sum back to 16
      // bits, which the row versions do with a final mask.
      return static_cast<std::uint16_t>(f + q + w.quarter());
    case 2:
      return static_cast<std::uint16_t>(f + w.half());
    case 3:
      return static_cast<std::uint16_t>(q + w.three_quarter());
    case 4:
      return 0xFFFF;
    default:
      return c;
  }
}

// One row of Water's full-resolution copy with foam: the word Foam gives,
// written without branches so that the compiler can take several words a
// step. Where the row moves onto itself the vectorised loop would read words
// it has already written, so the compiler's overlap check keeps such rows
// word by word, as before.
[[gnu::always_inline]] inline void FoamRowBody(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* level,
                                               std::int32_t n, Masks m, WaterColors w) {
  // The masks and white shares are the same for the whole row, so they are widened to 32 bits once
  // here and the loop works on full lanes only.
  const std::uint32_t quarter = m.quarter() >> 2;
  const std::uint32_t half = m.half() & 0xFFFEu;
  const std::uint32_t wq = w.quarter(), wh = w.half(), w3 = w.three_quarter();
  for (std::int32_t j = 0; j < n; ++j) {
    const std::uint32_t h = s[j];
    const std::uint32_t c = h & 0xFFFFu;
    const std::uint32_t q = (c >> 2) & quarter;
    const std::uint32_t f = (c & half) >> 1;
    const std::uint32_t l = level[j];
    // All-ones where the condition holds.
    const auto when = [](bool b) { return 0u - static_cast<std::uint32_t>(b); };
    // At most one of the level tests holds for a word, so OR-ing the masked candidates selects
    // exactly one of them. The sums may carry past bit 15; the 0xFFFF mask on the stored word
    // removes that.
    const std::uint32_t foam = (when(l == 1) & (f + q + wq)) | (when(l == 2) & (f + wh)) |
                               (when(l == 3) & (q + w3)) | when(l == 4) |
                               (when(l == 0 || l > 4) & c);
    // Bit 16 marks a word that is copied whole, whatever its foam level. Where it is clear,
    // 0xFFFE0000 keeps the rest of the high half and loses nothing, as the one bit it leaves out
    // is already zero.
    const std::uint32_t keep = when((h & 0x10000u) != 0);
    d[j] = (h & keep) | (~keep & ((h & 0xFFFE0000u) | (foam & 0xFFFFu)));
  }
}

// Compares the two rows as half-open byte ranges, so rows that merely touch don't count as
// overlapping, nor do empty ones. With d one word past s and n = 4, the ranges share 12 bytes and
// the result is true. The addresses are compared as integers because ordering pointers into
// different arrays isn't defined.
bool RowsOverlap(const std::uint32_t* d, const std::uint32_t* s, std::int32_t n) {
  const auto a = reinterpret_cast<std::uintptr_t>(d);
  const auto b = reinterpret_cast<std::uintptr_t>(s);
  const auto bytes = static_cast<std::uintptr_t>(n) * sizeof(std::uint32_t);
  return a < b + bytes && b < a + bytes;
}

// The same row sixteen words a step where the processor has AVX-512 (the
// row's end under a lane mask), eight where it has AVX2.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void FoamRowWide(std::uint32_t* d, const std::uint32_t* s,
                                                                     const std::uint8_t* level, std::int32_t n,
                                                                     Masks m, WaterColors w) {
  // A sixteen-word load would take source words before earlier stores of the same row had changed
  // them, giving a different result from the word-by-word order. Overlapping rows therefore go
  // through the plain body.
  if (RowsOverlap(d, s, n)) {
    FoamRowBody(d, s, level, n, m, w);
    return;
  }
  const __m512i quarter = _mm512_set1_epi32(static_cast<int>(m.quarter() >> 2));
  const __m512i half = _mm512_set1_epi32(static_cast<int>(m.half() & 0xFFFEu));
  const __m512i wq = _mm512_set1_epi32(w.quarter());
  const __m512i wh = _mm512_set1_epi32(w.half());
  const __m512i w3 = _mm512_set1_epi32(w.three_quarter());
  const __m512i low = _mm512_set1_epi32(0xFFFF);
  const __m512i high = _mm512_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m512i kept = _mm512_set1_epi32(0x10000);
  for (std::int32_t j = 0; j < n; j += 16) {
    // The last step enables only the lanes that remain: with 5 words left the mask is (1 << 5) - 1
    // = 0x1F. Lanes switched off are neither read nor written, so nothing past the row's end is
    // touched in the words or the levels.
    const __mmask16 lanes = n - j >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (n - j)) - 1u);
    const __m512i h = _mm512_maskz_loadu_epi32(lanes, s + j);
    const __m512i l = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(lanes, level + j));
    const __m512i c = _mm512_and_si512(h, low);
    const __m512i q = _mm512_and_si512(_mm512_srli_epi32(c, 2), quarter);
    const __m512i f = _mm512_srli_epi32(_mm512_and_si512(c, half), 1);
    // Starts from the unchanged colour, which is the answer for level 0 and levels above 4. Each
    // masked move below then replaces only the lanes whose level equals its constant.
    __m512i foam = c;
    foam = _mm512_mask_mov_epi32(foam, _mm512_cmpeq_epi32_mask(l, _mm512_set1_epi32(1)),
                                 _mm512_add_epi32(_mm512_add_epi32(f, q), wq));
    foam = _mm512_mask_mov_epi32(foam, _mm512_cmpeq_epi32_mask(l, _mm512_set1_epi32(2)), _mm512_add_epi32(f, wh));
    foam = _mm512_mask_mov_epi32(foam, _mm512_cmpeq_epi32_mask(l, _mm512_set1_epi32(3)), _mm512_add_epi32(q, w3));
    foam = _mm512_mask_mov_epi32(foam, _mm512_cmpeq_epi32_mask(l, _mm512_set1_epi32(4)), low);
    // A word whose bit 16 is clear keeps its high half and takes the foam.
    const __m512i out = _mm512_or_si512(_mm512_and_si512(h, high), _mm512_and_si512(foam, low));
    // Lanes with bit 16 set take the source word back whole, and only the lanes inside the row are
    // stored.
    _mm512_mask_storeu_epi32(d + j, lanes, _mm512_mask_mov_epi32(out, _mm512_test_epi32_mask(h, kept), h));
  }
}

// The shared body is always inlined, so here it is compiled with AVX2 allowed, while FoamRowPlain
// gets the same loop for the baseline instruction set. A change to the body reaches both, but
// FoamRowWide has to be changed by hand to match.
__attribute__((target("avx2"))) void FoamRowAvx2(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* level,
                                                 std::int32_t n, Masks m, WaterColors w) {
  FoamRowBody(d, s, level, n, m, w);
}

void FoamRowPlain(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* level, std::int32_t n, Masks m,
                  WaterColors w) {
  FoamRowBody(d, s, level, n, m, w);
}

using FoamRowFn = void (*)(std::uint32_t*, const std::uint32_t*, const std::uint8_t*, std::int32_t, Masks,
                           WaterColors);
void FoamRow(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* level, std::int32_t n, Masks m,
             WaterColors w) {
  // The choice is made once, on the first call, and kept in a function-local static, whose
  // initialisation is thread-safe. The three AVX-512 features tested are the ones named in
  // FoamRowWide's target attribute; running it without any of them could hit an illegal
  // instruction.
  static const FoamRowFn row = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
      return FoamRowWide;
    return __builtin_cpu_supports("avx2") ? FoamRowAvx2 : FoamRowPlain;
  }();
  row(d, s, level, n, m, w);
}

}  // namespace

void RleToBytes(std::uint8_t* dst, const std::uint8_t* frame, const RleRect& r, bool half_res) {
  DrawFrame<FrameLayout::kIndexed>(dst, frame, r, half_res,
                                   [](std::uint8_t& d, const std::uint8_t* idx, std::int32_t, bool, std::ptrdiff_t,
                                      std::int32_t) {
                                     // The light value is the index less 24, and it only ever
                                     // raises the byte already there. Index 40 gives 16, which
                                     // replaces a 10 but not a 20. Indices up to 24 give zero or
                                     // less and never write, since the byte is unsigned.
                                     const int v = static_cast<int>(*idx) - 24;
                                     if (v > d) d = static_cast<std::uint8_t>(v);
                                   });
}

// Uses the shape-only layout, whose covered runs carry no index bytes, so the lambda must not read
// its index pointer.
void RleClear(std::uint8_t* dst, const std::uint8_t* frame, const RleRect& r) {
  DrawFrame<FrameLayout::kShapeOnly>(
      dst, frame, r, false,
      [](std::uint8_t& d, const std::uint8_t*, std::int32_t, bool, std::ptrdiff_t, std::int32_t) { d = 0; });
}

void MaxBytes(std::uint8_t* dst, const std::uint8_t* src, const RleRect& r) {
  const std::int32_t columns = r.clip_right - r.clip_left;
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    // The source is a plain byte image of r.width bytes a row, not run-length data. ClipRle has
    // already moved r.x and r.y to the clipped corner, so source column clip_left lands on column
    // r.x and row clip_top on row r.y.
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(row) * r.width + r.clip_left;
    std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(r.y + row - r.clip_top) * r.pitch + r.x;
    for (std::int32_t k = 0; k < columns; ++k) d[k] = std::max(d[k], s[k]);
  }
}

void Bitmap(std::uint32_t* dst, const std::uint8_t* src, const std::uint16_t* palette, const BitmapRect& r,
            bool keyed, std::uint16_t mask) {
  for (std::int32_t row = 0; row < r.height; ++row) {
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(r.src_y + row) * r.src_pitch + r.src_x;
    std::uint32_t* d = dst + static_cast<std::ptrdiff_t>(r.dst_y + row) * r.dst_pitch + r.dst_x;
    for (std::int32_t k = 0; k < r.width; ++k) {
      // Index 0 is transparent only when keyed; otherwise it is drawn as palette entry 0.
      if (keyed && s[k] == 0) continue;
      // Only the low 16 bits take the masked colour; the high half of the scene word stays as it
      // was.
      d[k] = (d[k] & 0xFFFF0000u) | (palette[s[k]] & mask);
    }
  }
}

// The form for 16-bit targets replaces the whole pixel, with no colour mask, and treats index 0 as
// transparent in every case.
void Bitmap(std::uint16_t* dst, const std::uint8_t* src, const std::uint16_t* palette, const BitmapRect& r) {
  for (std::int32_t row = 0; row < r.height; ++row) {
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(r.src_y + row) * r.src_pitch + r.src_x;
    std::uint16_t* d = dst + static_cast<std::ptrdiff_t>(row) * r.dst_pitch + r.dst_x;
    for (std::int32_t k = 0; k < r.width; ++k)
      if (s[k] != 0) d[k] = palette[s[k]];
  }
}

// Expects a rectangle clipped by ClipWater with the same half_res. The foam mask is read at the
// same offsets as src, so it must share its pitch and origin; a null mask means a plain copy.
void Water(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, const WaterRect& r, Masks m,
           WaterColors w, bool half_res) {
  if (half_res) {
    const std::int32_t dx = r.dst_x >> 1;
    const std::int32_t dy = r.dst_y >> 1;
    // Every second source row and column is taken, so an odd size rounds up: width 5 reads columns
    // 0, 2 and 4 and writes three words.
    for (std::int32_t i = 0; i < r.height; i += 2) {
      const std::ptrdiff_t s_at = static_cast<std::ptrdiff_t>(r.src_y + i) * r.src_pitch + r.src_x;
      std::uint32_t* d = dst + static_cast<std::ptrdiff_t>(dy + i / 2) * r.dst_pitch + dx;
      for (std::int32_t j = 0; j < r.width; j += 2) {
        const std::uint32_t h = src[s_at + j];
        // A foamed word is written here with a zero high half, because Foam returns 16 bits; a
        // word with bit 16 set, or any word when there is no mask, is copied whole.
        d[j / 2] = (mask != nullptr && (h & 0x10000u) == 0) ? Foam(h, mask[s_at + j], m, w) : h;
      }
    }
    return;
  }
  // Bottom row first, so that a copy within one buffer moving down reads its
  // rows before it overwrites them.
  for (std::int32_t i = r.height - 1; i >= 0; --i) {
    const std::ptrdiff_t s_at = static_cast<std::ptrdiff_t>(r.src_y + i) * r.src_pitch + r.src_x;
    std::uint32_t* d = dst + static_cast<std::ptrdiff_t>(r.dst_y + i) * r.dst_pitch + r.dst_x;
    if (mask == nullptr) {
      // memmove rather than memcpy, as source and destination may overlap within a single row when
      // the copy is sideways in one buffer.
      std::memmove(d, src + s_at, static_cast<std::size_t>(r.width) * sizeof(std::uint32_t));
      continue;
    }
    FoamRow(d, src + s_at, mask + s_at, r.width, m, w);
  }
}

}  // namespace vux::blit
