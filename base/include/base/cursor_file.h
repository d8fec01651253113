#pragma once
// Windows cursor (.cur) and icon (.ico) files held in memory, decoded into
// 32-bit ARGB pictures. Only uncompressed bitmap entries with an AND mask are
// understood.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vux::cursor_file {

struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hotspot_x = 0;  // 0 for icons
  std::int32_t hotspot_y = 0;
  // width * height entries, rows top to bottom, each 0xAARRGGBB; exactly 0
  // where the pixel is fully transparent.
  std::vector<std::uint32_t> pixels;
};

// A .cur file: its first entry, with the hotspot.
bool Decode(const std::uint8_t* bytes, std::size_t size, Image& out);
// An .ico file: the entry with the largest width (then bit count), hotspot 0.
bool DecodeIcon(const std::uint8_t* bytes, std::size_t size, Image& out);
// Entry `index` of either kind of file. On false `out` may be partly written
// and should be discarded.
bool DecodeEntry(const std::uint8_t* bytes, std::size_t size, std::int32_t index, bool keep_hotspot,
                 Image& out);

}  // namespace vux::cursor_file
