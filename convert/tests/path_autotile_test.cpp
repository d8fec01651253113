/*
 * Checks ConvertPathAutotile, which turns the stored text of path-tile records into a JSON table
 * of 256 frames, indexed by neighbour mask, plus a "full" frame. The tests write their cases as
 * plain text; Convert encodes the text, runs the conversion and returns its outcome as a Result,
 * from which Masks takes the numbers. Two case tables cover the records that are accepted and
 * those that are refused. The last test puts a converted table into a sprite document, validates
 * it and loads it with the game's sprite reader.
 */
#include "convert/path_autotile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/embedded_schemas.h"
#include "content/sprite_pack.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert_testsupport/fixture_assets.h"
#include "convert_testsupport/fixture_install.h"
#include "convert_testsupport/fixture_path_tiles.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;
namespace ts = vux::testsupport;

struct Result {
  bool ok = false;
  ordered_json table;
  std::string error;
};

Result Convert(const std::string& text) {
  Result r;
  // This marker lets a test tell whether a failed conversion has touched the output.
  r.table = "untouched";
  // The converter expects the bytes as they are stored in the installation, so the readable text
  // has to be encoded first.
  const std::vector<std::uint8_t> stored = ts::Complemented(text);
  r.ok = ConvertPathAutotile(stored, r.table, r.error);
  return r;
}

// The masks of a successful conversion; every entry is checked to be an int.
std::vector<int> Masks(const Result& r) {
  std::vector<int> masks;
  for (const ordered_json& m : r.table.at("masks")) masks.push_back(m.get<int>());
  return masks;
}

TEST(PathAutotile, TheFixtureInstallationGivesTheDocumentedTable) {
  const ts::FixtureInstall install = ts::DefaultFixtureInstall();
  ordered_json table;
  std::string error;
  ASSERT_TRUE(ConvertPathAutotile(install.files.at("Data/pathtiles.mvx"), table, error)) << error;

  // A mask that no record mentions stays 0, while one whose record says "no frame" becomes -1, as
  // mask 2 does below.
  std::vector<int> expected(256, 0);
  expected[1] = 1;
  expected[4] = 2;
  expected[5] = 3;
  expected[16] = 4;
  expected[17] = 5;
  expected[68] = 6;
  expected[255] = 67;
  expected[2] = -1;
  ordered_json want = ordered_json::object();
  want["masks"] = expected;
  want["full"] = 67;
  EXPECT_EQ(table.dump(), want.dump());  // members in this order, nothing more
}

// A record is eight neighbour bits and a frame. The first field is worth 1, the second 2, and so
// on to 128 for the eighth, so "1 0 0 0 0 0 0 1" gives mask 1 + 128 = 129.
TEST(PathAutotile, RecordsSetTheFrameOfTheirMask) {
  struct Case {
    const char* name;
    std::string text;
    int mask;
    int frame;
  };
  // A frame is cut to its low byte, and 255 then means no frame. So 513 = 2 * 256 + 1 gives 1, -2
  // gives 254, and both -1 and 255 give -1. In the case of the 32-bit extremes the first record
  // gives 0, then the second, with low byte 255, replaces it by -1.
  const Case cases[] = {
      {"all neighbours", "1 1 1 1 1 1 1 1 67", 255, 67},
      {"the later record wins", "1 0 0 0 0 0 0 1 7\n1 0 0 0 0 0 0 1 8", 129, 8},
      {"frame -1 is no frame", "0 0 0 1 0 0 0 0 -1", 8, -1},
      {"frame 255 is no frame", "0 0 0 1 0 0 0 0 255", 8, -1},
      {"only the low byte counts", "0 1 0 0 0 0 0 0 513", 2, 1},
      {"a negative frame keeps its low byte", "0 1 0 0 0 0 0 0 -2", 2, 254},
      {"one plus is dropped", "+1 0 0 0 0 0 0 0 +5", 1, 5},
      {"digits before letters count", "0 0 0 0 0 0 1 0 12abc", 64, 12},
      {"plus then minus", "0 0 0 0 0 0 1 0 +-3", 64, 253},
      {"no line breaks needed", "0 0 0 0 0 0 0 1\t\r\n 3", 128, 3},
      {"the 32-bit extremes read", "0 0 0 0 0 0 0 1 -2147483648 0 0 0 0 0 0 0 1 2147483647", 128, -1},
      {"a slash line is a comment", "/ 1 1 1 1 1 1 1 1 9\n1 1 1 1 1 1 1 1 4", 255, 4},
      {"a slash starting a token ends the line", "0 0 1 0 0 0 0 0 6 /7 8\n", 4, 6},
      {"a comment without a line feed ends the text", "0 0 1 0 0 0 0 0 6 / trailing", 4, 6},
      {"a slash inside a token belongs to it", "0 0 1 0 0 0 0 0 6/7", 4, 6},
  };
  for (const Case& c : cases) {
    const Result r = Convert(c.text);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    const std::vector<int> masks = Masks(r);
    ASSERT_EQ(masks.size(), 256u) << c.name;
    EXPECT_EQ(masks[c.mask], c.frame) << c.name;
    // Each text sets a single mask, so the other 255 entries must keep their 0; a bit read in the
    // wrong place would show up here.
    for (int m = 0; m < 256; ++m) {
      if (m != c.mask) {
        EXPECT_EQ(masks[m], 0) << c.name << " mask " << m;
      }
    }
    // The full frame does not come from the records: it stays 67 even in the case that gives mask
    // 255 the frame 4.
    EXPECT_EQ(r.table.at("full"), 67) << c.name;
  }
}

TEST(PathAutotile, MalformedFilesFailAndLeaveTheOutput) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  // Range is checked before the bit rule: 4294967297 is 2^32 + 1 and would pass as the bit 1 if it
  // were cut to 32 bits. Fields and records are counted from 1 in the messages. A semicolon starts
  // a field of its own, so in "1 1;1" it is field 3, whereas letters after digits, as in 12abc,
  // are dropped with their token.
  const Case cases[] = {
      {"empty", "", "pathtiles.mvx: no records"},
      {"blanks only", " \t\r\n", "pathtiles.mvx: no records"},
      {"comments only", "/ nothing\n/ here", "pathtiles.mvx: no records"},
      {"eight fields", "1 1 1 1 1 1 1 1", "pathtiles.mvx: incomplete nine-field record"},
      {"a second record cut short", "1 1 1 1 1 1 1 1 3 0 0", "pathtiles.mvx: incomplete nine-field record"},
      {"a 2 among the bits", "1 1 2 1 1 1 1 1 3", "pathtiles.mvx: neighbour is not a bit"},
      {"a negative bit", "-1 1 1 1 1 1 1 1 3", "pathtiles.mvx: neighbour is not a bit"},
      {"a big first field", "2147483648 0 0 0 0 0 0 0 3", "pathtiles.mvx: integer overflow"},
      {"a big frame", "0 0 0 0 0 0 0 0 99999999999999999999", "pathtiles.mvx: integer overflow"},
      {"below the 32-bit range", "0 0 0 0 0 0 0 0 -2147483649", "pathtiles.mvx: integer overflow"},
      {"overflow before the bit check", "0 0 0 4294967297 0 0 0 0 3", "pathtiles.mvx: integer overflow"},
      // A token that is no number would read as 0 and shift every later
      // record by one field; it is refused with its place instead.
      {"a semicolon after a record", "1 1 1 1 1 1 1 1 67;\n0 0 0 0 0 0 0 1 5",
       "pathtiles.mvx: field 1 of record 2 is not a number"},
      {"a semicolon glued to a bit", "1 1;1 1 1 1 1 1 67", "pathtiles.mvx: field 3 of record 1 is not a number"},
      {"a word for the frame", "0 0 0 0 0 0 0 1 grass", "pathtiles.mvx: field 9 of record 1 is not a number"},
      {"a word in the second record", "0 0 0 0 0 0 0 1 3\n0 x 0 0 0 0 0 0 3",
       "pathtiles.mvx: field 2 of record 2 is not a number"},
      {"a lone minus", "- 0 0 0 0 0 0 0 3", "pathtiles.mvx: field 1 of record 1 is not a number"},
      {"two plus signs", "++1 0 0 0 0 0 0 0 3", "pathtiles.mvx: field 1 of record 1 is not a number"},
  };
  for (const Case& c : cases) {
    const Result r = Convert(c.text);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    // A bad second record must not leave the first one's result in the output either.
    EXPECT_EQ(r.table, "untouched") << c.name;
  }
}

// The table is what the game's sprite reader takes as a path-tile sprite's
// "autotile": every frame reads back, -1 as "no frame".
TEST(PathAutotile, TheGameReadsTheTableBackFromASpriteDocument) {
  const Result r = Convert(ts::PathTilesFixtureText());
  ASSERT_TRUE(r.ok) << r.error;

  // Declared before the pack, which is built on its path, so the folder is destroyed after the
  // pack.
  ts::TempDir tmp;
  const ts::FixturePack pack(tmp.path());
  ts::SpriteFixture fixture;
  fixture.name = "pathtile_10";
  fixture.kind = "special";
  ts::WriteSprite(pack, fixture);
  ordered_json document = ts::SpriteDocument(fixture);
  document["autotile"] = r.table;
  std::string error;
  ASSERT_TRUE(formats::ValidateDocument(ts::EmbeddedSchemas(), "vux.sprite", document, error)) << error;
  // Written after WriteSprite, so that the document with the table is the one the reader finds.
  pack.WriteJson("sprites/pathtile_10.json", document);

  sprite_pack::Sprite sprite;
  ASSERT_TRUE(sprite_pack::ReadSprite(pack / "sprites", "pathtile_10", false, sprite, error,
                                      sprite_pack::kDocumentOnly))
      << error;
  ASSERT_TRUE(sprite.has_autotile);
  EXPECT_EQ(sprite.autotile_full, 67);
  const std::vector<int> masks = Masks(r);
  for (int m = 0; m < 256; ++m) {
    // The reader keeps each frame as an unsigned byte, so -1 comes back as 255 while frames from 0
    // to 254 are unchanged.
    EXPECT_EQ(sprite.autotile_masks[m], static_cast<std::uint8_t>(masks[m] & 0xFF)) << "mask " << m;
  }
  // Makes sure that the fixture really holds a "no frame" entry, so the loop above has covered
  // that case.
  EXPECT_EQ(sprite.autotile_masks[2], 0xFF);
}

}  // namespace
}  // namespace vux::convert
