#pragma once
// The image units of the map conversion: each reads one map source, decodes
// it and returns its PNG files (or the failure) without touching the pack, so
// that several run at once on worker threads. Also the water animation's
// document and the map sources' capped read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "convert/ordered_executor.h"

namespace vux::convert {

class ByteSource;

// What a unit weighs against the map budget while it is in flight.
inline constexpr std::uint64_t kTerrainUnitCost = 4194304;      // 4 MiB
inline constexpr std::uint64_t kHeightUnitCost = 100663296;     // 96 MiB
inline constexpr std::uint64_t kIslandUnitCost = 268435456;     // 256 MiB: BIZ file, planes, their PNGs
inline constexpr std::uint64_t kWaterUnitCost = 16777216;       // 16 MiB

// The terrain palette, R, G, B per terrain index 0 to 6.
extern const std::uint8_t kTerrainPalette[21];

// Finds `path` without case and reads it whole (at most 64 MiB). Errors:
// "missing map source: <path as passed>", and ReadBoundedFile's.
bool ReadMapSource(const ByteSource& source, std::string_view path, std::vector<std::uint8_t>& bytes,
                   std::string& error);

// `prefix` is "maps/<map key>/". Each unit's outputs hold its files in
// writing order, or no file and the read or decoder message as the error.
UnitOutputs ProduceTerrainImage(const ByteSource& source, const std::string& grid_path, const std::string& prefix);
UnitOutputs ProduceHeightImage(const ByteSource& source, const std::string& tga_path, const std::string& prefix);
// color.png, then depth.png.
UnitOutputs ProduceIslandImages(const ByteSource& source, const std::string& biz_path, const std::string& prefix);
// maps/water/<water_key>.png.
UnitOutputs ProduceWaterSheet(const ByteSource& source, const std::string& water_path, const std::string& water_key);

// The vux.water_anim document of maps/water/<water_key>.json.
nlohmann::ordered_json WaterAnimDocument(const std::string& water_key);

}  // namespace vux::convert
