#pragma once
// Readers of the pack's island maps: "maps/<map>/" with map.json, terrain.png,
// height.png, color.png and depth.png, and the water sheets "maps/water/<k>.png".
// Maps are named by the Windows-style paths of Mirtavale's data that a
// scenario keeps (the grid path ends in "<map>grid.dat", the map path in
// "<map>.biz"). Every reader takes the pack directory, resolves files through
// the mod layer, returns false with "<file>: <finding>" on failure (ending in
// " (Import the game data again)" for broken content) and never throws.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vux::map_pack {

// Cell words of the terrain legend indices 0..6 (grass, sand, shallow water,
// deep sea, shoreline, rock, path).
inline constexpr std::array<std::uint32_t, 7> kTerrainFlags = {0x80000001u, 0x80000002u, 0x40000004u, 0x20000008u,
                                                                0x100u,      0x20u,       0x80u};

inline constexpr int kIslandSize = 4096;  // island pictures, pixels per side
inline constexpr int kGridSize = 128;     // terrain cells per side
inline constexpr int kWaterSheetWidth = 1920;
inline constexpr int kWaterSheetHeight = 512;

struct IslandPlanes {
  std::vector<std::uint16_t> color;  // 4096 * 4096 RGB565 pixels, rows from the top
  std::vector<std::uint16_t> depth;  // 4096 * 4096 depth values, same order
};

struct HeightSamples {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> samples;  // one per pixel, row by row
};

// The map id of a legacy grid path ("...\ISLE_AGRID.DAT" -> "isle_a") or map
// path ("...isle_a.biz" -> "isle_a"); empty when there is none.
std::string MapId(std::string_view path);
std::string BizMapId(std::string_view path);

// color.png (RGB8) and depth.png (16-bit gray), both 4096 x 4096, of "maps/<map_id>/".
bool ReadIslandPlanes(const std::filesystem::path& pack, std::string_view map_id, IslandPlanes& planes,
                      std::string& error);
// 16,384 cell words indexed by x * 128 + y from terrain.png of the grid path's map.
bool ReadTerrainWords(const std::filesystem::path& pack, std::string_view grid_path, std::vector<std::uint32_t>& words,
                      std::string& error);
// "event_area" of the map document: min x, min y, max x, max y.
bool ReadEventArea(const std::filesystem::path& pack, std::string_view grid_path, std::array<int, 4>& area,
                   std::string& error);
// Whether the map document has a member "height".
bool HasHeightMap(const std::filesystem::path& pack, std::string_view grid_path, bool& has, std::string& error);
// height.png of the grid path's map.
bool ReadHeightSamples(const std::filesystem::path& pack, std::string_view grid_path, HeightSamples& samples,
                       std::string& error);
// The 1920 x 512 sheet of the legacy water path "data/wateranims/WaterAnim<k>.bin".
bool ReadWaterSheet(const std::filesystem::path& pack, std::string_view water_path, std::vector<std::uint8_t>& samples,
                    std::string& error);

}  // namespace vux::map_pack
