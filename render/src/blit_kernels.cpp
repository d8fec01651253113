// The colour kernels over run-length frames: UI, translucent, type 2, depth,
// ramp and shadow. Rectangles come clipped (ClipRle), frames validated. The
// clip is settled once per row and run, so each pixel loop is a plain lookup
// and store; where the processor has them, the full-resolution forms of the
// hottest kernels draw whole rows with masked vector steps (blit_wide.cpp).
// The UI kernel also draws decoded frames, 64 columns at a time.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "blit_avx2.h"
#include "blit_frame.h"
#include "blit_wide.h"
#include "render/blit.h"

namespace vux::blit {
namespace {

using detail::DrawFrame;
using detail::ForClippedRows;
using detail::IsWhole;
using detail::VisitRow;

constexpr auto kIndexed = FrameLayout::kIndexed;
constexpr auto kShapeOnly = FrameLayout::kShapeOnly;
constexpr std::uint32_t kTopDepth = 0xFFFF0000u;

inline std::uint16_t Half(std::uint16_t c, Masks m) { return static_cast<std::uint16_t>((c & m.half()) >> 1); }
inline std::uint16_t Quarter(std::uint16_t c, Masks m) { return static_cast<std::uint16_t>((c & m.quarter()) >> 2); }

// A float to an integer, truncated; 0 when not finite or too large.
inline std::int64_t Truncate(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 9223372036854775808.0) return 0;
  return static_cast<std::int64_t>(v);
}

// Blend, inlined into the pixel loops.
inline std::uint16_t BlendPixel(std::uint8_t index, std::uint16_t dst, const std::uint16_t* palette, Masks m) {
  const std::uint16_t p = palette[index & 63];
  switch (index >> 6) {
    case 0:
      return p;
    case 1:
      return static_cast<std::uint16_t>(Half(p, m) + Quarter(p, m) + Quarter(dst, m));
    case 2:
      return static_cast<std::uint16_t>(Half(p, m) + Half(dst, m));
    default:
      return static_cast<std::uint16_t>(Quarter(p, m) + Half(dst, m) + Quarter(dst, m));
  }
}

}  // namespace

std::uint16_t Blend(std::uint8_t index, std::uint16_t dst, const std::uint16_t* palette, Masks m) {
  return BlendPixel(index, dst, palette, m);
}

namespace {

// The scene words of the 256 indices, made once per draw, so that the pixel
// loops below only look a word up; two words go out in one quadword store
// (half the stores, which bound these loops).
struct SceneWords {
  std::uint32_t word[256];
  explicit SceneWords(const std::uint16_t* palette) {
    for (int i = 0; i < 256; ++i) word[i] = kTopDepth | palette[i];
  }
  // A run of n >= 1 words; the last is written on its own whether or not
  // the pairs reached it, so that an odd length costs no branch.
  void Write(std::uint32_t* d, const std::uint8_t* idx, std::int32_t n) const {
    if constexpr (std::endian::native == std::endian::little) {
      for (std::int32_t k = 0; k + 2 <= n; k += 2) {
        const std::uint64_t pair = word[idx[k]] | std::uint64_t{word[idx[k + 1]]} << 32;
        std::memcpy(d + k, &pair, sizeof pair);
      }
      d[n - 1] = word[idx[n - 1]];
    } else {
      for (std::int32_t k = 0; k < n; ++k) d[k] = word[idx[k]];
    }
  }
};

template <class T, class Pixel>
void OpaqueRuns(T* dst, const std::uint8_t* frame, const RleRect& r, Pixel pixel) {
  ForClippedRows<kIndexed>(frame, r, false, [&](std::int32_t, std::int32_t dy, const std::uint8_t* p) {
    T* line = dst + static_cast<std::ptrdiff_t>(dy) * r.pitch + r.x - r.clip_left;
    return VisitRow<kIndexed>(p, r.width, r.clip_left, r.clip_right,
                              [&](std::int32_t col, const std::uint8_t* idx, std::int32_t n, bool, bool) {
                                T* d = line + col;
                                for (std::int32_t k = 0; k < n; ++k) d[k] = pixel(idx[k]);
                              });
  });
}

// Four pixels a step.
template <class T, class Pixel>
void WriteRun(T* d, const std::uint8_t* bytes, int n, Pixel pixel) {
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const T a = pixel(bytes[k]), b = pixel(bytes[k + 1]), c = pixel(bytes[k + 2]), e = pixel(bytes[k + 3]);
    d[k] = a;
    d[k + 1] = b;
    d[k + 2] = c;
    d[k + 3] = e;
  }
  for (; k < n; ++k) d[k] = pixel(bytes[k]);
}

// OpaqueRuns from a decoded frame, 64 columns at a time. The covered columns
// of a window are taken run by run (a bit at a time, the mask's chain of
// dependent steps is the limit), each drawn by write(first word, index
// bytes, count), and the run lengths move the index bytes along, so no count
// of bits is needed (without a popcount instruction it is a library call).
template <class T, class Write>
void OpaqueDecoded(T* dst, const DecodedFrame& f, const RleRect& r, Write write) {
  for (std::int32_t row = r.clip_top; row < r.clip_bottom; ++row) {
    const std::uint64_t* masks = f.covered.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(f.words);
    const std::uint8_t* bytes =
        f.index.data() + f.row_start[static_cast<std::size_t>(row)] + detail::CoveredBefore(masks, r.clip_left);
    T* line = dst + static_cast<std::ptrdiff_t>(r.y + (row - r.clip_top)) * r.pitch + r.x - r.clip_left;
    for (std::int32_t low = r.clip_left; low < r.clip_right; low += 64) {
      std::uint64_t mask = detail::MaskAt(masks, low);
      if (r.clip_right - low < 64) mask &= (std::uint64_t{1} << (r.clip_right - low)) - 1;
      T* d = line + low;
      while (mask != 0) {
        const int skip = std::countr_zero(mask);
        mask >>= skip;
        d += skip;
        const int n = std::countr_one(mask);
        write(d, bytes, n);
        d += n;
        bytes += n;
        mask = n == 64 ? 0 : mask >> n;
      }
    }
  }
}

}  // namespace

void Ui(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  if (wide::Enabled()) return wide::Ui(dst, frame, palette, r);
  OpaqueRuns(dst, frame, r, [palette](std::uint8_t i) { return palette[i]; });
}

void Ui(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  if (wide::Enabled()) return wide::Ui(dst, frame, palette, r);
  if (avx2::Enabled()) return avx2::Ui(dst, frame, palette, r);
  const SceneWords words(palette);
  ForClippedRows<kIndexed>(frame, r, false, [&](std::int32_t, std::int32_t dy, const std::uint8_t* p) {
    std::uint32_t* line = dst + static_cast<std::ptrdiff_t>(dy) * r.pitch + r.x - r.clip_left;
    return VisitRow<kIndexed>(p, r.width, r.clip_left, r.clip_right,
                              [&](std::int32_t col, const std::uint8_t* idx, std::int32_t n, bool, bool) {
                                words.Write(line + col, idx, n);
                              });
  });
}

void Ui(std::uint16_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& r) {
  if (wide::DecodedEnabled()) return wide::Ui(dst, frame, palette, r);
  OpaqueDecoded(dst, frame, r, [palette](std::uint16_t* d, const std::uint8_t* bytes, int n) {
    WriteRun(d, bytes, n, [palette](std::uint8_t i) { return palette[i]; });
  });
}

void Ui(std::uint32_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& r) {
  if (wide::DecodedEnabled()) return wide::Ui(dst, frame, palette, r);
  if (avx2::Enabled()) return avx2::Ui(dst, frame, palette, r);
  const SceneWords words(palette);
  OpaqueDecoded(dst, frame, r, [&words](std::uint32_t* d, const std::uint8_t* bytes, int n) { words.Write(d, bytes, n); });
}

void Translucent(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r,
                 Masks m) {
  if (wide::Enabled()) return wide::Translucent(dst, frame, palette, r, m);
  DrawFrame<kIndexed>(dst, frame, r, false, [&](std::uint16_t& d, const std::uint8_t* idx, std::int32_t, bool, std::ptrdiff_t, std::int32_t) {
    d = BlendPixel(*idx, d, palette, m);
  });
}

void Translucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r,
                 Masks m) {
  if (wide::Enabled()) return wide::Translucent(dst, frame, palette, r, m);
  if (avx2::Enabled()) return avx2::Translucent(dst, frame, palette, r, m);
  DrawFrame<kIndexed>(dst, frame, r, false, [&](std::uint32_t& d, const std::uint8_t* idx, std::int32_t, bool, std::ptrdiff_t, std::int32_t) {
    d = kTopDepth | BlendPixel(*idx, static_cast<std::uint16_t>(d), palette, m);
  });
}

void Type2(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  if (!IsWhole(r)) {
    Ui(dst, frame, palette, r);
    return;
  }
  DrawFrame<kIndexed>(dst, frame, r, false, [&](std::uint32_t& d, const std::uint8_t* idx, std::int32_t, bool, std::ptrdiff_t, std::int32_t) {
    d = (d & 0xFFFF0000u) | palette[*idx];
  });
}

namespace {

using DepthArgs = wide::DepthArgs;

template <DepthKind kKind, bool kHalf>
void DepthRows(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, const DepthArgs& a) {
  ForClippedRows<kIndexed>(frame, r, kHalf, [&](std::int32_t row, std::int32_t dy, const std::uint8_t* p) {
    const std::uint16_t rd = detail::RowDepth(kKind, a.start, a.base_row, row);
    // At half resolution kind 0 raises the depth only on rows above base row 0.
    const bool opaque_raises = !kHalf || std::int64_t{a.base_row} + row < 0;
    std::uint32_t* line = dst + static_cast<std::ptrdiff_t>(dy) * r.pitch;
    std::uint8_t* light_line = kKind == DepthKind::kLit ? a.light + static_cast<std::ptrdiff_t>(dy) * a.light_pitch : nullptr;
    return VisitRow<kIndexed>(p, r.width, r.clip_left, r.clip_right,
                              [&](std::int32_t col, const std::uint8_t* idx, std::int32_t n, bool first, bool last) {
      const std::int32_t x0 = r.x + (col - r.clip_left);
      for (std::int32_t k = kHalf ? (x0 & 1) : 0; k < n; k += kHalf ? 2 : 1) {
        const std::int32_t dx = kHalf ? (x0 + k) >> 1 : x0 + k;
        std::uint32_t& d = line[dx];
        const std::uint32_t stored = d >> 16;
        auto edge = [&] { return a.edges && ((k == 0 && first) || (k == n - 1 && last)); };
        if (rd < stored) {
          if (kKind == DepthKind::kKeyline && edge()) d = a.keyline;
          continue;
        }
        const std::uint8_t index = idx[k];
        std::uint32_t written = rd;
        if constexpr (kKind == DepthKind::kPlain) {
          if (index >= 64 || !opaque_raises) written = stored;
        } else if constexpr (kKind == DepthKind::kType12 && !kHalf) {
          if (index >= 64) written = stored;
        }
        const std::uint16_t colour =
            index < 64 ? a.palette[index] : BlendPixel(index, static_cast<std::uint16_t>(d), a.palette, a.masks);
        d = written << 16 | colour;
        if constexpr (kKind == DepthKind::kLit) light_line[dx] = edge() ? 4 : 2;
      }
    });
  });
}

template <DepthKind kKind>
void DepthAt(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, const DepthArgs& a, bool half_res) {
  if (half_res) {
    DepthRows<kKind, true>(dst, frame, r, a);
  } else {
    DepthRows<kKind, false>(dst, frame, r, a);
  }
}

}  // namespace

void Depth(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r,
           std::uint32_t depth, std::int32_t base_row, Masks m, DepthKind kind, bool half_res, std::uint16_t keyline,
           std::uint8_t* light, std::int32_t light_pitch) {
  std::uint32_t start = depth;
  if (kind == DepthKind::kPlain && half_res && ((r.y - r.clip_top) & 1) != 0) start += 8;
  start = kind == DepthKind::kType12 ? start - 16u * static_cast<std::uint32_t>(r.height)
                                     : start - 8u * static_cast<std::uint32_t>(base_row);
  const DepthArgs a{palette, start, base_row, m, keyline, light, light_pitch, IsWhole(r) && !half_res};
  if (!half_res && wide::Enabled()) return wide::Depth(dst, frame, r, a, kind);
  if (!half_res && avx2::Enabled() && avx2::Depth(dst, frame, r, a, kind)) return;
  switch (kind) {
    case DepthKind::kPlain:
      DepthAt<DepthKind::kPlain>(dst, frame, r, a, half_res);
      break;
    case DepthKind::kKeyline:
      DepthAt<DepthKind::kKeyline>(dst, frame, r, a, half_res);
      break;
    case DepthKind::kType12:
      DepthAt<DepthKind::kType12>(dst, frame, r, a, half_res);
      break;
    case DepthKind::kLit:
      DepthAt<DepthKind::kLit>(dst, frame, r, a, half_res);
      break;
  }
}

namespace {

// The depth of each of the 256 ramp values, worked out once per draw so that
// the pixel loop only looks it up: `reach` is the depth clamped to one past
// the 16-bit range on either side (it compares with the stored depth as the
// full value does), `high` the 16 bits written, already in place.
struct RampDepths {
  std::int32_t reach[256];
  std::uint32_t high[256];
  RampDepths(double k, float scale, std::uint32_t depth) {
    const double s = scale;
    const double d = depth;
    // Finite and far inside int64 for every value: the plain conversion.
    const bool plain = std::isfinite(s) && std::fabs(s) * 257.0 + d < 4611686018427387904.0;
    for (int v = 0; v < 256; ++v) {
      const std::int64_t z = plain ? static_cast<std::int64_t>((v + k) * s + d) : Truncate((v + k) * s + d);
      reach[v] = static_cast<std::int32_t>(std::clamp<std::int64_t>(z, -1, 0x10000));
      high[v] = static_cast<std::uint32_t>(z & 0xFFFF) << 16;
    }
  }
};

}  // namespace

void Ramp(std::uint32_t* dst, const std::uint8_t* frame, const std::uint8_t* ramp, const std::uint16_t* palette,
          const RleRect& r, std::uint32_t depth, float scale, Masks m, bool ghost, bool half_res) {
  const RampDepths depths(IsWhole(r) ? 0.0 : 1.0, scale, depth);
  const std::uint16_t half = m.half();
  DrawFrame<kIndexed>(dst, frame, r, half_res, [&](std::uint32_t& d, const std::uint8_t* idx, std::int32_t, bool, std::ptrdiff_t, std::int32_t) {
    const std::uint8_t v = ramp[idx - frame];
    const std::uint32_t under = d;
    const std::uint16_t p = palette[*idx];
    const std::uint16_t colour =
        ghost ? static_cast<std::uint16_t>(((under & half) >> 1) + ((p & half) >> 1)) : p;
    d = depths.reach[v] < static_cast<std::int32_t>(under >> 16) ? under : depths.high[v] | colour;
  });
}

void Shadow(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, std::uint32_t depth, Masks m,
            bool half_res) {
  if (!half_res && wide::Enabled()) return wide::Shadow(dst, frame, r, depth, m);
  if (!half_res && avx2::Enabled()) return avx2::Shadow(dst, frame, r, depth, m);
  const std::uint16_t half = static_cast<std::uint16_t>(m.half() & 0xFFFE);
  if (!half_res) {
    // Each run without a branch per pixel (a hidden word is written back as
    // it was), so that the compiler takes several words a step.
    ForClippedRows<kShapeOnly>(frame, r, false, [&](std::int32_t row, std::int32_t dy, const std::uint8_t* p) {
      const auto z = static_cast<std::uint16_t>(depth + 16u * static_cast<std::uint32_t>(row + 1 - r.height));
      const std::uint32_t z_high = std::uint32_t{z} << 16;
      std::uint32_t* line = dst + static_cast<std::ptrdiff_t>(dy) * r.pitch + r.x - r.clip_left;
      return VisitRow<kShapeOnly>(p, r.width, r.clip_left, r.clip_right,
                                  [&](std::int32_t col, const std::uint8_t*, std::int32_t n, bool, bool) {
                                    std::uint32_t* d = line + col;
                                    for (std::int32_t k = 0; k < n; ++k) {
                                      const std::uint32_t u = d[k];
                                      d[k] = (u >> 16) > z ? u : z_high | (u & half) >> 1;
                                    }
                                  });
    });
    return;
  }
  DrawFrame<kShapeOnly>(dst, frame, r, half_res, [&](std::uint32_t& d, const std::uint8_t*, std::int32_t row, bool, std::ptrdiff_t, std::int32_t) {
    const auto z = static_cast<std::uint16_t>(depth + 16u * static_cast<std::uint32_t>(row + 1 - r.height));
    if (z < (d >> 16)) return;
    d = static_cast<std::uint32_t>(z) << 16 | static_cast<std::uint16_t>((d & half) >> 1);
  });
}

}  // namespace vux::blit
