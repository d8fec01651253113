/*
 * Checks how the shark wanders, alerts and hunts, and how its two call drivers behave. Most tests
 * place one shark in a test world, call its numbered script functions directly and read the
 * messages it posted to itself or to guests. Function 4 is the shark's decision: it hunts a
 * swimmer in reach, or wanders to the next quarter of its bounds. The quarter is kept in
 * action_state and the hunted guest in victim, so the tests set or read those fields between
 * calls.
 */
#include "objects/shark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/context.h"
#include "objects_testsupport/things_fixtures.h"
#include "testsupport/call_counts.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::object_test {
namespace {

using object::Shark;


class SharkTest : public ::testing::Test {
 protected:
  SharkTest() {
    // Tile 60, 60 leaves room for the tests to put guests several columns further along the same
    // row.
    const map::WorldPoint p = world.grid->TileToWorldPoint(60, 60, 4);
    kX = p.x;
    kY = p.y;
    shark = world.Place<Shark>("Shark", object::kShark, kX, kY);
  }
  static std::int32_t Id(const object::Base* o) { return static_cast<std::int32_t>(o->id); }
  // Collects the type 11 moves the shark has posted to itself. In these messages flags carries the
  // target x and data the target y.
  std::vector<messages::Message> MovesOf() {
    std::vector<messages::Message> out;
    for (const Posted& p : world.To(Id(shark)))
      if (p.message.type == 11) out.push_back(p.message);
    return out;
  }
  ThingWorld world;
  float kX = 0.0f, kY = 0.0f;
  Shark* shark = nullptr;
};

// A rectangle this thin offers no target, so the call posts no move and also leaves the quarter
// where it was. The next decision after the bounds grow therefore starts at the same quarter.
TEST_F(SharkTest, ANarrowRectangleNeverGetsAWanderTarget) {
  shark->SetBounds(100, 100, 101, 900);  // 2 units wide
  Day().posted.clear();
  for (int i = 0; i < 5; ++i) shark->CallFunction(4);
  EXPECT_TRUE(MovesOf().empty());
  EXPECT_EQ(shark->action_state, 0);
}

// The middle of the bounds is x 1200 and y 2400. Quarters 0 to 3 go low/low, high x, high/high,
// high y, a loop round the rectangle, and (3 + 1) % 4 = 0 starts it again.
TEST_F(SharkTest, TheQuartersAreVisitedInTurnAndTheLastWraps) {
  struct Case {
    std::int32_t q;
    bool high_x, high_y;
  };
  for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}, Case{3, false, true}}) {
    shark->SetBounds(1000, 2000, 1400, 2800);
    shark->action_state = c.q;
    Day().posted.clear();
    shark->CallFunction(4);
    const auto moves = MovesOf();
    ASSERT_EQ(moves.size(), 1u) << c.q;
    EXPECT_EQ(moves[0].flags >= 1200, c.high_x) << c.q;
    EXPECT_EQ(moves[0].data >= 2400, c.high_y) << c.q;
    EXPECT_EQ(shark->action_state, (c.q + 1) % 4);
  }
}

TEST_F(SharkTest, AHugeRectangleDoesNotOverflow) {
  // The sides are about twice as long as the largest 32-bit int, so a width worked out in 32 bits
  // would overflow. A target must still come out of it.
  shark->SetBounds(-2147483647, -2147483647, 2147483647, 2147483647);
  Day().posted.clear();
  shark->CallFunction(4);
  EXPECT_EQ(MovesOf().size(), 1u);
}

// Function 179 sends type 84 to guests in state 22 within five tiles. The guest three columns away
// gets it, the one two columns away is in state 7 and is skipped, and the one six columns away is
// too far.
TEST_F(SharkTest, AlertWarnsOnlySwimmersWithinFiveTiles) {
  const map::Tile t = world.grid->WorldPointToTile(kX, kY);
  auto at = [&](std::uint32_t dc, unsigned state) {
    const map::WorldPoint p = world.grid->TileToWorldPoint(t.column + dc, t.row, 4);
    return world.Guest(p.x, p.y, state);
  };
  object::Base* swimmer = at(3, 22);
  object::Base* walker = at(2, 7);
  object::Base* far = at(6, 22);
  Day().posted.clear();
  shark->CallFunction(179);
  EXPECT_EQ(world.To(Id(swimmer)).size(), 1u);
  EXPECT_EQ(world.To(Id(swimmer))[0].message.type, 84);
  EXPECT_TRUE(world.To(Id(walker)).empty());
  EXPECT_TRUE(world.To(Id(far)).empty());
}

TEST_F(SharkTest, HuntsASwimmerAndReleasesItOnTheNextDecision) {
  const map::Tile t = world.grid->WorldPointToTile(kX, kY);
  const map::WorldPoint p = world.grid->TileToWorldPoint(t.column + 1, t.row, 4);
  object::Base* swimmer = world.Guest(p.x, p.y, 22);
  // Bounds too small to wander in, so what the decision does here can come only from the hunt.
  shark->SetBounds(0, 0, 1, 1);
  shark->CallFunction(4);
  EXPECT_EQ(shark->victim, Id(swimmer));
  EXPECT_EQ(swimmer->state, 54u);
  script::ScriptValue v;
  // Value 246 is the victim's x cut to a whole number, read while the hunt is on.
  shark->GetValue(&v, 246, 0);
  EXPECT_EQ(static_cast<std::int32_t>(v.payload), static_cast<std::int32_t>(swimmer->position[0]));
  // A second decision lets go of the victim, and victim returns to -1, which stands for none.
  shark->CallFunction(4);
  EXPECT_EQ(shark->victim, -1);
}

TEST_F(SharkTest, AGoneVictimAnswersZero) {
  shark->victim = 123456;
  for (int id : {246, 247, 248}) {
    // Starts at 99 so that the zero must be written by GetValue and cannot be left over from the
    // caller.
    script::ScriptValue v{script::kInteger, 99};
    shark->GetValue(&v, id, 0);
    EXPECT_EQ(v.payload, 0u) << id;
  }
}

TEST_F(SharkTest, UnknownFunctionsAreFatalAndUnknownTextsAreNot) {
  EXPECT_THROW(shark->CallFunction(5), FatalErrorSeen);
  char16_t out[8] = {u'x', 0};
  // Names are matched by case: the lower-case spelling is unknown and the buffer stays as it was.
  shark->GetVariableText("shark_guests_eaten", out);
  EXPECT_EQ(out[0], u'x');
  shark->guests_eaten = 3;
  shark->GetVariableText("SHARK_GUESTS_EATEN", out);
  EXPECT_EQ(std::u16string(out), u"3");
}

// ---- call drivers ----

TEST_F(SharkTest, TheValuesDriverReadsAndWritesAPrivateCopyHuntingTheFirstGuest) {
  // No guest has been placed yet, so the driver gives a failure line instead of reading values.
  EXPECT_EQ(testsupport::DriveLines("objects.shark-get-value", "1").front(),
            "autotest: FAILED shark values driver needs shark and guest");
  world.Guest(kX + 40.0f, kY);
  // Each field gets a value of its own, so one the driver changes and does not put back shows up
  // in the checks at the end.
  shark->action_state = 2;
  shark->guests_eaten = 4;
  shark->SetInitParam(9);
  shark->victim = -1;
  if (shark->sprite == nullptr) shark->sprite = std::make_unique<FakeThingSprite>("Shark");
  ThingWorld::SpriteOf(*shark)->direction = 5;
  const auto direction = [&] {
    const FakeThingSprite* sprite = ThingWorld::SpriteOf(*shark);
    return sprite != nullptr ? sprite->direction : -99;
  };
  const std::int32_t facing = direction();
  for (const char* count : {"1", "3"}) {
    // Six values, eleven reads each.
    EXPECT_EQ(testsupport::DriveLines("objects.shark-get-value", count).back(),
              std::string("autotest: call-drive objects.shark-get-value ") + count +
                  " calls-delta=" + std::to_string(66 * std::stoi(count)));
  }
  EXPECT_EQ(shark->action_state, 2);
  EXPECT_EQ(shark->guests_eaten, 4);
  EXPECT_EQ(shark->owner_value, 9);
  EXPECT_EQ(shark->victim, -1);
  EXPECT_EQ(direction(), facing);
}

// A map without a readable event area is a failure line, not the end of the
// game, and nothing is placed.
TEST_F(SharkTest, TheSpawnDriverReportsAnUnreadableEventArea) {
  EXPECT_EQ(testsupport::DriveLines("objects.shark-spawn", "2").front(),
            "autotest: FAILED call-drive objects.shark-spawn: needs gameplay");
  // A world whose map id names no map with an event area. It gets the driver past the gameplay
  // check, so the failure comes from reading the area.
  world::World w;
  std::strcpy(w.map_id, "NOWHERE");
  game::GetContext().world = &w;
  Day().posted.clear();
  const std::vector<std::string> lines = testsupport::DriveLines("objects.shark-spawn", "2");
  // Cleared before the assertions: w lives on this stack frame and a failed ASSERT returns at
  // once, which would leave the global context pointing at a dead object.
  game::GetContext().world = nullptr;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("autotest: FAILED call-drive objects.shark-spawn: ", 0), 0u) << lines[0];
  // The line must be longer than its fixed prefix, so a reason follows it. The wording of the
  // reason is left open.
  EXPECT_GT(lines[0].size(), std::strlen("autotest: FAILED call-drive objects.shark-spawn: "));
  EXPECT_TRUE(world.To(messages::kWorldReceiver).empty());
}

}  // namespace
}  // namespace vux::object_test
