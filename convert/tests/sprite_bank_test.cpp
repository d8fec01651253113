#include "convert/sprite_bank.h"

#include <gtest/gtest.h>

#include "convert_testsupport/fixture_assets.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::BuildSpriteArchive;
using testsupport::PutLE32;

std::vector<std::uint8_t> EmptyHeader(std::uint32_t count) {
  std::vector<std::uint8_t> h(20, 0);
  h[0] = 'v';
  PutLE32(h, 20, 7);
  PutLE32(h, 24, count);
  return h;
}

TEST(ParseSpriteBankTest, ReadsSpritesPalettesAndAnimations) {
  const auto archive = BuildSpriteArchive({{"Gull", 3, {"Fly", "Land"}}, {"Bar", 5, {"Open"}}});
  SpriteBank bank;
  std::string error;
  ASSERT_TRUE(ParseSpriteBank(archive.header, bank, error)) << error;
  EXPECT_EQ(bank.stamp, "fixture");
  EXPECT_EQ(bank.version, 1);
  ASSERT_EQ(bank.sprites.size(), 2u);
  EXPECT_EQ(bank.sprites[0].name, "Gull");
  EXPECT_EQ(bank.sprites[0].type, 3);
  EXPECT_EQ(bank.sprites[0].depth_extents, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  ASSERT_EQ(bank.sprites[0].palettes.size(), 1u);
  EXPECT_EQ(bank.sprites[0].palettes[0][3 * 200], 200);
  ASSERT_EQ(bank.sprites[0].animations.size(), 2u);
  const SpriteAnimRecord& land = bank.sprites[0].animations[1];
  EXPECT_EQ(land.name, "Land");
  EXPECT_EQ(land.frames, 1);
  EXPECT_EQ(land.directions, 1);
  EXPECT_EQ(land.width, 2);
  EXPECT_EQ(land.height, 1);
  EXPECT_EQ(land.hotspot_x, 1);
  EXPECT_EQ(land.pixel_bytes, 3u);
  EXPECT_EQ(land.unique_frames, 1);
  EXPECT_EQ(land.block_offset, 24u + 9u);  // after the data file's head and the first block
  EXPECT_EQ(bank.sprites[1].type, 5);
  EXPECT_EQ(bank.sprites[1].depth_extents, (std::array<std::uint8_t, 4>{8, 8, 8, 8}));
}

TEST(ParseSpriteBankTest, NameFieldEndsAtItsFirstZeroByteButConsumesAllItsBytes) {
  std::vector<std::uint8_t> h = EmptyHeader(1);
  h.insert(h.end(), {4, 'a', 0, 'x', 'y'});  // name "a" in a 4-byte field
  h.insert(h.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // type 1, no palettes, no animations
  SpriteBank bank;
  std::string error;
  ASSERT_TRUE(ParseSpriteBank(h, bank, error)) << error;
  EXPECT_EQ(bank.sprites[0].name, "a");
  EXPECT_EQ(bank.stamp, "v");
}

TEST(ParseSpriteBankTest, RefusesDamagedHeadersWithTheirMessages) {
  const std::vector<std::uint8_t> good = BuildSpriteArchive({{"Gull", 3, {"Fly"}}}).header;
  // Byte offsets inside `good`: name at 28 (5 bytes), type at 33, palette
  // count at 37, palette at 41, animation count at 809, animation at 813.
  auto with = [&](auto change) {
    std::vector<std::uint8_t> h = good;
    change(h);
    return h;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> header;
    const char* error;
  } cases[] = {
      {"short file header", std::vector<std::uint8_t>(27, 0), "sprite header: truncated file header"},
      {"count beyond the bytes", with([](auto& h) { PutLE32(h, 24, 63); }), "sprite header: implausible sprite count 63"},
      {"type 4", with([](auto& h) { PutLE32(h, 33, 4); }), "sprite header: record 0 (Gull): unsupported sprite type 4"},
      {"type printed unsigned", with([](auto& h) { PutLE32(h, 33, 0xFFFFFFFF); }),
       "sprite header: record 0 (Gull): unsupported sprite type 4294967295"},
      {"palettes past the end", with([](auto& h) { PutLE32(h, 37, 2); }),
       "sprite header: record 0 (Gull): truncated palettes"},
      {"animations past the end", with([](auto& h) { PutLE32(h, 809, 3); }),
       "sprite header: record 0 (Gull): truncated animations"},
      {"animation cut", with([](auto& h) { h.pop_back(); }), "sprite header: record 0 (Gull): truncated animation"},
      {"animation name too long", with([](auto& h) { h[813] = 30; }),
       "sprite header: record 0 (Gull): truncated animation"},
      {"one byte more", with([](auto& h) { h.push_back(0); }), "sprite header: 1 bytes after the last record"},
  };
  for (const Case& c : cases) {
    SpriteBank bank;
    std::string error;
    EXPECT_FALSE(ParseSpriteBank(c.header, bank, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(ParseSpriteBankTest, RecordCutInsideItsNameIsTruncated) {
  std::vector<std::uint8_t> h = EmptyHeader(1);
  h.insert(h.end(), {20, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 13 bytes, name wants 20
  SpriteBank bank;
  std::string error;
  EXPECT_FALSE(ParseSpriteBank(h, bank, error));
  EXPECT_EQ(error, "sprite header: record 0: truncated");
  h = EmptyHeader(1);
  h.insert(h.end(), {8, 'a', 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0});  // type 5 without room for its extents
  EXPECT_FALSE(ParseSpriteBank(h, bank, error));
  EXPECT_EQ(error, "sprite header: record 0 (a): truncated palettes");
}

TEST(ParseSpriteBankTest, EmptyBankOfExactly28BytesIsValid) {
  SpriteBank bank;
  std::string error;
  EXPECT_TRUE(ParseSpriteBank(EmptyHeader(0), bank, error)) << error;
  EXPECT_TRUE(bank.sprites.empty());
}

}  // namespace
}  // namespace vux::convert
