#include "commands/recording.h"

#include <gtest/gtest.h>

namespace vux::command {
namespace {

// A Recorder call and whether the ordering rules accept it.
struct Step {
  char op;  // 'c' Record, 'k' AddCheckpoint, 'f' Finish
  std::uint32_t tick;
  bool accepted;
};

void RunSteps(const std::vector<Step>& steps) {
  Recorder r;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << " " << s.op << s.tick);
    const Recording before = r.recording;
    bool ok = s.op == 'c'   ? r.Record(s.tick, Dozer{1, 2})
              : s.op == 'k' ? r.AddCheckpoint(s.tick, s.tick * 10ull, std::nullopt)
                            : r.Finish(s.tick);
    EXPECT_EQ(ok, s.accepted);
    if (!ok) {
      EXPECT_EQ(r.recording, before);  // a refused call changes nothing
    }
  }
}

TEST(Recorder, OrderingRules) {
  const std::vector<std::vector<Step>> cases = {
      // Commands may share a tick; a checkpoint of tick T must come before its commands.
      {{'c', 0, true}, {'c', 0, true}, {'k', 0, false}, {'k', 1, true}, {'c', 0, false}, {'c', 1, true},
       {'k', 1, false}, {'k', 2, true}},
      // Checkpoint ticks strictly increase.
      {{'k', 5, true}, {'k', 5, false}, {'k', 4, false}, {'c', 4, false}, {'c', 5, true}},
      // The end is above the last command.
      {{'c', 9, true}, {'f', 9, false}, {'f', 10, true}},
      // The end is not below the last checkpoint.
      {{'k', 10, true}, {'f', 9, false}, {'f', 10, true}},
      // An empty recording ends at tick 0; a finished Recorder refuses everything.
      {{'f', 0, true}, {'c', 1, false}, {'k', 1, false}, {'f', 1, false}},
      // Command ticks never decrease.
      {{'c', 3, true}, {'c', 2, false}, {'c', 4294967295u, true}, {'f', 4294967295u, false}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    RunSteps(cases[i]);
  }
}

TEST(Recorder, KeepsCopiesAndFinishSetsEnd) {
  Recorder r;
  Command c = HireStaff{"Cleaner"};
  ASSERT_TRUE(r.Record(2, c));
  std::get<HireStaff>(c).profession = "changed";
  ASSERT_TRUE(r.Finish(7));
  EXPECT_TRUE(r.finished());
  EXPECT_EQ(r.recording.end_tick, 7u);
  EXPECT_EQ(std::get<HireStaff>(r.recording.commands[0].command).profession, "Cleaner");
}

TEST(ReplayCursor, HandsOutDueCommandsOnceAndFindsCheckpoints) {
  Recording rec;
  for (std::uint32_t tick : {0u, 2u, 3u, 3u, 7u}) rec.commands.push_back({tick, SetGameSpeed{static_cast<int>(tick)}});
  rec.checkpoints = {{0, 100, std::nullopt}, {5, 105, SectionDigests{}}, {10, 110, std::nullopt}};
  ReplayCursor cursor(rec);
  auto due = cursor.Due(3);
  ASSERT_EQ(due.size(), 4u);
  EXPECT_EQ(std::get<SetGameSpeed>(due[1]).level, 2);
  EXPECT_EQ(std::get<SetGameSpeed>(due[3]).level, 3);
  EXPECT_TRUE(cursor.Due(3).empty());
  EXPECT_TRUE(cursor.Due(1).empty());
  auto last = cursor.Due(10);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(std::get<SetGameSpeed>(last[0]).level, 7);
  EXPECT_TRUE(cursor.Due(4294967295u).empty());

  EXPECT_EQ(cursor.ExpectedCheckpoint(4), nullptr);
  EXPECT_EQ(cursor.ExpectedCheckpoint(5), &rec.checkpoints[1]);
  EXPECT_EQ(cursor.ExpectedHash(10), 110u);
  EXPECT_EQ(cursor.ExpectedHash(11), std::nullopt);
  EXPECT_EQ(ReplayCursor(Recording{}).ExpectedHash(0), std::nullopt);
}

}  // namespace
}  // namespace vux::command
