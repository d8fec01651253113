/*
 * Checks the font conversion on two levels: ConvertFont on byte buffers, and ConvertFonts on a
 * whole installation held in memory. FontRun carries out one conversion in its constructor and
 * keeps what was written, so a test looks at ok, error and files afterwards. Metrics and atlases
 * come from fixture builders and are altered to reach one rule at a time. The failure tables also
 * check how many files were written before the conversion stopped.
 */
#include "content_testsupport/save_schemas.h"
#include "convert/font_convert.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "base/png_read.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_assets.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::FontAtlas;
using testsupport::FontMetrics;
using testsupport::IndexedTiff;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

// Runs ConvertFont into a map of written files.
struct FontRun {
  std::map<std::string, Bytes> files;
  std::string error;
  bool ok = false;

  FontRun(const std::string& name, const Bytes& metrics, const Bytes& kerning, const Bytes& atlas) {
    // The callback accepts every file, so a failed run stems from the conversion and not from
    // writing.
    const WriteCallback write = [&](const std::string& path, std::span<const std::uint8_t> bytes, std::string&) {
      files[path] = Bytes(bytes.begin(), bytes.end());
      return true;
    };
    ok = ConvertFont(name, metrics, kerning, atlas, testsupport::EmbeddedSchemas(), write, error);
  }
  // Call it only after a successful run, since at() throws when the document was not written. Json
  // keeps keys in the order of the text, which the check on the first glyph depends on.
  Json Document(const std::string& name) const {
    const Bytes& b = files.at("fonts/" + name + ".json");
    return Json::parse(std::string(b.begin(), b.end()));
  }
};

// The metrics are an 8-byte head and 256 rectangles of four 16-bit values: 8 + 256 x 8 = 2056
// bytes. For 'x', which is 120, the left edge lies at 8 + 960 = 968.
void SetRect(Bytes& metrics, int byte, std::uint16_t l, std::uint16_t t, std::uint16_t r, std::uint16_t b) {
  testsupport::PutLE16(metrics, 8 + 8 * byte, l);
  testsupport::PutLE16(metrics, 10 + 8 * byte, t);
  testsupport::PutLE16(metrics, 12 + 8 * byte, r);
  testsupport::PutLE16(metrics, 14 + 8 * byte, b);
}

TEST(ConvertFontTest, CodePagesDecideTheGlyphKeys) {
  Bytes metrics = FontMetrics(14, 1);
  // With its left beyond its right and far outside the atlas, this rectangle would fail the run if
  // its byte had a character.
  SetRect(metrics, 0x81, 9999, 9999, 1, 1);  // no character in Windows-1252: never looked at
  const Bytes kerning(65536, 0);
  const FontRun latin("arial", metrics, kerning, FontAtlas());
  ASSERT_TRUE(latin.ok) << latin.error;
  const Json doc = latin.Document("arial");
  EXPECT_EQ(doc["size"], 14);
  EXPECT_EQ(doc["bold"], true);
  EXPECT_EQ(doc["atlas"], "arial.png");
  EXPECT_EQ(doc["glyphs"]["20ac"].dump(), "[0,0,1,2]");  // byte 0x80
  EXPECT_EQ(doc["glyphs"]["0041"].dump(), "[1,0,2,2]");  // 'A' = 65
  EXPECT_TRUE(doc["glyphs"].contains("00a5"));
  EXPECT_FALSE(doc["glyphs"].contains("0081"));
  EXPECT_EQ(doc["glyphs"].size(), 251u);  // Windows-1252 leaves five bytes undefined
  // The order is that of the 256 bytes, not of the code points: 20ac comes from byte 0x80 and so
  // precedes 00a5 from byte 0xA5.
  EXPECT_EQ(doc["glyphs"].begin().key(), "0000");  // byte order
  EXPECT_TRUE(doc["kerning"].empty());

  // This font is read with Windows-1250, so the same byte can give another key: 0xA5 becomes 0104
  // and not 00a5.
  const FontRun polish("arialpol", FontMetrics(14, 0), kerning, FontAtlas());
  ASSERT_TRUE(polish.ok) << polish.error;
  const Json pol = polish.Document("arialpol");
  EXPECT_TRUE(pol["glyphs"].contains("20ac"));
  EXPECT_TRUE(pol["glyphs"].contains("0104"));  // byte 0xA5 in Windows-1250
  EXPECT_FALSE(pol["glyphs"].contains("00a5"));
  EXPECT_EQ(pol["bold"], false);
}

TEST(ConvertFontTest, AtlasBecomesLevelAndAlpha) {
  const FontRun run("arial", FontMetrics(12, 0), Bytes(65536, 0), FontAtlas());
  ASSERT_TRUE(run.ok) << run.error;
  png_read::Image png;
  std::string error;
  ASSERT_TRUE(png_read::Decode(run.files.at("fonts/arial.png"), png, error)) << error;
  EXPECT_EQ(png.channels, 2);
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(png.height, 2);
  // Pairs of level and alpha, row by row. The index is kept as the level, and only index 0 gets
  // alpha 0, so the rows 0 1 2 3 and 3 2 1 0 give 4 x 2 x 2 = 16 bytes.
  EXPECT_EQ(png.pixels, (Bytes{0, 0, 1, 255, 2, 255, 3, 255, 3, 255, 2, 255, 1, 255, 0, 0}));
  // The PNG is written before its document.
  EXPECT_EQ(run.files.size(), 2u);
}

TEST(ConvertFontTest, KerningRowsAre255BytesApart) {
  Bytes kerning(65536, 0);
  // Pair (i, j) is a signed byte at i x 255 + j. As j runs to 255, the last column of a row and
  // the first of the next share a byte, so one value yields two pairs. (A, V) lies at 65 x 255 +
  // 86 = 16661.
  kerning[255] = 0xFE;            // -2: pairs (0, 255) and (1, 0)
  kerning['A' * 255 + 'V'] = 3;   // (A, V)
  kerning[0x81 * 255 + 'A'] = 5;  // 0x81 has no glyph: left out
  const FontRun run("arial", FontMetrics(12, 0), kerning, FontAtlas());
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Document("arial")["kerning"].dump(),
            R"([["0000","00ff",-2],["0001","0000",-2],["0041","0056",3]])");
}

TEST(ConvertFontTest, RefusesBadMetricsAtlasesAndRectangles) {
  const auto metrics_with = [](auto change) {
    Bytes m = FontMetrics(12, 0);
    change(m);
    return m;
  };
  // The two buffer sizes are exact, bold is 0 or 1, and pixel indices end at 3. A 4-bit atlas
  // packs two pixels into a byte, so its width must be even. FontAtlas() is 4 wide and 2 high,
  // which puts a right edge of 5 or a bottom of 3 one past it.
  struct Case {
    const char* what;
    Bytes metrics;
    Bytes kerning;
    Bytes atlas;
    const char* error;
  } cases[] = {
      {"2055-byte metrics", metrics_with([](Bytes& m) { m.pop_back(); }), Bytes(65536), FontAtlas(),
       "invalid font metrics or kerning size"},
      {"short kerning", FontMetrics(12, 0), Bytes(65535), FontAtlas(), "invalid font metrics or kerning size"},
      {"size 0", FontMetrics(0, 0), Bytes(65536), FontAtlas(), "invalid font metrics or kerning size"},
      {"bold 2", FontMetrics(12, 2), Bytes(65536), FontAtlas(), "invalid font metrics or kerning size"},
      {"index 4", FontMetrics(12, 0), Bytes(65536), IndexedTiff(4, 2, 4, {0, 1, 2, 4, 0, 0, 0, 0}),
       "unsupported font pixel bits"},
      {"odd 4-bit atlas", FontMetrics(12, 0), Bytes(65536), IndexedTiff(5, 1, 4, {0, 0, 0, 0, 0}), "odd font TIFF width"},
      {"right past the atlas", metrics_with([](Bytes& m) { SetRect(m, 'x', 0, 0, 5, 1); }), Bytes(65536),
       FontAtlas(), "font rectangle outside atlas"},
      {"bottom past the atlas", metrics_with([](Bytes& m) { SetRect(m, 'x', 0, 0, 1, 3); }), Bytes(65536),
       FontAtlas(), "font rectangle outside atlas"},
      {"left beyond right", metrics_with([](Bytes& m) { SetRect(m, 'x', 2, 0, 1, 1); }), Bytes(65536), FontAtlas(),
       "font rectangle outside atlas"},
      {"name not a key", FontMetrics(12, 0), Bytes(65536), FontAtlas(), "vux.font schema:"},
  };
  for (const Case& c : cases) {
    // The last fault lies in the name and not in a buffer, so the case's description selects the
    // name.
    const FontRun run(c.what == std::string("name not a key") ? "Ari al" : "arial", c.metrics, c.kerning, c.atlas);
    EXPECT_FALSE(run.ok) << c.what;
    // Only the beginning is compared, because the schema message goes on after this prefix.
    EXPECT_EQ(run.error.substr(0, std::string(c.error).size()), c.error) << c.what;
    // This holds for the schema failure too: the document is checked before the PNG goes out,
    // although the PNG is written first.
    EXPECT_TRUE(run.files.empty()) << c.what;
  }
  // A rectangle reaching exactly to the atlas edge is inside.
  const FontRun edge("arial", metrics_with([](Bytes& m) { SetRect(m, 'x', 0, 0, 4, 2); }), Bytes(65536), FontAtlas());
  EXPECT_TRUE(edge.ok) << edge.error;
}

// ---------------------------------------------------------------------------

MemorySource SourceOf(const testsupport::FixtureInstall& install) {
  MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  return source;
}

TEST(ConvertFontsTest, ConvertsEveryFontOfTheInstallation) {
  const MemorySource source = SourceOf(testsupport::DefaultFixtureInstall());
  MemorySink sink;
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertFonts(source, sink, testsupport::EmbeddedSchemas(), count, error)) << error;
  EXPECT_EQ(count, 4);
  EXPECT_EQ(sink.Files(), (std::vector<std::string>{"fonts/arial.json", "fonts/arial.png", "fonts/arialpol.json",
                                                    "fonts/arialpol.png"}));
  const Bytes doc = *sink.Read("fonts/arial.json");
  const std::string text(doc.begin(), doc.end());
  // Parsing and printing again gives the same text only when the document has two-space
  // indentation and ends in one newline.
  EXPECT_EQ(text, Json::parse(text).dump(2) + "\n");
  EXPECT_NE(text.find(R"("kerning": [
    [
      "0041",
      "0056",
      -1
    ]
  ])"), std::string::npos);
}

TEST(ConvertFontsTest, FailuresNameTheFont) {
  using Install = testsupport::FixtureInstall;
  // count is the number of files left behind. arial is converted before arialpol, so a fault in
  // arialpol's atlas leaves arial's two files, while the faults in names leave none although both
  // fixture fonts are sound.
  struct Case {
    const char* what;
    std::function<void(Install&)> change;
    std::string error;
    int count;
  } cases[] = {
      {"names differ in case", [](Install& i) { i.Set("Data/Fonts/ARIALtexcoord.dat", FontMetrics(9, 0)); },
       "ambiguous font name", 0},
      {"metrics named texcoord.dat", [](Install& i) { i.Set("Data/Fonts/TexCoord.dat", FontMetrics(9, 0)); },
       "font TexCoord.dat has a name that is not a content key", 0},
      {"name with a space", [](Install& i) { i.Set("Data/Fonts/big fonttexcoord.dat", FontMetrics(9, 0)); },
       "font big fonttexcoord.dat has a name that is not a content key", 0},
      {"no atlas", [](Install& i) { i.files.erase("Data/Fonts/ArialPol.tiff"); }, "missing font companion: arialpol",
       2},
      {"2057-byte metrics", [](Install& i) { i.files["Data/Fonts/Arialtexcoord.dat"].push_back(0); },
       "arial: Data/Fonts/Arialtexcoord.dat: larger than 2056 bytes", 0},
      {"index 4 in the atlas",
       [](Install& i) { i.Set("Data/Fonts/ArialPol.tiff", IndexedTiff(4, 2, 8, {0, 1, 2, 4, 0, 0, 0, 0})); },
       "arialpol: unsupported font pixel bits", 2},
      {"no metrics", [](Install& i) {
         // The other font files stay, so the directory is found but no font in it. The next case
         // removes the directory as well and gets a different message.
         i.files.erase("Data/Fonts/Arialtexcoord.dat");
         i.files.erase("Data/Fonts/ArialPoltexcoord.dat");
       },
       "no font metrics found", 0},
      {"no font directory", [](Install& i) { std::erase_if(i.files, [](auto& f) { return f.first.starts_with("Data/Fonts"); }); },
       "missing installation Data/Fonts", 0},
  };
  for (const Case& c : cases) {
    Install install = testsupport::DefaultFixtureInstall();
    c.change(install);
    const MemorySource source = SourceOf(install);
    MemorySink sink;
    int count = -1;
    std::string error;
    EXPECT_FALSE(ConvertFonts(source, sink, testsupport::EmbeddedSchemas(), count, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(static_cast<int>(sink.Files().size()), c.count) << c.what;
  }
}

}  // namespace
}  // namespace vux::convert
