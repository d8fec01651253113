// The harness's save functions: whether a file is a JSON save, saving the
// running game, loading a save file into it, converting an old save and
// loading one through that conversion, and the save panel's side of the
// stage-event family: a save through the panel and loading a slot.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "automation/families.h"
#include "automation/flow.h"
#include "base/json_schema.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "content/embedded_schemas.h"
#include "convert/old_save_convert.h"
#include "game/context.h"
#include "gui/actions.h"
#include "harness/arguments.h"
#include "harness/game_access.h"
#include "harness/game_paths.h"
#include "saves_internal.h"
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

std::filesystem::path Resolved(const std::filesystem::path& path) {
  return std::filesystem::path(os::ResolvePath(path.string()));
}

}  // namespace

void OpenSavePanel() {
  g_harness_slot = save_slots::FreeSlotNumber();
  log::Write("autotest: new save slot %d", g_harness_slot);
  gui::gui_action_entries::SaveGamePanel(0);
}

void ResetHarnessSaveSlot() { g_harness_slot = -1; }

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
  ForgetBuildingEvents();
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

// The converter writes the file whole or not at all; the output is refused
// before anything is written when it would leave the game directory.
bool ConvertSave(const std::filesystem::path& old_save, const std::filesystem::path& output) {
  const std::string shown = old_save.string();
  if (!PathBelowGameDirectory(output.string())) {
    log::Write("autotest: FAILED convert-save %s: %s must lie below the game directory", shown.c_str(),
               output.string().c_str());
    return false;
  }
  std::string error;
  const json_schema::Registry* registry = formats::EmbeddedRegistry(error);
  if (registry != nullptr) {
    const std::filesystem::path target = Resolved(output);
    std::error_code ignored;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
    if (convert::ConvertOldSave(Resolved(old_save), pack_path::Selected(), target, *registry, error)) {
      log::Write("autotest: convert-save %s -> %s", shown.c_str(), output.string().c_str());
      return true;
    }
  }
  log::Write("autotest: FAILED convert-save %s: %s", shown.c_str(), error.c_str());
  return false;
}

bool LoadOldSaveFile(const std::filesystem::path& path) {
  const std::filesystem::path folder = "testlogs/old_saves";
  std::error_code ignored;
  std::filesystem::create_directories(Resolved(folder), ignored);
  const std::filesystem::path output = folder / (path.stem().string() + ".vux.save");
  return ConvertSave(path, output) && LoadVuxSave(output);
}

// As the load panel's button does; the game loads it on the next frames.
bool LoadSaveSlot(const std::string& slot_text, bool keep_captured) {
  if (!keep_captured && slot_text != "last") ForgetBuildingEvents();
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

}  // namespace vux::test
