// The harness's save functions: whether a file is a JSON save, saving the
// running game, and loading a save file into it.
#include <fstream>

#include "automation/families.h"
#include "automation/flow.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "harness/arguments.h"
#include "harness/game_access.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"

namespace vux::test {
namespace {

// Harness saves carry one fixed time so that equal games give equal files.
constexpr std::uint32_t kHarnessSavedAt = 1790841600;
// The game's main-menu state, where a staged load is applied.
constexpr int kMainMenuState = 1;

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
  std::ifstream in(Resolved(path), std::ios::binary);
  char c = 0;
  while (in.get(c)) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c == '{';
  }
  return false;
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

bool LoadOldSaveFile(const std::filesystem::path& path) { return RefuseLoad(path); }

// As the load panel's button does; the game loads it on the next frames.
// Captured stage events are not forgotten here: the stage-event family is
// not in this build.
bool LoadSaveSlot(const std::string& slot_text, bool /*keep_captured*/) {
  std::int32_t slot = -1;
  // "last" names the harness's save slot, which no save command of this
  // build sets yet.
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
