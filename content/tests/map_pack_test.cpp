/*
 * Reads one island's files back through the map_pack functions and compares values and error texts
 * with what a temporary pack was given. The fixture writes isle_a before each test; a test then
 * overwrites, edits or adds a file and calls a reader, which returns false and fills the shared
 * error_ string when it refuses. Readers take a legacy game path, or a map id for the island
 * planes, and turn it into a file under maps/ in the pack.
 */
#include "content/map_pack.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace vux::map_pack {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
namespace ts = vux::testsupport;

// The files lie under maps/isle_a, so a read through this path works only if case and backslashes
// are normalised first.
constexpr const char* kGrid = "data\\Scenario\\Isle_A\\ISLE_AGRID.DAT";

TEST(MapId, FromLegacyPaths) {
  const struct {
    const char* path;
    const char* grid_id;
    const char* biz_id;
  } cases[] = {
      {"data\\Scenario\\Isle_A\\ISLE_AGRID.DAT", "isle_a", ""},
      {"data/x/grid.dat", "", ""},
      {"isle-a grid.dat", "", ""},
      {"isle_a.biz", "", "isle_a"},
      {"data/Scenario/isle_a/isle_a.biz", "", "isle_a"},
      {".biz", "", ""},
      {"..\\..\\..grid.dat", "", ""},
      {"data/Scenario/../isle_agrid.dat", "isle_a", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapId(c.path), c.grid_id) << c.path;
    EXPECT_EQ(BizMapId(c.path), c.biz_id) << c.path;
  }
}

class MapPackTest : public ::testing::Test {
 protected:
  // Without pictures there is no depth.png, which IslandPlaneFailures counts on for its missing
  // file case.
  void SetUp() override { ts::WriteMap(pack_, {.pictures = false}); }

  // Declared before pack_, which is built from its path; members are destroyed in reverse order,
  // so the directory outlives the pack object.
  ts::TempDir tmp_;
  ts::FixturePack pack_{tmp_.path()};
  std::string error_;
};

TEST_F(MapPackTest, TerrainWordsFollowTheLegendColumnMajor) {
  std::vector<std::uint32_t> words;
  ASSERT_TRUE(ReadTerrainWords(pack_.dir(), kGrid, words, error_)) << error_;
  ASSERT_EQ(words.size(), 16384u);
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 128; ++y) ASSERT_EQ(words[x * 128 + y], kTerrainFlags[ts::FixtureTerrainIndex(x, y)]);
  }

  // Column 3, row 5 holds the path index 6.
  pack_.Write("maps/isle_a/terrain.png", ts::GrayPng(128, 128, [](int x, int y) { return x == 3 && y == 5 ? 6 : 0; }));
  ASSERT_TRUE(ReadTerrainWords(pack_.dir(), kGrid, words, error_)) << error_;
  // Words are stored by column: column 3, row 5 is 3 * 128 + 5 = 389. The next line looks at 5 *
  // 128 + 3 = 643, where a reader that kept the picture's row order would have put the path word;
  // it must hold the word of index 0.
  EXPECT_EQ(words[389], 0x80u);
  EXPECT_EQ(words[5 * 128 + 3], 0x80000001u);
}

TEST_F(MapPackTest, TerrainFailures) {
  const fs::path terrain = pack_ / "maps/isle_a/terrain.png";
  const struct {
    std::vector<std::uint8_t> png;
    std::string expected;
  } cases[] = {
      {ts::GrayPng(128, 127, [](int, int) { return 0; }), ": terrain is not 128 x 128 (Import the game data again)"},
      {ts::GrayPng(128, 128, [](int x, int y) { return x == 100 && y == 7 ? 7 : 0; }),
       ": terrain index 7 has no legend entry (Import the game data again)"},
      {ts::EncodePng(1, 1, 2, 8, std::vector<std::uint8_t>{1, 2, 3}), ": PNG is not an 8-bit gray or palette image"},
      {{1, 2, 3}, ": not a PNG file"},
  };
  // The one-pixel RGB picture has the wrong size as well, yet its format is what gets reported, so
  // the format is checked first. Index 6 still has a word in the test above, index 7 has none.
  for (const auto& c : cases) {
    pack_.Write("maps/isle_a/terrain.png", c.png);
    std::vector<std::uint32_t> words;
    EXPECT_FALSE(ReadTerrainWords(pack_.dir(), kGrid, words, error_));
    EXPECT_EQ(error_, terrain.string() + c.expected);
  }
}

TEST_F(MapPackTest, GridPathsThatNameNoMapFailBeforeTheDisk) {
  std::vector<std::uint32_t> words;
  EXPECT_FALSE(ReadTerrainWords(pack_.dir(), "data/Scenario/../../etc/..grid.dat", words, error_));
  EXPECT_EQ(error_, "data/Scenario/../../etc/..grid.dat: not a map grid path");
  bool has = false;
  EXPECT_FALSE(HasHeightMap(pack_.dir(), "isle_a.biz", has, error_));
  EXPECT_EQ(error_, "isle_a.biz: not a map grid path");
}

TEST_F(MapPackTest, MissingFileNamesTheResolvedPath) {
  std::vector<std::uint32_t> words;
  EXPECT_FALSE(ReadTerrainWords(pack_.dir(), "data/Scenario/isle_b/isle_bgrid.dat", words, error_));
  EXPECT_EQ(error_, (pack_ / "maps/isle_b/terrain.png").string() + ": cannot open (No such file or directory)");
}

TEST_F(MapPackTest, ModLayerWins) {
  // The pack's own isle_a terrain from SetUp stays in place, so both layers hold this file and the
  // read has to choose the mod's.
  pack_.WriteMod("maps/isle_a/terrain.png", [] {
    const auto png = ts::GrayPng(128, 128, [](int, int) { return 5; });
    return std::string(png.begin(), png.end());
  }());
  std::vector<std::uint32_t> words;
  ASSERT_TRUE(ReadTerrainWords(pack_.dir(), kGrid, words, error_)) << error_;
  EXPECT_EQ(words[0], 0x20u);
}

TEST_F(MapPackTest, EventArea) {
  const fs::path map = pack_ / "maps/isle_a/map.json";
  // The four numbers are two corners: the third may equal the first, but 9 after 10 is reversed.
  // Coordinates must fit an int: 4294967295 would wrap to -1, and -2147483649 is one below the
  // smallest int. A list of three and a string share one message.
  const struct {
    const char* area;
    const char* expected;  // empty: accepted
  } cases[] = {
      {"[10, 20, 10, 20]", ""},
      {"[-2147483648, 0, 2147483647, 1]", ""},
      {"[10, 20, 9, 30]", "reversed bounds"},
      {"[1.5, 2, 3, 4]", "expected integer coordinates"},
      {"[0, 0, 4294967295, 1]", "coordinate out of range"},
      {"[0, -2147483649, 1, 1]", "coordinate out of range"},
      {"[1, 2, 3]", "expected four coordinates"},
      {"\"1 2 3 4\"", "expected four coordinates"},
  };
  for (const auto& c : cases) {
    pack_.EditJson("maps/isle_a/map.json", [&](ordered_json& d) { d["event_area"] = ordered_json::parse(c.area); });
    std::array<int, 4> area{};
    const bool ok = ReadEventArea(pack_.dir(), kGrid, area, error_);
    if (*c.expected == '\0') {
      EXPECT_TRUE(ok) << c.area << ": " << error_;
      EXPECT_EQ(ordered_json(area), ordered_json::parse(c.area));
    } else {
      EXPECT_FALSE(ok) << c.area;
      EXPECT_EQ(error_, map.string() + ": invalid event_area: " + c.expected);
    }
  }
  pack_.Write("maps/isle_a/map.json", "{\"event_area\": [1, 2,");
  std::array<int, 4> area{};
  EXPECT_FALSE(ReadEventArea(pack_.dir(), kGrid, area, error_));
  EXPECT_TRUE(error_.starts_with(map.string() + ": invalid event_area: [json.exception.parse_error")) << error_;
  pack_.Write("maps/isle_a/map.json", "{}");
  EXPECT_FALSE(ReadEventArea(pack_.dir(), kGrid, area, error_));
  EXPECT_TRUE(error_.starts_with(map.string() + ": invalid event_area: [json.exception.out_of_range")) << error_;
}

TEST_F(MapPackTest, HeightMapPresenceAndSamples) {
  bool has = false;
  ASSERT_TRUE(HasHeightMap(pack_.dir(), kGrid, has, error_)) << error_;
  EXPECT_TRUE(has);
  HeightSamples samples;
  ASSERT_TRUE(ReadHeightSamples(pack_.dir(), kGrid, samples, error_)) << error_;
  EXPECT_EQ(samples.width, 128u);
  EXPECT_EQ(samples.height, 128u);
  // Height samples are stored by row, y * width + x, unlike the terrain words above.
  EXPECT_EQ(samples.samples[5 * 128 + 3], ts::FixtureHeight(3, 5));

  // Presence is judged by the height key alone: a null value still counts as having a map, and
  // erasing the key gives false without an error.
  pack_.EditJson("maps/isle_a/map.json", [](ordered_json& d) { d["height"] = nullptr; });
  ASSERT_TRUE(HasHeightMap(pack_.dir(), kGrid, has, error_));
  EXPECT_TRUE(has);
  pack_.EditJson("maps/isle_a/map.json", [](ordered_json& d) { d.erase("height"); });
  ASSERT_TRUE(HasHeightMap(pack_.dir(), kGrid, has, error_));
  EXPECT_FALSE(has);
  for (const char* text : {"[1, 2]", "{\"height\":"}) {
    pack_.Write("maps/isle_a/map.json", text);
    EXPECT_FALSE(HasHeightMap(pack_.dir(), kGrid, has, error_));
    EXPECT_EQ(error_, (pack_ / "maps/isle_a/map.json").string() + ": not a map document (Import the game data again)");
  }
}

TEST_F(MapPackTest, WaterSheet) {
  std::vector<std::uint8_t> sheet;
  ASSERT_TRUE(ReadWaterSheet(pack_.dir(), "data/wateranims/WaterAnim2.bin", sheet, error_)) << error_;
  ASSERT_EQ(sheet.size(), 1920u * 512u);
  EXPECT_EQ(sheet[100 * 1920 + 1000], ts::FixtureWaterSample(1000, 100));

  // The last component must be WaterAnim, a number and .bin; these lack the number, the stem or
  // the ending, or carry the stem in a folder name.
  for (const char* path : {"data/wateranims/WaterAnim.bin", "data/wateranims/Ripple2.bin", "WaterAnim2.dat",
                           "data/wateranims/WaterAnim../x.bin"}) {
    EXPECT_FALSE(ReadWaterSheet(pack_.dir(), path, sheet, error_));
    EXPECT_EQ(error_, std::string(path) + ": not a water animation path");
  }
  // A sheet shorter than the masks it must hold.
  pack_.Write("maps/water/2.png", ts::GrayPng(1920, 511, [](int, int) { return 0; }));
  EXPECT_FALSE(ReadWaterSheet(pack_.dir(), "data/wateranims/WaterAnim2.bin", sheet, error_));
  EXPECT_EQ(error_, (pack_ / "maps/water/2.png").string() + ": water sheet is not 1920 x 512 (Import the game data again)");
  EXPECT_FALSE(ReadWaterSheet(pack_.dir(), "data/wateranims/WaterAnim3.bin", sheet, error_));
  EXPECT_EQ(error_, (pack_ / "maps/water/3.png").string() + ": cannot open (No such file or directory)");
}

TEST_F(MapPackTest, IslandPlanes) {
  pack_.Write("maps/isle_a/color.png", ts::FixtureIslandColorPng());
  pack_.Write("maps/isle_a/depth.png", ts::FixtureIslandDepthPng());
  IslandPlanes planes;
  ASSERT_TRUE(ReadIslandPlanes(pack_.dir(), "isle_a", planes, error_)) << error_;
  ASSERT_EQ(planes.color.size(), 4096u * 4096u);
  ASSERT_EQ(planes.depth.size(), 4096u * 4096u);
  for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {4095, 0}, {17, 3000}, {4095, 4095}, {255, 256}}) {
    const auto c = ts::FixtureIslandColor(x, y);
    // Keeps the top five bits of red and blue and the top six of green, the 565 layout the reader
    // packs the three 8-bit channels into.
    const std::uint16_t rgb565 = static_cast<std::uint16_t>(((c[0] << 8) & 0xF800) | ((c[1] >> 2) << 5) | (c[2] >> 3));
    EXPECT_EQ(planes.color[static_cast<std::size_t>(y) * 4096 + x], rgb565) << x << "," << y;
    EXPECT_EQ(planes.depth[static_cast<std::size_t>(y) * 4096 + x], ts::FixtureIslandDepth(x, y)) << x << "," << y;
  }
}

TEST_F(MapPackTest, IslandPlaneFailures) {
  const std::string color = (pack_ / "maps/isle_a/color.png").string();
  const std::string depth = (pack_ / "maps/isle_a/depth.png").string();
  IslandPlanes planes;

  // A colour picture with alpha fails before the depth picture is looked at.
  pack_.Write("maps/isle_a/color.png", ts::EncodePng(2, 2, 6, 8, std::vector<std::uint8_t>(16, 9)));
  EXPECT_FALSE(ReadIslandPlanes(pack_.dir(), "isle_a", planes, error_));
  EXPECT_EQ(error_, color + ": colour is not 4096 x 4096 RGB8 (Import the game data again)");

  pack_.Write("maps/isle_a/color.png", ts::FixtureIslandColorPng());
  EXPECT_FALSE(ReadIslandPlanes(pack_.dir(), "isle_a", planes, error_));
  EXPECT_EQ(error_, depth + ": cannot open (No such file or directory)");

  // The size is right, so this picture is refused for having 8 bits per sample instead of 16.
  pack_.Write("maps/isle_a/depth.png", ts::GrayPng(4096, 4096, [](int, int) { return 1; }));
  EXPECT_FALSE(ReadIslandPlanes(pack_.dir(), "isle_a", planes, error_));
  EXPECT_EQ(error_, depth + ": depth is not 4096 x 4096 16-bit gray (Import the game data again)");

  EXPECT_FALSE(ReadIslandPlanes(pack_.dir(), "../isle_a", planes, error_));
  EXPECT_EQ(error_, "../isle_a: not a map id");
}

}  // namespace
}  // namespace vux::map_pack
