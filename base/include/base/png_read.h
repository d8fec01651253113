#pragma once
// PNG decoding for the pack's images (sprite sheets, palettes, map images,
// masks, font atlases, UI images). Accepts 8-bit grey, grey + alpha, RGB, RGBA
// and palette images and 16-bit grey, never interlaced. The chunk structure is
// checked strictly; chunk CRCs are not.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vux::png_read {

struct Image {
  std::int32_t width = 0;      // 1 to 16384
  std::int32_t height = 0;     // 1 to 16384
  std::int32_t channels = 0;   // 1 grey or palette index, 2 grey + alpha, 3 RGB, 4 RGBA
  std::int32_t bit_depth = 0;  // 8, or 16 for grey only
  // height rows of width * channels * bit_depth / 8 bytes, top to bottom,
  // without filter bytes; 16-bit samples stay big-endian as in the file.
  std::vector<std::uint8_t> pixels;
  // Empty, or the PLTE bytes padded with zeros to 768 (256 R, G, B entries).
  std::vector<std::uint8_t> palette;
  bool indexed = false;  // colour type 3
};

// Decodes a whole PNG file held in memory. `out` is reset first; on failure it
// holds whatever was read before the failure and should be discarded. Errors:
// "not a PNG file", "truncated PNG chunk", "bad PNG header chunk",
// "PNG size out of range", "unsupported PNG bit depth or colour type",
// "unsupported PNG compression, filter method or interlace", "bad PNG palette",
// "PNG image data before the header", "PNG without image data",
// "PNG image data too large", "PNG image data does not inflate to the image size",
// "unrecognized PNG filter".
bool Decode(std::span<const std::uint8_t> bytes, Image& out, std::string& error);

// Receives the picture's rows top to bottom: `y` and width * channels *
// bit_depth / 8 bytes, valid only during the call.
using RowSink = std::function<void(std::int32_t y, const std::uint8_t* row)>;

// Decode without keeping the picture: `out` gets every field but `pixels`
// (left empty), and after the whole file has been checked up to the image
// data each row goes to `sink` as soon as it is inflated. A failure met while
// rows are being handed out ("PNG image data does not inflate to the image
// size", "unrecognized PNG filter") comes after some rows were delivered; no
// row is delivered after a row with an unrecognized filter. Same errors as
// Decode.
bool DecodeRows(std::span<const std::uint8_t> bytes, Image& out, const RowSink& sink, std::string& error);

// For 8-bit single-channel images (grey, or palette indices with the palette
// dropped): one byte per pixel. Besides Decode's errors:
// "PNG is not an 8-bit gray or palette image".
bool DecodeSamples(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height,
                   std::vector<std::uint8_t>& samples, std::string& error);

// Decode does not check chunk CRCs. A reader that goes on with a picture
// whose bytes were damaged can learn of it here: "<type> chunk CRC mismatch"
// for the first chunk whose stored CRC-32 differs from that of its type and
// data, empty when every chunk up to IEND matches (or the chunk walk fails,
// which Decode reports).
std::string ChunkCrcMismatch(std::span<const std::uint8_t> bytes);

// The CRC-32 a PNG chunk stores: over its type and data.
std::uint32_t ChunkCrc(std::span<const std::uint8_t> type_and_data);

}  // namespace vux::png_read

namespace vux::image {
// Releases the picture's memory and sets every field back to its empty value.
void DestroyImage(png_read::Image& image);
}  // namespace vux::image
