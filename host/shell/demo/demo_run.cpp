// Plays the demo installation without a screen: the game program's start-up
// on <game dir>, the window in SDL's hidden mode, two clicks through the
// intro, then the first campaign scenario chosen and entered through the
// game's API and played at the fastest speed, for a fixed number of frames
// of a fixed 40 ms each. Prints one line on standard output:
//   demo: <state reached>, <F> frames, <G> guests arrived, <L> guests left, digest <16 hex digits>
// the digest being the world hash of the last frame (everything the start-up
// prints goes to standard error). Exit code 0 when the run reached the
// in-world state, 3 when it did not (also when the game stopped on a fatal
// error, whose line the terminal shows), 2 for bad arguments.
//
// "--window" opens the game's window on the display instead; "--photo" has
// the player's camera take a photo of the resort near the end of the run
// (the camera mode's button, then its grab button, a few frames apart),
// which the game stores in its "photos" folder, and prints a second line:
//   photo: <path of the photo in the game directory, or "none">, <N> guests drawn
// (the guests the map view drew in the last frame).
//
// "--reload-at <frame>" saves the resort after that frame, or the first one
// after it on which the message line shows no message (to
// savegames/reload.vux.save) and loads the save back the way the game loads a
// staged save: the next frame leaves the resort and rebuilds it from the file,
// without advancing it or the clock, so that frame is not counted. A load
// that keeps the game whole prints the line of the run that never saved.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/context.h"
#include "game/game_hooks.h"
#include "game/rand.h"
#include "gui/actions.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/launcher.h"
#include "host/sdl_host.h"
#include "objects/world_snapshot.h"
#include "platform/input.h"
#include "render/map_view.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"
#include "world/world.h"

namespace {

namespace api = vux::game::game_api;
using vux::game::Game;

constexpr std::int32_t kFrameMs = 40;
constexpr unsigned kSeed = 20261215u;
constexpr int kDefaultFrames = 3000;

struct Run {
  bool reported = false;
  bool window = false;
  bool photo = false;
  int guests_drawn = 0;
  int frames_wanted = kDefaultFrames;
  int frames = 0;
  bool entered = false;
  bool fast = false;
  std::string state = "none";
  long long guests = 0;
  long long departures = 0;
  std::string digest = std::string(16, '0');
  std::uint64_t seeded_draws = 0;  // the generator's draws before the seed
  int saved_stdout = -1;            // standard output while the start-up's goes to standard error
  int reload_at = 0;                // 0: no reload
  int load_frames = 0;              // frames spent loading, not counted
  bool restore_clock = false;       // after the load's frame
  vux::game::GameClock clock;       // the clock before it
};
Run g_run;

// Every frame lasts kFrameMs of game time, whatever the machine's speed, so
// two runs play the same game.
vux::game::ClockTickFn g_tick = nullptr;
void FixedTick(vux::game::GameClock* clock, std::int32_t) {
  const auto elapsed = static_cast<std::int32_t>(clock->seconds * 1000.0f + 0.5f);
  g_tick(clock, clock->start_ms + elapsed + kFrameMs);
}

// A left click of the injected input at the screen's centre: down this
// frame, up the next.
void Click(int frame, int at) {
  if (frame == at) {
    vux::platform::SetSyntheticCursor(400, 300);
    vux::platform::InjectMouseButton(false, true);
  }
  if (frame == at + 1) vux::platform::InjectMouseButton(false, false);
}

// The camera mode's two buttons as the player presses them: the mode first,
// its grab once the mode is on; the game stores the photo as it draws the
// frame after.
void TakePhoto(int frame, int last) {
  if (frame == last - 12) {
    if (const auto entry = vux::gui::LookupGuiAction("CameraMode")) entry(0);
  }
  if (frame == last - 6) {
    if (const auto entry = vux::gui::LookupGuiAction("DoCameraGrab")) entry(0);
  }
}

// A load drops the message line the saved game was scrolling, so the save
// waits for a frame on which no message is shown.
bool MessageLineFree(const Game& game) {
  const vux::ui::GuiManager* gui = game.gui_manager.get();
  return gui == nullptr || gui->CanShowMessage();
}

// Saves the resort and stages the file's load; leaving for the main menu
// makes the game run it on the next frame.
void SaveAndReload(Game& game) {
  const std::filesystem::path path = "savegames/reload.vux.save";
  constexpr std::uint32_t kSavedAt = 1790841600u;
  std::string error;
  if (!vux::game::WriteVuxSave(path, kSavedAt, error) || !vux::game::QueueVuxSave(path, error)) {
    std::fprintf(stderr, "vux-demo-run: reload at frame %d: %s\n", g_run.frames, error.c_str());
    return;
  }
  api::SetNextState(vux::game::kMainMenu);
  g_run.clock = game.clock;
  g_run.restore_clock = true;
  g_run.load_frames = 1;
  g_run.frames_wanted += 1;
}

bool OnFrame(Game* game) {
  Run& run = g_run;
  ++run.frames;
  if (game == nullptr) return false;
  const vux::game::GameState* state = game->current_state;
  if (!run.entered) {
    // The intro's two screens each leave on a click.
    Click(run.frames, 2);
    Click(run.frames, 6);
    if (state == game->states.states[vux::game::kMainMenu]) {
      const int first = 0;
      api::SetVariable("GAME_SCENARIO_SELECT", &first);
      vux::game::SeedGameRand(kSeed);
      run.seeded_draws = vux::game::RandCalls();
      api::SetNextState(vux::game::kInWorld);
      run.entered = true;
    }
  }
  run.state = state != nullptr ? state->name : "none";
  // The resort plays at the fastest speed, as the speed buttons set it, so
  // that the run sees a night and the guests whose stay ends leave.
  if (run.entered && !run.fast && state == game->states.states[vux::game::kInWorld]) {
    const int fastest = 2;
    api::SetVariable("GAME_GAME_SPEED", &fastest);
    run.fast = true;
  }
  if (run.photo && run.entered && state == game->states.states[vux::game::kInWorld])
    TakePhoto(run.frames, run.frames_wanted);
  if (run.reload_at > 0 && run.frames >= run.reload_at && run.load_frames == 0 &&
      state == game->states.states[vux::game::kInWorld] && MessageLineFree(*game)) {
    SaveAndReload(*game);
  } else if (run.restore_clock) {
    // The load's frame takes no game time (its state switch ticks the clock
    // twice), so the frames after it see the clock of a run that never saved.
    game->clock = run.clock;
    run.restore_clock = false;
  }
  if (run.frames < run.frames_wanted) return true;
  if (const vux::world::World* world = vux::game::GetContext().world) {
    run.guests = static_cast<long long>(world->total_guest_arrivals[0]) + world->total_guest_arrivals[1];
    run.departures = static_cast<long long>(world->total_guest_departures[0]) + world->total_guest_departures[1];
    const std::uint64_t draws = vux::game::RandCalls() - run.seeded_draws;
    run.digest = vux::WorldSnapshot::HashOf(vux::world_snapshot::CaptureWorld(*world, draws).Text());
    if (const vux::ui::MapView* view = vux::game::GetContext().map_view) run.guests_drawn = view->visible_guests;
  }
  return false;
}

void PrintResult() {
  std::printf("demo: %s, %d frames, %lld guests arrived, %lld guests left, digest %s\n", g_run.state.c_str(),
              g_run.frames - g_run.load_frames, g_run.guests, g_run.departures, g_run.digest.c_str());
}

void RestoreStdout() {
  std::fflush(stdout);
  if (g_run.saved_stdout < 0) return;
  dup2(g_run.saved_stdout, STDOUT_FILENO);
  close(g_run.saved_stdout);
  g_run.saved_stdout = -1;
}

// A fatal error ends the game through exit(), whose handlers run this one
// last (it is registered first): the fatal line is on the terminal already;
// say where the game stopped, print the demo line and end with 3, as any run
// that does not reach the resort does.
void ReportStop() {
  if (g_run.reported) return;
  g_run.reported = true;
  std::fprintf(stderr, "vux-demo-run: the game stopped after %d frames in state %s; see zandrovia.log in the game "
               "directory\n", g_run.frames, g_run.state.c_str());
  RestoreStdout();
  PrintResult();
  std::fflush(nullptr);
  _exit(3);
}

bool ParseFrames(const char* text, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 10000000) return false;
  out = static_cast<int>(value);
  return true;
}

bool ParseOptions(int argc, char** argv, Run& run) {
  if (argc < 2) return false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc && ParseFrames(argv[i + 1], run.frames_wanted)) {
      ++i;
    } else if (std::strcmp(argv[i], "--reload-at") == 0 && i + 1 < argc && ParseFrames(argv[i + 1], run.reload_at)) {
      ++i;
    } else if (std::strcmp(argv[i], "--window") == 0) {
      run.window = true;
    } else if (std::strcmp(argv[i], "--photo") == 0) {
      run.photo = true;
    } else {
      return false;
    }
  }
  return true;
}

// The newest photo of the game directory's album, relative to it.
std::string NewestPhoto(const std::string& game_dir) {
  std::error_code ec;
  std::string newest;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(game_dir) / "photos", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".jpg") && name > newest) newest = name;
  }
  return newest.empty() ? "none" : "photos/" + newest;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: vux-demo-run <game dir> [--frames <n>] [--reload-at <frame>] [--window] [--photo]\n";
  if (!ParseOptions(argc, argv, g_run)) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::atexit(ReportStop);
  if (!g_run.window) setenv("VUX_HIDDEN", "1", 1);
  setenv("VUX_KEEP_SAVES", "1", 1);
  // The frames' game time is fixed, so nothing is gained by pacing them.
  setenv("VUX_MAXFPS", "0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  vux::host::InstallSdlHost();
  vux::host::SetFrameObserver(OnFrame);
  vux::game::WrapGameClockUpdate(FixedTick, &g_tick);

  // The start-up's own report goes to standard error; standard output holds
  // only the demo's line.
  std::fflush(stdout);
  g_run.saved_stdout = dup(STDOUT_FILENO);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  const int result = vux::standalone::Launch(vux::launcher::AbsolutePath(argv[1]), "", true, true);
  RestoreStdout();
  g_run.reported = true;

  PrintResult();
  if (g_run.photo)
    std::printf("photo: %s, %d guests drawn\n", NewestPhoto(vux::launcher::AbsolutePath(argv[1])).c_str(),
                g_run.guests_drawn);
  if (result != 0) std::fprintf(stderr, "vux-demo-run: the game ended with code %d\n", result);
  return g_run.state == "WorldTest" && result == 0 ? 0 : 3;
}
