/*
 * Simple puts a filter byte before each row, has Idat compress the result, places the header and
 * end chunks around it and passes the list to File, which adds the signature, lengths and CRCs.
 * The values are not checked against each other, so a test can also build a file whose header
 * contradicts its data.
 */
#pragma once
// Builds small PNG files chunk by chunk for the reader's tests.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vux::png_fixture {

// The type must be four characters long, since File writes it as it is. Length and CRC are not
// stored but worked out there.
struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// Most significant byte first, as PNG stores its integers: 13 becomes 00 00 00 0D.
inline void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

inline std::vector<std::uint8_t> Signature() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

// Signature and chunks, each with its real CRC.
inline std::vector<std::uint8_t> File(const std::vector<Chunk>& chunks) {
  std::vector<std::uint8_t> out = Signature();
  for (const Chunk& c : chunks) {
    PutBe32(out, static_cast<std::uint32_t>(c.data.size()));
    // The CRC covers type and data but not the length before them, so its start is remembered
    // here.
    const std::size_t type_at = out.size();
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.data.begin(), c.data.end());
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + type_at, static_cast<uInt>(out.size() - type_at))));
  }
  return out;
}

inline Chunk Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
                  std::uint8_t interlace = 0) {
  Chunk c{"IHDR", {}};
  PutBe32(c.data, width);
  PutBe32(c.data, height);
  // After two sizes of four bytes these five complete the 13 bytes of the header; the two zeros
  // are the compression and filter methods.
  c.data.insert(c.data.end(), {depth, colour, 0, 0, interlace});
  return c;
}

inline std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw, int level = 6) {
  // Room for the worst case; compress2 then sets size to the length really used.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

inline Chunk Idat(const std::vector<std::uint8_t>& raw) { return {"IDAT", Deflate(raw)}; }
inline Chunk Iend() { return {"IEND", {}}; }

// Filter byte 0 in front of every row of `pixels` (rows of `row_bytes`).
inline std::vector<std::uint8_t> Unfiltered(const std::vector<std::uint8_t>& pixels, std::size_t row_bytes) {
  std::vector<std::uint8_t> raw;
  // row_bytes must not be 0 and must divide the size of pixels, or the last row would reach past
  // the end. Six bytes in rows of three become eight.
  for (std::size_t at = 0; at < pixels.size(); at += row_bytes) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
               pixels.begin() + static_cast<std::ptrdiff_t>(at + row_bytes));
  }
  return raw;
}

// A whole PNG of unfiltered rows.
inline std::vector<std::uint8_t> Simple(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                        std::uint8_t colour, std::size_t bytes_per_pixel,
                                        const std::vector<std::uint8_t>& pixels,
                                        const std::vector<Chunk>& before_data = {}) {
  std::vector<Chunk> chunks{Ihdr(width, height, depth, colour)};
  // Extra chunks go between header and image data, where a palette has to be.
  chunks.insert(chunks.end(), before_data.begin(), before_data.end());
  chunks.push_back(Idat(Unfiltered(pixels, width * bytes_per_pixel)));
  chunks.push_back(Iend());
  return File(chunks);
}

}  // namespace vux::png_fixture
