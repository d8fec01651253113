// Arbitrary text as a layout script: every fault ends in the fatal hooks
// (here an exception), nothing else; the next LoadScript frees what the
// failed one left behind.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/context.h"
#include "gui/manager.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui_testsupport/manager_fixtures.h"
#include "render/renderer.h"

namespace {

struct Harness {
  Harness() : texts({"T", "TIP"}) {
    vux::gui::testing::SetUpRenderer(renderer, 64, 64);
    renderer.draw_to_surface = 0;
    vux::game::GetContext().renderer = &renderer;
    vux::gui::testing::BindStandIns();
    vux::gui::testing::ThrowScriptFaults();
    manager = std::make_unique<vux::ui::GuiManager>();
  }
  vux::gui::testing::ScratchTexts texts;
  vux::ui::Renderer renderer;
  std::unique_ptr<vux::ui::GuiManager> manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  // The first byte picks the screen width: the main items depend on it.
  static const int kWidths[] = {800, 640, 700, 1024};
  harness.renderer.width = size > 0 ? kWidths[data[0] % 4] : 800;
  const char* text = size > 0 ? reinterpret_cast<const char*>(data + 1) : "";
  const unsigned length = size > 0 ? static_cast<unsigned>(size - 1) : 0u;
  try {
    harness.manager->LoadScriptText(text, length);
    harness.manager->ShowDialog("A", nullptr, false);
    harness.manager->Update(0.02f);
    harness.manager->DrawSurfaces();
  } catch (const vux::gui::testing::ScriptFault&) {
  }
  try {
    harness.manager->LoadScript(nullptr);
  } catch (const vux::gui::testing::ScriptFault&) {
  }
  return 0;
}
