// The game's GUI services on the real GUI manager: layouts of the fixture
// pack, dialogs a state opens, the render's composition onto the screen and
// the manager's host record.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "audio/sound_bank.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "gui/dialog.h"
#include "gui/gui_layouts.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/game_states.h"
#include "host/settings_store.h"
#include "live_game_fixture.h"
#include "platform/input.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::game;
namespace api = vux::game::game_api;
namespace ui = vux::ui;

// Starts each test from a freshly created game showing its intro, then calls the GUI through
// Services(), the manager or its host record and looks at the dialogs, pixels and settings that
// result. Much of the work is split over a frame: a request is only noted at first, the update
// acts on it, and the render draws or finishes it. For this reason several tests call the steps of
// a frame one by one and check the state between them.
constexpr std::uint16_t kInk = 0x1234;

// Entry returns a pointer into the manager's ring, or null when no dialog has that name, so tests
// look it up again after a frame instead of keeping it. Surface 0 is the screen, stored row by
// row: pixel (x, y) is at y * width + x.
class LiveGuiTest : public vux::game::testing::LiveGameTest {
 protected:
  // One frame of the game's own update and render.
  void Frame() {
    api::Update(game_);
    api::Render(game_);
  }
  ui::Renderer& Renderer() { return *game_->renderer.get(); }
  std::uint16_t ScreenPixel(int x, int y) {
    const ui::RendererSurface& screen = Renderer().surfaces[0];
    return screen.pixels[static_cast<std::size_t>(y * screen.width + x)];
  }
  const ui::GuiManagerDialogEntry* Entry(const char* name) const {
    for (const ui::GuiManagerDialogEntry& entry : gui_->Ring())
      if (entry.dialog->name == name) return &entry;
    return nullptr;
  }
  // Fills a surface with one known colour, so that its pixels can be recognised on the screen
  // after composing. The cleared mark is taken off because the surface now has content.
  void Paint(std::int32_t surface) {
    ui::RendererSurface& s = Renderer().surfaces[static_cast<std::size_t>(surface)];
    std::fill(s.pixels.begin(), s.pixels.end(), kInk);
    s.cleared = 0;
  }

};

TEST_F(LiveGuiTest, TheIntroLoadsItsLayoutAndOpensItsDialogOnTheManager) {
  // Two dialogs are defined by the layout but only the logo is open: loading a definition does not
  // open it.
  EXPECT_EQ(gui_->DialogDefinitions().size(), 2u);  // the intro layout: HalvornLogo and FrontScreen
  EXPECT_TRUE(gui_->IsDialogOpen("HalvornLogo"));
  EXPECT_EQ(gui_->RequestedMode(), ui::kModeNone);
  Frame();
  ASSERT_NE(Entry("HalvornLogo"), nullptr);
  EXPECT_EQ(Entry("HalvornLogo")->state, 1);
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeNone);
  // The main menu's layout replaces the intro's, with its first dialog.
  api::SetNextState(kMainMenu);
  Frame();
  EXPECT_FALSE(gui_->IsDialogOpen("HalvornLogo"));
  EXPECT_TRUE(gui_->IsDialogOpen("MainMenu"));
  // Closing is followed by a frame before the count is checked.
  Services().GuiCloseAllDialogs();
  Frame();
  EXPECT_EQ(gui_->GetDialogCount(), 0);
}

TEST_F(LiveGuiTest, LayoutFilesFollowTheLanguageTheTextsUse) {
  const vux::testsupport::FixturePack pack(dir_.path());
  pack.Write("gui/layouts.json", R"({"format": "vux.gui_layouts", "version": 1, "layouts": {
    "intro": {"*": "intro.gui", "pl": "intro_pl.gui"}}})");
  pack.Write("gui/intro_pl.gui", "#vux-gui 1\nDialogItem Logo(0,0,10,10,none,1,0) {\r\n}\r\n");
  // SetUp has already loaded the earlier layouts file, so the table is emptied and read again to
  // take in the one just written.
  vux::gui::gui_layouts::Reset();
  ASSERT_TRUE(vux::gui::gui_layouts::LoadPack(pack_));
  const struct {
    int language;
    const char* file;
  } cases[] = {{0, "intro.gui"}, {5, "intro_pl.gui"}, {1, "intro.gui"}, {-1, "intro.gui"}};
  for (const auto& c : cases) {
    // The language is changed between calls without reloading anything, so the file must be chosen
    // at each call. Only 5 finds the "pl" entry; 0, 1 and -1 fall back to "*".
    game_->settings.get()->language_in_use = c.language;
    const char* file = Services().GuiScriptFile("intro");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file), c.file) << c.language;
  }
  game_->settings.get()->language_in_use = 5;
  Services().GuiLoadScript(Services().GuiScriptFile("intro"));
  // One definition, not three: the loaded script replaces the intro's two.
  ASSERT_EQ(gui_->DialogDefinitions().size(), 1u);
  EXPECT_EQ(static_cast<ui::GuiDialog*>(gui_->DialogDefinitions()[0])->name, "Logo");
}

TEST_F(LiveGuiTest, RenderComposesShownDialogsCutToTheScreen) {
  Frame();
  const ui::GuiManagerDialogEntry* logo = Entry("HalvornLogo");
  ASSERT_NE(logo, nullptr);
  // Out of the None mode, so that dialogs are composed.
  gui_->SetMode(ui::kModeDefault);
  Frame();
  // The dialog covers the screen; move it partly past the top-left corner.
  logo->dialog->SetPosition(-100, -50);
  api::Update(game_);
  Services().GuiDrawSurfaces();
  logo = Entry("HalvornLogo");
  ASSERT_NE(logo, nullptr);
  // Painted after the surfaces are drawn, since drawing later could cover the ink. The screen is
  // then blanked, so any ink found on it was put there by composing.
  Paint(logo->surface);
  std::fill(Renderer().surfaces[0].pixels.begin(), Renderer().surfaces[0].pixels.end(), std::uint16_t{0});
  Services().GuiCompose();
  EXPECT_EQ(ScreenPixel(0, 0), kInk);
  // An 800 by 600 dialog moved to (-100, -50) ends at x = 700 and y = 550, so (699, 549) is its
  // last pixel on the screen.
  EXPECT_EQ(ScreenPixel(699, 549), kInk);
  EXPECT_EQ(ScreenPixel(700, 549), 0);  // right of the dialog
  EXPECT_EQ(ScreenPixel(699, 550), 0);  // below it
  EXPECT_EQ(Renderer().draw_to_surface, 0);
  // A closing dialog is not composed.
  gui_->CloseAllDialogs();
  // Without this second blanking the ink of the first composition would still be at (0, 0) and the
  // check below would fail.
  std::fill(Renderer().surfaces[0].pixels.begin(), Renderer().surfaces[0].pixels.end(), std::uint16_t{0});
  Services().GuiCompose();
  EXPECT_EQ(ScreenPixel(0, 0), 0);
}

TEST_F(LiveGuiTest, SelectedRowsComeFromTheLayoutsListBoxes) {
  Services().GuiLoadScript(nullptr);
  const std::string layout =
      "DialogItem Saves(100,100,500,400,none,9,0) {\r\n ListBox(0,0,100,100,100,0,110,100,SaveListBox,10,5)\r\n}\r\n";
  gui_->LoadScriptText(layout.data(), static_cast<unsigned>(layout.size()));
  ui::GuiListBoxData* box = gui_->FindListBox("SaveListBox");
  ASSERT_NE(box, nullptr);
  // The row count is the size of the selection, while the second question looks at its first entry
  // alone: {0, 4} says yes, {3} and the empty selection say no.
  const struct {
    std::vector<std::int32_t> selection;
    int rows;
    bool first_is_zero;
  } cases[] = {{{}, 0, false}, {{0}, 1, true}, {{3}, 1, false}, {{0, 4}, 2, true}};
  for (const auto& c : cases) {
    box->selection = c.selection;
    // Left in mid-iteration on purpose, so that the check for 0 shows that the calls reset it.
    box->selection_cursor = 2;
    EXPECT_EQ(Services().GuiSelectedRows("SaveListBox"), c.rows);
    EXPECT_EQ(Services().GuiFirstSelectedRowIsZero("SaveListBox"), c.first_is_zero);
    EXPECT_EQ(box->selection_cursor, 0);  // the iteration restarts
  }
  // A list box that the layout does not have counts as no rows, and a null name gives false.
  EXPECT_EQ(Services().GuiSelectedRows("LoadListBox"), 0);
  EXPECT_FALSE(Services().GuiFirstSelectedRowIsZero(nullptr));
}

TEST_F(LiveGuiTest, TheManagersHostReachesTheGame) {
  const ui::GuiManagerHost& host = ui::GetGuiManagerHost();
  ui::Input& input = *game_->input.get();
  input.mouse_x = 120;
  input.mouse_y = 80;
  input.left_button = 1;
  ui::MouseState mouse;
  ASSERT_NE(host.read_mouse, nullptr);
  host.read_mouse(mouse);
  EXPECT_EQ(mouse.x, 120);
  EXPECT_EQ(mouse.y, 80);
  EXPECT_EQ(mouse.left, 1);

  // The position is stored under the number 7 and found by the same number; after clearing, the
  // lookup reports false.
  host.store_dialog_position(30, 40, 7);
  int x = 0, y = 0;
  EXPECT_TRUE(host.find_dialog_position(7, x, y));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  host.clear_dialog_positions();
  EXPECT_FALSE(host.find_dialog_position(7, x, y));

  EXPECT_FALSE(host.sandbox());
  // The flag is changed after the host was installed, so the host must read the game's present
  // value, not one kept from then.
  game_->sandbox_mode = true;
  EXPECT_TRUE(host.sandbox());
  EXPECT_FALSE(host.world_paused());
  // The GUI's own modes; the save panel is not there yet.
  ASSERT_NE(host.make_mode, nullptr);
  // The caller owns the mode it is given, so the test deletes it.
  ui::GuiMode* none = host.make_mode(0);
  EXPECT_NE(none, nullptr);
  delete none;
  EXPECT_EQ(host.scan_save_slots, nullptr);
}

TEST_F(LiveGuiTest, AResolutionRequestChangesTheGameAndReloadsTheLayoutNextRender) {
  Frame();
  gui_->RequestResolution(1024, 768);
  // Update and render are called apart to see the state between them: the update changes the
  // renderer's and the input's size and leaves video_options_request set, and the render clears
  // it.
  api::Update(game_);
  EXPECT_EQ(Renderer().width, 1024);
  EXPECT_EQ(game_->input.get()->width, 1024);
  EXPECT_TRUE(game_->video_options_request);
  api::Render(game_);
  EXPECT_FALSE(game_->video_options_request);
  EXPECT_EQ(gui_->DialogDefinitions().size(), 2u);  // the intro's layout again
}

}  // namespace
