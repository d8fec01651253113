/*
 * Sets a guest's fields by hand, makes one call on it and checks what changed: desires, illness,
 * drowning, and the swim and sunbathe points. Messages the guest sends are not delivered but read
 * back by number through world.Of, and the number of random draws is checked where a search must
 * end. Day(), Records() and the clock are shared, so a test that loops over cases clears the lists
 * it counts before each one. Input a function cannot handle becomes an exception that the test can
 * expect.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects_testsupport/guest_fixtures.h"

namespace vux::object_test {
namespace {

using object::Guest;

// Its own type, so that EXPECT_THROW accepts the unhandled-input report and no other runtime
// error.
struct InputStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The world member is built before the constructor body runs and destroyed after the destructor
// body. The throwing handler is therefore in place during the test itself, but not while the world
// is set up or torn down.
class GuestDesiresTest : public ::testing::Test {
 protected:
  GuestDesiresTest() {
    fatal::ReportHandlers h;
    // Throwing unwinds out of the call under test, so none of its later steps run and the test can
    // go on to its next case.
    h.unhandled_input = [](const char* place, const char* value) {
      throw InputStop(std::string(place) + ": " + value);
    };
    fatal::SetReportHandlers(h);
  }
  ~GuestDesiresTest() override { fatal::SetReportHandlers({}); }
  // A building like the first, selling one commodity of a new family.
  void AddOneCommodityBuilding(const char* family, const char* commodity, const char* building) {
    // Call this before building the new key. The ids 5 and 4 are fixed, so a second call in the
    // same test would add them twice.
    tables::WorldParams& p = *Day().params;
    p.commodity_families.push_back({5, family, family});
    p.commodities.push_back({4, commodity, "goods", 5});
    // A copy, so the first building keeps its own slots and the later push_back cannot leave a
    // stale reference.
    tables::BuildingDef def = p.buildings[0];
    // The size before the push is the index the new building gets, so id and index agree.
    def.id = static_cast<std::int32_t>(p.buildings.size());
    def.key = building;
    // The copied definition may have more slots filled in; a count of 1 leaves slot 0 as the one
    // that sells.
    def.commodity_slot_count = 1;
    def.slot_commodities[0] = 4;
    p.buildings.push_back(def);
  }
  GuestWorld world;
};

// With a step of 1, snacks go 0.98 + 0.05 = 1.03 and stop at 1, while flirt goes 0.01 - 0.1 =
// -0.09 and stops at 0. A desire already at -1 is not pulled up to 0, but one above 1 is brought
// down to 1. Clamped results are exact, hence EXPECT_EQ.
TEST_F(GuestDesiresTest, DesireStepGrowsDecaysAndClamps) {
  Guest* g = world.AddGuest();
  tables::GuestTypeDef t = GuestType("t", 0);
  t.decay_flirt = 0.1f;
  // Growth comes from these traits, so zeroing them leaves snacks as the one desire fed by them
  // here.
  for (float& p : g->person) p = 0.0f;
  g->person[4] = 0.05f;  // snacks
  g->desires[object::kDesireSnacks] = 0.98f;
  g->desires[object::kDesireFlirt] = 0.01f;
  g->desires[object::kDesireLotion] = -1.0f;
  g->desires[object::kDesireScared] = 1.5f;
  object::DecayDesires(*g, t, 1.0f);
  EXPECT_EQ(g->desires[object::kDesireSnacks], 1.0f);
  EXPECT_EQ(g->desires[object::kDesireFlirt], 0.0f);
  EXPECT_EQ(g->desires[object::kDesireLotion], -1.0f);
  EXPECT_EQ(g->desires[object::kDesireScared], 1.0f);
}

// A step of 0 moves nothing by growth or decay, yet the illness check still runs. Above 0.99 the
// guest turns ill and food_ill jumps to 1; at 0.99 exactly both stay as they were.
TEST_F(GuestDesiresTest, ZeroStepStillSwitchesFoodIllness) {
  Guest* g = world.AddGuest();
  const struct {
    float food_ill;
    bool ill;
  } cases[] = {{0.995f, true}, {0.99f, false}, {0.5f, false}};
  for (const auto& c : cases) {
    // The same guest serves all three cases, so the flag from the case before must go.
    g->ill = 0;
    g->food_ill = c.food_ill;
    object::DecayDesires(*g, *g->def, 0.0f);
    EXPECT_EQ(g->ill != 0, c.ill) << c.food_ill;
    EXPECT_EQ(g->food_ill, c.ill ? 1.0f : c.food_ill);
  }
}

// The results 2 and -3 lie outside the range 0 to 1: this step leaves the sums as they are, unlike
// DecayDesires, which brings a value above 1 back down.
TEST_F(GuestDesiresTest, WeatherShiftsEveryDesireWithoutClamping) {
  Guest* g = world.AddGuest();
  Records().has_weather = true;
  for (float& m : Records().modifiers) m = 0.0f;
  Records().modifiers[object::kDesireSunbathe] = 2.0f;
  Records().modifiers[object::kDesireSwimFun] = -3.0f;
  object::GuestApplyWeatherModifiers(g);
  EXPECT_EQ(g->desires[object::kDesireSunbathe], 2.0f);
  EXPECT_EQ(g->desires[object::kDesireSwimFun], -3.0f);
}

// The slot leads to the commodity and so to the desire that drops to 0. In state 12 relief also
// rises by 0.1, from 0.2 to 0.3; in state 14 it stays at 0.2. The block count is cleared in each
// case.
TEST_F(GuestDesiresTest, AlterDesiresSettlesTheBoughtDesire) {
  object::Building* bar = world.Build("BAR");  // slot 0 sells burgers (MEALS), slot 1 beer (ALCOHOL)
  const struct {
    int slot;
    unsigned state;
    int zeroed;
    float relief;
  } cases[] = {{0, 12, object::kDesireMeals, 0.3f}, {0, 14, object::kDesireMeals, 0.2f},
               {1, 12, object::kDesireAlcohol, 0.3f}};
  for (const auto& c : cases) {
    Guest* g = world.AddGuest();
    g->SetState(c.state);
    // Destination and slot belong together: the slot has a meaning just within the building the
    // destination names.
    g->destination_object = static_cast<std::int32_t>(bar->id);
    g->desired_commodity_slot = c.slot;
    g->desires[c.zeroed] = 0.7f;
    g->desires[object::kDesireRelief] = 0.2f;
    g->times_blocked = 3;
    g->AlterDesires();
    EXPECT_EQ(g->desires[c.zeroed], 0.0f);
    EXPECT_FLOAT_EQ(g->desires[object::kDesireRelief], c.relief);
    EXPECT_EQ(g->times_blocked, 0);
  }
}

// Relief starts at 0.95, close to the top, so the rise in state 12 is cut off at 1. State 14 still
// satisfies the snack desire but leaves relief at 0.95.
TEST_F(GuestDesiresTest, SnackBarZeroesSnacksAndFillsTheBladder) {
  AddOneCommodityBuilding("SNACKS", "CHIPS", "SNACKBAR");
  object::Building* bar = world.Build("SNACKBAR");
  for (unsigned state : {12u, 14u}) {
    Guest* g = world.AddGuest();
    g->SetState(state);
    g->destination_object = static_cast<std::int32_t>(bar->id);
    g->desires[object::kDesireSnacks] = 0.9f;
    g->desires[object::kDesireRelief] = 0.95f;
    g->AlterDesires();
    EXPECT_EQ(g->desires[object::kDesireSnacks], 0.0f);
    EXPECT_EQ(g->desires[object::kDesireRelief], state == 14 ? 0.95f : 1.0f);
  }
}

TEST_F(GuestDesiresTest, AlterDesiresWithoutDestinationOnlyClearsBlocks) {
  Guest* g = world.AddGuest();
  g->desires[object::kDesireMeals] = 0.7f;
  g->times_blocked = 2;
  g->AlterDesires();
  EXPECT_EQ(g->desires[object::kDesireMeals], 0.7f);
  EXPECT_EQ(g->times_blocked, 0);
}

// The bar has slots 0 and 1, so 2 is the first number past the end. A bad slot stops the call
// rather than being skipped.
TEST_F(GuestDesiresTest, AlterDesiresStopsOnASlotOutsideTheBuilding) {
  object::Building* bar = world.Build("BAR");
  Guest* g = world.AddGuest();
  g->destination_object = static_cast<std::int32_t>(bar->id);
  for (int slot : {-1, 2, 99}) {
    g->desired_commodity_slot = slot;
    EXPECT_THROW(g->AlterDesires(), InputStop) << slot;
  }
  // An id that names no object is an error for MissedDesire, even with a slot that would be valid.
  g->destination_object = 4242;
  g->desired_commodity_slot = 0;
  EXPECT_THROW(g->MissedDesire(), InputStop);
}

// The first miss marks a retry as pending and leaves the desire at 0.6. A miss during the retry
// gives the desire up: it drops to 0 and variety falls from 0.5 to 0.4. A missed toilet also
// zeroes its desire but costs no variety.
TEST_F(GuestDesiresTest, MissedDesireRetriesOnceThenLowersVarietyButNotForRelief) {
  AddOneCommodityBuilding("RELIEF", "TOILET", "TOILET");
  const struct {
    const char* building;
    int desire;
    float variety;
  } cases[] = {{"BAR", object::kDesireMeals, 0.4f}, {"TOILET", object::kDesireRelief, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.building);
    object::Building* b = world.Build(c.building);
    Guest* g = world.AddGuest();
    g->destination_object = static_cast<std::int32_t>(b->id);
    g->desires[c.desire] = 0.6f;
    g->opinion[object::kVariety] = 0.5f;
    g->MissedDesire();
    EXPECT_EQ(g->missed_retry_pending, 1);
    EXPECT_EQ(g->desires[c.desire], 0.6f);
    // Set by hand in place of the guest really starting its retry, so the next call counts as the
    // second miss.
    g->missed_retry_active = 1;
    g->MissedDesire();
    EXPECT_EQ(g->desires[c.desire], 0.0f);
    EXPECT_FLOAT_EQ(g->opinion[object::kVariety], c.variety);
  }
}

TEST_F(GuestDesiresTest, ReplacedSeamThatCallsThePreviousChangesNothing) {
  // Both are static because a lambda without captures, as a plain function pointer needs, can
  // reach them in no other way.
  static void (*previous)(Guest&) = nullptr;
  static int calls = 0;
  previous = object::g_guestSeams.updateDesires;
  object::g_guestSeams.updateDesires = [](Guest& g) {
    ++calls;
    previous(g);
  };
  Guest* a = world.AddGuest();
  // With a step of 1 the growth is exactly person[4]. A wrapper that ran the update twice would
  // show up as twice that.
  TheClock().delta = 1.0f;
  a->desires[object::kDesireSnacks] = 0.5f;
  object::g_guestSeams.updateDesires(*a);
  // The seam is global, so it is put back before the checks and later tests do not call this
  // lambda.
  object::g_guestSeams.updateDesires = previous;
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(a->desires[object::kDesireSnacks], 0.5f + a->person[4]);
}

// ---- sea and body ----

constexpr std::uint32_t kSeaWord = 0x4u;

// One call with oxygen at 1 is enough to die. State 54 counts and announces the guest as eaten,
// with 8 in message 73; state 20 as drowned, with 10. No lifeguard exists, so messages 53 and 62
// must not appear.
TEST_F(GuestDesiresTest, DrowningWithoutLifeguardDiesCountedAndAnnounced) {
  GuestWorld::AddText("GUEST_DROWNED", u"drowned");
  GuestWorld::AddText("GUEST_EATEN", u"eaten");
  for (unsigned state : {20u, 54u}) {
    Day().posted.clear();
    Records().statistics.clear();
    Records().notices.clear();
    Guest* g = world.AddGuest();
    Guest* witness = world.AddGuest("tourist", 210.0f, 210.0f);
    g->SetState(state);
    g->oxygen = 1;
    g->UpdateDrowning();
    EXPECT_EQ(g->waiting_for_death, 1);
    ASSERT_EQ(Records().statistics.size(), 1u);
    EXPECT_EQ(Records().statistics[0], state == 54 ? "guests_eaten" : "guests_drowned");
    ASSERT_EQ(Records().notices.size(), 1u);
    EXPECT_EQ(Records().notices[0], state == 54 ? u"eaten" : u"drowned");
    EXPECT_TRUE(world.Of(53).empty());
    EXPECT_TRUE(world.Of(62).empty());
    // Message 73 may reach several receivers, so the loop checks the data of each one but needs
    // the witness just once among them.
    bool witness_told = false;
    for (const Posted& p : world.Of(73)) {
      EXPECT_EQ(p.message.data, state == 54 ? 8 : 10);
      witness_told |= p.message.receiver == static_cast<std::int32_t>(witness->id);
    }
    EXPECT_TRUE(witness_told);
    // Both guests go before the next case, or they would be there to receive its messages too.
    world.manager->DeleteObject(g->id);
    world.manager->DeleteObject(witness->id);
  }
}

// The bar stands in as the lodging. A death takes one guest off its count, 2 to 1, but a count
// already at 0 stays there.
TEST_F(GuestDesiresTest, DrowningFreesTheLodgingPlaceNeverBelowZero) {
  object::Building* hotel = world.Build("BAR");
  for (int guests : {2, 0}) {
    hotel->guests = guests;
    Guest* g = world.AddGuest();
    g->staying_at = static_cast<std::int32_t>(hotel->id);
    g->oxygen = 1;
    g->UpdateDrowning();
    EXPECT_EQ(hotel->guests, guests > 0 ? guests - 1 : 0);
  }
  Guest* g = world.AddGuest();
  g->staying_at = 9999;  // names no building: no lodging
  g->oxygen = 1;
  EXPECT_NO_THROW(g->UpdateDrowning());
}

// The guest stands at x 200 with lifeguards at 300 and 100, both 100 away, so distance cannot
// decide and the one created first gets message 53.
TEST_F(GuestDesiresTest, NearestLifeguardIsToldAndEarlierWinsATie) {
  map::Area sea;
  sea.tiles = {{1, 1}};
  world.grid->AddSeaArea(sea);
  Guest* g = world.AddGuest();
  object::Base* first = world.Create("Lifeguard", object::kLifeguard);
  object::Base* second = world.Create("Lifeguard", object::kLifeguard);
  first->SetWorldPosition(300.0f, 200.0f, 0.0f);
  second->SetWorldPosition(100.0f, 200.0f, 0.0f);
  g->SetWorldPosition(200.0f, 200.0f, 0.0f);
  g->UpdateDrowning();
  ASSERT_EQ(world.Of(53).size(), 1u);
  EXPECT_EQ(world.Of(53)[0].message.receiver, static_cast<std::int32_t>(first->id));
  EXPECT_TRUE(world.Of(62).empty());
  // The second call is the fatal one: it sends two messages 62, as many as there are lifeguards,
  // and no further 53.
  g->oxygen = 1;
  g->UpdateDrowning();
  EXPECT_EQ(world.Of(62).size(), 2u);
  EXPECT_EQ(world.Of(53).size(), 1u);  // a dead guest calls nobody
}

// The search gives up after a fixed 2,000 draws. The exact count matters because each draw moves
// the shared random sequence on for whatever draws next.
TEST_F(GuestDesiresTest, SwimActionWithoutSeaInReachGivesUp) {
  Guest* g = world.AddGuest();
  const std::uint64_t start = game::RandCalls();
  g->DecideSwimAction();
  EXPECT_TRUE(world.Of(11).empty());
  EXPECT_EQ(game::RandCalls() - start, 2000u);
}

// Each case fills the whole map with one word, so the result depends on the bits and not on the
// place: 0x0C is 8 + 4 and counts as sea, 0x14 is 0x10 + 4 and does not. In message 11 flags holds
// x and data holds y.
TEST_F(GuestDesiresTest, SwimActionTargetsTheSea) {
  Day().params->guest_types[0].swim_distance = 0.0f;
  // Sea is water (4) without bit 0x10; a shallow water bit (8) does not matter.
  const struct {
    std::uint32_t word;
    bool sea;
  } cases[] = {{kSeaWord, true}, {0x0Cu, true}, {0x14u, false}, {0x8u, false}};
  for (const auto& c : cases) {
    Day().posted.clear();
    for (map::GridCell& cell : world.grid->cells) cell.flags = c.word;
    Guest* g = world.AddGuest();
    g->SetWorldPosition(5.0f, 300.0f, 0.0f);
    g->DecideSwimAction();
    const auto posted = world.Of(11);
    ASSERT_EQ(posted.size(), c.sea ? 1u : 0u) << std::hex << c.word;
    if (!c.sea) continue;
    EXPECT_EQ(posted[0].message.flags, 10);
    EXPECT_EQ(posted[0].message.data, 300);
  }
}

TEST_F(GuestDesiresTest, SwimPointIsNoneWhenClosedOrUnreachable) {
  map::Area sea;
  sea.tiles = {{4, 4}, {5, 5}};
  sea.x0 = 4;
  sea.y0 = 4;
  sea.x1 = 5;
  sea.y1 = 5;
  world.grid->AddSeaArea(sea);
  // Land all round: no swim tile can be drawn, the draw stops.
  EXPECT_FALSE(object::GuestFindSwimPoint(100.0f, 100.0f).has_value());
  // With no water around, the nearest-point search still answers, but with both points of the pair
  // the same.
  const object::GuestPointPair near = object::GuestFindNearestSeaPoint(100.0f, 100.0f);
  EXPECT_EQ(near.first[0], near.second[0]);
  EXPECT_EQ(near.first[1], near.second[1]);
  world.grid->sea_areas[0].closed = 1;
  EXPECT_FALSE(object::GuestFindSwimPoint(100.0f, 100.0f).has_value());
  EXPECT_NO_THROW(object::GuestFindNearestSeaPoint(100.0f, 100.0f));
}

TEST_F(GuestDesiresTest, SwimPointInOpenSea) {
  for (map::GridCell& c : world.grid->cells) c.flags = kSeaWord;
  map::Area sea;
  for (int x = 10; x < 20; ++x)
    for (int y = 10; y < 20; ++y) sea.tiles.push_back({x, y});
  sea.x0 = sea.y0 = 10;
  sea.x1 = sea.y1 = 19;
  world.grid->AddSeaArea(sea);
  // Tiles are 32 units wide and the area starts at column 10, so the second point must have an x
  // of at least 320.
  const auto point = object::GuestFindSwimPoint(400.0f, 400.0f);
  ASSERT_TRUE(point.has_value());
  EXPECT_GE(point->second[0], 10 * 32.0f);
}

TEST_F(GuestDesiresTest, TheFirstSwimDrawNeedsWaterTwoStepsBackAndLaterOnesOne) {
  for (map::GridCell& c : world.grid->cells) c.flags = kSeaWord;
  map::Area sea;
  sea.tiles = {{10, 10}};
  sea.x0 = sea.x1 = 10;  // every draw lands on tile (10, 10)
  sea.y0 = sea.y1 = 10;
  // Direction 6 is followed twice, the second time from the first result. Making just the far tile
  // land lets the first draw fail its stricter test and the next one pass. At two Rand calls a
  // draw that makes 4.
  const map::Tile one = world.grid->GetNeighbour(10, 10, 6);
  const map::Tile two = world.grid->GetNeighbour(one.column, one.row, 6);
  world.grid->CellAt(two.column, two.row).flags = 0;  // land two steps back
  world.grid->AddSeaArea(sea);
  const std::uint64_t start = game::RandCalls();
  ASSERT_TRUE(object::GuestFindSwimPoint(100.0f, 100.0f).has_value());
  EXPECT_EQ(game::RandCalls() - start, 4u) << "the first draw fails, the second takes the tile";
}

// The guest's x of 160 is 32 away from both 128 and 192, so the order in the tile list decides.
// Swapping the list swaps the answer.
TEST_F(GuestDesiresTest, TheEarlierOfTwoEquallyNearShoreTilesIsTaken) {
  for (map::GridCell& c : world.grid->cells) c.flags = kSeaWord;
  // Tiles (4, 4) and (6, 4) have their base points at (128, 224) and (192, 224); (160, 224) is halfway.
  const struct {
    std::vector<std::pair<std::int32_t, std::int32_t>> tiles;
    float centre_x;
  } cases[] = {{{{4, 4}, {6, 4}}, 128.0f}, {{{6, 4}, {4, 4}}, 192.0f}};
  for (const auto& c : cases) {
    // Without this the area of the first case would stay in front and its tiles would win the tie
    // again.
    world.grid->sea_areas.clear();
    map::Area sea;
    sea.tiles = c.tiles;
    sea.x0 = 4;
    sea.x1 = 6;
    sea.y0 = sea.y1 = 4;
    world.grid->AddSeaArea(sea);
    const object::GuestPointPair p = object::GuestFindNearestSeaPoint(160.0f, 224.0f);
    EXPECT_EQ(p.first[0], c.centre_x);
    EXPECT_EQ(p.first[1], 256.0f);
  }
}

// The count shows that the random search runs out before the nearest tile is taken. The two points
// then coincide, as they do for the sea point without water.
TEST_F(GuestDesiresTest, SunbatheWithoutGoodSandTakesTheNearestTile) {
  map::Area beach;
  beach.tiles = {{2, 2}, {3, 3}};
  beach.x0 = beach.y0 = 2;
  beach.x1 = beach.y1 = 3;
  world.grid->AddBeachArea(beach);
  Guest* g = world.AddGuest();
  const std::uint64_t start = game::RandCalls();
  const object::GuestPointPair p = g->FindSunbathePoint();
  EXPECT_EQ(game::RandCalls() - start, 2002u);
  EXPECT_EQ(p.first[0], p.second[0]);
  EXPECT_EQ(p.first[1], p.second[1]);
}

// A healthy guest gets false and sends nothing, so a caller can tell from the result whether
// message 3 went out.
TEST_F(GuestDesiresTest, StomachIllnessOnlyForIllGuests) {
  Guest* g = world.AddGuest();
  EXPECT_FALSE(g->StartStomachIllness());
  EXPECT_TRUE(world.Of(3).empty());
  g->ill = 1;
  EXPECT_TRUE(g->StartStomachIllness());
  ASSERT_EQ(world.Of(3).size(), 1u);
  EXPECT_EQ(world.Of(3)[0].message.data, 56);
}

// Severity is the negated sunburn value held between 0 and 1: -0.3 gives 0.3, -1.5 gives 1, and a
// positive value gives 0. Food illness adds up to the same top: 0.9 + 0.25 = 1.15 becomes 1.
TEST_F(GuestDesiresTest, SunburnSeverityAndFoodIllness) {
  Guest* g = world.AddGuest();
  const struct {
    float sunburn, severity;
  } cases[] = {{0.5f, 0.0f}, {-0.3f, 0.3f}, {-1.5f, 1.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    g->sunburn = c.sunburn;
    EXPECT_FLOAT_EQ(object::GuestSunburnSeverity(*g), c.severity) << c.sunburn;
  }
  g->food_ill = 0.9f;
  object::GuestAddFoodIll(*g, 0.25f);
  EXPECT_EQ(object::GuestFoodIllness(*g), 1.0f);
}

}  // namespace
}  // namespace vux::object_test
