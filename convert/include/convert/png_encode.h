#pragma once
// The converter's PNG writer: one fixed-Huffman deflate block of its own
// compressor, the same bytes for the same input on any thread. Every failure
// is an empty result; callers word their own messages.
#include <cstdint>
#include <span>
#include <vector>

namespace vux::convert {

// 8-bit samples, 1 gray, 2 gray + alpha, 3 RGB, 4 RGBA channels, rows top
// first without padding; the filter of each row is chosen per row.
std::vector<std::uint8_t> EncodePng(int width, int height, int channels, std::span<const std::uint8_t> pixels);
// One index byte per pixel; the palette is 1 to 256 RGB triplets, every index
// must name one of them.
std::vector<std::uint8_t> EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> indices,
                                           std::span<const std::uint8_t> palette);
// 16-bit gray samples in native order, written high byte first.
std::vector<std::uint8_t> EncodeGray16Png(int width, int height, std::span<const std::uint16_t> samples);

// Filtered image data (rows with their filter bytes) is limited to below
// 2^31 bytes; larger images give an empty result.
inline constexpr std::uint64_t kPngDataLimit = std::uint64_t{1} << 31;

}  // namespace vux::convert
