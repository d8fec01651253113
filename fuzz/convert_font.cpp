// Font metrics, kerning and atlas: the input's first byte picks what it
// drives. Bit 0 clear: 2056 bytes of metrics (padded), then (position, value)
// triples poked into a 65536-byte kerning table, over a fixed 4 x 2 atlas.
// Bit 0 set: the rest is the atlas, read with the fuzzed metrics prefix.
// Every rectangle written must lie inside the atlas.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "convert/font_convert.h"

namespace {

std::vector<std::uint8_t> FixedAtlas() {
  // Little-endian TIFF, 4 x 2, 8-bit palette indices 0 to 3, one strip.
  std::vector<std::uint8_t> t = {0x49, 0x49, 42, 0, 8, 0, 0, 0};
  const std::uint16_t tags[][2] = {{256, 4}, {257, 2}, {258, 8}, {262, 3}, {273, 0}, {279, 8}};
  t.push_back(6);
  t.push_back(0);
  const std::size_t data_at = 8 + 2 + 6 * 12 + 4;
  for (const auto& tag : tags) {
    const std::uint32_t value = tag[0] == 273 ? data_at : tag[1];
    const std::uint8_t e[12] = {static_cast<std::uint8_t>(tag[0]), static_cast<std::uint8_t>(tag[0] >> 8), 3, 0,
                                1, 0, 0, 0, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                0, 0};
    t.insert(t.end(), e, e + 12);
  }
  t.insert(t.end(), {0, 0, 0, 0});
  t.insert(t.end(), {0, 1, 2, 3, 3, 2, 1, 0});
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 18)) return 0;
  std::string schema_error;
  const vux::json_schema::Registry* registry = vux::formats::EmbeddedRegistry(schema_error);
  if (registry == nullptr) __builtin_trap();
  static const std::vector<std::uint8_t> fixed_atlas = FixedAtlas();
  const bool atlas_from_input = (data[0] & 1) != 0;
  ++data;
  --size;
  std::vector<std::uint8_t> metrics(2056, 0);
  const std::size_t metric_bytes = std::min<std::size_t>(size, atlas_from_input ? 16 : 2056);
  std::copy(data, data + metric_bytes, metrics.begin());
  std::vector<std::uint8_t> kerning(65536, 0);
  std::vector<std::uint8_t> atlas = fixed_atlas;
  if (atlas_from_input) {
    atlas.assign(data + metric_bytes, data + size);
  } else {
    for (std::size_t i = metric_bytes; i + 3 <= size; i += 3) {
      kerning[data[i] | data[i + 1] << 8] = data[i + 2];
    }
  }
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::string error;
  if (vux::convert::DecodeFontAtlas(atlas, width, height, pixels, error)) {
    if (pixels.size() != static_cast<std::size_t>(width) * height) __builtin_trap();
  }
  std::vector<std::uint8_t> document;
  const vux::convert::WriteCallback write = [&](const std::string& path, std::span<const std::uint8_t> bytes,
                                                std::string&) {
    if (path.ends_with(".json")) document.assign(bytes.begin(), bytes.end());
    return true;
  };
  error.clear();
  if (!vux::convert::ConvertFont("fuzzpol", metrics, kerning, atlas, *registry, write, error)) return 0;
  const auto json = nlohmann::json::parse(document);
  for (const auto& [key, rect] : json.at("glyphs").items()) {
    if (rect[2].get<int>() > width || rect[3].get<int>() > height) __builtin_trap();
  }
  return 0;
}
