// A dialog of tabs, main items, images, bars and texts driven by arbitrary
// pointer positions, button states, wheel steps, frame times and slides.
// Checks: nothing crashes or reads out of bounds, and a drag never leaves
// less than 20 pixels of the dialog on the screen.
//
// Input: records of 8 bytes: x and y (16-bit little-endian, signed), the
// button state (low two bits), a wheel step (signed byte), the frame time
// (byte / 64 s; 255 a NaN, 254 an infinity) and an operation byte (low three
// bits: 0-3 mouse only, 4 select a tab, 5 start a slide, 6 invalidate, 7 hide
// and show again; the high bits pick the tab or slide type).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "game/context.h"
#include "gui/containers.h"
#include "gui/dialog.h"
#include "gui/leaves.h"
#include "gui/services.h"
#include "gui_testsupport/gui_fixtures.h"
#include "objects/object.h"

namespace {

namespace gt = vux::gui::testing;
using vux::ui::GuiWidget;

float g_seconds = 0.0f;
float FrameSeconds() { return g_seconds; }

class Value : public vux::object::Base {
 public:
  Value() : vux::object::Base("fuzz") {}
  void GetVariableText(const char*, char16_t* out) override {
    out[0] = u'4';
    out[1] = u'2';
    out[2] = 0;
  }
};

struct World {
  vux::ui::Renderer renderer;
  gt::FakeManager manager{false};
  std::unique_ptr<vux::ui::SpriteBank> bank;
  std::unique_ptr<vux::ui::BitmapFont> font;
  Value value;

  World() {
    gt::SetUpRenderer(renderer, 800, 600);
    vux::game::GetContext().renderer = &renderer;
    bank = gt::MemoryBank({{"panel", 300, 200, 1}, {"tab", 40, 16, 2}, {"icon", 24, 24, 1}});
    vux::ui::SetSpriteBank(bank.get());
    font = gt::FixedFont(6);
    vux::ui::font_text::Construct(manager.texts[0], font.get(), nullptr, renderer);
    manager.has_text[0] = true;
    manager.provider = &value;
    vux::gui::Shell shell;
    shell.frame_seconds = FrameSeconds;
    vux::gui::SetShell(shell);
    vux::gui::SetManager(&manager);
  }
};

World& Shared() {
  static World world;
  return world;
}

// The widgets of one run, owned here as the GUI manager would own them.
struct Dialog {
  std::vector<std::unique_ptr<GuiWidget>> owned;
  vux::ui::GuiDialog* dialog = nullptr;
  vux::ui::GuiTabWindow* tabs = nullptr;

  template <class W, class... Args>
  W* Make(Args&&... args) {
    auto widget = std::make_unique<W>(std::forward<Args>(args)...);
    W* raw = widget.get();
    raw->SetTooltip("TIP");
    owned.push_back(std::move(widget));
    return raw;
  }

  Dialog(bool panel) {
    dialog = Make<vux::ui::GuiDialog>("Fuzz", 200, 100, 500, 300, panel ? "panel" : "none", 1, 1);
    tabs = Make<vux::ui::GuiTabWindow>(10, 40, 290, 190);
    dialog->AddChild(tabs);
    for (int t = 0; t < 2; ++t) {
      auto* tab = Make<vux::ui::GuiTab>(10 + 45 * t, 40, 50 + 45 * t, 56, "tab");
      tab->AddChild(Make<vux::ui::GuiImage>(20, 60, 0, 0, "icon"));
      tab->AddChild(Make<vux::ui::GuiBar>(20, 90, 200, 98, 0.0f, 100.0f, "V", t + 1));
      tab->AddChild(Make<vux::ui::GuiText>(20, 110, 200, 130, u"text", 0, 0x102030u, 4u + 64u * t));
      auto* item = Make<vux::ui::GuiMainItem>(20, 140, 200, 160, t == 0 ? vux::ui::kClosedBox : vux::ui::kScrollThumb);
      item->AddChild(Make<vux::ui::GuiImage>(25, 142, 0, 0, "icon"));
      tab->AddChild(item);
      tabs->AddChild(tab);
    }
    auto* define = Make<vux::ui::GuiDefine>("group");
    define->AddChild(Make<vux::ui::GuiText>(10, 5, 100, 20, u"title", 3, 0u, 1u));
    dialog->AddChild(define);
    dialog->AddChild(Make<vux::ui::GuiMainItem>(10, 195, 290, 198, vux::ui::kSliderTrack));
    dialog->SetOrigin(0, 0);
    dialog->SetVisible(1);
  }
};

float Seconds(std::uint8_t b) {
  if (b == 255) return std::numeric_limits<float>::quiet_NaN();
  if (b == 254) return std::numeric_limits<float>::infinity();
  return static_cast<float>(b) / 64.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& world = Shared();
  Dialog d(size > 0 && (data[0] & 1) != 0);
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    const std::uint8_t* r = data + at;
    const int x = static_cast<std::int16_t>(r[0] | (r[1] << 8));
    const int y = static_cast<std::int16_t>(r[2] | (r[3] << 8));
    const int state = r[4] & 3;
    const int wheel = static_cast<std::int8_t>(r[5]);
    g_seconds = Seconds(r[6]);
    const int op = r[7] & 7;
    const int arg = r[7] >> 3;
    if (op == 4) d.dialog->SelectTab(arg - 2);
    if (op == 5) vux::gui::container::DialogStartAnimation(d.dialog, arg % 6, g_seconds, arg * 7 - 50);
    if (op == 6) d.dialog->Invalidate();
    if (op == 7) {
      d.dialog->SetVisible(0);
      d.dialog->SetVisible(1);
    }
    const bool dragging = d.dialog->dragging != 0;
    const int before[4] = {d.dialog->Left(), d.dialog->Top(), d.dialog->Right(), d.dialog->Bottom()};
    d.dialog->MouseLeft(x, y, state);
    d.dialog->MouseRight(x, y, state);
    if (wheel != 0) d.dialog->MouseWheel(x, y, wheel);
    if (dragging && state == 2) {
      if (d.dialog->Left() != before[0] && (d.dialog->Left() > 800 - 20 || d.dialog->Right() < 20)) std::abort();
      if (d.dialog->Top() != before[1] && (d.dialog->Top() > 600 - 20 || d.dialog->Bottom() < 20)) std::abort();
    }
    d.dialog->Update(g_seconds);
    world.manager.Frame(g_seconds);
    d.dialog->Draw();
    d.dialog->DrawOverlay();
  }
  return 0;
}
