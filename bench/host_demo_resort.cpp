// The demo resort at the fastest game speed on one core, as the game program
// runs it: the demo installation imported into a pack, the start-up and the
// game created without a window, the first scenario entered. Its boats are
// scaled up until the island holds the guest list's 1,500 guests.
//   BM_DemoResortSimulation: one frame's update of 40 ms (the hidden demo
//     run's frame, 0.32 game seconds at the fastest speed); `game_s_per_s`
//     is game seconds simulated per second of the core (target at least 200).
//   BM_DemoResortDraw: one frame drawn at 800 x 600 through the map view,
//     of the resort 3,000 frames after it settled whether or not the
//     simulation benchmark ran first; `fps` (target at least 500).
//   BM_DemoResortWorldHash: the world hash of the resort (every emitter,
//     Normalize, Text, HashOf) on a fresh snapshot each time, as the harness
//     takes it; target at most 20 ms, so that hashing every 25th frame costs
//     at most 2 % of a 40 ms frame loop. Each hash touches about 13 MB of new
//     memory; where page faults are slow, the work alone is measured with
//     GLIBC_TUNABLES=glibc.malloc.trim_threshold=4000000000:glibc.malloc.mmap_threshold=4000000000
//     (the process then keeps the memory it frees).
//   BM_DemoResortSave: the resort saved, the file written and synced
//     (target within 100 ms); its CPU time counts the schema check's thread
//     too, which on one core is the wall time of an idle machine.
//   BM_DemoResortHarnessFirstSave, BM_DemoResortHarnessSave/<frames>: the
//     same save through the game's own path, the harness's "save-vux" line,
//     on the filled resort: the process's first save, and saves each after
//     that many frames of play (untimed); target within 100 ms of wall time;
//   BM_DemoResortSections: the sections other than the objects written and
//     read by the load's dry run on scratch records (target within 15 ms).
//   BM_DemoResortCaptureWorldView: the bots' world view of the resort
//     (target at most 0.5 ms; a bot takes one at every think).
//   BM_DemoResortReplay/<speed level>: the resort played as a headless replay
//     plays it: ticks of 20 ms (the harness's fixed-dt 0.02), the world hash
//     of a checkpoint every 500th; `ticks_per_s` (target at least 2,000 at
//     the game's own speed, level 0, which a recording keeps unless it
//     changes it).
// Both rates count the core's own time, which is the wall time on an idle
// machine. Run it on one core: `taskset -c 2 build/bench/bench_host_demo_resort`.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/bot_run.h"
#include "automation/families.h"
#include "base/log.h"
#include "base/pack_path.h"
#include "commands/world_snapshot.h"
#include "game/context.h"
#include "game/rand.h"
#include "host/game_api.h"
#include "host/harness_steps.h"
#include "host_testsupport/demo_resort.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/providers.h"
#include "objects/world_snapshot.h"
#include "render/map_view.h"
#include "render/renderer.h"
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

namespace {

namespace fs = std::filesystem;
namespace api = vux::game::game_api;
using vux::host::testing::DemoResort;
using vux::host::testing::FullDemoResort;

// The frames the simulation benchmark plays in one run, and the frames the
// resort has played since it settled (counted by the simulation and draw
// benchmarks, which run before the others).
constexpr int kSimulationFrames = 3000;
int g_frames_played = 0;

void BM_DemoResortSimulation(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  vux::world::World& world = *resort.world();
  const float start = world.game_time;
  for (auto _ : state) resort.Frame();
  g_frames_played += static_cast<int>(state.iterations());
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
BENCHMARK(BM_DemoResortSimulation)->Unit(benchmark::kMicrosecond)->Iterations(kSimulationFrames);

// Draws the resort as one run of the simulation benchmark leaves it: 3,000
// frames after it settled, about 1,200 guests ashore. When that benchmark did
// not run (a filter), the frames are played here first, untimed; when it ran
// more than once (repetitions), the later state is drawn.
void BM_DemoResortDraw(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  for (; g_frames_played < kSimulationFrames; ++g_frames_played) resort.Frame();
  for (auto _ : state) api::Render(resort.game());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  int ashore = 0;
  for (const vux::object::Base* guest : resort.world()->object_manager->active_guests) {
    ashore += guest->visible != 0 ? 1 : 0;
  }
  state.counters["ashore"] = ashore;
  // The screen's pixels after the last draw (in millions, as `check`): a
  // change of speed must leave them as they were.
  const vux::ui::Renderer* renderer = vux::game::GetContext().renderer;
  std::uint64_t frame = 14695981039346656037ull;
  if (renderer != nullptr && !renderer->surfaces.empty()) {
    for (const std::uint16_t pixel : renderer->surfaces[0].pixels) frame = (frame ^ pixel) * 1099511628211ull;
  }
  state.counters["frame"] = static_cast<double>(frame % 1000000007ull) / 1e6;
}
BENCHMARK(BM_DemoResortDraw)->Unit(benchmark::kMicrosecond);

// The world hash as the harness takes it on a fresh snapshot; `entries`
// (the size of the last snapshot, a hint for this one) and `bytes` are updated.
std::string HashOfWorld(const vux::world::World& world, std::size_t& entries, std::size_t& bytes) {
  const vux::WorldSnapshot snapshot = vux::world_snapshot::CaptureWorld(world, vux::game::RandCalls(), entries);
  const std::string text = snapshot.Text();
  entries = snapshot.Entries().size();
  bytes = text.size();
  return vux::WorldSnapshot::HashOf(text);
}

void BM_DemoResortWorldHash(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  const vux::world::World& world = *resort.world();
  std::size_t entries = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string hash = HashOfWorld(world, entries, bytes);
    benchmark::DoNotOptimize(hash.data());
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.counters["guests"] = static_cast<double>(world.object_manager->active_guests.size());
}
BENCHMARK(BM_DemoResortWorldHash)->Unit(benchmark::kMillisecond);

// The game's own path: the harness's "save-vux" line, dispatched by name as
// a script's line is, on the filled resort as a played game holds it, the
// file written and synced. The game plays on between its saves, so each save
// here follows 250 frames (untimed) of play: the heap the document is built
// in is the one play leaves, not the one the previous save freed. With the
// argument 0 the saves follow one another, as BM_DemoResortSave's do.
void BM_DemoResortHarnessSave(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  for (; g_frames_played < kSimulationFrames; ++g_frames_played) resort.Frame();
  if (!vux::host::testing::PlayUntilFull(resort)) {
    state.SkipWithError("the demo resort did not fill");
    return;
  }
  vux::host::InstallHarnessSteps();
  const std::string file = "savegames/harness.vux.save";
  const auto frames = static_cast<int>(state.range(0));
  bool saved = true;
  vux::log::SetTap([](const char*) {});
  for (auto _ : state) {
    if (frames > 0) {
      state.PauseTiming();
      for (int frame = 0; frame < frames; ++frame) resort.Frame();
      g_frames_played += frames;
      state.ResumeTiming();
    }
    saved = vux::test::ExecuteFamilyCommand("save-vux", {file}) && saved;
  }
  vux::log::SetTap(nullptr);
  saved = saved && fs::exists(file);
  if (!saved) state.SkipWithError("save-vux wrote no file");
  const vux::object::Manager& objects = *resort.world()->object_manager;
  state.counters["guests"] = static_cast<double>(resort.world()->guests);
  state.counters["objects"] =
      static_cast<double>(objects.active_guests.size() + objects.active_buildings.size() + objects.active_others.size());
  if (saved) state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

// The first save of the process through the same path, as a headless run or
// a player's session makes it: one save, after the frames above, timed once
// (registered before every other save, so that it is the first).
void BM_DemoResortHarnessFirstSave(benchmark::State& state) { BM_DemoResortHarnessSave(state); }
BENCHMARK(BM_DemoResortHarnessFirstSave)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_DemoResortHarnessSave)
    ->Arg(250)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(8);

void BM_DemoResortSave(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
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
  DemoResort& resort = FullDemoResort();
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

// The bots' picture of the resort, taken at every think (target at most 0.5 ms).
void BM_DemoResortCaptureWorldView(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  std::uint32_t tick = 0;
  std::size_t buildings = 0;
  for (auto _ : state) {
    const vux::bot::WorldView view = vux::test::CaptureWorldView(tick++);
    buildings = view.buildings.size();
    benchmark::DoNotOptimize(view.rating);
  }
  state.counters["buildings"] = static_cast<double>(buildings);
  state.counters["guests"] = static_cast<double>(resort.world()->object_manager->active_guests.size());
}
BENCHMARK(BM_DemoResortCaptureWorldView)->Unit(benchmark::kMicrosecond);

// A headless replay's ticks on the resort, a checkpoint (the world hash)
// every 500; at the speed level given, then back to the benchmarks' own.
void BM_DemoResortReplay(benchmark::State& state) {
  constexpr int kCheckpointEvery = 500;
  constexpr std::int32_t kTickMs = 20;
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  vux::world::World& world = *resort.world();
  const int level = world.speed_level;
  vux::world::SetGameSpeedLevel(world, static_cast<int>(state.range(0)));
  resort.SetFrameMs(kTickMs);
  std::size_t entries = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int tick = 0; tick < kCheckpointEvery; ++tick) resort.Frame();
    std::string hash = HashOfWorld(world, entries, bytes);
    benchmark::DoNotOptimize(hash.data());
  }
  resort.SetFrameMs(40);
  vux::world::SetGameSpeedLevel(world, level);
  state.counters["ticks_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCheckpointEvery, benchmark::Counter::kIsRate);
  state.counters["guests"] = static_cast<double>(world.object_manager->active_guests.size());
}
BENCHMARK(BM_DemoResortReplay)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
