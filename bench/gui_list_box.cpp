// The message ticker refills its list box every frame: one frame clears the
// rows, adds 256 text rows with a row button each and draws the list box
// (six rows shown as in the ticker, scroll bar and selection band included) at 800 x 600.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/context.h"
#include "gui/list_box.h"
#include "gui/services.h"
#include "gui_testsupport/gui_fixtures.h"

namespace {

namespace gt = vux::gui::testing;
namespace lb = vux::gui::listbox;

struct Screen {
  vux::ui::Renderer renderer;
  gt::FakeManager manager{false};
  std::unique_ptr<vux::ui::SpriteBank> bank;
  std::unique_ptr<vux::ui::BitmapFont> font;
  std::unique_ptr<vux::ui::GuiListBox> box;

  Screen() {
    gt::SetUpRenderer(renderer, 800, 600);
    vux::game::GetContext().renderer = &renderer;
    bank = gt::MemoryBank({{"UI3_scrollbar_up", 14, 14, 1}, {"UI3_scrollbar_down", 14, 14, 1}, {"ticker_go", 12, 12, 4}});
    vux::ui::SetSpriteBank(bank.get());
    font = gt::FixedFont(7, 8);
    vux::ui::font_text::Construct(manager.texts[0], font.get(), nullptr, renderer);
    manager.has_text[0] = true;
    vux::gui::SetManager(&manager);
    box = std::make_unique<vux::ui::GuiListBox>(20, 500, 760, 548, 762, 500, 776, 548, "TickerListBox800", 8, 6);
    box->SetVisible(1);
    box->selectable = false;
  }
  ~Screen() {
    box.reset();
    vux::gui::SetManager(nullptr);
    vux::ui::SetSpriteBank(nullptr);
    vux::game::GetContext().renderer = nullptr;
  }
};

void BM_GuiListBoxTickerRefill(benchmark::State& state) {
  Screen screen;
  const std::u16string text = u"A guest drowned at the beach near the lifeguard tower, 12:45";
  lb::Box* box = screen.box.get();
  for (auto _ : state) {
    lb::ClearRows(box);
    for (int row = 0; row < 256; ++row) {
      lb::AddText(box, row, 0, 700, 0, 2, 0, 0xFFFFFFu, text.c_str(), 1);
      lb::SetRowButton(box, row, 710, "ticker_go", row);
    }
    lb::EnsureRowVisible(box, 255);
    box->selection = {250};
    box->Draw();
    box->DrawOverlay();
  }
  state.counters["rows"] = 256;
}
BENCHMARK(BM_GuiListBoxTickerRefill)->Unit(benchmark::kMicrosecond);

}  // namespace
