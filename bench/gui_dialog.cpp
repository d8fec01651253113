// Menus redraw every open dialog each frame. One frame of a full-screen
// dialog of 60 widgets (texts, images, bars, main items and two tab pages)
// at 800 x 600: Draw and DrawOverlay after the invalidation the menus make.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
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

class Value : public vux::object::Base {
 public:
  Value() : vux::object::Base("bench") {}
  // Answers "60" with its terminator whatever name is asked for, so out needs room for three
  // units. The value lies inside the 0 to 100 range the bars are built with.
  void GetVariableText(const char*, char16_t* out) override {
    out[0] = u'6';
    out[1] = u'0';
    out[2] = 0;
  }
};

// Holds everything a frame needs and registers it through global pointers. Those have room for one
// renderer, manager and sprite bank, so two Screens must not be alive at once.
struct Screen {
  vux::ui::Renderer renderer;
  gt::FakeManager manager{false};
  std::unique_ptr<vux::ui::SpriteBank> bank;
  std::unique_ptr<vux::ui::BitmapFont> font;
  Value value;
  // Owns the whole tree as a flat list; parents are handed raw pointers through AddChild.
  std::vector<std::unique_ptr<GuiWidget>> owned;
  vux::ui::GuiDialog* dialog = nullptr;
  int widgets = 0;

  template <class W, class... Args>
  W* Make(Args&&... args) {
    // When the vector grows it moves the unique_ptrs, not the widgets, so pointers returned
    // earlier stay valid.
    owned.push_back(std::make_unique<W>(std::forward<Args>(args)...));
    ++widgets;
    return static_cast<W*>(owned.back().get());
  }

  Screen() {
    // Renderer, sprite bank, fonts and manager are all in place before the first widget is made.
    gt::SetUpRenderer(renderer, 800, 600);
    vux::game::GetContext().renderer = &renderer;
    bank = gt::MemoryBank({{"icon", 32, 32, 1}, {"tab", 80, 20, 2}});
    vux::ui::SetSpriteBank(bank.get());
    font = gt::FixedFont(7, 12);
    // Both text slots are built on the same fixed-size font, which must outlive them.
    for (int slot = 0; slot < 2; ++slot) {
      vux::ui::font_text::Construct(manager.texts[slot], font.get(), nullptr, renderer);
      manager.has_text[slot] = true;
    }
    manager.provider = &value;
    vux::gui::SetManager(&manager);
    dialog = Make<vux::ui::GuiDialog>("Menu", 0, 0, 800, 600, "none", 1, 0);
    // 20 widgets on the dialog itself.
    for (int i = 0; i < 8; ++i)
      dialog->AddChild(Make<vux::ui::GuiText>(20, 20 + 30 * i, 380, 44 + 30 * i, u"Beach resort menu entry", i % 2,
                                              0xFFFFFFu, 4u));
    // Three icons to a row: i = 4 lands at x 480, y 70.
    for (int i = 0; i < 6; ++i)
      dialog->AddChild(Make<vux::ui::GuiImage>(420 + 60 * (i % 3), 20 + 50 * (i / 3), 0, 0, "icon"));
    for (int i = 0; i < 4; ++i)
      dialog->AddChild(Make<vux::ui::GuiBar>(420, 140 + 20 * i, 760, 152 + 20 * i, 0.0f, 100.0f, "V", i % 3));
    // With the 8 texts, 6 images and 4 bars, this item and the tab window bring the dialog's own
    // children to 20.
    dialog->AddChild(Make<vux::ui::GuiMainItem>(20, 270, 780, 290, vux::ui::kClosedBox));
    auto* tabs = Make<vux::ui::GuiTabWindow>(20, 300, 780, 580);
    dialog->AddChild(tabs);
    // Two pages of 19 and 19 widgets with their tabs: 60 in all.
    for (int t = 0; t < 2; ++t) {
      // A tab counts as a widget beside its 19 children, so two pages add 40 to the 20 above. The
      // tabs span x 20 to 100 and 110 to 190, the 80 x 20 size of the "tab" sprite.
      auto* tab = Make<vux::ui::GuiTab>(20 + 90 * t, 300, 100 + 90 * t, 320, "tab");
      for (int i = 0; i < 8; ++i)
        tab->AddChild(Make<vux::ui::GuiText>(30, 330 + 28 * i, 380, 352 + 28 * i, u"Guests: happiness and cash", 0,
                                             0x102030u, 2u));
      for (int i = 0; i < 6; ++i)
        tab->AddChild(Make<vux::ui::GuiImage>(400 + 50 * (i % 3), 330 + 50 * (i / 3), 0, 0, "icon"));
      for (int i = 0; i < 4; ++i)
        tab->AddChild(Make<vux::ui::GuiBar>(400, 450 + 22 * i, 760, 464 + 22 * i, 0.0f, 100.0f, "V", 1 + i % 2));
      tab->AddChild(Make<vux::ui::GuiMainItem>(400, 545, 760, 548, vux::ui::kSliderTrack));
      tabs->AddChild(tab);
    }
    dialog->SetVisible(1);
  }
  ~Screen() {
    // Widgets go first, while the services they were built with are still registered. The globals
    // are then cleared before the members they point to are destroyed, which happens after this
    // body.
    owned.clear();
    vux::gui::SetManager(nullptr);
    vux::ui::SetSpriteBank(nullptr);
    vux::game::GetContext().renderer = nullptr;
  }
};

void BM_GuiDialogMenuFrame(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    screen.dialog->Draw();
    screen.dialog->DrawOverlay();
    // Prepares the next iteration, so each frame after the first is drawn on an invalidated
    // dialog. Its cost is part of the measured time.
    screen.dialog->Invalidate();
  }
  // Make also counted the dialog itself, so 61 less one gives the 60 widgets on it.
  state.counters["widgets"] = screen.widgets - 1;
}
BENCHMARK(BM_GuiDialogMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
