/*
 * Tests three ways of noticing that a run has damaged its world. CheckListsAndFootprints is run on
 * worlds built by hand and must return exact finding texts in a fixed order. CheckCashLedger is
 * called repeatedly with one sample, which carries the previous figures from call to call.
 * ChaosWatch is told of commands before and after they are applied and compares hashes of a fake
 * world, so a rejected command that changed something is caught. In the watch tests OnBeforeApply
 * must come first in each tick, because it supplies the hash that the first rejection is compared
 * with.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/chaos_watch.h"
#include "commands/world_snapshot.h"
#include "commands/command_text.h"
#include "commands/recording.h"
#include "objects/building.h"
#include "objects_testsupport/building_fixtures.h"
#include "world/world.h"

namespace vux::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- invariants on hand-built worlds ----

struct ListCase {
  // Sizes of the three object lists. The limits themselves, 500, 1500 and 16500, are still
  // accepted; one more is a finding.
  std::size_t buildings, guests, others;
  const char* finding;  // empty: none
};

TEST(ChaosInvariants, ListCountsAboveTheirCapacities) {
  map::Grid grid;
  grid.width = 2;
  grid.height = 2;
  // The cells must match width times height, here 2 x 2, for the grid to be consistent.
  grid.cells.resize(4);
  for (const ListCase& c : {ListCase{500, 1500, 16500, ""}, ListCase{501, 0, 0, "invalid-count objects.buildings=501"},
                            ListCase{0, 1501, 0, "invalid-count objects.guests=1501"},
                            ListCase{0, 0, 16501, "invalid-count objects.others=16501"}}) {
    object::Manager manager;
    // The entries are null because the sizes alone matter here; the case at the limits shows that
    // null entries give no finding of their own.
    manager.active_buildings.assign(c.buildings, nullptr);
    manager.active_guests.assign(c.guests, nullptr);
    manager.active_others.assign(c.others, nullptr);
    world::World world{};
    world.object_manager = &manager;
    world.map_grid = &grid;
    const Findings findings = CheckListsAndFootprints(world);
    if (*c.finding == '\0') {
      EXPECT_THAT(findings, IsEmpty()) << c.buildings;
    } else {
      EXPECT_THAT(findings, ElementsAre(c.finding));
    }
  }
}

TEST(ChaosInvariants, WorldCountersWithoutGridStopAfterTheCounters) {
  object::Manager manager;
  // 600 is above the limit of 500, so a check of the lists would add a third finding to the two
  // expected below.
  manager.active_buildings.assign(600, nullptr);
  world::World world{};
  world.guests = -1;
  world.buildings = -3;
  world.object_manager = &manager;  // no grid: the lists are not checked
  EXPECT_THAT(CheckListsAndFootprints(world),
              ElementsAre("negative-counter world.guests=-1", "negative-counter world.buildings=-3"));
}

class ChaosFootprintTest : public ::testing::Test {
 protected:
  // The world borrows the manager and grid owned by resort_, so whatever a test changes there is
  // what the checker sees.
  ChaosFootprintTest() {
    world_.object_manager = resort_.manager;
    world_.map_grid = resort_.grid;
  }

  // A building of the catalog's BAR resized to w x h, anchored on tile (x, y).
  object::Building* Place(std::uint32_t x, std::uint32_t y, int w, int h, int direction) {
    // This edits the catalog entry itself, not a copy for one building, so the size lasts until
    // the next call sets it again.
    tables::BuildingDef& def = object_test::Day().params->buildings[0];
    def.width = w;
    def.height = h;
    object::Building* b = resort_.Build("BAR");
    // Buildings are positioned in world coordinates, so the tile is converted to its centre first.
    const map::WorldPoint p = resort_.grid->TileToWorldCenter(x, y);
    const float xyz[3] = {p.x, p.y, 0.0f};
    b->SetPosition(xyz);
    // Written straight into the field, which lets a test store a rotation outside 0 to 3.
    b->rotation = direction;
    return b;
  }
  void MarkBuilt(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> tiles) {
    // Bit 0x10 is what the checker compares with the footprints: a footprint tile without it is
    // missing, and a tile that has it under no building is an orphan. Other bits of the cell are
    // kept.
    for (const auto& [x, y] : tiles) resort_.grid->CellAt(x, y).flags |= 0x10;
  }

  object_test::BuildingWorld resort_;
  world::World world_{};
};

TEST_F(ChaosFootprintTest, RectangleWalksRowsLeftUpAndTilesRightUpSwappedWhenOdd) {
  // 3 x 1 from (10, 10): rotation 0 walks three rows of one tile, left-up;
  // rotation 1 one row of three tiles, right-up.
  struct Case {
    int direction;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tiles;
  };
  // Each step changes x by one but y only on every other step, as the columns are staggered:
  // left-up from (10, 10) leads to (9, 9) and then (8, 9). Rotations 0 and 2 cover the same tiles,
  // as do 1 and 3.
  for (const Case& c : {Case{0, {{10, 10}, {9, 9}, {8, 9}}}, Case{1, {{10, 10}, {11, 9}, {12, 9}}},
                        Case{2, {{10, 10}, {9, 9}, {8, 9}}}, Case{3, {{10, 10}, {11, 9}, {12, 9}}}}) {
    resort_.ClearObjects();
    // The round before leaves flags at (40, 40) and (41, 40), which would show up as orphans in
    // the first check of this one.
    for (map::GridCell& cell : resort_.grid->cells) cell.flags = 0;
    const object::Building* b = Place(10, 10, 3, 1, c.direction);
    for (const auto& [x, y] : c.tiles) resort_.grid->CellAt(x, y).flags |= 0x10;
    EXPECT_THAT(CheckListsAndFootprints(world_), IsEmpty()) << c.direction;
    // Taking the flag from the third tile gives one missing tile, and the two flags far from the
    // building give two orphans. Both findings carry counts, not positions.
    resort_.grid->CellAt(c.tiles[2].first, c.tiles[2].second).flags = 0;
    resort_.grid->CellAt(40, 40).flags = 0x10;
    resort_.grid->CellAt(41, 40).flags = 0x10;
    const std::string prefix = "building[" + std::to_string(b->id) + "].";
    EXPECT_THAT(CheckListsAndFootprints(world_),
                ElementsAre("missing-footprint " + prefix + "tiles=1", "orphan-footprint tiles=2"))
        << c.direction;
  }
}

TEST_F(ChaosFootprintTest, NegativeCountersOfBuildingSeven) {
  // Set before the building is made so that it receives id 7, which the expected texts name.
  resort_.manager->next_id = 7;
  object::Building* b = Place(10, 10, 1, 1, 0);
  // With its tile marked the building has no footprint finding, leaving just the three counters.
  MarkBuilt({{10, 10}});
  b->guests = -1;
  b->snorkels = -2;
  b->current_capacity = -3;
  EXPECT_THAT(CheckListsAndFootprints(world_),
              ElementsAre("negative-counter building[7].guests=-1", "negative-counter building[7].snorkels=-2",
                          "negative-counter building[7].capacity=-3"));
}

TEST_F(ChaosFootprintTest, RotationOutsideTheFourWalksNothing) {
  // No tile is marked, so if a footprint were walked for such a rotation, a missing-footprint
  // finding would join the expected one.
  for (const int direction : {4, -1, 1000}) {
    resort_.ClearObjects();
    const object::Building* b = Place(10, 10, 2, 2, direction);
    EXPECT_THAT(CheckListsAndFootprints(world_),
                ElementsAre("invalid-rotation building[" + std::to_string(b->id) + "].rotation=" +
                            std::to_string(direction)));
  }
}

TEST_F(ChaosFootprintTest, GridReferencesBothWays) {
  object::Building* b = Place(10, 10, 1, 1, 0);
  MarkBuilt({{10, 10}});
  std::vector<std::int32_t>& ids = resort_.grid->CellAt(10, 10).object_ids;
  // Removes the building's own id from the tile it stands on, so no cell refers to it any more.
  ids.clear();
  // No listed object has these ids. They share one cell and still count as two references.
  resort_.grid->CellAt(3, 3).object_ids = {9999, 12345};
  EXPECT_THAT(CheckListsAndFootprints(world_),
              ElementsAre("unlisted-grid-object references=2",
                          "building-without-tiles building[" + std::to_string(b->id) + "]."));
}

TEST_F(ChaosFootprintTest, MaskCentreLiesOnTheAnchorInEveryRotation) {
  auto mask = std::make_shared<tables::BuildingFootprint>();
  // With a mask set, its cells and not the width and height decide the footprint. The centre cell
  // must land on (10, 10) for each rotation.
  mask->cells[tables::BuildingFootprint::kPlacement][1][1] = 0x4;
  // Only the ignored placement bit: not part of the footprint.
  mask->cells[tables::BuildingFootprint::kPlacement][0][0] = 0x200;
  object_test::Day().params->buildings[0].footprint = mask;
  for (const int direction : {0, 1, 2, 3}) {
    resort_.ClearObjects();
    for (map::GridCell& cell : resort_.grid->cells) cell.flags = 0;
    Place(10, 10, 1, 1, direction);
    MarkBuilt({{10, 10}});
    EXPECT_THAT(CheckListsAndFootprints(world_), IsEmpty()) << direction;
  }
  // A body cell of value 1 covers its tile: for rotation 2 row 0 column 1 is
  // one left-up step from (10, 11).
  mask->cells[tables::BuildingFootprint::kBody][0][1] = 1;
  // The flags are not cleared here: (10, 10) is still marked from the last round, so just the tile
  // of the new body cell, (9, 10), is missing.
  resort_.ClearObjects();
  const object::Building* b = Place(10, 10, 1, 1, 2);
  EXPECT_THAT(CheckListsAndFootprints(world_),
              ElementsAre("missing-footprint building[" + std::to_string(b->id) + "].tiles=1"));
  resort_.grid->CellAt(9, 10).flags = 0x10;
  EXPECT_THAT(CheckListsAndFootprints(world_), IsEmpty());
  // The catalog entry outlives this test, and a mask left in it would replace the rectangles other
  // tests rely on.
  object_test::Day().params->buildings[0].footprint = nullptr;
}

// ---- the cash ledger ----

TEST(ChaosLedger, FirstSampleDayChangeAndResidual) {
  // The first call has nothing to compare with and just fills the sample; later calls work on the
  // change since the call before.
  player::Player player;
  world::World world{};
  world.player = &player;
  player.cash = 1000.0f;
  world.income_today = 50.0f;
  LedgerSample sample;
  EXPECT_THAT(CheckCashLedger(sample, world), IsEmpty());  // the first sample
  EXPECT_TRUE(sample.valid);

  // Cash rose by 110, which is 100 + 20 - 10, so the residual is 0. The construction cost of 4 is
  // not subtracted on top, or the residual would be 4 and above the tolerance.
  player.cash = 1110.0f;  // +100 income, +20 refunds, -10 costs
  world.income_today = 150.0f;
  world.demolition_income_today = 20.0f;
  world.costs_today = 10.0f;
  world.construction_cost_today = 4.0f;
  EXPECT_THAT(CheckCashLedger(sample, world), IsEmpty());

  // All figures in the finding are changes: cash went from 1110 to 1100, while income, refunds and
  // costs stood still. The scenery cost of 2 is reported but does not reduce the residual of -10.
  player.cash = 1100.0f;  // 10 gone without a cost
  world.scenery_cost_today = 2.0f;
  EXPECT_THAT(CheckCashLedger(sample, world),
              ElementsAre("cash-ledger cash=-10.000000 income=0.000000 refunds=0.000000 costs=0.000000 "
                          "construction-costs=0.000000 scenery-costs=2.000000 residual=-10.000000 "
                          "tolerance=1.001059"));

  // On another day the old sample cannot be compared, so the fall from 1100 to 0 is not measured
  // and just the reset is reported.
  world.game_day = 3;
  player.cash = 0.0f;
  EXPECT_THAT(CheckCashLedger(sample, world), ElementsAre("cash-ledger-reset day=3"));

  // Without a player the sample is dropped. Otherwise the 5 set below would be compared with old
  // figures once the player is back.
  world.player = nullptr;
  EXPECT_THAT(CheckCashLedger(sample, world), IsEmpty());
  EXPECT_FALSE(sample.valid);
  world.player = &player;
  player.cash = 5.0f;
  EXPECT_THAT(CheckCashLedger(sample, world), IsEmpty());  // a first sample again
}

// ---- the watch ----

// A world of one number: its hash and an economy line.
class FakeWorld {
 public:
  // The returned function keeps a pointer to this object, so the FakeWorld must outlive the watch
  // that holds it. The world's hash is its cash as text, so equal cash means equal hashes.
  ChaosWatch::Hasher Hasher() {
    return [this]() -> std::optional<WorldHash> {
      // Counted before the broken check, so failed attempts count as well.
      ++hashes;
      if (broken) return std::nullopt;
      WorldHash h;
      h.hash = std::to_string(cash);
      if (without_text) {
        // As the game's hash without its text: the snapshot writes the text.
        auto snapshot = std::make_shared<WorldSnapshot>();
        snapshot->Class("Player");
        snapshot->AddValue("cash", snapshot_type::kInt32, cash);
        h.snapshot = std::move(snapshot);
      } else {
        h.text = "VUX-world-v3\nPlayer\tcash\t4\t" + std::to_string(cash) + "\n";
      }
      return h;
    };
  }
  bool without_text = false;
  int cash = 0;
  int hashes = 0;
  bool broken = false;
};

// Nothing executes these commands. The tests state the outcome in the last argument of OnApplied
// and change the cash themselves.
const command::Command kDemolish = command::Demolish{5};
const command::Command kHire = command::HireStaff{"nobody"};
const command::Command kPause = command::SetPaused{true};

// Also with hashes taken without their texts, whose sections come from their snapshots.
TEST(ChaosWatch, SecondRejectionComparesWithTheWorldAfterTheFirst) {
  for (const bool without_text : {false, true}) {
    SCOPED_TRACE(without_text ? "without text" : "with text");
    FakeWorld world;
    world.without_text = without_text;
    command::Recorder recorder;
    ChaosWatch watch(&recorder, 2, world.Hasher());
    std::vector<command::Command> tick = {kDemolish, kHire};
    // Takes the hash at cash 0. The first rejection then finds 7 and is blamed; the second is
    // compared with 7, finds 7 and is not.
    watch.OnBeforeApply(4, tick);
    world.cash = 7;  // the first rejection changes the world
    // The failure line goes to standard output, so it is captured to be compared as a whole.
    testing::internal::CaptureStdout();
    watch.OnApplied(4, kDemolish, false);
    watch.OnApplied(4, kHire, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(watch.examined(), 2u);
    EXPECT_EQ(watch.changed(), 1u);
    EXPECT_EQ(out, "vux-sim: FAILED @4 rejected command changed the world: " + command::Format(kDemolish) +
                       " (sections=economy)\n");
    // Rejected commands reach the recorder too. The size is asserted first because the next line
    // indexes the second entry.
    ASSERT_EQ(recorder.recording.commands.size(), 2u);
    EXPECT_EQ(recorder.recording.commands[1].command, kHire);
  }
}

TEST(ChaosWatch, AppliedCommandMovesTheBeforeHash) {
  FakeWorld world;
  ChaosWatch watch(nullptr, 2, world.Hasher());
  std::vector<command::Command> tick = {kDemolish, kPause, kHire};
  watch.OnBeforeApply(0, tick);
  watch.OnApplied(0, kDemolish, false);
  // The accepted pause may change the world. If the hash from before the tick were still used, the
  // rejected hire after it would be blamed for the step from 0 to 3.
  world.cash = 3;
  watch.OnApplied(0, kPause, true);
  watch.OnApplied(0, kHire, false);
  EXPECT_EQ(watch.examined(), 2u);
  EXPECT_EQ(watch.changed(), 0u);
}

TEST(ChaosWatch, BudgetPerNameForTheWholePhase) {
  struct Case {
    std::uint32_t budget;
    std::uint32_t examined;
    int hashes;
  };
  // Three ticks of one rejected "demolish" each; a name not yet seen takes a
  // hash before its tick even with no budget.
  for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 2}, Case{2, 2, 4}, Case{5, 3, 6}}) {
    // A measured tick costs two hashes, one before and one after. Budget 0 takes just the first
    // one; budget 1 measures one tick, 2 hashes; budget 2 two ticks, 4 hashes; budget 5 outlasts
    // the three ticks, 6 hashes.
    FakeWorld world;
    ChaosWatch watch(nullptr, c.budget, world.Hasher());
    for (std::uint32_t t = 0; t < 3; ++t) {
      std::vector<command::Command> tick = {kDemolish};
      watch.OnBeforeApply(t, tick);
      ++world.cash;  // would be caught if measured
      testing::internal::CaptureStdout();
      watch.OnApplied(t, kDemolish, false);
      testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(watch.examined(), c.examined) << c.budget;
    EXPECT_EQ(watch.changed(), c.examined) << c.budget;
    EXPECT_EQ(world.hashes, c.hashes) << c.budget;
  }
}

TEST(ChaosWatch, NoHashNoMeasure) {
  FakeWorld world;
  world.broken = true;
  ChaosWatch watch(nullptr, 2, world.Hasher());
  std::vector<command::Command> tick = {kDemolish};
  // The hasher returns nothing, so there is no hash to compare with and the rejection is not
  // counted as examined.
  watch.OnBeforeApply(0, tick);
  watch.OnApplied(0, kDemolish, false);
  EXPECT_EQ(watch.examined(), 0u);
  world.broken = false;
  // Hashing works again at the next tick.
  watch.OnBeforeApply(1, tick);
  world.cash = 1;
  testing::internal::CaptureStdout();
  watch.OnApplied(1, kDemolish, false);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(watch.examined(), 1u);
  EXPECT_EQ(watch.changed(), 1u);
}

}  // namespace
}  // namespace vux::test
