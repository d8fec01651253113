// The demo resort at the fastest game speed on one core, as the game program
// runs it: the demo installation imported into a pack, the start-up and the
// game created without a window, the first scenario entered. Its boats are
// scaled up until the island holds the guest list's 1,500 guests.
//   BM_DemoResortSimulation: one frame's update of 40 ms (the hidden demo
//     run's frame, 0.32 game seconds at the fastest speed); `game_s_per_s`
//     is game seconds simulated per second of the core (target at least 200).
//   BM_DemoResortDraw: one frame drawn at 800 x 600 through the map view;
//     `fps` (target at least 500).
//   BM_DemoResortSave: the resort saved, the file written and synced
//     (target within 100 ms); its CPU time counts the schema check's thread
//     too, which on one core is the wall time of an idle machine.
//   BM_DemoResortSections: the sections other than the objects written and
//     read by the load's dry run on scratch records (target within 15 ms).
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
#include <vector>

#include <nlohmann/json.hpp>

#include "base/pack_path.h"
#include "base/sha256.h"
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
#include "objects/providers.h"
#include "render/map_view.h"
#include "savegame/vux_save.h"
#include "savegame/world_save.h"
#include "scripting/world_script.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/repair.h"
#include "world/weather.h"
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

void BM_DemoResortSave(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  std::string error;
  std::uint64_t objects = 0;
  const fs::path file = fs::current_path() / "savegames" / "save1.vux.save";
  for (auto _ : state) {
    if (!vux::game::WriteVuxSave(file, 1700000000u, error, &objects)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["guests"] = static_cast<double>(resort.world()->guests);
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_DemoResortSave)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The sections but "objects" written, then read as the load's dry run reads
// them: the plain JSON of each, into scratch records.
bool WriteAndCheckSections(const vux::world::World& w, const vux::world_save::JsonContext& write,
                           const vux::world_save::ReadContext& read, std::string& error) {
  namespace ws = vux::world_save;
  nlohmann::ordered_json world, player, map, repair, cleaning, weather, events, ferry, feedback, messages,
      construction, view;
  if (!ws::WriteWorldJson(w, w.world_script != nullptr ? w.world_script->current_state : 0, write, world, error) ||
      !ws::WriteMapJson(*w.map_grid, map, error) || !ws::WriteRepairJson(*w.repair, repair, error) ||
      !ws::WriteCleaningJson(*w.cleaning, cleaning, error) || !ws::WriteWeatherJson(*w.weather, weather, error) ||
      !ws::WriteEventsJson(*w.events, events, error) || !ws::WriteFerryJson(*w.ferry, write, ferry, error) ||
      !ws::WriteFeedbackJson(*w.feedback, write, feedback, error) ||
      !ws::WriteMessagesJson(*w.message_handler, messages, error) ||
      !ws::WriteConstructionJson(*w.construction, construction, error) || !ws::WriteViewJson(*w.map_view, view, error)) {
    return false;
  }
  ws::WritePlayerJson(*w.player, player);
  auto scratch = std::make_unique<vux::world::World>();
  std::uint32_t state = 0;
  vux::player::Player p;
  vux::ferry::Manager f;
  vux::repair::Manager r;
  vux::feedback::Manager fb;
  vux::messages::Handler h;
  vux::cleaning::Manager c;
  vux::ui::MapView v;
  v.across = w.map_view->across;
  v.down = w.map_view->down;
  std::vector<std::int32_t> queue;
  return ws::ReadWorldJson(nlohmann::json(world), read, *scratch, state, error) &&
         ws::CheckMapJson(nlohmann::json(map), w.map_grid->beach_areas.size() + w.map_grid->sea_areas.size(), error) &&
         ws::ReadPlayerJson(nlohmann::json(player), p, error) && ws::ReadFerryJson(nlohmann::json(ferry), read, f, error) &&
         ws::CheckEventsJson(nlohmann::json(events), w.events->events.size(), error) &&
         ws::ReadRepairJson(nlohmann::json(repair), r, error) &&
         ws::ReadFeedbackJson(nlohmann::json(feedback), read, fb, error) &&
         ws::ReadMessagesJson(nlohmann::json(messages), h, error) &&
         ws::ReadViewJson(nlohmann::json(view), v, queue, error) &&
         ws::ReadCleaningJson(nlohmann::json(cleaning), c, error) &&
         ws::CheckConstructionJson(nlohmann::json(construction), error) &&
         ws::CheckWeatherJson(nlohmann::json(weather), w.weather->schedule.size(), error);
}

void BM_DemoResortSections(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  vux::formats::SaveOrigin origin;
  std::string error;
  nlohmann::json catalog;
  if (!vux::formats::ReadSavePackOrigin(vux::pack_path::Selected(), origin, error) ||
      !vux::game::ReadJsonFile(vux::pack_path::Resolve(vux::pack_path::Selected(), "catalog/index.json"), catalog,
                               error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const vux::world_save::JsonContext write = vux::world_save::MakeJsonContext(origin, catalog);
  const vux::world_save::ReadContext read = vux::world_save::MakeReadContext(origin, catalog);
  for (auto _ : state) {
    if (!WriteAndCheckSections(*resort.world(), write, read, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}
BENCHMARK(BM_DemoResortSections)->Unit(benchmark::kMillisecond);

}  // namespace
