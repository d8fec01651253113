// The serial save round trip: "serial-save" writes the running world into a
// free save slot from 9000 up (optionally keeping a copy), "serial-load"
// loads that slot back through the save panel's loading path, or a given save
// file (an old one converted) through a scratch slot, and "serial-cleanup"
// deletes the slot again. A save captures the stages' show schedules first,
// for the comparison when the slot is loaded back. The saves carry a fixed
// time, so two saves of one world are identical.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "automation/families.h"
#include "automation/world_hash.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "harness/game_access.h"
#include "harness/game_paths.h"
#include "savegame/vux_save.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFirstSlot = 9000;
// 2026-10-01 08:00:00 UTC.
constexpr std::uint32_t kSavedAt = 1790841600u;

int g_slot = -1;

void Verdict(bool pass, const char* check) {
  log::Write("autotest: %s serial %s", pass ? "PASS" : "FAILED", check);
}

fs::path SlotFile(int slot, const char* suffix) {
  char name[64];
  std::snprintf(name, sizeof name, "savegames\\save%d%s", slot, suffix);
  return fs::path(os::ResolvePath(name));
}

// Neither the JSON save nor an old save of the slot exists.
int FreeSlot() {
  int slot = kFirstSlot;
  std::error_code error;
  while (fs::exists(SlotFile(slot, ".vux.save"), error) || fs::exists(SlotFile(slot, ".dat"), error)) ++slot;
  return slot;
}

void Save(const std::vector<std::string>& args) {
  // A settled world: the in-world state with no state switch, slot load or
  // GUI reload (a resolution change reloads the GUI) on its way.
  if (!WorldSettled() || g_slot >= 0) {
    Verdict(false, "save-needs-settled-world");
    return;
  }
  // A copy that would leave the game directory is refused before anything is written.
  std::optional<fs::path> copy;
  if (!args.empty() && !args[0].empty()) {
    copy = PathBelowGameDirectory(args[0]);
    if (!copy) {
      log::Write("autotest: FAILED serial-save %s: the file must lie below the game directory", args[0].c_str());
      return;
    }
  }
  g_slot = FreeSlot();
  const fs::path file = SlotFile(g_slot, ".vux.save");
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  CaptureBuildingEvents();
  std::string why;
  const bool written = game::WriteVuxSave(file, kSavedAt, why);
  if (!written) log::Write("autotest: vux.save write: %s", why.c_str());
  Verdict(written, "world-save-nonempty");
  if (!written || !copy) return;
  if (copy->has_parent_path()) fs::create_directories(copy->parent_path(), error);
  const bool copied = fs::copy_file(file, *copy, fs::copy_options::overwrite_existing, error);
  Verdict(copied && !error, "save-copy");
}

void Load(const std::vector<std::string>& args) {
  if (args.empty()) {
    if (g_slot < 0) {
      Verdict(false, "load-needs-save");
      return;
    }
    LoadSaveSlot(std::to_string(g_slot), true);
    return;
  }
  if (g_slot >= 0) {
    Verdict(false, "load-file-needs-cleanup");
    return;
  }
  const fs::path source(os::ResolvePath(args[0]));
  std::error_code error;
  if (!fs::is_regular_file(source, error)) {
    Verdict(false, "load-file-missing");
    return;
  }
  const int slot = FreeSlot();
  const fs::path file = SlotFile(slot, ".vux.save");
  fs::create_directories(file.parent_path(), error);
  // An old save is converted into the slot; a failed conversion leaves no file.
  const bool copied = IsVuxSaveFile(source)
                          ? fs::copy_file(source, file, fs::copy_options::none, error) && !error
                          : ConvertSave(source, file);
  if (!copied) {
    Verdict(false, "load-file-copy");
    return;
  }
  g_slot = slot;
  LoadSaveSlot(std::to_string(slot), false);
}

}  // namespace

bool ExecuteBinarySerialCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name == "serial-save" && args.size() <= 1) {
    Save(args);
  } else if (name == "serial-load" && args.size() <= 1) {
    Load(args);
  } else if (name == "serial-cleanup" && args.empty()) {
    ResetBinarySerial();
  } else {
    return false;
  }
  return true;
}

void ResetBinarySerial() {
  if (g_slot >= 0) {
    std::error_code ignored;
    fs::remove(SlotFile(g_slot, ".vux.save"), ignored);
  }
  g_slot = -1;
}

}  // namespace vux::test
