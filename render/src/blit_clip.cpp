// Frame validation and decoding, and the clips that keep every kernel write
// inside its target.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/blit.h"

namespace vux::blit {
namespace {

// With both sides at most 16384 a frame has at most 2^28 pixels, so pixel counts and the row
// offsets in DecodeFrame fit in 32 bits.
constexpr std::int32_t kMaxFrameSide = 16384;

// Moves a run of n elements starting at s (source) and d (destination) so that
// both stay inside [0, s_limit) and [0, d_limit); false when nothing is left.
bool Clip1D(std::int64_t& s, std::int64_t& d, std::int64_t& n, std::int64_t s_limit, std::int64_t d_limit) {
  // Cutting the start of one side moves the other by the same amount: s = -3, d = 10, n = 8
  // becomes s = 0, d = 13, n = 5. The second step can only raise s, so it doesn't undo this one.
  // The 64-bit values keep sums of 32-bit coordinates from overflowing.
  if (s < 0) {
    d -= s;
    n += s;
    s = 0;
  }
  if (d < 0) {
    s -= d;
    n += d;
    d = 0;
  }
  n = std::min({n, s_limit - s, d_limit - d});
  return n > 0;
}

}  // namespace

// Packs both masks into one word, half in the low 16 bits and quarter in the high 16.
Masks MakeMasks(std::uint16_t half_mask, std::uint16_t quarter_mask) {
  return Masks{static_cast<std::uint32_t>(half_mask) | static_cast<std::uint32_t>(quarter_mask) << 16};
}

WaterColors MakeWaterColors(std::uint16_t quarter_white, std::uint16_t half_white, std::uint16_t three_quarter_white) {
  // Each value is widened to 64 bits before its shift, since shifting a 32-bit value by 32 is
  // undefined.
  return WaterColors{static_cast<std::uint64_t>(quarter_white) | static_cast<std::uint64_t>(half_white) << 16 |
                     static_cast<std::uint64_t>(three_quarter_white) << 32};
}

// Walks every run without drawing and returns the number of bytes the frame uses, or 0 with error
// set. A valid frame has at least one run byte, so 0 can't be mistaken for success. Data after the
// last row is not an error and isn't counted.
std::size_t ValidateFrame(std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height,
                          FrameLayout layout, std::string& error) {
  if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide) {
    error = "frame size out of range";
    return 0;
  }
  std::size_t at = 0;
  for (std::int32_t row = 0; row < height; ++row) {
    std::int32_t x = 0;
    while (x < width) {
      if (at >= bytes.size()) {
        error = "frame row " + std::to_string(row) + " runs past the data";
        return 0;
      }
      // A positive byte is a run of that many covered pixels, a negative one a gap: 0xFD is -3,
      // three pixels skipped. Zero advances no column but still uses up a byte, so a string of
      // zeros ends at the data's end instead of looping forever.
      const int c = static_cast<std::int8_t>(bytes[at++]);
      const int n = c > 0 ? c : -c;
      // A run may not cross into the next row, so each row ends at exactly the width.
      if (n > width - x) {
        error = "frame row " + std::to_string(row) + " runs past the width " + std::to_string(width);
        return 0;
      }
      x += n;
      if (c > 0 && layout == FrameLayout::kIndexed) {
        // Compares with the bytes left rather than adding to the position; at never exceeds the
        // size, so the subtraction can't wrap.
        if (bytes.size() - at < static_cast<std::size_t>(c)) {
          error = "frame row " + std::to_string(row) + " runs past the data";
          return 0;
        }
        at += static_cast<std::size_t>(c);
      }
    }
  }
  return at;
}

// Turns an indexed frame into a coverage bitmap and a packed list of the covered pixels' indices.
// It checks no bounds, so the frame must already have passed ValidateFrame as kIndexed with the
// same size.
void DecodeFrame(const std::uint8_t* frame, std::int32_t width, std::int32_t height, DecodedFrame& out) {
  out.width = width;
  out.height = height;
  // One bit a column, rounded up to whole 64-bit words: width 65 takes two words a row.
  out.words = (width + 63) / 64;
  // The old contents are cleared because bits are only ever set below. The extra element leaves
  // one zero word after the last row.
  out.covered.assign(static_cast<std::size_t>(height) * static_cast<std::size_t>(out.words) + 1, 0);
  out.row_start.assign(static_cast<std::size_t>(height), 0);
  out.index.clear();
  const std::uint8_t* p = frame;
  for (std::int32_t row = 0; row < height; ++row) {
    // Gaps store nothing in index, so a pixel's entry is found at its row's start plus the number
    // of covered pixels before it in that row.
    out.row_start[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(out.index.size());
    std::uint64_t* masks = out.covered.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(out.words);
    std::int32_t x = 0;
    while (x < width) {
      const int c = static_cast<std::int8_t>(*p++);
      if (c <= 0) {
        x -= c;
        continue;
      }
      // Column 70 is bit 6 of the row's second word.
      for (std::int32_t k = x; k < x + c; ++k) masks[k >> 6] |= std::uint64_t{1} << (k & 63);
      out.index.insert(out.index.end(), p, p + c);
      x += c;
      p += c;
    }
  }
  // Sixty-four zero bytes of padding let a 64-byte read starting at any real entry stay inside the
  // vector.
  out.index.resize(out.index.size() + 64, 0);
  out.index.shrink_to_fit();
}

// Clips the rectangle to the frame and then to the target. On success x and y are where the corner
// (clip_left, clip_top) lands; on false r is left unchanged.
bool ClipRle(RleRect& r, std::int32_t target_width, std::int32_t target_height, bool half_res) {
  if (r.width <= 0 || r.height <= 0 || target_width <= 0 || target_height <= 0 || r.pitch < target_width) return false;
  // At half resolution the rectangle stays in full-resolution units, so the target's limits are
  // doubled to match.
  const std::int64_t scale = half_res ? 2 : 1;
  std::int64_t left = std::max(r.clip_left, 0);
  std::int64_t top = std::max(r.clip_top, 0);
  const std::int64_t right = std::min(r.clip_right, r.width);
  const std::int64_t bottom = std::min(r.clip_bottom, r.height);
  // The destination of the clipped corner moves with it.
  std::int64_t x = std::int64_t{r.x} + (left - r.clip_left);
  std::int64_t y = std::int64_t{r.y} + (top - r.clip_top);
  std::int64_t columns = right - left;
  std::int64_t rows = bottom - top;
  if (columns <= 0 || rows <= 0) return false;
  if (!Clip1D(left, x, columns, r.width, scale * target_width)) return false;
  if (!Clip1D(top, y, rows, r.height, scale * target_height)) return false;
  r.x = static_cast<std::int32_t>(x);
  r.y = static_cast<std::int32_t>(y);
  r.clip_left = static_cast<std::int32_t>(left);
  r.clip_top = static_cast<std::int32_t>(top);
  r.clip_right = static_cast<std::int32_t>(left + columns);
  r.clip_bottom = static_cast<std::int32_t>(top + rows);
  return true;
}

// Each axis is clipped on its own, source and destination together, and r is written back only
// once both have something left.
bool ClipBitmap(BitmapRect& r, std::int32_t src_width, std::int32_t src_height, std::int32_t dst_width,
                std::int32_t dst_height) {
  if (src_width <= 0 || src_height <= 0 || dst_width <= 0 || dst_height <= 0 || r.src_pitch < src_width ||
      r.dst_pitch < dst_width)
    return false;
  std::int64_t sx = r.src_x, dx = r.dst_x, w = r.width;
  std::int64_t sy = r.src_y, dy = r.dst_y, h = r.height;
  if (!Clip1D(sx, dx, w, src_width, dst_width) || !Clip1D(sy, dy, h, src_height, dst_height)) return false;
  r.src_x = static_cast<std::int32_t>(sx);
  r.dst_x = static_cast<std::int32_t>(dx);
  r.width = static_cast<std::int32_t>(w);
  r.src_y = static_cast<std::int32_t>(sy);
  r.dst_y = static_cast<std::int32_t>(dy);
  r.height = static_cast<std::int32_t>(h);
  return true;
}

bool ClipWater(WaterRect& r, std::int32_t src_width, std::int32_t src_height, std::int32_t dst_width,
               std::int32_t dst_height, bool half_res) {
  // At full resolution the source fields are cut to 16 bits before any test, so -1 becomes 65535
  // and no source value is negative afterwards. The destination keeps its sign. This changes r
  // even when the function then returns false.
  if (!half_res) {
    r.src_pitch = static_cast<std::uint16_t>(r.src_pitch);
    r.src_x = static_cast<std::uint16_t>(r.src_x);
    r.src_y = static_cast<std::uint16_t>(r.src_y);
    r.width = static_cast<std::uint16_t>(r.width);
    r.height = static_cast<std::uint16_t>(r.height);
  }
  if (src_width <= 0 || src_height <= 0 || dst_width <= 0 || dst_height <= 0 || r.src_pitch < src_width ||
      r.dst_pitch < dst_width)
    return false;
  std::int64_t sx = r.src_x, sy = r.src_y, w = r.width, h = r.height;
  std::int64_t dx = r.dst_x, dy = r.dst_y;
  if (half_res) {
    // Source columns 2j land on destination column (dst_x >> 1) + j: clip on
    // that grid, counting source pixels in pairs.
    std::int64_t hx = dx >> 1, hy = dy >> 1;
    if (sx < 0) {
      // Skips whole pairs so that the sampled columns keep their parity: sx = -3 skips 2 pairs,
      // giving sx = 1, four fewer source columns and a destination two columns further on.
      const std::int64_t skip = (-sx + 1) / 2;
      sx += 2 * skip;
      w -= 2 * skip;
      hx += skip;
    }
    if (sy < 0) {
      const std::int64_t skip = (-sy + 1) / 2;
      sy += 2 * skip;
      h -= 2 * skip;
      hy += skip;
    }
    // Counts destination columns, rounding up as Water's loop does, so 5 source columns give 3.
    std::int64_t pairs_x = (std::min<std::int64_t>(w, src_width - sx) + 1) / 2;
    std::int64_t pairs_y = (std::min<std::int64_t>(h, src_height - sy) + 1) / 2;
    // Each destination column cut on the left costs two source columns: hx = -2 moves sx on by 4
    // and drops two pairs.
    if (hx < 0) {
      sx -= 2 * hx;
      pairs_x += hx;
      hx = 0;
    }
    if (hy < 0) {
      sy -= 2 * hy;
      pairs_y += hy;
      hy = 0;
    }
    pairs_x = std::min(pairs_x, dst_width - hx);
    pairs_y = std::min(pairs_y, dst_height - hy);
    if (pairs_x <= 0 || pairs_y <= 0 || sx >= src_width || sy >= src_height) return false;
    // The width ends on the last sampled column: 3 pairs give 5, for which Water's loop visits 0,
    // 2 and 4.
    w = std::min(2 * pairs_x - 1, src_width - sx);
    h = std::min(2 * pairs_y - 1, src_height - sy);
    // Doubled back because Water halves the destination again, which returns exactly hx and hy.
    dx = 2 * hx;
    dy = 2 * hy;
  } else if (!Clip1D(sx, dx, w, src_width, dst_width) || !Clip1D(sy, dy, h, src_height, dst_height)) {
    return false;
  }
  r.src_x = static_cast<std::int32_t>(sx);
  r.src_y = static_cast<std::int32_t>(sy);
  r.width = static_cast<std::int32_t>(w);
  r.height = static_cast<std::int32_t>(h);
  r.dst_x = static_cast<std::int32_t>(dx);
  r.dst_y = static_cast<std::int32_t>(dy);
  return true;
}

}  // namespace vux::blit
