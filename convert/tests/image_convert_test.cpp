/*
 * Checks the conversion of the game's TGA and TIFF images to PNG, first one image at a time from
 * hand-built bytes and then for a whole fixture installation. The decoder tests pin the exact
 * pixels of each accepted layout and the exact message for each refused one. The ConvertImages
 * tests then check which files reach the sink, that the game's readers can load some of them, and
 * how many are left behind when a step fails. That step order, palette modifiers, cursor, screens,
 * haze, is what the expected counts rest on.
 */
#include "content_testsupport/save_schemas.h"
#include "convert/image_convert.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/image.h"
#include "base/json_schema.h"
#include "base/png_read.h"
#include "content/embedded_schemas.h"
#include "content/palette_modifiers.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_assets.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::BuildTga;
using testsupport::BuildTiff;
using testsupport::IndexedTiff;
using testsupport::TgaFixture;
using testsupport::TiffEntry;
using Bytes = std::vector<std::uint8_t>;

// Reads the written PNG back, so the tests compare pixels and don't depend on how the file was
// compressed.
png_read::Image DecodePng(const Bytes& png) {
  png_read::Image image;
  std::string error;
  EXPECT_TRUE(png_read::Decode(png, image, error)) << error;
  return image;
}

TEST(ConvertAssetImageTest, TgaBecomesRgbaRowsTopFirst) {
  // A TgaFixture lists image type, width, height, bits per pixel, descriptor, first map index, map
  // length and pixel data, in that order.
  struct Case {
    const char* what;
    Bytes tga;
    // Makes palette index 0 fully transparent: the same entry that gives {0, 0, 0, 255} without
    // the flag gives {0, 0, 0, 0} with it.
    bool key_zero;
    // In "mapped" the stored rows are 0 1 and then 2 3, bottom row first, so the output starts
    // with index 2: B = 2, G = 4, R = 6, written as 6, 4, 2, 255. In "mapped RLE" the byte 0x81
    // repeats the next index twice (its low seven bits plus one), and 0x00 copies one index as it
    // stands.
    Bytes rgba;
  } cases[] = {
      // Map entry i is B = i, G = 2i, R = 3i; rows are stored bottom up.
      {"mapped", BuildTga({1, 2, 2, 8, 0, 0, 4, {0, 1, 2, 3}}), false, {6, 4, 2, 255, 9, 6, 3, 255, 0, 0, 0, 255, 3, 2, 1, 255}},
      {"mapped, key zero", BuildTga({1, 1, 1, 8, 0, 0, 1, {0}}), true, {0, 0, 0, 0}},
      {"mapped from 2", BuildTga({1, 2, 1, 8, 0, 2, 2, {3, 2}}), false, {3, 2, 1, 255, 0, 0, 0, 255}},  // entry 0 is index 2
      {"mapped RLE", BuildTga({9, 3, 1, 8, 0, 0, 2, {0x81, 1, 0x00, 0}}), false,
       {3, 2, 1, 255, 3, 2, 1, 255, 0, 0, 0, 255}},
      {"24-bit", BuildTga({2, 1, 1, 24, 0, 0, 0, {10, 20, 30}}), false, {30, 20, 10, 255}},
      {"32-bit RLE", BuildTga({10, 2, 1, 32, 8, 0, 0, {0x01, 1, 2, 3, 4, 5, 6, 7, 8}}), false, {3, 2, 1, 4, 7, 6, 5, 8}},
  };
  for (const Case& c : cases) {
    Bytes png;
    std::string error;
    // The second argument chooses the format: false reads TGA, as here, and true reads TIFF, as in
    // the indexed TIFF checks further down.
    ASSERT_TRUE(ConvertAssetImage(c.tga, false, c.key_zero, png, error)) << c.what << ": " << error;
    const png_read::Image image = DecodePng(png);
    // A 24-bit source has no alpha of its own, yet it too comes out with four channels, with alpha
    // filled in as 255.
    EXPECT_EQ(image.channels, 4) << c.what;
    EXPECT_EQ(image.pixels, c.rgba) << c.what;
  }
}

TEST(ConvertAssetImageTest, TgaOutsideTheSubsetIsRefused) {
  // Overwrites one byte of a finished header, which gives values the builder itself might not
  // produce. Offsets used: 1 map present, 2 image type, 7 bits per map entry, 12 low byte of the
  // width, 16 bits per pixel, 17 descriptor.
  const auto with_header = [](TgaFixture t, int at, std::uint8_t value) {
    Bytes b = BuildTga(t);
    b[at] = value;
    return b;
  };
  const TgaFixture mapped;
  // Cutting to 25 bytes leaves 7 after the 18-byte header, so the colour map cannot be complete.
  const auto cut = [](Bytes b, std::size_t size) {
    b.resize(size);
    return b;
  };
  // The numbers sit just past each limit. 65535 * 257 is 16842495 pixels, above 16777216. A map of
  // 7 entries from 250 would end at index 256. The packet byte 0x82 asks for 3 pixels where the
  // image has 2. Index 9 lies just below a map that starts at 10, and index 2 just above one that
  // holds 0 and 1.
  struct Case {
    const char* what;
    Bytes bytes;
    // Set together with true colour in one case: without palette indices there is no index 0 to
    // make transparent, so the image is refused.
    bool key_zero;
    const char* error;
  } cases[] = {
      {"17 bytes", Bytes(17, 0), false, "truncated TGA header"},
      {"type 3", with_header(mapped, 2, 3), false, "unsupported TGA layout"},
      {"16-bit map entries", with_header(mapped, 7, 16), false, "unsupported TGA layout"},
      {"mapped 16-bit pixels", with_header(mapped, 16, 16), false, "unsupported TGA layout"},
      {"true colour with a map", with_header({2, 1, 1, 24, 0, 0, 0, {1, 2, 3}}, 1, 1), false, "unsupported TGA layout"},
      // The base library's decoder reads neither 16-bit pixels nor origin bits.
      {"16-bit true colour", BuildTga({2, 1, 1, 16, 1, 0, 0, {0xFF, 0x7F}}), false, "unsupported TGA layout"},
      {"right to left", with_header(mapped, 17, 0x10), false, "unsupported TGA layout"},
      {"top down", with_header(mapped, 17, 0x20), false, "unsupported TGA layout"},
      {"descriptor 64", with_header(mapped, 17, 64), false, "unsupported TGA layout"},
      {"true-colour cursor", BuildTga({2, 1, 1, 24, 0, 0, 0, {1, 2, 3}}), true, "unsupported TGA layout"},
      {"width 0", with_header(mapped, 12, 0), false, "invalid TGA dimensions"},
      {"over 16777216 pixels", BuildTga({2, 65535, 257, 24, 0, 0, 0, {}}), false, "invalid TGA dimensions"},
      {"empty map", BuildTga({1, 1, 1, 8, 0, 0, 0, {0}}), false, "invalid TGA palette"},
      {"map past 255", BuildTga({1, 1, 1, 8, 0, 250, 7, {250}}), false, "invalid TGA palette"},
      {"map past the end", cut(BuildTga(mapped), 25), false, "invalid TGA palette"},
      {"no packet", BuildTga({9, 1, 1, 8, 0, 0, 1, {}}), false, "truncated TGA packet"},
      {"packet too long", BuildTga({9, 2, 1, 8, 0, 0, 1, {0x82, 0}}), false, "invalid TGA run"},
      {"pixels missing", BuildTga({1, 2, 2, 8, 0, 0, 4, {0, 1, 2}}), false, "invalid TGA run"},
      {"index below the map", BuildTga({1, 1, 1, 8, 0, 10, 2, {9}}), false, "TGA index outside palette"},
      {"index above the map", BuildTga({1, 1, 1, 8, 0, 0, 2, {2}}), false, "TGA index outside palette"},
  };
  for (const Case& c : cases) {
    // Recognisable bytes, to show that a refusal doesn't touch the caller's buffer.
    Bytes png = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(ConvertAssetImage(c.bytes, false, c.key_zero, png, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(png, (Bytes{1, 2, 3})) << c.what;
  }
}

TEST(DecodeFontAtlasTest, ReadsStripsPackBitsAndFourBitIndices) {
  // Twelve indices for a 4 by 3 image, none above 3, so the same list also fits in 4-bit samples.
  const Bytes indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
  // The cases store the same pixels in different ways: all rows in one strip or several, plain or
  // PackBits, one or two indices to a byte. The decoded result must not depend on that choice.
  struct Case {
    const char* what;
    Bytes tiff;
  } cases[] = {
      {"one strip", IndexedTiff(4, 3, 8, indices)},
      {"strips of 2 rows", IndexedTiff(4, 3, 8, indices, false, 2)},
      {"PackBits", IndexedTiff(4, 3, 8, indices, true, 1)},
      {"4-bit", IndexedTiff(4, 3, 4, indices)},
      {"4-bit PackBits", IndexedTiff(4, 3, 4, indices, true, 2)},
  };
  for (const Case& c : cases) {
    int width = 0;
    int height = 0;
    Bytes pixels;
    std::string error;
    ASSERT_TRUE(DecodeFontAtlas(c.tiff, width, height, pixels, error)) << c.what << ": " << error;
    EXPECT_EQ(width, 4) << c.what;
    EXPECT_EQ(height, 3) << c.what;
    // 4-bit samples come out one index to a byte, just like 8-bit ones.
    EXPECT_EQ(pixels, indices) << c.what;
  }
  // A repeat run: 257 - 254 = 3 copies of 7, then a literal of 1.
  const Bytes runs = BuildTiff({{256, 3, {4}}, {257, 3, {1}}, {258, 3, {8}}, {259, 3, {32773}}, {262, 3, {3}}},
                               {{254, 7, 128, 0, 9}});
  int width = 0;
  int height = 0;
  Bytes pixels;
  std::string error;
  ASSERT_TRUE(DecodeFontAtlas(runs, width, height, pixels, error)) << error;
  // The 128 between the repeat and the literal is PackBits' no-op and adds no pixel, so three 7s
  // and the 9 exactly fill the width of 4.
  EXPECT_EQ(pixels, (Bytes{7, 7, 7, 9}));
}

TEST(DecodeFontAtlasTest, RefusesTiffsOutsideTheSubset) {
  // By default this is a valid 2 by 2 image of 8-bit indices with one uncompressed 4-byte strip,
  // so each case changes only what it is about. Extra entries are added to the four basic ones and
  // don't replace them, which is how the "two widths" case gets its repeated tag.
  const auto tiff = [](std::vector<TiffEntry> extra, std::vector<Bytes> strips = {Bytes(4, 1)}, int width = 2,
                       int bits = 8, int compression = 1) {
    std::vector<TiffEntry> entries = {{256, 3, {static_cast<std::uint32_t>(width)}},
                                      {257, 3, {2}},
                                      {258, 3, {static_cast<std::uint32_t>(bits)}},
                                      {259, 3, {static_cast<std::uint32_t>(compression)}}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return BuildTiff(entries, strips);
  };
  Bytes big_endian = tiff({});
  // "MM" is TIFF's mark for big-endian files; only "II" files are read.
  big_endian[0] = big_endian[1] = 0x4D;
  Bytes ifd_outside = tiff({});
  // Bytes 4 to 7 hold the offset of the directory, low byte first, so this points it at 240, past
  // the end of the file.
  ifd_outside[4] = 0xF0;
  // StripOffsets turned into an ignored tag.
  Bytes no_offsets = BuildTiff({{256, 3, {1}}, {257, 3, {1}}, {258, 3, {8}}, {273, 4, {0}}, {279, 4, {1}}}, {});
  // The directory starts at byte 8 with a 2-byte count, and each entry takes 12 bytes, so this is
  // the tag of the fourth entry. The bytes 0x2C 0x01 make it 300 in place of 273.
  no_offsets[8 + 2 + 12 * 3] = 0x2C;
  no_offsets[8 + 2 + 12 * 3 + 1] = 0x01;
  Bytes tags_cut = tiff({});
  // Keeps the directory's count but only the first two of its entries.
  tags_cut.resize(8 + 2 + 12 * 2);
  // An entry's optional fourth value states a count that differs from the values given. 65537 is
  // refused as a count before its range is looked at, while 4000 passes that limit and then fails
  // because 16000 bytes don't fit in the file.
  struct Case {
    const char* what;
    // Where a size is at fault, the rest is made to agree: the image 4097 wide has a strip of 2 *
    // 4097 = 8194 bytes, and the 4-bit one 5 wide has 3 bytes a row, 6 in all. That way the width
    // is what gets refused.
    Bytes bytes;
    // The PackBits messages differ by cause. A lone 128 yields nothing, so the strip ends short of
    // its 4 pixels. In {1, 1, 1, 254, 2} the first packet gives 2 pixels and 254 asks for 3 more
    // where 2 are left, which is an invalid run. So is a packet whose own bytes are missing, such
    // as a literal of 4 with 2 present.
    const char* error;
  } cases[] = {
      {"big-endian", big_endian, "unsupported TIFF header"},
      {"7 bytes", Bytes{0x49, 0x49, 42, 0, 8, 0, 0}, "unsupported TIFF header"},
      {"IFD outside", ifd_outside, "truncated TIFF IFD"},
      {"entries cut", tags_cut, "truncated TIFF tags"},
      {"tiles", tiff({{322, 3, {16}}}), "tiled indexed TIFF is unsupported"},
      {"StripOffsets as BYTE", tiff({{273, 1, {100}}, {279, 4, {4}}}), "invalid TIFF tag"},
      {"two widths", tiff({{256, 3, {2}}}), "invalid TIFF tag"},
      {"count 0", tiff({{277, 3, {}}}), "invalid TIFF tag"},
      {"count above 65536", tiff({{277, 3, {1}, 65537}}), "invalid TIFF tag"},
      {"values outside", tiff({{277, 4, {1, 1}, 4000}}), "truncated TIFF tag values"},
      {"two samples", tiff({{277, 3, {2}}}), "unsupported indexed TIFF layout"},
      {"RGB", tiff({{262, 3, {2}}}), "unsupported indexed TIFF layout"},
      {"LZW", tiff({}, {Bytes(4, 1)}, 2, 8, 5), "unsupported indexed TIFF layout"},
      {"orientation 2", tiff({{274, 3, {2}}}), "unsupported indexed TIFF layout"},
      {"RowsPerStrip 0", tiff({{278, 3, {0}}}), "unsupported indexed TIFF layout"},
      {"width 4097", tiff({}, {Bytes(8194, 1)}, 4097), "unsupported indexed TIFF layout"},
      {"two values for a single one", tiff({{262, 3, {3, 3}}}), "unsupported indexed TIFF layout"},
      {"one strip for two", tiff({{278, 3, {1}}}), "invalid TIFF strips"},
      {"no strip offsets", no_offsets, "invalid TIFF strips"},
      {"odd 4-bit width", tiff({}, {Bytes(6, 1)}, 5, 4), "odd font TIFF width"},
      {"strip past the end", tiff({{273, 4, {4000}}}), "truncated TIFF strip"},
      {"strip one byte long", tiff({}, {Bytes(5, 1)}), "invalid TIFF strip size"},
      {"PackBits 128 alone", tiff({}, {Bytes{128}}, 2, 8, 32773), "short TIFF PackBits strip"},
      {"PackBits run one too long", tiff({}, {Bytes{1, 1, 1, 254, 2}}, 2, 8, 32773), "invalid TIFF PackBits run"},
      {"PackBits literal cut", tiff({}, {Bytes{3, 1, 1}}, 2, 8, 32773), "invalid TIFF PackBits run"},
      {"PackBits repeat without byte", tiff({}, {Bytes{1, 1, 1, 255}}, 2, 8, 32773), "invalid TIFF PackBits run"},
  };
  for (const Case& c : cases) {
    int width = 0;
    int height = 0;
    Bytes pixels;
    std::string error;
    EXPECT_FALSE(DecodeFontAtlas(c.bytes, width, height, pixels, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  // 4-bit indices are for font atlases only.
  Bytes png;
  std::string error;
  EXPECT_FALSE(ConvertAssetImage(IndexedTiff(4, 1, 4, {1, 2, 3, 4}), true, false, png, error));
  EXPECT_EQ(error, "unsupported indexed TIFF layout");
  ASSERT_TRUE(ConvertAssetImage(IndexedTiff(2, 1, 8, {5, 6}), true, false, png, error)) << error;
  // The PNG holds the indices themselves, 5 and 6, and not colours looked up in a palette.
  EXPECT_EQ(DecodePng(png).pixels, (Bytes{5, 6}));
}

// ---------------------------------------------------------------------------

MemorySource SourceOf(const testsupport::FixtureInstall& install) {
  // Only the files' paths and bytes are carried over, so a directory exists for the converter just
  // as long as some file lies under it.
  MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  return source;
}

TEST(ConvertImagesTest, WritesEveryImageWithItsDocuments) {
  const testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  const MemorySource source = SourceOf(install);
  MemorySink sink;
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertImages(source, sink, testsupport::EmbeddedSchemas(), count, error)) << error;
  // Two files for the cursor, six haze frames, three screens and two files for the palette
  // modifiers.
  EXPECT_EQ(count, 13);
  // The list is alphabetical, which is not the order of writing; the failure test below shows that
  // order through its counts.
  EXPECT_EQ(sink.Files(), (std::vector<std::string>{
                              "images/cursor.json", "images/cursor.png", "images/haze/0.png", "images/haze/1.png",
                              "images/haze/2.png", "images/haze/3.png", "images/haze/4.png", "images/haze/5.png",
                              "images/screens/loading.png", "images/screens/menu.png", "images/screens/title.png",
                              "sprites/palette_modifiers.json", "sprites/palette_modifiers.png"}));
  const auto text = [&](const char* path) {
    const Bytes b = *sink.Read(path);
    return std::string(b.begin(), b.end());
  };
  // Compared as whole text, so the order of the keys, the indents and the final newline are all
  // fixed.
  EXPECT_EQ(text("images/cursor.json"),
            "{\n  \"format\": \"vux.image\",\n  \"version\": 1,\n  \"image\": \"cursor.png\",\n"
            "  \"hotspot\": [\n    0,\n    0\n  ]\n}\n");
  // Engine images are the base library's decoding: the cursor keeps its palette.
  const png_read::Image cursor = DecodePng(*sink.Read("images/cursor.png"));
  EXPECT_TRUE(cursor.indexed);
  // Palette indices, one byte to a pixel, unlike the loading screen below, whose pixels are
  // expanded to RGBA.
  EXPECT_EQ(cursor.pixels, (Bytes{2, 3, 0, 1}));
  const png_read::Image haze = DecodePng(*sink.Read("images/haze/5.png"));
  EXPECT_EQ(haze.pixels, (Bytes{0, 1, 2, 3, 4, 5}));
  const png_read::Image loading = DecodePng(*sink.Read("images/screens/loading.png"));
  EXPECT_EQ(loading.channels, 4);
  EXPECT_EQ(loading.pixels, (Bytes{7, 8, 9, 255, 7, 8, 9, 255, 7, 8, 9, 255, 7, 8, 9, 255}));
}

TEST(ConvertImagesTest, WrittenFilesLoadThroughTheGamesReaders) {
  testsupport::TempDir dir;
  const testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  const MemorySource source = SourceOf(install);
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir.path());
  int count = 0;
  std::string error;
  ASSERT_TRUE(ConvertImages(source, *sink, testsupport::EmbeddedSchemas(), count, error)) << error;
  std::vector<std::uint16_t> tables(palette_modifiers::kEntries);
  ASSERT_TRUE(palette_modifiers::LoadPack(dir.path(), true, tables.data(), error)) << error;
  std::vector<std::uint16_t> expected(palette_modifiers::kEntries);
  // The expected tables come straight from the installation's file through the game's own
  // conversion, with the same flag as LoadPack above. Any difference must therefore come from the
  // trip through the written pack.
  palette_modifiers::ConvertTables(install.files.at("Data/Sprites/PaletteModifiers.bin").data(), true, expected.data());
  EXPECT_EQ(tables, expected);
  // The game loads the engine images with the base library's PNG loader.
  for (const char* png : {"images/cursor.png", "images/screens/title.png", "images/screens/menu.png",
                          "images/screens/loading.png", "images/haze/0.png", "images/haze/1.png"}) {
    image::Image loaded;
    EXPECT_TRUE(image::LoadPng((dir / png).string(), loaded, error)) << png << ": " << error;
  }
}

TEST(ConvertImagesTest, TwentyScreensGiveThirtyFiles) {
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  // Seventeen more screens beside the fixture's three make twenty, and the extension ".Tga" shows
  // that its case doesn't matter.
  for (int i = 0; i < 17; ++i) install.Set("Data/Screens/extra" + std::to_string(i) + ".Tga", BuildTga(TgaFixture{}));
  // The next three files are passed over by name: a different extension, nothing before the
  // extension, and no extension. None holds a valid image, so taking one as a screen would make
  // the conversion fail.
  install.Set("Data/Screens/readme.txt", "not a screen");
  install.Set("Data/Screens/.tga", "not a screen either");
  install.Set("Data/Screens/noext", "nor this");
  const MemorySource source = SourceOf(install);
  MemorySink sink;
  int count = 0;
  std::string error;
  ASSERT_TRUE(ConvertImages(source, sink, testsupport::EmbeddedSchemas(), count, error)) << error;
  // Twenty screens, six haze frames, two cursor files and two palette modifier files.
  EXPECT_EQ(count, 30);
}

TEST(ConvertImagesTest, FailuresNameTheirFileAndKeepWhatWasWritten) {
  struct Case {
    const char* what;
    // Edits a fresh copy of the default installation, so a case spells out only its one
    // difference.
    std::function<void(testsupport::FixtureInstall&)> change;
    // The screen case with its map starting at 10 and a pixel of index 10 is valid for the first
    // check, so its message comes from the engine image decoder that runs afterwards. The 16-bit
    // screen is stopped by the first check and has that check's message.
    std::string error;
    // How many files were written before the failure: 2 after the palette modifiers, 4 after the
    // cursor, 7 after the three screens, then one for each haze frame. A bad title screen gives 6
    // because loading and menu come before it. A bad or repeated key gives 4, since the keys are
    // checked before any screen is written.
    int count;
  } cases[] = {
      {"haze frame 3 missing", [](auto& i) { i.files.erase("Data/Haze/wibble_03.tif"); },
       "Data/Haze/wibble_03.tif: missing installation file: Data/Haze/wibble_03.tif", 2 + 2 + 3 + 3},
      {"4-bit haze frame", [](auto& i) { i.Set("Data/Haze/wibble_00.tif", IndexedTiff(2, 1, 4, {1, 2})); },
       "Data/Haze/wibble_00.tif: unsupported indexed TIFF layout", 7},
      {"palette modifiers short", [](auto& i) { i.Set("Data/Sprites/PaletteModifiers.bin", Bytes(2303)); },
       "PaletteModifiers.bin must contain 2304 bytes", 0},
      {"no cursor", [](auto& i) { i.files.erase("Data/cursor.tga"); },
       "missing installation file: Data/cursor.tga", 2},
      {"true-colour cursor", [](auto& i) { i.Set("Data/cursor.tga", BuildTga({2, 1, 1, 24, 0, 0, 0, {1, 2, 3}})); },
       "unsupported TGA layout", 2},
      {"16-bit screen fails at the gate",
       [](auto& i) { i.Set("Data/Screens/Title.tga", BuildTga({2, 1, 1, 16, 1, 0, 0, {0xFF, 0x7F}})); },
       "Data/Screens/Title.tga: unsupported TGA layout", 6},
      {"gate passes, engine decoder refuses",
       [](auto& i) { i.Set("Data/Screens/Title.tga", BuildTga({1, 1, 1, 8, 0, 10, 2, {10}})); },
       "Data/Screens/Title.tga: unsupported engine image layout", 6},
      {"same key twice", [](auto& i) { i.Set("Data/Screens/TITLE.TGA", BuildTga(TgaFixture{})); },
       "invalid or duplicate screen key", 4},
      {"key with a dash", [](auto& i) { i.Set("Data/Screens/main-menu.tga", BuildTga(TgaFixture{})); },
       "invalid or duplicate screen key", 4},
      {"no screens",
       [](auto& i) {
         for (const char* s : {"Title.tga", "menu.TGA", "loading.tga"}) i.files.erase(std::string("Data/Screens/") + s);
         // Keeps the directory in existence, so this fails for lack of screens and not, like the
         // next case, for lack of the directory.
         i.Set("Data/Screens/readme.txt", "x");
       },
       "no TGA screens found", 4},
      {"no screen directory",
       [](auto& i) {
         for (const char* s : {"Title.tga", "menu.TGA", "loading.tga"}) i.files.erase(std::string("Data/Screens/") + s);
       },
       "missing Data/Screens directory", 4},
  };
  for (const Case& c : cases) {
    testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
    c.change(install);
    const MemorySource source = SourceOf(install);
    MemorySink sink;
    // Starts at a value no conversion gives, to show that the count is set on failure too, even
    // when it is 0.
    int count = -1;
    std::string error;
    EXPECT_FALSE(ConvertImages(source, sink, testsupport::EmbeddedSchemas(), count, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    // The reported count must match what the sink holds: files written before a failure stay there
    // and are counted.
    EXPECT_EQ(static_cast<int>(sink.Files().size()), c.count) << c.what;
  }
}

}  // namespace
}  // namespace vux::convert
