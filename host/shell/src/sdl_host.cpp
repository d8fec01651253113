/*
 * Runs the game in an SDL window and plugs that host into the rest of the program. InstallSdlHost
 * registers the config link, the settings window, the init steps and RunWindowedGame, which is
 * reached later through the window host slot. RunWindowedGame creates the window, shows the intro
 * movie between the two halves of game creation and hands the finished game to FrameLoop, which
 * runs until a quit or until the frame observer stops it.
 */
#include "host/sdl_host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/log.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "game/game_parameters.h"
#include "host/bootstrap.h"
#include "host/config.h"
#include "host/game.h"
#include "host/launcher.h"
#include "host/run_game.h"
#include "host/settings_view.h"
#include "platform/event_pump.h"
#include "platform/frame_limiter.h"
#include "platform/host_config.h"
#include "platform/input.h"
#include "platform/intro_movie.h"
#include "platform/sdl_window.h"
#include "platform/services.h"

namespace vux::host {
namespace {

// Copies the startup config afresh on each call, so a later change shows in the next copy.
// config::Get() must give a non-null pointer by then.
platform::HostConfig LentConfig() {
  const config::StartupConfig* c = config::Get();
  platform::HostConfig out;
  out.windowed = c->windowed;
  out.confine_mouse = c->confine_mouse;
  out.play_movie = c->play_movie;
  out.max_fps = c->max_fps;
  out.scale = c->scale;
  out.headless = c->headless;
  return out;
}

// These wrappers fit the calls to the init step signature; the string passed in goes unused.
bool HiddenStep(const std::u16string&) { return platform::StartHiddenMode(); }
bool InputStep(const std::u16string&) { return ui::RegisterInput(); }
bool LimiterStep(const std::u16string&) { return platform::ConfigureFrameLimiter(); }

// A steady-clock interval in whole microseconds, as the game clock keeps it.
class FrameTimer {
 public:
  FrameTimer() : start_(std::chrono::steady_clock::now()) {}
  // The 32-bit count lasts about 35 minutes (2147 s), so this suits single frames, not whole
  // sessions.
  std::int32_t Microseconds() const {
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Called after each frame's timings are stored; a false return ends FrameLoop with result 0.
bool (*g_frame_observer)(game::Game*) = nullptr;

int FrameLoop(game::Game* game) {
  for (;;) {
    const platform::PumpResult pump = platform::PumpSdlEvents();
    game::GetContext().window_active = pump.window_active;
    if (pump.quit_requested || !pump.running) return pump.exit_code;
    const FrameTimer update;
    game::RunGameUpdate(game);
    // Read before the render timer starts, so the two spans do not overlap.
    const std::int32_t update_us = update.Microseconds();
    const FrameTimer render;
    game::RunGameRender(game);
    // Timings go only into the game that the context still holds after update and render, so one
    // replaced or dropped meanwhile is not written to.
    if (game != nullptr && game::GetContext().game == game) {
      game->clock.update_us = update_us;
      game->clock.render_us = render.Microseconds();
    }
    if (g_frame_observer != nullptr && !g_frame_observer(game)) return 0;
  }
}

}  // namespace

int RunWindowedGame() {
  const platform::GameHooks& hooks = platform::GetGameHooks();
  if (hooks.begin_create == nullptr || hooks.finish_create == nullptr) {
    std::fprintf(stderr, "error: this build has no game window yet\n");
    log::Write("platform-main: no window host in this build");
    return 1;
  }
  void* storage = std::malloc(sizeof(game::GameParameters));
  if (storage == nullptr) throw std::bad_alloc();
  game::GameParameters* parameters = game::game_parameters::Construct(storage, "data/script/gameparameters.pis");
  game::GetContext().windowed = true;
  void* window = platform::CreateSdlGameWindow(nullptr, 800, 600, "Mirta Vale");
  if (window == nullptr) game::FatalError("WinMain - error creating window");
  platform::ShowSdlGameWindow(10);
  // Creation is split around the movie: begin_create needs the window, and finish_create supplies
  // the game only once IntroMovieFrame returns false.
  hooks.begin_create(nullptr, window);
  log::Write("platform-main: running the message loop (SDL window)");
  while (platform::IntroMovieFrame()) {
  }
  game::Game* game = hooks.finish_create();
  // The quit's code is the program's result: a harness that ends the game
  // with a code expects to see it.
  const int result = FrameLoop(game);
  // The game is taken down while its window still exists.
  platform::DestroyGame(parameters);
  platform::DestroySdlGameWindow();
  return result;
}

void SetFrameObserver(bool (*observer)(game::Game* game)) { g_frame_observer = observer; }

void InstallSdlHost() {
  platform::SetHostConfigLink({LentConfig, config::SetWindowed});
  platform::SetWindowHost(RunWindowedGame);
  launcher::SetSettingsWindow({launcher::ShouldShowSettings, launcher::RunSettingsWindow});
  SetInitStep("vux::platform::StartHiddenMode", HiddenStep);
  SetInitStep("vux::ui::RegisterInput", InputStep);
  SetInitStep("vux::platform::ConfigureFrameLimiter", LimiterStep);
  // This is a copy, so nothing changes until SetGameHooks. Hooks that are already set are kept;
  // only null ones are filled in.
  platform::GameHooks hooks = platform::GetGameHooks();
  if (hooks.request_sdl_quit == nullptr) hooks.request_sdl_quit = platform::RequestSdlQuit;
  if (hooks.post_window_close == nullptr) hooks.post_window_close = platform::PostSdlGameWindowClose;
  platform::SetGameHooks(hooks);
}

}  // namespace vux::host
