#include <gtest/gtest.h>

#include <string>

#include "world/feedback.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

class FeedbackTest : public BareWorldTest {
 protected:
  void SetUp() override {
    BareWorldTest::SetUp();
    feedback::Vocabulary v;
    for (int i = 0; i < 26; ++i) v.commodity_keys.push_back("FEEDBACK_" + std::to_string(i));
    v.message_types = {{"MSG_HOT", 4, 0, 0}, {"MSG_WORLD", 0, 1, 0}, {"MSG_OBJECTS", 0, 0, 1}};
    feedback::SetVocabulary(v);
    // The array is static, so it outlives each fixture object and has to be zeroed again here, or
    // counts would leak from one test into the next.
    static std::int32_t counters[26];
    for (auto& c : counters) c = 0;
    g_counters = counters;
    world::ObjectLinks links = world::GetObjectLinks();
    // The lambda captures nothing and reaches the counters through the static g_counters. It
    // ignores its argument, so the providers pointer set below needs no real Providers object
    // behind it.
    links.failed_searches = [](commodity::Providers&) { return g_counters; };
    world::SetObjectLinks(links);
    world->providers = reinterpret_cast<commodity::Providers*>(&provider_storage_);
  }
  void TearDown() override {
    // The pointer aims into this fixture, so it is cleared before the base class tears the world
    // down.
    world->providers = nullptr;
    BareWorldTest::TearDown();
  }
  feedback::Feedback fb() { return feedback::Feedback(world->feedback); }
  static inline std::int32_t* g_counters = nullptr;
  int provider_storage_ = 0;
};

TEST_F(FeedbackTest, QueueHoldsSixteenAndHistorySix) {
  // The seventeenth add pushes out the oldest entry, K0, leaving K1 to K16.
  for (int i = 0; i < 17; ++i) fb().AddKey(("K" + std::to_string(i)).c_str(), i, 1);
  ASSERT_EQ(world->feedback->pending.size(), 16u);
  EXPECT_EQ(world->feedback->pending.front().key, "K1");
  Host().gui_free = true;
  // Setting the last check to the present keeps the missed-desires check from running during these
  // updates and adding messages of its own.
  world->feedback->last_missed_desires_check = world->day_time;
  for (int i = 0; i < 7; ++i) fb().Update();
  EXPECT_EQ(world->feedback->history.size(), 6u);
  // Seven updates move K1 to K7 into history; with room for six, K1 drops out.
  EXPECT_EQ(world->feedback->history.front().key, "K2");
  // 16, 15 ... 10 pending before each take: busy mode while 6 or more wait.
  ASSERT_EQ(Host().shown.size(), 7u);
  EXPECT_EQ(Host().shown[0], "1:K1");
  for (int i = 0; i < 5; ++i) fb().Update();
  // K11 is taken while K11 to K16 wait, which is six, so the prefix is still 1. K12 leaves with
  // five waiting and gets 2.
  EXPECT_EQ(Host().shown[10], "1:K11");
  EXPECT_EQ(Host().shown[11], "2:K12");
}

TEST_F(FeedbackTest, SuppressionAndScenarioWords) {
  fb().AddScenarioMessage("MSG_HOT");
  fb().AddScenarioMessage("MSG_WORLD");
  fb().AddScenarioMessage("NOT_A_WORD");
  EXPECT_EQ(world->feedback->suppressed_count, 1u);
  EXPECT_EQ(world->feedback->suppress_world, 1);
  fb().AddKey("HOT", 1, 0x104);  // low byte 4
  fb().AddText(u"hot", 1, 4);
  EXPECT_TRUE(world->feedback->pending.empty());
  // Suppression guards the pending queue, not history: the same key is still recorded here.
  fb().AppendHistoryKey("HOT", 1);
  EXPECT_EQ(world->feedback->history.size(), 1u);
  for (int i = 0; i < 120; ++i) fb().AddScenarioMessage("MSG_HOT");
  // Repeats of a word take a slot each: 1 + 120 would be 121, but the count stops at 100.
  EXPECT_EQ(world->feedback->suppressed_count, 100u);
}

TEST_F(FeedbackTest, InvalidateRemoveAndStaffMasks) {
  fb().AddKey("A", 5, 1);
  fb().AddText(u"A", 6, 1);
  fb().AddKey("B", 5, 1);
  fb().AppendHistoryKey("A", 5);
  fb().InvalidateObject(5);
  EXPECT_EQ(world->feedback->pending[0].object, -1);
  EXPECT_EQ(world->feedback->history[0].object, -1);
  fb().RemoveByObject(5);
  // InvalidateObject already replaced object 5 with -1, so RemoveByObject finds no match and all
  // three entries stay.
  EXPECT_EQ(world->feedback->pending.size(), 3u);
  fb().RemoveByText("A");
  ASSERT_EQ(world->feedback->pending.size(), 2u);
  // The key "A" was removed, but the wide text with the same letter stays and moves to the front.
  EXPECT_TRUE(world->feedback->pending[0].wide);
  fb().MarkStaffMessage(0x5, 7);
  fb().MarkStaffMessage(0x2, 7);
  fb().MarkStaffMessage(0x1, 13);
  // Masks for one staff type are combined by OR: 0x5 | 0x2 = 0x7. Type 7 is kept in slot 0, and
  // the mark for type 13 is dropped.
  EXPECT_EQ(fb().StaffMessages(7), 0x7u);
  EXPECT_EQ(world->feedback->staff_masks[0], 0x7u);
  EXPECT_EQ(fb().StaffMessages(13), 0u);
  fb().ClearStaffMessages(7);
  EXPECT_EQ(fb().StaffMessages(7), 0u);
}

TEST_F(FeedbackTest, MissedDesiresEveryHalfHourSkippingSunAndSwim) {
  // A new world's first update checks (25 against 9).
  g_counters[12] = 9;
  g_counters[13] = 9;
  fb().Update();
  EXPECT_TRUE(world->feedback->pending.empty());
  // The counter is reset although no message was queued for it.
  EXPECT_EQ(g_counters[12], 0);
  EXPECT_EQ(world->feedback->last_missed_desires_check, world->day_time);
  g_counters[3] = 6;
  g_counters[20] = 5;
  world->day_time += 0.4f;
  fb().Update();
  EXPECT_TRUE(world->feedback->pending.empty());
  world->day_time += 0.2f;
  fb().Update();
  ASSERT_EQ(world->feedback->pending.size(), 1u);
  EXPECT_EQ(world->feedback->pending[0].key, "FEEDBACK_3");
  EXPECT_EQ(world->feedback->pending[0].object, -2);
  EXPECT_EQ(g_counters[3], 0);
  // A count of 5 is too low to report and is left to grow, whereas the 6 above was reported and
  // reset.
  EXPECT_EQ(g_counters[20], 5);
  // Across midnight.
  world->feedback->last_missed_desires_check = 23.8f;
  world->day_time = 0.2f;
  g_counters[0] = 7;
  fb().Update();
  EXPECT_EQ(world->feedback->pending.size(), 1u);  // 0.4 hours only
  // From 23.8 to 0.5 is 0.7 hours across midnight, which is past the half hour, so the check runs.
  world->day_time = 0.5f;
  g_counters[0] = 7;
  fb().Update();
  EXPECT_EQ(world->feedback->pending.size(), 2u);
}

TEST_F(FeedbackTest, HistoryIteration) {
  float hour = -1;
  unsigned day = 9, object = 0;
  EXPECT_EQ(fb().BeginHistory(&hour, &day, &object), nullptr);
  // An empty history returns null but still overwrites the caller's hour and day with zero.
  EXPECT_EQ(hour, 0.0f);
  EXPECT_EQ(day, 0u);
  fb().AppendHistoryText(u"one", 3);
  fb().AppendHistoryText(u"two", 4);
  EXPECT_EQ(std::u16string(fb().BeginHistory(&hour, &day, &object)), u"one");
  EXPECT_EQ(object, 3u);
  EXPECT_EQ(hour, world->day_time);
  EXPECT_EQ(std::u16string(fb().NextHistory(&hour, &day, &object)), u"two");
  EXPECT_EQ(fb().NextHistory(&hour, &day, &object), nullptr);
  // Calling again after the end keeps returning null and does not start over.
  EXPECT_EQ(fb().NextHistory(&hour, &day, &object), nullptr);
  EXPECT_STREQ(feedback::Feedback::CommodityMessageKey(25), "FEEDBACK_25");
  EXPECT_EQ(feedback::Feedback::CommodityMessageKey(26), nullptr);
}

}  // namespace
}  // namespace vux::world_test
