// Fuzzes the harness's GUI families and probe on the demo's in-game screen:
// fuzzed command words and arguments (dialog names, selectors, tooltip keys,
// numbers and raw bytes) through "gui-canvas-check", the control commands
// and "gui-dump", fuzzed probe names through the "gui-" reader, and fuzzed
// tooltips on the widgets. Nothing may fault, and every dump must be JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/families.h"
#include "automation_testsupport/demo_gui_screen.h"
#include "base/log.h"
#include "gui/manager.h"
#include "gui/widget.h"
#include "automation/gui_checks.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr const char* kNames[] = {"gui-canvas-check", "gui-close-all", "gui-state", "gui-open",  "gui-close",
                                  "gui-animate",      "gui-move",      "gui-dump",  "gui-other", "gui-",
                                  // The presenter family: without a game window every one refuses or
                                  // pushes into SDL's (not started) queue.
                                  "sdl-key", "posted-key", "posted-mouse-burst", "sdl-relative-motion",
                                  "relative-motion", "move-client", "input-focus", "window-size", "window-place",
                                  "sdl-verify", "keyboard-contract", "sdl-mouse-contract",
                                  "input-object-contract"};
constexpr const char* kWords[] = {
    "BuildPanel", "buildpanel", "Options", "CancelBuildMode", "ProgressPanel", "Pixels", "Row", "NoSuchDialog", "modal",
    "Modal", "tip", "TIP", "BP_PLACE_TIP", "Button", "CheckBox", "ComboBox", "Define", "Dialog", "ScrollBar", "Slider",
    "Table", "TabWindow", "Tab", "Image", "MainItem", "Text", "Variable", "VariableImage", "Column", "TGA", "ImageList",
    "Bar", "NumberAdjust", "RadioGroup", "RadioButton", "ListBox", "-1", "0", "1", "2", "5", "-2147483649",
    "99999999999", "1e39", "nan", "-0.5", "inf", "0x5", "", "0x40", "511", "512", "center", "max", "65", "112"};
constexpr const char* kProbes[] = {"gui-entries", "gui-open-dialogs", "gui-animating", "gui-hash", "gui-mode",
                                   "gui-mode-requested", "gui-selection", "gui-photos-composed",
                                   "gui-camera-photos", "gui-context-", "key-", "sdl-active", "mouse-x",
                                   "window-width", "camera-speed", "flag-input-windowed", "display-scale"};

vux::test::testing::DemoGuiScreen& Screen() {
  static auto* screen = [] {
    vux::log::SetTap([](const char*) {});
    auto* made = new vux::test::testing::DemoGuiScreen;
    // The dump's file is written (and synced) at every "gui-dump": in memory.
    vux::testsupport::PreferMemoryTempDirectory();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vux_fuzz_gui_commands";
    std::filesystem::create_directories(dir);
    vux::test::InitGuiDump(dir.u16string() + u"/");
    return made;
  }();
  return *screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::ui::GuiManager& gui = Screen().manager();
  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  // A raw word: the next bytes up to a zero byte, at most 40.
  auto raw = [&]() {
    std::string word;
    while (at < size && data[at] != 0 && word.size() < 40) word.push_back(static_cast<char>(data[at++]));
    if (at < size) ++at;
    return word;
  };
  for (int step = 0; step < 24 && at < size; ++step) {
    const std::uint8_t pick = next();
    if (pick >= 240) {  // a fuzzed tooltip on one of the loaded widgets
      const std::vector<vux::ui::GuiWidget*>& widgets = gui.Widgets();
      const std::uint8_t which = next();
      if (!widgets.empty()) widgets[which % widgets.size()]->tooltip = raw();
      continue;
    }
    const std::string name = pick >= 230 ? raw() : kNames[pick % std::size(kNames)];
    // Long (a canvas check; a whole dump, built and written): only now and then.
    if ((name == "gui-canvas-check" || name == "gui-dump") && (pick & 0xF0) != 0) continue;
    std::vector<std::string> args;
    const int count = next() % 6;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t b = next();
      args.push_back(b >= 200 ? raw() : kWords[b % std::size(kWords)]);
    }
    vux::test::ExecuteGuiCaptureCommand(name, args) || vux::test::ExecuteGuiControlCommand(name, args) ||
        vux::test::ExecuteGuiDumpCommand(name, args) || vux::test::ExecutePresenterCommand(name, args);
    const std::uint8_t p = next();
    std::string probe = kProbes[p % std::size(kProbes)];
    if (probe == "gui-context-" || probe == "key-")
      probe += p >= 128 ? raw() : std::to_string(static_cast<int>(p % 16) - 2);
    double value = 0;
    // "gui-hash" hashes the whole dump: as rare as the dump itself.
    if (probe == "gui-hash" && (p & 0xF0) != 0) continue;
    vux::test::ReadGuiProbe(probe, value) || vux::test::ReadPresenterProbe(probe, value);
    if (next() % 4 == 0) gui.UpdateDialogs(0.05f);
  }
  // The whole dump (every widget, each checked readable by a system call,
  // then the JSON parsed back) is slow under the sanitizers: only for an
  // input ending in a byte of 1 mod 16.
  if (size > 0 && (data[size - 1] & 15) == 1) {
    std::string document;
    std::size_t widgets = 0, flat = 0;
    if (vux::test::BuildGuiDump(gui, document, widgets, flat) && !nlohmann::json::accept(document)) std::abort();
  }
  return 0;
}
