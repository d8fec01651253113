#pragma once
// Row walking over validated run-length frames, shared by the kernels.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "render/blit.h"

namespace vux::blit::detail {

// A run's control byte, zero-extended by the load itself. Walking a row, the
// next run's place is this byte's address plus the byte when it is positive,
// and that chain of loads bounds the kernels that walk run bytes: loaded
// sign-extended, as the compiler would, the length takes one more step on it
// (about a seventh of the time of a kernel drawing short runs).
inline std::uint64_t ControlByte(const std::uint8_t* p) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  std::uint64_t u;
  __asm__("movzbl %1, %k0" : "=r"(u) : "m"(*p));
  return u;
#else
  return *p;
#endif
}

inline bool IsWhole(const RleRect& r) {
  return r.clip_left <= 0 && r.clip_top <= 0 && r.clip_right >= r.width && r.clip_bottom >= r.height;
}

template <FrameLayout kLayout>
inline const std::uint8_t* SkipRow(const std::uint8_t* p, std::int32_t width) {
  std::int32_t x = 0;
  while (x < width) {
    const int c = static_cast<std::int8_t>(*p++);
    if (c > 0) {
      x += c;
      if constexpr (kLayout == FrameLayout::kIndexed) p += c;
    } else {
      x -= c;
    }
  }
  return p;
}

// Calls fn(column, index bytes, count, starts a run, ends a run) for the part of
// every opaque run of one row that lies in [left, right); returns the next row.
// Whether the clip cuts the row is settled once per row: a row it does not cut
// (the common case) hands over its runs as they are.
template <FrameLayout kLayout, class Fn>
inline const std::uint8_t* VisitRow(const std::uint8_t* p, std::int32_t width, std::int32_t left, std::int32_t right,
                                    Fn&& fn) {
  std::int32_t x = 0;
  if (left <= 0 && right >= width) {
    while (x < width) {
      const int c = static_cast<std::int8_t>(*p++);
      if (c <= 0) {
        x -= c;
        continue;
      }
      fn(x, p, c, true, true);
      x += c;
      if constexpr (kLayout == FrameLayout::kIndexed) p += c;
    }
    return p;
  }
  while (x < width) {
    const int c = static_cast<std::int8_t>(*p++);
    if (c <= 0) {
      x -= c;
      continue;
    }
    const std::int32_t a = std::max(x, left);
    const std::int32_t b = std::min(x + c, right);
    if (a < b) fn(a, p + (a - x), b - a, a == x, b == x + c);
    x += c;
    if constexpr (kLayout == FrameLayout::kIndexed) p += c;
  }
  return p;
}

// Calls row(frame row, destination row, data) -> next data for the clipped rows;
// rows above the clip are walked through. With half_res, rows whose full-scale
// destination row is odd are walked through and the destination row is halved.
template <FrameLayout kLayout, class RowFn>
inline void ForClippedRows(const std::uint8_t* frame, const RleRect& r, bool half_res, RowFn&& row) {
  const std::uint8_t* p = frame;
  for (std::int32_t i = 0; i < r.clip_top; ++i) p = SkipRow<kLayout>(p, r.width);
  for (std::int32_t i = r.clip_top; i < r.clip_bottom; ++i) {
    const std::int32_t y = r.y + (i - r.clip_top);
    if (half_res && (y & 1) != 0) {
      p = SkipRow<kLayout>(p, r.width);
      continue;
    }
    p = row(i, half_res ? y >> 1 : y, p);
  }
}

// Runs plot(destination element, index byte pointer, frame row, starts or ends
// its run, destination row, destination column) for every drawn pixel; at half
// resolution only pixels whose full-scale destination column is even. The clip
// is settled once per run, so the pixel loop only counts.
template <FrameLayout kLayout, bool kHalf, class T, class Plot>
void DrawFrameAt(T* dst, const std::uint8_t* frame, const RleRect& r, Plot& plot) {
  ForClippedRows<kLayout>(frame, r, kHalf, [&](std::int32_t row, std::int32_t dy, const std::uint8_t* p) {
    T* line = dst + static_cast<std::ptrdiff_t>(dy) * r.pitch;
    const std::ptrdiff_t line_at = static_cast<std::ptrdiff_t>(dy);
    return VisitRow<kLayout>(p, r.width, r.clip_left, r.clip_right,
                             [&](std::int32_t col, const std::uint8_t* idx, std::int32_t n, bool first, bool last) {
                               const std::int32_t x0 = r.x + (col - r.clip_left);
                               // At half resolution step from the first even column, two at a time.
                               for (std::int32_t k = kHalf ? (x0 & 1) : 0; k < n; k += kHalf ? 2 : 1) {
                                 const std::int32_t dx = kHalf ? (x0 + k) >> 1 : x0 + k;
                                 plot(line[dx], idx + k, row, (k == 0 && first) || (k == n - 1 && last), line_at, dx);
                               }
                             });
  });
}

template <FrameLayout kLayout, class T, class Plot>
void DrawFrame(T* dst, const std::uint8_t* frame, const RleRect& r, bool half_res, Plot&& plot) {
  if (half_res) {
    DrawFrameAt<kLayout, true>(dst, frame, r, plot);
  } else {
    DrawFrameAt<kLayout, false>(dst, frame, r, plot);
  }
}

// The 64-column mask of a decoded frame's row starting at column `low`.
inline std::uint64_t MaskAt(const std::uint64_t* row, std::int32_t low) {
  const std::int32_t w = low >> 6;
  const std::int32_t s = low & 63;
  // Past the row's last mask the next word is read (the array ends with a
  // spare zero word); its bits lie right of the width and are cut with it.
  return s == 0 ? row[w] : row[w] >> s | row[w + 1] << (64 - s);
}

// The covered columns of a decoded frame's row left of column `col`.
inline std::uint32_t CoveredBefore(const std::uint64_t* row, std::int32_t col) {
  std::uint32_t n = 0;
  for (std::int32_t w = 0; w < col >> 6; ++w) n += static_cast<std::uint32_t>(std::popcount(row[w]));
  if ((col & 63) != 0) n += static_cast<std::uint32_t>(std::popcount(row[col >> 6] << (64 - (col & 63))));
  return n;
}

// Calls window(destination row, first column, mask, index bytes) for every
// 64 columns of every clipped row of a decoded frame; the bytes are the
// covered pixels' in column order, and 64 of them may always be read.
template <class WindowFn>
inline void ForDecodedWindows(const DecodedFrame& f, const RleRect& r, WindowFn&& window) {
  const std::int32_t left = r.clip_left;
  const std::int32_t right = r.clip_right;
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    const std::uint64_t* masks = f.covered.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(f.words);
    const std::uint8_t* bytes = f.index.data() + f.row_start[static_cast<std::size_t>(row)] + CoveredBefore(masks, left);
    const std::int32_t dy = r.y + (row - r.clip_top);
    for (std::int32_t low = left; low < right; low += 64) {
      std::uint64_t mask = MaskAt(masks, low);
      if (right - low < 64) mask &= (std::uint64_t{1} << (right - low)) - 1;
      window(dy, low, mask, bytes);
      bytes += std::popcount(mask);
    }
  }
}

// Row depth once frame rows 0..row have each stepped it (+16, or -8 above base row 0).
inline std::uint16_t RowDepth(DepthKind kind, std::uint32_t start, std::int32_t base_row, std::int32_t row) {
  if (kind == DepthKind::kType12) return static_cast<std::uint16_t>(start + 16u * static_cast<std::uint32_t>(row + 1));
  const std::int64_t first_up = std::max<std::int64_t>(0, -std::int64_t{base_row});
  const std::int64_t ups = std::max<std::int64_t>(0, row - first_up + 1);
  const std::int64_t downs = row + 1 - ups;
  return static_cast<std::uint16_t>(start + static_cast<std::uint32_t>(16 * ups) - static_cast<std::uint32_t>(8 * downs));
}

}  // namespace vux::blit::detail
