/*
 * Checks how guests look for scenery to wreck, for a place or person to fight and for ground near
 * a bar, and whom they tell about it. Tests place objects on grid tiles, call one guest step
 * directly and then read the guest's fields and the posted messages. Scenery questions go through
 * service hooks that answer from one static table, keyed by object id. That table outlives a
 * world, so it is cleared in the constructor and again with each world reset.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects_testsupport/guest_fixtures.h"
#include "scripting/script_text.h"
#include "world/map.h"

namespace vux::object_test {
namespace {

using object::Guest;

constexpr std::uint32_t kPathWord = 0x80u;

// Scenery answers of the stand-in bins, benches and lamps, by object id.
struct SceneryStub {
  // Lookups use operator[], so an id that was never set answers 0 or false.
  std::map<unsigned, std::int32_t> items, capacity;
  std::map<unsigned, bool> vandalised, claimed;
};
// The hooks below capture nothing, so their answers have to live outside the fixture object.
SceneryStub& Scenery() {
  static SceneryStub s;
  return s;
}

class GuestFightsTest : public ::testing::Test {
 protected:
  // The hooks are replaced on a copy of the current services, which leaves the other hooks as they
  // were.
  GuestFightsTest() {
    Scenery() = {};
    object::GuestServices s = object::GetGuestServices();
    s.scenery_items = [](const object::Base& o) { return Scenery().items[o.id]; };
    s.scenery_capacity = [](const object::Base& o) { return Scenery().capacity[o.id]; };
    s.scenery_vandalised = [](const object::Base& o) { return Scenery().vandalised[o.id]; };
    s.set_vandal_claim = [](object::Base& o, bool c) { Scenery().claimed[o.id] = c; };
    object::SetGuestServices(s);
  }

  map::WorldPoint Centre(int tx, int ty) const {
    return world.grid->TileToWorldCenter(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
  }
  Guest* GuestAt(int tx, int ty, const char* key = "tourist") {
    const map::WorldPoint p = Centre(tx, ty);
    return world.AddGuest(key, p.x, p.y);
  }
  // Direction matters because the guest walks to a point 20 units from the item: direction 0 puts
  // it at y + 20, direction 2 at x - 20.
  object::Base* Item(const char* name, int tx, int ty, int dir = 0) {
    object::Base* o = world.Create(name, object::kScenery);
    auto sprite = std::make_unique<FakeSprite>();
    sprite->direction = dir;
    o->sprite = std::move(sprite);
    const map::WorldPoint p = Centre(tx, ty);
    const float xyz[3] = {p.x, p.y, 0.0f};
    o->SetPosition(xyz);
    // Without a capacity both lookups would answer 0, and an empty bin would hold as many items as
    // it can take.
    Scenery().capacity[o->id] = 8;
    return o;
  }
  void Path(int tx, int ty) { world.grid->CellAt(tx, ty).flags = kPathWord; }
  // Filters on receiver as well as type, so a test can tell who was told and not just that a
  // message went out.
  std::vector<Posted> To(const object::Base& o, int type) const {
    std::vector<Posted> out;
    for (const Posted& p : world.Of(type))
      if (p.message.receiver == static_cast<std::int32_t>(o.id)) out.push_back(p);
    return out;
  }

  GuestWorld world;
};

TEST_F(GuestFightsTest, VandalPicksTheItemOfLeastMeasure) {
  // The measure is the column distance plus the square of the row distance, so it favours items in
  // the guest's own row. At (3, 2) it is 3 + 4 = 7, at (0, 3) it is 9. The 50, 50 offsets put the
  // other item out of reach.
  const struct {
    int bin_dx, bin_dy, bench_dx, bench_dy;
    const char* chosen;
  } cases[] = {
      {3, 2, 0, 3, "Bin"},     // 3 + 4 = 7 beats 0 + 9
      {0, 3, 3, 2, "Bench"},
      {10, 0, 50, 50, "Bin"},  // 10 still counts
      {0, 4, 50, 50, ""},      // 16 does not
      {1, 1, 1, 1, "Bench"},   // equal measure: the later kind
  };
  for (const auto& c : cases) {
    world.Reset();
    Scenery() = {};
    Guest* g = GuestAt(40, 40);
    object::Base* bin = Item("Bin", 40 + c.bin_dx, 40 + c.bin_dy);
    object::Base* bench = Item("Bench", 40 + c.bench_dx, 40 + c.bench_dy);
    g->desires[object::kDesireFight] = 0.7f;
    g->desires[object::kDesireVandal] = 0.5f;
    g->LookForVandalItem();
    const std::string chosen = c.chosen;
    // With nothing in reach the guest turns to fighting: the vandal desire drops to 0, the fight
    // desire goes from 0.7 to 1.0, and no item is claimed.
    if (chosen.empty()) {
      EXPECT_EQ(g->desires[object::kDesireFight], 1.0f);
      EXPECT_EQ(g->desires[object::kDesireVandal], 0.0f);
      EXPECT_EQ(g->action_state, 1);
      EXPECT_EQ(g->activity_person, -1);
      continue;
    }
    object::Base* item = chosen == "Bin" ? bin : bench;
    EXPECT_EQ(g->activity_person, static_cast<std::int32_t>(item->id)) << c.bin_dx << "," << c.bin_dy;
    EXPECT_EQ(g->action_state, chosen == "Bin" ? 3 : 4);
    // The item is told first-hand through a type 3 message, while the type 5 message carries the
    // walking target, with x in flags and y in data, both cut to whole numbers.
    ASSERT_EQ(To(*item, 3).size(), 1u);
    EXPECT_EQ(To(*item, 3)[0].message.data, 4);
    ASSERT_EQ(world.Of(5).size(), 1u);
    EXPECT_EQ(world.Of(5)[0].message.flags, static_cast<std::int32_t>(item->position[0]));
    EXPECT_EQ(world.Of(5)[0].message.data, static_cast<std::int32_t>(item->position[1] + 20.0f));
  }
}

TEST_F(GuestFightsTest, ItemsBeingWreckedCleanedOrMendedAreLeftAlone) {
  // Rounds 0 to 3 each set one reason to skip the lamp. Round 4 sets none and must pick it, which
  // proves that the lamp is otherwise within reach.
  for (int excluded = 0; excluded < 5; ++excluded) {
    world.Reset();
    Scenery() = {};
    Guest* g = GuestAt(40, 40);
    object::Base* lamp = Item("STREET_LAMP", 41, 41, 2);
    auto* prop = dynamic_cast<object::Prop*>(lamp);
    ASSERT_NE(prop, nullptr);
    switch (excluded) {
      case 0: lamp->state = 4; break;
      case 1: prop->cleaner_claimed = 1; break;
      case 2: prop->mechanic_claimed = 1; break;
      case 3: Scenery().vandalised[lamp->id] = true; break;
      default: break;
    }
    g->LookForVandalItem();
    if (excluded < 4) {
      EXPECT_EQ(g->activity_person, -1) << excluded;
    } else {
      EXPECT_EQ(g->activity_person, static_cast<std::int32_t>(lamp->id));
      EXPECT_EQ(g->action_state, 5);
      // Direction 2: 20 units to the left.
      EXPECT_EQ(world.Of(5)[0].message.flags, static_cast<std::int32_t>(lamp->position[0] - 20.0f));
    }
  }
}

TEST_F(GuestFightsTest, FullBinIsWreckedAsFull) {
  // Capacity is 8, so 8 items count as full and lead to state 2, while 7 already count as not full
  // and lead to state 3.
  const struct {
    std::int32_t items;
    int state;
    const char* key;
  } cases[] = {{8, 2, "FULLBIN_VANDALISE"}, {7, 3, "EMPTYBIN_VANDALISE"}};
  for (const auto& c : cases) {
    world.Reset();
    Scenery() = {};
    Guest* g = GuestAt(40, 40);
    object::Base* bin = Item("Bin", 40, 41);
    Scenery().items[bin->id] = c.items;
    Scenery().capacity[bin->id] = 8;
    g->LookForVandalItem();
    EXPECT_EQ(g->action_state, c.state);
    TheClock().game_time = 33.0f;
    // Works on the bin that LookForVandalItem left in activity_person, so the lookup has to come
    // first.
    g->VandaliseBin();
    const std::vector<Posted> told = To(*bin, 60);
    ASSERT_EQ(told.size(), 1u);
    // The message data is a text handle, not a number to compare; it is turned back into its key.
    EXPECT_STREQ(script::text::TextOfHandle(static_cast<std::uint32_t>(told[0].message.data)), c.key);
    EXPECT_TRUE(Scenery().claimed[bin->id]);
    EXPECT_EQ(g->offence_state, 3);
    EXPECT_EQ(g->time_of_offence, 33.0f);
  }
}

TEST_F(GuestFightsTest, VandaliseNeedsSceneryNamedByTheActivity) {
  Guest* g = GuestAt(40, 40);
  Guest* other = GuestAt(41, 41);
  // The ids cover no object, an id that names nothing here, and a live object that is a guest and
  // not scenery. None of them may start an offence or post the type 60 message.
  for (std::int32_t id : {-1, 4242, static_cast<std::int32_t>(other->id)}) {
    g->activity_person = id;
    g->action_state = 2;
    g->VandaliseBin();
    EXPECT_EQ(g->offence_state, 0);
  }
  EXPECT_TRUE(world.Of(60).empty());
}

TEST_F(GuestFightsTest, FightPointWithoutFightDesireDrawsNothing) {
  Guest* g = GuestAt(40, 40);
  g->desires[object::kDesireFight] = 0.0f;
  // Counting draws matters because an extra one would shift the random sequence for everything
  // that follows.
  const std::uint64_t before = game::RandCalls();
  g->FindFightPoint();
  EXPECT_EQ(game::RandCalls(), before);
  ASSERT_EQ(world.Of(3).size(), 1u);
  EXPECT_EQ(world.Of(3)[0].message.data, 12);
}

TEST_F(GuestFightsTest, BarTileIsNearTheNearestOpenBarAndBounded) {
  Guest* g = GuestAt(10, 10);
  int tx = -1, ty = -1;
  object::GuestPickBarTile(*g, tx, ty);  // no building at all
  EXPECT_EQ(tx, 10);
  EXPECT_EQ(ty, 10);

  const map::WorldPoint far = Centre(90, 90), near = Centre(60, 60);
  world.Build("STAGE", far.x, far.y);  // sells no alcohol
  // No standing ground anywhere: a bounded search, then the own tile.
  const std::uint64_t before = game::RandCalls();
  object::GuestPickBarTile(*g, tx, ty);
  // No tile qualifies, so the search runs to its limit of exactly 2000 draws and then falls back
  // to the guest's own tile.
  EXPECT_EQ(game::RandCalls() - before, 2000u);
  EXPECT_EQ(tx, 10);
  EXPECT_FALSE(object::GuestBarGroundWalkable(g));

  // Without a bar the first building stands in; with one, the bar.
  Path(88, 91);
  // The one path tile lies 2 columns left of and 1 row below the stage's tile (90, 90), so a
  // successful search can only end there.
  object::GuestPickBarTile(*g, tx, ty);
  EXPECT_EQ(tx, 88);
  EXPECT_EQ(ty, 91);
  object::Building* bar = world.Build("BAR", near.x, near.y);
  object::GuestPickBarTile(*g, tx, ty);
  EXPECT_EQ(tx, 88);  // a closed bar is no bar
  // An open_status of 0 means open. From here the bar takes precedence over the stage, although
  // the path tile near the stage still exists.
  bar->open_status = 0;
  Path(62, 57);
  object::GuestPickBarTile(*g, tx, ty);
  EXPECT_EQ(tx, 62);
  EXPECT_EQ(ty, 57);
  EXPECT_TRUE(object::GuestBarGroundWalkable(bar));
  // A pack may spell its family keys in lower case: the bar is still the bar.
  for (tables::CommodityFamilyDef& f : Day().params->commodity_families)
    if (f.key == "ALCOHOL") f.key = "alcohol";
  object::GuestPickBarTile(*g, tx, ty);
  EXPECT_EQ(tx, 62);
  EXPECT_EQ(ty, 57);
}

TEST_F(GuestFightsTest, FightPersonIsTheFirstFitOnStandingGround) {
  Guest* g = GuestAt(40, 40);
  Guest* woman = GuestAt(40, 41, "lady");
  Guest* idle = GuestAt(41, 40);
  Guest* on_grass = GuestAt(41, 41);
  Guest* fit = GuestAt(40, 39);
  // State 31 makes a guest available for a fight. The suitable guest was added last, so the search
  // has to pass over the other three first: one by type, one by state 12 and one by the ground
  // beside him.
  for (Guest* o : {woman, idle, on_grass, fit}) o->state = 31;
  idle->state = 12;
  // Ground 20 units left of the fit one only (and of the idle one).
  for (Guest* o : {idle, fit}) {
    // The test looks at the spot where the attacker would stand, 20 units to the left, and not at
    // the tile under the opponent.
    const map::Tile t = world.grid->WorldPointToTile(o->position[0] - 20.0f, o->position[1]);
    Path(static_cast<int>(t.column), static_cast<int>(t.row));
  }
  const map::Tile grass = world.grid->WorldPointToTile(on_grass->position[0] - 20.0f, on_grass->position[1]);
  world.grid->CellAt(grass.column, grass.row).flags = kLandWord;
  g->FindFightPerson();
  EXPECT_EQ(g->fight_person, static_cast<std::int32_t>(fit->id));
  EXPECT_EQ(g->action_state, 1);
  ASSERT_EQ(To(*fit, 3).size(), 1u);
  EXPECT_EQ(To(*fit, 3)[0].message.data, 32);
  EXPECT_EQ(To(*fit, 21).size(), 1u);
  EXPECT_TRUE(To(*woman, 3).empty());
  EXPECT_TRUE(To(*idle, 3).empty());
}

TEST_F(GuestFightsTest, NewsOfFightsAndToplessGuests) {
  Guest* g = GuestAt(40, 40, "lady");
  Guest* man = GuestAt(40, 41);
  Guest* woman = GuestAt(41, 40, "lady");
  object::Base* staff = world.Create("Cleaner", object::kServiceStaff);
  const float xyz[3] = {man->position[0], man->position[1], 0.0f};
  // The cleaner stands exactly where the man stands, so distance cannot be the reason why he is
  // not told.
  staff->SetPosition(xyz);
  g->TellNearbyOfTopless();
  EXPECT_EQ(To(*man, 73).size(), 1u);
  EXPECT_EQ(To(*man, 73)[0].message.data, 4);
  EXPECT_TRUE(To(*woman, 73).empty());
  EXPECT_TRUE(To(*staff, 73).empty());
  // Both calls post type 73, so the first batch has to go before the second is examined.
  Day().posted.clear();
  g->TellNearbyOfFight();
  EXPECT_EQ(To(*woman, 73).size(), 1u);
  EXPECT_EQ(To(*man, 73)[0].message.data, 3);
  EXPECT_TRUE(To(*staff, 73).empty());
  ASSERT_EQ(world.Of(84).size(), 1u);
  EXPECT_EQ(world.Of(84)[0].delay, 2.0f);
}

}  // namespace
}  // namespace vux::object_test
