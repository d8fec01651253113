#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "objects_testsupport/objects_fixtures.h"
#include "scripting/script_runtime.h"
#include "scripting/script_types.h"

namespace vux::object {
namespace {

using object_test::SmallWorld;
using object_test::TheClock;

struct Posted {
  messages::Message message;
  float delay;  // -1 for an immediate post
};
std::vector<Posted>& PostLog() {
  static std::vector<Posted> log;
  return log;
}

// Records every post without swallowing it.
class PostRecorder {
 public:
  PostRecorder() {
    PostLog().clear();
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      PostLog().push_back({m, -1.0f});
      return false;
    };
    messages::message_facade::g_postDelayedProbe = [](messages::Handler*, const messages::Message& m, float d) {
      PostLog().push_back({m, d});
      return false;
    };
  }
  ~PostRecorder() {
    messages::message_facade::g_postProbe = nullptr;
    messages::message_facade::g_postDelayedProbe = nullptr;
  }
  PostRecorder(const PostRecorder&) = delete;
  PostRecorder& operator=(const PostRecorder&) = delete;
  static int Count(std::int32_t type) {
    int n = 0;
    for (const Posted& p : PostLog()) n += p.message.type == type ? 1 : 0;
    return n;
  }
};

Mover* MoverAt(SmallWorld& w, float x, float y, unsigned char type = kShark) {
  auto* m = static_cast<Mover*>(w.Create("m", type));
  m->Teleport(x, y, 0.0f);
  return m;
}

bool Command(Mover& m, std::int32_t type, std::int32_t flags, std::int32_t data) {
  messages::Message msg{-2, static_cast<std::int32_t>(m.id), type, flags, data};
  return m.ReceiveMessage(&msg);
}

TEST(Mover, ConstructionDrawsOneRandomNumberForTheTopSpeed) {
  SmallWorld w;
  for (int i = 0; i < 50; ++i) {
    const std::uint64_t before = game::RandCalls();
    Mover m("m");
    EXPECT_EQ(game::RandCalls() - before, 1u);
    EXPECT_GE(m.max_velocity, 15.0f);
    EXPECT_LE(m.max_velocity, 54.0f);
  }
}

TEST(Mover, TicksRunWholeStepsAndKeepTheRest) {
  SmallWorld w;
  Mover* m = MoverAt(w, 500.0f, 500.0f);
  Command(*m, 15, 900, 900);
  w.Tick(0.02f);  // the sum must exceed 0.02: no step
  EXPECT_EQ(m->pos.x, 500.0f);
  EXPECT_FLOAT_EQ(m->last_time_remaining, 0.02f);
  m->last_time_remaining = 0.0f;
  w.Tick(0.05f);  // two steps, 0.01 left
  EXPECT_GT(m->pos.x, 500.0f);
  EXPECT_NEAR(m->last_time_remaining, 0.01f, 1e-6f);
  EXPECT_EQ(m->position[0], m->pos.x);
}

TEST(Mover, AWalkToWhereItStandsFinishesAtOnce) {
  SmallWorld w;
  PostRecorder posts;
  Mover* m = MoverAt(w, 500.0f, 500.0f);
  m->state = 1;
  EXPECT_TRUE(Command(*m, 5, 500, 500));
  EXPECT_EQ(m->path, nullptr);
  EXPECT_FALSE(m->moving);
  ASSERT_EQ(PostLog().size(), 1u);
  EXPECT_EQ(PostLog()[0].message.type, 22);
  EXPECT_EQ(PostLog()[0].message.extra, 1);
  EXPECT_FLOAT_EQ(PostLog()[0].delay, 0.01f);
}

TEST(Mover, ALandWalkWithinOneTileHasNoRouteAndWalksStraight) {
  SmallWorld w;
  PostRecorder posts;
  Mover* m = MoverAt(w, 500.0f, 500.0f);
  Command(*m, 5, 505, 505);
  EXPECT_EQ(m->path, nullptr);
  EXPECT_EQ(PostRecorder::Count(7), 1);
  EXPECT_TRUE(m->moving);
  for (int i = 0; i < 50 && m->moving; ++i) w.Tick(0.05f);
  EXPECT_FALSE(m->moving);
  EXPECT_NEAR(m->position[0], 505.0f, 1.5f);
  EXPECT_EQ(PostRecorder::Count(22), 1);
}

TEST(Mover, ALandWalkFollowsItsRouteAndEndsInTheGoalCell) {
  SmallWorld w;
  PostRecorder posts;
  Mover* m = MoverAt(w, 300.0f, 300.0f);
  Command(*m, 5, 1500, 1700);
  ASSERT_NE(m->path, nullptr);
  EXPECT_TRUE(m->waiting_for_arrival);
  for (int i = 0; i < 10000 && m->moving; ++i) w.Tick(0.05f);
  EXPECT_FALSE(m->moving);
  EXPECT_EQ(m->path, nullptr);
  EXPECT_NEAR(m->position[0], 1500.0f, 1.5f);
  EXPECT_NEAR(m->position[1], 1700.0f, 1.5f);
  EXPECT_EQ(PostRecorder::Count(25), 1);  // near the end of the route
  EXPECT_EQ(w.CellIds(300, 300).size(), 0u);
  EXPECT_EQ(w.CellIds(m->position[0], m->position[1]), (std::vector<std::int32_t>{static_cast<std::int32_t>(m->id)}));
}

TEST(Mover, ArrivingOnTheTargetItselfStaysFinite) {
  SmallWorld w;
  for (std::uint32_t behaviour : {2u, 4u}) {
    Mover* m = MoverAt(w, 640.0f, 640.0f);
    m->moving = 1;
    m->behaviour = behaviour;
    m->follow_object = static_cast<std::int32_t>(m->id);  // follows itself: target = own position
    m->destination[0] = m->destination[1] = 640.0f;
    w.Tick(0.05f);
    EXPECT_TRUE(std::isfinite(m->velocity.x) && std::isfinite(m->velocity.y)) << behaviour;
    EXPECT_EQ(m->position[0], 640.0f) << behaviour;
  }
}

TEST(Mover, FollowingStopsWhenTheLeaderIsGone) {
  SmallWorld w;
  PostRecorder posts;
  Mover* leader = MoverAt(w, 800.0f, 800.0f);
  Mover* m = MoverAt(w, 790.0f, 800.0f);
  leader->moving = 1;
  Command(*m, 26, 30, static_cast<std::int32_t>(leader->id));
  EXPECT_TRUE(m->following);
  w.Tick(0.05f);
  EXPECT_EQ(PostRecorder::Count(27), 1);  // within the follow distance
  EXPECT_TRUE(m->moving);
  // Without its leader the follower heads for the origin and stops there.
  w.manager->DeleteObject(leader->id);
  for (int i = 0; i < 5000 && m->moving; ++i) w.Tick(0.05f);
  EXPECT_FALSE(m->following);
  EXPECT_EQ(m->follow_object, -1);
  EXPECT_EQ(PostRecorder::Count(22), 1);
}

TEST(Mover, FollowingFromInsideABuildingMovesTheIdToTheServeCell) {
  SmallWorld w;
  Base* hut = w.Create("hut", kBuilding);
  const float hut_at[3] = {2000.0f, 2000.0f, 0.0f};
  hut->SetPosition(hut_at);
  ObjectServices s = Services();
  s.building_point = [](const Base&, bool, float out[3]) {
    out[0] = 2200.0f;
    out[1] = 2300.0f;
    return true;
  };
  SetObjectServices(s);
  Mover* leader = MoverAt(w, 3000.0f, 3000.0f);
  Mover* m = MoverAt(w, 2000.0f, 2000.0f);
  m->inside_building = 1;
  m->destination_object = static_cast<std::int32_t>(hut->id);
  Command(*m, 26, 10, static_cast<std::int32_t>(leader->id));
  const auto id = static_cast<std::int32_t>(m->id);
  EXPECT_EQ(w.CellIds(2000, 2000), (std::vector<std::int32_t>{static_cast<std::int32_t>(hut->id)}));
  EXPECT_EQ(w.CellIds(2200, 2300), (std::vector<std::int32_t>{id}));
  EXPECT_FALSE(m->inside_building);
}

TEST(Mover, PathWalksWithoutPavementReportNoRoute) {
  SmallWorld w;
  PostRecorder posts;
  Mover* m = MoverAt(w, 500.0f, 500.0f);
  Command(*m, 8, 2000, 2000);  // plain land, no pavement anywhere
  EXPECT_EQ(m->path, nullptr);
  EXPECT_FALSE(m->moving);
  EXPECT_EQ(PostRecorder::Count(17), 1);
  // A pavement strip between two near tiles is walked straight.
  PostLog().clear();
  Mover* n = MoverAt(w, 1000.0f, 1000.0f);
  w.grid->GetCellAtWorldPoint(1000.0f, 1000.0f).flags |= map::cell::kPath;
  Command(*n, 8, 1010, 1010);
  EXPECT_TRUE(n->moving);
  EXPECT_EQ(PostRecorder::Count(17), 0);
}

TEST(Mover, StopResumeAndFaceTheSender) {
  SmallWorld w;
  Mover* m = MoverAt(w, 500.0f, 500.0f);
  Mover* other = MoverAt(w, 700.0f, 500.0f);
  auto sprite = std::make_unique<object_test::FakeSprite>();
  auto* raw = sprite.get();
  m->sprite = std::move(sprite);
  Command(*m, 15, 900, 900);
  m->following = 1;
  Command(*m, 21, 0, 0);
  EXPECT_FALSE(m->moving);
  EXPECT_FALSE(m->following);
  Command(*m, 24, 0, 0);
  EXPECT_TRUE(m->moving);
  messages::Message face{static_cast<std::int32_t>(other->id), static_cast<std::int32_t>(m->id), 29};
  EXPECT_TRUE(m->ReceiveMessage(&face));
  EXPECT_FALSE(m->moving);
  EXPECT_EQ(raw->faced_x, 700.0f);
  messages::Message unknown{0, 0, 77};
  EXPECT_FALSE(m->ReceiveMessage(&unknown));
}

TEST(Mover, WalkPointsOfABuildingAreWalkedBackwardAndEndWithArrival) {
  SmallWorld w;
  PostRecorder posts;
  Base* hut = w.Create("hut", kBuilding);
  ObjectServices s = Services();
  s.walk_point_count = [](const Base&) { return 3; };
  s.walk_point = [](const Base&, std::int32_t i, float out[2]) {
    out[0] = 600.0f + 40.0f * static_cast<float>(i);
    out[1] = 600.0f;
    return true;
  };
  SetObjectServices(s);
  Mover* m = MoverAt(w, 600.0f, 600.0f);
  Command(*m, 28, 1, static_cast<std::int32_t>(hut->id));
  EXPECT_EQ(m->current_walk_point, 2);
  for (int i = 0; i < 2000 && m->moving; ++i) w.Tick(0.05f);
  EXPECT_FALSE(m->walk_in_building);
  EXPECT_NEAR(m->position[0], 600.0f, 1.5f);
  EXPECT_EQ(PostRecorder::Count(22), 1);
  // No building: arrival at once.
  PostLog().clear();
  Command(*m, 28, 0, 9999);
  EXPECT_EQ(m->walk_points, 0u);
  EXPECT_EQ(PostRecorder::Count(22), 1);
}

TEST(Mover, BeachEndpointsAreOpenedForTheSearchAndClosedAfter) {
  SmallWorld w;
  // A beach strip (flag beach, no free land) around the start.
  for (std::uint32_t c = 8; c <= 12; ++c)
    for (std::uint32_t r = 8; r <= 12; ++r) w.grid->CellAt(c, r).flags = map::cell::kBeach | map::cell::kBeachTerrain;
  const map::WorldPoint start = w.grid->TileToWorldCenter(10, 10);
  Mover* m = MoverAt(w, start.x, start.y);
  Command(*m, 5, 2000, 2500);
  EXPECT_NE(m->path, nullptr);
  for (std::uint32_t c = 8; c <= 12; ++c)
    for (std::uint32_t r = 8; r <= 12; ++r)
      EXPECT_EQ(w.grid->CellAt(c, r).flags, map::cell::kBeach | map::cell::kBeachTerrain) << c << "," << r;
}

TEST(Mover, PositionsAreClampedBeforeTheyReachTheGrid) {
  SmallWorld w;
  Mover* m = MoverAt(w, 10.0f, 10.0f);
  m->moving = 1;
  m->behaviour = 99;  // keeps its force: a pure drift
  m->velocity = {-3000.0f, 0.0f};
  m->max_velocity = 5000.0f;
  m->pos.y = NAN;
  w.Tick(0.03f);
  EXPECT_EQ(m->position[0], 0.0f);
  EXPECT_EQ(m->position[1], 0.0f);
}

// 100 movers wandering and walking over the land for 1,000 ticks. The digest
// of every position's bits is fixed: any build type, compiler or machine
// must reproduce it exactly. VUX_MOVER_DUMP=<file> writes the positions.
TEST(Mover, AThousandTicksOfAHundredMoversRepeatBitForBit) {
  SmallWorld w;
  std::vector<Mover*> movers;
  for (int i = 0; i < 100; ++i) {
    Mover* m = MoverAt(w, 1000.0f + 20.0f * static_cast<float>(i % 10), 1000.0f + 20.0f * static_cast<float>(i / 10),
                       static_cast<unsigned char>(i % 2 == 0 ? kShark : kLifeguard));
    movers.push_back(m);
    if (i % 3 == 0) {
      m->moving = 1;
      m->behaviour = 3;  // wander: random draws every step
    } else {
      Command(*m, 5, 400 + 30 * (i % 40), 600 + 25 * (i % 50));
    }
  }
  std::uint64_t digest = 1469598103934665603ull;
  const auto mix = [&digest](float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    digest = (digest ^ bits) * 1099511628211ull;
  };
  for (int tick = 0; tick < 1000; ++tick) {
    w.Tick(0.033f);
    if (tick % 250 == 249) {
      for (int i = 1; i < 100; i += 7) Command(*movers[static_cast<std::size_t>(i)], 5, 1800 - 10 * i, 900 + 9 * i);
    }
  }
  FILE* dump = nullptr;
  if (const char* path = std::getenv("VUX_MOVER_DUMP")) dump = std::fopen(path, "w");
  for (const Mover* m : movers) {
    mix(m->position[0]);
    mix(m->position[1]);
    mix(m->position[2]);
    if (dump) std::fprintf(dump, "%u %a %a %a\n", m->id, m->position[0], m->position[1], m->position[2]);
  }
  if (dump) std::fclose(dump);
  EXPECT_EQ(digest, 0x847691a6cd423251ull) << std::hex << digest;
}

// ---- Routes given by hand: the steps of Target, Arrive and Half-time ----

// Tile (c, r) of the 64-unit grid aims walkers at (32c, 64r + 32 if c is odd).
float PointX(int c) { return 32.0f * static_cast<float>(c); }
float PointY(int c, int r) { return 64.0f * static_cast<float>(r) + ((c & 1) != 0 ? 32.0f : 0.0f); }

// A mover standing on the point of the cursor's tile of a route of `tiles`,
// so that the next step arrives there and moves the cursor on.
Mover* OnRoute(SmallWorld& w, const std::vector<std::pair<std::int32_t, std::int32_t>>& tiles, std::int32_t position,
               bool reverse = false, std::int32_t mode = path::kLand) {
  const auto [c, r] = tiles[static_cast<std::size_t>(position)];
  Mover* m = MoverAt(w, PointX(c), PointY(c, r));
  auto route = std::make_shared<path::Route>();
  route->tiles = tiles;
  route->mode = mode;
  route->goal_column = tiles.back().first;
  route->goal_row = tiles.back().second;
  m->path = new path::RouteCursor{route, static_cast<std::uint8_t>(reverse ? 1 : 0), position};
  m->moving = 1;
  m->destination[0] = PointX(tiles.back().first);
  m->destination[1] = PointY(tiles.back().first, tiles.back().second);
  return m;
}

const Posted* FirstPost(std::int32_t type) {
  for (const Posted& p : PostLog())
    if (p.message.type == type) return &p;
  return nullptr;
}

// A vehicle turning on its route announces each new eighth of a turn (message
// 18, delayed 0.01, moving cleared): 0 faces -y, 2 +x, 4 +y, 6 -x; the angle
// from -y in eighths of pi, truncated, is rounded up to even and halved.
TEST(Mover, VehiclesAnnounceTheirTurnsInEighths) {
  const struct {
    std::int32_t c, r;  // the next tile, seen from tile (40, 40)
    std::int32_t direction;
  } cases[] = {
      {40, 38, 0},  // straight up -y
      {42, 37, 0},  // 18.4 degrees: below the first boundary
      {42, 38, 1},  // 26.6 degrees: rounded up to the first eighth
      {44, 39, 1},  // 63.4 degrees
      {46, 39, 2},  // 71.6 degrees: rounded up to +x
      {44, 40, 2},  // +x
      {40, 42, 4},  // +y
      {36, 40, 6},  // -x
      {38, 38, 7},  // up and left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << c.c << "," << c.r);
    SmallWorld w;
    PostRecorder posts;
    Mover* m = OnRoute(w, {{40, 40}, {c.c, c.r}, {60, 60}}, 0);
    m->vehicle_path = 1;
    m->turn_type = 1;
    m->last_dir = -1;
    w.Tick(0.03f);
    EXPECT_EQ(m->last_dir, c.direction);
    EXPECT_FALSE(m->moving);
    const Posted* turn = FirstPost(18);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->message.flags, c.direction);
    EXPECT_FLOAT_EQ(turn->delay, 0.01f);
  }
  // The same direction again: no message, and the vehicle keeps moving.
  SmallWorld w;
  PostRecorder posts;
  Mover* m = OnRoute(w, {{40, 40}, {44, 40}, {60, 60}}, 0);
  m->vehicle_path = 1;
  m->turn_type = 1;
  m->last_dir = 2;
  w.Tick(0.03f);
  EXPECT_TRUE(m->moving);
  EXPECT_EQ(FirstPost(18), nullptr);
  // Turning messages belong to turn type 1 alone.
  Mover* n = OnRoute(w, {{20, 20}, {24, 20}, {30, 30}}, 0);
  n->vehicle_path = 1;
  n->last_dir = 0;
  w.Tick(0.03f);
  EXPECT_EQ(n->last_dir, 0);
  EXPECT_EQ(FirstPost(18), nullptr);
}

// Message 25 comes when the cursor reaches the last-but-one tile going
// forward, or tile 0 going backward; the position offset is dropped then.
TEST(Mover, NearTheRouteEndInEitherDirection) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> tiles = {{40, 40}, {42, 40}, {44, 40}, {46, 40}};
  const struct {
    bool reverse;
    std::int32_t position;  // where the cursor stands
    bool near_end;
  } cases[] = {
      {false, 1, true}, {false, 0, false}, {false, 2, false}, {true, 1, true}, {true, 2, false}, {true, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.reverse ? "reverse" : "forward") << " from " << c.position);
    SmallWorld w;
    PostRecorder posts;
    Mover* m = OnRoute(w, tiles, c.position, c.reverse);
    m->Teleport(m->position[0] + 15.0f, m->position[1], 0.0f);  // where offset 1 aims
    m->state = 6;
    m->position_offset = 1;
    m->entered_sea = 1;
    w.Tick(0.03f);
    ASSERT_NE(m->path, nullptr);
    EXPECT_EQ(m->path->position, c.position + (c.reverse ? -1 : 1));
    const Posted* near = FirstPost(25);
    EXPECT_EQ(near != nullptr, c.near_end);
    EXPECT_EQ(m->position_offset, c.near_end ? 0u : 1u);
    if (near != nullptr) {
      EXPECT_EQ(near->message.extra, 6);
      EXPECT_FLOAT_EQ(near->delay, 0.01f);
    }
  }
}

// The first shallow tile of a route (not a building) tells the mover once
// that it enters the sea: message 23 with its position and state.
TEST(Mover, EnteringShallowWaterIsToldOnce) {
  const struct {
    std::uint32_t flags;  // of the next tile
    bool already;         // entered_sea before
    bool told;
  } cases[] = {
      {map::cell::kFreeShallow, false, true},
      {map::cell::kFreeShallow | map::cell::kFreeLand, false, true},
      {map::cell::kFreeShallow | map::cell::kBuilding, false, false},
      {map::cell::kFreeDeep, false, false},
      {map::cell::kFreeShallow, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << (c.already ? " already" : ""));
    SmallWorld w;
    PostRecorder posts;
    Mover* m = OnRoute(w, {{40, 40}, {42, 40}, {44, 40}, {46, 40}, {48, 40}}, 0);
    w.grid->CellAt(42, 40).flags = c.flags;
    m->entered_sea = c.already ? 1 : 0;
    m->state = 4;
    w.Tick(0.03f);
    const Posted* sea = FirstPost(23);
    EXPECT_EQ(sea != nullptr, c.told);
    EXPECT_EQ(m->entered_sea, c.told || c.already ? 1 : 0);
    if (sea != nullptr) {
      EXPECT_EQ(sea->message.flags, static_cast<std::int32_t>(m->position[0]));
      EXPECT_EQ(sea->message.data, static_cast<std::int32_t>(m->position[1]));
      EXPECT_EQ(sea->message.extra, 4);
      EXPECT_FLOAT_EQ(sea->delay, 0.01f);
    }
  }
}

// A blocked tile ahead drops the route and posts the move of the route's own
// kind to the same destination (land-or-blocked routes walk on); a vehicle
// meeting a building tile drives there again after 3 seconds. A destination
// past the int range (scripts and messages set any float) is posted as 0.
TEST(Mover, ABlockedRouteIsPlannedAgainByItsKind) {
  const struct {
    std::int32_t mode;
    std::uint32_t flags;  // of the next tile
    bool vehicle;
    std::int32_t replan;  // 0: none
    float delay;          // -1: posted at once
    float to[2] = {1234.7f, 2345.2f};
    std::int32_t posted[2] = {1234, 2345};
  } cases[] = {
      {path::kPavement, map::cell::kBlocked | map::cell::kFreeLand, false, 8, -1.0f},
      {path::kLand, map::cell::kBlocked | map::cell::kFreeLand, false, 5, -1.0f},
      {path::kShallowOrLand, map::cell::kBuilding, false, 10, -1.0f},
      {path::kSea, map::cell::kBlocked, false, 11, -1.0f},
      {path::kLandOrBlocked, map::cell::kBlocked, false, 0, 0.0f},
      {path::kLand, map::cell::kBuilding | map::cell::kFreeLand, false, 0, 0.0f},
      {path::kLand, map::cell::kBuilding | map::cell::kFreeLand, true, 10, 3.0f},
      {path::kLand, map::cell::kBlocked | map::cell::kFreeLand, true, 0, 0.0f},
      {path::kLand, map::cell::kBlocked | map::cell::kFreeLand, false, 5, -1.0f, {3.75e9f, -2.2e9f}, {0, 0}},
      {path::kLand, map::cell::kBuilding | map::cell::kFreeLand, true, 10, 3.0f, {NAN, -7.9f}, {0, -7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flags " << std::hex << c.flags
                                    << (c.vehicle ? " vehicle" : ""));
    SmallWorld w;
    PostRecorder posts;
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      PostLog().push_back({m, -1.0f});
      return true;  // recorded, not run: the re-planned move is not the subject here
    };
    Mover* m = OnRoute(w, {{40, 40}, {42, 40}, {44, 40}, {46, 40}}, 1, false, c.mode);
    m->Teleport(PointX(40) + 10.0f, PointY(40, 40) + 10.0f, 0.0f);  // on free land, short of the next tile
    w.grid->CellAt(42, 40).flags = c.flags;
    m->vehicle_path = c.vehicle ? 1 : 0;
    m->destination[0] = c.to[0];
    m->destination[1] = c.to[1];
    w.Tick(0.03f);
    const Posted* replan = c.replan != 0 ? FirstPost(c.replan) : nullptr;
    if (c.replan == 0) {
      for (std::int32_t type : {5, 8, 10, 11}) EXPECT_EQ(FirstPost(type), nullptr) << type;
      EXPECT_NE(m->path, nullptr);
      continue;
    }
    ASSERT_NE(replan, nullptr);
    EXPECT_EQ(m->path, nullptr);
    EXPECT_EQ(replan->message.flags, c.posted[0]);
    EXPECT_EQ(replan->message.data, c.posted[1]);
    EXPECT_EQ(replan->message.sender, static_cast<std::int32_t>(m->id));
    EXPECT_EQ(replan->message.receiver, static_cast<std::int32_t>(m->id));
    EXPECT_FLOAT_EQ(replan->delay, c.delay);
  }
}

// Message 20 once the time left to the route's goal (distance over speed)
// falls below the vehicle's half time; only for turn type 0 vehicle routes.
TEST(Mover, HalfTimeIsToldOnceOnVehicleRoutes) {
  const struct {
    float half_time;
    std::uint8_t vehicle;
    std::uint32_t turn_type;
    bool told;
  } cases[] = {
      {1e9f, 1, 0, true}, {1.0f, 1, 0, false}, {1e9f, 0, 0, false}, {1e9f, 1, 1, false}, {0.0f, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.half_time << " vehicle " << int{c.vehicle} << " turn " << c.turn_type);
    SmallWorld w;
    PostRecorder posts;
    Mover* m = OnRoute(w, {{40, 40}, {42, 40}, {44, 40}, {100, 40}}, 0);
    m->vehicle_path = c.vehicle;
    m->turn_type = c.turn_type;
    m->last_dir = 2;
    m->anim_half_time = c.half_time;
    m->velocity = {10.0f, 0.0f};
    w.Tick(0.03f);
    EXPECT_EQ(PostRecorder::Count(20), c.told ? 1 : 0);
    if (c.told && FirstPost(20) != nullptr) {
      EXPECT_EQ(m->anim_half_time, 0.0f);
      EXPECT_EQ(FirstPost(20)->delay, -1.0f);
      w.Tick(0.03f);
      EXPECT_EQ(PostRecorder::Count(20), 1);
    }
  }
}

// The steps of one update repeat the last target until something else runs.
// A message posted at once runs its receiver inside the step, and what the
// receiver changes (here through the post hook) counts from the next step of
// the same update: a building put on a vehicle's next tile after its half-time
// message, a leader moved after its follower reached the follow distance.
Mover* g_moved_leader = nullptr;

TEST(Mover, WhatAnImmediateMessageChangesCountsFromTheNextStep) {
  {
    SmallWorld w;
    PostRecorder posts;
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      PostLog().push_back({m, -1.0f});
      if (m.type == 20) game::GetContext().map_grid->CellAt(42, 40).flags = map::cell::kBuilding;
      return true;
    };
    Mover* m = OnRoute(w, {{40, 40}, {42, 40}, {44, 40}, {100, 40}}, 1);
    m->Teleport(PointX(40) + 10.0f, PointY(40, 40) + 10.0f, 0.0f);
    m->vehicle_path = 1;
    m->anim_half_time = 1e9f;
    w.Tick(0.05f);  // two steps: the first tells the half time
    EXPECT_EQ(PostRecorder::Count(20), 1);
    EXPECT_EQ(m->path, nullptr);
    const Posted* drive = FirstPost(10);
    EXPECT_NE(drive, nullptr);
    EXPECT_FLOAT_EQ(drive != nullptr ? drive->delay : 0.0f, 3.0f);
  }
  {
    SmallWorld w;
    PostRecorder posts;
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      PostLog().push_back({m, -1.0f});
      if (m.type == 27) g_moved_leader->Teleport(830.0f, 810.0f, 0.0f);
      return true;
    };
    Mover* leader = MoverAt(w, 800.0f, 800.0f);
    leader->moving = 1;
    leader->max_velocity = 0.0f;  // stays where it is put
    leader->destination[0] = leader->destination[1] = 800.0f;
    g_moved_leader = leader;
    Mover* m = MoverAt(w, 790.0f, 800.0f);
    Command(*m, 26, 30, static_cast<std::int32_t>(leader->id));
    EXPECT_EQ(m->path, nullptr);
    w.Tick(0.05f);  // two steps: the first reaches the follow distance
    EXPECT_EQ(PostRecorder::Count(27), 1);
    EXPECT_EQ(m->target.x, 830.0f);
    EXPECT_EQ(m->target.y, 810.0f);
    g_moved_leader = nullptr;
  }
}

// ---- The movement commands 10 to 14 and 16 ----

// A sea of free deep water in columns 60 to 100, land elsewhere.
void AddSea(SmallWorld& w) {
  for (std::uint32_t c = 60; c <= 100; ++c)
    for (std::uint32_t r = 0; r < 128; ++r) w.grid->CellAt(c, r).flags = map::cell::kFreeDeep;
}

TEST(Mover, MovementCommandsPrepareTheirMoves) {
  const struct {
    const char* what;
    std::int32_t type;
    float x, y;                  // where the mover stands
    std::int32_t flags, data;    // data -1: the target object's id
    bool answer;
    bool route;
    std::uint32_t behaviour;
    bool waits;
    int position_offset;  // -1: random (1 or 2)
  } cases[] = {
      {"drive over land", 10, 500, 500, 1500, 1700, false, true, 2, true, 0},
      {"drive to where it stands", 10, 500, 500, 500, 500, true, false, 1, false, 0},
      {"swim through the sea", 11, 2100, 2000, 2900, 4000, false, true, 1, true, 0},
      {"swim over land has no route", 11, 500, 500, 1500, 1700, false, false, 1, true, 0},
      {"walk across blocked tiles", 13, 500, 500, 1500, 1700, true, true, 1, true, 0},
      {"walk across blocked tiles to an object", 14, 500, 500, 0, -1, true, true, 1, true, -1},
      {"go straight to an object", 16, 500, 500, 0, -1, true, false, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmallWorld w;
    AddSea(w);
    PostRecorder posts;
    Base* target = MoverAt(w, 1500.0f, 1700.0f);
    Mover* m = MoverAt(w, c.x, c.y);
    const std::int32_t data = c.data == -1 ? static_cast<std::int32_t>(target->id) : c.data;
    TheClock().game_time = 7.5f;
    EXPECT_EQ(Command(*m, c.type, c.flags, data), c.answer);
    EXPECT_EQ(m->path != nullptr, c.route);
    EXPECT_EQ(m->behaviour, c.behaviour);
    EXPECT_EQ(m->waiting_for_arrival, c.waits ? 1 : 0);
    EXPECT_EQ(m->message_received, c.waits ? 7.5f : 0.0f);
    if (c.position_offset == -1) {
      EXPECT_TRUE(m->position_offset == 1 || m->position_offset == 2) << m->position_offset;
    } else {
      EXPECT_EQ(m->position_offset, static_cast<std::uint32_t>(c.position_offset));
    }
    EXPECT_EQ(FirstPost(7), nullptr);  // only land walks report no route
    if (c.data == -1) {
      EXPECT_EQ(m->destination_object, data);
      EXPECT_EQ(m->destination[0], 1500.0f);
      EXPECT_EQ(m->destination[1], 1700.0f);
      EXPECT_TRUE(m->moving);
    }
    const bool stands = c.x == static_cast<float>(c.flags) && c.y == static_cast<float>(c.data);
    EXPECT_EQ(m->moving != 0, !stands);
    EXPECT_EQ(FirstPost(22) != nullptr, stands);
  }
}

// Sailing with turning faces the first leg at once: the sprite gets the unit
// vector toward the first route tile's point, and that vector's eighth of a
// turn becomes the last direction; Update no longer turns the sprite.
TEST(Mover, SailingFacesItsFirstLeg) {
  SmallWorld w;
  AddSea(w);
  Mover* m = MoverAt(w, 2100.0f, 2000.0f);
  auto sprite = std::make_unique<object_test::FakeSprite>();
  auto* raw = sprite.get();
  m->sprite = std::move(sprite);
  m->position_offset = 2;
  EXPECT_FALSE(Command(*m, 12, 3000, 2000));
  ASSERT_NE(m->path, nullptr);
  EXPECT_EQ(m->control_direction, 0);
  EXPECT_EQ(m->vehicle_path, 1);
  EXPECT_EQ(m->turn_type, 1u);
  EXPECT_EQ(m->position_offset, 0u);
  EXPECT_EQ(m->behaviour, 1u);
  EXPECT_TRUE(m->waiting_for_arrival);
  const auto [tx, ty] = m->path->route->tiles[static_cast<std::size_t>(m->path->position)];
  const float px = 32.0f * static_cast<float>(tx);
  const float py = 64.0f * static_cast<float>(ty) - ((tx & 1) == 0 ? 32.0f : 0.0f);
  const float dx = px - 2100.0f, dy = py - 2000.0f;
  const float length = std::sqrt(dx * dx + dy * dy);
  ASSERT_GT(length, 0.0f);
  // FaceVector's length is approximate; its direction is the point's.
  const float vx = raw->last_vector[0], vy = raw->last_vector[1];
  EXPECT_NEAR(vx * dy / length - vy * dx / length, 0.0f, 1e-4f);
  EXPECT_NEAR(vx * dx / length + vy * dy / length, 1.0f, 0.03f);
  float angle = std::acos(-dy / length);  // from -y, clockwise
  if (dx < 0) angle = 6.2831855f - angle;
  EXPECT_EQ(m->last_dir, (static_cast<int>(angle / 0.39269909f) + 1) / 2 % 8);
  raw->last_vector[0] = raw->last_vector[1] = 9.0f;
  w.Tick(0.05f);
  EXPECT_EQ(raw->last_vector[0], 9.0f);  // control_direction is off

  // Without a sea route: no vehicle route, done at once.
  Mover* ashore = MoverAt(w, 500.0f, 500.0f);
  EXPECT_TRUE(Command(*ashore, 12, 900, 900));
  EXPECT_EQ(ashore->path, nullptr);
  EXPECT_EQ(ashore->vehicle_path, 0);
}

// The movement values: the destination's facing, moving, the destination
// object (read and written by tag) and its entrance point.
TEST(Mover, MovementValues) {
  SmallWorld w;
  Base* hut = w.Create("hut", kBuilding);
  const float hut_at[3] = {2000.0f, 2000.0f, 0.0f};
  hut->SetPosition(hut_at);
  Mover* m = MoverAt(w, 500.0f, 500.0f);
  Mover* other = MoverAt(w, 600.0f, 600.0f);
  auto sprite = std::make_unique<object_test::FakeSprite>();
  sprite->direction = 5;
  other->sprite = std::move(sprite);
  ObjectServices s = Services();
  s.building_point = [](const Base&, bool serve, float out[3]) {
    out[0] = serve ? 2200.9f : 1.0f;
    out[1] = serve ? 2300.9f : 1.0f;
    return true;
  };
  SetObjectServices(s);
  const auto value = [&](int id, long operand = 0) {
    script::ScriptValue v{-1, 0};
    m->GetValue(&v, id, operand);
    return std::make_pair(v.type, v.payload);
  };
  const auto other_id = static_cast<std::uint32_t>(other->id);
  m->destination_object = static_cast<std::int32_t>(other->id);
  EXPECT_EQ(value(84), std::make_pair(2, 5u));
  EXPECT_EQ(value(240), std::make_pair(2, other_id));
  EXPECT_EQ(value(241, 0x1234567890L), std::make_pair(241, 0x34567890u));  // no building: the operand
  EXPECT_EQ(value(242, 7), std::make_pair(242, 7u));
  m->moving = 1;
  EXPECT_EQ(value(239), std::make_pair(0, 1u));
  m->moving = 0;
  EXPECT_EQ(value(239), std::make_pair(0, 0u));
  m->destination_object = static_cast<std::int32_t>(hut->id);
  EXPECT_EQ(value(84), std::make_pair(2, 0u));  // a building without a sprite
  EXPECT_EQ(value(241), std::make_pair(2, 2200u));  // no entrance point: the serve position
  EXPECT_EQ(value(242), std::make_pair(2, 2300u));
  s.building_entrance = [](const Base&, float out[2]) {
    out[0] = -3.7f;
    out[1] = 44.2f;
    return true;
  };
  SetObjectServices(s);
  EXPECT_EQ(value(241), std::make_pair(2, static_cast<std::uint32_t>(-3)));
  EXPECT_EQ(value(242), std::make_pair(2, 44u));
  m->destination_object = -1;
  EXPECT_EQ(value(84), std::make_pair(2, 0u));
  EXPECT_EQ(value(240), std::make_pair(2, 0xFFFFFFFFu));

  const struct {
    int tag;
    int payload;
    std::int32_t stored;
  } writes[] = {
      {2, 77, 77}, {2, -1, -1}, {3, static_cast<int>(script::FloatPayload(12.9f)), 12}, {0, 0x1FF, 0xFF}, {1, 77, 0},
  };
  for (const auto& c : writes) {
    m->destination_object = 5;
    m->SetValue(240, 0, c.tag, c.payload);
    EXPECT_EQ(m->destination_object, c.stored) << "tag " << c.tag;
  }
}

}  // namespace
}  // namespace vux::object
