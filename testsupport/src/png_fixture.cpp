/*
 * Builds PNG files in memory from a list of chunks and splits finished files back into such a
 * list. File adds the signature and each chunk's length and CRC, so a Chunk carries only its type
 * and data. Simple chains the other builders for a plain image: header, the caller's extra chunks,
 * one compressed data chunk, end chunk. The builders do not check that the chunks form a valid
 * image.
 */
#include "testsupport/png_fixture.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace vux::png_fixture {

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t ReadBe32(const std::uint8_t* p) {
  // Widened before shifting, since a byte of 0x80 or more would otherwise be shifted into the sign
  // bit of an int.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::vector<std::uint8_t> Signature() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

std::vector<std::uint8_t> File(const std::vector<Chunk>& chunks) {
  std::vector<std::uint8_t> out = Signature();
  for (const Chunk& c : chunks) {
    PutBe32(out, static_cast<std::uint32_t>(c.data.size()));
    // The CRC covers type and data but not the length. An offset is kept because the inserts may
    // move the buffer.
    const std::size_t type_at = out.size();
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.data.begin(), c.data.end());
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + type_at, static_cast<uInt>(out.size() - type_at))));
  }
  return out;
}

Chunk Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
           std::uint8_t interlace) {
  Chunk c{"IHDR", {}};
  PutBe32(c.data, width);
  PutBe32(c.data, height);
  c.data.insert(c.data.end(), {depth, colour, 0, 0, interlace});
  return c;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw, int level) {
  // Worst-case size; compress2 replaces it with the real length, to which the buffer is then cut.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

Chunk Idat(const std::vector<std::uint8_t>& raw) { return {"IDAT", Deflate(raw)}; }
Chunk Iend() { return {"IEND", {}}; }

// Puts filter type 0 before each row: 6 bytes in rows of 3 become 8. The pixels must be whole rows
// and row_bytes above 0.
std::vector<std::uint8_t> Unfiltered(const std::vector<std::uint8_t>& pixels, std::size_t row_bytes) {
  std::vector<std::uint8_t> raw;
  for (std::size_t at = 0; at < pixels.size(); at += row_bytes) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
               pixels.begin() + static_cast<std::ptrdiff_t>(at + row_bytes));
  }
  return raw;
}

std::vector<std::uint8_t> Simple(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
                                 std::size_t bytes_per_pixel, const std::vector<std::uint8_t>& pixels,
                                 const std::vector<Chunk>& before_data) {
  std::vector<Chunk> chunks{Ihdr(width, height, depth, colour)};
  chunks.insert(chunks.end(), before_data.begin(), before_data.end());
  chunks.push_back(Idat(Unfiltered(pixels, width * bytes_per_pixel)));
  chunks.push_back(Iend());
  return File(chunks);
}

// Appends to `chunks`, and those read before a failure stay there. A signature alone succeeds with
// no chunks.
bool SplitChunks(const std::vector<std::uint8_t>& png, std::vector<Chunk>& chunks, std::string& error) {
  const std::vector<std::uint8_t> signature = Signature();
  if (png.size() < 8 || std::memcmp(png.data(), signature.data(), 8) != 0) {
    error = "no PNG signature";
    return false;
  }
  std::size_t at = 8;
  while (at < png.size()) {
    // Length, type and CRC take 12 bytes; this check keeps the next subtraction from wrapping.
    if (png.size() - at < 12) {
      error = "truncated chunk";
      return false;
    }
    const std::uint32_t length = ReadBe32(&png[at]);
    if (png.size() - at - 12 < length) {
      error = "truncated chunk data";
      return false;
    }
    const std::uint8_t* type = &png[at + 4];
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type, length + 4));
    if (crc != ReadBe32(&png[at + 8 + length])) {
      error = "CRC of " + std::string(type, type + 4);
      return false;
    }
    chunks.push_back(Chunk{std::string(type, type + 4), std::vector<std::uint8_t>(type + 4, type + 4 + length)});
    at += 12 + length;
  }
  return true;
}

}  // namespace vux::png_fixture
