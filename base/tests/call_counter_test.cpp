/*
 * Exercises named call counters, from counting and failure logging to the text commands that
 * report on or drive them. The counters are globals shared by the tests, so the fixture resets
 * them before each one. It also routes log messages into g_lines, where the tests compare them
 * word for word. The driver function stands in for real calls by raising its counter, which lets a
 * command measure the difference.
 */
#include "base/call_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"

namespace {

// Counters are built during static initialisation, as in the engine.
vux::test::CallCounter g_shared_first("h1test.shared");
// Has the same name as the counter before it, so the tests can tell which of the two a lookup by
// name finds.
vux::test::CallCounter g_shared_second("h1test.shared");
vux::test::CallCounter g_checked("h1test.checked");
vux::test::CallCounter g_driven("h1test.driven");
// Gets no driver, so "call-drive" has to refuse it although the name exists.
vux::test::CallCounter g_plain("h1test.plain");

std::vector<std::string> g_lines;
void Tap(const char* message) { g_lines.emplace_back(message); }

// Holds the last count Drive received; -1 means it has not run since SetUp.
int g_driver_argument = -1;
void Drive(int count) {
  g_driver_argument = count;
  for (int i = 0; i < count; ++i) g_driven.calls.fetch_add(1);
}
void Other(int) {}

class CallCounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vux::test::ResetCallCounters();
    g_lines.clear();
    g_driven.driver = Drive;
    g_driver_argument = -1;
    vux::log::SetTap(Tap);
  }
  // Removes the tap so that log output outside these tests no longer lands in g_lines.
  void TearDown() override { vux::log::SetTap(nullptr); }
};

TEST_F(CallCounterTest, RecordLogsTheReasonForTheFirstEightFailures) {
  // A passing check counts as a call but logs nothing, which is why 11 calls go with 10 failures
  // and 10 lines.
  g_checked.Record(true, "fine");
  for (int i = 0; i < 10; ++i) g_checked.Record(false, "bad value");
  EXPECT_EQ(g_checked.calls.load(), 11u);
  EXPECT_EQ(g_checked.failures.load(), 10u);
  ASSERT_EQ(g_lines.size(), 10u);
  for (int n = 1; n <= 8; ++n) {
    // The number counts failures, not calls: the first failure is #1 although it was the second
    // call.
    EXPECT_EQ(g_lines[n - 1], "autotest: FAILED counter-check h1test.checked #" + std::to_string(n) + ": bad value");
  }
  EXPECT_EQ(g_lines[8], "autotest: FAILED counter-check h1test.checked #9");
  EXPECT_EQ(g_lines[9], "autotest: FAILED counter-check h1test.checked #10");

  vux::test::ResetCallCounters();
  EXPECT_EQ(g_checked.calls.load(), 0u);
  EXPECT_EQ(g_checked.failures.load(), 0u);
}

TEST_F(CallCounterTest, Commands) {
  g_shared_first.calls = 3;
  g_shared_second.calls = 5;
  struct Case {
    std::string command;
    std::vector<std::string> args;
    bool handled;
    const char* line;  // null: nothing logged
  };
  const char* kDriveUsage = "autotest: FAILED call-drive: expected <function with a driver> <count>";
  // The cases run in order on the same counters. Calls on h1test.driven add up to 6, yet the
  // second drive reports 2, so the delta covers one command only. The count is echoed as typed,
  // which explains the two blanks before "+2x".
  const Case cases[] = {
      {"call-report", {"h1test.shared"}, true, "autotest: call-report h1test.shared calls=3"},
      {"call-report", {"h1test.none"}, true, "autotest: FAILED call-report: unrecognized function 'h1test.none'"},
      {"call-report", {}, true, "autotest: FAILED call-report: expected <function>"},
      {"call-report", {"h1test.shared", "x"}, true, "autotest: FAILED call-report: expected <function>"},
      {"call-drive", {"h1test.driven", "4"}, true, "autotest: call-drive h1test.driven 4 calls-delta=4"},
      {"call-drive", {"h1test.driven", " +2x"}, true, "autotest: call-drive h1test.driven  +2x calls-delta=2"},
      {"call-drive", {"h1test.driven", "many"}, true, "autotest: call-drive h1test.driven many calls-delta=0"},
      {"call-drive", {"h1test.plain", "2"}, true, kDriveUsage},
      {"call-drive", {"h1test.none", "2"}, true, kDriveUsage},
      {"call-drive", {"h1test.driven"}, true, kDriveUsage},
      {"Call-Report", {"h1test.shared"}, false, nullptr},
      {"call-list", {}, false, nullptr},
  };
  for (const Case& c : cases) {
    g_lines.clear();
    EXPECT_EQ(vux::test::ExecuteCallCounterCommand(c.command, c.args), c.handled) << c.command;
    if (c.line) {
      EXPECT_EQ(g_lines, std::vector<std::string>{c.line}) << c.command;
    } else {
      EXPECT_TRUE(g_lines.empty()) << c.command;
    }
  }
  // "many" was the last case to reach the driver. The later ones are refused before it is called,
  // otherwise the value would have changed.
  EXPECT_EQ(g_driver_argument, 0) << "a count without digits drives with 0";
}

TEST_F(CallCounterTest, SetCallDriverTakesTheFirstCounterOfAName) {
  EXPECT_TRUE(vux::test::SetCallDriver("h1test.shared", Other));
  EXPECT_EQ(g_shared_first.driver, &Other);
  EXPECT_EQ(g_shared_second.driver, nullptr);
  // A registered name followed by more text must not match.
  EXPECT_FALSE(vux::test::SetCallDriver("h1test.shared.more", Other));
  // SetUp does not clear this driver, so the test takes it back itself.
  g_shared_first.driver = nullptr;
}

}  // namespace
