/*
 * Checks ExecuteOrdered, which prices and produces units on worker threads but commits their
 * results in index order on the calling thread. Most tests describe the units as a list of
 * UnitPlan, let a Recorder supply the callbacks, and compare what it saw with the expected
 * commits. Delays force units to finish out of order, and equal started and finished counts show
 * that no worker was still producing when the run ended. OrderedWorkerCount and AssignShards,
 * which choose the number of threads and spread units over shards, are checked by tables.
 */
#include "convert/ordered_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vux::convert {
namespace {

using Clock = std::chrono::steady_clock;

// What one unit does: how long it works, whether it throws, what its
// commit answers, and what it costs.
struct UnitPlan {
  int delay_ms = 0;
  bool throws = false;
  bool commit_ok = true;
  // Weighed against the budget passed to Run.
  std::uint64_t cost = 1;
};

// Runs ExecuteOrdered over `plan` and records everything the callbacks saw.
// The result of unit i is the text "r<i>", built on the worker and moved
// through to the commit.
class Recorder {
 public:
  explicit Recorder(std::vector<UnitPlan> plan) : plan_(std::move(plan)) {}

  // The counters are not reset, so a Recorder serves one run. The calling thread is noted first
  // because Commit compares against it.
  bool Run(int jobs, std::uint64_t budget) {
    caller_ = std::this_thread::get_id();
    return ExecuteOrdered<std::string>(
        plan_.size(), jobs, budget,
        [this](std::uint64_t i) {
          // With several workers this callback runs on their threads, so the list needs the lock.
          std::lock_guard lock(mutex_);
          cost_calls_.push_back(i);
          return plan_[i].cost;
        },
        [this](std::uint64_t i) { return Produce(i); },
        [this](std::uint64_t i, std::string& result) { return Commit(i, result); });
  }

  std::string Produce(std::uint64_t i) {
    const UnitPlan& unit = plan_[i];
    {
      std::lock_guard lock(mutex_);
      producer_threads_.insert(std::this_thread::get_id());
      // Added when production starts and taken off in Commit, so a finished result still waiting
      // for its turn counts as outstanding.
      outstanding_ += unit.cost;
      max_outstanding_ = std::max(max_outstanding_, outstanding_);
      // Two flags cover both orders of arrival: a costly unit starting while others run, and any
      // unit starting while a costly one runs. Both are checked before running_ and alone_running_
      // include this unit, or it would count as its own neighbour.
      if (running_ > 0 && unit.cost > budget_of_alone_) ran_with_others_ = true;
      if (alone_running_) ran_beside_alone_ = true;
      if (unit.cost > budget_of_alone_) alone_running_ = true;
      ++running_;
      ++started_;
    }
    // Sleeps without the lock, otherwise the units could not overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(unit.delay_ms));
    {
      std::lock_guard lock(mutex_);
      --running_;
      // Counted before the throw below, so started_ == finished_ also holds for units that fail.
      ++finished_;
      if (unit.cost > budget_of_alone_) alone_running_ = false;
    }
    if (unit.throws) throw std::runtime_error("unit " + std::to_string(i));
    return "r" + std::to_string(i);
  }

  bool Commit(std::uint64_t i, std::string& result) {
    EXPECT_EQ(std::this_thread::get_id(), caller_) << "commit of unit " << i;
    EXPECT_EQ(result, "r" + std::to_string(i));
    // Needs no lock: commits are expected on the calling thread alone, as checked above, and
    // workers do not touch this list.
    committed_.push_back(i);
    {
      std::lock_guard lock(mutex_);
      outstanding_ -= plan_[i].cost;
    }
    return plan_[i].commit_ok;
  }

  // Units above this cost must run with no other unit beside them.
  void MarkAloneAbove(std::uint64_t cost) { budget_of_alone_ = cost; }

  // The tests read these fields without the lock, which relies on the workers having ended when
  // the run returns or throws.
  std::vector<std::uint64_t> committed_;
  std::vector<std::uint64_t> cost_calls_;
  std::set<std::thread::id> producer_threads_;
  std::uint64_t max_outstanding_ = 0;
  int started_ = 0;
  int finished_ = 0;
  bool ran_with_others_ = false;
  bool ran_beside_alone_ = false;

 private:
  std::vector<UnitPlan> plan_;
  std::thread::id caller_;
  std::mutex mutex_;
  std::uint64_t outstanding_ = 0;
  // No cost exceeds the default, so both flags stay false unless MarkAloneAbove is called.
  std::uint64_t budget_of_alone_ = UINT64_MAX;
  bool alone_running_ = false;
  int running_ = 0;
};

// The commit list expected after n units: 0 to n-1 in order.
std::vector<std::uint64_t> Iota(std::uint64_t n) {
  std::vector<std::uint64_t> v(n);
  for (std::uint64_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

// Later units finish first, early ones last: commits must still come in order.
std::vector<UnitPlan> Staggered(int units) {
  std::vector<UnitPlan> plan(units);
  // Evaluated as ((units - i) % 4) * 3. Nine units get 3, 0, 9, 6, 3, 0, 9, 6 and 3 ms, so unit 1
  // can be done before unit 0.
  for (int i = 0; i < units; ++i) plan[i].delay_ms = (units - i) % 4 * 3;
  return plan;
}

TEST(OrderedExecutor, CommitsEveryUnitInIndexOrderOnTheCallingThread) {
  struct Case {
    const char* name;
    std::vector<UnitPlan> plan;
    int jobs;
  };
  std::vector<UnitPlan> slow_head(12);
  // The other workers finish units meanwhile, and those results have to wait for unit 0.
  slow_head[0].delay_ms = 40;
  const Case cases[] = {
      {"serial", Staggered(9), 1},
      {"two threads", Staggered(9), 2},
      {"more threads than units", Staggered(5), 16},
      {"one per hardware thread", Staggered(9), 0},
      {"negative jobs", Staggered(9), -3},
      {"a slow first unit", slow_head, 4},
  };
  for (const Case& c : cases) {
    Recorder r(c.plan);
    EXPECT_TRUE(r.Run(c.jobs, 1000)) << c.name;
    EXPECT_EQ(r.committed_, Iota(c.plan.size())) << c.name;
    EXPECT_EQ(r.started_, static_cast<int>(c.plan.size())) << c.name;
    // An upper bound only, because a quick run may leave some worker without a unit.
    EXPECT_LE(r.producer_threads_.size(), static_cast<std::size_t>(OrderedWorkerCount(c.plan.size(), c.jobs)))
        << c.name;
    // Units are handed out in increasing index order; the same index may be
    // priced again after a wait.
    EXPECT_TRUE(std::is_sorted(r.cost_calls_.begin(), r.cost_calls_.end())) << c.name;
  }
}

TEST(OrderedExecutor, OneWorkerRunsOnTheCallingThreadWithoutCosts) {
  struct Case {
    std::uint64_t units;
    int jobs;
  };
  // One unit or one job gives a single worker. Costs are then not asked for at all, so the budget
  // of 1 has no effect.
  for (const Case c : {Case{1, 8}, Case{1, 0}, Case{6, 1}}) {
    Recorder r(Staggered(static_cast<int>(c.units)));
    EXPECT_TRUE(r.Run(c.jobs, 1));
    EXPECT_EQ(r.committed_, Iota(c.units));
    EXPECT_TRUE(r.cost_calls_.empty()) << c.units << " units, jobs " << c.jobs;
    // Fatal, because the next line dereferences begin().
    ASSERT_EQ(r.producer_threads_.size(), 1u);
    EXPECT_EQ(*r.producer_threads_.begin(), std::this_thread::get_id());
  }
}

TEST(OrderedExecutor, NoUnitsIsSuccessWithNothingCalled) {
  for (int jobs : {1, 4, 0}) {
    bool called = false;
    EXPECT_TRUE(ExecuteOrdered<int>(
        0, jobs, 1,
        [&](std::uint64_t) {
          called = true;
          return std::uint64_t{1};
        },
        [&](std::uint64_t) {
          called = true;
          return 0;
        },
        [&](std::uint64_t, int&) {
          called = true;
          return true;
        }));
    EXPECT_FALSE(called) << "jobs " << jobs;
  }
}

TEST(OrderedExecutor, WorkerCount) {
  // hardware_concurrency may return 0 when the number is not known.
  const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  struct Case {
    std::uint64_t units;
    int jobs;
    int workers;
  };
  // Zero or negative jobs mean one worker per hardware thread. The result is capped by the number
  // of units but is at least 1, even for no units. UINT64_MAX units guard against narrowing the
  // count to int before taking the minimum, which would give -1.
  const Case cases[] = {
      {0, 4, 1}, {1, 4, 1}, {3, 8, 3}, {100, 8, 8}, {100, 1, 1},
      {100, 0, std::min(100, hardware)}, {100, -5, std::min(100, hardware)}, {1, 0, 1},
      {UINT64_MAX, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OrderedWorkerCount(c.units, c.jobs), c.workers) << c.units << " units, jobs " << c.jobs;
  }
}

TEST(OrderedExecutor, TheBudgetBoundsTheCostInFlight) {
  // Unit 0 is slow and everything after it is quick: without the budget the
  // workers would run through every unit while unit 0 still works.
  std::vector<UnitPlan> plan(16);
  plan[0].delay_ms = 300;  // long enough for the other workers to start even on a loaded machine
  // A budget of 30 has room for three units of 10, so the fourth thread is held back by the budget
  // alone.
  for (UnitPlan& u : plan) u.cost = 10;
  Recorder r(plan);
  EXPECT_TRUE(r.Run(4, 30));
  EXPECT_EQ(r.committed_, Iota(16));
  // Units 1 and 2 start beside unit 0, unit 3 waits for it.
  EXPECT_EQ(r.max_outstanding_, 30u);
}

TEST(OrderedExecutor, AUnitAboveTheBudgetRunsAlone) {
  std::vector<UnitPlan> plan(10);
  for (int i = 0; i < 10; ++i) plan[i].delay_ms = i % 3 * 4;
  // Costs more than the whole budget of 100 and could never fit within it, yet it must run rather
  // than block forever. The other units cost 1 each, so only the two costly ones cause any
  // waiting.
  plan[4].cost = 500;
  plan[4].delay_ms = 20;
  plan[9].cost = 500;  // the last unit too
  Recorder r(plan);
  // Same value as the budget below, so the flags watch exactly the units that exceed it.
  r.MarkAloneAbove(100);
  EXPECT_TRUE(r.Run(4, 100));
  EXPECT_EQ(r.committed_, Iota(10));
  EXPECT_FALSE(r.ran_with_others_);
  EXPECT_FALSE(r.ran_beside_alone_);
}

TEST(OrderedExecutor, AFalseCommitStopsTheRunAfterEveryWorkerEnded) {
  struct Case {
    const char* name;
    int units;
    int false_at;
    int jobs;
  };
  const Case cases[] = {
      {"unit 3 of 8 on 4 threads", 8, 3, 4},
      {"the first unit", 8, 0, 4},
      {"the last unit", 8, 7, 4},
      {"serial", 8, 3, 1},
  };
  for (const Case& c : cases) {
    std::vector<UnitPlan> plan = Staggered(c.units);
    plan[c.false_at].commit_ok = false;
    // The serial case never reaches these units.
    for (int i = c.false_at + 1; i < c.units; ++i) plan[i].delay_ms = 15;  // still working at the stop
    Recorder r(plan);
    EXPECT_FALSE(r.Run(c.jobs, 1000)) << c.name;
    // The refusing unit is in the list too, because Commit records it before answering: false_at 3
    // gives 0, 1, 2, 3.
    EXPECT_EQ(r.committed_, Iota(c.false_at + 1)) << c.name;
    EXPECT_EQ(r.started_, r.finished_) << c.name << ": a worker outlived the run";
  }
}

// Which exception leaves the run, and only once every worker has ended.
TEST(OrderedExecutor, TheFirstThrowInIndexOrderIsRethrownAfterTheWorkersEnd) {
  struct Case {
    const char* name;
    std::vector<int> throwing;
    int false_commit;  // -1: none
    int jobs;
    const char* rethrown;  // nullptr: the run returns false
    // Number of units committed before the run stops.
    int committed;
  };
  // Index order decides, not time. With unit 2 throwing, a false commit of unit 1 comes first and
  // the run returns false; a false commit planned for unit 4 is never reached, so the exception
  // wins.
  const Case cases[] = {
      {"one unit throws", {2}, -1, 4, "unit 2", 2},
      {"the first unit throws", {0}, -1, 4, "unit 0", 0},
      {"a later unit throws first in time", {2, 5}, -1, 4, "unit 2", 2},
      {"serial", {2, 5}, -1, 1, "unit 2", 2},
      {"an earlier false commit drops the exception", {2}, 1, 4, nullptr, 2},
      {"a false commit after the throw comes too late", {2}, 4, 4, "unit 2", 2},
  };
  for (const Case& c : cases) {
    std::vector<UnitPlan> plan(8);
    for (int i = 0; i < 8; ++i) plan[i].delay_ms = 15;  // workers are busy when the throw is seen
    for (int t : c.throwing) plan[t].throws = true;
    // On four threads units 0 to 3 start together. Units 0, 1 and 3 end after about 15 ms, which
    // lets unit 5 start and throw at once, some 15 ms ahead of unit 2.
    plan[2].delay_ms = 30;                          // unit 2 throws later than unit 5
    plan[5].delay_ms = 0;
    if (c.false_commit >= 0) plan[c.false_commit].commit_ok = false;
    Recorder r(plan);
    std::string caught;
    // Starts as true so that a false can only come from the run itself.
    bool result = true;
    try {
      result = r.Run(c.jobs, 1000);
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    if (c.rethrown != nullptr) {
      EXPECT_EQ(caught, c.rethrown) << c.name;
    } else {
      EXPECT_EQ(caught, "") << c.name;
      EXPECT_FALSE(result) << c.name;
    }
    EXPECT_EQ(r.committed_, Iota(c.committed)) << c.name;
    EXPECT_EQ(r.started_, r.finished_) << c.name << ": a worker outlived the run";
  }
}

TEST(OrderedExecutor, ACommitThatThrowsLeavesAfterTheWorkersEnd) {
  std::vector<UnitPlan> plan(8);
  for (UnitPlan& u : plan) u.delay_ms = 15;
  Recorder r(plan);
  std::atomic<int> commits{0};
  std::string caught;
  try {
    ExecuteOrdered<std::string>(
        plan.size(), 4, 1000, [](std::uint64_t) { return std::uint64_t{1}; },
        [&](std::uint64_t i) { return r.Produce(i); },
        [&](std::uint64_t i, std::string&) {
          // Units 0 and 1 have been committed by then, hence the count of 2 below.
          if (i == 2) throw std::runtime_error("commit 2");
          ++commits;
          return true;
        });
  } catch (const std::runtime_error& e) {
    caught = e.what();
  }
  EXPECT_EQ(caught, "commit 2");
  EXPECT_EQ(commits.load(), 2);
  EXPECT_EQ(r.started_, r.finished_);
}

// cost is asked on the workers; an exception there must not escape a worker
// thread (std::terminate) but stop the run and leave it like produce's does.
TEST(OrderedExecutor, ACostThatThrowsIsRethrownAfterTheWorkersEnd) {
  std::vector<UnitPlan> plan(8);
  for (UnitPlan& u : plan) u.delay_ms = 15;
  Recorder r(plan);
  std::string caught;
  try {
    ExecuteOrdered<std::string>(
        plan.size(), 4, 1000,
        [](std::uint64_t i) -> std::uint64_t {
          // No unit fails to produce and no commit refuses, so this exception is the only thing
          // that can stop the run.
          if (i == 5) throw std::runtime_error("cost 5");
          return 1;
        },
        [&](std::uint64_t i) { return r.Produce(i); }, [](std::uint64_t, std::string&) { return true; });
  } catch (const std::runtime_error& e) {
    caught = e.what();
  }
  EXPECT_EQ(caught, "cost 5");
  EXPECT_EQ(r.started_, r.finished_);
}

TEST(OrderedExecutor, ResultsAreMovedNotCopied) {
  // The unique_ptr member makes the type impossible to copy, so a copy inside ExecuteOrdered would
  // already fail to compile.
  struct MoveOnly {
    explicit MoveOnly(std::uint64_t v) : value(std::make_unique<std::uint64_t>(v)) {}
    std::unique_ptr<std::uint64_t> value;
  };
  for (int jobs : {1, 3}) {
    std::vector<std::uint64_t> seen;
    EXPECT_TRUE(ExecuteOrdered<MoveOnly>(
        20, jobs, 5, [](std::uint64_t) { return std::uint64_t{1}; },
        [](std::uint64_t i) { return MoveOnly(i * 7); },
        [&](std::uint64_t, MoveOnly& r) {
          seen.push_back(*r.value);
          return true;
        }));
    std::vector<std::uint64_t> expected;
    // The factor 7 tells the produced values apart from plain indices.
    for (std::uint64_t i = 0; i < 20; ++i) expected.push_back(i * 7);
    EXPECT_EQ(seen, expected) << "jobs " << jobs;
  }
}

TEST(OrderedExecutor, TheSameCommitsAndFirstErrorForAnyThreadCount) {
  std::vector<UnitPlan> plan = Staggered(24);
  plan[17].commit_ok = false;
  // Lies behind the false commit of unit 17, so its exception must be dropped even when a worker
  // hits it before that commit.
  plan[20].throws = true;
  std::vector<std::uint64_t> reference;
  for (int jobs : {1, 2, 16}) {
    Recorder r(plan);
    EXPECT_FALSE(r.Run(jobs, 6));
    // Relies on 1 being first in the list: the serial run sets what the threaded runs are compared
    // with.
    if (jobs == 1) reference = r.committed_;
    EXPECT_EQ(r.committed_, reference) << "jobs " << jobs;
  }
  EXPECT_EQ(reference, Iota(18));
}

TEST(OrderedExecutor, AssignShards) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> costs;
    // Sets the length of the result; costs may hold more or fewer entries.
    std::uint64_t units;
    std::int32_t count;
    std::vector<std::int32_t> shards;
  };
  // Units are placed by falling cost, each on the shard with the least load, the lowest number
  // winning a tie. For {5, 5, 9} on two shards, 9 goes to shard 0, the first 5 to shard 1, and the
  // second 5 also to shard 1, since 5 is less than 9. Counting a cost of 0 as 1 is what makes free
  // units alternate instead of piling up in shard 0.
  const Case cases[] = {
      {"largest first to the least loaded", {5, 5, 9}, 3, 2, {1, 1, 0}},
      {"count 0 puts everything in shard 0", {5, 5, 9}, 3, 0, {0, 0, 0}},
      {"negative count", {5, 5, 9}, 3, -2, {0, 0, 0}},
      {"a cost of 0 counts as 1", {0, 0, 0, 0}, 4, 2, {0, 1, 0, 1}},
      {"equal costs keep index order", {3, 3, 3}, 3, 3, {0, 1, 2}},
      {"more shards than units", {1, 2}, 2, 5, {1, 0}},
      {"no units", {}, 0, 3, {}},
      {"only the first units count", {1, 9, 4}, 2, 2, {1, 0}},
      {"units past the costs cost 0 and still get a shard", {5}, 3, 2, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssignShards(c.costs, c.units, c.count), c.shards) << c.name;
  }
}

}  // namespace
}  // namespace vux::convert
