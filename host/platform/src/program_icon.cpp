/*
 * Writes a complete ICO file into a byte vector: file header, one directory entry, bitmap header,
 * colour rows and mask, with each pixel computed from its coordinates. The result is built on
 * first use and kept for the program's life.
 */
#include "program_icon.h"

namespace vux::platform {
namespace {

constexpr int kSize = 32;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The sun test comes first, so at (16, 20), where the squared distance is 0 + 49, the sun covers
// the sea.
std::uint32_t IconPixel(int x, int y) {
  const int dx = x - 16, dy = y - 13;
  if (dx * dx + dy * dy <= 49) return 0xFFF0C020;  // sun
  if (y >= 20) return (y % 4 == 0) ? 0xFF70B0E0 : 0xFF2060B0;  // sea with waves
  return 0xFFA0D0F0;                               // sky
}

std::vector<std::uint8_t> MakeIcon() {
  std::vector<std::uint8_t> out;
  const std::uint32_t mask_row = 4;  // 32 bits, already a multiple of 4 bytes
  const std::uint32_t image_bytes = 40 + kSize * kSize * 4 + mask_row * kSize;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  out.push_back(kSize);
  out.push_back(kSize);
  out.push_back(0);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, image_bytes);
  Put32(out, 22);
  Put32(out, 40);
  Put32(out, kSize);
  // The bitmap height counts colour and mask rows together, 32 + 32 = 64.
  Put32(out, kSize * 2);
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  // Bitmap rows are stored from the bottom up.
  for (int y = kSize - 1; y >= 0; --y)
    for (int x = 0; x < kSize; ++x) Put32(out, IconPixel(x, y));
  out.insert(out.end(), mask_row * kSize, 0);
  return out;
}

}  // namespace

const std::vector<std::uint8_t>& ProgramIconFile() {
  static const std::vector<std::uint8_t> icon = MakeIcon();
  return icon;
}

}  // namespace vux::platform
