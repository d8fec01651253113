/*
 * Runs the game once from start-up to exit code. RunGame takes the instance lock, prepares the
 * heap, runs the startup tables and installs the windowless record hooks. It then hands control to
 * the headless loop or to the window host that SetWindowHost stored, and gives the lock back when
 * that host returns. SetWindowHost has to be called before RunGame for a windowed run.
 */
#include "host/run_game.h"

#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "host/config.h"
#include "host/game.h"
#include "host/settings_store.h"
#include "host/startup_tables.h"
#include "platform/instance_lock.h"
#include "platform/services.h"

namespace vux::platform {
namespace {

int (*g_window_host)() = nullptr;

void ReleaseSettings(game::Settings* settings) { game::settings_store::Destroy(settings); }

// Until the game API exists, a windowless game is the Game record with its
// settings store.
bool CreateRecord() {
  if (!game::CreateGameRecord()) return false;
  game::GetContext().game->settings.Reset(game::settings_store::Create(), ReleaseSettings);
  return true;
}

void InstallRecordHooks() {
  GameHooks hooks = GetGameHooks();
  // Hooks that already have a windowless creator are left whole, so a creator and its destroy
  // function stay a matched pair.
  if (hooks.create_windowless != nullptr) return;
  hooks.create_windowless = CreateRecord;
  hooks.destroy = game::DestroyGameRecord;
  SetGameHooks(hooks);
}

void AtExit(void (*destructor)()) { std::atexit(destructor); }

}  // namespace

void SetWindowHost(int (*run)()) { g_window_host = run; }

int RunGame() {
  if (!AcquireInstanceLock()) {
    log::Write("platform-main: WinMain quits (another instance holds the lock)");
    std::fprintf(stderr, "note: another instance of the game runs on this game directory\n");
    return 0;
  }
  os::PrepareHeap();
  game::RunStartup(AtExit);
  game::SnapshotStartupData();
  InstallRecordHooks();
  // Stays 1 when neither host can run; a lock held elsewhere ends with 0 above.
  int result = 1;
  if (config::Get()->headless) {
    result = RunHeadlessGame(nullptr);
  } else if (g_window_host != nullptr) {
    result = g_window_host();
  } else {
    std::fprintf(stderr, "error: this build has no game window yet\n");
    log::Write("platform-main: no window host in this build");
  }
  ReleaseInstanceLock();
  return result;
}

}  // namespace vux::platform
