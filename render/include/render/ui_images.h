#pragma once
// The loose pictures drawn outside the sprite bank: screens, backgrounds,
// cursors, haze frames, font atlases. Game data names them by installation
// paths (TGA, TIFF); the loader takes the selected pack's PNG that stands for
// the path, and otherwise decodes the named file, which must lie inside the
// game directory (the current directory).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vux::ui::images {

struct UiImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 0;   // 8, 16, 24 or 32
  std::int32_t bytes_per_pixel = 0;  // bits / 8
  // width x height x bytes_per_pixel bytes; 16-bit images keep theirs in storage16.
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint16_t> storage16;
  std::vector<std::uint8_t> palette;     // empty, or 768 bytes (256 R, G, B)
  std::vector<std::uint16_t> palette16;  // empty, or 256 colours of the display's format
  // The pixel bytes, whichever store holds them (null when none).
  const std::uint8_t* data() const;
};

// A new image, or null. A path the pack maps (vux::image::PackPath) loads the
// selected pack's PNG (mod layer first); when that fails the game ends with
// "Cannot load <path>: <reason>. Import the game data again". Any other path
// is read from the game directory: '\' and '/' both separate, a leading "./"
// is dropped, absolute paths and ".." components are refused. A file that is
// refused, does not open, is empty or does not decode logs
// "image: cannot load <path>", becomes the last missing file and gives null.
std::unique_ptr<UiImage> LoadTga(const char* path);
std::unique_ptr<UiImage> LoadTiff(const char* path);
// The last path the fallback failed to load; empty when none has.
std::string LastMissingFile();

// Gives the image a 256-colour palette16 converted from its RGB palette
// (RGB555 when is555, else RGB565), all zero without one. Counts
// "ui.image-build-palette16". A null image ends the game with "Cannot build
// palette: no image; last missing file: <path or (none)>".
void BuildPalette16(UiImage* image, bool is555);

// Sets up a record: the size fields, zeroed pixels (16 bits: storage16 of
// width x height), 768 zero palette bytes when with_palette. False (record
// left empty) for a size outside 1 to 16384 or bits other than 8, 16, 24, 32.
bool Construct(UiImage& image, std::int32_t width, std::int32_t height, std::int32_t bits, bool with_palette);
// A 16-bit header without pixels or palettes; storage16 is left as it is.
void Construct16(UiImage& image, std::int32_t width, std::int32_t height);
// Frees pixels and palettes and empties storage16 (keeping its capacity).
void Destruct(UiImage& image);

// Installs the harness drivers of the half-size chain
// ("ui.image-build-half-size-chain") and of BuildPalette16
// ("ui.image-build-palette16"): "call-drive <counter> <count>" runs count
// drawn cases (the same ones every run) and logs
// "autotest: image-scale-drive chain|palette hash=<digest>". True.
bool RegisterDrivers();

// A value copy for image checks; null gives an empty copy (all zero).
struct ImageCopy {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> palette;
};
ImageCopy Read(const UiImage* image);

}  // namespace vux::ui::images
