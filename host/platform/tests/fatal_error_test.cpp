/*
 * Tests the ways the game reports fatal errors and notices, checking the log text and the exit
 * code. Calls that end the process run in a death test's child, and the parent then reads the
 * files it left. The trap test stays in one process, because its handler throws and so returns
 * control to the test.
 */
#include "game/fatal_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/log.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

std::string g_seen;

void Throwing(const char* message) {
  // The text is copied before the throw, since the message buffer may not outlive the unwinding.
  g_seen = message;
  throw std::runtime_error(message);
}

TEST(FatalError, TrapSeesTheMessageCutTo511AndStopsTheLogging) {
  TempDir dir;
  vux::log::Open(dir / "zandrovia.log");
  vux::game::SetFatalErrorTrap(Throwing);
  const std::string long_text(600, 'x');
  EXPECT_THROW(vux::game::FatalError("%s", long_text.c_str()), std::runtime_error);
  // The trap is global, so it is removed here to keep later tests from throwing through it.
  vux::game::SetFatalErrorTrap(nullptr);
  vux::log::Close();
  // Of the 600 characters the last 89 are dropped.
  EXPECT_EQ(g_seen, std::string(511, 'x'));
  const std::string log = ReadFile(dir / "zandrovia.log");
  EXPECT_NE(log.find("trapped FatalError - " + std::string(511, 'x') + "\n"), std::string::npos);
  // The trapped line has a dash after FatalError, so finding no colon form shows that the usual
  // report was not written.
  EXPECT_EQ(log.find("FatalError: "), std::string::npos);
}

// The child process of a death test writes its log (and standard output)
// into files that the parent reads afterwards.
class FatalErrorDeathTest : public testing::Test {
 protected:
  // Called inside the death test statement, so the child opens the log; the parent calls Log after
  // the child has ended.
  void OpenLog() const { vux::log::Open(dir_ / "zandrovia.log"); }
  std::string Log() const { return ReadFile(dir_ / "zandrovia.log"); }
  TempDir dir_;
};

TEST_F(FatalErrorDeathTest, InteractiveEndsWithAFailureCodeAndSaysSo) {
  EXPECT_EXIT(
      {
        OpenLog();
        vux::game::FatalError("pack: %s", "gone");
      },
      testing::ExitedWithCode(1), "");
  const std::string log = Log();
  EXPECT_NE(log.find("FatalError: pack: gone\n"), std::string::npos);
  EXPECT_NE(log.find("game exit: code 1 (C++ FatalError)\n"), std::string::npos);
}

TEST_F(FatalErrorDeathTest, HeadlessPrintsOneLineAndEndsWith5) {
  const std::string out = (dir_ / "stdout.txt").string();
  EXPECT_EXIT(
      {
        OpenLog();
        std::freopen(out.c_str(), "w", stdout);
        vux::game::SetFatalErrorHeadless(true);
        vux::game::FatalError("no %s", "world");
      },
      testing::ExitedWithCode(5), "");
  EXPECT_EQ(ReadFile(out), "vux-sim: FAILED fatal-error no world\n");
  const std::string log = Log();
  EXPECT_NE(log.find("FatalError: no world\n"), std::string::npos);
  EXPECT_NE(log.find("vux-sim: FAILED fatal-error no world\n"), std::string::npos);
  // Headless mode reports through the vux-sim line and must not add the interactive exit line.
  EXPECT_EQ(log.find("game exit:"), std::string::npos);
}

TEST_F(FatalErrorDeathTest, ShowErrorAndExitLogsTheNarrowTextAndFails) {
  EXPECT_EXIT(
      {
        OpenLog();
        vux::game::ShowErrorAndExit(nullptr, u"Caf\u00e9 closed");
      },
      testing::ExitedWithCode(1), "");
  const std::string log = Log();
  // U+00E9 must come out as the single byte E9, not as the two bytes C3 A9 of UTF-8.
  EXPECT_NE(log.find("ShowErrorAndExit: Caf\xe9 closed\n"), std::string::npos);
  EXPECT_NE(log.find("game exit: code 1 (C++ ShowErrorAndExit)\n"), std::string::npos);
}

TEST_F(FatalErrorDeathTest, RaiseAccessViolationEndsAtOnce) {
  // EXPECT_DEATH accepts a signal or any nonzero exit code, so the manner of ending is left open.
  EXPECT_DEATH(vux::game::RaiseAccessViolation(), "");
}

TEST(FatalError, ShowNoticeLogsCaptionAndTextAndReturns) {
  TempDir dir;
  vux::log::Open(dir / "zandrovia.log");
  vux::game::ShowNotice(nullptr, "disk almost full", "Saving", true);
  vux::log::Close();
  EXPECT_NE(ReadFile(dir / "zandrovia.log").find("Saving: disk almost full\n"), std::string::npos);
}

}  // namespace
