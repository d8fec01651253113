#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_testsupport/fixture_catalog.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/path_tiles.h"
#include "world/world_params.h"
#include "world_test_fixture.h"
#include "world_testsupport/empty_map_view.h"

namespace vux::world_test {
namespace {

constexpr int kBuildingKind = 12;

// A function static, because the teardown hook captures nothing and needs a list that outlives the
// call. SetUp empties it so that ids from an earlier test do not count.
std::vector<int>& TornDown() {
  static std::vector<int> ids;
  return ids;
}

// A canvas that draws nothing: every sprite gets the same non-zero handle, and a scenery count of
// zero leaves nothing to bake.
class NullCanvas : public path::PathTileCanvas {
 public:
  Sprite CreateSprite(const char*) override { return 1; }
  void ReleaseSprite(Sprite) override {}
  map::ScreenRect FrameRect(Sprite, std::int32_t, const map::WorldPoint&) const override { return {}; }
  void RestoreTileBackground(std::int32_t, std::int32_t, Sprite, std::int32_t) override {}
  void DrawGroundTile(Sprite, std::int32_t, const map::WorldPoint&) override {}
  std::size_t SceneryCount() const override { return 0; }
  path::BakedScenery SceneryAt(std::size_t) const override { return {}; }
  void BakeSceneryRect(std::size_t, const map::ScreenRect&, std::int32_t, std::int32_t) override {}
  void SetLoadingBar(float) override {}
};

// Every service of later issues as a distinct dummy, so that teardown sees all eighteen.
world::HostLinks HostWithServices(bool water_loads) {
  // Only the addresses are used. Each service takes its own element, so its pointer is non-null
  // and differs from the others; nothing here constructs a real object behind them.
  static char dummies[10];
  static bool g_water = true;
  // The flag is static so that the lambda can read it without a capture. The latest call of this
  // function therefore decides the result for every HostLinks it has returned, earlier ones
  // included.
  g_water = water_loads;
  world::HostLinks h = RecordingHost();
  h.create_map_view = [](const char*) { return testsupport::EmptyMapView(); };
  h.destroy_map_view = [](ui::MapView*) {};
  h.view_link = [](ui::MapView&) -> map::MapViewLink* {
    // One view serves all worlds of the process, so its camera and its set of water blocks carry
    // over from test to test.
    static PlainView view;
    return &view;
  };
  h.path_tile_canvas = [](ui::MapView&) -> path::PathTileCanvas* {
    static NullCanvas canvas;
    return &canvas;
  };
  h.load_water_anim = [](ui::MapView&, const char*) { return g_water; };
  h.create_events = [](world::World&) { return reinterpret_cast<disaster::Manager*>(&dummies[1]); };
  h.create_repair = [] { return reinterpret_cast<repair::Manager*>(&dummies[2]); };
  h.create_cleaning = [] { return reinterpret_cast<cleaning::Manager*>(&dummies[3]); };
  h.create_weather = [](world::World&) { return reinterpret_cast<weather::Weather*>(&dummies[4]); };
  h.create_construction = [] { return reinterpret_cast<construction::Manager*>(&dummies[5]); };
  h.create_script_host = [] { return reinterpret_cast<world_script_host::WorldScriptHost*>(&dummies[6]); };
  h.create_scripted_sound = [] { return reinterpret_cast<audio::ScriptedSound*>(&dummies[7]); };
  return h;
}

class WorldCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    testsupport::WriteStandardPack(pack_);
    testsupport::WriteCatalog(pack_);
    testsupport::WriteGuestSet(pack_, "standard");
    testsupport::SpriteFixture tiles;
    tiles.name = "pathtile_10";
    tiles.autotile = true;
    testsupport::WriteSprite(pack_, tiles);
    // The 130 offers alternate between two keys and exceed the 128 the World keeps. Duplicates are
    // not merged, so slot 127 holds an odd entry, 127 % 2 = 1, which the first test checks.
    pack_.EditJson("scenarios/s1/scenario.json", [](nlohmann::ordered_json& doc) {
      nlohmann::ordered_json offered = nlohmann::ordered_json::array();
      for (int i = 0; i < 130; ++i) offered.push_back(testsupport::CatalogKey(kBuildingKind, i % 2));
      doc["available_buildings"] = offered;
      nlohmann::ordered_json objectives = nlohmann::ordered_json::array();
      for (int i = 0; i < 6; ++i) objectives.push_back({{"text", "OBJECTIVE_" + std::to_string(i)}});
      doc["objectives"] = objectives;
    });
    // The working directory and the pack directory both point into the temporary directory, so
    // relative paths resolve there. The old directory is kept because the change affects the whole
    // process.
    std::filesystem::current_path(tmp_.path());
    map::SetPackDirectory(tmp_.path().u16string() + u"/");
    testsupport::SetDayLength(600);
    testsupport::InstallFakeObjectLinks();
    // The fakes must be installed before this copy is taken, since the copy changes one link and
    // then replaces the whole set.
    world::ObjectLinks links = world::GetObjectLinks();
    static char providers;
    links.create_providers = [](world::World&) { return reinterpret_cast<commodity::Providers*>(&providers); };
    world::SetObjectLinks(links);
    world::SetHostLinks(HostWithServices(true));
    TornDown().clear();
    // The hook notes the id and then hands the object to the default teardown, so recording does
    // not change what is released.
    world::SetSubsystemTeardown([](world::Subsystem id, void* p) {
      TornDown().push_back(id);
      world::DestroySubsystemDefault(id, p);
    });
  }
  void TearDown() override {
    // The World goes first, while the links and the hook it was built with are still in place. The
    // context may hold null here when the test has already destroyed its World.
    world::Destroy(game::GetContext().world);
    world::SetSubsystemTeardown(world::DestroySubsystemDefault);
    world::SetHostLinks({});
    world::SetObjectLinks({});
    std::filesystem::current_path(old_cwd_);
  }
  // Returns the text of the fatal error, or an empty string if creation succeeds. Create gives no
  // pointer back when it throws, so the partial World is reached through the context.
  std::string FatalOf(const char* scenario) {
    try {
      world::Create(nullptr, nullptr, scenario, false);
    } catch (const FatalErrorSeen& e) {
      world::Destroy(game::GetContext().world);  // what was built before the stop
      return e.what();
    }
    return "";
  }

  testsupport::TempDir tmp_;
  // Declared after the directory because its initializer reads tmp_.path(), and members are built
  // in order of declaration.
  testsupport::FixturePack pack_{tmp_.path()};
  std::filesystem::path old_cwd_;
  TrapFatalErrors trap_;
};

TEST_F(WorldCreateTest, NewWorldFromTheFixtureScenario) {
  game::GetContext().serving_counter = 13;  // beers an earlier game of the process served
  world::World* w = world::Create(nullptr, nullptr, "s1", false);
  ASSERT_EQ(game::GetContext().world, w);
  EXPECT_EQ(game::GetContext().serving_counter, 0) << "a new game counts beers from none";
  EXPECT_EQ(w->game_day, 0);
  EXPECT_EQ(w->day_time, 9.0f);
  // Game time counts seconds of a 600-second day: 9 of 24 hours is 9 / 24 * 600 = 225, and noon is
  // 12 / 24 * 600 = 300.
  EXPECT_EQ(w->game_time, 225.0f);
  EXPECT_EQ(w->next_staff_feedback_time, 300.0f);  // noon
  EXPECT_EQ(w->speed, 1.0f);
  EXPECT_EQ(w->speed_level, 0);
  ASSERT_NE(w->player, nullptr);
  EXPECT_EQ(w->player->name, u"Test Player");
  EXPECT_EQ(w->player->cash, 25000.0f);
  EXPECT_TRUE(w->breakdowns_allowed && w->litter_allowed);
  EXPECT_FALSE(w->startup || w->loading);
  EXPECT_EQ(w->guests + w->litter + w->buildings + w->total_guest_arrivals[0], 0);
  EXPECT_EQ(w->available_building_count, 128);
  EXPECT_EQ(w->available_buildings[127], 1);
  EXPECT_EQ(w->texts.objective_count, 6u);
  EXPECT_EQ(w->texts.objectives[3], "OBJECTIVE_3");
  EXPECT_EQ(w->texts.status_title, "STATUS_TITLE");
  EXPECT_STREQ(w->map_id, "isle_a");
  EXPECT_EQ(w->unbuilt_after_startup, 2);
  EXPECT_EQ(world::world_params::Current(), w->world_params);
  ASSERT_NE(w->map_grid, nullptr);
  ASSERT_NE(w->path, nullptr);
  ASSERT_NE(w->path_tiles, nullptr);
  EXPECT_EQ(game::GetContext().map_grid, w->map_grid);
  world::Update(*w);
  world::Destroy(w);
  EXPECT_EQ(game::GetContext().world, nullptr);
  EXPECT_EQ(world::world_params::Current(), nullptr);
  // The expected order is the ascending ids from 0 to kSubsystemCount - 1, each once, so a
  // skipped, repeated or swapped subsystem fails the comparison.
  std::vector<int> order;
  for (int id = 0; id < world::kSubsystemCount; ++id) order.push_back(id);
  EXPECT_EQ(TornDown(), order);
  world::Destroy(nullptr);
}

// One input is broken at a time and put right before the next, so each message can be tied to its
// own cause.
TEST_F(WorldCreateTest, CreationStopsWithTheMessagesOfItsInputs) {
  const std::string missing = FatalOf("s9");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(missing.rfind("Scenario: ", 0), 0u);
  EXPECT_NE(missing.find(". Import the game data again"), std::string::npos);
  world::SetHostLinks(HostWithServices(false));
  EXPECT_EQ(FatalOf("s1"), "Couldn't load water animation - data/wateranims/WaterAnim2.bin");
  world::SetHostLinks(HostWithServices(true));
  testsupport::SetDayLength(0);
  EXPECT_EQ(FatalOf("s1"),
            "The game parameter \"iDAY_LENGTH_IN_SECONDS\" (\"day_length_in_seconds\" of rules/game_parameters.json) is "
            "missing or not positive. Import the game data again");
  testsupport::SetDayLength(600);
  // The first key is accepted, so the message has to name the second one.
  pack_.EditJson("scenarios/s1/scenario.json",
                 [](nlohmann::ordered_json& doc) { doc["available_buildings"] = {"building_0", "castle"}; });
  EXPECT_EQ(FatalOf("s1"), "Unrecognized building type \"castle\" in the gameplay data");
}

}  // namespace
}  // namespace vux::world_test
