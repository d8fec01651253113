/*
 * The World's read-only questions and its small input handlers are tested on a bare World filled
 * with fake objects. Tests place guests, staff or buildings in the fakes, or set a World field,
 * and then compare the answer with worked cases at the edges. Zoom and hotkeys run through
 * replaced host links, whose lambdas reach test data through statics. Grids are lent to the World
 * and taken back before their owners go out of scope.
 */
#include <gtest/gtest.h>

#include "game/context.h"
#include "world_test_fixture.h"
#include "world_testsupport/empty_map_view.h"

namespace vux::world_test {
namespace {

using testsupport::FakeObject;

class WorldQueriesTest : public BareWorldTest {
 protected:
  // Replaces the offered buildings. The count is reset first and then serves as the write index,
  // so slots past the new count keep old values.
  void Offer(std::initializer_list<int> ids) {
    world->available_building_count = 0;
    for (int id : ids) world->available_buildings[static_cast<std::size_t>(world->available_building_count++)] = id;
  }
};

TEST_F(WorldQueriesTest, ResortRating) {
  // No guests at all gives 0 and not a division by zero.
  EXPECT_EQ(world->ResortRating(), 0);
  // The rating is the mean happiness in percent, cut to a whole number, and a mean of 0.96 or more
  // gives 100. So 0.9 and 0.99 average 0.945 and give 94, and 0.9599 gives 95. A mean of -0.005 is
  // cut to 0, but -0.75 comes out as 100.
  const struct {
    float a, b;
    int rating;
  } cases[] = {{0.97f, 0.99f, 100}, {0.5f, 0.6f, 55},      {0.9f, 0.99f, 94},      {-1.0f, -0.5f, 100},
               {0.0f, 0.0f, 0},     {-0.01f, 0.0f, 0},     {0.9598f, 0.96f, 95},  {0.97f, 0.95f, 100}};
  for (const auto& c : cases) {
    fakes() = testsupport::FakeObjects{};
    fakes().Add(3, "man").happiness = c.a;
    fakes().Add(3, "woman").happiness = c.b;
    EXPECT_EQ(world->ResortRating(), c.rating) << c.a << ", " << c.b;
  }
}

TEST_F(WorldQueriesTest, HourRoundsDown) {
  // Rounding is downwards and not towards zero, so -0.5 gives -1. A value too large for the
  // integer gives 0.
  const struct {
    float day_time;
    int hour;
  } cases[] = {{9.0f, 9}, {23.99f, 23}, {0.0f, 0}, {-0.5f, -1}, {3e10f, 0}};
  for (const auto& c : cases) {
    world->day_time = c.day_time;
    EXPECT_EQ(world->Hour(), c.hour) << c.day_time;
  }
}

// The two questions are separate: a building that is not offered is refused without counting as
// locked by the tree, and so is a single-instance building that already stands.
TEST_F(WorldQueriesTest, AllowedAndLockedByTheBuildTree) {
  Offer({0, 1, 3});
  EXPECT_TRUE(world->BuildingAllowed(0));
  EXPECT_TRUE(world->BuildingLockedByTree(0));  // "none" reads as locked by the tree
  EXPECT_FALSE(world->BuildingAllowed(2));      // not offered
  EXPECT_FALSE(world->BuildingLockedByTree(2));
  EXPECT_FALSE(world->BuildingAllowed(3));      // needs a bar
  EXPECT_TRUE(world->BuildingLockedByTree(3));  // no buildings at all
  fakes().Add(2, "HOTEL");
  EXPECT_FALSE(world->BuildingAllowed(1));  // single instance that stands
  EXPECT_FALSE(world->BuildingLockedByTree(1));
  EXPECT_TRUE(world->BuildingLockedByTree(3));  // buildings, but no bar
  fakes().Add(2, "bar");
  EXPECT_TRUE(world->BuildingAllowed(3));
  EXPECT_FALSE(world->BuildingLockedByTree(3));
  EXPECT_EQ(world->CountBuildings(0), 1);
  EXPECT_EQ(world->CountFinishedBuildings(0), 1);
  // An id outside the table counts as none.
  EXPECT_EQ(world->CountBuildings(99), 0);
}

TEST_F(WorldQueriesTest, BrowsingSortsByName) {
  const std::int32_t bob = fakes().Add(7, "bob").id;
  const std::int32_t alice = fakes().Add(7, "Alice").id;
  fakes().Add(8, "aaron");
  const std::int32_t carl = fakes().Add(7, "carl").id;
  // Staff of type 7 are ordered Alice, bob, carl, whatever the order they were added in. Direction
  // 1 goes forward and 0 back, and both wrap round: after carl comes Alice. The type 8 entry is
  // skipped.
  EXPECT_EQ(world->AdjacentStaff(alice, 7, 1), static_cast<std::uint32_t>(bob));
  EXPECT_EQ(world->AdjacentStaff(bob, 7, 1), static_cast<std::uint32_t>(carl));
  EXPECT_EQ(world->AdjacentStaff(carl, 7, 1), static_cast<std::uint32_t>(alice));
  EXPECT_EQ(world->AdjacentStaff(alice, 7, 0), static_cast<std::uint32_t>(carl));
  FakeObject& shop = fakes().Add(2, "shop");
  shop.def = 3;
  // A building with no neighbour leads back to itself.
  EXPECT_EQ(world->AdjacentBuilding(shop.id, 1), static_cast<std::uint32_t>(shop.id));
  FakeObject& bar = fakes().Add(2, "bar");
  bar.def = 0;
  EXPECT_EQ(world->AdjacentBuilding(shop.id, 1), static_cast<std::uint32_t>(bar.id));  // "Bar" before "Shop"
  EXPECT_EQ(world->AdjacentBuilding(bar.id, 0), static_cast<std::uint32_t>(shop.id));
}

TEST_F(WorldQueriesTest, CircuitsHoldFortyPoints) {
  // The circuit holds 40 points, so the 41st is dropped and the last one kept is at index 39 with
  // x = 39.
  for (int i = 0; i < 41; ++i) world->AddCircuitPoint(1, i, -i);
  EXPECT_EQ(world->CircuitPointCount(1), 40);
  EXPECT_EQ(world->CircuitPoints(1)[39].x, 39);
  EXPECT_EQ(world->CircuitPointCount(0), 0);
  // Circuits 2 and -1 do not exist: adding to them is ignored, and reading circuit 2 gives a count
  // of 0 and a null pointer.
  world->AddCircuitPoint(2, 1, 1);
  world->AddCircuitPoint(-1, 1, 1);
  EXPECT_EQ(world->CircuitPointCount(2), 0);
  EXPECT_EQ(world->CircuitPoints(2), nullptr);
}

TEST_F(WorldQueriesTest, RandomWalkPointNeedsAWalkableTile) {
  GridPtr land = GridOf(Terrain(0x80000002u));  // beach everywhere
  world->map_grid = land.get();
  // Starts at -1 so that an untouched x or z fails the checks.
  float out[3] = {-1, -1, -1};
  world::World::RandomWalkPoint(out);
  EXPECT_GE(out[0], 1.0f);
  EXPECT_LE(out[1], 7999.0f);
  EXPECT_EQ(out[2], 0.0f);
  GridPtr sea = GridOf(Terrain(0x20000008u));
  world->map_grid = sea.get();
  std::snprintf(world->map_id, sizeof world->map_id, "%s", "isle_q");
  try {
    world::World::RandomWalkPoint(out);
    // Reached only if no fatal error was raised for a map without a walkable tile.
    ADD_FAILURE();
  } catch (const FatalErrorSeen& e) {
    EXPECT_STREQ(e.what(), "No walkable tile on map \"isle_q\"");
  }
  world->map_grid = nullptr;
}

TEST_F(WorldQueriesTest, ZoomKeepsTheReferencePoint) {
  int camera[2] = {1000, 1000};
  static int* g_camera = camera;
  // The static's initializer runs only once per process, so this assignment points it at the
  // current array when the test is repeated.
  g_camera = camera;
  world::HostLinks host = RecordingHost();
  host.camera_position = [](ui::MapView&, std::int32_t out[2]) { out[0] = g_camera[0], out[1] = g_camera[1]; };
  host.set_camera_position = [](ui::MapView&, std::int32_t x, std::int32_t y) { g_camera[0] = x, g_camera[1] = y; };
  host.screen_size = [](std::int32_t out[2]) { out[0] = 800, out[1] = 600; };
  world::SetHostLinks(host);
  world->map_view = testsupport::EmptyMapView();
  game::GetContext().requested_zoom = 2;
  world::ApplyZoomRequest(*world);
  // The camera moves by half the 800 x 600 screen: 1000 - 400 = 600 and 1000 - 300 = 700. Going
  // back to zoom 1 adds the same amounts again.
  EXPECT_EQ(camera[0], 600);
  EXPECT_EQ(camera[1], 700);
  EXPECT_EQ(Host().zoom, 2);
  game::GetContext().requested_zoom = 1;
  world::ApplyZoomRequest(*world);
  EXPECT_EQ(camera[0], 1000);
  EXPECT_EQ(camera[1], 1000);
  world->map_view = nullptr;
}

TEST_F(WorldQueriesTest, HotkeysForZoomSpeedAndPause) {
  static std::vector<int> g_down;
  world::HostLinks host = RecordingHost();
  host.key_pressed = [](int code) { return std::find(g_down.begin(), g_down.end(), code) != g_down.end(); };
  world::SetHostLinks(host);
  // Key 201 lowers the zoom by one but not below 0, and 209 leaves it at 2. With 13 and 12 both
  // down, a step up is followed by a step down from the new level: level 1 records 2, then 1. At
  // level 2 the step up stays at 2.
  const struct {
    std::vector<int> keys;
    int zoom, level;
    int requested;
    std::vector<int> speeds;
  } cases[] = {{{201}, 0, 0, 0, {}},          {{209}, 2, 0, 2, {}},        {{201}, 2, 0, 1, {}},
               {{13, 12}, 0, 0, 0, {1, 0}},  {{13, 12}, 1, 1, 1, {2, 1}}, {{13, 12}, 1, 2, 1, {2, 1}}};
  for (const auto& c : cases) {
    g_down = c.keys;
    Host().zoom = c.zoom;
    Host().speeds.clear();
    game::GetContext().requested_zoom = c.zoom;
    world->speed_level = c.level;
    world::UpdateHotkeys(*world);
    EXPECT_EQ(game::GetContext().requested_zoom, c.requested);
    EXPECT_EQ(Host().speeds, c.speeds);
  }
  g_down = {25};
  // While the pause is forced, the pause key must do nothing; once released, the same key records
  // a single pause.
  world->forced_paused = true;
  world::UpdateHotkeys(*world);
  EXPECT_TRUE(Host().paused.empty());
  world->forced_paused = false;
  world::UpdateHotkeys(*world);
  EXPECT_EQ(Host().paused, std::vector<int>{1});
  // The key list is static, so it is emptied to keep held keys from reaching a later run.
  g_down.clear();
}

}  // namespace
}  // namespace vux::world_test
