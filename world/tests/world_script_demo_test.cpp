#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/pack_path.h"
#include "content/catalog.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_import.h"
#include "convert_testsupport/fixture_install.h"
#include "game/rand.h"
#include "scripting/script_program.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_script.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "weather_fixture.h"
#include "world/feedback_vocabulary.h"
#include "world/ferry.h"
#include "world/weather.h"
#include "world/world_script.h"
#include "world_fixtures.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

// A demo pack, imported once: the converter's fixture installation or the
// demo resort.
const std::filesystem::path& DemoGameDirectory(bool resort = false) {
  static testsupport::TempDir dirs[2];
  static bool imported[2] = {};
  const int k = resort ? 1 : 0;
  if (!imported[k]) {
    imported[k] = true;
    const testsupport::FixtureInstall install =
        resort ? testsupport::DemoResortInstall() : testsupport::DefaultFixtureInstall();
    std::string error;
    EXPECT_TRUE(testsupport::ImportFixtureInstall(install, dirs[k].path() / pack_path::Selected(), error)) << error;
  }
  return dirs[k].path();
}

// A bare World on an all-land grid with stand-in objects, running the world
// script at `path` of the pack in `game_directory` from a new game; `weather`
// (may be null) receives a weather that takes the script's weather. `size` is what the load read.
world::World* StartDemoWorld(const std::filesystem::path& game_directory, const char* path, GridPtr& grid,
                             std::uint32_t& size, std::unique_ptr<weather::Weather>* weather = nullptr,
                             std::unique_ptr<tables::WorldParams> params = testsupport::SmallParams()) {
  testsupport::InstallFakeObjectLinks();
  world::HostLinks links = RecordingHost();
  world::FillWorldScriptLinks(links);
  world::SetHostLinks(links);
  Host() = HostRecord{};
  feedback::SetVocabulary({});  // other tests of this program set their own
  world::SetWorldScriptServices({});
  world::LoadWorldScriptVocabulary(game_directory.u16string());
  world::World* w = testsupport::CreateBareWorld(std::move(params), 600);
  grid = GridOf(Terrain(0));
  for (map::GridCell& cell : grid->cells) cell.flags = 2;
  w->map_grid = grid.get();
  if (weather != nullptr) {
    *weather = weather::runtime::CreateFrom(weather_test::DefaultParameters(), *w);
    w->weather = weather->get();
  }
  // The stand-ins belong to the small catalog.
  if (w->world_params->buildings.size() < 16) testsupport::PopulateStandIns(*w, 4, 20, 10);
  w->script_host = world_script_host::WorldScriptHost::Create();
  size = w->script_host->Load(path);
  w->world_script = w->script_host->world_script;
  world::WorldScriptStartNewGame(*w->world_script, 0.5f);
  world::SetGameSpeedLevel(*w, 1);
  Host().frame = 1.0f / 30.0f;
  return w;
}

void EndDemoWorld(world::World* w) {
  w->map_grid = nullptr;
  w->weather = nullptr;
  world::Destroy(w);
  world::SetHostLinks({});
  world::SetObjectLinks({});
}

std::uint64_t FakeObjectsDigest(std::uint64_t digest, const testsupport::FakeObjects& fakes) {
  for (const auto& [id, object] : fakes.objects) {
    digest = (digest ^ static_cast<std::uint64_t>(object.type)) * 1099511628211u;
    for (const char c : object.name) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  return digest;
}

// The demo's scenario 1 script places scenery and a bar; the World then runs
// three game days with its update list each tick.
std::uint64_t PlayDemoScript(const char* path, std::size_t placed_scenery = 3) {
  game::SeedGameRand(20261214u);
  const std::uint64_t draws_before = game::RandCalls();
  GridPtr grid;
  std::uint32_t size = 0;
  world::World* w = StartDemoWorld(DemoGameDirectory(), path, grid, size);
  while (w->game_day < 3) world::Update(*w);
  testsupport::FakeObjects& fakes = testsupport::Fakes(*w);
  const std::uint64_t digest =
      FakeObjectsDigest(testsupport::WorldDigest(*w) ^ (game::RandCalls() - draws_before) ^ size, fakes);
  EXPECT_EQ(w->script_host->world_script->current_state, 0u);
  EXPECT_GE(fakes.lists[1].size(), 10u + placed_scenery) << "the scenery the script placed: " << path;
  EndDemoWorld(w);
  return digest;
}

TEST(WorldScriptDemo, ScenarioOneRunsThreeDaysAndRepeats) {
  const char* path = "data/Scenario/Scenario1/Scenario1.lgc";
  const std::uint64_t first = PlayDemoScript(path);
  const std::uint64_t second = PlayDemoScript(path);
  EXPECT_EQ(first, second);
  // The same in Debug and Release builds and on every machine.
  EXPECT_EQ(first, 10196607765878580870u) << first;
}

// Every scenario of the demo, campaign and sandbox, starts its resort and
// runs three game days.
TEST(WorldScriptDemo, EveryScenarioStartsAndRunsThreeDays) {
  for (const char* kind : {"Scenario", "SandScenario"}) {
    for (int number = 1; number <= 12; ++number) {
      const std::string name = kind + std::to_string(number);
      const std::string path = "data/Scenario/" + name + "/" + name + ".lgc";
      if (name == "Scenario1") continue;  // its own test above
      PlayDemoScript(path.c_str(), 2);
    }
  }
}

}  // namespace
}  // namespace vux::world_test

namespace vux::world_test {
namespace {

bool Named(const testsupport::FakeObjects& fakes, const std::string& name) {
  for (const auto& [id, object] : fakes.objects) {
    if (object.name == name) return true;
  }
  return false;
}

// The demo resort's island: the start-up places every building and piece of
// scenery, loads the guests' and every profession's script, opens the wharf
// with two daily boats and schedules the storm of day 2; three days then run
// the same way twice.
TEST(WorldScriptDemo, TheResortIslandStartsItsResortAndRepeats) {
  const char* path = "data/Scenario/Scenario1/Scenario1.lgc";
  ASSERT_TRUE(object::LoadScriptProgramVocabulary(DemoGameDirectory(true).u16string()));
  std::uint64_t digests[2] = {};
  for (std::uint64_t& digest : digests) {
    game::SeedGameRand(20261215u);
    GridPtr grid;
    std::uint32_t size = 0;
    std::unique_ptr<weather::Weather> weather;
    // The resort's own catalog, as the game loads it from the pack.
    auto params = std::make_unique<tables::WorldParams>();
    std::string error;
    ASSERT_TRUE(catalog::LoadPack(DemoGameDirectory(true) / pack_path::Selected(), *params, error)) << error;
    world::World* w = StartDemoWorld(DemoGameDirectory(true), path, grid, size, &weather, std::move(params));
    testsupport::FakeObjects& fakes = testsupport::Fakes(*w);
    for (const testsupport::DemoBuilding& b : testsupport::DemoBuildings()) {
      EXPECT_TRUE(Named(fakes, b.key)) << "building " << b.key;
    }
    EXPECT_GE(fakes.lists[0].size(), testsupport::DemoBuildings().size());
    EXPECT_GE(fakes.lists[1].size(), testsupport::DemoSceneryPlaces().size());
    for (const testsupport::DemoObjectScript& script : testsupport::DemoObjectScripts()) {
      const script::ScriptProgram* program = w->script_host->Find(script.logic);
      ASSERT_NE(program, nullptr) << script.logic;
      EXPECT_GE(program->state_count, 3u) << script.logic;
    }
    ASSERT_EQ(w->ferry->timetable.size(), 2u);
    EXPECT_EQ(w->ferry->timetable[0].time, 9.0f);
    EXPECT_EQ(w->ferry->timetable[0].guests, 20);
    EXPECT_EQ(w->ferry->timetable[1].time_flags, 2);
    EXPECT_EQ(w->ferry->performances.size(), 1u) << "the boat that opens the wharf";
    bool storm = false;
    for (const auto& entry : weather->schedule) storm = storm || (entry->kind == 5 && entry->day == 2);
    EXPECT_TRUE(storm);

    while (w->game_day < 3) world::Update(*w);
    EXPECT_EQ(w->script_host->world_script->current_state, 0u) << "the review comes after day 3";
    digest = FakeObjectsDigest(testsupport::WorldDigest(*w) ^ size, fakes);
    EndDemoWorld(w);
  }
  EXPECT_EQ(digests[0], digests[1]);
  // The same in Debug and Release builds and on every machine.
  EXPECT_EQ(digests[0], 263078530455522430u) << digests[0];
}

}  // namespace
}  // namespace vux::world_test
