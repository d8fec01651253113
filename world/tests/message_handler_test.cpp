/*
 * Checks how posted messages reach their receivers: at once, after a delay, held back by a pause,
 * or passed on from the World to its stops. FakeWorld supplies the callbacks that the handler
 * reaches through its links and logs deliveries as (receiver, type) pairs, so the tests compare
 * whole logs, order included. The clock moves when a test sets it, and a call to Update then sends
 * what has come due. The probe hooks are globals, so a test that sets one resets it to nullptr
 * before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "game/context.h"
#include "world/messages.h"

namespace vux::messages {
namespace {

using namespace message_facade;

// A World stand-in: a clock, a pause flag, a log of deliveries and an optional
// reaction of a receiver.
struct FakeWorld {
  float time = 0.0f;
  bool paused = false;
  std::vector<std::pair<std::int32_t, std::int32_t>> delivered;  // (receiver, type)
  std::vector<std::int32_t> ship_stops, bus_stops, huts;
  // Must point at the live handler whenever repost_chain is above 0, because receiver 7 posts back
  // through it.
  Handler* handler = nullptr;
  int repost_chain = 0;  // receiver 7 posts to itself this many times

  Links MakeLinks() {
    Links l;
    l.context = this;
    l.game_time = [](void* c) { return static_cast<FakeWorld*>(c)->time; };
    l.world_paused = [](void* c) { return static_cast<FakeWorld*>(c)->paused; };
    l.deliver_to_object = [](void* c, std::int32_t receiver, Message& m) {
      auto* w = static_cast<FakeWorld*>(c);
      // A negative receiver stands for nobody: it is refused and leaves no entry in the log.
      if (receiver < 0) return false;
      w->delivered.push_back({receiver, m.type});
      // The count drops before the nested Post, since that call can deliver to receiver 7 again
      // before it returns. The type grows by one per step, so the log shows the order of the
      // chain.
      if (receiver == 7 && w->repost_chain > 0) {
        --w->repost_chain;
        Post(*w->handler, Message{7, 7, m.type + 1});
      }
      return true;
    };
    l.deliver_to_world = [](void* c, Message& m, const char*) {
      static_cast<FakeWorld*>(c)->delivered.push_back({kWorldReceiver, m.type});
      return true;
    };
    l.buildings_of_kind = [](void* c, int kind, std::vector<std::int32_t>& out) {
      auto* w = static_cast<FakeWorld*>(c);
      // Kinds other than the two stop kinds answer with the huts. The ids are appended, so what
      // the caller already holds in out stays.
      const auto& list = kind == kShipStopKind ? w->ship_stops : kind == kBusStopKind ? w->bus_stops : w->huts;
      out.insert(out.end(), list.begin(), list.end());
    };
    return l;
  }
};

class MessageHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler = Create();
    // The links carry the address of world, so the handler must be destroyed while world still
    // exists; TearDown runs before the members go.
    handler->links = world.MakeLinks();
    world.handler = handler;
  }
  void TearDown() override { Destroy(handler); }
  FakeWorld world;
  Handler* handler = nullptr;
};

// The context slot holds the handler created last. Destroying the current one empties the slot,
// and a null handler is accepted.
TEST_F(MessageHandlerTest, CreateAndDestroyKeepTheContextSlot) {
  EXPECT_EQ(Current(), handler);
  Handler* other = Create();
  EXPECT_EQ(Current(), other);
  Destroy(handler);  // not current: the slot stays
  EXPECT_EQ(Current(), other);
  Destroy(other);
  EXPECT_EQ(Current(), nullptr);
  Destroy(nullptr);
  // The handler from SetUp is already gone, so TearDown needs a fresh one to destroy.
  handler = Create();
  handler->links = world.MakeLinks();
}

TEST_F(MessageHandlerTest, DelayedMessagesComeDueByTimeAndLeaveInQueueOrder) {
  PostDelayed(*handler, Message{1, 10, 50}, 5.0f);
  PostDelayed(*handler, Message{1, 11, 30}, 3.0f);
  ASSERT_EQ(handler->pending.size(), 2u);
  // Posted at time 0, so the stored due time equals the delay.
  EXPECT_EQ(handler->pending[0].time, 5.0f);
  EXPECT_EQ(handler->pending[1].time, 3.0f);

  // At 4.0 only the message due at 3.0 leaves, although it was queued behind the one due at 5.0.
  world.time = 4.0f;
  Update(*handler);
  EXPECT_EQ(world.delivered, (std::vector<std::pair<std::int32_t, std::int32_t>>{{11, 30}}));
  EXPECT_EQ(handler->pending.size(), 1u);

  // Both due at once: queue order, not time order.
  world.delivered.clear();
  handler->pending.clear();
  world.time = 0.0f;
  PostDelayed(*handler, Message{1, 10, 50}, 5.0f);
  PostDelayed(*handler, Message{1, 11, 30}, 3.0f);
  // The limit is inclusive: a message due at 5.0 goes out at time 5.0.
  world.time = 5.0f;
  Update(*handler);
  EXPECT_EQ(world.delivered, (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 50}, {11, 30}}));
  EXPECT_TRUE(handler->pending.empty());
  EXPECT_TRUE(handler->ready.empty());
}

// NaN compares false with every number, so a due test written as time <= now would keep that
// message queued for ever. A zero delay still goes through the queue and is not delivered inside
// PostDelayed.
TEST_F(MessageHandlerTest, NaNTimeCountsAsDueAndZeroDelayWaitsForTheNextUpdate) {
  PostDelayed(*handler, Message{1, 3, 1}, std::numeric_limits<float>::quiet_NaN());
  PostDelayed(*handler, Message{1, 4, 1}, 0.0f);
  EXPECT_TRUE(handler->ready.empty());
  EXPECT_TRUE(world.delivered.empty());
  Update(*handler);
  EXPECT_EQ(world.delivered.size(), 2u);
}

TEST_F(MessageHandlerTest, PauseQueuesJustAfterNowUnlessTheSenderIsUnpausable) {
  world.time = 2.0f;
  world.paused = true;
  Post(*handler, Message{1, 5, 9});
  Post(*handler, Message{kUnpausableSender, 6, 9});
  EXPECT_EQ(world.delivered, (std::vector<std::pair<std::int32_t, std::int32_t>>{{6, 9}}));
  ASSERT_EQ(handler->pending.size(), 1u);
  EXPECT_EQ(handler->pending[0].time, 2.0f + 0.0001f);
  // The message is due 0.0001 after the frozen clock, so no Update during the pause can release
  // it.
  Update(*handler);  // time has not moved while paused
  EXPECT_EQ(handler->pending.size(), 1u);
  world.paused = false;
  world.time = 2.1f;
  Update(*handler);
  EXPECT_EQ(world.delivered.back(), std::make_pair(5, 9));
}

TEST_F(MessageHandlerTest, ClearDelayedForReceiverKeepsTheProtectedTypes) {
  for (std::int32_t type : {63, 64, 22, 31, 56, 84, 1}) PostDelayed(*handler, Message{0, 8, type}, 1.0f);
  PostDelayed(*handler, Message{0, 9, 64}, 1.0f);
  // Of the seven types queued for receiver 8 only 64 and 1 go, hence 2. The 64 for receiver 9
  // stays because the receiver does not match.
  EXPECT_EQ(ClearDelayedForReceiver(*handler, 8), 2);
  std::vector<std::pair<std::int32_t, std::int32_t>> left;
  for (const Message& m : handler->pending) left.push_back({m.receiver, m.type});
  EXPECT_EQ(left, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                      {8, 63}, {8, 22}, {8, 31}, {8, 56}, {8, 84}, {9, 64}}));
}

TEST_F(MessageHandlerTest, DeepChainsOfImmediatePostsAreDeferredNotNested) {
  // A receiver that answers every message with another: the first
  // kMaxDispatchDepth run inside the post, the rest wait for the queue.
  world.repost_chain = 1000;
  Post(*handler, Message{7, 7, 0});
  EXPECT_EQ(world.delivered.size(), static_cast<std::size_t>(kMaxDispatchDepth));
  // The depth must unwind to 0, or later posts would be deferred too early.
  EXPECT_EQ(handler->dispatch_depth, 0);
  int updates = 0;
  // The cap of 2000 ends the loop if the chain never drains.
  while (!handler->pending.empty() && updates < 2000) {
    Update(*handler);
    ++updates;
  }
  // The first post plus its 1000 answers make 1001. Types 0 to 1000 in sequence show that
  // deferring neither loses nor reorders a message.
  ASSERT_EQ(world.delivered.size(), 1001u);
  for (std::size_t i = 0; i < world.delivered.size(); ++i) EXPECT_EQ(world.delivered[i].second, static_cast<int>(i));
}

// Only the first building of a list gets a copy: with ship stops 20 and 21, 20 is served and 21 is
// not. Bus stops count only when there is no ship stop.
TEST_F(MessageHandlerTest, ForwardToStopsPrefersShipStopsAndAddsTheComplaintsHut) {
  struct Case {
    std::vector<std::int32_t> ships, buses, huts;
    std::vector<std::pair<std::int32_t, std::int32_t>> expected;
  };
  const Case cases[] = {
      {{20, 21}, {30}, {40, 41}, {{20, 83}, {40, 83}}},
      {{}, {30, 31}, {}, {{30, 83}}},
      {{}, {}, {40}, {{40, 83}}},  // the stop copy goes to nobody
  };
  for (const Case& c : cases) {
    world.delivered.clear();
    world.ship_stops = c.ships;
    world.bus_stops = c.buses;
    world.huts = c.huts;
    Post(*handler, Message{3, kWorldReceiver, kForwardToStops});
    EXPECT_EQ(world.delivered, c.expected);
  }
  world.delivered.clear();
  Post(*handler, Message{3, kWorldReceiver, 0});
  EXPECT_EQ(world.delivered, (std::vector<std::pair<std::int32_t, std::int32_t>>{{kWorldReceiver, 0}}));
}

// The probe lambda captures nothing, so it records through this static list, which outlives a test
// and has to be cleared before use.
std::vector<std::pair<std::int32_t, std::int32_t>>& Hooked() {
  static std::vector<std::pair<std::int32_t, std::int32_t>> seen;
  return seen;
}

// Message 83 passes the post hook once, as the post to the World; the copies
// the World re-posts to the stop and the complaints hut bypass the hook (one
// that would swallow them does not) and follow the pause rule.
TEST_F(MessageHandlerTest, ForwardedCopiesBypassThePostHookAndKeepThePauseRule) {
  Hooked().clear();
  g_postProbe = [](Handler*, const Message& m) {
    Hooked().push_back({m.receiver, m.type});
    return m.receiver != kWorldReceiver;
  };
  world.ship_stops = {20};
  world.huts = {40};
  EXPECT_TRUE(Post(*handler, Message{3, kWorldReceiver, kForwardToStops}));
  EXPECT_EQ(Hooked(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{kWorldReceiver, kForwardToStops}}));
  EXPECT_EQ(world.delivered, (std::vector<std::pair<std::int32_t, std::int32_t>>{{20, 83}, {40, 83}}));

  world.delivered.clear();
  world.paused = true;
  world.time = 5.0f;
  // Dispatch is called directly because a paused Post would queue the message to the World itself.
  // Here the World handles it, and only the two copies meet the pause.
  EXPECT_TRUE(Dispatch(*handler, Message{3, kWorldReceiver, kForwardToStops}, nullptr));
  g_postProbe = nullptr;
  EXPECT_TRUE(world.delivered.empty());
  ASSERT_EQ(handler->pending.size(), 2u);
  EXPECT_EQ(handler->pending[0].receiver, 20);
  EXPECT_EQ(handler->pending[1].receiver, 40);
  for (const Message& queued : handler->pending) EXPECT_EQ(queued.time, 5.0f + 0.0001f);
}

// A swallowed message still reports success to its sender. Type 98 gets through, so the hooks
// decide message by message.
TEST_F(MessageHandlerTest, PostHooksSwallowMessages) {
  g_postProbe = [](Handler*, const Message& m) { return m.type == 99; };
  g_postDelayedProbe = [](Handler*, const Message& m, float) { return m.type == 99; };
  EXPECT_TRUE(Post(*handler, Message{1, 5, 99}));
  EXPECT_TRUE(PostDelayed(*handler, Message{1, 5, 99}, 1.0f));
  Post(*handler, Message{1, 5, 98});
  g_postProbe = nullptr;
  g_postDelayedProbe = nullptr;
  EXPECT_EQ(world.delivered, (std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 98}}));
  EXPECT_TRUE(handler->pending.empty());
}

}  // namespace
}  // namespace vux::messages
