#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/pack_path.h"
#include "base/sha256.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_install.h"
#include "game/rand.h"
#include "scripting/world_script.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/feedback_vocabulary.h"
#include "world/world_script.h"
#include "world_fixtures.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

// The demo pack, imported once from the converter's fixture installation.
const std::filesystem::path& DemoGameDirectory() {
  static testsupport::TempDir dir;
  static const bool imported = [] {
    convert::MemorySource source;
    for (const auto& [path, bytes] : testsupport::DefaultFixtureInstall().files) source.Add(path, bytes);
    const std::string digest = sha256::Hex(testsupport::FixtureExecutable());
    const convert::KnownExe known[] = {{digest, convert::ExeBuild::kDigital2002_10}};
    convert::ImportOptions options;
    options.known_exes = known;
    std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(dir.path() / pack_path::Selected());
    std::string error;
    const bool ok = convert::ImportPack(source, *sink, testsupport::EmbeddedSchemas(), options, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  (void)imported;
  return dir.path();
}

// The demo's scenario 1 script places scenery and a bar; the World then runs
// three game days with its update list each tick.
std::uint64_t PlayDemoScript(const char* path, std::size_t placed_scenery = 3) {
  testsupport::InstallFakeObjectLinks();
  world::HostLinks links = RecordingHost();
  world::FillWorldScriptLinks(links);
  world::SetHostLinks(links);
  Host() = HostRecord{};
  feedback::SetVocabulary({});  // other tests of this program set their own
  world::SetWorldScriptServices({});
  world::LoadWorldScriptVocabulary(DemoGameDirectory().u16string());
  game::SeedGameRand(20261214u);
  const std::uint64_t draws_before = game::RandCalls();
  world::World* w = testsupport::CreateBareWorld(testsupport::SmallParams(), 600);
  GridPtr grid = GridOf(Terrain(0));
  for (map::GridCell& cell : grid->cells) cell.flags = 2;
  w->map_grid = grid.get();
  testsupport::PopulateStandIns(*w, 4, 20, 10);
  w->script_host = world_script_host::WorldScriptHost::Create();
  const std::uint32_t size = w->script_host->Load(path);
  w->world_script = w->script_host->world_script;
  world::WorldScriptStartNewGame(*w->world_script, 0.5f);
  world::SetGameSpeedLevel(*w, 1);
  Host().frame = 1.0f / 30.0f;
  while (w->game_day < 3) world::Update(*w);
  testsupport::FakeObjects& fakes = testsupport::Fakes(*w);
  std::uint64_t digest = testsupport::WorldDigest(*w) ^ (game::RandCalls() - draws_before) ^ size;
  for (const auto& [id, object] : fakes.objects) {
    digest = (digest ^ static_cast<std::uint64_t>(object.type)) * 1099511628211u;
    for (const char c : object.name) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  EXPECT_EQ(w->script_host->world_script->current_state, 0u);
  EXPECT_GE(fakes.lists[1].size(), 10u + placed_scenery) << "the scenery the script placed: " << path;
  w->map_grid = nullptr;
  world::Destroy(w);
  world::SetHostLinks({});
  world::SetObjectLinks({});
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
