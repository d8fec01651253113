#pragma once
// A GUI manager loaded with one of the demo's layouts (the in-game screen by
// default) on an 800 x 600 test renderer, an in-memory sprite bank of the
// layouts' pictures, a text table whose every demo key reads as itself,
// fixed-advance fonts and the game's own tables, reachable
// by the harness as the running game's manager (the game links answer a game
// and this manager). For the GUI checks' tests, fuzz target and benchmark.
// One at a time; main thread only.
#include <memory>
#include <string>

#include "gui/manager.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"

namespace vux::gui::testing {
class ScratchTexts;
}

namespace vux::test::testing {

class DemoGuiScreen {
 public:
  // `file`: a layout of the demo's "Data/Script/GUI" files.
  explicit DemoGuiScreen(const std::string& file = "GUI.mvx");
  ~DemoGuiScreen();
  DemoGuiScreen(const DemoGuiScreen&) = delete;
  DemoGuiScreen& operator=(const DemoGuiScreen&) = delete;

  ui::GuiManager& manager() { return *manager_; }
  ui::Renderer& renderer() { return renderer_; }
  ui::SpriteBank& bank() { return *bank_; }

 private:
  ui::Renderer renderer_;
  std::unique_ptr<gui::testing::ScratchTexts> texts_;
  std::unique_ptr<ui::SpriteBank> bank_;
  std::unique_ptr<ui::GuiManager> manager_;
};

}  // namespace vux::test::testing
