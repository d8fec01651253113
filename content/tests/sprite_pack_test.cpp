#include "content/sprite_pack.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace vux::sprite_pack {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
namespace ts = vux::testsupport;

// Pixels of one row from a list of (index, alpha) pairs.
std::vector<std::uint8_t> Row(std::initializer_list<std::pair<int, int>> pixels) {
  std::vector<std::uint8_t> out;
  for (auto [index, alpha] : pixels) {
    out.push_back(static_cast<std::uint8_t>(index));
    out.push_back(static_cast<std::uint8_t>(alpha));
  }
  return out;
}

std::vector<std::uint8_t> Uniform(int count, int index, int alpha) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<std::uint8_t>(index));
    out.push_back(static_cast<std::uint8_t>(alpha));
  }
  return out;
}

std::vector<std::uint8_t> Chunked(std::initializer_list<int> counts_and_indices) {
  std::vector<std::uint8_t> out;
  for (int v : counts_and_indices) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST(EncodeFrame, Runs) {
  std::vector<std::uint8_t> opaque300;
  for (int chunk : {127, 127, 46}) {
    opaque300.push_back(static_cast<std::uint8_t>(chunk));
    opaque300.insert(opaque300.end(), static_cast<std::size_t>(chunk), 9);
  }
  const struct {
    const char* name;
    std::vector<std::uint8_t> pixels;
    int width;
    int height;
    bool omit;
    int run_length;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"mixed row", Row({{7, 255}, {8, 1}, {0, 0}, {0, 0}, {9, 255}}), 5, 1, false, 127, Chunked({2, 7, 8, -2, 1, 9})},
      {"indices omitted", Row({{7, 255}, {8, 1}, {0, 0}, {0, 0}, {9, 255}}), 5, 1, true, 127, Chunked({2, -2, 1})},
      {"long opaque run", Uniform(300, 9, 255), 300, 1, false, 127, opaque300},
      {"long transparent run", Uniform(300, 0, 0), 300, 1, false, 127, Chunked({-127, -127, -46})},
      {"transparent 4 x 2", Uniform(8, 3, 0), 4, 2, false, 127, Chunked({-4, -4})},
      {"runs end at the row", Uniform(6, 5, 255), 3, 2, true, 127, Chunked({3, 3})},
      {"short run length", Uniform(5, 4, 255), 5, 1, false, 2, Chunked({2, 4, 4, 2, 4, 4, 1, 4})},
      {"buffer too short", Uniform(5, 4, 255), 3, 2, false, 127, {}},
      {"run length 128", Uniform(5, 4, 255), 5, 1, false, 128, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = {0xAA};
    EncodeFrame(c.pixels, c.width, c.height, c.omit, c.run_length, bytes);
    // Appended behind what the vector held.
    ASSERT_EQ(bytes.front(), 0xAA) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.end()), c.expected) << c.name;
  }
}

TEST(SpritePack, PaletteSizesAndColours) {
  EXPECT_EQ(PaletteSize(1), 256);
  EXPECT_EQ(PaletteSize(3), 64);
  EXPECT_EQ(PaletteSize(6), 64);
  EXPECT_EQ(PaletteSize(11), 256);
  EXPECT_THROW(PaletteSize(4), std::runtime_error);
  EXPECT_EQ(PaletteColor(255, 255, 255, true), 0x7FFF);
  EXPECT_EQ(PaletteColor(255, 255, 255, false), 0xFFFF);
  EXPECT_EQ(PaletteColor(8, 4, 8, false), 0x0821);
  EXPECT_EQ(PaletteColor(8, 8, 8, true), 0x0421);
}

class SpriteFiles : public ::testing::Test {
 protected:
  fs::path Dir() const { return pack_ / "sprites"; }
  fs::path Doc(const std::string& name = "fixture_guy") const { return Dir() / (name + ".json"); }

  ts::TempDir tmp_;
  ts::FixturePack pack_{tmp_.path()};
  Sprite sprite_;
  std::string error_;
};

TEST_F(SpriteFiles, ReadsTheDocumentAndPalettes) {
  ts::SpriteFixture fixture;
  fixture.tone_group = 3;
  fixture.autotile = true;
  ts::WriteSprite(pack_, fixture);
  ASSERT_TRUE(ReadSprite(Dir(), "fixture_guy", false, sprite_, error_, kWithPalettes)) << error_;
  EXPECT_EQ(sprite_.name, "fixture_guy");
  EXPECT_EQ(sprite_.kind, 3);
  EXPECT_EQ(sprite_.tone_group, 3);
  EXPECT_EQ(sprite_.palette_count, 2);
  ASSERT_EQ(sprite_.palettes.size(), 2u);
  ASSERT_EQ(sprite_.palettes[1].size(), 64u);
  const auto rgb = ts::FixturePaletteColor(1, 40);
  EXPECT_EQ(sprite_.palettes[1][40], PaletteColor(rgb[0], rgb[1], rgb[2], false));
  EXPECT_TRUE(sprite_.has_autotile);
  EXPECT_EQ(sprite_.autotile_masks[4], 0xFF);  // -1: no frame
  EXPECT_EQ(sprite_.autotile_masks[5], 2);
  EXPECT_EQ(sprite_.autotile_full, 1);
  ASSERT_EQ(sprite_.animations.size(), 1u);
  const Anim& anim = sprite_.animations[0];
  EXPECT_EQ(anim.name, "idle");
  EXPECT_EQ(anim.plane, "");
  EXPECT_EQ(anim.directions, 2);
  EXPECT_EQ(anim.frames, 3);
  EXPECT_EQ(anim.width, 5);
  EXPECT_EQ(anim.height, 4);
  EXPECT_EQ(anim.hotspot_x, 2);
  EXPECT_EQ(anim.hotspot_y, -1);
  EXPECT_EQ(anim.unique_frames, 6);
  EXPECT_EQ(anim.frames_per_page, 6);
  EXPECT_EQ(anim.run_length, 127);
  EXPECT_EQ(anim.frame_map, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));

  // Without the palettes picture the count comes from the document alone.
  ASSERT_TRUE(ReadSprite(Dir(), "fixture_guy", true, sprite_, error_, kDocumentOnly)) << error_;
  EXPECT_TRUE(sprite_.palettes.empty());
  EXPECT_EQ(sprite_.palette_count, 2);

  // With the picture and no "palette_count" the picture's height counts.
  pack_.EditJson("sprites/fixture_guy.json", [](ordered_json& d) { d.erase("palette_count"); });
  ASSERT_TRUE(ReadSprite(Dir(), "fixture_guy", true, sprite_, error_, kWithPalettes)) << error_;
  EXPECT_EQ(sprite_.palette_count, 2);
  EXPECT_EQ(sprite_.palettes[0][1], PaletteColor(4, 254, 1, true));
}

TEST_F(SpriteFiles, DocumentFailures) {
  using Edit = std::function<void(ordered_json&)>;
  const struct {
    const char* name;
    Edit edit;
    ReadMode mode;
    std::string expected;  // behind "<document>: "
  } cases[] = {
      {"rgba", [](ordered_json& d) { d["pixels"] = "rgba"; }, kWithPalettes, "only indexed sprites are supported"},
      {"version", [](ordered_json& d) { d["version"] = 2; }, kWithPalettes, "not an vux.sprite version 1 document"},
      {"kind", [](ordered_json& d) { d["kind"] = "vehicle"; }, kWithPalettes, "unrecognized kind"},
      {"palette size", [](ordered_json& d) { d["palette_colors"] = 256; }, kWithPalettes, "palette_colors does not fit the kind"},
      {"no count, document only", [](ordered_json& d) { d.erase("palette_count"); }, kDocumentOnly,
       "metadata requires a positive palette_count (Import the game data again)"},
      {"negative count", [](ordered_json& d) { d["palette_count"] = -1; }, kWithPalettes,
       "metadata requires a positive palette_count (Import the game data again)"},
      {"count differs", [](ordered_json& d) { d["palette_count"] = 3; }, kWithPalettes,
       "palette_count does not match the palette PNG"},
      {"autotile masks", [](ordered_json& d) { d["autotile"] = {{"masks", ordered_json::array({1, 2})}, {"full", 0}}; },
       kWithPalettes, "autotile requires 256 masks"},
      {"autotile mask", [](ordered_json& d) {
         d["autotile"] = {{"masks", ordered_json(std::vector<int>(256, 0))}, {"full", 0}};
         d["autotile"]["masks"][9] = -2;
       },
       kWithPalettes, "autotile mask frame outside -1..255"},
      {"autotile full", [](ordered_json& d) { d["autotile"] = {{"masks", ordered_json(std::vector<int>(256, -1))}, {"full", 256}}; },
       kWithPalettes, "autotile full frame outside 0..255"},
      {"frames wrap to 0", [](ordered_json& d) { d["animations"][0]["frames"] = 65536; }, kWithPalettes,
       "animation idle: empty or out-of-range counts"},
      {"run length", [](ordered_json& d) { d["animations"][0]["run_length"] = 0; }, kWithPalettes,
       "animation idle: empty or out-of-range counts"},
      {"empty page", [](ordered_json& d) { d["animations"][0]["rows"] = 0; }, kWithPalettes, "animation idle: empty sheet page"},
      {"sheet count", [](ordered_json& d) { d["animations"][0]["rows"] = 1; }, kWithPalettes,
       "animation idle: 1 sheets for 3 pages"},
      {"frames differ", [](ordered_json& d) { d["animations"][0]["unique_frames"] = 5; }, kWithPalettes,
       "animation idle: no frame_map, but frames differ"},
      {"frame map size", [](ordered_json& d) { d["animations"][0]["frame_map"] = {0, 1}; }, kWithPalettes,
       "animation idle: frame_map size"},
      {"frame map range", [](ordered_json& d) { d["animations"][0]["frame_map"] = {0, 1, 2, 3, 4, 6}; }, kWithPalettes,
       "animation idle: frame_map outside the unique frames"},
      {"sheet outside", [](ordered_json& d) { d["animations"][0]["sheets"][0] = "../../pack.json"; }, kWithPalettes,
       "animation idle: sheet ../../pack.json is not a pack path"},
      {"palettes outside", [](ordered_json& d) { d["palettes"] = "/etc/passwd"; }, kWithPalettes,
       "palettes /etc/passwd is not a pack path"},
      {"missing member", [](ordered_json& d) { d["animations"][0].erase("columns"); }, kWithPalettes,
       "[json.exception.out_of_range.403] key 'columns' not found"},
      {"wrong type", [](ordered_json& d) { d["name"] = 5; }, kWithPalettes,
       "[json.exception.type_error.302] type must be string, but is number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ts::WriteSprite(pack_);
    pack_.EditJson("sprites/fixture_guy.json", c.edit);
    EXPECT_FALSE(ReadSprite(Dir(), "fixture_guy", false, sprite_, error_, c.mode));
    EXPECT_EQ(error_, Doc().string() + ": " + c.expected);
  }
}

TEST_F(SpriteFiles, FileFailures) {
  ts::WriteSprite(pack_);
  const fs::path palettes = Dir() / "fixture_guy.palettes.png";
  EXPECT_FALSE(ReadSprite(Dir(), "nobody", false, sprite_, error_, kWithPalettes));
  EXPECT_EQ(error_, Doc("nobody").string() + ": cannot open (No such file or directory)");

  pack_.Write("sprites/fixture_guy.palettes.png", ts::EncodePng(256, 2, 2, 8, std::vector<std::uint8_t>(256 * 2 * 3)));
  EXPECT_FALSE(ReadSprite(Dir(), "fixture_guy", false, sprite_, error_, kWithPalettes));
  EXPECT_EQ(error_, Doc().string() + ": " + palettes.string() + ": not an RGB palette of 64 colors");

  pack_.Write("sprites/fixture_guy.palettes.png", "x");
  EXPECT_FALSE(ReadSprite(Dir(), "fixture_guy", false, sprite_, error_, kWithPalettes));
  EXPECT_EQ(error_, palettes.string() + ": not a PNG file");

  pack_.Remove("sprites/fixture_guy.palettes.png");
  EXPECT_FALSE(ReadSprite(Dir(), "fixture_guy", false, sprite_, error_, kWithPalettes));
  EXPECT_EQ(error_, palettes.string() + ": cannot open (No such file or directory)");

  for (const char* name : {"../packs/base/sprites/fixture_guy", "a/b", "", "..", "x\\y"}) {
    EXPECT_FALSE(ReadSprite(Dir(), name, false, sprite_, error_, kWithPalettes)) << name;
    EXPECT_EQ(error_, std::string(name) + ": not a sprite name");
  }
}

// The expected encoding of unique frame `u` of a fixture animation.
std::vector<std::uint8_t> ExpectedFrame(int anim, int u, const ts::SpriteAnimFixture& a, bool omit) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const auto [index, alpha] = ts::FixtureSpritePixel(anim, u, x, y);
      pixels.push_back(index);
      pixels.push_back(alpha);
    }
  }
  std::vector<std::uint8_t> bytes;
  EncodeFrame(pixels, a.width, a.height, omit, a.run_length, bytes);
  return bytes;
}

TEST_F(SpriteFiles, EncodesFramesFromSeveralPages) {
  // 10 unique frames in pages of 4 columns x 1 row: three sheets, the last
  // one 4 frames wide and one frame row high holding two frames.
  ts::SpriteFixture fixture;
  ts::SpriteAnimFixture walk;
  walk.name = "walk";
  walk.directions = 1;
  walk.frames = 10;
  walk.columns = 4;
  walk.rows = 1;
  walk.run_length = 2;
  ts::SpriteAnimFixture shadow = walk;
  shadow.name = "shade";
  shadow.plane = "shadow";
  shadow.rows = 0;  // one page of three frame rows
  fixture.animations = {walk, shadow};
  ts::WriteSprite(pack_, fixture);
  ASSERT_TRUE(ReadSprite(Dir(), "fixture_guy", false, sprite_, error_, kDocumentOnly)) << error_;
  ASSERT_EQ(sprite_.animations[0].sheets.size(), 3u);
  EXPECT_EQ(sprite_.animations[0].frames_per_page, 4);
  ASSERT_EQ(sprite_.animations[1].sheets.size(), 1u);
  EXPECT_EQ(sprite_.animations[1].frames_per_page, 12);

  for (int a = 0; a < 2; ++a) {
    const Anim& anim = sprite_.animations[a];
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    std::vector<std::uint32_t> offsets(10, 0);
    ASSERT_TRUE(EncodeFrames(Dir(), anim, 1, 10, 1000, bytes, offsets, error_)) << error_;
    std::vector<std::uint8_t> expected = {1, 2, 3};
    EXPECT_EQ(offsets[0], 0u);
    for (int u = 1; u < 10; ++u) {
      EXPECT_EQ(offsets[u], 1000u + expected.size()) << u;
      const auto frame = ExpectedFrame(a, u, fixture.animations[a], a == 1);
      expected.insert(expected.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(bytes, expected) << anim.name;
  }
}

TEST_F(SpriteFiles, EncodeFailures) {
  ts::WriteSprite(pack_);
  ASSERT_TRUE(ReadSprite(Dir(), "fixture_guy", false, sprite_, error_, kDocumentOnly)) << error_;
  const Anim anim = sprite_.animations[0];
  const fs::path sheet = Dir() / "fixture_guy.idle.0.png";
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> offsets(6);

  EXPECT_TRUE(EncodeFrames(Dir(), anim, 3, 3, 0, bytes, offsets, error_));
  EXPECT_TRUE(bytes.empty());

  // A sheet one pixel row shorter than its three frame rows.
  pack_.Write("sprites/fixture_guy.idle.0.png", ts::EncodePng(10, 11, 4, 8, std::vector<std::uint8_t>(10 * 11 * 2)));
  EXPECT_FALSE(EncodeFrames(Dir(), anim, 0, 6, 0, bytes, offsets, error_));
  EXPECT_EQ(error_, sheet.string() + ": not a gray + alpha sheet of 3 rows of 2 frames");
  pack_.Write("sprites/fixture_guy.idle.0.png", ts::EncodePng(10, 12, 6, 8, std::vector<std::uint8_t>(10 * 12 * 4)));
  EXPECT_FALSE(EncodeFrames(Dir(), anim, 0, 6, 0, bytes, offsets, error_));
  EXPECT_EQ(error_, sheet.string() + ": not a gray + alpha sheet of 3 rows of 2 frames");
  pack_.Remove("sprites/fixture_guy.idle.0.png");
  EXPECT_FALSE(EncodeFrames(Dir(), anim, 0, 6, 0, bytes, offsets, error_));
  EXPECT_EQ(error_, sheet.string() + ": cannot open (No such file or directory)");

  // Requests beyond the record or the caller's offsets.
  EXPECT_FALSE(EncodeFrames(Dir(), anim, 0, 7, 0, bytes, offsets, error_));
  EXPECT_EQ(error_, "animation idle: frames 0 to 6 are outside the 6 unique frames");
  std::vector<std::uint32_t> short_offsets(5);
  EXPECT_FALSE(EncodeFrames(Dir(), anim, 0, 6, 0, bytes, short_offsets, error_));
  EXPECT_EQ(error_, "animation idle: no offset entry for frame 5");
  Anim outside = anim;
  outside.sheets = {"../../../x.png"};
  EXPECT_FALSE(EncodeFrames(Dir(), outside, 0, 1, 0, bytes, offsets, error_));
  EXPECT_EQ(error_, "animation idle: sheet ../../../x.png is not a pack path");
  EXPECT_TRUE(bytes.empty());
}

TEST_F(SpriteFiles, ListsSortedNamesOfPackAndModLayer) {
  ts::WritePaletteModifiers(pack_);
  std::vector<std::string> names;
  EXPECT_FALSE(ListSprites(Dir(), names, error_));
  EXPECT_EQ(error_, Dir().string() + ": no converted sprites (Import the game data again)");

  ts::SpriteFixture b;
  b.name = "b_guy";
  ts::WriteSprite(pack_, b);
  ts::WriteSprite(pack_);
  pack_.WriteMod("sprites/a_guy.json", "{}");
  pack_.WriteMod("sprites/b_guy.json", "{}");
  ASSERT_TRUE(ListSprites(pack_.dir().string() + "/sprites/", names, error_)) << error_;
  EXPECT_EQ(names, (std::vector<std::string>{"a_guy", "b_guy", "fixture_guy"}));
}

}  // namespace
}  // namespace vux::sprite_pack
