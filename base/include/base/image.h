#pragma once
// The engine's plain decoded picture with its TGA, TIFF and PNG loaders, the
// mapping of installation image names to the base pack's PNGs, the 16-bit
// helpers of the UI images (palette conversion, bilinear down-scaling), and the
// comparison and hashing used for golden screenshots.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vux::image {

struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // 8 (palette index, grey or single channel), 24 (R, G, B) or 32 (R, G, B, A);
  // a TIFF gives 8 x its samples per pixel.
  std::int32_t bits_per_pixel = 0;
  // width * height * bits_per_pixel / 8 bytes, rows top to bottom, no row gaps.
  std::vector<std::uint8_t> pixels;
  // Empty, or 768 bytes (256 R, G, B entries) for an indexed picture.
  std::vector<std::uint8_t> palette;
};

// Formats of ImageView.
inline constexpr std::int32_t kRgb555 = 0;
inline constexpr std::int32_t kRgb565 = 1;
inline constexpr std::int32_t kBgrx8888 = 2;  // bytes in memory B, G, R, ignored

// A non-owning view of a 16- or 32-bit surface.
struct ImageView {
  const void* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;  // bytes per row
  std::int32_t format = kRgb555;
};

struct CompareResult {
  bool comparable = false;  // same width and height, both above 0
  std::int32_t max_difference = 0;
  double mean_difference = 0.0;
  std::uint64_t pixels_over_tolerance = 0;
  std::uint64_t pixel_count = 0;
};

// Moves both byte vectors and the sizes from `from` into `to`; `from` is left empty.
void MoveImage(Image& to, Image& from);
// Releases the picture's memory and sets every field back to its empty value.
void DestroyImage(Image& image);

// Decoders of the installation's pictures. `out` is replaced only on success;
// damaged or unsupported data gives false without a message.
bool DecodeTga(const std::uint8_t* bytes, std::size_t size, Image& out);
bool DecodeTiff(const std::uint8_t* bytes, std::size_t size, Image& out);
// A pack PNG: 8-bit samples, not grey + alpha, indexed only with a palette.
// Errors name the file: os::ReadRegularFile's, "<path>: <the PNG decoder's
// message>", "<path>: unsupported engine image".
bool LoadPng(const std::string& path, Image& out, std::string& error);

// The base pack's PNG (relative to the game directory) for an image name of
// the installation; empty when the name has none.
std::string PackPath(std::string path);

// Field by field; at the first difference writes what differs into `text`
// (when `size` is non-zero) and returns false.
bool Equal(const Image& a, const Image& b, char* text, std::size_t size);
// FNV-1a over the sizes, the palette and the pixels.
std::uint64_t Hash(const Image& image);
// Per-pixel comparison of two surfaces; `heat_map`, when given, receives one
// 0x00RRGGBB entry per pixel (red above the tolerance, a dark copy of b elsewhere).
CompareResult Compare(const ImageView& a, const ImageView& b, std::int32_t tolerance,
                      std::vector<std::uint32_t>* heat_map = nullptr);
// The pixel as 0x00BBGGRR with 8-bit channels. No range check: x and y must
// lie inside the view.
std::uint32_t PixelAt(const ImageView& view, std::int32_t x, std::int32_t y);
// A 16-bit TIFF colour-map value as a byte (value / 257).
std::uint8_t TiffColorToByte(std::uint16_t value);

// Bilinear resampling of packed RGB555 or RGB565 pixels; writes nothing unless
// the source is at least 2 x 2 and the destination at least 1 wide.
void Resample16(const std::uint16_t* source, std::int32_t source_width, std::int32_t source_height,
                std::uint16_t* destination, std::int32_t destination_width,
                std::int32_t destination_height, bool is555);
// Down-scaling through halved copies, then one final resample.
void BuildHalfSizeChain(const std::uint16_t* source, std::int32_t source_width,
                        std::int32_t source_height, std::uint16_t* destination,
                        std::int32_t destination_width, std::int32_t destination_height, bool is555);
// 768-byte R, G, B palette to 256 RGB555 or RGB565 entries.
void BuildPalette16(const std::uint8_t* palette, bool is555, std::uint16_t* out);

}  // namespace vux::image
