/*
 * Exercises the one-place queue for a staged save load: queueing replaces what waits there, and
 * taking hands the load over and empties the place. Loads built here report to a StepLog when a
 * step runs and when the install step is destroyed. The queue outlives a test, so both tests leave
 * it empty.
 */
#include "host/pending_load.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/game.h"

namespace {

// Notes each step that runs, and each step object destroyed.
struct StepLog {
  std::vector<std::string> ran;
  std::vector<std::string> destroyed;
};

// The steps hold log by reference, so it must outlive the load, queued or taken.
vux::ui::PendingLoad MakeLoad(StepLog& log, const std::string& name, std::int32_t scenario) {
  vux::ui::PendingLoad load;
  load.scenario = scenario;
  // The guard's deleter notes when the install step's copy is gone.
  std::shared_ptr<void> guard(nullptr, [&log, name](void*) { log.destroyed.push_back(name); });
  // Once the local guard goes at return, only this capture and its copies own it, so the name is
  // logged once, after the last copy.
  load.install = [&log, name, guard] { log.ran.push_back(name + ".install"); };
  load.finish = [&log, name] { log.ran.push_back(name + ".finish"); };
  return load;
}

TEST(PendingLoadTest, ASecondQueuedLoadReplacesTheFirstUnrun) {
  StepLog log;
  vux::ui::QueueSaveLoad(MakeLoad(log, "first", 1));
  vux::ui::QueueSaveLoad(MakeLoad(log, "second", 4));
  EXPECT_EQ(log.destroyed, std::vector<std::string>{"first"});
  std::optional<vux::ui::PendingLoad> taken = vux::ui::TakePendingLoad();
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(vux::ui::HasPendingLoad());
  EXPECT_EQ(taken->scenario, 4);
  taken->install();
  taken->finish();
  EXPECT_EQ(log.ran, (std::vector<std::string>{"second.install", "second.finish"}));
  EXPECT_FALSE(vux::ui::TakePendingLoad().has_value());
}

TEST(PendingLoadTest, PendingWhileASlotIsRequestedOrALoadIsStaged) {
  vux::game::Game game;
  StepLog log;
  EXPECT_FALSE(vux::ui::LoadPendingFor(game));
  game.pending_load_slot = 3;
  EXPECT_TRUE(vux::ui::LoadPendingFor(game));  // requested, phase one not run yet
  // Back to no request, so the next check rests on the staged load alone.
  game.pending_load_slot = -1;
  vux::ui::QueueSaveLoad(MakeLoad(log, "staged", 0));
  EXPECT_TRUE(vux::ui::LoadPendingFor(game));
  // Dropping the result discards the load with its steps unrun.
  vux::ui::TakePendingLoad();
  EXPECT_FALSE(vux::ui::LoadPendingFor(game));
  EXPECT_TRUE(log.ran.empty());
}

}  // namespace
