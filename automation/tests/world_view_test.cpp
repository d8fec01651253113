/*
 * Checks what the automation harness reads out of a running world: the bot's snapshot, its live
 * placement queries, the printed model tables and the headless entry point. The fixture fills a
 * small catalog, links it with the object manager, grid and player in one World, and publishes
 * that through the game context, where the captures find it. Object services reach the catalog and
 * the build jobs through function-level statics, so these must be set before a capture and cleared
 * afterwards. Tests outside the fixture rely on the context holding no world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "automation/bot_run.h"
#include "automation/headless.h"
#include "content/text_table.h"
#include "headless/bot_tables.h"
#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects_testsupport/objects_fixtures.h"
#include "world/world.h"

namespace vux::test {
namespace {

// The service callbacks capture nothing, so they reach the running test's catalog through this
// static pointer; it is null between tests.
const tables::WorldParams*& Catalog() {
  static const tables::WorldParams* catalog = nullptr;
  return catalog;
}

// Ids of the objects that the has_job service reports as being built. Demolition is always
// answered with no.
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
    // Starts from the installed services and replaces two of them, so the others keep working for
    // the object code.
    object::ObjectServices services = object::Services();
    services.has_job = [](std::int32_t id, bool demolish) { return !demolish && BuildJobs().count(id) > 0; };
    services.world_params = [] { return Catalog(); };
    object::SetObjectServices(services);
    Catalog() = &params_;
    for (const char* key : {"hut", "bar", "pool"}) {
      tables::BuildingDef def;
      // Taken before the push, so each id equals the definition's index: hut 0, bar 1, pool 2.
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
    // Hut and bar are on offer; pool exists in the catalog but is not listed, so a view holds two
    // types.
    world_.available_buildings[0] = 0;
    world_.available_buildings[1] = 7;
    world_.available_buildings[2] = 1;
    game::GetContext().world = &world_;
  }
  void TearDown() override {
    // The context, the jobs and the catalog pointer outlive the fixture, so they are cleared
    // before the members they refer to go away.
    game::GetContext().world = nullptr;
    BuildJobs().clear();
    Catalog() = nullptr;
  }

  // Creates one guest for each value. Repeated calls add to the guests already there, which shifts
  // the averages a test expects.
  void AddGuests(std::initializer_list<float> happiness) {
    for (float h : happiness) static_cast<object::Guest*>(small_.Create("guest", object::kGuest))->happiness = h;
  }

  // world_ points into the three members above it; being declared last, it is destroyed first.
  object_test::SmallWorld small_;
  tables::WorldParams params_;
  player::Player player_;
  world::World world_;
};

TEST_F(WorldViewTest, RatingReads95AsIsAnd96As100) {
  // The mean is 0.9525, or 95.25 percent, which reads as 95.
  AddGuests({0.95f, 0.955f});
  EXPECT_EQ(CaptureWorldView(3).rating, 95);
  // All four guests now count: 3.905 / 4 is about 97.6 percent, past 95, so the rating jumps to
  // 100.
  AddGuests({1.0f, 1.0f});
  EXPECT_EQ(CaptureWorldView(3).rating, 100);
  EXPECT_EQ(CaptureWorldView(3).tick, 3u);
}

TEST_F(WorldViewTest, TypesCountBuildingsAndObjectivesAreCapped) {
  object::Base* hut = small_.Create("hut", object::kBuilding);
  ASSERT_NE(hut, nullptr);
  // With an open build job the hut still counts as a building of its type, but not as a finished
  // one.
  BuildJobs().insert(static_cast<std::int32_t>(hut->id));
  // Six objectives are announced, but only four statuses are held, so the view must stop at four.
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
  // Looking up a type respects case, whereas the live placement query below finds "HUT".
  EXPECT_EQ(view.FindType("HUT"), nullptr);
  EXPECT_EQ(view.FindType("bar")->count, 0);
  ASSERT_EQ(view.buildings.size(), 1u);
  EXPECT_TRUE(view.buildings[0].building);
  // The category decides the list: paths are kept apart from the other scenery.
  EXPECT_EQ(view.scenery, (std::vector<std::string>{"palm"}));
  EXPECT_EQ(view.paths, (std::vector<std::string>{"path"}));
  EXPECT_EQ(view.map_width, 128);
}

TEST_F(WorldViewTest, LiveQuestionsCheckKeysTilesAndDirections) {
  const bot::Queries& queries = LiveQueries();
  // A path key, a direction of 8 and a column of -1 each have to be answered with no.
  EXPECT_FALSE(queries.CanPlaceScenery("path", 5, 5, 0));
  EXPECT_FALSE(queries.CanPlaceScenery("PALM", 5, 5, 8));
  EXPECT_FALSE(queries.CanPlaceScenery("palm", -1, 5, 0));
  EXPECT_FALSE(queries.CanPlaceBuilding("HUT", 5, 5, 0));  // found without case, but it has no footprint
  EXPECT_FALSE(queries.CanPlaceBuilding("hut", 5, 5, 4));
  // Column 500 lies outside the map, which is 128 wide; it gets the same -1 as a tile without a
  // beach.
  EXPECT_EQ(queries.BeachAreaOf(500, 5), -1);
  EXPECT_EQ(queries.BeachAreaOf(5, 5), -1);  // no beach areas
}

// Runs without the fixture, so the context's world is null. Captures and queries must cope with
// that and return empty or negative answers.
TEST(WorldViewWithoutWorld, HoldsOnlyTheTickAndAnswersNo) {
  const bot::WorldView view = CaptureWorldView(42);
  EXPECT_EQ(view.tick, 42u);
  EXPECT_EQ(view.map_width, 0);
  EXPECT_TRUE(view.types.empty());
  EXPECT_FALSE(LiveQueries().CanPlaceBuilding("hut", 1, 1, 0));
  EXPECT_FALSE(LiveQueries().CanPlaceScenery("palm", 1, 1, 0));
  EXPECT_EQ(LiveQueries().BeachAreaOf(1, 1), -1);
}

// The tuning tables' key of a variety drop: the strongest desire ("NONE" when
// the guest wants nothing), the target building's key ("-" for none or
// another object), "/queue" when the crowd opinion fell too, and the newest
// thought's text key cut of its trailing digits and '_' ("?" past the table).
TEST_F(WorldViewTest, VarietyDropKeysNameDesireTargetAndThought) {
  object::Base* hut = small_.Create("hut", object::kBuilding);
  ASSERT_NE(hut, nullptr);
  AddGuests({0.5f, 0.5f});
  auto* guest = static_cast<object::Guest*>(small_.manager->active_guests[0]);
  // The second guest serves as a target that exists but is no building, so its key part must be
  // "-".
  const auto other = static_cast<std::int32_t>(small_.manager->active_guests[1]->id);
  text::Table texts;
  // Thoughts index this list: 0 loses its "_2", 1 has nothing to cut, and 2 is past the end.
  texts.entries = {{"GUEST_THOUGHT_NICE_MEALS_2", u""}, {"PLAIN", u""}};
  struct Case {
    int desire;  // -1: no desire above 0
    std::int32_t target;
    std::int32_t thought;
    bool crowd;
    bool table;
    std::string key;
  };
  const auto hut_id = static_cast<std::int32_t>(hut->id);
  const Case cases[] = {
      {-1, -1, -1, false, true, "NONE@-:?"},
      {object::kDesireMeals, hut_id, 0, true, true, "MEALS@hut/queue:GUEST_THOUGHT_NICE_MEALS"},
      {object::kDesireScared, other, 1, false, true, "SCARED@-:PLAIN"},
      {object::kDesireAccommodation, hut_id, 2, false, true, "ACCOMDTN@hut:?"},
      {object::kDesireAccommodation, hut_id, 0, false, false, "ACCOMDTN@hut:?"},
  };
  for (const Case& c : cases) {
    // Wipes the previous case's desire, so that the one set next is the strongest, or none is
    // above 0.
    std::fill(std::begin(guest->desires), std::end(guest->desires), 0.0f);
    if (c.desire >= 0) guest->desires[c.desire] = 0.5f;
    guest->destination_object = c.target;
    guest->thoughts[0] = c.thought;
    // A null table must give "?" even for thought 0, which the full table could name.
    EXPECT_EQ(bot_tables::VarietyDropKey(*guest, *small_.manager, c.table ? &texts : nullptr, c.crowd), c.key);
  }
}

// The tables printed with a sample line: means, the early leaver once per
// process, beds and wants, the drops counted since the last sample (then
// cleared), the low guests, and each guest type's definition once.
TEST_F(WorldViewTest, ModelTablesFollowTheGuests) {
  tables::GuestTypeDef def;
  def.key = "family";
  def.nights_min = 2;
  def.nights_max = 5;
  AddGuests({0.5f, 0.25f});
  auto* content = static_cast<object::Guest*>(small_.manager->active_guests[0]);
  auto* unhappy = static_cast<object::Guest*>(small_.manager->active_guests[1]);
  for (object::Guest* g : {content, unhappy}) {
    // Sharing one definition puts both guests in a single guest-type line with n=2.
    g->def = &def;
    std::fill(std::begin(g->desires), std::end(g->desires), 0.0f);
  }
  // Opinions of 0.75 and 0.25 make each untouched mean 0.50.
  std::fill(std::begin(content->opinion), std::end(content->opinion), 0.75f);
  std::fill(std::begin(unhappy->opinion), std::end(unhappy->opinion), 0.25f);
  content->staying_at = 7;
  unhappy->staying_at = -1;
  unhappy->leaving_early = 1;
  unhappy->desires[object::kDesireMeals] = 0.95f;
  unhappy->destination_object = -1;
  unhappy->thoughts[0] = -1;
  // The first call records the opinions to compare with. The second sees variety fall from 0.25 to
  // 0.125 and crowding with it, which makes one drop marked "/queue".
  bot_tables::TrackOpinions(world_);
  // 0.125 is exact in binary and prints as 0.12. The mean with 0.75 is 0.4375, printed as 0.44.
  unhappy->opinion[object::kVariety] = 0.125f;
  unhappy->opinion[object::kCrowding] = 0.125f;
  bot_tables::TrackOpinions(world_);

  ::testing::internal::CaptureStdout();
  bot_tables::PrintModelTables(world_);
  const std::string first = ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  // Printing again without a change shows which parts were cleared and which appear just once.
  bot_tables::PrintModelTables(world_);
  const std::string second = ::testing::internal::GetCapturedStdout();

  const std::string id = std::to_string(unhappy->id);
  const std::vector<std::string> lines = {
       "buildings finished=0 under-construction=0 power use=0 max=0 current=0 demand=0", "party count=0",
        "opinions beauty=0.50 crowd=0.44 totty=0.50 price=0.50 variety=0.44 clean=0.50 safety=0.50",
        "early-leaver id=" + id + " happiness=0.25 bed=-1 nights=0 opinions=0.25,0.12,0.25,0.25,0.12,0.25,0.25",
        std::string("beds no-bed=1 leaving-early=1"), std::string("wants MEALS=1"),
        std::string("variety-drops MEALS@-/queue:?=1"),
        std::string("low-guests n=1 beauty=0.25 crowd=0.12 totty=0.25 price=0.25 variety=0.12 clean=0.25 safety=0.25"),
        std::string("guest-type family n=2 happy=0.38 opinions=0.50,0.44,0.50,0.50,0.44,0.50,0.50 max-totty=0.75")};
  for (const std::string& line : lines) {
    // The prefix and the line break are part of the search, so extra text at the end of a line
    // fails too.
    EXPECT_NE(first.find("vux-sim: " + line + "\n"), std::string::npos) << line << "\n" << first;
  }
  EXPECT_NE(first.find("vux-sim: guest-def family gender=0 pref=0.00 attractive=0.00 nights=2-5 o0=start"),
            std::string::npos) << first;
  // The break right after the name means that the list of drops is empty.
  EXPECT_NE(second.find("vux-sim: variety-drops\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("early-leaver"), std::string::npos) << second;
  EXPECT_EQ(second.find("guest-def"), std::string::npos) << second;
}

TEST(HeadlessDriver, RunPathsAndNoGame) {
  // The ending counts without regard to case, and the dot belongs to it: ".Bot" alone passes,
  // "bot" does not.
  const std::pair<std::u16string, bool> bot_paths[] = {
      {u"a.bot", true}, {u"A.BOT", true}, {u".Bot", true}, {u"bot", false}, {u"a.bot.replay", false}, {u"", false}};
  for (const auto& [path, bot] : bot_paths) EXPECT_EQ(IsBotRunPath(path), bot);
  EXPECT_TRUE(IsChaosRunPath(u"x.Chaos"));
  // Shorter than the ending itself, so the comparison must not reach before the start of the path.
  EXPECT_FALSE(IsChaosRunPath(u"os"));
  ::testing::internal::CaptureStdout();
  // Without a game the driver gives up with code 5 and prints nothing.
  EXPECT_EQ(RunHeadless(), 5);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace vux::test
