/*
 * Turns single map source files into PNG files held in memory. The image functions follow one
 * path: ReadMapSource finds and loads the file, a decoder turns the bytes into samples, an encoder
 * makes the PNG, and Add stores it under its output path. The first step that fails ends the unit
 * through Failed. Units share only the constant palette and the source passed in, and results go
 * back by value.
 */
#include "map_images.h"

#include <utility>

#include "convert/byte_source.h"
#include "convert/map_decode.h"
#include "convert/png_encode.h"

namespace vux::convert {

// Entry i starts at byte 3 * i: index 3 takes bytes 9 to 11, or 20, 60, 145. The order must agree
// with the indices that DecodeMapTerrain produces, since the image stores indices and not colours.
const std::uint8_t kTerrainPalette[21] = {
    65,  130, 55,   // grass
    235, 210, 140,  // sand
    65,  175, 205,  // shallow_water
    20,  60,  145,  // deep_sea
    210, 190, 130,  // shoreline
    90,  90,  90,   // rock
    200, 40,  200,  // path
};

namespace {

// Passed as both width and height, so the decoded terrain has to supply 128 * 128 = 16384 indices.
constexpr int kGridSide = 128;

// Starts from fresh outputs, so a failed unit carries a message and no files.
UnitOutputs Failed(std::string message) {
  UnitOutputs outputs;
  outputs.error = std::move(message);
  return outputs;
}

void Add(UnitOutputs& outputs, std::string path, std::vector<std::uint8_t> bytes) {
  outputs.files.push_back({std::move(path), std::move(bytes)});
}

}  // namespace

bool ReadMapSource(const ByteSource& source, std::string_view path, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  const std::optional<std::string> found = FindFile(source, path);
  if (!found) {
    error = "missing map source: " + std::string(path);
    return false;
  }
  // Reads under the spelling that the search returned, which can differ in case from the path
  // asked for.
  return ReadBoundedFile(source, *found, kMapSourceByteCap, bytes, error);
}

UnitOutputs ProduceTerrainImage(const ByteSource& source, const std::string& grid_path, const std::string& prefix) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadMapSource(source, grid_path, bytes, error)) return Failed(std::move(error));
  std::vector<std::uint8_t> terrain;
  if (!DecodeMapTerrain(bytes, terrain, error)) return Failed(std::move(error));
  UnitOutputs outputs;
  Add(outputs, prefix + "terrain.png", EncodeIndexedPng(kGridSide, kGridSide, terrain, kTerrainPalette));
  return outputs;
}

UnitOutputs ProduceHeightImage(const ByteSource& source, const std::string& tga_path, const std::string& prefix) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadMapSource(source, tga_path, bytes, error)) return Failed(std::move(error));
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> samples;
  if (!DecodeMapHeight(bytes, width, height, samples, error)) return Failed(std::move(error));
  UnitOutputs outputs;
  // Width and height come from the decoded file, unlike the other images, whose sizes are
  // constants.
  Add(outputs, prefix + "height.png", EncodePng(width, height, 1, samples));
  return outputs;
}

UnitOutputs ProduceIslandImages(const ByteSource& source, const std::string& biz_path, const std::string& prefix) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadMapSource(source, biz_path, bytes, error)) return Failed(std::move(error));
  MapIsland island;
  if (!DecodeMapBiz(bytes, island, error)) return Failed(std::move(error));
  // The file is no longer needed; the planes and their encodings are.
  std::vector<std::uint8_t>().swap(bytes);
  UnitOutputs outputs;
  Add(outputs, prefix + "color.png", EncodePng(kMapIslandPixels, kMapIslandPixels, 3, island.color));
  // Swapping with an empty vector gives the storage back, which clear() would keep. The colour
  // plane is gone before the depth plane is encoded, which lowers the unit's peak memory.
  std::vector<std::uint8_t>().swap(island.color);
  Add(outputs, prefix + "depth.png", EncodeGray16Png(kMapIslandPixels, kMapIslandPixels, island.depth));
  return outputs;
}

UnitOutputs ProduceWaterSheet(const ByteSource& source, const std::string& water_path, const std::string& water_key) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadMapSource(source, water_path, bytes, error)) return Failed(std::move(error));
  std::vector<std::uint8_t> sheet;
  if (!DecodeMapWater(bytes, sheet, error)) return Failed(std::move(error));
  UnitOutputs outputs;
  Add(outputs, "maps/water/" + water_key + ".png", EncodePng(kMapWaterSheetWidth, kMapWaterSheetHeight, 1, sheet));
  return outputs;
}

nlohmann::ordered_json WaterAnimDocument(const std::string& water_key) {
  nlohmann::ordered_json document;
  document["format"] = "vux.water_anim";
  document["version"] = 1;
  // The bare file name is enough because the document lies in the same folder as its sheet.
  document["sheet"] = water_key + ".png";
  document["mask_size"] = {128, 128};
  document["frames"] = 15;
  document["masks_per_frame"] = 4;
  document["rate"] = 7.5;
  return document;
}

}  // namespace vux::convert
