// The map image units: what each returns for its source, read back with the
// PNG reader, and how a failing source or block ends a unit without files.
#include "map_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/png_read.h"
#include "content/embedded_schemas.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/map_decode.h"
#include "convert_testsupport/fixture_maps.h"

namespace vux::convert {
namespace {

// A failed decode is recorded but an image is still returned, so callers assert the dimensions or
// compare whole vectors before they index pixels.
png_read::Image DecodeFile(const UnitOutputs::File& file) {
  png_read::Image image;
  std::string error;
  EXPECT_TRUE(png_read::Decode(file.bytes, image, error)) << file.path << ": " << error;
  return image;
}

TEST(MapImages, AllRockGridGivesIndexFiveWithItsPaletteEntry) {
  MemorySource source;
  source.Add("Data/Maps/Rock.dat", testsupport::UniformMapGrid(0x00000020));
  // The unit asks in lower case for a path added in mixed case, so the lookup has to ignore case.
  const UnitOutputs outputs = ProduceTerrainImage(source, "data/maps/rock.dat", "maps/rock/");
  ASSERT_EQ(outputs.error, "");
  ASSERT_EQ(outputs.files.size(), 1u);
  EXPECT_EQ(outputs.files[0].path, "maps/rock/terrain.png");
  const png_read::Image image = DecodeFile(outputs.files[0]);
  EXPECT_TRUE(image.indexed);
  EXPECT_EQ(image.width, 128);
  EXPECT_EQ(image.height, 128);
  EXPECT_EQ(image.pixels, std::vector<std::uint8_t>(128 * 128, 5));
  // Seven entries of three bytes; the check is fatal because the next one builds an iterator up to
  // byte 21.
  ASSERT_GE(image.palette.size(), 21u);
  EXPECT_EQ(std::vector<std::uint8_t>(image.palette.begin(), image.palette.begin() + 21),
            std::vector<std::uint8_t>(std::begin(kTerrainPalette), std::end(kTerrainPalette)));
  // Index 5 starts at byte 5 * 3 = 15. The literal values pin the entry itself, since the
  // comparison above would follow any change to kTerrainPalette.
  EXPECT_EQ(image.palette[15], 90);
  EXPECT_EQ(image.palette[16], 90);
  EXPECT_EQ(image.palette[17], 90);
}

TEST(MapImages, HeightSamplesAreTheColourIndicesAtTheTgaSize) {
  MemorySource source;
  source.Add("Data/Maps/Odd.tga", testsupport::MapHeightTgaFixture(129, 257));
  const UnitOutputs outputs = ProduceHeightImage(source, "data/maps/odd.tga", "maps/odd/");
  ASSERT_EQ(outputs.error, "");
  ASSERT_EQ(outputs.files.size(), 1u);
  EXPECT_EQ(outputs.files[0].path, "maps/odd/height.png");
  const png_read::Image image = DecodeFile(outputs.files[0]);
  ASSERT_EQ(image.width, 129);
  ASSERT_EQ(image.height, 257);
  // The source is colour-mapped, but its indices are written as plain one-channel samples, so the
  // PNG must not be an indexed one.
  EXPECT_EQ(image.channels, 1);
  EXPECT_FALSE(image.indexed);
  for (int y = 0; y < 257; ++y) {
    for (int x = 0; x < 129; ++x) {
      ASSERT_EQ(image.pixels[static_cast<std::size_t>(y) * 129 + x], testsupport::FixtureHeight(x, y)) << x << "," << y;
    }
  }
}

TEST(MapImages, UnitsFailWithTheSourceOrDecoderMessageAndNoFiles) {
  std::vector<std::vector<std::uint8_t>> streams = testsupport::MapBizFixtureStreams();
  // The header is complete and declares 0x010000 = 65536 bytes, so decoding passes the header
  // checks and fails only when the first command is read.
  streams[1] = {0x10, 0xFB, 0x01, 0x00, 0x00};  // block row 0, column 1: no commands at all
  MemorySource source;
  source.Add("Data/Maps/Bad.biz", testsupport::BuildMapBiz(streams));
  source.Add("Data/Maps/Short.dat", std::vector<std::uint8_t>(65535));
  struct Case {
    const char* name;
    UnitOutputs outputs;
    std::string error;
  };
  const Case cases[] = {
      {"block 0,1", ProduceIslandImages(source, "data/maps/bad.biz", "maps/bad/"), "missing RefPack end"},
      {"missing water", ProduceWaterSheet(source, "data/maps/wateranim3.dat", "3"),
       "missing map source: data/maps/wateranim3.dat"},
      {"short grid", ProduceTerrainImage(source, "data/maps/short.dat", "maps/short/"),
       "map grid must contain exactly 128 x 128 words"},
      {"missing height", ProduceHeightImage(source, "data/maps/none.tga", "maps/none/"),
       "missing map source: data/maps/none.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.outputs.error, c.error);
    // An error must come with no files at all, even for the island, where just one of the blocks
    // is bad.
    EXPECT_TRUE(c.outputs.files.empty());
  }
}

TEST(MapImages, WaterSheetHoldsFifteenFramesSideBySide) {
  MemorySource source;
  source.Add("Data/WaterAnims/WaterAnim7.bin", testsupport::MapWaterFixture());
  const UnitOutputs outputs = ProduceWaterSheet(source, "data/wateranims/wateranim7.bin", "7");
  ASSERT_EQ(outputs.error, "");
  ASSERT_EQ(outputs.files.size(), 1u);
  EXPECT_EQ(outputs.files[0].path, "maps/water/7.png");
  const png_read::Image image = DecodeFile(outputs.files[0]);
  // 15 frames of 128 columns and four masks of 128 rows give 1920 x 512.
  ASSERT_EQ(image.width, 1920);
  ASSERT_EQ(image.height, 512);
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 1920; ++x) {
      ASSERT_EQ(image.pixels[static_cast<std::size_t>(y) * 1920 + x], testsupport::FixtureWaterSample(x, y))
          << x << "," << y;
    }
  }
}

TEST(MapImages, WaterDocumentNamesItsSheetAndValidates) {
  const nlohmann::ordered_json document = WaterAnimDocument("3");
  // Comparing the dumped text checks member order as well as values, since ordered_json keeps the
  // order of insertion.
  EXPECT_EQ(document.dump(),
            R"({"format":"vux.water_anim","version":1,"sheet":"3.png","mask_size":[128,128],"frames":15,)"
            R"("masks_per_frame":4,"rate":7.5})");
  std::string error;
  // The exact text above and the schema are separate records of the format, so a format change has
  // to reach both.
  EXPECT_TRUE(formats::ValidateDocument(testsupport::EmbeddedSchemas(), "vux.water_anim", document, error)) << error;
}

}  // namespace
}  // namespace vux::convert
