/*
 * Places vehicles on a sea-filled map and checks how they glide in, board, unload, turn, run
 * circuits, draw and restore. The key given to Make picks the vehicle; messages and ticks drive
 * it, and results are read from its fields and its fake sprite. States that recur are 71 for the
 * glide in, 65 for waiting, 68 for a ride, 69 for departing and 66 after a glide or a finished
 * circuit. Clock, circuit and drawing records are shared globals, so tests set them up before use.
 */
#include "objects/vehicle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objects_testsupport/things_fixtures.h"
#include "testsupport/call_counts.h"
#include "world/map.h"

namespace vux::object_test {
namespace {

using object::Vehicle;

constexpr std::uint32_t kSeaWord = map::cell::kFreeDeep | map::cell::kDeepSea;

class VehicleTest : public ::testing::Test {
 protected:
  explicit VehicleTest(std::uint32_t fill = kSeaWord) : world(fill) {}
  Vehicle* Make(const char* key, float x = 3000.0f, float y = 3000.0f) {
    return world.Place<Vehicle>(key, object::kVehicle, x, y);
  }
  static std::int32_t Id(const object::Base* o) { return static_cast<std::int32_t>(o->id); }
  // Changes state through a message 3 from the vehicle to itself, so that the work of entering the
  // state runs. Tests that write state directly skip that work.
  void Enter(Vehicle& v, int state) { world.Deliver(v, Id(&v), 3, state); }
  static FakeThingSprite& Sprite(Vehicle& v) { return *ThingWorld::SpriteOf(v); }
  // Plays the running turn to its end; the directions the sprite passed.
  std::vector<std::int32_t> FinishTurn(Vehicle& v) {
    // Stops after 20 updates, so a turn that does not end fails the comparison instead of hanging.
    // Directions are read after each update, so the list leaves out the starting one.
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 20 && v.turn_anim; ++i) {
      TheClock().game_time += 2.0f;
      v.UpdateTurnAnimation(TheClock().game_time);
      seen.push_back(Sprite(v).direction);
    }
    return seen;
  }

  ThingWorld world;
};

TEST_F(VehicleTest, AFerryGlidesInForThreeTicksThenStandsAtItsFirstWayPoint) {
  struct Case {
    float offset_x, offset_y;
    std::uint32_t dir;
    int ticks;
  };
  // Offsets across the direction and directions outside 0-7 still end the glide.
  for (const Case c : {Case{30, 0, 2, 3}, Case{30, 5, 2, 3}, Case{30, 0, 9, 1}, Case{-20, -20, 7, 4}}) {
    Vehicle* ferry = Make("BOAT");
    ferry->AddRouteStop(100.0f, 200.0f, 0.0f);
    Enter(*ferry, 71);
    // Written after Enter, so the glide uses the case's numbers and not what entering left there.
    // At 10 units a tick, 30 along direction 2 takes 30 / 10 = 3 ticks, and the 5 across it adds
    // none.
    ferry->ferry_entry_offset[0] = c.offset_x;
    ferry->ferry_entry_offset[1] = c.offset_y;
    ferry->ferry_entry_dir = c.dir;
    ferry->max_velocity = 10.0f;
    int ticks = 0;
    while (ferry->state == 71 && ticks < 10) {
      world.Tick(1.0f);
      ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks) << c.offset_x << "," << c.offset_y << " dir " << c.dir;
    EXPECT_EQ(ferry->state, 66u);
  }
}

TEST_F(VehicleTest, TheFerryArrivesAtItsFirstWayPoint) {
  Vehicle* ferry = Make("BOAT");
  ferry->AddRouteStop(100.0f, 200.0f, 0.0f);
  Enter(*ferry, 71);
  ferry->ferry_entry_offset[0] = 30.0f;
  ferry->ferry_entry_dir = 2;
  ferry->max_velocity = 10.0f;
  for (int i = 0; i < 3; ++i) world.Tick(1.0f);
  EXPECT_FLOAT_EQ(ferry->position[0], 100.0f);
  EXPECT_FLOAT_EQ(ferry->position[1], 200.0f);
}

TEST_F(VehicleTest, ACoachUnloadsBesideItsDoor) {
  struct Case {
    std::uint32_t dir;
    float dx, dy;
  };
  for (const Case c : {Case{7, -63, 14}, Case{5, 22, 72}, Case{3, 0, 0}}) {
    Vehicle* coach = Make("BUS");
    coach->unload_dir = c.dir;
    object::Base* g = world.Guest();
    // current_capacity counts the people aboard, not the room, so it has to be set together with
    // the guests entries.
    coach->guests[0] = g->id;
    coach->current_capacity = 1;
    // Message 52 sets the guest down at an offset chosen by unload_dir: for 7, a coach at (3000,
    // 3000) leaves it at (2937, 3014). Direction 3 adds no offset.
    world.Deliver(*coach, Id(g), 52);
    EXPECT_FLOAT_EQ(g->position[0], coach->position[0] + c.dx) << c.dir;
    EXPECT_FLOAT_EQ(g->position[1], coach->position[1] + c.dy) << c.dir;
    EXPECT_EQ(coach->current_capacity, 0);
  }
}

// A blank vehicle keeps its route words bit for bit, NaN payloads and signed
// zeros included; the 65th stop is refused.
TEST_F(VehicleTest, ABlankVehicleTakesExactly64StopsOfAnyFloat) {
  Vehicle blank{Vehicle::Blank{}};
  EXPECT_EQ(blank.definition, nullptr);
  constexpr std::uint32_t kWords[] = {0x80000000u, 0x00000001u, 0x7F812345u, 0xFF800000u};
  for (std::uint32_t j = 0; j < object::kMaxRouteStops; ++j) {
    float f = 0.0f;
    // memcpy keeps the bits as they are. Comparing floats would not do: a NaN differs from itself,
    // and minus zero equals plus zero.
    std::memcpy(&f, &kWords[j % 4], sizeof f);
    blank.AddRouteStop(f, f, f);
  }
  blank.AddRouteStop(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(blank.way_point_count, object::kMaxRouteStops);
  for (std::uint32_t j = 0; j < object::kMaxRouteStops; ++j) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &blank.way_points[j].z, sizeof bits);
    EXPECT_EQ(bits, kWords[j % 4]) << j;
  }
}

TEST_F(VehicleTest, TheStateAndRouteDriversAskAndFillBlankVehicles) {
  struct Case {
    const char* driver;
    const char* counted;
    std::uint64_t per_pass;
  };
  for (const Case c : {Case{"objects.vehicle-state-driver", "objects.vehicle-has-state", 258},
                       Case{"objects.vehicle-route-driver", "objects.vehicle-route-stop", 64}}) {
    for (const char* count : {"1", "5", "0"}) {
      // Counters carry over between passes, so the difference is compared: 5 passes of the state
      // driver make 5 * 258 = 1290 calls. The printed calls-delta does not include these calls and
      // stays 0.
      const std::uint64_t before = testsupport::CallsOf(c.counted);
      EXPECT_EQ(testsupport::DriveLines(c.driver, count),
                std::vector<std::string>{std::string("autotest: call-drive ") + c.driver + " " + count +
                                         " calls-delta=0"});
      EXPECT_EQ(testsupport::CallsOf(c.counted) - before, c.per_pass * std::stoull(count)) << c.driver;
    }
  }
}

TEST_F(VehicleTest, ThePresentationDriverDrawsAndNamesEveryLiveVehicle) {
  Make("JETSKIVEHICLE");
  Make("JETSKIVEHICLE", 3200.0f, 3000.0f);
  // Two vehicles, each drawn and named once a pass, make 4 calls for count 1 and 12 for count 3.
  for (const char* count : {"1", "3"}) {
    EXPECT_EQ(testsupport::DriveLines("objects.vehicle-presentation-live", count),
              std::vector<std::string>{std::string("autotest: call-drive objects.vehicle-presentation-live ") +
                                       count + " calls-delta=" + std::to_string(4 * std::stoi(count))});
  }
}

TEST_F(VehicleTest, OverfullRoutesBoardingsAndEmptyUnloadsAreIgnored) {
  Vehicle* ski = Make("JETSKIVEHICLE");
  const std::uint32_t before = ski->way_point_count;
  // AddRouteStop returns true even when the route is full, so the count alone shows that stops
  // were dropped.
  for (int i = 0; i < 70; ++i) EXPECT_TRUE(ski->AddRouteStop(static_cast<float>(i), 0.0f, 0.0f));
  EXPECT_EQ(ski->way_point_count, 64u);
  EXPECT_GE(before, 0u);

  ski->current_capacity = object::kMaxAboard;
  world.Deliver(*ski, 5, 36, 1234);
  EXPECT_EQ(ski->current_capacity, object::kMaxAboard);

  Vehicle* boat = Make("SPDBOAT");
  Day().posted.clear();
  world.Deliver(*boat, 5, 52);
  EXPECT_EQ(boat->current_capacity, 0);
  EXPECT_TRUE(world.To(boat->owner).empty());
}

TEST_F(VehicleTest, AHireVehicleDepartsOnlyASecondAfterBoarding) {
  Vehicle* ped = Make("pedaloe");
  object::Base* g = world.Guest(3000.0f, 3000.0f);
  ASSERT_EQ(ped->state, 65u);
  // Message 36 takes the guest aboard and sets the boarding flag; 51 clears it. The second's wait
  // starts there: the five ticks of boarding do not count, 0.5 is too short, and 0.5 + 0.6 = 1.1
  // is enough.
  world.Deliver(*ped, Id(g), 36, Id(g));
  EXPECT_EQ(ped->wait_for_guest_to_board, 1);
  for (int i = 0; i < 5; ++i) world.Tick(1.0f);
  EXPECT_EQ(ped->state, 65u);  // still boarding
  world.Deliver(*ped, Id(g), 51);
  EXPECT_EQ(ped->wait_for_guest_to_board, 0);
  world.Tick(0.5f);
  EXPECT_EQ(ped->state, 65u);
  world.Tick(0.6f);
  EXPECT_EQ(ped->state, 69u);
}

TEST_F(VehicleTest, TurnsTakeTheShorterWay) {
  struct Case {
    int from, to;
    std::uint8_t cw;
    std::uint32_t turns;
    std::vector<std::int32_t> path;
  };
  // From 1 to 7 is two steps back but six forward, so turn_cw is 0. From 2 to 6 both ways take
  // four steps, and the tie goes clockwise. From 6 to 1 the short way wraps from 7 to 0.
  for (const Case& c : {Case{1, 7, 0, 2, {0, 7}}, Case{2, 6, 1, 4, {3, 4, 5, 6}}, Case{6, 1, 1, 3, {7, 0, 1}}}) {
    Vehicle* ski = Make("JETSKIVEHICLE");
    TheClock().game_time = 1.0f;
    Sprite(*ski).direction = c.from;
    ski->TurnToDirection(c.to);
    EXPECT_EQ(ski->turn_cw, c.cw) << c.from << "->" << c.to;
    EXPECT_EQ(ski->turns + 1, c.turns) << c.from << "->" << c.to;  // one step is already playing
    EXPECT_FALSE(ski->moving);
    EXPECT_EQ(FinishTurn(*ski), c.path) << c.from << "->" << c.to;
    EXPECT_TRUE(ski->moving);
  }
}

TEST_F(VehicleTest, TurningToTheCurrentDirectionStartsNoTurn) {
  Vehicle* ski = Make("JETSKIVEHICLE");
  Sprite(*ski).direction = 3;
  ski->TurnToDirection(3);
  EXPECT_EQ(ski->turn_anim, 0);
  EXPECT_EQ(Sprite(*ski).current, "d_jetski_normal");
}

TEST_F(VehicleTest, TurnTowardsPointFindsTheSector) {
  struct Case {
    float dx, dy;
    std::int32_t dir;
  };
  // y grows downwards, so (0, -1000) is up, direction 0. The numbers then go clockwise: 2 right, 4
  // down, 6 left.
  for (const Case c : {Case{0, -1000, 0}, Case{1000, 0, 2}, Case{0, 1000, 4}, Case{-1000, 0, 6}, Case{700, -700, 1}}) {
    Vehicle* ski = Make("JETSKIVEHICLE");
    TheClock().game_time = 1.0f;
    // Starts three directions past the goal, so there is a turn to play; for goal 6 that is (6 +
    // 3) % 8 = 1.
    Sprite(*ski).direction = (c.dir + 3) % 8;
    ski->TurnTowardsPoint(ski->pos.x + c.dx, ski->pos.y + c.dy);
    FinishTurn(*ski);
    EXPECT_EQ(Sprite(*ski).direction, c.dir) << c.dx << "," << c.dy;
  }
}

TEST_F(VehicleTest, HeadingInSixteenthsPicksTheOffsetSprite) {
  Vehicle* ski = Make("JETSKIVEHICLE");
  ski->velocity = {0.9238795f, 0.3826834f};  // 5/16 of a turn clockwise from up
  // An odd index lies halfway between two of the eight directions, here 2 and 3. Update then shows
  // the offset sprite with direction 5 / 2 = 2, rounded down.
  EXPECT_EQ(object::HeadingIndex16(*ski), 5);
  ski->state = 68;
  ski->moving = 1;
  ski->turn_anim = 0;
  ski->Update();
  EXPECT_EQ(Sprite(*ski).current, "d_jetski_normal_offset");
  EXPECT_EQ(Sprite(*ski).direction, 2);
}

TEST_F(VehicleTest, StateTexts) {
  Vehicle* ski = Make("JETSKIVEHICLE");
  struct Case {
    std::uint32_t state;
    const char16_t* text;
  };
  for (const Case c : {Case{65, u"Waiting Guests"}, Case{68, u"Ride In Progress"}, Case{69, u"Unrecognized State"},
                       Case{70, u"Unrecognized State"}, Case{73, u"Unrecognized State"}, Case{1, u"Startup"}}) {
    ski->state = c.state;
    char16_t out[256] = {};
    ski->GetVariableText("VEHICLE_STATE", out);
    EXPECT_EQ(std::u16string(out), c.text) << c.state;
  }
  char16_t out[256] = {};
  ski->GetVariableText("VEHICLE_NAME", out);
  EXPECT_EQ(std::u16string(out), u"The JETSKIVEHICLE");
  EXPECT_THROW(ski->GetVariableText("VEHICLE_SPEED", out), FatalErrorSeen);
}

TEST_F(VehicleTest, CircuitRunsWithoutACircuitReturnAtOnce) {
  Vehicle* ski = Make("JETSKIVEHICLE");
  ski->state = 68;
  ski->MoveToNextCircuitPoint();  // no circuit at all
  EXPECT_EQ(ski->state, 66u);
  ski->state = 68;
  Things().circuit = {10, 10, 20, 20};
  // The vehicle holds a bare pointer into the vector, so it is taken after the assignment, which
  // may move the storage. The numbers are column and row pairs: four of them make two points.
  ski->circuit_points = Things().circuit.data();
  ski->circuit_point_count = 2;
  ski->start_circuit_point = 5;  // past the circuit
  ski->MoveToNextCircuitPoint();
  EXPECT_EQ(ski->state, 66u);
}

TEST_F(VehicleTest, ACircuitWithEveryOtherPointTakenReturnsAtTheStart) {
  Things().circuit = {40, 40, 42, 40, 44, 40, 46, 40};
  Vehicle* ski = Make("JETSKIVEHICLE");
  ski->circuit_points = Things().circuit.data();
  ski->circuit_point_count = 4;
  ski->start_circuit_point = 1;
  ski->current_circuit_point = 1;
  // Blocks points 0, 2 and 3, which leaves the start as the one free point. The ride then ends in
  // 66, with roam_point at the start tile (42, 40) in world units.
  for (int i : {0, 2, 3}) world.grid->CellAt(Things().circuit[2 * i], 40).flags |= map::cell::kBuilding;
  ski->state = 68;
  ski->MoveToNextCircuitPoint();
  EXPECT_EQ(ski->state, 66u);
  const map::WorldPoint c = world.grid->TileToWorldPoint(42, 40, 4);
  EXPECT_FLOAT_EQ(ski->roam_point.x, c.x);
  EXPECT_FLOAT_EQ(ski->roam_point.y, c.y);
}

TEST_F(VehicleTest, StartupPicksTheNearestCircuitPointAndTheOneBeforeIt) {
  // Set before Make, because startup reads the circuit while the vehicle is being placed. The
  // vehicle stands on point 0, so the point before it wraps to 3 - 1 = 2, tile (20, 20), and
  // becomes the first way point.
  Things().circuit = {47, 47, 10, 10, 20, 20};
  const map::WorldPoint at = world.grid->TileToWorldPoint(47, 47, 4);
  Vehicle* ski = Make("JETSKIVEHICLE", at.x, at.y);
  EXPECT_EQ(ski->start_circuit_point, 0u);
  EXPECT_EQ(ski->circuit_point_count, 3);
  // Before point 0 comes the last point of the loop.
  const auto [px, py] = world.grid->TileToPathPoint(20, 20);
  EXPECT_FLOAT_EQ(ski->way_points[0].x, static_cast<float>(px));
  EXPECT_FLOAT_EQ(ski->way_points[0].y, static_cast<float>(py));
}

TEST_F(VehicleTest, TheDepartLaneIsMarkedOnlyDuringTheRouteSearch) {
  const map::WorldPoint dock = world.grid->TileToWorldPoint(60, 60, 4);
  Things().circuit = {70, 60, 75, 65, 65, 70};
  Vehicle* ski = Make("JETSKIVEHICLE", dock.x, dock.y);
  ski->unload_dir = 1;
  ski->way_points[0] = {dock.x, dock.y, 0.0f};
  ski->way_point_count = 1;
  ski->unload_point = 0;
  // The route search runs before Enter returns. The lane is marked with kBuilding flags, and one
  // left behind would keep blocking its cell, so the neighbours are checked afterwards.
  Enter(*ski, 68);
  for (int d : {7, 6, 5, 4}) {
    const map::Tile n = world.grid->GetNeighbour(60, 60, d);
    EXPECT_FALSE(world.grid->CellAt(n.column, n.row).flags & map::cell::kBuilding) << d;
  }
  EXPECT_EQ(ski->state, 68u);
  EXPECT_NE(ski->path, nullptr);
}

TEST_F(VehicleTest, Message52WithNobodyAboardAndStrayGlidesAreSafe) {
  Vehicle* coach = Make("BUS");
  world.Deliver(*coach, 1, 52);
  EXPECT_EQ(coach->current_capacity, 0);
  // Without stops there is no index to advance to, so the arrival must leave current_way_point at
  // 0.
  coach->way_point_count = 0;
  coach->current_way_point = 0;
  coach->state = 66;
  world.Deliver(*coach, Id(coach), 22);  // arrival without stops
  EXPECT_EQ(coach->current_way_point, 0u);
}

TEST_F(VehicleTest, RestoreRefusesIndicesPastTheArrays) {
  Vehicle* ferry = Make("BOAT");
  struct Case {
    std::int32_t capacity;
    std::size_t guests, stops;
    std::uint8_t unload;
    std::uint32_t current;
    bool ok;
  };
  // The accepted record lists two guests for a count of 2 and uses indices 1 and 2 into three
  // stops. The others each break one rule: too many people, a negative count, a count that differs
  // from the guest list, an index at or past the number of stops, or 65 stops.
  for (const Case c : {Case{2, 2, 3, 1, 2, true}, Case{301, 301, 3, 0, 0, false}, Case{-1, 0, 3, 0, 0, false},
                       Case{2, 1, 3, 0, 0, false}, Case{0, 0, 3, 3, 0, false}, Case{0, 0, 3, 0, 7, false},
                       Case{0, 0, 65, 0, 0, false}, Case{0, 0, 0, 1, 0, false}}) {
    object::VehicleSaved s;
    s.vehicle_type = object::kFerry;
    s.current_capacity = c.capacity;
    s.guests.resize(c.guests);
    s.way_points.resize(c.stops);
    s.unload_point = c.unload;
    s.current_way_point = c.current;
    std::string error;
    EXPECT_EQ(object::RestoreVehicle(*ferry, s, error), c.ok) << error;
  }
}

}  // namespace
}  // namespace vux::object_test

namespace vux::object_test {
namespace {

TEST_F(VehicleTest, RidersAreDrawnLowerAtZoomTwoAndOnlyTheDriverWhileBoarding) {
  Vehicle* boat = Make("SPDBOAT");
  object::Base* a = world.Guest();
  object::Base* b = world.Guest();
  boat->guests[0] = a->id;
  boat->guests[1] = b->id;
  boat->current_capacity = 2;
  boat->state = 68;
  struct Case {
    std::int32_t zoom;
    std::uint8_t boarding;
    std::size_t drawn;
    float dy;
  };
  // Zoom 2 moves riders down by 2. While the boarding flag is set, just guests[0], the driver, is
  // drawn, although two are aboard.
  for (const Case c : {Case{0, 0, 2, 0.0f}, Case{2, 0, 2, 2.0f}, Case{1, 1, 1, 0.0f}}) {
    Things().drawn_guests.clear();
    Things().zoom = c.zoom;
    boat->wait_for_guest_to_board = c.boarding;
    boat->Draw();
    ASSERT_EQ(Things().drawn_guests.size(), c.drawn) << c.zoom;
    EXPECT_EQ(Things().drawn_guests[0].first, Id(a));
    EXPECT_FLOAT_EQ(Things().drawn_guests[0].second, boat->position[1] + c.dy);
  }
}

TEST_F(VehicleTest, AFishingBoatTurningClockwiseIsDrawnOneDirectionAhead) {
  Vehicle* boat = Make("FISHBOAT");
  // Turning clockwise from 7, boat and rod are drawn with (7 + 1) % 8 = 0. The shift is for
  // drawing alone: if the stored direction kept it, the boat would turn further with each frame
  // drawn.
  Sprite(*boat).direction = 7;
  boat->turn_anim = 1;
  boat->turn_cw = 1;
  boat->state = 69;
  const int draws = Sprite(*boat).draws;
  boat->Draw();
  EXPECT_EQ(Sprite(*boat).draws, draws + 1);
  EXPECT_EQ(Sprite(*boat).drawn_direction, 0);
  EXPECT_EQ(Sprite(*boat).direction, 7);
  EXPECT_EQ(dynamic_cast<FakeThingSprite*>(boat->rod_sprites[0].get())->drawn_direction, 0);
}

TEST_F(VehicleTest, AGlidingCoachFacesItsGlideDirectionModuloItsDirections) {
  Vehicle* coach = Make("BUS");
  coach->state = 71;
  // The entry direction may lie outside the sprite's range and is wrapped when drawing: with eight
  // directions, 10 % 8 = 2. The door is a sprite of its own and must be turned along with the
  // coach.
  coach->ferry_entry_dir = 10;
  coach->Draw();
  EXPECT_EQ(Sprite(*coach).direction, 2);
  EXPECT_EQ(dynamic_cast<FakeThingSprite*>(coach->door_sprite.get())->direction, 2);
}

}  // namespace
}  // namespace vux::object_test
