// The demo resort at the fastest game speed on one core, as the game program
// runs it: the demo installation imported into a pack, the start-up and the
// game created without a window, the first scenario entered. Its boats are
// scaled up until the island holds the guest list's 1,500 guests.
//   BM_DemoResortSimulation: one frame's update of 40 ms (the hidden demo
//     run's frame, 0.32 game seconds at the fastest speed); `game_s_per_s`
//     is game seconds simulated per second of the core (target at least 200).
//   BM_DemoResortDraw: one frame drawn at 800 x 600 through the map view;
//     `fps` (target at least 500).
//   BM_DemoResortWorldHash: the world hash of the resort (every emitter,
//     Normalize, Text, HashOf) on a fresh snapshot each time, as the harness
//     takes it; target at most 20 ms, so that hashing every 25th frame costs
//     at most 2 % of a 40 ms frame loop. Each hash touches about 13 MB of new
//     memory; where page faults are slow, the work alone is measured with
//     GLIBC_TUNABLES=glibc.malloc.trim_threshold=4000000000:glibc.malloc.mmap_threshold=4000000000
//     (the process then keeps the memory it frees).
// Both rates count the core's own time, which is the wall time on an idle
// machine. Run it on one core: `taskset -c 2 build/bench/bench_host_demo_resort`.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/pack_path.h"
#include "base/sha256.h"
#include "commands/world_snapshot.h"
#include "convert/byte_source.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_exe.h"
#include "content_testsupport/save_schemas.h"
#include "game/context.h"
#include "game/game_hooks.h"
#include "game/game_parameters.h"
#include "game/rand.h"
#include "host/bootstrap.h"
#include "host/building_links.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_install.h"
#include "host/guest_links.h"
#include "host/map_view_links.h"
#include "host/gui_steps.h"
#include "host/sprite_links.h"
#include "host/startup_tables.h"
#include "host/weather_steps.h"
#include "host/world_steps.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/world_snapshot.h"
#include "world/world.h"
#include "world/world_links.h"

namespace {

namespace fs = std::filesystem;
namespace api = vux::game::game_api;

// The hidden demo run's frame and seed; the scale that lands 1,500 guests
// from the opening boats (12 x 125).
constexpr std::int32_t kFrameMs = 40;
constexpr unsigned kSeed = 20261215u;
constexpr int kBoatScale = 125;
constexpr int kFastest = 2;

vux::game::ClockTickFn g_tick = nullptr;
void FixedTick(vux::game::GameClock* clock, std::int32_t) {
  const auto elapsed = static_cast<std::int32_t>(clock->seconds * 1000.0f + 0.5f);
  g_tick(clock, clock->start_ms + elapsed + kFrameMs);
}

bool ImportDemo(const fs::path& game_dir) {
  vux::convert::MemorySource source;
  for (const auto& [path, bytes] : vux::testsupport::DemoResortInstall(nullptr, kBoatScale).files)
    source.Add(path, bytes);
  const std::string digest = vux::sha256::Hex(vux::testsupport::FixtureExecutable());
  const vux::convert::KnownExe known[] = {{digest, vux::convert::ExeBuild::kDigital2002_10}};
  vux::convert::ImportOptions options;
  options.known_exes = known;
  std::unique_ptr<vux::convert::PackSink> sink =
      vux::convert::OpenDirectorySink(game_dir / vux::pack_path::Selected());
  std::string error;
  if (vux::convert::ImportPack(source, *sink, vux::testsupport::EmbeddedSchemas(), options, error)) return true;
  std::fprintf(stderr, "demo import: %s\n", error.c_str());
  return false;
}

// The game on the demo pack, in the resort with its 1,500 guests.
class DemoResort {
 public:
  DemoResort() {
    dir_ = fs::temp_directory_path() / ("vux-bench-demo-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
    unsetenv("VUX_PACK");
    if (!ImportDemo(dir_)) return;
    std::ofstream(dir_ / "Mirtavale.ini", std::ios::binary)
        << "[Mirta Vale Options]\r\nVersion=1\r\n[Sound]\r\nPlayListCount=2\r\n"
           "PlayListTrack0=track01.mp3\r\nPlayListDirectory0=packs/base/music/\r\nPlayListAttribute0=0\r\n"
           "PlayListTrack1=beach_party.mp3\r\nPlayListDirectory1=packs/base/music/\r\nPlayListAttribute1=1\r\n";
    vux::host::InstallWorldSteps();
    vux::host::InstallWeatherSteps();
    vux::host::InstallGuestLinks();
    vux::host::InstallSpriteLinks();
    vux::host::InstallBuildingLinks();
    vux::host::InstallMapViewLinks();
    vux::host::InstallGuiSteps();
    vux::host::InstallGameApi();
    vux::game::WrapGameClockUpdate(FixedTick, &g_tick);
    const std::string root = dir_.string() + "/";
    if (vux::OpenGame(root) != 0) {
      std::fprintf(stderr, "demo start-up failed: see %s\n", (dir_ / "zandrovia.log").c_str());
      return;
    }
    // As the program's headless run: the start-up tables, the game
    // parameters, then the game.
    vux::game::RunStartup(nullptr);
    vux::game::SnapshotStartupData();
    vux::game::game_parameters::Construct(&parameters_, "data/script/gameparameters.pis");
    vux::game::GetContext().windowed = true;
    game_ = api::Create(nullptr, nullptr);
    if (game_ == nullptr) return;
    const int first = 0;
    api::SetVariable("GAME_SCENARIO_SELECT", &first);
    vux::game::SeedGameRand(kSeed);
    api::SetNextState(vux::game::kInWorld);
    for (int i = 0; i < 3 && world() == nullptr; ++i) Frame();
    if (world() == nullptr) return;
    vux::world::SetGameSpeedLevel(*world(), kFastest);
    // The opening boats land and their guests walk off the wharf.
    for (int i = 0; i < 400; ++i) Frame();
  }
  ~DemoResort() {
    if (game_ != nullptr) api::Destroy();
    vux::game::game_parameters::Destruct(&parameters_);
    vux::game::ClearGameHookSlots();
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Frame() { api::Update(game_); }
  vux::world::World* world() const { return vux::game::GetContext().world; }
  bool ready() const { return world() != nullptr; }

  vux::game::Game* game_ = nullptr;

 private:
  fs::path dir_;
  fs::path previous_;
  vux::game::GameParameters parameters_;
};

DemoResort& Resort() {
  static DemoResort resort;
  return resort;
}

void BM_DemoResortSimulation(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  vux::world::World& world = *resort.world();
  const float start = world.game_time;
  for (auto _ : state) resort.Frame();
  state.counters["game_s_per_s"] =
      benchmark::Counter(static_cast<double>(world.game_time - start), benchmark::Counter::kIsRate);
  state.counters["guests"] = static_cast<double>(world.guests);
  int ashore = 0;
  for (const vux::object::Base* guest : world.object_manager->active_guests) ashore += guest->visible != 0 ? 1 : 0;
  state.counters["ashore"] = ashore;
  state.counters["objects"] = static_cast<double>(world.object_manager->active_guests.size() +
                                                  world.object_manager->active_buildings.size() +
                                                  world.object_manager->active_others.size());
  state.counters["day"] = static_cast<double>(world.game_day);
  std::uint64_t check = vux::game::RandCalls();
  for (const auto* list : {&world.object_manager->active_buildings, &world.object_manager->active_guests,
                           &world.object_manager->active_others}) {
    for (const vux::object::Base* object : *list) {
      for (const float axis : object->position) check = check * 1099511628211ull + std::bit_cast<std::uint32_t>(axis);
      check = check * 1099511628211ull + object->state;
    }
  }
  // Shown in millions so that the counter keeps enough digits.
  state.counters["check"] = static_cast<double>(check % 1000000007ull) / 1e6;
}
// A fixed number of frames: every run plays the same game, so runs compare
// and `check` (generator draws and every object's position) shows that a
// change of speed left the game as it was.
BENCHMARK(BM_DemoResortSimulation)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_DemoResortDraw(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  for (auto _ : state) api::Render(resort.game_);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoResortDraw)->Unit(benchmark::kMicrosecond);

void BM_DemoResortWorldHash(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  const vux::world::World& world = *resort.world();
  std::size_t entries = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const vux::WorldSnapshot snapshot = vux::world_snapshot::CaptureWorld(world, vux::game::RandCalls(), entries);
    const std::string text = snapshot.Text();
    std::string hash = vux::WorldSnapshot::HashOf(text);
    benchmark::DoNotOptimize(hash.data());
    entries = snapshot.Entries().size();
    bytes = text.size();
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.counters["guests"] = static_cast<double>(world.object_manager->active_guests.size());
}
BENCHMARK(BM_DemoResortWorldHash)->Unit(benchmark::kMillisecond);

}  // namespace
