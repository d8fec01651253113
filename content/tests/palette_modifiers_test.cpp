/*
 * Converts 8-bit RGB entries into 16-bit tables, in 565 or 555 form by a flag, and loads such
 * tables from a JSON document and a PNG in a temporary pack. LoadPack is run with both files good
 * and then with one of them spoiled or removed; a failed load must give the exact message and
 * leave the caller's tables alone.
 */
#include "content/palette_modifiers.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <nlohmann/json.hpp>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace vux::palette_modifiers {
namespace {

using nlohmann::ordered_json;
namespace ts = vux::testsupport;

TEST(PaletteModifiers, ColourConversion) {
  const struct {
    std::array<std::uint8_t, 3> rgb;
    std::uint16_t rgb565;
    std::uint16_t rgb555;
  } cases[] = {
      {{255, 255, 255}, 0xFFFF, 0x7FFF},
      {{8, 4, 8}, 0x0821, 0x0401},
      {{0, 0, 0}, 0x0000, 0x0000},
      {{255, 0, 0}, 0xF800, 0x7C00},
      {{0, 255, 0}, 0x07E0, 0x03E0},
  };
  // The 8, 4, 8 row sets the lowest kept bit of each 565 channel: 0x0800 + 0x0020 + 0x0001 =
  // 0x0821. In 555 form green loses its low three bits, so 4 becomes 0 and 0x0400 + 0x0001 =
  // 0x0401 is left.
  for (const auto& c : cases) {
    std::array<std::uint8_t, kEntries * 3> rgb{};
    // Entry 700 starts at byte 3 * 700 = 2100, so a wrong stride would miss it.
    std::copy(c.rgb.begin(), c.rgb.end(), rgb.begin() + 3 * 700);
    std::array<std::uint16_t, kEntries> tables{};
    ConvertTables(rgb.data(), true, tables.data());
    EXPECT_EQ(tables[700], c.rgb565);
    ConvertTables(rgb.data(), false, tables.data());
    EXPECT_EQ(tables[700], c.rgb555);
  }
}

class PaletteModifiersPack : public ::testing::Test {
 protected:
  void SetUp() override { ts::WritePaletteModifiers(pack_); }

  ts::TempDir tmp_;
  ts::FixturePack pack_{tmp_.path()};
};

TEST_F(PaletteModifiersPack, LoadsTheTablesInRowOrder) {
  std::array<std::uint16_t, kEntries> tables{};
  std::string error;
  ASSERT_TRUE(LoadPack(pack_.dir(), true, tables.data(), error)) << error;
  // Table 11, colour 63 is the last entry, 11 * 64 + 63 = 767, so a load that stops early or mixes
  // up the rows shows here.
  const auto c = ts::FixtureModifierColor(11, 63);
  EXPECT_EQ(tables[11 * 64 + 63], ((c[0] << 8) & 0xF800) | ((c[1] << 3) & 0x7E0) | (c[2] >> 3));
  ASSERT_TRUE(LoadPack(pack_.dir(), false, tables.data(), error)) << error;
  EXPECT_EQ(tables[11 * 64 + 63], ((c[0] << 7) & 0x7C00) | ((c[1] << 2) & 0x3E0) | (c[2] >> 3));
}

TEST_F(PaletteModifiersPack, FailuresLeaveTheTablesUnchanged) {
  const std::string document = (pack_ / "sprites/palette_modifiers.json").string();
  const std::string picture = (pack_ / "sprites/palette_modifiers.png").string();
  using Edit = std::function<void()>;
  const struct {
    const char* name;
    Edit edit;
    std::string expected;
  } cases[] = {
      {"11 tables", [&] { pack_.EditJson("sprites/palette_modifiers.json", [](ordered_json& d) { d["tables"] = 11; }); },
       document + ": invalid palette modifiers metadata"},
      {"other image", [&] { pack_.EditJson("sprites/palette_modifiers.json", [](ordered_json& d) { d["image"] = "tables.png"; }); },
       document + ": invalid palette modifiers metadata"},
      {"version 2", [&] { pack_.EditJson("sprites/palette_modifiers.json", [](ordered_json& d) { d["version"] = 2; }); },
       document + ": invalid palette modifiers metadata"},
      {"no colors", [&] { pack_.EditJson("sprites/palette_modifiers.json", [](ordered_json& d) { d.erase("colors"); }); },
       document + ": [json.exception.out_of_range.403] key 'colors' not found"},
      {"no document", [&] { pack_.Remove("sprites/palette_modifiers.json"); },
       document + ": cannot open (No such file or directory)"},
      {"64 x 13", [&] { pack_.Write("sprites/palette_modifiers.png", ts::EncodePng(64, 13, 2, 8, std::vector<std::uint8_t>(64 * 13 * 3))); },
       picture + ": palette modifiers image must be 64 x 12 RGB8"},
      {"alpha", [&] { pack_.Write("sprites/palette_modifiers.png", ts::EncodePng(64, 12, 6, 8, std::vector<std::uint8_t>(64 * 12 * 4))); },
       picture + ": palette modifiers image must be 64 x 12 RGB8"},
      {"not a PNG", [&] { pack_.Write("sprites/palette_modifiers.png", "GIF89a"); }, picture + ": not a PNG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes both files anew before each edit, so a case sees its own damage and not that of the
    // row before.
    ts::WritePaletteModifiers(pack_);
    c.edit();
    std::array<std::uint16_t, kEntries> tables;
    // A failed load must not have written a single entry, so the tables start with a value that
    // the check below can look for.
    tables.fill(0x1234);
    std::string error;
    EXPECT_FALSE(LoadPack(pack_.dir(), true, tables.data(), error));
    EXPECT_EQ(error, c.expected);
    EXPECT_TRUE(std::all_of(tables.begin(), tables.end(), [](std::uint16_t v) { return v == 0x1234; }));
  }
}

}  // namespace
}  // namespace vux::palette_modifiers
