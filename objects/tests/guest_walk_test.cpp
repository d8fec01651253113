/*
 * Checks where a guest decides to go next: along paths, to a coach, a beach, a bin, a pool lane, a
 * slide, the sea or a dance floor. A test sets up a small world, writes flag words into grid cells
 * or places objects, then calls a Guest method directly. The outcome is read from the guest's own
 * fields or from the posted messages, which world.Of picks out by type number. Where a choice
 * depends on chance, a fixed random source is installed first. Input the game code cannot handle
 * surfaces as an InputStop exception, so a refused call can be expected like any other result.
 */
#include <gtest/gtest.h>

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

// These words replace a cell's flags whole when written, so a marked tile keeps none of its
// earlier bits.
constexpr std::uint32_t kPathWord = 0x80u;
constexpr std::uint32_t kPoolWord = 0x40000000u;

// A type of its own lets EXPECT_THROW tell a report of unhandled input from other runtime errors.
struct InputStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int Three() { return 3; }
int Zero() { return 0; }

class GuestWalkTest : public ::testing::Test {
 protected:
  // The world member is built before this body runs, so the services read here are those in force
  // after its setup. One entry is changed and the rest are written back as they were.
  GuestWalkTest() {
    fatal::ReportHandlers h;
    h.unhandled_input = [](const char* place, const char* value) {
      throw InputStop(std::string(place) + ": " + value);
    };
    fatal::SetReportHandlers(h);
    object::GuestServices s = object::GetGuestServices();
    s.vehicle_type = [](const object::Base&) { return std::int32_t{5}; };
    object::SetGuestServices(s);
  }
  // The random source and the report handlers outlive the fixture, so they are put back here;
  // otherwise a fixed draw or a throwing handler would leak into the next test.
  ~GuestWalkTest() override {
    game::SetGameRand(nullptr);
    fatal::SetReportHandlers({});
  }

  map::WorldPoint Centre(int tx, int ty) const {
    return world.grid->TileToWorldCenter(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
  }
  Guest* GuestAt(int tx, int ty) {
    const map::WorldPoint p = Centre(tx, ty);
    return world.AddGuest("tourist", p.x, p.y);
  }
  void Set(int tx, int ty, std::uint32_t word) { world.grid->CellAt(tx, ty).flags = word; }
  // Marks the line from (tx, ty) in direction `dir`, `n` tiles long.
  void Line(int tx, int ty, int dir, int n, std::uint32_t word) {
    map::Tile t{static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)};
    for (int i = 0; i < n; ++i) {
      // The step comes before the write, so the start tile itself stays unmarked and n = 1 marks
      // just its first neighbour.
      t = world.grid->GetNeighbour(t.column, t.row, dir);
      world.grid->CellAt(t.column, t.row).flags = word;
    }
  }
  // Follows the same steps as Line, so Along(x, y, d, n) is the last tile that Line marks with the
  // same arguments. With n = 0 it returns the start tile.
  map::Tile Along(int tx, int ty, int dir, int n) const {
    map::Tile t{static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)};
    for (int i = 0; i < n; ++i) t = world.grid->GetNeighbour(t.column, t.row, dir);
    return t;
  }

  GuestWorld world;
};

TEST_F(GuestWalkTest, StrollStopsOneTileShortOfTheLineEnd) {
  // Six tiles lead to the fifth and two to the first. A line of one tile has nothing to stop short
  // of, so that tile is itself the target.
  const struct {
    int length;
    int target;
  } cases[] = {{6, 5}, {2, 1}, {1, 1}};
  for (const auto& c : cases) {
    // Without a fresh world the six marked tiles of the first case would still be there and
    // lengthen the shorter lines.
    world.Reset();
    Guest* g = GuestAt(40, 40);
    Line(40, 40, 3, c.length, kPathWord);
    g->WalkAlongPath();
    const map::Tile t = Along(40, 40, 3, c.target);
    const map::WorldPoint p = Centre(static_cast<int>(t.column), static_cast<int>(t.row));
    EXPECT_EQ(g->walk_points_xyz[0][0], p.x) << c.length;
    EXPECT_EQ(g->walk_points_xyz[0][1], p.y) << c.length;
  }
}

// The random source is a lambda without captures, so the loop passes it the direction through this
// variable.
int g_direction = 0;

// Every tile stands, so a line in any direction goes round the grid: the walk
// ends after width x height steps, one tile short of where it got to.
TEST_F(GuestWalkTest, StrollAlongALineAroundTheGridEnds) {
  for (auto& cell : world.grid->cells) cell.flags = kPathWord;
  const int steps = static_cast<int>(world.grid->width * world.grid->height);
  for (g_direction = 0; g_direction < 8; ++g_direction) {
    game::SetGameRand([] { return g_direction; });  // all eight neighbours pass: picks direction g_direction
    Guest* g = GuestAt(40, 40);
    g->WalkAlongPath();
    const map::Tile first = Along(40, 40, g_direction, 1);
    // One tile to reach first plus steps - 1 more makes exactly width x height tiles from the
    // start. On a 4 x 4 grid that would be 1 + 15 = 16.
    const map::Tile t = Along(static_cast<int>(first.column), static_cast<int>(first.row), g_direction, steps - 1);
    const map::WorldPoint p = Centre(static_cast<int>(t.column), static_cast<int>(t.row));
    EXPECT_EQ(g->walk_points_xyz[0][0], p.x) << g_direction;
    EXPECT_EQ(g->walk_points_xyz[0][1], p.y) << g_direction;
  }
}

TEST_F(GuestWalkTest, NoWalkableNeighbourWaitsTwoSeconds) {
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_NO_PATH_ATALL");
  Guest* g = GuestAt(40, 40);
  // The waiting message must carry this state back in its extra field, which the last check
  // compares.
  g->state = 13;
  g->missed_purchase = 0;
  g->WalkAlongPath();
  EXPECT_EQ(g->missed_purchase, 1);
  // The guest stores a thought as an index into the text records, so the check looks the text up
  // instead of comparing numbers.
  EXPECT_EQ(Records().texts[static_cast<std::size_t>(g->thoughts[0])].second, u"GUEST_THOUGHT_NO_PATH_ATALL");
  ASSERT_EQ(world.Of(22).size(), 1u);
  EXPECT_EQ(world.Of(22)[0].delay, 2.0f);
  EXPECT_EQ(world.Of(22)[0].message.extra, 13);
}

TEST_F(GuestWalkTest, CoachUnloadPointFollowsItsFacing) {
  // The offsets are added to the coach's position at (500, 700): facing 5 gives (522, 772) and
  // facing 7 gives (437, 714). Facing 2 has no offset, so the guest is sent to the coach's own
  // position.
  const struct {
    int dir;
    float dx, dy;
  } cases[] = {{5, 22.0f, 72.0f}, {7, -63.0f, 14.0f}, {2, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    world.Reset();
    // Installed again after the reset, so that a round does not depend on what Reset does to the
    // services.
    object::GuestServices s = object::GetGuestServices();
    s.vehicle_type = [](const object::Base&) { return std::int32_t{5}; };
    object::SetGuestServices(s);
    Guest* g = world.AddGuest();
    object::Base* coach = world.Create("Coach", object::kVehicle);
    auto sprite = std::make_unique<FakeSprite>();
    sprite->direction = c.dir;
    coach->sprite = std::move(sprite);
    const float xyz[3] = {500.0f, 700.0f, 0.0f};
    coach->SetPosition(xyz);
    g->activity_person = static_cast<std::int32_t>(coach->id);
    g->GotoWorldUnloadPoint();
    ASSERT_EQ(world.Of(5).size(), 1u);
    EXPECT_EQ(world.Of(5)[0].message.flags, static_cast<std::int32_t>(500.0f + c.dx));
    EXPECT_EQ(world.Of(5)[0].message.data, static_cast<std::int32_t>(700.0f + c.dy));
  }
  Guest* g = world.AddGuest();
  g->activity_person = static_cast<std::int32_t>(g->id);  // a guest is no vehicle
  EXPECT_THROW(g->GotoWorldUnloadPoint(), InputStop);
}

TEST_F(GuestWalkTest, WanderBeachFallsBackToTheNearestBeachTile) {
  map::Area area;
  // Seen from the guest at (40, 40), the middle tile is one column away and the other two are ten
  // or more, so the fallback has one clear answer.
  area.tiles = {{30, 30}, {41, 40}, {50, 50}};
  area.x0 = 30, area.y0 = 30, area.x1 = 50, area.y1 = 50;
  world.grid->AddBeachArea(area);
  Guest* g = GuestAt(40, 40);
  const std::uint64_t before = game::RandCalls();
  g->WanderBeach();  // no cell has the beach bit
  // The counter runs on across calls, hence the difference. A failed search uses up its full 2000
  // draws before falling back, and a change here would shift every later number in the random
  // sequence.
  EXPECT_EQ(game::RandCalls() - before, 2000u);
  const map::WorldPoint p = Centre(41, 40);
  EXPECT_EQ(g->walk_points_xyz[0][0], p.x);
  EXPECT_EQ(g->walk_points_xyz[0][1], p.y);
  Set(44, 44, 0x2);  // the fixed draw lands on (30 + 14, 30 + 14)
  // This is 24575, just under three quarters of 32767. Over the 20 tiles from 30 to 50 it gives
  // 14.99, which truncates to 14.
  game::SetGameRand([] { return 32767 * 3 / 4; });
  g->WanderBeach();
  EXPECT_EQ(g->walk_points_xyz[0][0], Centre(44, 44).x);
}

TEST_F(GuestWalkTest, HeadForBinTakesTheNearestWithRoom) {
  object::GuestServices s = object::GetGuestServices();
  // An object left of x = 250 reports 8 items against a capacity of 8 and is full; further right
  // it has room.
  s.scenery_items = [](const object::Base& o) { return o.position[0] < 250.0f ? 8 : 1; };
  s.scenery_capacity = [](const object::Base&) { return 8; };
  object::SetGuestServices(s);
  Day().params->guest_types[0].litter = 1.0f;
  Guest* g = world.AddGuest("tourist", 200.0f, 200.0f);
  object::Base* full = world.Create("Bin", object::kScenery);
  object::Base* near = world.Create("Bin", object::kScenery);
  object::Base* far = world.Create("Bin", object::kScenery);
  // From the guest at x = 200 the bins are 10, 100 and 140 away. The closest is full, so the one
  // at 300 must win.
  const float a[3] = {210.0f, 200.0f, 0.0f}, b[3] = {300.0f, 200.0f, 0.0f}, c[3] = {340.0f, 200.0f, 0.0f};
  full->SetPosition(a);
  near->SetPosition(b);
  far->SetPosition(c);
  g->HeadForBin();
  EXPECT_EQ(g->activity_person, static_cast<std::int32_t>(near->id));
  EXPECT_EQ(g->action_state, 2);
  near->SetPosition(c);
  far->SetPosition(c);
  // Cleared so that the final value can only come from the second call.
  g->action_state = 0;
  const float d[3] = {400.0f, 200.0f, 0.0f};
  near->SetPosition(d);
  far->SetPosition(d);  // 200 away: out of reach
  g->HeadForBin();
  EXPECT_EQ(g->action_state, 1);
}

TEST_F(GuestWalkTest, PoolLaneIsSwumToItsEnd) {
  object::Building* pool = world.Build("STAGE");
  pool->sprite = std::make_unique<FakeSprite>();
  Guest* g = GuestAt(40, 40);
  g->destination_object = static_cast<std::int32_t>(pool->id);
  g->action_state = 7;
  g->GetNextPoolPoint();  // no pool water around
  EXPECT_TRUE(world.Of(11).empty());
  Line(40, 40, 3, 5, kPoolWord);
  g->GetNextPoolPoint();
  ASSERT_EQ(world.Of(11).size(), 1u);
  // A lane is swum to its fifth and last marked tile, unlike a stroll, which stops one tile short.
  const map::Tile end = Along(40, 40, 3, 5);
  EXPECT_EQ(g->walk_points_xyz[0][0], Centre(static_cast<int>(end.column), static_cast<int>(end.row)).x);
  EXPECT_EQ(g->walk_points_xyz[0][1], Centre(static_cast<int>(end.column), static_cast<int>(end.row)).y);
  // Pool water across the whole map: the lane walk still ends.
  for (auto& cell : world.grid->cells) cell.flags = kPoolWord;
  g->GetNextPoolPoint();
  // The log still holds the first lane's message, so the second call added exactly one.
  EXPECT_EQ(world.Of(11).size(), 2u);
}

TEST_F(GuestWalkTest, SlideActionStartsAndEndsByItsTable) {
  object::Building* pool = world.Build("STAGE", 1000.0f, 2000.0f);
  pool->sprite = std::make_unique<FakeSprite>();
  Guest* g = world.AddGuest();
  GuestWorld::Look(*g).sprite_name = "Chip";
  GuestWorld::Look(*g).palette = 30;
  g->destination_object = static_cast<std::int32_t>(pool->id);
  game::SetGameRand(Three);
  g->ChooseFunSlideAction();
  EXPECT_EQ(g->action_state, 4);
  // The slide starts at a fixed offset from the pool at (1000, 2000): 108 to the right and 414 up.
  // The swim set up further down begins at 52 and 412 instead.
  EXPECT_EQ(g->position[0], 1108.0f);
  EXPECT_EQ(g->position[1], 2000.0f - 414.0f);
  EXPECT_EQ(g->visible, 0);
  EXPECT_STREQ(g->Look()->SpriteName(), "Chip_funpool");
  EXPECT_EQ(g->Look()->Palette(), 24);  // limited to the new sprite's palettes
  ASSERT_EQ(world.Of(57).size(), 1u);
  EXPECT_EQ(world.Of(57)[0].delay, 4.0f);
  EXPECT_EQ(world.Of(57)[0].message.extra, 59);
  g->SetupFunPoolSwim();
  EXPECT_STREQ(g->Look()->SpriteName(), "Fit_Bloke");
  EXPECT_EQ(g->position[0], 1052.0f);
  EXPECT_EQ(g->position[1], 2000.0f - 412.0f);

  // Emptied so that index 0 below is the second slide's message, not the first one's with its
  // delay of 4.
  Day().posted.clear();
  game::SetGameRand(Zero);
  g->ChooseFunSlideAction();
  EXPECT_EQ(world.Of(57)[0].delay, 2.0f);

  // The id belongs to a real object, but a guest cannot serve as the pool, so the call is refused.
  g->destination_object = static_cast<std::int32_t>(g->id);  // no pool
  EXPECT_THROW(g->ChooseFunSlideAction(), InputStop);
}

TEST_F(GuestWalkTest, WindsurferGoesStraightOrTurns) {
  Guest* g = GuestAt(40, 40);
  GuestWorld::Look(*g).dir = 3;
  Line(40, 40, 3, 2, 0x4u);  // two open-sea tiles ahead
  game::SetGameRand(Three);  // 3 mod 2: the second tile
  g->WindSurfStraight();
  ASSERT_EQ(world.Of(11).size(), 1u);
  const map::Tile t = Along(40, 40, 3, 2);
  EXPECT_EQ(world.Of(11)[0].message.flags, static_cast<std::int32_t>(Centre(static_cast<int>(t.column), static_cast<int>(t.row)).x));
  GuestWorld::Look(*g).dir = 7;  // land ahead: turn, with the board
  // Turning needs an attached sprite. This must be checked before one is attached below.
  EXPECT_THROW(g->WindSurfStraight(), InputStop);
  g->attached.reset(new FakeGuestSprite);
  // Message 67 has to report this earlier value, 9, although the turn itself moves the guest on to
  // 5.
  g->action_state = 9;
  g->WindSurfStraight();
  EXPECT_EQ(g->action_state, 5);
  ASSERT_EQ(world.Of(67).size(), 1u);
  EXPECT_EQ(world.Of(67)[0].message.data, 9);
  ASSERT_EQ(world.Of(57).size(), 1u);
  EXPECT_EQ(world.Of(57)[0].message.extra, 61);
  EXPECT_EQ(static_cast<FakeGuestSprite*>(g->attached.get())->played, "WINDSURF_TURNL");
}

TEST_F(GuestWalkTest, SurferHeadsForTheFirstShoreARayMeets) {
  Guest* g = GuestAt(40, 40);
  const map::Tile shore = Along(40, 40, 2, 3);
  Set(static_cast<int>(shore.column), static_cast<int>(shore.row), 0x100u);
  g->SurfToShore();
  ASSERT_GE(world.Of(11).size(), 1u);
  const map::WorldPoint c = Centre(static_cast<int>(shore.column), static_cast<int>(shore.row));
  EXPECT_EQ(world.Of(11)[0].message.flags, static_cast<std::int32_t>(c.x));
  EXPECT_EQ(world.Of(11)[0].message.data, static_cast<std::int32_t>(c.y));
  // No shore and no sea at all: the nearest-sea search stops.
  world.Reset();
  // The reset discards the old guest, so the pointer has to be fetched anew.
  g = GuestAt(40, 40);
  EXPECT_THROW(g->SurfToShore(), InputStop);
}

TEST_F(GuestWalkTest, DancePointLiesOnTheFloor) {
  // The floor's facing is its own sprite's, which every building carries.
  object::Building* floor = world.Build("STAGE", Centre(40, 40).x, Centre(40, 40).y);
  Guest* g = GuestAt(40, 40);
  g->destination_object = static_cast<std::int32_t>(floor->id);
  EXPECT_THROW(g->GotoDancePoint(), InputStop);  // no dance-floor cell
  const map::Tile t = Along(40, 40, 0, 1);
  Set(static_cast<int>(t.column), static_cast<int>(t.row), 0x800u);
  g->GotoDancePoint();
  ASSERT_EQ(world.Of(8).size(), 1u);
  const map::WorldPoint c = Centre(static_cast<int>(t.column), static_cast<int>(t.row));
  // No fixed draw is installed here, so the test allows the point to lie up to 10 units from the
  // tile's centre on either axis.
  EXPECT_LE(std::abs(world.Of(8)[0].message.flags - static_cast<std::int32_t>(c.x)), 10);
  EXPECT_LE(std::abs(world.Of(8)[0].message.data - static_cast<std::int32_t>(c.y)), 10);
}

}  // namespace
}  // namespace vux::object_test
