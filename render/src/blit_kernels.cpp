// The colour kernels over run-length frames: UI, translucent, type 2, depth,
// ramp and shadow. Rectangles come clipped (ClipRle), frames validated.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "blit_frame.h"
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

}  // namespace

std::uint16_t Blend(std::uint8_t index, std::uint16_t dst, const std::uint16_t* palette, Masks m) {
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

void Ui(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  ForClippedRows<kIndexed>(frame, r, false, [&](std::int32_t, std::int32_t dy, const std::uint8_t* p) {
    std::uint16_t* line = dst + static_cast<std::ptrdiff_t>(dy) * r.pitch + r.x - r.clip_left;
    return VisitRow<kIndexed>(p, r.width, r.clip_left, r.clip_right,
                              [&](std::int32_t col, const std::uint8_t* idx, std::int32_t n, bool, bool) {
                                std::uint16_t* d = line + col;
                                for (std::int32_t k = 0; k < n; ++k) d[k] = palette[idx[k]];
                              });
  });
}

void Ui(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r) {
  ForClippedRows<kIndexed>(frame, r, false, [&](std::int32_t, std::int32_t dy, const std::uint8_t* p) {
    std::uint32_t* line = dst + static_cast<std::ptrdiff_t>(dy) * r.pitch + r.x - r.clip_left;
    return VisitRow<kIndexed>(p, r.width, r.clip_left, r.clip_right,
                              [&](std::int32_t col, const std::uint8_t* idx, std::int32_t n, bool, bool) {
                                std::uint32_t* d = line + col;
                                for (std::int32_t k = 0; k < n; ++k) d[k] = kTopDepth | palette[idx[k]];
                              });
  });
}

void Translucent(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r,
                 Masks m) {
  DrawFrame<kIndexed>(dst, frame, r, false, [&](std::uint16_t& d, const std::uint8_t* idx, std::int32_t, bool, std::ptrdiff_t, std::int32_t) {
    d = Blend(*idx, d, palette, m);
  });
}

void Translucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r,
                 Masks m) {
  DrawFrame<kIndexed>(dst, frame, r, false, [&](std::uint32_t& d, const std::uint8_t* idx, std::int32_t, bool, std::ptrdiff_t, std::int32_t) {
    d = kTopDepth | Blend(*idx, static_cast<std::uint16_t>(d), palette, m);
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

void Depth(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& r,
           std::uint32_t depth, std::int32_t base_row, Masks m, DepthKind kind, bool half_res, std::uint16_t keyline,
           std::uint8_t* light, std::int32_t light_pitch) {
  if (kind != DepthKind::kPlain && kind != DepthKind::kKeyline && kind != DepthKind::kType12 && kind != DepthKind::kLit)
    return;
  const bool whole = IsWhole(r);
  const bool edges = whole && !half_res;  // keyline and bright light marks
  std::uint32_t start = depth;
  if (kind == DepthKind::kPlain && half_res && ((r.y - r.clip_top) & 1) != 0) start += 8;
  start = kind == DepthKind::kType12 ? start - 16u * static_cast<std::uint32_t>(r.height)
                                     : start - 8u * static_cast<std::uint32_t>(base_row);
  // Row depth once frame rows 0..row have each stepped it.
  auto row_depth = [&](std::int32_t row) {
    if (kind == DepthKind::kType12) return static_cast<std::uint16_t>(start + 16u * static_cast<std::uint32_t>(row + 1));
    const std::int64_t first_up = std::max<std::int64_t>(0, -std::int64_t{base_row});
    const std::int64_t ups = std::max<std::int64_t>(0, row - first_up + 1);
    const std::int64_t downs = row + 1 - ups;
    return static_cast<std::uint16_t>(start + static_cast<std::uint32_t>(16 * ups) - static_cast<std::uint32_t>(8 * downs));
  };
  std::int32_t cached_row = -1;
  std::uint16_t rd = 0;
  DrawFrame<kIndexed>(dst, frame, r, half_res, [&](std::uint32_t& d, const std::uint8_t* idx, std::int32_t row,
                                                   bool edge, std::ptrdiff_t dy, std::int32_t dx) {
    if (row != cached_row) {
      rd = row_depth(row);
      cached_row = row;
    }
    const std::uint32_t stored = d >> 16;
    if (rd < stored) {
      if (kind == DepthKind::kKeyline && edges && edge) d = keyline;
      return;
    }
    const std::uint8_t index = *idx;
    std::uint32_t written = rd;
    if (kind == DepthKind::kPlain || kind == DepthKind::kType12) {
      const bool keeps_old = half_res ? (kind == DepthKind::kPlain && !(index < 64 && std::int64_t{base_row} + row < 0))
                                      : index >= 64;
      if (keeps_old) written = stored;
    }
    d = written << 16 | Blend(index, static_cast<std::uint16_t>(d), palette, m);
    if (kind == DepthKind::kLit) light[dy * light_pitch + dx] = (edges && edge) ? 4 : 2;
  });
}

void Ramp(std::uint32_t* dst, const std::uint8_t* frame, const std::uint8_t* ramp, const std::uint16_t* palette,
          const RleRect& r, std::uint32_t depth, float scale, Masks m, bool ghost, bool half_res) {
  const double k = IsWhole(r) ? 0.0 : 1.0;
  DrawFrame<kIndexed>(dst, frame, r, half_res, [&](std::uint32_t& d, const std::uint8_t* idx, std::int32_t, bool, std::ptrdiff_t, std::int32_t) {
    const std::uint8_t ramp_value = ramp[idx - frame];
    const std::int64_t z = Truncate((ramp_value + k) * static_cast<double>(scale) + static_cast<double>(depth));
    if (z < static_cast<std::int64_t>(d >> 16)) return;
    const std::uint16_t p = palette[*idx];
    const std::uint16_t colour = ghost ? static_cast<std::uint16_t>(Half(static_cast<std::uint16_t>(d), m) + Half(p, m)) : p;
    d = static_cast<std::uint32_t>(z & 0xFFFF) << 16 | colour;
  });
}

void Shadow(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& r, std::uint32_t depth, Masks m,
            bool half_res) {
  const std::uint16_t half = static_cast<std::uint16_t>(m.half() & 0xFFFE);
  DrawFrame<kShapeOnly>(dst, frame, r, half_res, [&](std::uint32_t& d, const std::uint8_t*, std::int32_t row, bool, std::ptrdiff_t, std::int32_t) {
    const auto z = static_cast<std::uint16_t>(depth + 16u * static_cast<std::uint32_t>(row + 1 - r.height));
    if (z < (d >> 16)) return;
    d = static_cast<std::uint32_t>(z) << 16 | static_cast<std::uint16_t>((d & half) >> 1);
  });
}

}  // namespace vux::blit
