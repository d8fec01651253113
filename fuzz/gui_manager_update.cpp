// The manager's frame under arbitrary input while dialogs open, close and
// rise: each step of the input is one call (open, close by name, id or
// provider, Escape, a frame with a mouse state, drawing, a context value, a
// message, a mode), on a layout with nested containers in every dialog.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/context.h"
#include "gui/manager.h"
#include "objects/object.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui_testsupport/manager_fixtures.h"
#include "render/renderer.h"
#include "testsupport/fuzz_input.h"

namespace {

// Drives one long-lived GUI manager through up to 256 calls chosen by the input; no result is
// checked, so only a crash or a sanitizer report counts. Each step reads an op byte and an arg
// byte: the op selects the call, while arg supplies name, provider and flags at once. Harness
// builds renderer, context, host and manager once and loads this layout. As the manager outlives
// each input, every run ends by closing the dialogs and dropping the message.
constexpr const char* kLayout =
    "Font(a)\r\nMainItem {\r\n Button(R100,60,60,20,b,T,Act,None)\r\n TickerText(10,500,300,520)\r\n}\r\n"
    "DialogItem A(0,0,200,200,none,1,1) {\r\n Button(10,40,60,60,b,T,Act,None)\r\n"
    " TabWindow(0,0,200,200,2) {\r\n  <TAB(0,0,50,20,t)> {\r\n   Text(10,30,90,40,T,0,0,0)\r\n  }\r\n"
    "  <TAB(50,0,100,20,t)> {\r\n   Slider(10,30,90,40,v,0,10,1))\r\n  }\r\n }\r\n}\r\n"
    "DialogItem B(100,100,300,300,none,2,1) {\r\n Text(0,0,100,10,T,0,0,0)\r\n}\r\n"
    "DialogItem C(400,0,500,100,none,1,0) {\r\n Image(0,0,10,10,pic)\r\n}\r\n"
    "DialogItem D(300,300,790,590,clear,3,1) {\r\n Define Row\r\n{\r\n Text(0,0,10,10,T,0,0,0)\r\n}\r\n Row\r\n}\r\n"
    "DialogItem E(0,400,100,500,none,4,0) {\r\n}\r\n";
// "Missing" names no dialog of the layout, so calls by name also meet a failing lookup. The index
// is arg % 6, so that 6 must follow the length.
const char* const kNames[] = {"A", "B", "C", "D", "E", "Missing"};

// A world object whose every variable reads "1".
class Provider : public vux::object::Base {
 public:
  Provider() : vux::object::Base("fuzz") {}
  // Ignores which variable is asked for; out needs room for two code units.
  void GetVariableText(const char*, char16_t* out) override {
    out[0] = u'1';
    out[1] = 0;
  }
};

struct Harness {
  Harness() : texts({"T", "TIP"}) {
    vux::gui::testing::SetUpRenderer(renderer, 64, 64);
    vux::game::GetContext().renderer = &renderer;
    vux::gui::testing::BindStandIns();
    vux::ui::GuiManagerHost host;
    host.read_mouse = [](vux::ui::MouseState& state) { state = mouse; };
    vux::ui::SetGuiManagerHost(host);
    manager = std::make_unique<vux::ui::GuiManager>();
    manager->LoadScriptText(kLayout, static_cast<unsigned>(std::string(kLayout).size()));
    manager->SetTickerBounds(10, 500, 300, 520);
  }
  // Static because the read_mouse lambda captures nothing and cannot reach a member of one
  // harness.
  static inline vux::ui::MouseState mouse;
  vux::gui::testing::ScratchTexts texts;
  vux::ui::Renderer renderer;
  std::unique_ptr<vux::ui::GuiManager> manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  vux::ui::GuiManager& gui = *harness.manager;
  vux::testsupport::FuzzInput in(data, size);
  static Provider providers[3];
  for (int step = 0; step < 256 && in.More(); ++step) {
    const std::uint8_t op = in.Take<std::uint8_t>();
    const std::uint8_t arg = in.Take<std::uint8_t>();
    const char* name = kNames[arg % 6];
    // With bits 4 and 5 clear there is no provider; otherwise the high nibble picks one. 0x10
    // gives providers[1], and 0x95 gives providers[0] (9 % 3) with the name "Missing" (149 % 6)
    // and bit 0x80 set.
    void* provider = (arg & 0x30) == 0 ? nullptr : &providers[(arg >> 4) % 3];
    switch (op % 14) {
      case 0:
        gui.ShowDialog(name, provider, (arg & 0x80) != 0);
        break;
      case 1:
        gui.CloseDialogByName(name);
        break;
      case 2:
        gui.CloseDialogById(arg % 7);
        break;
      case 3:
        gui.CloseDialogByProvider(provider);
        break;
      case 4:
        gui.CloseFirstDialog();
        break;
      case 5:
        // Stored before Update so that read_mouse hands out this state; the braces fix the order
        // in which the bytes are read.
        Harness::mouse = {in.Take<std::int16_t>(), in.Take<std::int16_t>(), in.Take<std::int8_t>(), arg % 4,
                          (arg >> 2) % 4};
        gui.Update(static_cast<float>(arg) / 256.0f);
        break;
      case 6:
        gui.DrawSurfaces();
        break;
      case 7:
        // The index runs from -1 to 14, so one below zero is tried too.
        gui.SetContext(arg % 16 - 1, in.Take<std::int8_t>());
        break;
      case 8:
        gui.ShowMessage(u"Fuzz", arg % 4);
        break;
      case 9:
        gui.UpdateTickerAnimation(static_cast<float>(arg) / 64.0f);
        break;
      case 10:
        gui.SetMode(arg % 12);
        break;
      case 11:
        gui.ToggleDialog(name, provider, false);
        break;
      case 12:
        gui.AnimateDialog(name, arg % 5, 0.5f, arg);
        break;
      case 13:
        gui.RefreshAllDialogs();
        break;
    }
  }
  // Back to a known state: every dialog closed and freed.
  gui.CloseAllDialogs();
  gui.Update(0.0f);
  gui.DropMessage();
  return 0;
}
