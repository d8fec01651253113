#include <gtest/gtest.h>

#include <set>

#include "automation/bot_run.h"
#include "automation/headless.h"
#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects_testsupport/objects_fixtures.h"
#include "world/world.h"

namespace vux::test {
namespace {

const tables::WorldParams*& Catalog() {
  static const tables::WorldParams* catalog = nullptr;
  return catalog;
}

std::set<std::int32_t>& BuildJobs() {
  static std::set<std::int32_t> jobs;
  return jobs;
}

// A small world published as the running World: a catalog of three
// buildings and two scenery definitions, and the object fixture's grid and
// manager.
class WorldViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object::RegisterGuestClass();
    object::RegisterBuildingFactory();
    object::ObjectServices services = object::Services();
    services.has_job = [](std::int32_t id, bool demolish) { return !demolish && BuildJobs().count(id) > 0; };
    services.world_params = [] { return Catalog(); };
    object::SetObjectServices(services);
    Catalog() = &params_;
    for (const char* key : {"hut", "bar", "pool"}) {
      tables::BuildingDef def;
      def.id = static_cast<std::int32_t>(params_.buildings.size());
      def.key = key;
      def.build_cost = 100;
      def.prerequisite = "none";
      params_.buildings.push_back(def);
    }
    params_.building_count = 3;
    tables::SceneryDef path;
    path.key = "path";
    path.category = static_cast<std::int32_t>(tables::SceneryCategory::kPaths);
    tables::SceneryDef tree;
    tree.key = "palm";
    tree.category = static_cast<std::int32_t>(tables::SceneryCategory::kTrees);
    params_.scenery = {path, tree};
    params_.scenery_count = 2;
    world_.world_params = &params_;
    world_.object_manager = small_.manager;
    world_.map_grid = small_.grid;
    world_.player = &player_;
    // Ids from a save: 7 names no definition and is skipped.
    world_.available_building_count = 3;
    world_.available_buildings[0] = 0;
    world_.available_buildings[1] = 7;
    world_.available_buildings[2] = 1;
    game::GetContext().world = &world_;
  }
  void TearDown() override {
    game::GetContext().world = nullptr;
    BuildJobs().clear();
    Catalog() = nullptr;
  }

  void AddGuests(std::initializer_list<float> happiness) {
    for (float h : happiness) static_cast<object::Guest*>(small_.Create("guest", object::kGuest))->happiness = h;
  }

  object_test::SmallWorld small_;
  tables::WorldParams params_;
  player::Player player_;
  world::World world_;
};

TEST_F(WorldViewTest, RatingReads95AsIsAnd96As100) {
  AddGuests({0.95f, 0.955f});
  EXPECT_EQ(CaptureWorldView(3).rating, 95);
  AddGuests({1.0f, 1.0f});
  EXPECT_EQ(CaptureWorldView(3).rating, 100);
  EXPECT_EQ(CaptureWorldView(3).tick, 3u);
}

TEST_F(WorldViewTest, TypesCountBuildingsAndObjectivesAreCapped) {
  object::Base* hut = small_.Create("hut", object::kBuilding);
  ASSERT_NE(hut, nullptr);
  BuildJobs().insert(static_cast<std::int32_t>(hut->id));
  world_.texts.objective_count = 6;
  world_.objective_status = {1, 2, 3, 4};
  player_.cash = 250;
  const bot::WorldView view = CaptureWorldView(0);
  EXPECT_EQ(view.cash, 250);
  EXPECT_EQ(view.objective_count, 4);
  EXPECT_EQ(view.objectives[3], 4);
  ASSERT_EQ(view.types.size(), 2u);
  ASSERT_NE(view.FindType("hut"), nullptr);
  EXPECT_EQ(view.FindType("hut")->count, 1);
  EXPECT_EQ(view.FindType("hut")->finished, 0);
  EXPECT_EQ(view.FindType("HUT"), nullptr);
  EXPECT_EQ(view.FindType("bar")->count, 0);
  ASSERT_EQ(view.buildings.size(), 1u);
  EXPECT_TRUE(view.buildings[0].building);
  EXPECT_EQ(view.scenery, (std::vector<std::string>{"palm"}));
  EXPECT_EQ(view.paths, (std::vector<std::string>{"path"}));
  EXPECT_EQ(view.map_width, 128);
}

TEST_F(WorldViewTest, LiveQuestionsCheckKeysTilesAndDirections) {
  const bot::Queries& queries = LiveQueries();
  EXPECT_FALSE(queries.CanPlaceScenery("path", 5, 5, 0));
  EXPECT_FALSE(queries.CanPlaceScenery("PALM", 5, 5, 8));
  EXPECT_FALSE(queries.CanPlaceScenery("palm", -1, 5, 0));
  EXPECT_FALSE(queries.CanPlaceBuilding("HUT", 5, 5, 0));  // found without case, but it has no footprint
  EXPECT_FALSE(queries.CanPlaceBuilding("hut", 5, 5, 4));
  EXPECT_EQ(queries.BeachAreaOf(500, 5), -1);
  EXPECT_EQ(queries.BeachAreaOf(5, 5), -1);  // no beach areas
}

TEST(WorldViewWithoutWorld, HoldsOnlyTheTickAndAnswersNo) {
  const bot::WorldView view = CaptureWorldView(42);
  EXPECT_EQ(view.tick, 42u);
  EXPECT_EQ(view.map_width, 0);
  EXPECT_TRUE(view.types.empty());
  EXPECT_FALSE(LiveQueries().CanPlaceBuilding("hut", 1, 1, 0));
  EXPECT_FALSE(LiveQueries().CanPlaceScenery("palm", 1, 1, 0));
  EXPECT_EQ(LiveQueries().BeachAreaOf(1, 1), -1);
}

TEST(HeadlessDriver, RunPathsAndNoGame) {
  const std::pair<std::u16string, bool> bot_paths[] = {
      {u"a.bot", true}, {u"A.BOT", true}, {u".Bot", true}, {u"bot", false}, {u"a.bot.replay", false}, {u"", false}};
  for (const auto& [path, bot] : bot_paths) EXPECT_EQ(IsBotRunPath(path), bot);
  EXPECT_TRUE(IsChaosRunPath(u"x.Chaos"));
  EXPECT_FALSE(IsChaosRunPath(u"os"));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunHeadless(), 5);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace vux::test
