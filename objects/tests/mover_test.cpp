#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects_fixtures.h"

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

}  // namespace
}  // namespace vux::object
