// The guest's water steps checked behind the opinion-helpers switch, on a
// live guest of the demo resort: drowning, the swim action and the sunbathe
// and swim points go down each branch and agree with the model, a swim that
// finds no sea is caught with its guest, and the forced runs at the water put
// back what they change or say what they miss.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/world_params.h"
#include "helper_checks_fixture.h"
#include "objects/object_queries.h"
#include "world/feedback.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::game::testing {
namespace {

struct Point {
  float x, y;
};

// The force's sea point: the first cell of sea not flagged 0x10, in steps of 50.
std::optional<Point> SeaPoint() {
  const map::Grid& grid = *GetContext().map_grid;
  for (int y = 100; y <= 7950; y += 50) {
    for (int x = 100; x <= 3950; x += 50) {
      const map::Tile t = grid.WorldPointToTile(static_cast<float>(x), static_cast<float>(y));
      const std::uint32_t flags = grid.CellAt(t.column, t.row).flags;
      if ((flags & 0x4u) != 0 && (flags & 0x10u) == 0) return Point{static_cast<float>(x), static_cast<float>(y)};
    }
  }
  return std::nullopt;
}

// What the water steps change on a guest, put back at the end of a test.
struct KeptGuest {
  explicit KeptGuest(object::Guest& guest)
      : g(guest), oxygen(guest.oxygen), state(guest.state), dead(guest.waiting_for_death), x(guest.position[0]),
        y(guest.position[1]) {}
  ~KeptGuest() {
    g.oxygen = oxygen, g.state = state, g.waiting_for_death = dead, g.position[0] = x, g.position[1] = y;
  }
  object::Guest& g;
  std::int32_t oxygen;
  std::uint32_t state;
  std::uint8_t dead;
  float x, y;
};

TEST_F(HelperChecksTest, TheWaterStepsAgreeWithTheModelOnEveryBranch) {
  Say("spawn-guests", {"2"});
  Frames(2);
  const std::optional<Point> sea = SeaPoint();
  ASSERT_TRUE(sea.has_value());
  object::Guest& g = Guest();
  ASSERT_NE(g.def, nullptr);
  KeptGuest kept(g);
  auto* type = const_cast<tables::GuestTypeDef*>(g.def);
  const float range = type->swim_distance;
  world::World& world = *GetContext().world;
  const std::int32_t drowned = world.guests_drowned, eaten = world.guests_eaten;
  Say("opinion-helpers", {"on"});

  // Drowning: a breath and the last breath unseen by the resort's
  // lifeguards, then a breath and the last breath, eaten, with them about.
  struct Breath {
    std::int32_t oxygen;
    std::uint32_t state;
  };
  const auto breathe = [&](Breath b) {
    g.position[0] = sea->x, g.position[1] = sea->y;
    g.oxygen = b.oxygen, g.state = b.state, g.waiting_for_death = 0;
    object::g_guestSeams.updateDrowning(g);
  };
  const std::vector<object::Base*> lifeguards =
      object::object_manager::GetListByClass(GetContext().object_manager, object::kLifeguard);
  ASSERT_FALSE(lifeguards.empty());
  for (object::Base* o : lifeguards) o->type = 0;
  for (const Breath b : {Breath{100, 0}, Breath{1, 0}}) breathe(b);
  for (object::Base* o : lifeguards) o->type = object::kLifeguard;
  for (const Breath b : {Breath{40, 0}, Breath{1, 54}}) breathe(b);
  EXPECT_EQ(world.guests_drowned, drowned + 1);
  EXPECT_EQ(world.guests_eaten, eaten + 1);
  // The swim action near and far from the sea point.
  for (const float reach : {20.0f, 3000.0f}) {
    type->swim_distance = reach;
    g.position[0] = sea->x, g.position[1] = sea->y;
    object::g_guestSeams.decideSwimAction(g);
  }
  type->swim_distance = range;
  // The sunbathe and swim points from the four corners of the map.
  for (const Point p : {Point{0, 0}, Point{4000, 0}, Point{0, 8000}, Point{4000, 8000}}) {
    g.position[0] = p.x, g.position[1] = p.y;
    object::g_guestSeams.findSunbathePoint(g);
    object::g_guestSeams.findSwimPoint(p.x, p.y);
  }
  // With every sea area closed there is nowhere to swim.
  std::vector<map::Area>& areas = GetContext().map_grid->sea_areas;
  std::vector<std::uint8_t> closed;
  for (map::Area& a : areas) closed.push_back(std::exchange(a.closed, std::uint8_t{1}));
  EXPECT_FALSE(object::g_guestSeams.findSwimPoint(sea->x, sea->y).has_value());
  for (std::size_t i = 0; i < areas.size(); ++i) areas[i].closed = closed[i];

  const std::vector<std::string> report = Say("opinion-helpers-report");
  for (const std::string& line : report) EXPECT_EQ(line.find("helper mismatch"), std::string::npos) << line;
  struct Want {
    const char* block;
    const char* counters;
  };
  for (const Want& w : {Want{"drowning", "calls=4 skipped=0 bad=0 branches(no-lifeguard/alive/dead)=1/1/2 "},
                        Want{"swim-action", "calls=2 skipped=0 bad=0 branches(near/far/-)=1/1/0 "},
                        Want{"sunbathe-point", "calls=4 skipped=0 bad=0 branches(tile/fallback/-)="},
                        Want{"swim-point", "calls=5 skipped=0 bad=0 branches(found/-/no-area)=4/0/1 "}}) {
    EXPECT_EQ(Counters(report, w.block).find(std::string("autotest: ") + w.block + " " + w.counters), 0u)
        << Counters(report, w.block);
    EXPECT_TRUE(Has(report, std::string("autotest: PASS ") + w.block)) << w.block;
  }
}

TEST_F(HelperChecksTest, ASwimThatFindsNoSeaIsReportedWithItsGuest) {
  Say("spawn-guests", {"1"});
  Frames(2);
  object::Guest& g = Guest();
  KeptGuest kept(g);
  auto* type = const_cast<tables::GuestTypeDef*>(g.def);
  const float range = std::exchange(type->swim_distance, 0.0f);
  // A guest on land that may swim no distance finds no sea to swim to.
  const map::Grid& grid = *GetContext().map_grid;
  const map::Tile here = grid.WorldPointToTile(g.position[0], g.position[1]);
  ASSERT_EQ(grid.CellAt(here.column, here.row).flags & 0x4u, 0u);
  Say("opinion-helpers", {"on"});
  object::g_guestSeams.decideSwimAction(g);
  type->swim_distance = range;
  const std::vector<std::string> report = Say("opinion-helpers-report");
  EXPECT_EQ(Counters(report, "swim-action"),
            "autotest: swim-action calls=0 skipped=0 bad=1 branches(near/far/-)=0/0/0 first bad (one MT_SWIM2SEAPOINT): "
            "guest=" + std::to_string(g.id) + " building=" + std::to_string(g.destination_object));
  EXPECT_TRUE(Has(report, "autotest: FAILED swim-action"));
}

TEST_F(HelperChecksTest, ForcedRunsAtTheWaterCoverTheirBranchesAndPutTheWorldBack) {
  Say("spawn-guests", {"2"});
  Frames(2);
  object::Guest& g = Guest();
  world::World& world = *GetContext().world;
  const std::int32_t drowned = world.guests_drowned, eaten = world.guests_eaten;
  const feedback::Manager* notices = feedback::Feedback::OfWorld().manager();
  ASSERT_NE(notices, nullptr);
  const std::size_t pending = notices->pending.size(), history = notices->history.size();
  const float range = g.def->swim_distance;
  const std::string sprite = g.Look() != nullptr && g.Look()->SpriteName() != nullptr ? g.Look()->SpriteName() : "";
  const float x = g.position[0], y = g.position[1];
  const std::string before = WorldBesidesTheGenerator();
  std::vector<std::string> lines = Say("opinion-helpers-force", {"0", "1"});
  for (const std::string& line : lines) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
  EXPECT_EQ(WorldBesidesTheGenerator(), before);
  EXPECT_EQ(world.guests_drowned, drowned);
  EXPECT_EQ(world.guests_eaten, eaten);
  EXPECT_EQ(notices->pending.size(), pending);
  EXPECT_EQ(notices->history.size(), history);
  EXPECT_EQ(g.def->swim_distance, range);
  EXPECT_EQ(g.position[0], x);
  EXPECT_EQ(g.position[1], y);
  ASSERT_NE(g.Look(), nullptr);
  EXPECT_EQ(std::string(g.Look()->SpriteName()), sprite);
  lines = Say("opinion-helpers-report");
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("autotest: FAILED ", 0), std::string::npos) << line;
  // Three breaths and the last, each drowned and eaten; 40 swims at each of three ranges.
  EXPECT_EQ(Counters(lines, "drowning").find("autotest: drowning calls=8 skipped=0 bad=0 branches(no-lifeguard/alive/dead)=0/6/2 "), 0u)
      << Counters(lines, "drowning");
  EXPECT_EQ(Counters(lines, "swim-action").find("autotest: swim-action calls=120 skipped=0 bad=0 branches(near/far/-)=40/80/0 "), 0u)
      << Counters(lines, "swim-action");
  EXPECT_EQ(Counters(lines, "sunbathe-point").find("autotest: sunbathe-point calls=20 skipped=0 bad=0 "), 0u)
      << Counters(lines, "sunbathe-point");
  EXPECT_EQ(Counters(lines, "swim-point").find("autotest: swim-point calls=20 skipped=0 bad=0 branches(found/-/no-area)=20/0/0 "), 0u)
      << Counters(lines, "swim-point");

}

// The map's cell flags changed for one case and put back when it ends.
class CellFlags {
 public:
  CellFlags() : grid_(*GetContext().map_grid) {
    for (const map::GridCell& cell : grid_.cells) kept_.push_back(cell.flags);
  }
  ~CellFlags() {
    for (std::size_t i = 0; i < kept_.size(); ++i) grid_.cells[i].flags = kept_[i];
  }
  CellFlags(const CellFlags&) = delete;
  CellFlags& operator=(const CellFlags&) = delete;
  map::Grid& grid() { return grid_; }

 private:
  map::Grid& grid_;
  std::vector<std::uint32_t> kept_;
};

// Takes the sea off every cell but `keep`.
void Dry(map::Grid& grid, std::optional<map::Tile> keep) {
  for (std::uint32_t row = 0; row < grid.height; ++row) {
    for (std::uint32_t column = 0; column < grid.width; ++column) {
      if (!keep || keep->column != column || keep->row != row) grid.CellAt(column, row).flags &= ~0x4u;
    }
  }
}

TEST_F(HelperChecksTest, ForcedRunsAtTheWaterNameWhatTheMapLacksAndLeaveTheWorldAsItWas) {
  Say("spawn-guests", {"2"});
  Frames(2);
  const object::Guest& g = Guest();
  const std::optional<Point> sea = SeaPoint();
  ASSERT_TRUE(sea.has_value());
  struct Case {
    const char* name;
    void (*change)(map::Grid& grid, const object::Guest& g, Point sea);
    std::vector<std::string> failed;
  };
  const Case cases[] = {
      {"no sea", [](map::Grid& grid, const object::Guest&, Point) { Dry(grid, std::nullopt); },
       {"autotest: FAILED swim-force found no sea tile", "autotest: FAILED walk-targets-force found no sea tile",
        "autotest: FAILED walk-routes-force found no sea tile"}},
      {"one sea tile, with land all round",
       [](map::Grid& grid, const object::Guest&, Point p) { Dry(grid, grid.WorldPointToTile(p.x, p.y)); },
       {"autotest: FAILED walk-routes-force no free water ahead of the sea point"}},
      {"the guest's four rays blocked",
       [](map::Grid& grid, const object::Guest& guest, Point) {
         const map::Tile start = grid.WorldPointToTile(guest.position[0], guest.position[1]);
         for (int d = 0; d < 8; d += 2) {
           map::Tile t = start;
           for (int step = 0; step < 512; ++step) {
             t = grid.GetNeighbour(t.column, t.row, d);
             map::CellFlags& flags = grid.CellAt(t.column, t.row).flags;
             flags = (flags & ~0x10000080u) | 0x10u;
           }
         }
       },
       {"autotest: FAILED walk-routes-force no ray of StartPathWalk meets a tile from the guest"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    {
      CellFlags cells;
      c.change(cells.grid(), g, *sea);
      const std::string before = WorldBesidesTheGenerator();
      lines = Say("opinion-helpers-force", {"0", "1"});
      EXPECT_EQ(WorldBesidesTheGenerator(), before) << c.name;
    }
    std::vector<std::string> failed;
    for (const std::string& line : lines)
      if (line.rfind("autotest: FAILED ", 0) == 0) failed.push_back(line);
    EXPECT_EQ(failed, c.failed) << c.name;
    Say("opinion-helpers-report");
  }
}

}  // namespace
}  // namespace vux::game::testing
