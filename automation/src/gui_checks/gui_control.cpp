// The GUI control commands (open, close, animate and point at dialogs by
// name, report the open dialogs) and the "gui-" probe reader. Every read of
// GUI memory goes through the safe readers.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "automation/families.h"
#include "base/ascii.h"
#include "base/log.h"
#include "gui/dialog.h"
#include "gui/gui_modes_tools.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui_checks/safe_readers.h"
#include "harness/arguments.h"
#include "platform/input.h"
#include "render/map_math.h"

namespace vux::test {
namespace {

// Carries out the GUI commands by name and answers the numeric probes, both through the one GUI
// manager. A command is first matched against the known names; those about one dialog then look it
// up among the loaded definitions, and gui-move goes on to search that dialog's widget tree. The
// state command and the probes share one scan of the open-dialogs ring, so their counts and hash
// are made the same way. Failures of commands go to the log, while a probe that cannot be read
// returns false.
constexpr std::uint32_t kFnvBasis = 2166136261u;
constexpr std::size_t kDialogNameLimit = 128;
constexpr std::size_t kTooltipLimit = 256;
// A strip with more photos than this is taken as unreadable, not counted.
constexpr std::size_t kMaxCameraPhotos = 1000;
constexpr const char* kSelectorUsage = "selector must be `<Class> <n>` or `tip <KEY>`";

struct SelectorClass {
  const char* name;
  std::int32_t kind;
};
// The numbers are compared with the kind of a widget and must stay equal to it. The array size
// goes with the list: dropping an entry but not lowering the size would leave one with a null name
// at the end.
constexpr std::array<SelectorClass, 23> kWidgetSelectorClasses = {{
    {"Button", 0},      {"CheckBox", 1},  {"ComboBox", 2},      {"Define", 3},       {"Dialog", 4},
    {"ScrollBar", 5},   {"Slider", 6},    {"Table", 7},         {"TabWindow", 8},    {"Tab", 9},
    {"Image", 10},      {"MainItem", 11}, {"Text", 12},         {"Variable", 13},    {"VariableImage", 14},
    {"Column", 15},     {"TGA", 16},      {"ImageList", 17},    {"Bar", 18},         {"NumberAdjust", 19},
    {"RadioGroup", 20}, {"RadioButton", 21}, {"ListBox", 22},
}};

struct GuiDialogSummary {
  std::int32_t entries = 0;
  std::int32_t open = 0;
  std::int32_t animating = 0;
  std::uint32_t hash = kFnvBasis;
};

// Feeds the value low byte first, whatever the byte order of the machine: 1 goes in as 01 00 00
// 00.
void HashInt(std::uint32_t& hash, std::int32_t value) {
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                 static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  hash = map_blocks::Fnv1a(hash, bytes, sizeof(bytes));
}

// The engine's manager keeps no selection value of its own: it reads 0.
constexpr std::int32_t kSelection = 0;

// One unreadable entry makes the whole scan fail, and the summary may then be partly filled, so it
// is to be used only after true.
bool ScanOpenDialogs(const ui::GuiManager& manager, GuiDialogSummary& summary) {
  std::vector<ui::GuiManagerDialogEntry> ring;
  std::string reason;
  if (!gui::RingEntries(manager, ring, reason)) return false;
  summary = GuiDialogSummary{};
  for (const ui::GuiManagerDialogEntry& entry : ring) {
    const ui::GuiWidget* dialog = entry.dialog;
    std::string name;
    if (!gui::WidgetReadable(dialog) || dialog->kind != ui::kGuiDialog ||
        !gui::SafeString(gui::DialogNameOf(*dialog), kDialogNameLimit, name)) {
      return false;
    }
    ++summary.entries;
    // Entries in another state still count in `entries` and still enter the hash.
    if (entry.state == 1) ++summary.open;
    if (entry.dialog->animating != 0) ++summary.animating;
    // The closing zero is hashed as well, which marks where the name ends and the state begins.
    summary.hash = map_blocks::Fnv1a(summary.hash, name.c_str(), name.size() + 1);
    HashInt(summary.hash, entry.state);
    // Only whether there is a provider is hashed; its address could differ between two equal runs.
    const std::uint8_t provided = entry.provider != nullptr ? 1 : 0;
    summary.hash = map_blocks::Fnv1a(summary.hash, &provided, 1);
  }
  // The modes and context slots come after the entries, so the hash follows them even when no
  // dialog is open.
  HashInt(summary.hash, manager.CurrentMode());
  HashInt(summary.hash, manager.RequestedMode());
  HashInt(summary.hash, kSelection);
  for (int slot = 0; slot < ui::GuiManager::kContextSlots; ++slot) HashInt(summary.hash, manager.Context(slot));
  return true;
}

// Gives the first dialog whose name matches without regard to case. One whose name cannot be read
// is passed over, unlike in ScanOpenDialogs.
const ui::GuiWidget* FindLoadedDialog(const ui::GuiManager& manager, const std::string& wanted) {
  std::vector<const ui::GuiWidget*> dialogs;
  gui::ChainWidgets(&manager.DialogDefinitions(), dialogs);  // what could be read is searched
  for (const ui::GuiWidget* dialog : dialogs) {
    std::string name;
    if (gui::SafeString(gui::DialogNameOf(*dialog), kDialogNameLimit, name) && ascii::EqualsNoCase(name, wanted)) {
      return dialog;
    }
  }
  return nullptr;
}

// Depth first, parents before children, from the dialog itself; each widget
// once. False when the children of a visited widget cannot be read.
template <class Match>
const ui::GuiWidget* SearchWidgets(const ui::GuiWidget* dialog, Match match) {
  std::vector<const ui::GuiWidget*> stack{dialog};
  std::set<const ui::GuiWidget*> visited;
  while (!stack.empty()) {
    const ui::GuiWidget* widget = stack.back();
    stack.pop_back();
    // A widget reached twice is skipped, so a loop in the child links cannot keep the search
    // going.
    if (!visited.insert(widget).second) continue;
    if (match(*widget)) return widget;
    gui::Children children;
    // Here the search ends with null, which the caller cannot tell from no match.
    if (!gui::CollectChildren(*widget, children)) return nullptr;
    // Pushed in reverse so that the first child is popped first. With children A and B, A and what
    // lies below it are visited before B.
    for (auto child = children.children.rbegin(); child != children.children.rend(); ++child) stack.push_back(*child);
  }
  return nullptr;
}

// Takes exactly two tokens and sets `error` whenever it returns null. The word "tip" and the class
// names ignore case, but the tooltip key must match exactly.
const ui::GuiWidget* ResolveWidgetSelector(const ui::GuiWidget* dialog, const std::vector<std::string>& tokens,
                                           std::string& error) {
  if (tokens.size() != 2) {
    error = kSelectorUsage;
    return nullptr;
  }
  if (ascii::EqualsNoCase(tokens[0], "tip")) {
    const ui::GuiWidget* found = SearchWidgets(dialog, [&](const ui::GuiWidget& widget) {
      std::string tip;
      return gui::SafeString(gui::TooltipOf(widget), kTooltipLimit, tip) && tip == tokens[1];
    });
    if (found == nullptr) error = "no widget with tooltip " + tokens[1];
    return found;
  }
  for (const SelectorClass& entry : kWidgetSelectorClasses) {
    if (!ascii::EqualsNoCase(tokens[0], entry.name)) continue;
    std::int64_t skip = IntegerText(tokens[1]);
    const ui::GuiWidget* found = SearchWidgets(dialog, [&](const ui::GuiWidget& widget) {
      // The number counts from 0 and goes down only on widgets of the right kind. "Button 2"
      // passes two buttons, taking skip from 2 to 0, and returns the third; a negative number
      // returns the first.
      return widget.kind == entry.kind && skip-- <= 0;
    });
    if (found == nullptr) error = "dialog has no " + tokens[0] + " number " + tokens[1];
    return found;
  }
  error = kSelectorUsage;
  return nullptr;
}

// atof's value as a float: out of float's range gives an infinity, not an
// undefined conversion.
float FloatText(const std::string& text) {
  // atof takes the leading number and ignores the rest: "2.5s" gives 2.5, and text without a
  // number gives 0.
  const double value = std::atof(text.c_str());
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  // For example 1e39 fits a double but not a float and becomes infinity.
  if (std::fabs(value) > std::numeric_limits<float>::max()) {
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

int Centre(std::int32_t low, std::int32_t high) {
  // Added in 64 bits, as two large coordinates could overflow 32. Halves are cut toward zero: 10
  // and 21 give 15, -5 and -2 give -3.
  return static_cast<int>((static_cast<std::int64_t>(low) + high) / 2);
}

void GuiState(ui::GuiManager& manager, const std::vector<std::string>& args) {
  GuiDialogSummary summary;
  if (!ScanOpenDialogs(manager, summary)) {
    log::Write("autotest: FAILED gui-state - open-dialogs list unreadable");
    return;
  }
  log::Write(
      "autotest: gui-state entries=%d open=%d animating=%d mode=%d requested=%d selection=%d hash=%u ctx0=%d ctx5=%d "
      "ctx9=%d ctx10=%d ctx11=%d ctx12=%d",
      summary.entries, summary.open, summary.animating, manager.CurrentMode(), manager.RequestedMode(), kSelection,
      summary.hash, manager.Context(0), manager.Context(5), manager.Context(9), manager.Context(10),
      manager.Context(11), manager.Context(12));
  // The dialog name is optional; without one only the summary line is written.
  if (args.empty()) return;
  const ui::GuiWidget* dialog = FindLoadedDialog(manager, args[0]);
  if (dialog == nullptr) {
    log::Write("autotest: FAILED gui-state no dialog named %s", args[0].c_str());
    return;
  }
  std::vector<ui::GuiManagerDialogEntry> ring;
  std::string reason;
  // Read again because the summary keeps only counts and a hash, not the entries.
  gui::RingEntries(manager, ring, reason);
  const ui::GuiManagerDialogEntry* found = nullptr;
  for (const ui::GuiManagerDialogEntry& entry : ring) {
    if (entry.dialog == dialog) {
      found = &entry;
      break;
    }
  }
  // A loaded dialog without a ring entry is no failure: it is reported with entry=0, state=-1 and
  // provider=0.
  log::Write("autotest: gui-state-dialog %s entry=%d state=%d visible=%d provider=%d", args[0].c_str(),
             found != nullptr ? 1 : 0, found != nullptr ? found->state : -1, dialog->visible,
             found != nullptr && found->provider != nullptr ? 1 : 0);
}

void GuiMove(const ui::GuiWidget* dialog, const std::vector<std::string>& args) {
  std::string error;
  // Everything after the dialog name is the selector. DialogCommand has made sure that args is not
  // empty, which begin() + 1 needs.
  const std::vector<std::string> tokens(args.begin() + 1, args.end());
  const ui::GuiWidget* widget = ResolveWidgetSelector(dialog, tokens, error);
  if (widget == nullptr) {
    log::Write("autotest: FAILED gui-move %s: %s", args[0].c_str(), error.c_str());
    return;
  }
  const int x = Centre(widget->rect[0], widget->rect[2]);
  const int y = Centre(widget->rect[1], widget->rect[3]);
  // Only the pointer is placed, at the middle of the widget; no button is pressed here.
  platform::SetSyntheticCursor(x, y);
  log::Write("autotest: gui-move %s x=%d y=%d type=%d", args[0].c_str(), x, y, widget->kind);
}

// The commands that name a loaded dialog first.
void DialogCommand(ui::GuiManager& manager, const std::string& name, const std::vector<std::string>& args) {
  if (args.empty()) {
    log::Write("autotest: FAILED %s needs a dialog name", name.c_str());
    return;
  }
  // Looked up for opening and closing too, so an unknown name is logged as FAILED before the
  // manager is asked.
  const ui::GuiWidget* dialog = FindLoadedDialog(manager, args[0]);
  if (dialog == nullptr) {
    log::Write("autotest: FAILED %s no dialog named %s", name.c_str(), args[0].c_str());
    return;
  }
  const char* dialog_name = args[0].c_str();
  if (name == "gui-open") {
    // Only the exact word "modal" counts; any other second argument opens the dialog as not modal.
    const bool modal = args.size() >= 2 && args[1] == "modal";
    const bool result = manager.ShowDialog(dialog_name, nullptr, modal);
    log::Write("autotest: gui-open %s modal=%d result=%d", dialog_name, modal ? 1 : 0, result ? 1 : 0);
  } else if (name == "gui-close") {
    const bool result = manager.CloseDialogByName(dialog_name);
    log::Write("autotest: gui-close %s result=%d", dialog_name, result ? 1 : 0);
  } else if (name == "gui-animate") {
    if (args.size() < 3) {
      log::Write("autotest: FAILED gui-animate needs <dialog> <type> <seconds> [delay]");
      return;
    }
    const int type = IntegerText(args[1]);
    const int delay = IntegerArgument(args, 3);
    manager.AnimateDialog(dialog_name, type, FloatText(args[2]), delay);
    log::Write("autotest: gui-animate %s type=%d seconds=%s delay=%d", dialog_name, type, args[2].c_str(), delay);
  } else {
    // What remains is gui-move, since IsGuiControlName lets only known names through. A name added
    // there ends up here unless it gets its own branch.
    GuiMove(dialog, args);
  }
}

bool IsGuiControlName(const std::string& name) {
  return name == "gui-close-all" || name == "gui-state" || name == "gui-open" || name == "gui-close" ||
         name == "gui-animate" || name == "gui-move";
}

// -1 outside the camera mode; false when the photo strip cannot be counted.
bool CameraPhotos(const ui::GuiManager& manager, double& value) {
  // Set first, so the early returns with true report -1, while a camera mode without photos gives
  // 0.
  value = -1;
  const ui::GuiMode* mode = manager.ModeObject();
  // The memory is tested before the dynamic_cast, which already reads the object to find its type.
  // The test after it covers the full size of the camera mode.
  if (manager.CurrentMode() != ui::kModeCamera || !gui::Readable(mode, sizeof(ui::GuiMode))) return true;
  const auto* camera = dynamic_cast<const ui::GuiModeCamera*>(mode);
  if (camera == nullptr || !gui::Readable(camera, sizeof(ui::GuiModeCamera))) return true;
  const std::vector<std::int32_t>& photos = camera->Thumbnails();
  if (photos.size() > kMaxCameraPhotos) return false;
  if (!photos.empty() && !gui::Readable(photos.data(), photos.size() * sizeof(std::int32_t))) return false;
  value = static_cast<double>(photos.size());
  return true;
}

}  // namespace

// Returns whether the name is one of these commands; a command that failed has written its own
// line and still gives true.
bool ExecuteGuiControlCommand(const std::string& name, const std::vector<std::string>& args) {
  if (!IsGuiControlName(name)) return false;
  ui::GuiManager* manager = gui::Manager();
  if (manager == nullptr) {
    log::Write("autotest: FAILED %s - no GUI manager yet", name.c_str());
  } else if (name == "gui-close-all") {
    manager->CloseAllDialogs();
    log::Write("autotest: gui-close-all");
  } else if (name == "gui-state") {
    GuiState(*manager, args);
  } else {
    DialogCommand(*manager, name, args);
  }
  return true;
}

bool ReadGuiProbe(const std::string& name, double& value) {
  constexpr std::string_view kPrefix = "gui-";
  constexpr std::string_view kContext = "gui-context-";
  // rfind from position 0 tests the start of the name only.
  if (name.rfind(kPrefix, 0) != 0) return false;
  const ui::GuiManager* manager = gui::Manager();
  GuiDialogSummary summary;
  // The scan runs for each probe, even one that does not use the summary, so an unreadable dialog
  // list makes gui-mode fail as well.
  if (manager == nullptr || !ScanOpenDialogs(*manager, summary)) return false;
  if (name == "gui-entries") {
    value = summary.entries;
  } else if (name == "gui-open-dialogs") {
    value = summary.open;
  } else if (name == "gui-animating") {
    value = summary.animating;
  } else if (name == "gui-hash") {
    // A double holds any 32-bit hash exactly, so two probe values can be compared for equality.
    value = summary.hash;
  } else if (name == "gui-mode") {
    value = manager->CurrentMode();
  } else if (name == "gui-mode-requested") {
    value = manager->RequestedMode();
  } else if (name == "gui-selection") {
    value = kSelection;
  } else if (name == "gui-photos-composed") {
    value = static_cast<double>(vux::gui::AlbumComposeCount());
  } else if (name == "gui-camera-photos") {
    return CameraPhotos(*manager, value);
  } else if (name.rfind(kContext, 0) == 0) {
    // "gui-context-5" leaves "5" and reads slot 5. A slot out of range returns false and leaves
    // `value` as it was.
    const int slot = IntegerText(name.substr(kContext.size()));
    if (slot < 0 || slot >= ui::GuiManager::kContextSlots) return false;
    value = manager->Context(slot);
  } else {
    return false;
  }
  return true;
}

}  // namespace vux::test
