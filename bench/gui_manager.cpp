// The GUI manager's two per-screen costs: loading a layout of 1,500 widgets
// (state and resolution changes load within a frame) and one frame of
// Update + DrawSurfaces with five dialogs open, in game (dialogs redrawn when
// invalidated) and in the menus (redrawn every frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/context.h"
#include "gui/manager.h"
#include "objects/object.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui_testsupport/manager_fixtures.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"

namespace {

namespace gt = vux::gui::testing;

// The host's world_exists callback reads this at each call, so setting it switches the manager
// between in game and the menus. Every benchmark in the process shares it.
bool g_world = true;

// 30 dialogs of 50 widgets (texts, images, buttons, bars, variables), two
// fonts and a bar of 20 buttons: 1,500 widgets and more.
std::string Layout() {
  std::string text = "Font(small)\r\nFont(large)\r\nMainItem {\r\n";
  for (int i = 0; i < 20; ++i) {
    text += " Button(" + std::to_string(i * 30) + ",510," + std::to_string(i * 30 + 28) + ",540,b,T,Act,None, TIP)\r\n";
  }
  text += "}\r\n";
  for (int d = 0; d < 30; ++d) {
    // The names run from D0 to D29, and the number after "none" is one higher, 1 to 30.
    // BM_FrameWithFiveDialogs opens dialogs by these names, so the two must stay in step.
    text += "DialogItem D" + std::to_string(d) + "(100,50,700,550,none," + std::to_string(d + 1) + ",1) {\r\n";
    for (int w = 0; w < 10; ++w) {
      // Each row is 20 high and starts 40 below the last: w = 0 spans 40 to 60 and w = 9 spans 400
      // to 420.
      const std::string y = std::to_string(40 + w * 40), y2 = std::to_string(60 + w * 40);
      text += " Text(10," + y + ",200," + y2 + ",T,0,255,2)\r\n";
      text += " Image(210," + y + ",230," + y2 + ",pic, TIP)\r\n";
      text += " Button(240," + y + ",300," + y2 + ",b,T,Act,None)\r\n";
      text += " Bar(310," + y + ",400," + y2 + ",0,100,v,1)\r\n";
      text += " Variable(410," + y + ",590," + y2 + ",v,1,255,2)\r\n";
    }
    text += "}\r\n";
  }
  return text;
}

// Answers every variable key with "42", so no game lookup enters the frame times. The caller's
// buffer needs room for three char16_t, the terminator included.
class Value : public vux::object::Base {
 public:
  Value() : vux::object::Base("bench") {}
  void GetVariableText(const char*, char16_t* out) override {
    out[0] = u'4';
    out[1] = u'2';
    out[2] = 0;
  }
};

// Sets the renderer, sprite bank and host before it constructs the manager. The text keys and
// sprite names given here are the ones Layout writes, so a new name there needs an entry here too.
struct Screen {
  Screen() : texts({"T", "TIP"}) {
    gt::SetUpRenderer(renderer, 64, 64);
    vux::game::GetContext().renderer = &renderer;
    bank = gt::MemoryBank({{"pic", 20, 20, 1}, {"b", 60, 20, 4}});
    vux::ui::SetSpriteBank(bank.get());
    gt::BindStandIns();
    vux::ui::GuiManagerHost host;
    host.world_exists = [] { return g_world; };
    vux::ui::SetGuiManagerHost(host);
    manager = std::make_unique<vux::ui::GuiManager>();
    layout = Layout();
  }
  ~Screen() {
    // Reset by hand because value and layout are declared after manager: left to member
    // destruction, they would go before it, and the globals below would already be cleared.
    manager.reset();
    vux::ui::SetGuiManagerHost({});
    gt::UnbindStandIns();
    vux::ui::SetSpriteBank(nullptr);
    vux::game::GetContext().renderer = nullptr;
  }
  void Load() { manager->LoadScriptText(layout.data(), static_cast<unsigned>(layout.size())); }

  gt::ScratchTexts texts;
  vux::ui::Renderer renderer;
  std::unique_ptr<vux::ui::SpriteBank> bank;
  std::unique_ptr<vux::ui::GuiManager> manager;
  std::string layout;
  Value value;
};

void BM_LoadScript1500Widgets(benchmark::State& state) {
  Screen screen;
  // Only the first iteration loads into a fresh manager; later ones load over the layout of the
  // one before.
  for (auto _ : state) screen.Load();
  state.counters["widgets"] = static_cast<double>(screen.manager->Widgets().size());
}
BENCHMARK(BM_LoadScript1500Widgets)->Unit(benchmark::kMillisecond);

void BM_FrameWithFiveDialogs(benchmark::State& state) {
  // Set before Screen, so that construction, loading and ShowDialog already run under the chosen
  // state.
  g_world = state.range(0) != 0;
  Screen screen;
  screen.Load();
  // Opens D0, D3, D6, D9 and D12, all with the same value object.
  for (int d = 0; d < 5; ++d) screen.manager->ShowDialog(("D" + std::to_string(d * 3)).c_str(), &screen.value, false);
  screen.manager->Update(0.02f);
  screen.manager->SetMode(vux::ui::kModeDefault);
  for (auto _ : state) {
    screen.manager->Update(0.02f);
    screen.manager->DrawSurfaces();
  }
  // Restored so that a benchmark run after the menu case finds a world again.
  g_world = true;
}
BENCHMARK(BM_FrameWithFiveDialogs)->Arg(1)->Arg(0)->ArgName("world")->Unit(benchmark::kMicrosecond);

}  // namespace
