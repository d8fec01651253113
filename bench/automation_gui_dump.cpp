// The GUI dump of the demo's in-world screen with every dialog open: the
// whole widget tree read through the safe readers (every pointer's range
// probed before it is followed, every text copied under a limit) and written
// as one line of JSON in memory. Target at most 25 ms on one core.
#include <benchmark/benchmark.h>

#include <string>

#include "automation/gui_checks.h"
#include "automation_testsupport/demo_gui_screen.h"
#include "base/log.h"
#include "gui/dialog.h"
#include "gui/manager.h"

namespace {

void BM_GuiDumpInWorld(benchmark::State& state) {
  vux::log::SetTap([](const char*) {});
  vux::test::testing::DemoGuiScreen screen;
  vux::ui::GuiManager& gui = screen.manager();
  for (vux::ui::GuiWidget* widget : gui.DialogDefinitions()) {
    gui.ShowDialog(static_cast<vux::ui::GuiDialog*>(widget)->name.c_str(), nullptr, false);
  }
  std::string document;
  std::size_t widgets = 0, flat = 0;
  for (auto _ : state) {
    document.clear();
    if (!vux::test::BuildGuiDump(gui, document, widgets, flat)) state.SkipWithError("the dump failed");
    benchmark::DoNotOptimize(document.data());
  }
  state.counters["widgets"] = static_cast<double>(widgets);
  state.counters["bytes"] = static_cast<double>(document.size());
  state.counters["open"] = static_cast<double>(gui.Ring().size());
  vux::log::SetTap(nullptr);
}
BENCHMARK(BM_GuiDumpInWorld)->Unit(benchmark::kMillisecond);

}  // namespace
