#include <gtest/gtest.h>

#include "objects_testsupport/building_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

constexpr std::uint32_t kPathWord = 0x10000001u;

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
  EXPECT_TRUE(left || right);
  EXPECT_EQ(q.points[1].x - q.points[0].x, left ? 16.0f : -16.0f);
  EXPECT_EQ(q.points[1].y - q.points[0].y, left ? -16.0f : 16.0f);
}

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
  for (const Case& c : cases) {
    world_save::BuildingQueueJson saved;
    saved.max_length = c.max_length;
    saved.guests = c.guests;
    saved.commodities = c.slots;
    std::string error;
    const bool ok = BuildingLoadQueueJson(*bar, saved, error);
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (c.error != nullptr) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      EXPECT_TRUE(bar->queue->guests.empty());
      std::int32_t g = 0, s = 0;
      EXPECT_FALSE(BuildingQueueDequeue(bar->queue, g, s));
    }
  }
}

}  // namespace
}  // namespace vux::object_test
