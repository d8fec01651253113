// The guests reach the running World, its weather and its objects through
// the services the shell fills, and get the missing answers without a World.
#include <gtest/gtest.h>

#include "game/context.h"
#include "host/guest_links.h"
#include "objects/guest.h"
#include "objects_testsupport/building_fixtures.h"
#include "world/map.h"
#include "world/weather.h"
#include "world/world.h"

namespace {

using namespace vux;

// Prepares a World over the fixture's objects and grid but leaves it out of the game context, so
// each test starts without a World and puts it there itself when needed.
class GuestLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Needed before every test, because TearDown replaces the services with an empty record.
    host::InstallGuestLinks();
    world.object_manager = bw.manager;
    world.map_grid = bw.grid;
  }
  void TearDown() override {
    // The context holds plain pointers to the fixture's World and to a Weather local to a test
    // body, which is already gone by now. Clearing them keeps later tests from reading dead
    // objects.
    game::GetContext().world = nullptr;
    game::GetContext().weather = nullptr;
    object::SetGuestServices({});
  }
  const object::GuestServices& S() const { return object::GetGuestServices(); }

  // The World borrows this member's manager and grid, so it is declared first and destroyed last.
  object_test::BuildingWorld bw;
  world::World world;
};

TEST_F(GuestLinksTest, WithoutAWorldEveryEntryGivesTheMissingAnswer) {
  // The -1 is a marker: a refused call must leave the caller's point as it was.
  float point[2] = {-1.0f, -1.0f};
  EXPECT_FALSE(S().random_walk_point(point));
  EXPECT_EQ(point[0], -1.0f);
  EXPECT_EQ(S().scenic_value(), 0.0f);
  EXPECT_EQ(S().litter_count(), 0);
  EXPECT_FALSE(S().litter_allowed());
  EXPECT_EQ(S().find_program("GuestLogic"), nullptr);
  EXPECT_EQ(S().weather_desire_modifiers(), nullptr);
  EXPECT_NO_THROW(S().raise_statistic("guests_drowned"));
  EXPECT_NO_THROW(S().add_notice(u"Help", 3, 1));
  const float at[3] = {1.0f, 2.0f, 0.0f};
  EXPECT_NO_THROW(S().play_sample("splash", at));
  EXPECT_NO_THROW(S().play_sound_event("GUEST_DROWNS", at));
}

TEST_F(GuestLinksTest, EntriesAnswerFromTheCurrentWorld) {
  world.scenic_value = 0.75f;
  world.litter = 12;
  world.litter_allowed = true;
  game::GetContext().world = &world;
  EXPECT_EQ(S().scenic_value(), 0.75f);
  EXPECT_EQ(S().litter_count(), 12);
  EXPECT_TRUE(S().litter_allowed());
  // Only the two statistics the guests raise, each by one.
  for (const char* name : {"guests_drowned", "guests_eaten", "guests_drowned", "guests_bored"})
    S().raise_statistic(name);
  EXPECT_EQ(world.guests_drowned, 2);
  EXPECT_EQ(world.guests_eaten, 1);
  // A walk point lies on the World's grid, on a walkable tile.
  for (map::GridCell& c : bw.grid->cells) c.flags = 0;
  // With this the only walkable tile, the random choice has one possible outcome, and converting
  // the point back must give column 5, row 7.
  bw.grid->CellAt(5, 7).flags = 0x80u;
  float point[2] = {};
  ASSERT_TRUE(S().random_walk_point(point));
  const map::Tile t = bw.grid->WorldPointToTile(point[0], point[1]);
  EXPECT_EQ(t.column, 5u);
  EXPECT_EQ(t.row, 7u);
  weather::Weather w;
  w.desire_modifiers[4] = 0.25f;
  game::GetContext().weather = &w;
  // Asserted because the next line indexes the returned pointer.
  ASSERT_NE(S().weather_desire_modifiers(), nullptr);
  EXPECT_EQ(S().weather_desire_modifiers()[4], 0.25f);
}

TEST_F(GuestLinksTest, ObjectEntriesAnswerOnlyForTheirKind) {
  object::Building* bar = bw.Build("BAR");
  ASSERT_NE(bar, nullptr);
  // A building is neither a vehicle nor scenery, so the queries answer -1, 0 and false, and
  // filling a bin on it must do nothing harmful.
  EXPECT_EQ(S().vehicle_type(*bar), -1);
  EXPECT_EQ(S().scenery_items(*bar), 0);
  EXPECT_FALSE(S().scenery_vandalised(*bar));
  EXPECT_NO_THROW(S().set_bin_fill(*bar, 3));
}

}  // namespace
