/*
 * Covers the conversion of GUI scripts into UTF-8 layout files and a JSON index of them by layout
 * and language. The first test calls DecodeGuiLayout on its own to check the code page mapping.
 * The others add scripts to an in-memory source, run ConvertGuiLayouts through a fixture and
 * inspect the sink. A layout needs a neutral file as its fallback, listed under "*" in the index,
 * before its language files count.
 */
#include "convert/gui_layouts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_texts.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;
using testsupport::ComplementedScript;

// The polish flag chooses Windows-1250 over Windows-1252, so the same byte 0x8C gives U+015A with
// it and U+0152 without it.
TEST(GuiLayoutDecode, MapsBytesThroughTheCodePage) {
  struct Case {
    std::string stored;
    bool polish;
    std::u16string want;
  } cases[] = {
      {"A\r\n", false, u"A\r\n"},
      {"\x80\x8C", false, u"\u20AC\u0152"},
      {"\x81\x8D", false, u"\u0081\u008D"},  // undefined in Windows-1252: the byte's own value
      {"\x8C\x9C\xB3", true, u"\u015A\u015B\u0142"},
      {"\x98", true, u"\u0098"},              // undefined in Windows-1250
  };
  for (const Case& c : cases) {
    std::u16string text = u"stale";
    std::string error;
    ASSERT_TRUE(DecodeGuiLayout(ComplementedScript(c.stored), c.polish, text, error)) << error;
    EXPECT_EQ(text, c.want);
  }
  // On failure the output text must stay untouched, while in the loop above a success replaces it
  // completely.
  std::u16string text = u"kept";
  std::string error;
  EXPECT_FALSE(DecodeGuiLayout({}, false, text, error));
  EXPECT_EQ(error, "GUI layout is empty");
  EXPECT_EQ(text, u"kept");
}

// Keeps source, sink and count across the Convert calls of one test; scripts added earlier remain
// in place for later calls.
class GuiLayoutInstall : public ::testing::Test {
 protected:
  void Add(const std::string& name, std::string_view text) {
    source_.Add("Data/Script/GUI/" + name, ComplementedScript(text));
  }
  bool Convert() { return ConvertGuiLayouts(source_, sink_, testsupport::EmbeddedSchemas(), count_, error_); }
  std::string File(const std::string& path) {
    const auto bytes = sink_.Read(path);
    // A marker instead of an empty string, so that a missing file cannot pass for an empty one.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
  }
  ordered_json Index() { return ordered_json::parse(File("gui/layouts.json")); }

  MemorySource source_;
  MemorySink sink_;
  int count_ = -1;
  std::string error_;
};

TEST_F(GuiLayoutInstall, NeutralAndPolishFilesOfTheFourStems) {
  for (const auto& [path, bytes] : testsupport::DefaultFixtureInstall().files) source_.Add(path, bytes);
  ASSERT_TRUE(Convert()) << error_;
  // Four stems in two languages make eight layout files, and the index is the ninth. The
  // reset_menu entry adds none, because it points at the main_menu files.
  EXPECT_EQ(count_, 9);
  EXPECT_EQ(Index().dump(), R"({"format":"vux.gui_layouts","version":1,"layouts":{)"
                            R"("in_game":{"*":"in_game.gui","pl":"in_game_pl.gui"},)"
                            R"("intro":{"*":"intro.gui","pl":"intro_pl.gui"},)"
                            R"("main_menu":{"*":"main_menu.gui","pl":"main_menu_pl.gui"},)"
                            R"("reset_menu":{"*":"main_menu.gui","pl":"main_menu_pl.gui"},)"
                            R"("game_won":{"*":"game_won.gui","pl":"game_won_pl.gui"}}})");
  // rfind with position 0 is a prefix test. Each layout starts with a version line, and the
  // script's own CRLF line ends are kept.
  EXPECT_EQ(File("gui/in_game.gui").rfind("#vux-gui 1\n// Mirtavale\r\nFont(Arial)\r\n", 0), 0u);
  EXPECT_EQ(File("gui/game_won_pl.gui").rfind("#vux-gui 1\n// Cze\u015B\u0107, pla\u017Ca!\r\nFont(Arial)\r\n", 0), 0u);
  EXPECT_EQ(sink_.Files().size(), 9u);
}

TEST_F(GuiLayoutInstall, ChoosesFilesByStemAndLanguage) {
  Add("GAMEWON.MVX", "won");
  // Two files of one language: the first the source lists (in byte order) serves.
  Add("gamewon_fre.mvx", "listed second");
  // Upper-case F sorts before lower-case f in byte order, so this file is listed ahead of
  // gamewon_fre.mvx although it is added later.
  Add("gamewon_French.mvx", "listed first");
  Add("gamewon_xyz.mvx", "unknown suffix");
  Add("gamewon_it.mvx", "too short a suffix");
  Add("Intro_pol.mvx", "only a Polish intro");
  Add("MainMenu_german_extra.mvx", "not a language");
  Add("MainMenu.mvx", "menu");
  Add("MainMenu_ger.mvx", "Menu");
  Add("MainMenu_SPANISH.mvx", "menu es");
  Add("Other.mvx", "not a layout");
  Add("gui.txt", "not a script");
  source_.Add("Data/Script/GUI/Folder.mvx/inner.mvx", ComplementedScript("in a folder"));
  ASSERT_TRUE(Convert()) << error_;
  // The reset_menu entry lists the fallback alone, although main_menu has German and Spanish files
  // here.
  EXPECT_EQ(Index()["layouts"].dump(), R"({"main_menu":{"*":"main_menu.gui","de":"main_menu_de.gui",)"
                                       R"("es":"main_menu_es.gui"},"reset_menu":{"*":"main_menu.gui"},)"
                                       R"("game_won":{"*":"game_won.gui","fr":"game_won_fr.gui"}})");
  // Three main_menu files, two game_won files and the index.
  EXPECT_EQ(count_, 6);
  EXPECT_EQ(File("gui/game_won_fr.gui"), "#vux-gui 1\nlisted first");
  // The Polish intro has no neutral file beside it, so the whole layout is dropped without an
  // error.
  EXPECT_EQ(File("gui/intro_pl.gui"), "<missing>");
}

TEST_F(GuiLayoutInstall, Failures) {
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "no GUI scripts found in installation Data/Script/GUI");
  EXPECT_EQ(count_, 0);

  Add("Other.mvx", "not a layout");
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "no GUI scripts found in installation Data/Script/GUI");

  // This file is recognized, so the message changes from no scripts found to no fallback.
  Add("Intro_polish.mvx", "Polish only");
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "no GUI layout has a fallback file");
  EXPECT_TRUE(sink_.Files().empty());

  // GUI.mvx is the script behind in_game. It converts before the empty intro fails, and the
  // decoder's message then gains the script's file name.
  Add("GUI.mvx", "in game");
  Add("Intro.mvx", "");
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "Intro.mvx: GUI layout is empty");
  EXPECT_EQ(count_, 1);  // in_game.gui stays written
}

}  // namespace
}  // namespace vux::convert
