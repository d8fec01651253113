// The small map sources: the terrain grid, the height TGA and the water
// animation. Sizes and offsets read from a file are added in 64 bits, so no
// sum of 32-bit fields can wrap around and pass a check.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/image.h"
#include "content/map_pack.h"
#include "convert/map_decode.h"
#include "le_bytes.h"

namespace vux::convert {

namespace {

constexpr std::size_t kGridSide = 128;
// One 32-bit word for each cell: 128 x 128 x 4 = 65536 bytes.
constexpr std::size_t kGridBytes = kGridSide * kGridSide * 4;

// 31 words of 4 bytes: the data size, then 15 frame offsets, then 15 frame lengths.
constexpr std::size_t kWaterHeaderBytes = 124;
constexpr std::size_t kWaterFrames = 15;
constexpr std::size_t kMaskSide = 128;
// A frame is four 128 x 128 masks stacked in one column, 65536 pixels in all.
constexpr std::size_t kFramePixels = kMaskSide * kMaskSide * 4;

// The word is compared whole, not bit by bit, so it must equal one table entry. The entry's
// position becomes the cell's value; -1 means no match.
int TerrainIndex(std::uint32_t word) {
  const auto& flags = map_pack::kTerrainFlags;
  const auto found = std::find(flags.begin(), flags.end(), word);
  return found == flags.end() ? -1 : static_cast<int>(found - flags.begin());
}

// The header fields the height map must have; the image origin and the
// sizes are left to the TGA decoder and the range check after it.
bool IsHeightTgaLayout(std::span<const std::uint8_t> b) {
  // The size test comes first, so a short file is never indexed. Accepted are colour-mapped
  // images, plain (1) or run-length coded (9), with 24-bit palette entries and 8-bit pixels; the
  // mask on b[17] admits only rows stored from the bottom left.
  return b.size() >= 18 && b[1] == 1 && (b[2] == 1 || b[2] == 9) && b[3] == 0 && b[4] == 0 && b[7] == 24 &&
         b[16] == 8 && (b[17] & 0x30) == 0;
}

bool InHeightRange(std::int32_t side) { return side >= 2 && side <= 4096; }

// Walks one frame's run-length bytes into its column of the sheet; null on
// success, else the message.
const char* PaintWaterFrame(std::span<const std::uint8_t> code, std::size_t frame, std::vector<std::uint8_t>& sheet) {
  std::size_t filled = 0;
  for (const std::uint8_t byte : code) {
    // The sign picks the colour and the magnitude the run length: 5 paints five pixels of 255, and
    // 0xFB, read as -5, paints five of 0. Widening to int lets -128 be negated to 128; a zero byte
    // paints nothing.
    const int value = static_cast<std::int8_t>(byte);
    const std::size_t run = static_cast<std::size_t>(value < 0 ? -value : value);
    // `filled` never exceeds kFramePixels, so this subtraction cannot wrap, and the check keeps
    // the writes inside the frame's column.
    if (run > kFramePixels - filled) return "water frame overflows masks";
    const std::uint8_t pixel = value > 0 ? 255 : 0;
    for (std::size_t end = filled + run; filled < end; ++filled) {
      // For frame 1 and pixel 300, the row is 2 and the column is 128 + 44 = 172.
      const std::size_t row = filled / kMaskSide;
      const std::size_t column = frame * kMaskSide + filled % kMaskSide;
      sheet[row * kMapWaterSheetWidth + column] = pixel;
    }
  }
  return filled == kFramePixels ? nullptr : "water frame does not fill four masks";
}

}  // namespace

bool DecodeMapTerrain(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& terrain, std::string& error) {
  if (bytes.size() != kGridBytes) {
    error = "map grid must contain exactly 128 x 128 words";
    return false;
  }
  terrain.assign(kGridSide * kGridSide, 0);
  for (std::size_t x = 0; x < kGridSide; ++x) {
    for (std::size_t y = 0; y < kGridSide; ++y) {
      // The file runs column by column, the output row by row. The cell x 1, y 2 is read at byte 4
      // x 130 = 520 and stored at index 257.
      const std::uint32_t word = detail::LoadLE32(bytes.data() + 4 * (x * kGridSide + y));
      const int index = TerrainIndex(word);
      if (index < 0) {
        error = "unrecognized terrain flag " + std::to_string(word) + " at " + std::to_string(x) + "," +
                std::to_string(y);
        return false;
      }
      terrain[y * kGridSide + x] = static_cast<std::uint8_t>(index);
    }
  }
  return true;
}

bool DecodeMapHeight(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height,
                     std::vector<std::uint8_t>& samples, std::string& error) {
  if (!IsHeightTgaLayout(bytes)) {
    error = "unsupported height TGA layout";
    return false;
  }
  image::Image picture;
  // The decoder may accept more than the layout wanted here, so sides and depth are checked on its
  // result. The outputs are assigned after that and stay untouched on failure.
  if (!image::DecodeTga(bytes.data(), bytes.size(), picture) || !InHeightRange(picture.width) ||
      !InHeightRange(picture.height) || picture.bits_per_pixel != 8) {
    error = "invalid height TGA";
    return false;
  }
  width = picture.width;
  height = picture.height;
  samples = std::move(picture.pixels);
  return true;
}

bool DecodeMapWater(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& sheet, std::string& error) {
  // The length test comes first so that the size word can be read. That word counts the bytes
  // after the header: a file of 1124 bytes must say 1000.
  if (bytes.size() < kWaterHeaderBytes ||
      std::uint64_t{bytes.size()} != kWaterHeaderBytes + std::uint64_t{detail::LoadLE32(bytes.data())}) {
    error = "invalid water animation size";
    return false;
  }
  const std::uint64_t data_bytes = bytes.size() - kWaterHeaderBytes;
  sheet.assign(std::size_t{kMapWaterSheetWidth} * kMapWaterSheetHeight, 0);
  for (std::size_t frame = 0; frame < kWaterFrames; ++frame) {
    const std::uint64_t offset = detail::LoadLE32(bytes.data() + 4 * (frame + 1));
    const std::uint64_t length = detail::LoadLE32(bytes.data() + 4 * (frame + 16));
    // Offsets count from the end of the header. Testing the offset first keeps the subtraction
    // from wrapping.
    if (offset > data_bytes || data_bytes - offset < length) {
      error = "invalid water frame range";
      return false;
    }
    const auto code = bytes.subspan(kWaterHeaderBytes + static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    if (const char* fault = PaintWaterFrame(code, frame, sheet)) {
      error = fault;
      return false;
    }
  }
  return true;
}

}  // namespace vux::convert
