// The installation's GUI scripts imported by the converter and loaded by the
// manager, every layout in every language, and one of their dialogs drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/gui_layouts.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_gui_scripts.h"
#include "gui/dialog.h"
#include "gui/gui_layouts.h"
#include "manager_fixture.h"
#include "render/renderer.h"

namespace vux::gui::testing {
namespace {

namespace fs = std::filesystem;

class DemoLayoutsTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    testsupport::FixtureInstall install;
    testsupport::AddGuiScriptFixtures(install);
    convert::MemorySource source;
    for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
    const std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(pack.path());
    int count = 0;
    std::string error;
    ASSERT_TRUE(convert::ConvertGuiLayouts(source, *sink, testsupport::EmbeddedSchemas(), count, error)) << error;
    ASSERT_EQ(count, 9);  // eight files and the index
    gui_layouts::Reset();
    ASSERT_TRUE(gui_layouts::LoadPack(pack.path()));
  }
  void TearDown() override {
    gui_layouts::Reset();
    ManagerTest::TearDown();
  }
  testsupport::TempDir pack;
};

TEST_F(DemoLayoutsTest, EveryLayoutLoadsInEveryLanguage) {
  struct Case {
    const char* layout;
    std::size_t dialogs, widgets;
    const char* first_dialog;
  };
  // The menu: MainMenu's two buttons, the scenario screen's radio group with
  // its button, list box and two buttons, and a text on each loading screen.
  // In game on 800 pixels: the bar's two buttons and ticker list box, Row and
  // its text, Options (tab window, two tabs, a table of two columns, a check
  // box, a slider and thirteen widgets of the second tab), BuildPanel (three
  // image lists and two buttons), CancelBuildMode's button and Pixels (slider
  // and bar); MainItem640's block and everything after StartDebug unread.
  const Case cases[] = {{"intro", 2, 4, "HalvornLogo"},
                        {"main_menu", 4, 13, "MainMenu"},
                        {"reset_menu", 4, 13, "MainMenu"},
                        {"game_won", 1, 3, "GameWon"},
                        {"in_game", 4, 38, "Options"}};
  for (const int language : {0, 5, -1, 6}) {
    for (const Case& c : cases) {
      const char* file = gui_layouts::FileFor(c.layout, language);
      ASSERT_NE(file, nullptr) << c.layout;
      EXPECT_EQ(std::string(file).find("_pl") != std::string::npos, language == 5) << file;
      try {
        gui->LoadScript(file);
      } catch (const Fatal& e) {
        ADD_FAILURE() << c.layout << " " << language << ": " << e.message;
        continue;
      } catch (const Unhandled& e) {
        ADD_FAILURE() << c.layout << " " << language << ": " << e.place << " " << e.value;
        continue;
      }
      EXPECT_EQ(gui->DialogDefinitions().size(), c.dialogs) << c.layout << " " << language;
      EXPECT_EQ(gui->Widgets().size(), c.widgets) << c.layout << " " << language;
      EXPECT_NE(Dialog(c.first_dialog), nullptr) << c.layout;
    }
  }
  // The Polish tooltip key came through the code page unchanged.
  gui->LoadScript(gui_layouts::FileFor("in_game", 5));
  auto* options = Dialog("Options");
  ASSERT_NE(options, nullptr);
  auto* window = static_cast<ui::GuiTabWindow*>(options->children[0]);
  ASSERT_EQ(window->tabs.size(), 2u);
  EXPECT_EQ(window->tabs[0]->tooltip, std::optional<std::string>("TIP_\xA3\xD3" "D\x8F"));
  EXPECT_EQ(Dialog("NeverRead"), nullptr);
  EXPECT_NE(gui->FindListBox("TickerListBox800"), nullptr);
  EXPECT_EQ(gui->FindListBox("TickerListBox640"), nullptr);
}

// The picture: "<char> <rrrr>" legend lines (16-bit colours in hex), then one
// character per pixel. VUX_UPDATE_GOLDEN=1 rewrites it (check it by eye).
fs::path PicturePath() { return fs::path(VUX_GUI_TEST_DATA) / "demo_pixels_dialog.txt"; }

struct Picture {
  std::map<char, std::uint16_t> legend;
  std::vector<std::string> rows;
};

Picture ReadPicture() {
  Picture picture;
  std::ifstream in(PicturePath());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.size() == 6 && line[1] == ' ') {
      picture.legend[line[0]] = static_cast<std::uint16_t>(std::stoul(line.substr(2), nullptr, 16));
    } else {
      picture.rows.push_back(line);
    }
  }
  return picture;
}

void WritePicture(const std::vector<std::uint16_t>& pixels, int width) {
  std::map<std::uint16_t, char> keys;
  const std::string letters = ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string body;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (!keys.count(pixels[i])) keys[pixels[i]] = letters[keys.size() % letters.size()];
    body += keys[pixels[i]];
    if ((i + 1) % static_cast<std::size_t>(width) == 0) body += '\n';
  }
  std::ofstream out(PicturePath());
  out << "# The demo layout's 64 x 40 \"Pixels\" dialog after DrawSurfaces on its own surface: the\n"
         "# dialog's fill, Row's text area, the bar at a quarter (red to green, as the widgets'\n"
         "# picture); the slider's sprites are not in the test's bank. The last column and row\n"
         "# stay the colour key.\n";
  for (const auto& [colour, key] : keys) {
    char line[16];
    std::snprintf(line, sizeof line, "%c %04x\n", key, colour);
    out << line;
  }
  out << body;
}

TEST_F(DemoLayoutsTest, ThePixelsDialogDrawsTheExpectedPicture) {
  ui::GuiManagerHost host;
  host.world_exists = [] { return true; };  // in game: each dialog onto its own surface
  ui::SetGuiManagerHost(host);
  gui->LoadScript(gui_layouts::FileFor("in_game", 0));
  ValueObject provider;
  provider.value = u"25";
  ASSERT_TRUE(gui->ShowDialog("Pixels", &provider, false));
  gui->UpdateDialogs(0.0f);  // opening -> open
  gui->DrawSurfaces();
  const ui::GuiManagerDialogEntry& entry = gui->Ring().back();
  ASSERT_EQ(entry.state, 1);
  ASSERT_GE(entry.surface, 0);
  const ui::RendererSurface& surface = renderer.surfaces[static_cast<std::size_t>(entry.surface)];
  ASSERT_EQ(surface.width, 64);
  ASSERT_EQ(surface.height, 40);
  if (std::getenv("VUX_UPDATE_GOLDEN") != nullptr) WritePicture(surface.pixels, 64);
  const Picture picture = ReadPicture();
  ASSERT_EQ(picture.rows.size(), 40u) << PicturePath();
  std::string first_wrong;
  for (int y = 0; y < 40 && first_wrong.empty(); ++y) {
    ASSERT_EQ(picture.rows[static_cast<std::size_t>(y)].size(), 64u);
    for (int x = 0; x < 64; ++x) {
      const char key = picture.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      ASSERT_TRUE(picture.legend.count(key)) << key;
      const std::uint16_t got = surface.pixels[static_cast<std::size_t>(y * 64 + x)];
      if (got == picture.legend.at(key)) continue;
      first_wrong = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      break;
    }
  }
  EXPECT_EQ(first_wrong, "");
}

}  // namespace
}  // namespace vux::gui::testing
