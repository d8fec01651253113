/*
 * Places scenery such as bins, lamps, benches and loungers in a fake world and checks how it
 * answers calls, messages and ticks. Some effects show on the item itself, as its state, seats or
 * sprite; others land in the map cells or in the records behind Things() and Day(), such as repair
 * jobs, cleaning jobs and replies. Placing an item already runs part of its behaviour, so the map
 * or the records must be prepared before Place when a test depends on them. Seats are taken and
 * given up by message 3, and the item's update clears up after guests who never sent it.
 */
#include "objects/scenery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "objects_testsupport/things_fixtures.h"
#include "world/map.h"
#include "world/placement.h"
#include "world/world_links.h"

namespace vux::object_test {
namespace {

using object::Scenery;

// Items placed through the fixture share this point. The litter test relies on it, since the
// statue must land on the litter.
constexpr float kX = 1000.0f, kY = 1000.0f;

class SceneryTest : public ::testing::Test {
 protected:
  ThingWorld world;
  Scenery* Place(const char* key) { return world.Place<Scenery>(key, object::kScenery, kX, kY); }
  // Object ids are unsigned, while messages and job lists use signed ids, so the tests convert
  // here before comparing.
  std::int32_t Id(const object::Base* o) { return static_cast<std::int32_t>(o->id); }
};

TEST_F(SceneryTest, BinFillAboveSevenTenthsFillsTheBin) {
  struct Case {
    std::uint32_t fill, items;
    const char* anim;
  };
  // The limit itself does not count as full: 7 of 10 stays 7 and looks empty, while 8 is above it
  // and is raised to 10 along with the full look.
  for (const Case c : {Case{8, 10, "bin_fullbin_static"}, Case{7, 7, "bin_emptybin_static"},
                       Case{10, 10, "bin_fullbin_static"}}) {
    Scenery* bin = Place("bin");
    bin->SetBinFill(c.fill);
    EXPECT_EQ(bin->items, c.items) << c.fill;
    EXPECT_EQ(ThingWorld::SpriteOf(*bin)->current, c.anim) << c.fill;
  }
}

TEST_F(SceneryTest, AFullBinAsksOnceForCleaningUnlessVandalised) {
  Scenery* bin = Place("bin");
  bin->SetBinFill(10);
  world.Tick(0.1f);
  // The second tick would add a second job if the bin did not remember that it had asked.
  world.Tick(0.1f);
  EXPECT_EQ(Things().cleaning_jobs, std::vector<std::int32_t>{Id(bin)});

  Scenery* broken = Place("bin");
  broken->SetBinFill(10);
  broken->Vandalise();
  world.Tick(0.1f);
  // Counts this bin's id alone, because the job of the first bin is still in the list.
  EXPECT_EQ(std::count(Things().cleaning_jobs.begin(), Things().cleaning_jobs.end(), Id(broken)), 0);
}

TEST_F(SceneryTest, RepairStepsAnswerUntilRepaired) {
  Scenery* lamp = Place("STREET_LAMP");
  lamp->Vandalise();
  EXPECT_EQ(lamp->repair_state, 1u);
  // Vandalising sets 1, which a single step would finish. Starting at 3 shows the countdown 3, 2,
  // 1, 0, with reply 91 while work remains and 92 when it is done.
  lamp->repair_state = 3;
  const std::int32_t mechanic = 77;
  std::vector<std::int32_t> replies;
  std::vector<std::uint32_t> states;
  for (int i = 0; i < 3; ++i) {
    // Without clearing, the replies of earlier rounds would be collected again.
    Day().posted.clear();
    world.Deliver(*lamp, mechanic, 39);
    for (const Posted& p : world.To(mechanic)) replies.push_back(p.message.type);
    states.push_back(lamp->repair_state);
  }
  EXPECT_EQ(replies, (std::vector<std::int32_t>{91, 91, 92}));
  EXPECT_EQ(states, (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(lamp->vandalised, 0);
  EXPECT_EQ(Things().feedback, std::vector<std::string>{"FEEDBACK_BUILDING_REPAIRED"});
}

TEST_F(SceneryTest, AVandalisedRepairableItemCallsOneRepairJob) {
  Scenery* lamp = Place("STREET_LAMP");
  lamp->Vandalise();
  for (int i = 0; i < 5; ++i) world.Tick(0.1f);
  EXPECT_EQ(Things().repair_jobs, std::vector<std::int32_t>{Id(lamp)});
}

// A vandal's claim marks the item once and wakes it on each change, marking
// or unmarking; the look stays and the repair knows the look to go back to.
TEST_F(SceneryTest, AVandalsClaimWakesTheItemOnEachChangeOnly) {
  // Only a change wakes the item: two equal claims give one wake, marking and unmarking give two,
  // and unmarking an unmarked item gives none. Just the low byte of a claim counts, so 0x101 acts
  // as 1.
  const struct {
    std::vector<unsigned> claims;
    std::uint8_t vandalised;
    std::size_t wakes;
  } kCases[] = {{{1, 1}, 1, 1}, {{1, 0}, 0, 2}, {{0}, 0, 0}, {{0x101}, 1, 1}};
  for (const auto& c : kCases) {
    Scenery* lamp = Place("STREET_LAMP");
    const std::string look = ThingWorld::SpriteOf(*lamp)->current;
    Day().posted.clear();
    for (const unsigned claim : c.claims) lamp->SetVandalClaim(claim);
    EXPECT_EQ(lamp->vandalised, c.vandalised) << c.claims.size();
    std::size_t wakes = 0;
    // A wake is message 84 from the item to itself with a negative delay; other messages to it are
    // left out of the count.
    for (const Posted& p : world.To(Id(lamp)))
      wakes += p.message.sender == Id(lamp) && p.message.type == 84 && p.delay < 0.0f ? 1 : 0;
    EXPECT_EQ(wakes, c.wakes) << c.claims.size();
    // Follows the first claim, not the last: after 1 and then 0 the item is no longer vandalised,
    // but repair_state keeps its 1.
    EXPECT_EQ(lamp->repair_state, (c.claims.front() & 0xFFu) != 0 ? 1u : 0u);
    EXPECT_EQ(ThingWorld::SpriteOf(*lamp)->current, look);
  }
}

TEST_F(SceneryTest, CollidingFootprintBlocksBothCellsAndRemovalReversesThem) {
  Scenery* wall = Place("wall");
  const map::Tile anchor = world.grid->WorldPointToTile(wall->position[0], wall->position[1]);
  // The wall covers two cells, its own and the neighbour in direction 6, so both have to change
  // together.
  const map::Tile other = world.grid->GetNeighbour(anchor.column, anchor.row, 6);
  for (const map::Tile t : {anchor, other}) {
    const std::uint32_t f = world.grid->CellAt(t.column, t.row).flags;
    EXPECT_TRUE(f & map::cell::kBlocked);
    EXPECT_FALSE(f & map::cell::kFreeLand);
  }
  // A reference to the cell's own list, so the count after the removal sees the current ids and
  // not a copy from before.
  const auto& other_ids = world.grid->CellAt(other.column, other.row).object_ids;
  EXPECT_EQ(std::count(other_ids.begin(), other_ids.end(), Id(wall)), 1);

  wall->RequestRemoval();
  EXPECT_EQ(wall->state, 3u);
  EXPECT_TRUE(wall->waiting_for_death);
  for (const map::Tile t : {anchor, other}) {
    const std::uint32_t f = world.grid->CellAt(t.column, t.row).flags;
    EXPECT_FALSE(f & map::cell::kBlocked);
    EXPECT_TRUE(f & map::cell::kFreeLand);
  }
  EXPECT_EQ(std::count(other_ids.begin(), other_ids.end(), Id(wall)), 0);
  EXPECT_FLOAT_EQ(Things().cash, 20.0f);  // a fifth of the cost back
}

TEST_F(SceneryTest, PlacingOverLitterRemovesItUnlessBeingCleaned) {
  Scenery* litter = Place("litter");
  Scenery* kept = Place("litter");
  // Must be set before the statue is placed, because placing it decides at once which litter goes.
  // Status 5 is what spares this piece.
  Things().cleaning_status[Id(kept)] = 5;
  Place("statue");
  EXPECT_TRUE(litter->waiting_for_death);
  EXPECT_EQ(litter->state, 3u);
  EXPECT_FALSE(kept->waiting_for_death);
}

TEST_F(SceneryTest, RemovingABakedItemRestoresTheBackgroundAndRebakesBuildings) {
  // The bar gives the removal a building to bake again; without one the list checked below would
  // stay empty.
  world.Build("BAR");
  Scenery* statue = Place("statue");
  // The rectangle sticks out on both sides. The baked area has its left edge raised from -20 to 0
  // and its right edge cut from 5000 to 100, while 10 and 50 stay as they are.
  statue->screen_rect[0] = -20;
  statue->screen_rect[1] = 10;
  statue->screen_rect[2] = 5000;
  statue->screen_rect[3] = 50;
  statue->RequestRemoval();
  EXPECT_EQ(Things().restores, 1);
  ASSERT_EQ(Things().baked_buildings.size(), 1u);
  EXPECT_EQ(Things().baked_buildings[0], (std::vector<std::int32_t>{0, 10, 100, 50}));
  EXPECT_EQ(statue->screen_rect[2], 0);
}

class SeatTest : public SceneryTest {
 protected:
  // The guest is the sender, and data tells the direction: 4 takes a seat, 0 gives it up.
  void Seat(Scenery& item, object::Base& g, int data) { world.Deliver(item, Id(&g), 3, data); }
};

TEST_F(SeatTest, ABenchStaysOccupiedUntilItsLastGuestLeaves) {
  Scenery* bench = Place("bench");
  object::Base* a = world.Guest(kX, kY, 53);
  object::Base* b = world.Guest(kX, kY, 53);
  Seat(*bench, *a, 4);
  Seat(*bench, *b, 4);
  EXPECT_EQ(bench->state, 4u);
  EXPECT_EQ(bench->attached_count, 2u);
  // The first guest to leave frees one seat only; the bench goes back to state 0 when the count
  // reaches 0.
  Seat(*bench, *a, 0);
  EXPECT_EQ(bench->state, 4u);
  Seat(*bench, *b, 0);
  EXPECT_EQ(bench->state, 0u);
  EXPECT_EQ(bench->attached_count, 0u);
}

TEST_F(SeatTest, RefusedSeatsAndStrangersNeverTouchTheSeats) {
  Scenery* lounger = Place("lounger");
  object::Base* a = world.Guest(kX, kY, 29);
  object::Base* b = world.Guest(kX, kY, 29);
  Seat(*lounger, *a, 4);
  Seat(*lounger, *b, 4);  // no seat left
  EXPECT_EQ(lounger->attached_guests[0], a->id);
  EXPECT_EQ(lounger->attached_guests[1], object::kNoGuest);
  EXPECT_EQ(lounger->attached_count, 1u);
  // A guest who was refused can still send the leaving message. It must not lower the count, or
  // the lounger would look free with its guest still on it.
  Seat(*lounger, *b, 0);  // holds no seat
  EXPECT_EQ(lounger->attached_count, 1u);
  EXPECT_EQ(lounger->state, 4u);
  Seat(*lounger, *a, 0);
  // The count is unsigned, so lowering it once more at 0 would wrap to a huge number.
  Seat(*lounger, *a, 0);  // twice: the count stays at 0
  EXPECT_EQ(lounger->attached_count, 0u);
}

TEST_F(SeatTest, TheUpdateFreesSeatsOfGuestsThatLeftOrAreGone) {
  Scenery* bench = Place("bench");
  object::Base* a = world.Guest(kX, kY, 53);
  object::Base* b = world.Guest(kX, kY, 53);
  Seat(*bench, *a, 4);
  Seat(*bench, *b, 4);
  // Neither guest sends the leaving message: one changes state and the other is deleted. The bench
  // stores ids, so its update can notice that an id no longer leads to a seated guest.
  a->state = 7;  // got up
  world.manager->DeleteObject(b->id);
  world.Tick(0.1f);
  EXPECT_EQ(bench->attached_count, 0u);
  EXPECT_EQ(bench->attached_guests[0], object::kNoGuest);
  EXPECT_EQ(bench->attached_guests[1], object::kNoGuest);
  EXPECT_EQ(bench->state, 0u);
}

TEST_F(SceneryTest, ALoungerFacesOneStepPastTheFirstDirectionToWater) {
  // Water three tiles away in direction 2 only.
  const map::Tile t = world.grid->WorldPointToTile(kX, kY);
  map::Tile w = t;
  for (int i = 0; i < 3; ++i) w = world.grid->GetNeighbour(w.column, w.row, 2);
  // The water is marked before the lounger is placed, because the direction is read right after
  // Place without a tick. Water in direction 2 gives 2 + 1 = 3.
  world.grid->CellAt(w.column, w.row).flags |= map::cell::kShallowWater;
  Scenery* lounger = Place("lounger");
  EXPECT_EQ(ThingWorld::SpriteOf(*lounger)->direction, 3);
}

// Builds a world of its own with no water marked, so the search fails in each direction and the
// lounger must still end in its normal state.
TEST(SceneryDry, ALoungerWithoutWaterGivesUpAndKeepsItsDirection) {
  ThingWorld world;
  Scenery* lounger = world.Place<Scenery>("lounger", object::kScenery, kX, kY);
  EXPECT_EQ(ThingWorld::SpriteOf(*lounger)->direction, 0);
  EXPECT_EQ(lounger->state, 0u);
}

TEST_F(SceneryTest, LightsComeOnInTheirHours) {
  Scenery* lamp = Place("STREET_LAMP");
  // The hours are checked as ranges, half an hour either side of 20 and of 6, so the test doesn't
  // depend on one exact switching time.
  EXPECT_GE(lamp->lights_on, 19.5f);
  EXPECT_LE(lamp->lights_on, 20.5f);
  EXPECT_GE(lamp->lights_off, 5.5f);
  EXPECT_LE(lamp->lights_off, 6.5f);
  ASSERT_NE(lamp->light_sprite, nullptr);
}

TEST_F(SceneryTest, UnknownVariableIsFatal) {
  Scenery* bin = Place("bin");
  bin->SetBinFill(3);
  char16_t out[64] = {};
  bin->GetVariableText("BIN_LITTER", out);
  EXPECT_EQ(std::u16string(out), u"3");
  // In the tests a fatal error arrives as an exception, which lets the check go on where the error
  // would otherwise end the run.
  EXPECT_THROW(bin->GetVariableText("NOPE", out), FatalErrorSeen);
}

TEST_F(SceneryTest, RestoreRefusesSeatsThatDoNotFit) {
  Scenery* lounger = Place("lounger");
  struct Case {
    std::uint32_t max_attached, count, seat1, free_seat;
    bool ok;
  };
  // Only the first case fits a lounger with its single seat. The others claim two seats, count a
  // guest that no seat is given, put guest 5 in the second seat, or name free seat 7.
  for (const Case c : {Case{1, 0, object::kNoGuest, 0, true}, Case{2, 0, object::kNoGuest, 0, false},
                       Case{1, 1, object::kNoGuest, 0, false}, Case{1, 0, 5, 0, false},
                       Case{1, 0, object::kNoGuest, 7, false}}) {
    object::ScenerySaved saved;
    saved.max_attached = c.max_attached;
    saved.attached_count = c.count;
    saved.attached_guests[1] = c.seat1;
    saved.free_seat = c.free_seat;
    std::string error;
    EXPECT_EQ(object::RestoreScenery(*lounger, saved, error), c.ok) << error;
    if (!c.ok) {
      // Searching backwards from position 0 can match only at the very start, so this checks that
      // the error begins with the item's name.
      EXPECT_EQ(error.rfind("scenery.lounger: ", 0), 0u) << error;
    }
  }
}

// A placement whose word 2 names a frame turns the item to it (the player's
// turn, a guest's litter); one beyond the sprite's directions takes the last.
TEST_F(SceneryTest, APlacementThatNamesAFrameTurnsTheItem) {
  object::LinkThings();
  const auto& set_up = world::GetObjectLinks().set_up[object::kScenery];
  ASSERT_NE(set_up, nullptr);
  // Bit 0 says that a frame is given and the bits from 8 up hold it. Frame 5 is used as it is, 200
  // is cut to 7, the last of eight directions, and without bit 0 the 5 is ignored and the
  // direction stays 0.
  const struct {
    std::uint32_t word;
    std::int32_t direction;
  } cases[] = {{1u | (5u << 8), 5}, {1u | (200u << 8), 7}, {5u << 8, 0}};
  for (const auto& c : cases) {
    object::Base* bench = world.Create("bench", object::kScenery);
    world::PlacementPayload payload;
    payload.w2 = c.word;
    payload.w3 = world::IntWord(-2);
    world::ObjectSetUp request;
    request.type = object::kScenery;
    request.payload = &payload;
    set_up(*world.manager, Id(bench), request);
    ASSERT_NE(bench->sprite, nullptr);
    EXPECT_EQ(bench->sprite->Direction(), c.direction) << std::hex << c.word;
  }
}

}  // namespace
}  // namespace vux::object_test
