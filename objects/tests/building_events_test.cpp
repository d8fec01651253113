/*
 * Checks the three-slot show programme of a stage: which slot is current, how a show starts, is
 * cancelled and ends, and how a saved programme is restored. Stage sets the hour and then attaches
 * the events, since the current slot is picked at creation. Update drives the show, and its
 * effects are read from the captured performer placements and from the posted messages.
 */
#include <gtest/gtest.h>

#include "objects_testsupport/building_fixtures.h"
#include "base/log.h"
#include "world/placement.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

// Filled together by one callback, so entry i of both lists belongs to the same delivered message.
std::vector<world::PerformerPlacement> g_placed;
std::vector<int> g_types;

class BuildingEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_placed.clear();
    g_types.clear();
    // The payload is read as a PerformerPlacement and copied, so the tests do not depend on the
    // sender's buffer after delivery.
    w.handler->links.deliver_to_world = [](void*, messages::Message& m, const char* payload) {
      g_types.push_back(m.data);
      g_placed.push_back(*reinterpret_cast<const world::PerformerPlacement*>(payload));
      return true;
    };
  }
  Building* Stage(float hour) {
    // The hour must be set before the events are created; setting it afterwards would not move the
    // current slot to match.
    Day().day_time = hour;
    Building* stage = w.Build("STAGE");
    stage->events = CreateBuildingEvents(new BuildingEvents(), static_cast<int>(stage->id));
    return stage;
  }
  BuildingWorld w;
};

// Hours 10, 12 and 17 fall to slots 0, 1 and 2, and hour 20, past the last show, goes back to slot
// 0.
TEST_F(BuildingEventsTest, CurrentSlotFollowsTheDayTimeAtCreation) {
  EXPECT_EQ(Stage(10.0f)->events->current, 0);
  EXPECT_EQ(Stage(12.0f)->events->current, 1);
  EXPECT_EQ(Stage(17.0f)->events->current, 2);
  EXPECT_EQ(Stage(20.0f)->events->current, 0);
}

TEST_F(BuildingEventsTest, CatwalkRequestsThreePerformersWithVariantsInOrder) {
  Building* stage = Stage(10.0f);
  stage->open_status = 0;
  // The guest is in the audience before the start, so the message about the start has a receiver.
  stage->events->AddGuest(900);
  stage->events->Update();
  ASSERT_EQ(g_placed.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_placed[i].variant, i);
    EXPECT_EQ(g_placed[i].stage, stage->id);
    EXPECT_EQ(g_types[i], kCatwalk);
  }
  EXPECT_TRUE(stage->events->active);
  const auto started = w.Of(58);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].message.receiver, 900);
  EXPECT_EQ(started[0].delay, 2.0f);
  EXPECT_EQ(stage->events->GetActiveEventId(), 0);
}

// Cancelling stops the show but does not move on to the next slot. Each start asks for three
// performers, so two starts leave six placements.
TEST_F(BuildingEventsTest, CancelledShowStaysCurrentAndStartsAgain) {
  Building* stage = Stage(10.0f);
  stage->open_status = 0;
  stage->events->Update();
  stage->events->CancelCurrent();
  EXPECT_FALSE(stage->events->active);
  EXPECT_EQ(stage->events->current, 0);
  stage->events->Update();
  EXPECT_TRUE(stage->events->active);
  EXPECT_EQ(g_placed.size(), 6u);
}

// Availability is switched off before the stage is made. The slots then hold -1 with zero price
// and intensity, and Update still marks the show active although no performer is requested.
TEST_F(BuildingEventsTest, WithoutAvailableEventsSlotsHoldNoEvent) {
  for (auto& e : Day().params->events) e.available = false;
  Building* stage = Stage(10.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stage->events->GetSlotEventId(i), -1);
    EXPECT_EQ(stage->events->slots[i].price, 0.0f);
    EXPECT_EQ(stage->events->slots[i].male_intensity, 0.0f);
  }
  stage->open_status = 0;
  stage->events->Update();
  EXPECT_TRUE(g_placed.empty());
  EXPECT_TRUE(stage->events->active);
}

// Slots run from 0 to 2, and event 3 is refused too. Each refused call leaves slot 0 with event 0,
// and reading a slot outside the range gives -1. The valid call then takes price and intensity
// from the event.
TEST_F(BuildingEventsTest, SlotAndEventOutsideTheirRangesChangeNothing) {
  Building* stage = Stage(10.0f);
  BuildingEvents& ev = *stage->events;
  ev.SetSlotEvent(3, 1);
  ev.SetSlotEvent(-1, 1);
  ev.SetSlotEvent(0, 3);
  EXPECT_EQ(ev.GetSlotEventId(0), 0);
  EXPECT_EQ(ev.GetSlotEventId(3), -1);
  EXPECT_EQ(ev.GetSlotEventId(-2), -1);
  ev.SetSlotEvent(1, 1);
  EXPECT_EQ(ev.GetSlotEventId(1), 1);
  EXPECT_FLOAT_EQ(ev.slots[1].price, 3.0f);
  EXPECT_FLOAT_EQ(ev.slots[1].male_intensity, 0.7f);
}

// At hour 10 the stage starts on slot 0, but the saved show was running and slot 1 has the
// audience, so loading moves the current slot to 1 and logs the change.
TEST_F(BuildingEventsTest, SavedRunningSlotWithAudienceComesBackCurrent) {
  Building* stage = Stage(10.0f);
  world_save::BuildingEventsJson saved;
  saved.owner = static_cast<std::int32_t>(stage->id);
  saved.active = true;
  for (int i = 0; i < 3; ++i) saved.slots[i] = {0, 0, {}, 0, {}, 9.0f + 4.0f * i, 2.5f, 4.0f};
  saved.slots[1].guest_count = 2;
  saved.slots[1].guests = {501, 502};
  saved.slots[2].event = 99;  // outside the catalog: no event
  static std::string logged;
  logged.clear();
  // The string is static because the tap captures nothing. The tap is taken out right after the
  // load so that later log lines do not reach it.
  log::SetTap([](const char* m) { logged += m; });
  stage->events->LoadSaved(saved);
  log::SetTap(nullptr);
  EXPECT_EQ(stage->events->current, 1);
  EXPECT_NE(logged.find("building events: restored slot index 0 -> 1"), std::string::npos);
  EXPECT_EQ(stage->events->GetSlotEventId(2), -1);
  EXPECT_EQ(stage->events->slots[2].price, 4.0f);  // the saved price stays
  EXPECT_EQ(stage->events->slots[2].male_intensity, 0.0f);
}

TEST_F(BuildingEventsTest, ClosedStagePastTheSlotEndSendsItselfTheEnd) {
  Building* stage = Stage(10.0f);
  // The clock moves after creation, so slot 0 is still current when its time has run out. One
  // message 59 then goes from the stage to itself.
  Day().day_time = 12.0f;
  stage->events->Update();
  const auto ends = w.Of(59);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].message.receiver, static_cast<std::int32_t>(stage->id));
}

}  // namespace
}  // namespace vux::object_test
