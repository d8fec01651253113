/*
 * Builds a playable demo resort in a temporary directory, plays it frame by frame and clears it
 * away again. The constructor goes through import, start-up, game creation and entry into the
 * scenario in that order, and returns early when a step fails, so a missing World is the sign that
 * the resort is not ready. Game time comes from a replaced clock tick instead of real time. That
 * tick and its frame length are process-wide, as is the game context the World is read from.
 */
#include "host_testsupport/demo_resort.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/os.h"
#include "base/pack_path.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_import.h"
#include "convert_testsupport/fixture_install.h"
#include "game/context.h"
#include "game/game_hooks.h"
#include "game/rand.h"
#include "host/bootstrap.h"
#include "host/building_links.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_install.h"
#include "host/save_load.h"
#include "host/guest_links.h"
#include "host/gui_steps.h"
#include "host/map_view_links.h"
#include "host/sprite_links.h"
#include "host/startup_tables.h"
#include "host/weather_steps.h"
#include "host/world_steps.h"
#include "world/world.h"

namespace vux::host::testing {
namespace {

namespace fs = std::filesystem;
namespace api = game::game_api;

constexpr std::int32_t kFrameMs = 40;

game::ClockTickFn g_tick = nullptr;
std::int32_t g_frame_ms = kFrameMs;
// Ignores the real time it is passed and hands the wrapped tick a time one frame after the clock's
// own. With start_ms 500 and 1.2 seconds run, that is 500 + 1200 + 40 = 1740. The added 0.5 rounds
// to the nearest millisecond; plain truncation could lose one to float error.
void FixedTick(game::GameClock* clock, std::int32_t) {
  const auto elapsed = static_cast<std::int32_t>(clock->seconds * 1000.0f + 0.5f);
  g_tick(clock, clock->start_ms + elapsed + g_frame_ms);
}

}  // namespace

bool ImportInstallation(const testsupport::FixtureInstall& install, const fs::path& game_dir, std::string& error) {
  return testsupport::ImportFixtureInstall(install, game_dir / pack_path::Selected(), error);
}

DemoResort::DemoResort(const DemoResortOptions& options) {
  // The process id keeps resorts of programs running side by side in separate directories.
  dir_ = fs::temp_directory_path() / ("vux-demo-resort-" + std::to_string(getpid()));
  fs::create_directories(dir_);
  // Remembered before the change, because the destructor returns to it.
  previous_ = fs::current_path();
  fs::current_path(dir_);
  // Cleared ahead of the import and the game's start, so a value in the caller's environment
  // affects neither.
  unsetenv("VUX_PACK");
  std::string error;
  if (!ImportInstallation(testsupport::DemoResortInstall(nullptr, options.boat_scale), dir_, error)) {
    std::fprintf(stderr, "demo import: %s\n", error.c_str());
    return;
  }
  // The demo's own tracks in place of the original soundtrack.
  std::ofstream(dir_ / "Mirtavale.ini", std::ios::binary) << testsupport::DemoOptionsIni();
  InstallProgramSteps();
  game::WrapGameClockUpdate(FixedTick, &g_tick);
  const std::string root = dir_.string() + "/";
  if (OpenGame(root) != 0) {
    std::fprintf(stderr, "demo start-up failed: see %s\n", (dir_ / "zandrovia.log").c_str());
    return;
  }
  // As the program's headless run: the heap, the start-up tables, the game
  // parameters, then the game.
  os::PrepareHeap();
  game::RunStartup(nullptr);
  game::SnapshotStartupData();
  game::game_parameters::Construct(&parameters_, "data/script/gameparameters.pis");
  game::GetContext().windowed = true;
  game_ = api::Create(nullptr, nullptr);
  if (game_ == nullptr) return;
  const int first = 0;
  api::SetVariable("GAME_SCENARIO_SELECT", &first);
  // Seeded after start-up and before the state change, so creating the World and the frames after
  // it draw from the chosen seed.
  game::SeedGameRand(options.seed);
  api::SetNextState(game::kInWorld);
  // The requested state is entered by a frame update, not by the call above, so up to three frames
  // are allowed for the World to appear.
  for (int i = 0; i < 3 && world() == nullptr; ++i) Frame();
  if (world() == nullptr) return;
  world::SetGameSpeedLevel(*world(), options.speed_level);
  for (int i = 0; i < options.settle_frames; ++i) Frame();
}

DemoResort::~DemoResort() {
  // The game goes first, while the parameters it was started with still exist. It is null when the
  // constructor returned before creating it.
  if (game_ != nullptr) api::Destroy();
  game::game_parameters::Destruct(&parameters_);
  game::ClearGameHookSlots();
  // Leaves the directory before it is deleted. The error code form keeps a failed removal from
  // throwing out of the destructor.
  fs::current_path(previous_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void DemoResort::Frame() { api::Update(game_); }
void DemoResort::SetFrameMs(std::int32_t ms) { g_frame_ms = ms; }
world::World* DemoResort::world() const { return game::GetContext().world; }
bool DemoResort::ready() const { return world() != nullptr; }

DemoResort& FullDemoResort(const DemoResortOptions& options) {
  DemoResortOptions full = options;
  full.boat_scale = kFullResortBoatScale;
  // Built once, on the first call, and destroyed at process exit. Options from later calls are
  // copied but have no effect.
  static DemoResort resort(full);
  return resort;
}

bool PlayUntilFull(DemoResort& resort) {
  constexpr int kMostFrames = 6000;
  if (!resort.ready()) return false;
  // A resort that is already full plays no frame. At 40 ms a frame the limit is 240 seconds of
  // clock time.
  for (int frame = 0; frame < kMostFrames && resort.world()->guests < kFullResortGuests; ++frame) resort.Frame();
  // Looks at the count again, so a resort that fills on the very last frame still counts as full.
  return resort.world()->guests >= kFullResortGuests;
}

}  // namespace vux::host::testing
