#include "automation_testsupport/demo_gui_screen.h"

#include <stdexcept>
#include <vector>

#include "automation/game_links.h"
#include "convert_testsupport/fixture_demo_gui.h"
#include "game/context.h"
#include "gui/gui_script.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui_testsupport/manager_fixtures.h"

namespace vux::test::testing {
namespace {

namespace gt = vux::gui::testing;

// The gui_manager link captures nothing and so reads the current screen's manager from here.
ui::GuiManager* g_manager = nullptr;

// The harness only asks whether a game runs; it never reads this record.
game::Game* StandInGame() {
  // Only the address matters: it is not null and stays valid for the whole run.
  static char record;
  return reinterpret_cast<game::Game*>(&record);
}

std::vector<gt::SpriteSize> LayoutSprites() {
  const testsupport::DemoGui& gui = testsupport::DemoGuiLayouts();
  std::vector<gt::SpriteSize> sprites{{"UI3_STARS", 60, 12, 4}, {"frame", 200, 8, 1}};
  for (const testsupport::DemoGuiSprite& panel : gui.panels) sprites.push_back({panel.name, panel.width, panel.height, 1});
  for (const testsupport::DemoGuiControl& control : testsupport::DemoGuiControls()) {
    sprites.push_back({control.name, control.width, control.height, 4});
  }
  return sprites;
}

std::vector<std::string> TextKeys() {
  std::vector<std::string> keys;
  for (const auto& [key, text] : testsupport::DemoTexts("en")) keys.push_back(key);
  return keys;
}

const std::string& LayoutText(const std::string& file) {
  for (const testsupport::DemoGuiFile& layout : testsupport::DemoGuiLayouts().files) {
    if (layout.name == file) return layout.text;
  }
  // An unknown name throws, so a misspelt layout stops the test instead of giving an empty screen.
  throw std::invalid_argument("no demo layout " + file);
}

}  // namespace

DemoGuiScreen::DemoGuiScreen(const std::string& file) {
  gt::SetUpRenderer(renderer_, 800, 600, true);
  game::GetContext().renderer = &renderer_;
  texts_ = std::make_unique<gt::ScratchTexts>(TextKeys());
  bank_ = gt::MemoryBank(LayoutSprites());
  ui::SetSpriteBank(bank_.get());
  gt::BindStandIns();
  gui_script::SetTableFactory(gui_script::GameTableFactory());
  manager_ = std::make_unique<ui::GuiManager>();
  const std::string& text = LayoutText(file);
  manager_->LoadScriptText(text.data(), static_cast<unsigned>(text.size()));
  g_manager = manager_.get();
  GameLinks links;
  links.game = StandInGame;
  links.gui_manager = [] { return g_manager; };
  SetGameLinks(links);
}

DemoGuiScreen::~DemoGuiScreen() {
  SetGameLinks({});
  g_manager = nullptr;
  // The manager goes while the bank, texts and renderer it was loaded with still exist.
  manager_.reset();
  gt::UnbindStandIns();
  ui::SetSpriteBank(nullptr);
  texts_.reset();
  game::GetContext().renderer = nullptr;
}

}  // namespace vux::test::testing
