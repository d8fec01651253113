// A font as the converter writes it loads into a bitmap font and draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "convert/font_convert.h"
#include "render/font_text.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "testsupport/temp_dir.h"

namespace {

namespace ts = vux::testsupport;

// Appends the low bytes of value with the least significant first, so Put(out, 258, 2) adds 2 and
// then 1. The TIFF below relies on this order, because its 'I', 'I' mark declares little-endian
// data.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The installation's metrics: size, bold, then rectangle b = [b % 4, 0, b % 4 + 1, 2].
std::vector<std::uint8_t> Metrics() {
  std::vector<std::uint8_t> out;
  Put(out, 12, 4);
  Put(out, 0, 4);
  // The right edge is at most 4, the width of the atlas, so each rectangle fits. 'A' is 65, which
  // gives [1, 0, 2, 2].
  for (unsigned b = 0; b < 256; ++b)
    for (const unsigned edge : {b % 4, 0u, b % 4 + 1, 2u}) Put(out, edge, 2);
  return out;
}

// A 4 x 2 indexed TIFF, uncompressed, one strip, with a colour map; the
// indices are the coverage levels.
std::vector<std::uint8_t> AtlasTiff() {
  std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
  Put(out, 8, 4);
  // Header 8, entry count 2, ten entries of 12 and the closing offset 4 put the pixels at 134 and
  // the map at 142.
  const std::uint32_t pixels_at = 8 + 2 + 10 * 12 + 4;
  const std::uint32_t map_at = pixels_at + 8;
  // Each entry is tag, type, count and value, with the tags ascending as TIFF requires. Type 3 is
  // 16 bits and type 4 is 32 bits; a short written as four little-endian bytes still sits at the
  // front of its field.
  const std::uint32_t entries[][4] = {{256, 3, 1, 4},        {257, 3, 1, 2},         {258, 3, 1, 8},
                                      {259, 3, 1, 1},        {262, 3, 1, 3},         {273, 4, 1, pixels_at},
                                      {277, 3, 1, 1},        {278, 3, 1, 2},         {279, 4, 1, 8},
                                      {320, 3, 768, map_at}};
  Put(out, 10, 2);
  for (const auto& e : entries) {
    Put(out, e[0], 2);
    Put(out, e[1], 2);
    Put(out, e[2], 4);
    Put(out, e[3], 4);
  }
  Put(out, 0, 4);
  for (const std::uint8_t level : {0, 1, 2, 3, 3, 2, 1, 0}) out.push_back(level);
  // Reds, greens and blues follow one another, 256 each. The factor 257 stretches 255 to 65535, so
  // the map is a grey ramp.
  for (int i = 0; i < 768; ++i) Put(out, static_cast<std::uint32_t>(i % 256) * 257, 2);
  return out;
}

TEST(ConvertedFont, LoadsAndDraws) {
  ts::TempDir dir;
  vux::json_schema::Registry registry;
  std::string error;
  ASSERT_TRUE(vux::formats::LoadEmbeddedSchemas(registry, error)) << error;
  std::vector<std::uint8_t> kerning(65536, 0);
  // Cell 65 * 255 + 86 = 16661. The byte 0xFF is read as signed, hence the -1 expected after
  // loading.
  kerning['A' * 255 + 'V'] = 0xFF;  // the installation's rows are 255 bytes apart
  const vux::convert::WriteCallback write = [&](const std::string& path, std::span<const std::uint8_t> bytes,
                                                std::string&) {
    dir.Write(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return true;
  };
  ASSERT_TRUE(vux::convert::ConvertFont("arial", Metrics(), kerning, AtlasTiff(), registry, write,
                                        error))
      << error;

  vux::ui::BitmapFont font;
  vux::ui::ConstructBitmapFont(font, "Arial", dir.path());
  EXPECT_EQ(font.size, 12);
  EXPECT_EQ(font.glyphs['A'].left, 'A' % 4);
  EXPECT_EQ(font.glyphs['A'].right, 'A' % 4 + 1);
  EXPECT_EQ(font.kerning[vux::font_pack::KernIndex('A', 'V')], -1);

  vux::ui::Renderer renderer;
  renderer.width = 16;
  renderer.height = 8;
  renderer.scene.assign(16 * 8, 0);
  renderer.viewport[2] = 16;
  renderer.viewport[3] = 8;
  vux::ui::FontText text;
  vux::ui::font_text::Construct(text, &font, nullptr, renderer);
  vux::ui::font_text::DrawLine(text, renderer, 2, 2, u"AVAV");
  int inked = 0;
  // The low half of a scene word is its colour, and the scene started as zeros, so a nonzero half
  // was drawn.
  for (const std::uint32_t word : renderer.scene) inked += (word & 0xFFFF) != 0;
  EXPECT_GT(inked, 0);
}

}  // namespace
