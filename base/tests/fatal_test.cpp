/*
 * Checks how the program reports an address and how it ends when it meets input it cannot handle.
 * Both go through handlers installed with SetReportHandlers: one formats addresses, the other is
 * called on unhandled input. Without a handler, addresses print as bare hex and unhandled input
 * aborts. The fixture removes the handlers after each test, because they outlive the test that
 * sets them.
 */
#include "base/fatal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "base/log.h"
#include "testsupport/temp_dir.h"

namespace {

std::string Describe(std::uint64_t address) { return "fn+0x" + std::to_string(address); }
void Returns(const char*, const char*) {}

// Stands in for the program's runtime handler: one emergency log line, then
// exit 222 without exit handlers.
void ExitLikeTheRuntime(const char* place, const char* value) {
  // The line must be written before _exit, which ends the process at once without flushing stdio
  // buffers or running exit handlers.
  vux::log::EmergencyWrite("autotest: FAILED unsupported input reached: %s (%s)", place, value);
  ::_exit(222);
}

// A duplicate can be closed by its owner without closing stderr itself, which the death test still
// reads.
std::int64_t DupStderr(std::FILE*) { return ::dup(STDERR_FILENO); }
long RawWrite(std::int64_t fd, const void* bytes, std::size_t length) {
  return static_cast<long>(::write(static_cast<int>(fd), bytes, length));
}

class FatalTest : public ::testing::Test {
 protected:
  void TearDown() override { vux::fatal::SetReportHandlers({}); }
};

TEST_F(FatalTest, DescribeAddressUsesTheHookOrHex) {
  EXPECT_EQ(vux::fatal::DescribeAddress(0x1f2e), "1f2e");
  EXPECT_EQ(vux::fatal::DescribeAddress(0), "0");
  vux::fatal::SetReportHandlers({Describe, Returns});
  EXPECT_EQ(vux::fatal::DescribeAddress(5), "fn+0x5");
  vux::fatal::SetReportHandlers({});  // empty handlers replace installed ones
  EXPECT_EQ(vux::fatal::DescribeAddress(0xffffffffffUL), "ffffffffff");
}

TEST_F(FatalTest, UnhandledInputAbortsWithoutAHookOrWhenTheHookReturns) {
  // EXPECT_EXIT runs the call in a child process, so the abort ends the child and not the test
  // program. The second check shows that a handler which returns does not let execution continue
  // past UnhandledInput.
  EXPECT_EXIT(vux::fatal::UnhandledInput("place", "value"), ::testing::KilledBySignal(SIGABRT), "");
  vux::fatal::SetReportHandlers({nullptr, Returns});
  EXPECT_EXIT(vux::fatal::UnhandledInput("place", "value"), ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(FatalTest, UnhandledInputHookLogsAndExits222) {
  vux::testsupport::TempDir dir;
  // The backend, the log and the handlers are set up inside the statement, so they change the
  // child process only. The last argument is a regular expression matched against the child's
  // stderr, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        vux::log::EmergencyBackend backend;
        backend.dup_descriptor = DupStderr;  // the emergency line goes to stderr for the check
        backend.raw_write = RawWrite;
        vux::log::SetEmergencyBackend(backend);
        vux::log::Open(dir / "zandrovia.log");
        vux::fatal::SetReportHandlers({nullptr, ExitLikeTheRuntime});
        vux::fatal::UnhandledInput("Grid::IsAreaOpen", "an area kind or index out of range");
      },
      ::testing::ExitedWithCode(222),
      "^autotest: FAILED unsupported input reached: Grid::IsAreaOpen \\(an area kind or index out of range\\)");
}

}  // namespace
