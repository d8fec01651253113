// The harness's save functions: whether a file is a JSON save, saving the
// running game, loading a save file into it, and the save commands of the
// stage-event family: a save through the save panel and loading a slot.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "automation/families.h"
#include "automation/flow.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "gui/actions.h"
#include "harness/arguments.h"
#include "harness/game_access.h"
#include "savegame/save_slots.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"

namespace vux::test {
namespace {

// Harness saves carry one fixed time so that equal games give equal files.
constexpr std::uint32_t kHarnessSavedAt = 1790841600;
// The game's main-menu state, where a staged load is applied.
constexpr int kMainMenuState = 1;

// The slot number the last "save-panel" chose, which "last" names; -1 none.
std::int32_t g_harness_slot = -1;

// "save-panel": the save panel opened as its button does, for a new slot.
void OpenSavePanel() {
  g_harness_slot = save_slots::FreeSlotNumber();
  log::Write("autotest: new save slot %d", g_harness_slot);
  gui::gui_action_entries::SaveGamePanel(0);
}

std::filesystem::path Resolved(const std::filesystem::path& path) {
  return std::filesystem::path(os::ResolvePath(path.string()));
}

bool RefuseLoad(const std::filesystem::path& path) {
  log::Write("autotest: FAILED load-vux-save %s: %s", path.string().c_str(),
             game::GetContext().game == nullptr ? "no game"
                                                : "loading a save into the running game is not in this build");
  return false;
}

}  // namespace

bool IsVuxSaveFile(const std::filesystem::path& path) {
  // Only a regular file of a save's size is looked into: a FIFO would block.
  std::string refused;
  std::FILE* file = os::OpenRegularFile(Resolved(path), os::kSaveLimit, refused);
  if (file == nullptr) return false;
  int c = 0;
  while ((c = std::fgetc(file)) == ' ' || c == '\t' || c == '\n' || c == '\r') {
  }
  std::fclose(file);
  return c == '{';
}

// Phase one now; the game runs phase two once the main menu is current.
bool LoadVuxSave(const std::filesystem::path& path) {
  if (game::GetContext().game == nullptr) {
    log::Write("autotest: FAILED load-vux-save %s: no game", path.string().c_str());
    return false;
  }
  std::string error;
  if (!game::QueueVuxSave(Resolved(path), error)) {
    log::Write("autotest: FAILED load-vux-save %s: %s", path.string().c_str(), error.c_str());
    return false;
  }
  log::Write("autotest: load-vux-save %s", path.string().c_str());
  game_access::SetNextState(kMainMenuState);
  NotifyWorldReloading();
  return true;
}

bool LoadOldSaveFile(const std::filesystem::path& path) {
  std::string refused;
  if (!os::CheckRegularFile(Resolved(path), os::kSaveLimit, refused)) {
    log::Write("autotest: FAILED load-vux-save %s", refused.c_str());  // the reason names the file
    return false;
  }
  return RefuseLoad(path);
}

// As the load panel's button does; the game loads it on the next frames.
// Captured stage events are not forgotten here: the stage-event family is
// not in this build.
bool LoadSaveSlot(const std::string& slot_text, bool /*keep_captured*/) {
  std::int32_t slot = g_harness_slot;
  if (slot_text != "last" && !WholeNumber(slot_text, slot)) slot = -1;
  if (game::GetContext().game == nullptr || slot < 0) {
    log::Write("autotest: FAILED no saved slot");
    return false;
  }
  log::Write("autotest: load-slot %d", slot);
  if (!game_access::RequestSlotLoad(slot)) {
    log::Write("autotest: FAILED save slot %d not found", slot);
    return false;
  }
  game_access::SetNextState(kMainMenuState);
  NotifyWorldReloading();
  return true;
}

bool SaveVux(const std::filesystem::path& path) {
  if (game::GetContext().world == nullptr) {
    log::Write("autotest: FAILED save-vux %s: no world", path.string().c_str());
    return false;
  }
  std::string error;
  std::uint64_t objects = 0;
  if (!game::WriteVuxSave(Resolved(path), kHarnessSavedAt, error, &objects)) {
    log::Write("autotest: FAILED save-vux %s: %s", path.string().c_str(), error.c_str());
    return false;
  }
  log::Write("autotest: save-vux %s objects=%llu", path.string().c_str(), static_cast<unsigned long long>(objects));
  return true;
}

void ResetBuildingEvents() { g_harness_slot = -1; }

// Only the save commands of the family are in this build; the stage's
// show-schedule commands answer false.
bool ExecuteBuildingEventCommand(const std::string& name, const std::vector<std::string>& args) {
  if (args.size() == 1) {
    if (name == "save-vux") return SaveVux(args[0]), true;
    if (name == "load-slot") return LoadSaveSlot(args[0], false), true;
    if (name == "load-vux-save") return LoadVuxSave(args[0]), true;
  }
  constexpr std::string_view kNames[] = {"save-vux", "load-slot", "load-vux-save", "save-panel", "save-confirm"};
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return false;
  if (game::GetContext().world == nullptr) {
    log::Write("autotest: FAILED %s requires a world", name.c_str());
  } else if (name == "save-panel") {
    OpenSavePanel();
  } else if (name == "save-confirm") {
    gui::gui_action_entries::SaveGameConfirm(0);
  } else {
    // A save command with the wrong count of arguments; the stage commands
    // it would reach are not in this build.
    log::Write("autotest: FAILED %s requires a stage", name.c_str());
  }
  return true;
}

}  // namespace vux::test
