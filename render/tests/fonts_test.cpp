/*
 * Writes small font packs to a temporary directory, reads them back and checks the glyphs, kerning
 * and error texts that result. A generated JSON document and PNG atlas form a valid font, and a
 * test edits one of them so that a single fault decides the outcome. The same files then go
 * through the layers above the reader: bitmap font construction, which turns read errors into
 * fatal ones, text encoding for Polish fonts and the call-count driver. The fatal error trap and
 * the current directory belong to the whole process, so the tests that change them put them back.
 */
#include "render/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/call_counter.h"
#include "base/codepage.h"
#include "content_testsupport/fixture_pack.h"
#include "game/fatal_error.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

namespace ts = vux::testsupport;
using nlohmann::ordered_json;

// Glyph c of a fixture font is the rectangle (c % 8, 0, c % 8 + 2, 3) of a
// 10 x 3 atlas whose pixels cycle through the classes 0 to 3.
ordered_json FontDocument(const std::string& name, bool cp1250) {
  ordered_json glyphs = ordered_json::object();
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned point = vux::code_pages::CodePoint(cp1250, c);
    // Codes the code page leaves undefined get no entry, so the document lacks a key for them and
    // the reader has to fill the gap itself.
    if (point == 0xFFFD) continue;
    // Keys are code points in four lower-case hex digits, so 'A' becomes "0041".
    char key[8];
    std::snprintf(key, sizeof key, "%04x", point);
    glyphs[key] = {c % 8, 0, c % 8 + 2, 3};
  }
  // The name and atlas fields must agree with the file's own name, since the reader rejects a
  // document where either differs. Kerning starts empty and is filled in by the tests that need
  // it.
  return {{"format", "vux.font"}, {"version", 1},    {"name", name},     {"size", 8},
          {"bold", false},        {"atlas", name + ".png"}, {"glyphs", glyphs}, {"kerning", ordered_json::array()}};
}

// The defaults match the fixture glyphs, whose right edge is at most 7 + 2 = 9. Wider atlases keep
// those glyphs valid, which lets a test tell two atlases apart by width alone.
std::vector<std::uint8_t> Atlas(int width = 10, int height = 3) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) {
    const auto k = static_cast<std::uint8_t>(i % 4);
    // Each pixel is a grey and alpha pair: the grey is the class, and the alpha is 0 for class 0
    // and 255 for the others. Other alphas, such as 128, are refused by the reader.
    pixels.insert(pixels.end(), {k, static_cast<std::uint8_t>(k != 0 ? 255 : 0)});
  }
  // Colour type 4 is grey with alpha, at 8 bits a channel.
  return ts::EncodePng(width, height, 4, 8, pixels);
}

class FontsTest : public testing::Test {
 protected:
  // The edit runs on a valid document just before it is written, and the atlas is the good one, so
  // a failure comes from the edit. Writing the same name again replaces both files.
  void WriteFont(const std::string& name, const std::function<void(ordered_json&)>& edit = {}) {
    // A name containing "pol" gets its keys from Windows-1250, other names from Windows-1252.
    ordered_json doc = FontDocument(name, name.find("pol") != std::string::npos);
    if (edit) edit(doc);
    pack.WriteJson("fonts/" + name + ".json", doc);
    pack.Write("fonts/" + name + ".png", Atlas());
  }
  // Expects the read to fail and returns its message for comparison. If the read succeeds, the
  // test fails here and the message is whatever the reader left in the string.
  std::string ReadError(const std::string& name) {
    std::string error;
    EXPECT_FALSE(vux::font_pack::ReadFont(pack.dir(), name, *font, error));
    return error;
  }

  ts::TempDir dir;
  // Built from dir, so it must stay declared after it.
  ts::FixturePack pack{dir.path()};
  std::unique_ptr<vux::font_pack::Font> font = std::make_unique<vux::font_pack::Font>();
};

TEST_F(FontsTest, ReadsGlyphsKerningAndPixelClasses) {
  WriteFont("body", [](ordered_json& d) {
    d["kerning"] = {{"0041", "0056", -2}, {"00ff", "0000", 3}, {"0041", "0056", -3}};
  });
  std::string error;
  // The capital in "Body" is deliberate: the lookup finds the lower-case file and accepts the
  // lower-case name inside it.
  ASSERT_TRUE(vux::font_pack::ReadFont(pack.dir(), "Body", *font, error)) << error;
  EXPECT_EQ(font->size, 8);
  EXPECT_EQ(font->glyphs['A'].left, 'A' % 8);
  EXPECT_EQ(font->glyphs['A'].right, 'A' % 8 + 2);
  EXPECT_EQ(font->kerning[vux::font_pack::KernIndex('A', 'V')], -3);  // the later triple wins
  // (255, 0) and (0, 256 - 1)... cells of neighbouring rows stay apart.
  EXPECT_EQ(font->kerning[vux::font_pack::KernIndex(255, 0)], 3);
  // If rows were 255 cells apart, (255, 0) and (254, 255) would both be cell 65025 and the 3 set
  // above would show here.
  EXPECT_EQ(font->kerning[vux::font_pack::KernIndex(254, 255)], 0);
  // 0x81 has no code point in Windows-1252: it shows the '?' glyph.
  EXPECT_EQ(font->glyphs[0x81].left, font->glyphs['?'].left);
  EXPECT_EQ(font->atlas_width, 10);
  // Pixel 5 is of class 5 % 4 = 1. The loaded atlas keeps one class byte per pixel, not the PNG's
  // pairs.
  EXPECT_EQ(font->atlas[5], 1);
}

TEST_F(FontsTest, EveryFaultHasItsMessage) {
  struct Case {
    const char* what;
    std::function<void(ordered_json&)> edit;
    const char* error;
  };
  // Several cases sit just past a limit: coordinate 65536 exceeds 16 bits, delta 128 exceeds a
  // signed byte, and right edge 11 exceeds the atlas width of 10. Key "0081" is well formed but
  // names a point for which the fixture has no glyph. A missing glyph gives the same message as a
  // rectangle with three numbers.
  const std::vector<Case> cases = {
      {"format", [](ordered_json& d) { d["format"] = "vux.fonts"; }, "invalid font metadata"},
      {"name", [](ordered_json& d) { d["name"] = "other"; }, "invalid font metadata"},
      {"atlas", [](ordered_json& d) { d["atlas"] = "other.png"; }, "invalid font metadata"},
      {"size", [](ordered_json& d) { d["size"] = 0; }, "invalid font size"},
      {"rect", [](ordered_json& d) { d["glyphs"]["0041"] = {1, 2, 3}; }, "invalid glyph rectangle"},
      {"missing", [](ordered_json& d) { d["glyphs"].erase("0041"); }, "invalid glyph rectangle"},
      {"coordinate", [](ordered_json& d) { d["glyphs"]["0041"] = {1, 2, 65536, 3}; }, "invalid glyph coordinate"},
      {"pair", [](ordered_json& d) { d["kerning"] = {{"0041", "0056"}}; }, "invalid kerning pair"},
      {"key", [](ordered_json& d) { d["kerning"] = {{"0041", "0081", 1}}; }, "kerning glyph missing from the font"},
      {"delta", [](ordered_json& d) { d["kerning"] = {{"0041", "0056", 128}}; }, "invalid kerning delta"},
      {"outside", [](ordered_json& d) { d["glyphs"]["0041"] = {0, 0, 11, 3}; }, "glyph outside atlas"},
      {"reversed", [](ordered_json& d) { d["glyphs"]["0041"] = {3, 0, 2, 3}; }, "glyph outside atlas"},
  };
  const std::string document = (pack.dir() / "fonts/body.json").string();
  for (const Case& c : cases) {
    // Rewrites the whole font, so the faults of earlier cases don't add up.
    WriteFont("body", c.edit);
    EXPECT_EQ(ReadError("body"), document + ": " + c.error) << c.what;
  }
  // A glyph whose right edge is the atlas width is accepted.
  WriteFont("body", [](ordered_json& d) { d["glyphs"]["0041"] = {8, 0, 10, 3}; });
  std::string error;
  EXPECT_TRUE(vux::font_pack::ReadFont(pack.dir(), "body", *font, error)) << error;
}

TEST_F(FontsTest, NameFileAndAtlasFaults) {
  const std::string document = (pack.dir() / "fonts/body.json").string();
  const std::string atlas = (pack.dir() / "fonts/body.png").string();
  // A bad name is refused before there is a file to blame, so this message carries no path, unlike
  // those below.
  EXPECT_EQ(ReadError("../x"), "invalid font name");
  // Nothing has been written yet, so the document is the first file found missing.
  EXPECT_EQ(ReadError("body"), document + ": cannot open (No such file or directory)");
  WriteFont("body");
  // From here on the document stays valid and only the atlas changes, so the messages name the
  // PNG. Colour type 0 is grey without alpha.
  pack.Write("fonts/body.png", ts::EncodePng(10, 3, 0, 8, std::vector<std::uint8_t>(30, 0)));
  EXPECT_EQ(ReadError("body"), atlas + ": font atlas must be gray+alpha8");
  std::vector<std::uint8_t> pixels(60, 0);
  // Bytes 8 and 9 belong to pixel 4. The other pixels are 0 with alpha 0, which is a valid class
  // 0, so this one alone causes the failure.
  pixels[8] = 2;    // gray 2 ...
  pixels[9] = 128;  // ... with alpha 128
  pack.Write("fonts/body.png", ts::EncodePng(10, 3, 4, 8, pixels));
  EXPECT_EQ(ReadError("body"), atlas + ": invalid font pixel bits");
  pack.Write("fonts/body.png", std::string("no png"));
  EXPECT_EQ(ReadError("body"), atlas + ": not a PNG file");
  pack.Remove("fonts/body.png");
  EXPECT_EQ(ReadError("body"), atlas + ": cannot open (No such file or directory)");
}

// A font read again after a change to its document or atlas (or a mod layer
// copy of either) is the changed one; after none it is the same, whole,
// whatever the caller did to the font it was given before.
TEST_F(FontsTest, ReadingAgainFollowsEveryChangeOfItsFiles) {
  // The change is applied between two reads of the same font. The size and atlas width describe
  // the second read and are ignored when an error is given.
  struct Case {
    const char* name;
    std::function<void(const ts::FixturePack&)> change;
    std::int32_t size;
    std::int32_t atlas_width;
    std::string error;  // after the pack directory, when the read fails
  };
  // Builds the same font with another size, so the size read back shows which document was used.
  const auto document = [](std::int32_t size) {
    ordered_json doc = FontDocument("body", false);
    doc["size"] = size;
    return doc.dump();
  };
  std::vector<std::uint8_t> bad_pixels(60, 0);
  bad_pixels[9] = 128;
  const std::vector<Case> cases = {
      {"nothing", [](const ts::FixturePack&) {}, 8, 10, ""},
      {"the document", [&](const ts::FixturePack& p) { p.Write("fonts/body.json", document(9)); }, 9, 10, ""},
      {"the atlas", [](const ts::FixturePack& p) { p.Write("fonts/body.png", Atlas(12, 3)); }, 8, 12, ""},
      {"a mod layer document", [&](const ts::FixturePack& p) { p.WriteMod("fonts/body.json", document(10)); }, 10, 10,
       ""},
      {"a mod layer atlas",
       [](const ts::FixturePack& p) {
         const std::vector<std::uint8_t> png = Atlas(11, 3);
         p.WriteMod("fonts/body.png", std::string(png.begin(), png.end()));
       },
       8, 11, ""},
      {"a bad atlas", [&](const ts::FixturePack& p) { p.Write("fonts/body.png", ts::EncodePng(10, 3, 4, 8, bad_pixels)); },
       0, 0, "fonts/body.png: invalid font pixel bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps one case's change, mod layer copies included, out of the
    // next.
    ts::TempDir root;
    ts::FixturePack fixture(root.path());
    fixture.WriteJson("fonts/body.json", FontDocument("body", false));
    fixture.Write("fonts/body.png", Atlas());
    std::string error;
    ASSERT_TRUE(vux::font_pack::ReadFont(fixture.dir(), "body", *font, error)) << error;
    // Damages the caller's font after the first read. If the reader handed out data it also kept,
    // the case without a change would come back with size 99 or an empty atlas.
    font->size = 99;
    font->atlas.clear();
    c.change(fixture);
    auto again = std::make_unique<vux::font_pack::Font>();
    const bool read = vux::font_pack::ReadFont(fixture.dir(), "body", *again, error);
    if (!c.error.empty()) {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, (fixture.dir() / c.error).string());
      continue;
    }
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(again->size, c.size);
    EXPECT_EQ(again->atlas_width, c.atlas_width);
    // One byte per pixel over three rows, so the atlas 12 wide must hold 36. This catches an atlas
    // that kept its old pixels under a new width.
    EXPECT_EQ(again->atlas.size(), static_cast<std::size_t>(c.atlas_width) * 3);
    EXPECT_EQ(again->glyphs['A'].left, 'A' % 8);
  }
}

std::string g_fatal;
void ThrowOnFatal(const char* message) {
  // Kept outside the exception because EXPECT_THROW checks the type but doesn't give the test the
  // message.
  g_fatal = message;
  throw std::runtime_error(message);
}

// Construction has no error result to return, so a failed read ends in the fatal error handler
// with "Font: " before the reader's text. The trap throws to get control back to the test.
TEST_F(FontsTest, ConstructReportsEveryFailureAsFontError) {
  vux::game::SetFatalErrorTrap(ThrowOnFatal);
  vux::ui::BitmapFont bitmap;
  EXPECT_THROW(vux::ui::ConstructBitmapFont(bitmap, "../x", pack.dir()), std::runtime_error);
  EXPECT_EQ(g_fatal, "Font: invalid font name");
  WriteFont("body", [](ordered_json& d) { d["size"] = 0; });
  EXPECT_THROW(vux::ui::ConstructBitmapFont(bitmap, "body", pack.dir()), std::runtime_error);
  EXPECT_EQ(g_fatal, "Font: " + (pack.dir() / "fonts/body.json").string() + ": invalid font size");
  vux::game::SetFatalErrorTrap(nullptr);
}

TEST_F(FontsTest, PolishFontsUseWindows1250) {
  WriteFont("body_pol");
  vux::ui::BitmapFont tracked;
  vux::ui::BitmapFont untracked;
  // Both fonts load the same files. Only the spelling "Body_Pol" marks a font as Polish, so the
  // second one is encoded as a plain font although its glyphs are the same.
  vux::ui::ConstructBitmapFont(tracked, "Body_Pol", pack.dir());
  vux::ui::ConstructBitmapFont(untracked, "body_pol", pack.dir());
  EXPECT_EQ(tracked.atlas.width, 10);
  EXPECT_TRUE(vux::ui::IsPolishFont(&tracked));
  EXPECT_FALSE(vux::ui::IsPolishFont(&untracked));
  std::u16string storage;
  const char16_t text[] = {u'A', 0x0142, 0};
  // U+0142 is code 0xB3 in Windows-1250. Windows-1252 has no code for it, so the untracked font
  // shows '?'.
  EXPECT_EQ(std::u16string(vux::ui::EncodedText(&tracked, text, storage)), (std::u16string{u'A', 0xB3}));
  EXPECT_EQ(std::u16string(vux::ui::EncodedText(&untracked, text, storage)), u"A?");
  const char16_t* plain = u"Ab\u00e9";
  // Compares pointers, not text: when no unit needs another code, the caller's own string comes
  // back and the storage isn't used. A result can therefore depend on the lifetime of the input.
  EXPECT_EQ(vux::ui::EncodedText(&tracked, plain, storage), plain);
  EXPECT_EQ(vux::ui::EncodedText(&tracked, nullptr, storage), nullptr);
  vux::ui::TrackBitmapFont(&tracked, "body");
}

// The driver builds the pack's fonts in turn; an unreadable one is reported
// and the run goes on with the next.
TEST_F(FontsTest, DriverBuildsThePackFontsInTurnAndReportsUnreadableOnes) {
  ASSERT_TRUE(vux::ui::RegisterBitmapFontTestDriver());
  const auto previous = std::filesystem::current_path();
  // The command takes only a name and a count, so the pack is found through the current directory.
  std::filesystem::current_path(dir.path());
  vux::testsupport::LogCapture log;
  const auto drive = [](int count) {
    return vux::test::ExecuteCallCounterCommand("call-drive", {"ui.bitmap-font-construct", std::to_string(count)});
  };
  EXPECT_TRUE(drive(5));  // no fonts yet: nothing built
  EXPECT_TRUE(log.Holds("autotest: call-drive ui.bitmap-font-construct 5 calls-delta=0"));
  WriteFont("body");
  WriteFont("title");
  EXPECT_TRUE(drive(5));
  // Two fonts serve five builds by taking turns, so the count follows the request and not the
  // number of fonts.
  EXPECT_TRUE(log.Holds("autotest: call-drive ui.bitmap-font-construct 5 calls-delta=5"));
  WriteFont("body", [](ordered_json& d) { d["size"] = 0; });
  // Drops the earlier output, so the failures counted below come from this run alone.
  log.Clear();
  EXPECT_TRUE(drive(3));
  // Failed builds count as calls too. The run starts again at the first font and goes body, title,
  // body, which gives the two failures expected below; carrying on from the previous run would
  // give one.
  EXPECT_TRUE(log.Holds("autotest: call-drive ui.bitmap-font-construct 3 calls-delta=3"));
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const std::string& line) {
                            // Searching backwards from position 0 can match only at the start, so
                            // this is a prefix test.
                            return line.rfind("autotest: FAILED call-drive ui.bitmap-font-construct: ", 0) == 0 &&
                                   line.find("invalid font size") != std::string::npos;
                          }),
            2);
  std::filesystem::current_path(previous);
}

TEST(GdiFont, CacheSideFollowsTheSize) {
  // Pairs of size and expected cache width. 20 and 40 are the last sizes of their steps, and 21
  // and 41 the first of the next. A negative size gets the largest cache.
  const int cases[][2] = {{20, 256}, {21, 512}, {40, 512}, {41, 1024}, {-1, 1024}};
  for (const auto& c : cases) {
    vux::ui::GdiFont font;
    vux::ui::ConstructGdiFont(font, "Courier", c[0], 0);
    EXPECT_EQ(font.cache.width, c[1]) << c[0];
  }
}

}  // namespace
