/*
 * Runs the object manager inside a bare world and checks that the two sides reach each other
 * through the service tables that LinkWorld fills. Placement commands and messages go in through
 * the world's own entry points, world::Update moves them along, and the results are read back from
 * the manager's lists, the world's counters, the repair and cleaning job lists, or Services() and
 * Things(). The links, the host links and the game context are process-wide, so the fixture
 * installs them before a world exists and clears the links after it is destroyed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <iterator>
#include <utility>

#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "objects/things.h"
#include "objects/world_links.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/map.h"
#include "world/placement.h"
#include "world/repair.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world_testsupport/fake_objects.h"

namespace vux::object_test {
namespace {

using namespace vux::object;
// The frame time that world::Update sees. The host link reads it at call time, so a test may
// change it after SetUp. Nothing resets it between tests, so set it before calling Update.
float g_frame = 0.0f;

class WorldLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Links left by an earlier test are cleared before LinkWorld installs the ones under test.
    world::SetObjectLinks({});
    LinkWorld();
    world::HostLinks host;
    host.frame_delta = [] { return g_frame; };
    world::SetHostLinks(host);
    game::SeedGameRand(77);
    std::vector<std::uint32_t> land(128 * 128, 0x80000001u);
    world = testsupport::CreateBareWorld(testsupport::SmallParams(), 600);
    world->map_grid = map::CreateGridFromTerrain(128, 128, 64, land, "grid.dat", nullptr);
    // The context and the world must name the same grid. A test that builds another world has to
    // repeat this assignment, or the context keeps pointing at the old grid.
    game::GetContext().map_grid = world->map_grid;
  }
  void TearDown() override {
    // The world goes first, while the links are still installed, so its destruction runs with the
    // same services as its life did.
    world::Destroy(world);
    world::SetHostLinks({});
    world::SetObjectLinks({});
  }
  // Returns the new object's id, or -1 if the command added nothing. Types 1 and 2 carry their
  // coordinates as whole numbers, so Place(2, "bar", 10, 12) sends 10 and 12, and a fraction would
  // be cut off. Other types send the float's word instead. Type 1 also carries a name in the
  // second 32 bytes of the key field, so its key must fit in 31 characters.
  std::int32_t Place(int type, const char* key, float x, float y, std::int32_t sender = -2) {
    world::PlacementPayload p;
    std::snprintf(p.key, sizeof p.key, "%s", key);
    if (type == 1) std::snprintf(p.key + 32, 32, "%s", key);
    p.w0 = type <= 2 ? static_cast<std::uint32_t>(x) : world::FloatWord(x);
    p.w1 = type <= 2 ? static_cast<std::uint32_t>(y) : world::FloatWord(y);
    for (std::uint32_t* w : {&p.w3, &p.w4, &p.w5, &p.w6, &p.w7}) *w = world::FloatWord(-1.0f);
    // The command returns no id, so success is read from the growth of by_id, and the id is then
    // the one handed out last, next_id - 1.
    const std::size_t before = world->object_manager->by_id.size();
    messages::Message m;
    m.sender = sender;
    m.receiver = -2;
    m.data = type;
    world::PostPlaceCommand(m, &p);
    if (world->object_manager->by_id.size() == before) return -1;
    return static_cast<std::int32_t>(world->object_manager->next_id - 1);
  }
  // Folds the clock, the guest count and every object's id, position and state into one number by
  // xor and multiply per byte, as FNV-1a does. Order counts, and floats are compared by their
  // bits, so even 0.0 and -0.0 give different digests.
  std::uint64_t Digest() const {
    std::uint64_t h = 1469598103934665603ull;
    const auto add = [&h](const void* p, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    add(&world->game_time, sizeof world->game_time);
    add(&world->game_day, sizeof world->game_day);
    add(&world->guests, sizeof world->guests);
    for (const auto& [id, object] : world->object_manager->by_id) {
      add(&id, sizeof id);
      add(object->position, sizeof object->position);
      add(&object->state, sizeof object->state);
    }
    return h;
  }

  // The member shares its name with the namespace. In world::Destroy(world) the name before the ::
  // can only be the namespace, and the argument is this pointer.
  world::World* world = nullptr;
};

TEST_F(WorldLinksTest, PlacedObjectsLandInTheManagersLists) {
  const std::int32_t bar = Place(2, "bar", 10, 12);
  // Stops the test on a refused placement, before -1 is cast to unsigned and looked up as a huge
  // id.
  ASSERT_GE(bar, 0);
  // The bar's id goes in as the sender of the guest's placement.
  const std::int32_t guest = Place(3, "woman", 700.0f, 900.0f, bar);
  ASSERT_GE(guest, 0);
  const std::int32_t lifeguard = Place(7, "lifeguard", 800.0f, 800.0f);
  ASSERT_GE(lifeguard, 0);
  Manager& m = *world->object_manager;
  ASSERT_EQ(m.active_buildings.size(), 1u);
  ASSERT_EQ(m.active_guests.size(), 1u);
  ASSERT_EQ(m.active_others.size(), 1u);
  Base* b = object_manager::ObjectById(&m, static_cast<unsigned>(bar));
  EXPECT_EQ(b->type, 2);
  EXPECT_EQ(b->state, 1u);  // started
  EXPECT_EQ(static_cast<Prop*>(b)->grid_w, 2);
  EXPECT_EQ(static_cast<Prop*>(b)->grid_h, 3);
  Base* g = object_manager::ObjectById(&m, static_cast<unsigned>(guest));
  EXPECT_EQ(g->type, 3);
  EXPECT_EQ(g->state, 0u);
  EXPECT_EQ(g->position[0], 700.0f);
  EXPECT_EQ(object_manager::ObjectById(&m, static_cast<unsigned>(lifeguard))->state, 1u);
  EXPECT_EQ(world->guests, 1);
  // Deletion through the World's message.
  messages::Message kill;
  kill.sender = 1;
  kill.receiver = -2;
  kill.type = 0;
  kill.data = guest;
  // Posting alone is not what the test relies on: the list and the guest counter are checked after
  // one Update has run.
  messages::message_facade::Post(*world->message_handler, kill);
  g_frame = 0.1f;
  world::Update(*world);
  EXPECT_TRUE(m.active_guests.empty());
  EXPECT_EQ(world->guests, 0);
}

TEST_F(WorldLinksTest, BuildingTextsReadEachGuestCounterOfTheWorld) {
  const std::pair<GuestCounter, std::array<std::int32_t, 2>*> counters[] = {
      {kGuestArrivalsTotal, &world->total_guest_arrivals},     {kGuestArrivalsToday, &world->today_guest_arrivals},
      {kGuestDeparturesTotal, &world->total_guest_departures}, {kGuestDeparturesToday, &world->today_guest_departures},
      {kGuestUnhappyTotal, &world->total_unhappy_departures},  {kGuestUnhappyToday, &world->today_unhappy_departures}};
  // Gives every counter a different first number, 0 to 5, so a service that reads the wrong array
  // returns a number that doesn't match its index.
  for (std::size_t i = 0; i < std::size(counters); ++i) *counters[i].second = {static_cast<std::int32_t>(i), 40};
  ASSERT_NE(Services().guest_counts, nullptr);
  for (std::size_t i = 0; i < std::size(counters); ++i) {
    // Starts at -1, a value no counter holds, so a call that returns true without writing is
    // caught.
    std::int32_t pair[2] = {-1, -1};
    ASSERT_TRUE(Services().guest_counts(counters[i].first, pair));
    EXPECT_EQ(pair[0], static_cast<std::int32_t>(i));
    EXPECT_EQ(pair[1], 40);
  }
  std::int32_t pair[2] = {};
  EXPECT_FALSE(Services().guest_counts(6, pair));
}

// The building texts' job services answer from the World's own managers:
// a waiting breakdown and a waiting toilet read as the repair and cleaning
// managers say, and a building without a job is fully built.
TEST_F(WorldLinksTest, JobServicesAnswerFromTheWorldsManagers) {
  ASSERT_NE(Services().repair_job_status, nullptr);
  ASSERT_NE(Services().cleaning_job_status, nullptr);
  ASSERT_NE(Services().job_progress, nullptr);
  ASSERT_NE(Services().has_job, nullptr);
  // The managers must exist before the bar is placed, since its construction job is opened in the
  // world's construction manager.
  world->repair = repair::repair_facade::Create();
  world->cleaning = cleaning::cleaning_facade::Create();
  world->construction = construction::runtime::Create();
  const std::int32_t bar = Place(2, "bar", 10, 20);
  ASSERT_GE(bar, 0);
  construction::runtime::DeleteJob(world->construction, bar);  // built: the job its construction opened is done
  repair::repair_facade::AddJob(world->repair, bar, 2);
  cleaning::cleaning_facade::AddJob(world->cleaning, bar);
  EXPECT_EQ(Services().repair_job_status(bar), repair::repair_facade::GetJobStatus(world->repair, bar));
  EXPECT_EQ(Services().cleaning_job_status(bar), cleaning::cleaning_facade::GetJobStatus(world->cleaning, bar));
  EXPECT_FALSE(Services().has_job(bar, false));
  EXPECT_FALSE(Services().has_job(bar, true));
  EXPECT_EQ(Services().job_progress(bar, false), 1.0f);
  // Without a World: no mechanic, no cleaner, nothing to build.
  world::World* running = std::exchange(game::GetContext().world, nullptr);
  // The two defaults differ: 0 for repair but 1 for cleaning.
  EXPECT_EQ(Services().repair_job_status(bar), 0);
  EXPECT_EQ(Services().cleaning_job_status(bar), 1);
  EXPECT_EQ(Services().job_progress(bar, true), 1.0f);
  game::GetContext().world = running;
  // The exchange clears the world's pointer before the manager is destroyed, so TearDown's
  // world::Destroy finds null there.
  repair::repair_facade::Destroy(std::exchange(world->repair, nullptr));
  cleaning::cleaning_facade::Destroy(std::exchange(world->cleaning, nullptr));
  construction::runtime::Destroy(std::exchange(world->construction, nullptr));
}

// A full bin asks the World's cleaning manager for a cleaner, whose search
// then finds it as a bin; a vandalised one asks the repair manager instead.
TEST_F(WorldLinksTest, SceneryAsksTheWorldsManagersForItsJobs) {
  // The bin definition has to be in the parameters when the world is created, so the fixture's
  // world is replaced. The links from SetUp stay in force.
  world::Destroy(world);
  std::unique_ptr<tables::WorldParams> params = testsupport::SmallParams();
  tables::SceneryDef bin;
  // Taken before the push_back, so the id equals the index the definition is about to get.
  bin.id = static_cast<std::int32_t>(params->scenery.size());
  bin.key = "bin";
  bin.capacity = 4;
  bin.clean = true;
  bin.repair = true;
  params->scenery.push_back(bin);
  params->scenery_count = static_cast<std::uint32_t>(params->scenery.size());
  world = testsupport::CreateBareWorld(std::move(params), 600);
  std::vector<std::uint32_t> land(128 * 128, 0x80000001u);
  world->map_grid = map::CreateGridFromTerrain(128, 128, 64, land, "grid.dat", nullptr);
  game::GetContext().map_grid = world->map_grid;
  world->repair = repair::repair_facade::Create();
  world->cleaning = cleaning::cleaning_facade::Create();

  const std::int32_t full = Place(1, "bin", 20, 20);
  const std::int32_t vandalised = Place(1, "bin", 40, 20);
  const std::int32_t half = Place(1, "bin", 60, 20);
  ASSERT_GE(full, 0);
  ASSERT_GE(vandalised, 0);
  ASSERT_GE(half, 0);
  Manager& m = *world->object_manager;
  // Looks the object up afresh on every call, and gives null if the id belongs to something that
  // isn't scenery.
  const auto item = [&m](std::int32_t id) {
    return dynamic_cast<Scenery*>(object_manager::ObjectById(&m, static_cast<unsigned>(id)));
  };
  ASSERT_NE(item(full), nullptr);
  // With a capacity of 4, a fill of 4 is full and 2 is half. The vandalised bin is full as well,
  // which shows that the damage wins: it gets a repair job and no cleaning job, and the half-full
  // bin gets neither.
  item(full)->SetBinFill(4);
  item(vandalised)->SetBinFill(4);
  item(vandalised)->Vandalise();
  item(half)->SetBinFill(2);
  g_frame = 0.1f;
  for (int i = 0; i < 3; ++i) world::Update(*world);

  ASSERT_EQ(world->cleaning->jobs.size(), 1u);
  EXPECT_EQ(world->cleaning->jobs[0].object, full);
  EXPECT_EQ(Things().cleaning_status(full), cleaning::cleaning_facade::GetJobStatus(world->cleaning, full));
  // The search starts from the half-full bin, which has no job, so it must return the full one
  // although another bin stands right at the point.
  const float point[3] = {item(half)->position[0], item(half)->position[1], 0.0f};
  int kind = cleaning::kNone;
  EXPECT_EQ(cleaning::cleaning_facade::FindBestScoredJob(world->cleaning, point, &kind, true, true, true), full);
  EXPECT_EQ(kind, cleaning::kBin);
  ASSERT_EQ(world->repair->scenery_jobs.size(), 1u);
  EXPECT_EQ(world->repair->scenery_jobs[0].object, vandalised);
  EXPECT_EQ(world->repair->scenery_jobs[0].type, 1) << "a scenery repair";

  // Sold, the item takes its jobs with it.
  item(full)->RequestRemoval();
  item(vandalised)->RequestRemoval();
  world::Update(*world);
  EXPECT_TRUE(world->cleaning->jobs.empty());
  EXPECT_TRUE(world->repair->scenery_jobs.empty());
  repair::repair_facade::Destroy(std::exchange(world->repair, nullptr));
  cleaning::cleaning_facade::Destroy(std::exchange(world->cleaning, nullptr));
}

// Scenery is made under its definition key and then takes the name the
// request gives, so a name that is no definition key still finds its own.
TEST_F(WorldLinksTest, SceneryIsMadeUnderItsKeyAndNamedAfterwards) {
  // Built by hand because Place writes the same text into both halves of the key field, and here
  // the definition key and the name must differ.
  world::PlacementPayload p;
  std::snprintf(p.key, 32, "%s", "litter");
  std::snprintf(p.key + 32, 32, "%s", "LitterPuke");
  p.w0 = 12;
  p.w1 = 14;
  p.w3 = static_cast<std::uint32_t>(-2);
  messages::Message m;
  m.sender = -2;
  m.receiver = -2;
  m.data = 1;
  world::PostPlaceCommand(m, &p);
  ASSERT_EQ(world->object_manager->by_id.size(), 1u);
  const Base* litter = world->object_manager->by_id.begin()->second;
  EXPECT_STREQ(litter->name, "LitterPuke");
  EXPECT_EQ(world->litter, 1u);
}

// Plays the same day twice from the same seed and compares digests, so any use of state outside
// the world and the seeded generator would show. Placement results are ignored: a refused
// placement is harmless as long as it is refused both times.
TEST_F(WorldLinksTest, ADayOfTicksRepeats) {
  const auto play = [this] {
    // Replaces the seed from SetUp, so both runs start the generator at the same point.
    game::SeedGameRand(5);
    for (int i = 0; i < 4; ++i) Place(2, "bar", 10 + 4 * i, 20);
    for (int i = 0; i < 30; ++i) Place(3, i % 2 ? "man" : "woman", 500.0f + 40 * i, 900.0f);
    for (int i = 0; i < 6; ++i) Place(7, "lifeguard", 600.0f, 600.0f + 50 * i);
    world::SetGameSpeedLevel(*world, 1);
    g_frame = 1.0f / 30.0f;
    while (world->game_day < 1) world::Update(*world);
    return Digest();
  };
  const std::uint64_t first = play();
  // Called by hand to get a fresh world for the second run. The lambda captures this, not the
  // world, so it picks up the new pointer, and the framework's own TearDown later destroys that
  // second world.
  TearDown();
  SetUp();
  EXPECT_EQ(play(), first);
}

}  // namespace
}  // namespace vux::object_test
