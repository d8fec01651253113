/*
 * Checks where a guest decides to go, and what it does when there is no such place: benches,
 * hotels, queues, spots to eat, flirt partners and first aid. Each test lays out a few objects and
 * path cells, calls one method and reads the guest's fields and the messages it posted. Questions
 * about seats and litter go to replaced services that answer from Stands(), which tests fill or
 * reset. Searches for ground are random but bounded, so several tests count the draws.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects_testsupport/guest_fixtures.h"
#include "world/map.h"

namespace vux::object_test {
namespace {

using object::Guest;

// Marks a cell as ground a guest may stand on. The tests that need such ground set it on a single
// cell, which makes the outcome of a random search predictable.
constexpr std::uint32_t kPathWord = 0x80u;

struct InputStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the replaced services answer from and write to: items held by object id, whether litter may
// be dropped, and the kinds dropped so far.
struct Stand {
  std::map<unsigned, std::int32_t> items;
  bool litter_allowed = true;
  std::vector<std::string> litter;
};
// One instance for the whole process, so the fixture and the looping tests assign an empty value
// to start afresh.
Stand& Stands() {
  static Stand s;
  return s;
}

// The world is built before this constructor body, so the services set here go on top of whatever
// is in place by then.
class GuestDestinationsTest : public ::testing::Test {
 protected:
  GuestDestinationsTest() {
    fatal::ReportHandlers h;
    h.unhandled_input = [](const char* place, const char* value) {
      throw InputStop(std::string(place) + ": " + value);
    };
    fatal::SetReportHandlers(h);
    Stands() = {};
    // Starting from the current set keeps the services that are not replaced below.
    object::GuestServices s = object::GetGuestServices();
    // The map's [] creates a missing entry as 0, so a bench nobody entered counts as empty.
    s.scenery_items = [](const object::Base& o) { return Stands().items[o.id]; };
    // With room for 2, an entry of 2 items is exactly full.
    s.scenery_capacity = [](const object::Base&) { return 2; };
    s.free_seat = [](object::Base&) { return 1; };
    s.litter_allowed = [] { return Stands().litter_allowed; };
    s.place_litter = [](const char* kind, std::int32_t, std::int32_t, std::int32_t) {
      Stands().litter.emplace_back(kind);
    };
    object::SetGuestServices(s);
  }
  ~GuestDestinationsTest() override { fatal::SetReportHandlers({}); }

  map::WorldPoint Centre(int tx, int ty) const {
    return world.grid->TileToWorldCenter(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
  }
  Guest* GuestAt(int tx, int ty, const char* key = "tourist") {
    const map::WorldPoint p = Centre(tx, ty);
    return world.AddGuest(key, p.x, p.y);
  }
  // Both the name and the kScenery type matter: a later test shows that an object named BENCH of
  // another type is not accepted.
  object::Base* Bench(int tx, int ty) {
    object::Base* o = world.Create("BENCH", object::kScenery);
    o->sprite = std::make_unique<FakeSprite>();
    const map::WorldPoint p = Centre(tx, ty);
    const float xyz[3] = {p.x, p.y, 0.0f};
    o->SetPosition(xyz);
    return o;
  }

  GuestWorld world;
};

// The distance is measured in a straight line: (3, 4) gives 9 + 16 = 25, just within 5 x 5, while
// (5, 1) gives 26 and is too far.
TEST_F(GuestDestinationsTest, BenchWithinFiveTilesIsTaken) {
  const struct {
    int dx, dy;
    bool taken;
  } cases[] = {{5, 0, true}, {3, 4, true}, {5, 1, false}, {0, 6, false}};
  for (const auto& c : cases) {
    // Removes the bench and guest of the case before, or a near bench would still be there when a
    // far one is tried.
    world.Reset();
    Stands() = {};
    Guest* g = GuestAt(40, 40);
    g->destination_object = 77;
    object::Base* bench = Bench(40 + c.dx, 40 + c.dy);
    g->LookForBench();
    EXPECT_EQ(g->has_sat_down, c.taken ? 1 : 0) << c.dx << "," << c.dy;
    if (!c.taken) continue;
    // The bench id goes into fight_person, and the old destination, 77, is kept in activity_person
    // while the guest sits.
    EXPECT_EQ(g->fight_person, static_cast<std::int32_t>(bench->id));
    EXPECT_EQ(g->activity_person, 77);
    ASSERT_EQ(world.Of(9).size(), 1u);
    EXPECT_EQ(world.Of(9)[0].message.flags, 0);
    EXPECT_EQ(world.Of(9)[0].message.data, static_cast<std::int32_t>(bench->id));
  }
}

// A bench holding 2 of 2 items is refused though it is one tile away.
TEST_F(GuestDestinationsTest, FullOrForeignBenchesAreNotTaken) {
  Guest* g = GuestAt(40, 40);
  object::Base* full = Bench(41, 40);
  Stands().items[full->id] = 2;
  g->LookForBench();
  EXPECT_EQ(g->has_sat_down, 0);
  // An object of another kind under the name is no bench.
  world.Reset();
  g = GuestAt(40, 40);
  object::Base* fake = world.Create("BENCH", object::kVehicle);
  // Placed right on the guest, so distance cannot be the reason it is refused.
  const float xyz[3] = {g->position[0], g->position[1], 0.0f};
  fake->SetPosition(xyz);
  g->LookForBench();
  EXPECT_EQ(g->has_sat_down, 0);
}

// With no nights to stay, an old lodging is cleared to -1 and departure set to 21. A resort
// without a hotel stops the call, but one whose hotel is full sends the guest home the same
// evening with its nights set to 0.
TEST_F(GuestDestinationsTest, NoNightGivesTheEveningDeparture) {
  Guest* g = world.AddGuest();
  g->nights_to_stay = 0;
  g->staying_at = 5;
  g->FindLodging();
  EXPECT_EQ(g->staying_at, -1);
  EXPECT_EQ(g->time_to_leave, 21.0f);
  g->nights_to_stay = 2;
  EXPECT_THROW(g->FindLodging(), InputStop);  // no hotel at all

  // The definition is changed before the stage is built. A capacity of 1 means the first guest
  // fills it and the next finds no room.
  Day().params->buildings[1].behavior = 1;  // the stage stands in as a hotel
  Day().params->buildings[1].guest_capacity = 1;
  object::Building* hotel = world.Build("STAGE");
  g->FindLodging();
  EXPECT_EQ(g->staying_at, static_cast<std::int32_t>(hotel->id));
  EXPECT_EQ(hotel->guests, 1);
  Guest* late = world.AddGuest();
  late->nights_to_stay = 3;
  late->FindLodging();  // full, and no accommodation block
  EXPECT_EQ(late->staying_at, -1);
  EXPECT_EQ(late->nights_to_stay, 0);
  EXPECT_EQ(late->time_to_leave, 21.0f);
}

// A first hotel that is still a building site gives no room.
TEST_F(GuestDestinationsTest, AHotelBeingBuiltOrPulledDownTakesNoGuests) {
  Day().params->buildings[1].behavior = 1;  // the stage stands in as a hotel
  Day().params->buildings[1].guest_capacity = 4;
  object::Building* hotel = world.Build("STAGE");
  // Static so that the has_job lambda, which captures nothing, can read them.
  static std::int32_t site = -1;
  static bool demolish = false;
  site = static_cast<std::int32_t>(hotel->id);
  const object::ObjectServices saved = object::Services();
  object::ObjectServices jobs = saved;
  // Says yes for just this hotel and the kind of job being tried, so each of the two reasons is
  // shown to be enough on its own.
  jobs.has_job = [](std::int32_t building, bool demolition) { return building == site && demolition == demolish; };
  object::SetObjectServices(jobs);
  for (const bool pulling_down : {false, true}) {
    demolish = pulling_down;
    Guest* g = world.AddGuest();
    g->nights_to_stay = 2;
    g->FindLodging();
    EXPECT_EQ(g->staying_at, -1) << pulling_down;
    EXPECT_EQ(g->nights_to_stay, 0) << pulling_down;
    EXPECT_EQ(hotel->guests, 0) << pulling_down;
  }
  // The services are global and must be put back. The same hotel then takes a guest, which shows
  // that the job alone was the obstacle.
  object::SetObjectServices(saved);
  Guest* g = world.AddGuest();
  g->nights_to_stay = 2;
  g->FindLodging();
  EXPECT_EQ(g->staying_at, static_cast<std::int32_t>(hotel->id));
}

// The search for a place to stand ends after 2,000 draws, and the guest then walks to the serve
// point, which is set to the building's own position. Message 8 carries the x of 1000 in flags.
TEST_F(GuestDestinationsTest, HuddleFallsBackToTheServePoint) {
  Day().params->buildings[1].behavior = 14;
  object::Building* hut = world.Build("STAGE", 1000.0f, 2000.0f);
  object::building_api::SetServePoint(hut, 1000.0f, 2000.0f, 0.0f);
  Guest* g = world.AddGuest();
  const std::uint64_t before = game::RandCalls();
  g->QueueAtComplaints();  // land everywhere: no cell has the path bit
  EXPECT_EQ(game::RandCalls() - before, 2000u);
  EXPECT_EQ(g->walk_points_xyz[0][0], hut->position[0]);
  EXPECT_EQ(g->walk_points_xyz[0][1], hut->position[1]);
  ASSERT_EQ(world.Of(8).size(), 1u);
  EXPECT_EQ(world.Of(8)[0].message.flags, 1000);
}

// A player may demolish every wharf while guests leave: the guest waits
// where it stands (no walk, no draws) instead of ending the game.
TEST_F(GuestDestinationsTest, AGuestLeavingWithoutAWharfWaitsWhereItStands) {
  Guest* g = world.AddGuest();
  // The walk point, the draw count and the number of messages 8 are noted first, as the test must
  // show that none of them moves.
  const float before[2] = {g->walk_points_xyz[0][0], g->walk_points_xyz[0][1]};
  const std::uint64_t draws = game::RandCalls();
  const std::size_t walks = world.Of(8).size();
  EXPECT_NO_THROW(g->QueueAtWharf());
  EXPECT_EQ(game::RandCalls(), draws);
  EXPECT_EQ(world.Of(8).size(), walks);
  EXPECT_EQ(g->walk_points_xyz[0][0], before[0]);
  EXPECT_EQ(g->walk_points_xyz[0][1], before[1]);
  // A stop built again is found by the next guest that leaves.
  Day().params->buildings[1].behavior = 13;
  object::Building* bus = world.Build("STAGE", 1000.0f, 2000.0f);
  object::building_api::SetServePoint(bus, 1000.0f, 2000.0f, 0.0f);
  // The same guest asks again, so the earlier failed call must leave nothing behind that keeps it
  // from queueing.
  g->QueueAtWharf();
  ASSERT_EQ(world.Of(8).size(), walks + 1);
}

// The animation name is matched without regard to case. The guest is marked as having littered,
// with offence_state 1, when litter is really placed; where litter is not allowed, the drop
// animation leaves both the list and the mark untouched.
TEST_F(GuestDestinationsTest, LitterFollowsTheDropAnimation) {
  const struct {
    const char* animation;
    bool allowed;
    const char* kind;
  } cases[] = {{"d_stand_dropburger", true, "Litterburger"},
               {"D_STAND_VOMIT", true, "LitterPuke"},
               {"D_STAND_DROPBURGER", false, nullptr},
               {"D_WALK_NORMAL", true, nullptr}};
  for (const auto& c : cases) {
    Stands() = {};
    Stands().litter_allowed = c.allowed;
    Guest* g = world.AddGuest();
    std::strcpy(g->current_animation, c.animation);
    g->just_littered = 0;
    g->CreateLitter();
    if (c.kind == nullptr) {
      EXPECT_TRUE(Stands().litter.empty()) << c.animation;
      EXPECT_EQ(g->just_littered, 0);
    } else {
      ASSERT_EQ(Stands().litter.size(), 1u);
      EXPECT_EQ(Stands().litter[0], c.kind);
      EXPECT_EQ(g->just_littered, 1);
      EXPECT_EQ(g->offence_state, 1);
    }
  }
}

// A guest in state 45 joins another in the same state whose action_state is 2: it stores the
// other's id, goes to action_state 1 and walks to a point 20 units to the left of it.
TEST_F(GuestDestinationsTest, ConsumingGuestJoinsAnotherAndDrawsAreBounded) {
  Guest* g = GuestAt(40, 40);
  Guest* other = GuestAt(41, 41);
  g->state = 45;
  other->state = 45;
  other->action_state = 2;
  // The spot must be standing ground, so the cell 20 units left of the other guest gets the path
  // bit.
  const map::Tile left = world.grid->WorldPointToTile(other->position[0] - 20.0f, other->position[1]);
  world.grid->CellAt(left.column, left.row).flags = kPathWord;
  g->GetConsumePoint();
  EXPECT_EQ(g->activity_person, static_cast<std::int32_t>(other->id));
  EXPECT_EQ(g->action_state, 1);
  ASSERT_EQ(world.Of(8).size(), 1u);
  EXPECT_EQ(world.Of(8)[0].message.flags, static_cast<std::int32_t>(other->position[0] - 20.0f));

  // No standing ground at all: a bounded draw, then the guest's own point.
  world.Reset();
  g = GuestAt(40, 40);
  g->state = 12;
  const std::uint64_t before = game::RandCalls();
  g->GetConsumePoint();
  EXPECT_EQ(game::RandCalls() - before, 2000u);
  ASSERT_EQ(world.Of(8).size(), 1u);
  // Coordinates travel in messages as whole numbers, so the expected values are cut the same way.
  EXPECT_EQ(world.Of(8)[0].message.flags, static_cast<std::int32_t>(g->position[0]));
  EXPECT_EQ(world.Of(8)[0].message.data, static_cast<std::int32_t>(g->position[1]));
}

// Without water the guest stays exactly where it was. With water everywhere the new point is
// random, so the test checks just that x moves by no more than 100.
TEST_F(GuestDestinationsTest, SurfacePointIsBounded) {
  Guest* g = GuestAt(40, 40);
  const float before[2] = {g->position[0], g->position[1]};
  g->SetSurfacePoint();  // no water anywhere
  EXPECT_EQ(g->position[0], before[0]);
  EXPECT_EQ(g->position[1], before[1]);
  for (auto& c : world.grid->cells) c.flags = 0x4;
  g->SetSurfacePoint();
  EXPECT_LE(std::abs(g->position[0] - before[0]), 100.0f);
}

// The partner's attractiveness must equal the preference: 0.5 matches 0.5, but 0.51 is refused
// although it is higher.
TEST_F(GuestDestinationsTest, FlirtNeedsTheExactAttractiveness) {
  const struct {
    float attractive;
    bool target;
  } cases[] = {{0.5f, true}, {0.51f, false}};
  for (const auto& c : cases) {
    world.Reset();
    Day().params->guest_types[0].attractive_preference = 0.5f;
    Day().params->guest_types[1].attractive = c.attractive;
    Guest* g = GuestAt(40, 40);
    g->desires[object::kDesireFlirt] = 0.0f;
    Guest* lady = GuestAt(40, 40, "lady");
    lady->state = 34;
    // Gives the guest a place to stand 20 units to the lady's left, so that missing ground cannot
    // be what rules her out.
    const map::Tile left = world.grid->WorldPointToTile(lady->position[0] - 20.0f, lady->position[1]);
    world.grid->CellAt(left.column, left.row).flags = kPathWord;
    // Draw until the lady (not the guest itself) is picked.
    for (int i = 0; i < 20 && g->activity_person != static_cast<std::int32_t>(lady->id); ++i) g->FindFlirtTarget();
    // In the matching case the loop ends as soon as she is picked. In the other, all 20 tries run
    // and she must never be chosen.
    EXPECT_EQ(g->activity_person == static_cast<std::int32_t>(lady->id), c.target) << c.attractive;
  }
}

// A scenery object named FIRSTAID is not taken for a building. A guest without lodging then leaves
// early, with message 3 carrying 41; one with lodging gets message 9 with the lodging's id
// instead.
TEST_F(GuestDestinationsTest, IllGuestGoesToOpenFirstAidOrHome) {
  Guest* g = world.AddGuest();
  object::Base* not_a_building = world.Create("FIRSTAID", object::kScenery);
  (void)not_a_building;
  g->LookForIllPoint();
  EXPECT_EQ(g->leaving_early, 1);
  ASSERT_EQ(world.Of(3).size(), 1u);
  EXPECT_EQ(world.Of(3)[0].message.data, 41);
  Day().posted.clear();
  g->staying_at = 12;
  g->LookForIllPoint();
  ASSERT_EQ(world.Of(9).size(), 1u);
  EXPECT_EQ(world.Of(9)[0].message.data, 12);
}

}  // namespace
}  // namespace vux::object_test
