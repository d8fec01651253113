/*
 * Runs the drivers registered for performers by name with a count and checks what each leaves
 * behind in a world of performers. A drive's last line reports how far it moved the call counter,
 * and that number is compared together with the sprites or the sprite key afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/performers.h"
#include "objects_testsupport/performer_fixtures.h"
#include "testsupport/call_counts.h"

namespace vux::object_test {
namespace {

using testsupport::CallsOf;
using testsupport::DriveLines;

class PerformerDriversTest : public ::testing::Test {
 protected:
  // The drivers must be registered before a test can drive them by name.
  void SetUp() override { ASSERT_TRUE(object::RegisterPerformerTestDrivers()); }
  PerformerWorld world;
};

// An odd count gives every lifter new weights of its own sprite's key; an
// even one leaves them released. Other performers' attachments stay.
TEST_F(PerformerDriversTest, TheLifecycleDriverReleasesTheWeightsAndGivesThemBackForAnOddCount) {
  std::vector<object::WeightLifter*> lifters = {world.Spawn<object::WeightLifter>(object::kWeightLifter, 0),
                                               world.Spawn<object::WeightLifter>(object::kWeightLifter, 1)};
  auto* singer = world.Spawn<object::Singer>(object::kSinger, 0);
  const object::ShowSprite* stand = singer->attached.get();
  ASSERT_NE(stand, nullptr);

  struct Case {
    const char* count;
    bool weights;
  };
  // -3 % 2 is -1 in C++, so a driver testing for a remainder of 1 would take -3 for even. The
  // expected delta stays at 2 whatever the count.
  for (const Case c : {Case{"1", true}, Case{"2", false}, Case{"-3", true}, Case{"0", false}}) {
    SCOPED_TRACE(c.count);
    const std::uint64_t calls = CallsOf("PerformerLifecycleAttachedFixture");
    const std::vector<std::string> lines = DriveLines("PerformerLifecycleAttachedFixture", c.count);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("autotest: call-drive PerformerLifecycleAttachedFixture ") + c.count +
                                " calls-delta=2");
    EXPECT_EQ(CallsOf("PerformerLifecycleAttachedFixture"), calls + 2);
    for (object::WeightLifter* lifter : lifters) {
      // This has to stop the test on failure, because the next check reads through attached.
      ASSERT_EQ(lifter->attached != nullptr, c.weights);
      if (!c.weights) continue;
      EXPECT_STREQ(lifter->attached->SpriteName(), lifter->Look()->SpriteName());
    }
    EXPECT_EQ(singer->attached.get(), stand);
  }
}

TEST_F(PerformerDriversTest, TheLifecycleDriverWithoutObjectManagerDoesNothing) {
  game::GetContext().object_manager = nullptr;
  const std::vector<std::string> lines = DriveLines("PerformerLifecycleAttachedFixture", "1");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "autotest: call-drive PerformerLifecycleAttachedFixture 1 calls-delta=0");
  // The world outlives this line, so its manager goes back into the context before teardown.
  game::GetContext().object_manager = world.manager;
}

// The service staff drawing driver: the type's sprite key BARMAN in even
// passes (drawn) and NONE in odd ones (not drawn); the key comes back.
TEST_F(PerformerDriversTest, TheServiceDrawingDriverDrawsTheEvenPassesAndPutsTheSpriteKeyBack) {
  auto* server = static_cast<object::Staff*>(world.Create("barman", object::kServiceStaff));
  ASSERT_NE(PerformerWorld::Look(*server), nullptr);
  // Copied as a string, because the driver changes the definition's own sprite while it runs.
  const std::string key = server->definition->sprite;
  EXPECT_EQ(DriveLines("objects.staff-draw.service", "6"),
            std::vector<std::string>{"autotest: call-drive objects.staff-draw.service 6 calls-delta=6"});
  // All six passes count as calls, but only passes 0, 2 and 4 draw, hence 3.
  EXPECT_EQ(PerformerWorld::Look(*server)->draws.size(), 3u);
  EXPECT_EQ(server->definition->sprite, key);
}

}  // namespace
}  // namespace vux::object_test
