#pragma once
// Fixture map sources built from their formats: a terrain grid, a height TGA,
// a ".biz" island of 1024 RefPack blocks (with a small RefPack encoder), a
// water animation and a world script that creates named scenery. The grid,
// height and water patterns are those of the content fixture pack
// (content_testsupport/fixture_pack.h), so converted images can be compared
// with the pack's; the island has its own patterns, RGB565 colours and depths
// that compress to small blocks.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// Where AddMapFixtures puts the sources of the island "island1".
inline constexpr char kFixtureMapBizPath[] = "Data/Maps/Island1.biz";
inline constexpr char kFixtureMapGridPath[] = "Data/Maps/Island1Grid.dat";
inline constexpr char kFixtureMapHeightPath[] = "Data/Maps/Island1Height.tga";
inline constexpr char kFixtureMapWaterPath[] = "Data/WaterAnims/WaterAnim1.bin";
inline constexpr char kFixtureWorldScriptPath[] = "Data/Scenario/Scenario1/Scenario1.mvx";

// ---------------------------------------------------------------------------
// RefPack

// Encodes `data` (at most 0xFFFFFF bytes) as a RefPack stream: magic 0x10 0xFB
// and the 24-bit big-endian size, or with `long_header` 0x11 0xFB, three zero
// bytes and the size; then greedy back references (2-, 3- and 4-byte codes),
// literal runs of 4 to 112 bytes, and an end code carrying the last 0 to 3
// literals. Throws std::invalid_argument when `data` is too long.
std::vector<std::uint8_t> EncodeRefPack(std::span<const std::uint8_t> data, bool long_header = false);

// ---------------------------------------------------------------------------
// Terrain grid

// 65536 bytes: the flag word of FixtureTerrainIndex(x, y) at word x * 128 + y.
std::vector<std::uint8_t> MapGridFixture();
// A grid of one flag word everywhere.
std::vector<std::uint8_t> UniformMapGrid(std::uint32_t word);

// ---------------------------------------------------------------------------
// Height TGA

// An 8-bit colour-mapped TGA of image type 1, 256 colour map entries, rows
// bottom first, the colour index of pixel x, y (y from the top) FixtureHeight(x, y).
std::vector<std::uint8_t> MapHeightTgaFixture(int width, int height);

// ---------------------------------------------------------------------------
// ".biz" island

// The RGB565 colour and the depth of island pixel x, y (0 to 4095).
std::uint16_t FixtureBizColor(int x, int y);
std::uint16_t FixtureBizDepth(int x, int y);
// The 65536 decoded bytes of the block in block row `r`, column `c`:
// 16384 little-endian colours, then 16384 depths.
std::vector<std::uint8_t> MapBlockFixture(int r, int c);
// A ".biz" file of the 1024 streams given (entry r * 32 + c), stored in order
// after the table.
std::vector<std::uint8_t> BuildMapBiz(const std::vector<std::vector<std::uint8_t>>& streams);
// The streams of the fixture island, EncodeRefPack of each MapBlockFixture.
std::vector<std::vector<std::uint8_t>> MapBizFixtureStreams();
// BuildMapBiz of MapBizFixtureStreams (under 400 KB), built once per process.
const std::vector<std::uint8_t>& MapBizFixture();
// Sets the offset and the length of table entry `index` of a ".biz" file.
void SetMapBizEntry(std::vector<std::uint8_t>& biz, int index, std::uint32_t offset, std::uint32_t length);

// ---------------------------------------------------------------------------
// Water animation

// The run-length code of one frame's 65536 pixels (0 clear, else set).
std::vector<std::uint8_t> EncodeWaterFrame(std::span<const std::uint8_t> pixels);
// A water animation file of 15 frame codes stored in order.
std::vector<std::uint8_t> BuildWaterAnimation(const std::array<std::vector<std::uint8_t>, 15>& frames);
// The 15 frames whose sheet is FixtureWaterSample.
std::vector<std::uint8_t> MapWaterFixture();

// ---------------------------------------------------------------------------
// World script

// Decoded text creating scenery of the fixture building list by name:
// "BeachPalm" and "Lookout" from PALM, "Walkway" from PATH.
std::string WorldScriptFixtureText();

// Sets the files at the paths above (the world script complemented).
void AddMapFixtures(FixtureInstall& install);

}  // namespace vux::testsupport
