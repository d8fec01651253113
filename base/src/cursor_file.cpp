// Windows .cur and .ico decoding: uncompressed bitmap entries with an AND mask.
#include "base/cursor_file.h"

#include <new>

namespace vux::cursor_file {
namespace {

constexpr std::uint16_t kIcon = 1;
constexpr std::uint16_t kCursor = 2;
// Bitmap header fields up to byte 35 are read without further tests, so no shorter header may
// pass.
constexpr std::uint64_t kBitmapHeaderBytes = 40;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// Header, entry count and the whole directory inside the data.
bool CheckFile(const std::uint8_t* bytes, std::size_t size, std::uint16_t type) {
  // The size test has to come before the reads, as the last field used here ends at byte 5.
  if (bytes == nullptr || size <= 5 || Le16(bytes) != 0 || Le16(bytes + 2) != type) return false;
  const std::uint64_t count = Le16(bytes + 4);
  // A count of 0 fails, so both callers can rely on entry 0. Two entries need 6 + 32 = 38 bytes.
  return count != 0 && 6 + 16 * count <= size;
}

// Decodes one entry to top-down 0xAARRGGBB pixels. `out` is first written once the whole layout is
// known to fit, but a bad palette index still ends the work midway, so on false its contents mean
// nothing.
bool DecodeEntryInto(const std::uint8_t* bytes, std::size_t size, std::int32_t index, bool keep_hotspot,
                     Image& out) {
  if (bytes == nullptr || size < 6 || index < 0) return false;
  const std::uint64_t count = Le16(bytes + 4);
  // Repeats part of CheckFile, because DecodeEntry can be called without it.
  if (static_cast<std::uint64_t>(index) >= count || 6 + 16 * count > size) return false;
  const std::uint8_t* entry = bytes + 6 + 16 * static_cast<std::size_t>(index);
  const std::uint64_t resource_size = Le32(entry + 8);
  const std::uint64_t resource_offset = Le32(entry + 12);
  if (resource_offset > size || resource_size > size - resource_offset) return false;
  if (resource_size < kBitmapHeaderBytes) return false;
  const std::uint8_t* res = bytes + resource_offset;
  const std::uint64_t header_size = Le32(res);
  if (header_size < kBitmapHeaderBytes || header_size > resource_size) return false;

  const auto width = static_cast<std::int32_t>(Le32(res + 4));
  const auto stored_height = static_cast<std::int32_t>(Le32(res + 8));
  const std::uint32_t bits = Le16(res + 14);
  const std::uint32_t compression = Le32(res + 16);
  const std::uint32_t colours_used = Le32(res + 32);
  // The stored height counts colour rows and mask rows together, hence even and up to 512 for 256
  // picture rows.
  if (width < 1 || width > 256 || stored_height <= 0 || stored_height % 2 != 0 || stored_height > 512) return false;
  if (compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;

  std::uint64_t table_size = 0;
  if (bits <= 8) {
    // Zero means a full table, 16 entries at 4 bits.
    table_size = colours_used != 0 ? colours_used : (std::uint64_t{1} << bits);
    if (table_size > 256) return false;
  }
  const std::int32_t height = stored_height / 2;
  // Rows are padded to 4 bytes: 17 pixels at 24 bits are 408 bits, which take 13 words or 52
  // bytes.
  const std::uint64_t colour_stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  const std::uint64_t mask_stride = ((static_cast<std::uint64_t>(width) + 31) / 32) * 4;
  const std::uint64_t table_offset = header_size;
  const std::uint64_t colour_offset = table_offset + table_size * 4;
  const std::uint64_t mask_offset = colour_offset + colour_stride * static_cast<std::uint64_t>(height);
  // Table, colour rows and mask lie back to back, so the end of the mask bounds them all.
  if (mask_offset + mask_stride * static_cast<std::uint64_t>(height) > resource_size) return false;

  out.width = width;
  out.height = height;
  // These fields are the hotspot only in a cursor's entry; DecodeIcon reads the second as a bit
  // depth.
  out.hotspot_x = keep_hotspot ? Le16(entry + 4) : 0;
  out.hotspot_y = keep_hotspot ? Le16(entry + 6) : 0;
  out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);

  const std::uint8_t* table = res + table_offset;
  bool has_alpha = false;
  // One non-zero alpha byte makes the whole picture use its own alpha and ignore the mask. If all
  // are 0 the mask decides, as the picture would otherwise vanish.
  if (bits == 32) {
    for (std::int32_t y = 0; y < height && !has_alpha; ++y) {
      const std::uint8_t* row = res + colour_offset + colour_stride * static_cast<std::uint64_t>(y);
      for (std::int32_t x = 0; x < width; ++x)
        if (row[x * 4 + 3] != 0) {
          has_alpha = true;
          break;
        }
    }
  }

  for (std::int32_t y = 0; y < height; ++y) {
    // Rows are stored bottom up: of 32 rows, y 0 reads row 31.
    const std::uint64_t source_row = static_cast<std::uint64_t>(height - 1 - y);
    const std::uint8_t* colour = res + colour_offset + colour_stride * source_row;
    const std::uint8_t* mask = res + mask_offset + mask_stride * source_row;
    for (std::int32_t x = 0; x < width; ++x) {
      // The leftmost pixel is the top bit, so x 10 is bit 5 of byte 1.
      const bool masked = (mask[x / 8] >> (7 - x % 8)) & 1;
      std::uint32_t alpha = masked ? 0 : 255;
      std::uint32_t r = 0, g = 0, b = 0;
      if (bits <= 8) {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
        // At 4 bits, x 3 starts at bit 12 and is the low half of byte 1.
        const std::uint32_t index = (colour[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // Needed because colours_used can make the table shorter than the depth allows.
        if (index >= table_size) return false;
        b = table[index * 4 + 0];
        g = table[index * 4 + 1];
        r = table[index * 4 + 2];
        // A 1-bit cursor draws index 1 under a set mask bit as opaque black.
        if (bits == 1 && index == 1) {
          alpha = 255;
          if (masked) r = g = b = 0;
        }
      } else {
        const std::uint8_t* p = colour + static_cast<std::uint64_t>(x) * (bits / 8);
        b = p[0];
        g = p[1];
        r = p[2];
        if (has_alpha) alpha = p[3];
      }
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          alpha == 0 ? 0 : (alpha << 24 | r << 16 | g << 8 | b);
    }
  }
  return true;
}

}  // namespace

// Lack of memory for the pixels ends as false, like bad data.
bool DecodeEntry(const std::uint8_t* bytes, std::size_t size, std::int32_t index, bool keep_hotspot, Image& out) {
  try {
    return DecodeEntryInto(bytes, size, index, keep_hotspot, out);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Decode(const std::uint8_t* bytes, std::size_t size, Image& out) {
  if (!CheckFile(bytes, size, kCursor)) return false;
  return DecodeEntry(bytes, size, 0, true, out);
}

bool DecodeIcon(const std::uint8_t* bytes, std::size_t size, Image& out) {
  if (!CheckFile(bytes, size, kIcon)) return false;
  const std::int32_t count = Le16(bytes + 4);
  std::int32_t best = 0;
  std::int64_t best_score = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes + 6 + 16 * static_cast<std::size_t>(i);
    const std::int64_t width = entry[0] == 0 ? 256 : entry[0];
    // Width decides and depth breaks ties: 48 wide at 4 bits scores 3076, 32 wide at 32 bits only
    // 2080. Equal scores keep the earlier entry.
    const std::int64_t score = width * 64 + Le16(entry + 6);
    if (score > best_score) {
      best_score = score;
      best = i;
    }
  }
  return DecodeEntry(bytes, size, best, false, out);
}

}  // namespace vux::cursor_file
