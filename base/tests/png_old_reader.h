/*
 * Decodes a whole PNG held in memory into an Image. Decode walks the chunks once, checks the
 * header, keeps the palette and joins the IDAT bodies into one buffer. After IEND it inflates that
 * buffer in a single call, undoes the row filters in place and packs the rows together. Each
 * refusal goes through Fail, which stores a fixed text and returns false. The order of the checks
 * decides which text a file with several faults gets.
 */
#pragma once
// The PNG reader as it was before its own zlib decoder: stb_image's zlib
// decoder into a zeroed buffer and plain row loops. Kept only to hold the
// current reader against it (fuzz/base_png_compare.cpp).
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "base/png_read.h"

namespace vux::png_old {

using png_read::Image;
namespace detail {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxImageData = std::uint64_t{1} << 31;
// Deflate cannot expand one input byte into more than 1032 output bytes (a
// 258-byte match coded in two bits); data that cannot reach the picture's size
// is refused before the picture is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Needs four readable bytes at p. Each byte is widened before the shift, so a first byte of 0x80
// or more does not reach the sign bit of an int. Example: 00 00 01 02 gives 258.
inline std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Returns false in every case, so a caller can store the text and leave in one statement.
inline bool Fail(std::string& error, const char* message) {
  error = message;
  return false;
}

// Picks whichever of left (a), up (b) and up-left (c) lies nearest to a + b - c, with ties going
// to a, then b. The arguments are int because p can fall below 0 or rise above 255. Example: 10,
// 20, 12 gives p = 18 and distances 8, 2, 6, so 20 is returned.
inline int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Undoes the filter of one row in place; `up` is the previous unfiltered row
// (all zero above the first row).
inline void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* up, std::size_t length,
              std::size_t bpp) {
  switch (filter) {
    case 1:
      // The first pixel has no left neighbour and stays as it is. The loop must run left to right,
      // since row[i - bpp] has to be unfiltered already. The cast wraps at 256: 200 + 100 gives
      // 44.
      for (std::size_t i = bpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
      break;
    case 3:
      // The missing left neighbour counts as 0, so the average is half of the byte above.
      for (std::size_t i = 0; i < bpp && i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (up[i] >> 1));
      // The sum is an int, so 255 + 255 is halved to 255 without wrapping first.
      for (std::size_t i = bpp; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + up[i]) >> 1));
      break;
    case 4:
      // With left and up-left both 0, Paeth would return the byte above, so it is added directly.
      for (std::size_t i = 0; i < bpp && i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
      for (std::size_t i = bpp; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - bpp], up[i], up[i - bpp]));
      break;
    // Filter 0 stores the row unchanged. Decode refuses values above 4 before calling.
    default:
      break;
  }
}

}  // namespace detail

using namespace detail;

// On failure the header fields or the palette may already be set in out, but pixels are assigned
// only at the very end. Chunks of other types are stepped over, as are the four checksum bytes
// after each body.
inline bool Decode(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
  out = Image{};
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size <= 7 || std::memcmp(data, kSignature, sizeof kSignature) != 0) return Fail(error, "not a PNG file");

  bool have_header = false;
  std::vector<std::uint8_t> image_data;
  std::uint64_t image_data_size = 0;
  std::size_t pos = 8;
  for (;;) {
    // An empty chunk takes 12 bytes: length, type and checksum. pos never passes size, so the
    // subtraction cannot wrap.
    if (size - pos < 12) return Fail(error, "truncated PNG chunk");
    const std::uint32_t length = Be32(data + pos);
    if (length > size - pos - 12) return Fail(error, "truncated PNG chunk");
    const std::uint8_t* type = data + pos + 4;
    const std::uint8_t* body = data + pos + 8;
    pos += std::size_t{length} + 12;

    if (std::memcmp(type, "IHDR", 4) == 0) {
      // The length of 13 is what makes the reads up to body[12] below stay inside the chunk.
      if (length != 13 || have_header) return Fail(error, "bad PNG header chunk");
      have_header = true;
      const std::uint32_t width = Be32(body);
      const std::uint32_t height = Be32(body + 4);
      if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
        return Fail(error, "PNG size out of range");
      out.width = static_cast<std::int32_t>(width);
      out.height = static_cast<std::int32_t>(height);
      const std::uint8_t depth = body[8];
      const std::uint8_t colour = body[9];
      if (colour == 0 && (depth == 8 || depth == 16)) {
        out.channels = 1;
      } else if (depth == 8 && colour == 2) {
        out.channels = 3;
      } else if (depth == 8 && colour == 3) {
        out.channels = 1;
        out.indexed = true;
      } else if (depth == 8 && colour == 4) {
        out.channels = 2;
      } else if (depth == 8 && colour == 6) {
        out.channels = 4;
      } else {
        return Fail(error, "unsupported PNG bit depth or colour type");
      }
      out.bit_depth = depth;
      if (body[10] != 0 || body[11] != 0 || body[12] != 0)
        return Fail(error, "unsupported PNG compression, filter method or interlace");
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      // At most 256 entries of three bytes. A later PLTE replaces an earlier one.
      if (!have_header || length < 1 || length > 768 || length % 3 != 0) return Fail(error, "bad PNG palette");
      out.palette.assign(body, body + length);
      // Padded to 256 entries so that any index byte has a colour.
      out.palette.resize(768, 0);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (!have_header) return Fail(error, "PNG image data before the header");
      // Past the limit only the size is counted: the data is refused at IEND.
      if (image_data_size + length < kMaxImageData) image_data.insert(image_data.end(), body, body + length);
      image_data_size += length;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
  }

  if (!have_header || image_data_size == 0) return Fail(error, "PNG without image data");
  if (image_data_size >= kMaxImageData) return Fail(error, "PNG image data too large");

  // Whole bytes per pixel: 16-bit grey gives 2, 8-bit RGBA gives 4.
  const std::size_t bpp = static_cast<std::size_t>(out.channels) * static_cast<std::size_t>(out.bit_depth) / 8;
  const std::size_t row_bytes = static_cast<std::size_t>(out.width) * bpp;
  const std::size_t height = static_cast<std::size_t>(out.height);
  const std::size_t filtered_size = height * (row_bytes + 1);  // at most 16384 * (1 + 65536)
  if (filtered_size > image_data_size * kMaxInflateRatio + 4096)
    return Fail(error, "PNG image data does not inflate to the image size");

  std::vector<std::uint8_t> raw;
  std::vector<std::uint8_t> zero_row;
  try {
    raw.resize(filtered_size);
    zero_row.assign(row_bytes, 0);
  } catch (const std::bad_alloc&) {
    return Fail(error, "PNG image data does not inflate to the image size");
  }
  // Both sizes fit an int: the row data is at most 1,073,758,208 bytes and the IDAT data stays
  // below 2^31. The call returns the number of bytes written, or a negative value on failure.
  const int inflated = stbi_zlib_decode_buffer(reinterpret_cast<char*>(raw.data()), static_cast<int>(filtered_size),
                                               reinterpret_cast<const char*>(image_data.data()),
                                               static_cast<int>(image_data.size()));
  // Swapping with an empty vector gives the memory back now, where clear() would keep the
  // capacity.
  std::vector<std::uint8_t>().swap(image_data);
  if (inflated < 0 || static_cast<std::size_t>(inflated) != filtered_size)
    return Fail(error, "PNG image data does not inflate to the image size");

  // Unfilter inside the inflated buffer, then close the gaps the filter bytes leave.
  const std::uint8_t* up = zero_row.data();
  // Rows go top to bottom because each one needs the row above already unfiltered. The up pointer
  // points into raw, so raw must not be resized in this loop.
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* line = raw.data() + y * (row_bytes + 1);
    if (line[0] > 4) return Fail(error, "unrecognized PNG filter");
    Unfilter(line[0], line + 1, up, row_bytes, bpp);
    up = line + 1;
  }
  // A separate pass, because moving a row earlier would spoil the data that up points to. Source
  // and target can overlap, hence memmove: with 4-byte rows, row 1 moves from offset 6 to offset
  // 4. Going upwards in y, a move does not reach rows still to be read.
  for (std::size_t y = 0; y < height; ++y)
    std::memmove(raw.data() + y * row_bytes, raw.data() + y * (row_bytes + 1) + 1, row_bytes);
  raw.resize(height * row_bytes);
  out.pixels = std::move(raw);
  return true;
}

}  // namespace vux::png_old
