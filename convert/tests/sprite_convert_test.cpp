/*
 * Checks the conversion of a parsed sprite record into a JSON document, a palette picture and
 * sheet pictures. The fixture builds an archive, parses it and calls ConvertSprite with a reader
 * that copies blocks from that archive and a writer that keeps files in memory, where the tests
 * decode the PNGs again. Either callback can be told to fail, which shows how errors are passed on
 * and what was written before them. Two tests without the fixture cover the sheet layout
 * arithmetic and the numbering of tone groups from guest sets.
 */
#include "convert/sprite_convert.h"

#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "base/png_read.h"
#include "convert_testsupport/fixture_assets.h"
#include "convert_testsupport/fixture_texts.h"
#include "sprite_layout.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;
using testsupport::ArchiveAnimFixture;
using testsupport::ArchiveSpriteFixture;
using testsupport::FramePixels;

// One fixture sprite converted with the blocks of its own archive.
class SpriteConvertTest : public testing::Test {
 protected:
  // Replaces archive_ and bank_ and converts the only sprite. To alter the archive between parsing
  // and conversion, call ConvertRecord afterwards, since another Convert would build it afresh.
  bool Convert(const ArchiveSpriteFixture& fixture, std::int32_t tone_group = 0) {
    archive_ = testsupport::BuildSpriteArchive({fixture});
    std::string parse_error;
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used in
    // a function returning bool. If no sprite was parsed, at(0) throws.
    EXPECT_TRUE(ParseSpriteBank(archive_.header, bank_, parse_error)) << parse_error;
    return ConvertRecord(bank_.sprites.at(0), tone_group);
  }

  // Forgets the files of the previous conversion, but leaves document_ and error_ as they were, so
  // a test that looks for the "untouched" key must reset document_ itself.
  bool ConvertRecord(const SpriteRecord& record, std::int32_t tone_group = 0) {
    files_.clear();
    order_.clear();
    const SpriteBlockReader read = [this](const SpriteAnimRecord& a, std::vector<std::uint8_t>& block,
                                          std::string& e) {
      if (fail_read_) {
        e = "animation " + a.name + ": cannot read its block";
        return false;
      }
      // Copies exactly the size computed from the record's counts. A record made by hand must not
      // get this far unless its offset and size lie within archive_.data.
      const auto begin = archive_.data.begin() + a.block_offset;
      block.assign(begin, begin + static_cast<std::ptrdiff_t>(SpriteBlockSize(a)));
      return true;
    };
    const SpriteFileWriter write = [this](const std::string& name, std::vector<std::uint8_t> bytes, std::string& e) {
      if (name == refuse_) {
        e = "disk full";
        return false;
      }
      order_.push_back(name);
      files_[name] = std::move(bytes);
      return true;
    };
    return ConvertSprite(record, read, write, document_, error_, tone_group);
  }

  // Decodes a file the conversion wrote; at() throws if there is none of that name.
  png_read::Image Picture(const std::string& name) {
    png_read::Image image;
    std::string error;
    EXPECT_TRUE(png_read::Decode(files_.at(name), image, error)) << name << ": " << error;
    return image;
  }

  testsupport::SpriteArchiveFixture archive_;
  SpriteBank bank_;
  std::map<std::string, std::vector<std::uint8_t>> files_;
  // Names in the order of writing, which the map, sorted by name, cannot show.
  std::vector<std::string> order_;
  // The extra key shows whether a failed conversion had already replaced the document.
  ordered_json document_ = ordered_json::object({{"untouched", true}});
  std::string error_;
  bool fail_read_ = false;
  // Name of the file whose write fails with "disk full".
  std::string refuse_;
};

TEST_F(SpriteConvertTest, WritesTheDocumentPalettesAndSheets) {
  ArchiveAnimFixture walk("Walk", 3, 1, {FramePixels("ab."), FramePixels(".c.")});
  // Three played frames share two stored ones. The document lists this map, but leaves it out for
  // the idle animation, whose single frame maps to itself.
  walk.frame_map = {0, 0, 1};
  walk.frames = 3;
  ASSERT_TRUE(Convert({"Bar_Sign", 3, {walk, "Idle"}, 3}, 2)) << error_;
  const ordered_json expected = ordered_json::parse(R"({
    "format": "vux.sprite", "version": 1, "name": "bar_sign", "kind": "character", "tone_group": 2,
    "pixels": "indexed", "palettes": "bar_sign.palettes.png", "palette_colors": 64, "palette_count": 3,
    "animations": [
      {"name": "walk", "directions": 1, "frames": 3, "size": [3, 1], "hotspot": [1, 0],
       "sheets": ["bar_sign/walk.png"], "columns": 2, "unique_frames": 2, "frame_map": [0, 0, 1]},
      {"name": "idle", "directions": 1, "frames": 1, "size": [2, 1], "hotspot": [1, 0],
       "sheets": ["bar_sign/idle.png"], "columns": 1, "unique_frames": 1}
    ]})");
  // Compares the whole document, so an added or missing key fails too. Names appear in lower case
  // here and in the file names.
  EXPECT_EQ(document_, expected);
  EXPECT_EQ(order_, (std::vector<std::string>{"bar_sign.palettes.png", "bar_sign/walk.png", "bar_sign/idle.png"}));

  const png_read::Image palettes = Picture("bar_sign.palettes.png");
  EXPECT_EQ(palettes.width, 64);
  EXPECT_EQ(palettes.height, 3);
  EXPECT_EQ(palettes.channels, 3);
  // The picture has one row per palette and three bytes per colour, so this is the last colour of
  // the third palette.
  EXPECT_EQ(palettes.pixels[(2 * 64 + 63) * 3], 63);     // red of colour 63
  EXPECT_EQ(palettes.pixels[(2 * 64 + 63) * 3 + 1], 2);  // green: palette 2

  const png_read::Image sheet = Picture("bar_sign/walk.png");
  EXPECT_EQ(sheet.width, 6);
  EXPECT_EQ(sheet.height, 1);
  EXPECT_EQ(sheet.channels, 2);
  // The two frames stand side by side: "ab." followed by ".c.".
  EXPECT_EQ(sheet.pixels, FramePixels("ab..c."));
}

TEST_F(SpriteConvertTest, BuildingsCarryDepthExtentsAndPlanes) {
  ArchiveAnimFixture shadow("Shadow", 2, 1, {FramePixels("x.")});
  // The fixture must leave out the index bytes, because the converter decodes a building's shadow
  // without them.
  shadow.no_indices = true;
  ASSERT_TRUE(Convert({"Bar", 5, {"Image", "LightMap", shadow, "Open"}})) << error_;
  EXPECT_EQ(document_["kind"], "building");
  EXPECT_EQ(document_["palette_colors"], 256);
  EXPECT_EQ(document_["depth_extents"], ordered_json::parse("[8, 8, 8, 8]"));
  EXPECT_EQ(document_["animations"][0]["plane"], "color");
  EXPECT_EQ(document_["animations"][1]["plane"], "light");
  EXPECT_EQ(document_["animations"][2]["plane"], "shadow");
  EXPECT_FALSE(document_["animations"][3].contains("plane"));
  // A shadow's opaque pixels carry no index.
  EXPECT_EQ(Picture("bar/shadow.png").pixels, (std::vector<std::uint8_t>{0, 255, 0, 0}));
  EXPECT_EQ(Picture("bar.palettes.png").width, 256);

  // The same animation name in a type 3 sprite gets no plane: the name counts for buildings only.
  ASSERT_TRUE(Convert({"Gull", 3, {"LightMap"}})) << error_;
  EXPECT_FALSE(document_["animations"][0].contains("plane"));
}

// Names are compared in lower case, so "walk" at position 2 repeats "Walk". Its name in the
// document stays "walk" and just the file name gets the position.
TEST_F(SpriteConvertTest, RepeatedAnimationKeysGetTheirPositionInTheFileName) {
  ASSERT_TRUE(Convert({"Gull", 3, {"Walk", "Fly", "walk"}})) << error_;
  EXPECT_EQ(document_["animations"][2]["name"], "walk");
  EXPECT_EQ(document_["animations"][2]["sheets"], ordered_json::parse(R"(["gull/walk_2.png"])"));
  // An earlier animation may already hold that file name.
  EXPECT_FALSE(Convert({"Gull", 3, {"Walk", "Walk_3", "Fly", "walk"}}));
  // The repeat at position 3 wants walk_3.png, which "Walk_3" already uses; the conversion fails
  // rather than replace that file.
  EXPECT_EQ(error_, "sprite gull: two files named gull/walk_3.png");
}

TEST_F(SpriteConvertTest, SheetsHoldUpTo4096PixelsASide) {
  // 2100 x 1400 frames: one column, two rows a sheet, so three frames take two sheets.
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::uint8_t k = 1; k <= 3; ++k) {
    std::vector<std::uint8_t> f(2100 * 1400 * 2, 0);
    // Marks the frame's top left pixel with index k, opaque, so that its place in the sheets can
    // be found.
    f[0] = k;
    f[1] = 255;
    frames.push_back(std::move(f));
  }
  ASSERT_TRUE(Convert({"Big", 1, {ArchiveAnimFixture("Wave", 2100, 1400, frames)}})) << error_;
  const ordered_json& wave = document_["animations"][0];
  EXPECT_EQ(wave["sheets"], ordered_json::parse(R"(["big/wave.png", "big/wave_p1.png"])"));
  EXPECT_EQ(wave["columns"], 1);
  EXPECT_EQ(wave["rows"], 2);
  const png_read::Image first = Picture("big/wave.png");
  EXPECT_EQ(first.width, 2100);
  EXPECT_EQ(first.height, 2800);
  // Skips 1400 rows of 2100 pixels at two bytes each.
  EXPECT_EQ(first.pixels[std::size_t{1400} * 2100 * 2], 2);  // frame 1 below frame 0
  const png_read::Image last = Picture("big/wave_p1.png");
  // The last sheet is as high as the rows it holds, here one, and not padded to the height of the
  // first.
  EXPECT_EQ(last.height, 1400);
  EXPECT_EQ(last.pixels[0], 3);
}

// Columns are 4096 / width, at least 1 and at most the number of frames; rows follow the same rule
// with the height. For 1000 x 1000 and 50 frames that is 4 columns, 13 rows needed, 4 rows a sheet
// and so 4 sheets. A frame wider or higher than 4096 gets one column or one row, and its sheet
// exceeds the limit.
TEST(SpriteLayoutTest, ColumnsRowsAndSheets) {
  struct Case {
    std::uint64_t width, height, unique;
    std::uint64_t columns, rows_needed, rows_per_sheet, sheets, first_sheet_pixels;
  } cases[] = {
      {40, 30, 200, 102, 2, 2, 1, 4080 * 60},
      {1000, 1000, 50, 4, 13, 4, 4, 4000 * 4000},
      {5000, 10, 3, 1, 3, 3, 1, 5000 * 30},
      {10, 5000, 3, 3, 1, 1, 1, 30 * 5000},
  };
  for (const Case& c : cases) {
    const sprite_layout::Sheets s = sprite_layout::Layout(c.width, c.height, c.unique);
    EXPECT_EQ(s.columns, c.columns) << c.width;
    EXPECT_EQ(s.rows_needed, c.rows_needed) << c.width;
    EXPECT_EQ(s.rows_per_sheet, c.rows_per_sheet) << c.width;
    EXPECT_EQ(s.count, c.sheets) << c.width;
    // FirstSheetPixels works from a record, whose sizes have 16 bits; the values above fit.
    SpriteAnimRecord a;
    a.width = static_cast<std::uint16_t>(c.width);
    a.height = static_cast<std::uint16_t>(c.height);
    a.unique_frames = static_cast<std::uint16_t>(c.unique);
    EXPECT_EQ(sprite_layout::FirstSheetPixels(a), c.first_sheet_pixels) << c.width;
  }
}

TEST_F(SpriteConvertTest, RefusesWithTheSpritesKeyInFront) {
  struct Case {
    const char* what;
    ArchiveSpriteFixture sprite;
    std::string error;
    // True where the check comes before anything is written or the document is replaced.
    // Animations are checked after that, so their failures leave a new document behind.
    bool document_untouched = false;
  };
  ArchiveAnimFixture empty("Walk", 2, 1, {});
  const Case cases[] = {
      {"name", {"Bar-Sign", 1, {"Walk"}}, "sprite \"Bar-Sign\": the name is not a content key", true},
      {"palette", {"Gull", 3, {"Walk"}, 0}, "sprite gull: no palette", true},
      {"animation name", {"Gull", 3, {"Walk Left"}}, "sprite gull: animation \"Walk Left\" is not a content key"},
      {"no frames", {"Gull", 3, {empty}}, "sprite gull: animation walk has no size or no frames"},
  };
  for (const Case& c : cases) {
    // Convert does not reset the document, so the marker must be put back for each case.
    document_ = ordered_json::object({{"untouched", true}});
    EXPECT_FALSE(Convert(c.sprite)) << c.what;
    EXPECT_EQ(error_, c.error) << c.what;
    EXPECT_EQ(document_.contains("untouched"), c.document_untouched) << c.what;
    if (c.document_untouched) {
      EXPECT_TRUE(files_.empty()) << c.what;
    }
  }
}

TEST_F(SpriteConvertTest, PassesOnReaderDecoderAndWriterFailures) {
  fail_read_ = true;
  EXPECT_FALSE(Convert({"Gull", 3, {"Fly"}}));
  EXPECT_EQ(error_, "sprite gull: animation Fly: cannot read its block");
  EXPECT_EQ(order_, std::vector<std::string>{"gull.palettes.png"});  // written before the failure
  fail_read_ = false;

  refuse_ = "gull/fly.png";
  EXPECT_FALSE(Convert({"Gull", 3, {"Fly"}}));
  // A failed sheet write gets the sprite's key in front, while the palette file's failure below
  // passes through as the writer worded it.
  EXPECT_EQ(error_, "sprite gull: disk full");
  refuse_ = "gull.palettes.png";
  EXPECT_FALSE(Convert({"Gull", 3, {"Fly"}}));
  EXPECT_EQ(error_, "disk full");
  refuse_.clear();

  ArchiveAnimFixture fly("Fly", 2, 1, {FramePixels("ab")});
  ASSERT_TRUE(Convert({"Gull", 3, {fly}})) << error_;
  // The block ends with a run byte of 2 and the two indices, so the run byte is third from the
  // end. ConvertRecord then reads the altered archive through the record parsed earlier.
  archive_.data.end()[-3] = 0;  // the frame's only run byte
  ASSERT_FALSE(ConvertRecord(bank_.sprites[0]));
  EXPECT_EQ(error_, "sprite gull: animation Fly: frame 0 row 0: a run of 0 at x 0 does not fit the width 2");
}

TEST_F(SpriteConvertTest, RefusesSheetsLargerThanItsPixelDataCanCode) {
  // 4096 one-pixel-high frames of 65535 pixels sharing one coded frame would
  // ask for a 65535 x 4096 sheet from a few bytes.
  SpriteRecord sprite;
  sprite.name = "Wide";
  sprite.type = 1;
  // Without a palette the sprite would be refused before its animations are looked at.
  sprite.palettes.resize(1);
  SpriteAnimRecord a;
  a.name = "Wave";
  a.frames = 1;
  a.directions = 1;
  a.width = 65535;
  a.height = 1;
  // One column of 4096 rows keeps to the limit of 4096 rows, yet the sheet would have 65535 * 4096
  // = 268431360 pixels.
  a.unique_frames = 4096;
  a.pixel_bytes = 1024;
  sprite.animations.push_back(a);
  EXPECT_FALSE(ConvertRecord(sprite));
  EXPECT_EQ(error_, "sprite wide: animation wave: sheets of 65535 x 4096 pixels are too large");
  // The palette picture is already written when the sheet size is refused.
  EXPECT_EQ(order_, std::vector<std::string>{"wide.palettes.png"});
}

TEST(ToneGroupsTest, TheFirstFourSpriteNamesInByteOrderGetGroups) {
  // Makes one guest set with a guest per sprite name, keyed T0, T1 and so on. The keys start again
  // in each set, so both sets below use T0.
  auto set = [](std::initializer_list<const char*> sprites) {
    std::string text;
    int n = 0;
    for (const char* sprite : sprites) {
      const std::string key = "T" + std::to_string(n++);
      text += "\"GUEST_" + key + "\" \"" + key + "_GENDER\" \"M\" \"" + key + "_SPRITE\" \"" + sprite + "\"\r\n";
    }
    return testsupport::ComplementedScript(text);
  };
  // The stale entry must be gone afterwards: the result replaces the map and is not merged into
  // it.
  std::map<std::string, std::int32_t> groups{{"stale", 9}};
  std::string error;
  ASSERT_TRUE(ToneGroupsOfGuestSets({set({"Guest_F", "guest_m", "c_tourist"}), set({"b_tourist", "a_tourist", "guest_f"})},
                                    groups, error))
      << error;
  // Names from both sets are put in lower case, so "Guest_F" and "guest_f" count once. In byte
  // order guest_m comes fifth and gets no group.
  EXPECT_EQ(groups, (std::map<std::string, std::int32_t>{{"a_tourist", 1}, {"b_tourist", 2}, {"c_tourist", 3},
                                                         {"guest_f", 4}}));
  ASSERT_TRUE(ToneGroupsOfGuestSets({}, groups, error));
  EXPECT_TRUE(groups.empty());
  // "A_GENDER" has no value after it.
  EXPECT_FALSE(ToneGroupsOfGuestSets({testsupport::ComplementedScript("\"GUEST_A\" \"A_GENDER\"")}, groups, error));
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(error.rfind("guest set: ", 0), 0u) << error;
}

}  // namespace
}  // namespace vux::convert
