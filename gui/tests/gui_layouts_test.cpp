/*
 * Tests the layout index and the layout files at two levels. The vux::gui_layouts functions take a
 * directory and hand errors back as text, while the gui_layouts functions keep one loaded pack for
 * the whole process and end in a fatal error when something is missing. Each test writes a small
 * pack into a temporary directory, and the fatal error trap turns the end of the game into an
 * exception the test can read. The last test goes on to the GUI manager, which builds dialogs from
 * the files the index names.
 */
#include "gui/gui_layouts.h"

#include <gtest/gtest.h>

#include <string>

#include "game/fatal_error.h"
#include "manager_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::gui::testing {
namespace {

// reset_menu names the same Polish file as main_menu and lists its languages in the other order,
// so the lookup by file name has two candidates to choose from.
constexpr const char* kIndex = R"({"format": "vux.gui_layouts", "version": 1, "layouts": {
  "main_menu": {"*": "main_menu.gui", "pl": "main_menu_pl.gui"},
  "reset_menu": {"pl": "main_menu_pl.gui", "*": "main_menu.gui"},
  "intro": {"*": "intro.gui"}}})";

class GuiLayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loaded pack outlives a test, so it is dropped before as well as after; otherwise a test
    // that expects "not loaded" would depend on what ran earlier.
    gui_layouts::Reset();
    game::SetFatalErrorTrap(ThrowOnFatal);
    dir.Write("gui/layouts.json", kIndex);
    dir.Write("gui/main_menu.gui", "#vux-gui 1\nCaf\xC3\xA9");                // é
    dir.Write("gui/main_menu_pl.gui", "#vux-gui 1\n\xC5\x81\xC3\xB3""d\xC5\xBA");  // Łódź
    dir.Write("gui/intro.gui", "#vux-gui 1\n");
  }
  void TearDown() override {
    gui_layouts::Reset();
    game::SetFatalErrorTrap(nullptr);
  }
  // Takes a plain function pointer, so only lambdas without captures fit. An empty result means
  // that no fatal error came.
  std::string FatalOf(void (*call)()) {
    try {
      call();
    } catch (const Fatal& e) {
      return e.message;
    }
    return "";
  }
  testsupport::TempDir dir;
};

TEST_F(GuiLayoutsTest, LanguagesFallBackToTheStarEntry) {
  vux::gui_layouts::Map layouts;
  std::string error;
  ASSERT_TRUE(vux::gui_layouts::LoadLayouts(dir.path(), layouts, error)) << error;
  // Only language 5 has an entry of its own. The numbers -1 and 6 resolve to the "*" file just as
  // 0 and 1 do, so an odd language number is no error.
  const struct {
    int language;
    const char* file;
  } cases[] = {{0, "main_menu.gui"}, {-1, "main_menu.gui"}, {6, "main_menu.gui"}, {1, "main_menu.gui"},
               {5, "main_menu_pl.gui"}};
  for (const auto& c : cases) {
    const std::string* file = vux::gui_layouts::Resolve(layouts, "main_menu", c.language);
    ASSERT_NE(file, nullptr) << c.language;
    EXPECT_EQ(*file, c.file) << c.language;
  }
  // The "*" fallback works inside a layout; a layout the index does not name gives null.
  EXPECT_EQ(vux::gui_layouts::Resolve(layouts, "game_won", 0), nullptr);
  EXPECT_STREQ(vux::gui_layouts::LanguageCode(5), "pl");
  EXPECT_STREQ(vux::gui_layouts::LanguageCode(3), "de");
  // Two layouts name the Polish file: the first in map order decides.
  const vux::gui_layouts::Choice* choice = vux::gui_layouts::FindFile(layouts, "main_menu_pl.gui");
  ASSERT_NE(choice, nullptr);
  EXPECT_TRUE(choice->cp1250);
  // Compares addresses: the answer points into the map itself, so it is good only as long as the
  // map is.
  EXPECT_EQ(choice, &layouts["main_menu"]["pl"]);
  EXPECT_EQ(vux::gui_layouts::FindFile(layouts, "nothing.gui"), nullptr);
}

TEST_F(GuiLayoutsTest, TextsComeInTheLanguagesCodePage) {
  ASSERT_TRUE(gui_layouts::LoadPack(dir.path()));
  EXPECT_TRUE(gui_layouts::LoadPack(dir.path() / "elsewhere"));  // loaded once
  // The files are UTF-8 and the script text has one byte per character. The two bytes C3 A9 become
  // E9 here; for Polish, C5 81, C3 B3 and C5 BA become A3, F3 and 9F of Windows-1250.
  EXPECT_EQ(gui_layouts::ReadScript(gui_layouts::FileFor("main_menu", 0)), "Caf\xE9");
  EXPECT_EQ(gui_layouts::ReadScript(gui_layouts::FileFor("main_menu", 5)), "\xA3\xF3""d\x9F");
  EXPECT_EQ(gui_layouts::ReadScript(gui_layouts::FileFor("intro", 2)), "");  // a bare header
  // A null layout name is passed through as a null file and is not fatal, unlike an unknown name.
  EXPECT_EQ(gui_layouts::FileFor(nullptr, 0), nullptr);
  EXPECT_EQ(FatalOf([] { gui_layouts::FileFor("game_won", 0); }),
            "Cannot load remaster GUI layouts (no file for layout game_won).\r\nImport the game data again");
  EXPECT_EQ(FatalOf([] { gui_layouts::ReadScript("other.gui"); }),
            "Cannot load remaster GUI layouts (no layout for file other.gui).\r\nImport the game data again");
}

TEST_F(GuiLayoutsTest, UnloadedLayoutsEndTheGameWithTheStoredError) {
  EXPECT_EQ(FatalOf([] { gui_layouts::FileFor("main_menu", 0); }),
            "Cannot load remaster GUI layouts (not loaded).\r\nImport the game data again");
  // The lone brace ends the text at column 2, which is the position the message must give.
  // LoadPack only reports failure; the reason is kept and comes out at the next ReadScript.
  dir.Write("gui/layouts.json", "{");
  EXPECT_FALSE(gui_layouts::LoadPack(dir.path()));
  const std::string expected = "Cannot load remaster GUI layouts (" + (dir / "gui/layouts.json").string() +
                               ": invalid JSON (line 1, column 2: unexpected end of text)).\r\nImport the game data again";
  EXPECT_EQ(FatalOf([] { gui_layouts::ReadScript("main_menu.gui"); }), expected);
}

TEST_F(GuiLayoutsTest, DocumentsAndFilesAreCheckedWithTheirPath) {
  const std::string index = (dir / "gui/layouts.json").string();
  vux::gui_layouts::Map layouts;
  std::string error;
  testsupport::TempDir empty;
  EXPECT_FALSE(vux::gui_layouts::LoadLayouts(empty.path(), layouts, error));
  EXPECT_EQ(error, (empty / "gui/layouts.json").string() + ": cannot open (No such file or directory)");
  // The only entry is for "fr", so the layout has no "*" to fall back on. The index is refused as
  // a whole and the map stays empty.
  dir.Write("gui/layouts.json", R"({"format": "vux.gui_layouts", "version": 1, "layouts": {"a": {"fr": "a.gui"}}})");
  EXPECT_FALSE(vux::gui_layouts::LoadLayouts(dir.path(), layouts, error));
  // rfind with position 0 matches only at the start, so the message must begin with the path.
  EXPECT_EQ(error.rfind(index + ": ", 0), 0u) << error;
  EXPECT_NE(error.find("\"*\""), std::string::npos) << error;
  EXPECT_TRUE(layouts.empty());

  const struct {
    const char* bytes;
    bool cp1250;
    const char* message;  // after "<path>: "
  } cases[] = {
      {"#vux-gui 2\nX", false, "not a converted GUI layout (missing #vux-gui 1)"},
      {"#vux-gui 1", false, "not a converted GUI layout (missing #vux-gui 1)"},
      {"Button(0,0,1,1,a,b,c,d)", false, "not a converted GUI layout (missing #vux-gui 1)"},
      {"#vux-gui 1\n\xC5\x81", false, "a character the code page does not have"},  // Ł in Windows-1252
      {"#vux-gui 1\n\xE2\x82\xAC", true, nullptr},                               // € is in both
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("gui/case.gui", c.bytes).string();
    // Starts with old text, so that the failing cases prove that ReadText clears it.
    std::string text = "old";
    const bool read = vux::gui_layouts::ReadText(dir.path(), {"case.gui", c.cp1250}, text, error);
    if (c.message == nullptr) {
      EXPECT_TRUE(read) << error;
      // The euro sign, E2 82 AC in UTF-8, is the single byte 80.
      EXPECT_EQ(text, "\x80");
      continue;
    }
    EXPECT_FALSE(read) << c.bytes;
    EXPECT_EQ(error, path + ": " + c.message);
    EXPECT_TRUE(text.empty());
  }
}

// Runs the layouts through a real script load. The pack is dropped before the manager fixture is
// taken down.
class LayoutLoadTest : public ManagerTest {
 protected:
  void TearDown() override {
    gui_layouts::Reset();
    ManagerTest::TearDown();
  }
};

TEST_F(LayoutLoadTest, LoadScriptReadsTheLayoutFileOfTheLanguage) {
  dir.Write("gui/layouts.json",
            R"({"format": "vux.gui_layouts", "version": 1, "layouts": {"main_menu": {"*": "m.gui", "pl": "m_pl.gui"}}})");
  dir.Write("gui/m.gui", "#vux-gui 1\nDialogItem Menu(0,0,100,100,none,1,0) {\r\n}\r\n");
  dir.Write("gui/m_pl.gui", "#vux-gui 1\nDialogItem Men\xC3\xBA(0,0,100,100,none,1,0) {\r\n}\r\n"
                            "DialogItem Second(0,0,100,100,none,2,0) {\r\n}\r\n");
  ASSERT_TRUE(gui_layouts::LoadPack(dir.path()));
  // The Polish file has two dialogs and the other one has one, so the counts show which file was
  // read and that the second load replaces the first.
  gui->LoadScript(gui_layouts::FileFor("main_menu", 5));
  ASSERT_EQ(gui->DialogDefinitions().size(), 2u);
  EXPECT_NE(Dialog("Men\xFA"), nullptr);  // ú in Windows-1250
  gui->LoadScript(gui_layouts::FileFor("main_menu", 0));
  ASSERT_EQ(gui->DialogDefinitions().size(), 1u);
  EXPECT_NE(Dialog("Menu"), nullptr);
  // A null file name is accepted and leaves no dialogs.
  gui->LoadScript(nullptr);
  EXPECT_TRUE(gui->DialogDefinitions().empty());
  EXPECT_EQ(gui->Context(2), 17);
}

}  // namespace
}  // namespace vux::gui::testing
