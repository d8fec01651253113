#pragma once
// libpng's reading of a PNG file as 8-bit RGB rows: the independent decoder
// the harness's PNG files are checked with.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vux::test {

inline bool DecodeWithLibpng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return ok;
}

}  // namespace vux::test
