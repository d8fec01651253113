/*
 * Checks how a building's queue lays its points over the map, how guests are admitted, moved up,
 * boarded or sent away, and which saved queues are accepted. Each test makes a BuildingWorld
 * filled with one cell word, constructs a queue from a length, a serve point and a step, and then
 * reads q.points or the messages posted. Tests that block single steps also put a FineGrid in the
 * game context. It has to be made after the BuildingWorld, because it remembers the context's grid
 * when it is made and puts it back when it goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "objects_testsupport/building_fixtures.h"
#include "world/map.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

constexpr std::uint32_t kPathWord = 0x10000001u;
constexpr std::uint32_t kBlockedWord = 0x8000u;

// A grid of 16-unit tiles laid over the world's, so that every queue step of 16 lands on a cell of its
// own; `At` is the word of the cell under a world point.
class FineGrid {
 public:
  // All 128 x 128 cells start with the same word, so a test only writes the cells that differ. The
  // grid spans 128 x 16 = 2048 units a side, which leaves room around the serve point (512, 512).
  explicit FineGrid(std::uint32_t fill) {
    const std::vector<std::uint32_t> words(128 * 128, fill);
    grid_ = map::CreateGridFromTerrain(128, 128, 16, words, "Data\\Maps\\FINE.DAT", nullptr);
    game::GetContext().map_grid = grid_;
  }
  // The context gets the old grid back before this one is destroyed, so it never points at a
  // destroyed grid.
  ~FineGrid() {
    game::GetContext().map_grid = previous_;
    map::DestroyGrid(grid_);
  }
  // Returns a reference, so assigning to it changes the live grid, even after a queue has been
  // laid on it.
  map::CellFlags& At(float x, float y) { return grid_->GetCellAtWorldPoint(x, y).flags; }

 private:
  // Initialised before the constructor body runs, so it holds the grid that was current before the
  // replacement.
  map::Grid* previous_ = game::GetContext().map_grid;
  map::Grid* grid_ = nullptr;
};

int EvenRand() { return 2; }
int OddRand() { return 3; }

// `p` must lead to two floats in a row: an out[2], or the x of a point with its y behind it. Exact
// comparison works because the coordinates are small whole numbers.
void ExpectPoint(const float* p, float x, float y) {
  EXPECT_EQ(p[0], x);
  EXPECT_EQ(p[1], y);
}

// A length of 3 gives four points, one more than the length. Point i lies i + 1 steps from the
// serve point, so the row runs from (16, 16) to (64, 64).
TEST(BuildingQueue, OpenGroundLaysAStraightRow) {
  BuildingWorld w(kPathWord);
  BuildingQueue q;
  BuildingQueueConstruct(&q, 3, 0.0f, 0.0f, 16.0f, 16.0f, 7);
  ASSERT_EQ(q.points.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.points[i].x, 16.0f * (i + 1));
    EXPECT_EQ(q.points[i].y, 16.0f * (i + 1));
  }
}

TEST(BuildingQueue, WallAheadOnAnAllPathLineTurnsAside) {
  BuildingWorld w(kPathWord);
  w.grid->GetCellAtWorldPoint(399.0f, 336.0f).flags = 0x8000u;  // blocked straight ahead
  BuildingQueue q;
  BuildingQueueConstruct(&q, 2, 383.0f, 320.0f, 16.0f, 16.0f, 7);
  // Endless open runs on both sides are cut, and the queue turns to one side,
  // which becomes its direction.
  const bool left = q.points[0].x == 399.0f && q.points[0].y == 304.0f;
  const bool right = q.points[0].x == 367.0f && q.points[0].y == 336.0f;
  // Both sides are open, so either turn passes. What is fixed is that the second point goes on in
  // the turned direction and does not return to (16, 16).
  EXPECT_TRUE(left || right);
  EXPECT_EQ(q.points[1].x - q.points[0].x, left ? 16.0f : -16.0f);
  EXPECT_EQ(q.points[1].y - q.points[0].y, left ? -16.0f : 16.0f);
}

TEST(BuildingQueue, AWallAheadTurnsToTheLongerOpenSideAndLeftOnEqualRuns) {
  BuildingWorld w(kPathWord);
  // Serve point (512, 512), heading (16, 16) into a wall: two open cells to the left (16, -16) and
  // two or three to the right (-16, 16).
  for (int right_run : {2, 3}) {
    SCOPED_TRACE(right_run);
    // Made anew for each run length, so cells opened in one round are blocked again in the next.
    // Everything not opened below is a wall, including the cell straight ahead.
    FineGrid fine(kBlockedWord);
    for (int k = 1; k <= 2; ++k) fine.At(512.0f + 16 * k, 512.0f - 16 * k) = kPathWord;
    for (int k = 1; k <= right_run; ++k) fine.At(512.0f - 16 * k, 512.0f + 16 * k) = kPathWord;
    BuildingQueue q;
    BuildingQueueConstruct(&q, 1, 512, 512, 16, 16, 7);
    // Equal runs of two go left, to (528, 496) and (544, 480). A right run of three wins and gives
    // (496, 528) and (480, 544).
    const float side = right_run == 2 ? 16.0f : -16.0f;
    ExpectPoint(&q.points[0].x, 512 + side, 512 - side);
    ExpectPoint(&q.points[1].x, 512 + 2 * side, 512 - 2 * side);
  }
}

TEST(BuildingQueue, RelayingFromIndexTwoKeepsTheTurnedStep) {
  BuildingWorld w(kPathWord);
  FineGrid fine(kPathWord);
  fine.At(528, 528) = fine.At(496, 528) = kBlockedWord;  // the first step turns left, to (16, -16)
  BuildingQueue q;
  BuildingQueueConstruct(&q, 3, 512, 512, 16, 16, 7);
  ExpectPoint(&q.points[1].x, 544, 480);
  float out[2];
  // Lays point 2 again from point 1 and also returns it in `out`. Going on with (16, -16) from
  // (544, 480) gives (560, 464); the original step (16, 16) would give (560, 496).
  BuildingQueueRebuildPoints(&q, out, 2);
  ExpectPoint(out, 560, 464);
  ExpectPoint(&q.points[3].x, 576, 448);
}

TEST(BuildingQueue, ATailCellMarked0x10IsLaidAgain) {
  BuildingWorld w(kPathWord);
  FineGrid fine(kPathWord);
  BuildingQueue q;
  BuildingQueueConstruct(&q, 3, 512, 512, 16, 16, 7);
  ExpectPoint(&q.points[1].x, 544, 544);
  fine.At(544, 544) = 0x10000810u;  // a path cell, but bit 0x10 and not straight-open
  fine.At(512, 544) = kBlockedWord;  // so laying again turns left
  // The first guest is sent to point 1, and that is when the changed cell is noticed. From point 0
  // at (528, 528) the left turn leads to (544, 512), which message 31 carries as x in flags and y
  // in data.
  ASSERT_TRUE(BuildingQueueEnqueue(&q, 300, 0, true));
  ASSERT_EQ(w.Of(31).size(), 1u);
  EXPECT_EQ(w.Of(31)[0].message.flags, 544);  // point 1 moved to the left side
  EXPECT_EQ(w.Of(31)[0].message.data, 512);
}

TEST(BuildingQueue, ALongQueueSideStepsByTheRandomNumberOrStepsBack) {
  BuildingWorld w(kPathWord);
  FineGrid fine(kPathWord);
  fine.At(528, 528) = kBlockedWord;
  const struct {
    int (*rand)();
    float x, y;
  } sides[] = {{EvenRand, 496, 528}, {OddRand, 528, 496}};  // even: right, odd: left
  for (const auto& c : sides) {
    BuildingQueue q;
    BuildingQueueConstruct(&q, 12, 512, 512, 16, 16, 7);
    // Set after construction, so only the search below draws the fixed number.
    game::SetGameRand(c.rand);
    float out[2];
    BuildingQueueFindNextPoint(&q, out);
    game::SetGameRand(nullptr);
    ExpectPoint(out, c.x, c.y);
    EXPECT_EQ(q.direction.x, c.x - 512);
    EXPECT_EQ(q.direction.y, c.y - 512);
  }
  // Both sides shut: back one step, now heading the other way; with that shut too, the blocked step.
  fine.At(496, 528) = fine.At(528, 496) = kBlockedWord;
  BuildingQueue q;
  BuildingQueueConstruct(&q, 12, 512, 512, 16, 16, 7);
  float out[2];
  BuildingQueueFindNextPoint(&q, out);
  ExpectPoint(out, 496, 496);
  EXPECT_EQ(q.direction.x, -16.0f);
  EXPECT_EQ(q.direction.y, -16.0f);
  fine.At(496, 496) = kBlockedWord;
  // The previous search left the direction at (-16, -16). Without this reset the last case would
  // not start from the heading (16, 16).
  q.direction = {16, 16};
  BuildingQueueFindNextPoint(&q, out);
  ExpectPoint(out, 528, 528);
  EXPECT_EQ(q.direction.x, 16.0f);
}

// The two refusals have different messages: 34 when the length is 0, and 32 when a queue of length
// 1 already holds guest 301.
TEST(BuildingQueue, NoCapacityAnswers34AndAFullQueue32) {
  BuildingWorld w(kPathWord);
  BuildingQueue none, one;
  BuildingQueueConstruct(&none, 0, 0, 0, 16, 16, 7);
  BuildingQueueConstruct(&one, 1, 0, 0, 16, 16, 7);
  EXPECT_FALSE(BuildingQueueEnqueue(&none, 300, 0, true));
  EXPECT_TRUE(BuildingQueueEnqueue(&one, 301, 0, false));
  EXPECT_FALSE(BuildingQueueEnqueue(&one, 302, 0, true));
  EXPECT_EQ(w.Of(34).size(), 1u);
  ASSERT_EQ(w.Of(32).size(), 1u);
  EXPECT_EQ(w.Of(32)[0].message.receiver, 302);
}

TEST(BuildingQueue, AdmittedGuestIsToldThenSentToItsPoint) {
  BuildingWorld w(kPathWord);
  BuildingQueue q;
  BuildingQueueConstruct(&q, 3, 0, 0, 16, 16, 7);
  ASSERT_TRUE(BuildingQueueEnqueue(&q, 300, 2, true));
  ASSERT_EQ(Day().posted.size(), 2u);
  EXPECT_EQ(Day().posted[0].message.type, 33);
  EXPECT_EQ(Day().posted[1].message.type, 31);
  EXPECT_EQ(Day().posted[1].message.flags, 32);  // point 1
  EXPECT_EQ(Day().posted[1].message.data, 32);
  ASSERT_TRUE(BuildingQueueEnqueue(&q, 301, 1, true));
  // Dropping the admission messages leaves only what the dequeue posts: guest 301 moves up to
  // point 0 after a delay of 3.
  Day().posted.clear();
  std::int32_t guest = 0, slot = 0;
  ASSERT_TRUE(BuildingQueueDequeue(&q, guest, slot));
  EXPECT_EQ(guest, 300);
  EXPECT_EQ(slot, 2);
  ASSERT_EQ(w.Of(31).size(), 1u);
  EXPECT_EQ(w.Of(31)[0].message.receiver, 301);
  EXPECT_EQ(w.Of(31)[0].message.flags, 16);  // point 0
  EXPECT_EQ(w.Of(31)[0].delay, 3.0f);
}

TEST(BuildingQueue, BoardingTellsTheVehicleThenEachGuestHalfASecondApart) {
  BuildingWorld w(kPathWord);
  BuildingQueue q;
  BuildingQueueConstruct(&q, 5, 0, 0, 16, 16, 7);
  for (int g = 0; g < 4; ++g) BuildingQueueEnqueue(&q, 400 + g, 0, false);
  // Message 36 carries the number of guests, 4. Each guest then gets 78 with the vehicle's id, at
  // delays 0, 0.5, 1 and 1.5, and the emptied queue's tail is back at the serve point.
  BuildingQueueBoardQueuedGuests(&q, 77);
  ASSERT_EQ(w.Of(36).size(), 1u);
  EXPECT_EQ(w.Of(36)[0].message.data, 4);
  const auto boarding = w.Of(78);
  ASSERT_EQ(boarding.size(), 4u);
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(boarding[g].message.receiver, 400 + g);
    EXPECT_EQ(boarding[g].message.data, 77);
    EXPECT_FLOAT_EQ(boarding[g].delay, 0.5f * g);
  }
  EXPECT_TRUE(q.guests.empty());
  EXPECT_EQ(q.tail.x, 0.0f);
}

TEST(BuildingQueue, ClearingTellsEveryGuestWhy) {
  BuildingWorld w(kPathWord);
  BuildingQueue q;
  BuildingQueueConstruct(&q, 3, 0, 0, 16, 16, 7);
  BuildingQueueEnqueue(&q, 500, 0, false);
  BuildingQueueEnqueue(&q, 501, 0, false);
  BuildingQueueClearForBreakdown(&q);
  // A null queue must be accepted and post nothing, so the count of message 73 stays at the two
  // from the breakdown. Their data is the 7 given at construction.
  BuildingQueueClearForClosing(nullptr);
  const auto left = w.Of(73);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].message.data, 7);
  EXPECT_TRUE(q.guests.empty());
}

TEST(BuildingQueue, SavedQueueThatDoesNotFitIsRefused) {
  BuildingWorld w(kPathWord);
  Building* bar = w.Build("BAR");
  struct Case {
    std::uint32_t max_length;
    std::vector<std::int32_t> guests, slots;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {3, {1, 2}, {0, 1}, nullptr},
      {11, {1, 2}, {0, 1}, "building.queue.max_length: "},
      {3, {1, 2}, {0}, "building.queue.commodities: "},
      {3, {1, 2, 3, 4}, {0, 0, 0, 0}, "building.queue.guests: "},
  };
  // The same bar serves all the cases, so a refused load must leave an empty queue even though an
  // accepted load came before it.
  for (const Case& c : cases) {
    world_save::BuildingQueueJson saved;
    saved.max_length = c.max_length;
    saved.guests = c.guests;
    saved.commodities = c.slots;
    std::string error;
    const bool ok = BuildingLoadQueueJson(*bar, saved, error);
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (c.error != nullptr) {
      // Searching backwards from position 0 can only match at the start, so this tests the prefix
      // and leaves the rest of the message free.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      EXPECT_TRUE(bar->queue->guests.empty());
      std::int32_t g = 0, s = 0;
      EXPECT_FALSE(BuildingQueueDequeue(bar->queue, g, s));
    }
  }
}

}  // namespace
}  // namespace vux::object_test
