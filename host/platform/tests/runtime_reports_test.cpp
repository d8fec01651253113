/*
 * Checks how the runtime names code addresses, that its handlers are reached through the base
 * fatal hooks, and that unsupported input is logged before the process ends with its own exit
 * code.
 */
#include "platform/runtime_reports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <regex>
#include <string>

#include "base/fatal.h"
#include "base/log.h"
#include "platform/services.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

TEST(RuntimeReports, DescribesAddressesBySymbolOrAsHex) {
  // A function of the C library has a dynamic symbol.
  const auto inside = reinterpret_cast<std::uintptr_t>(&getpid) + 2;
  // The pattern leaves room for a prefix before the symbol; the address two bytes into the
  // function gives the +0x2.
  EXPECT_TRUE(std::regex_match(vux::fatal::DescribeAddressRuntime(inside), std::regex(".*getpid\\+0x2")))
      << vux::fatal::DescribeAddressRuntime(inside);
  // No symbol covers this address, so it is printed as eight padded hex digits.
  EXPECT_EQ(vux::fatal::DescribeAddressRuntime(0x10), "00000010");
}

TEST(RuntimeReports, InstalledHandlersServeTheBaseHooks) {
  vux::InitRuntimeReports();
  EXPECT_EQ(vux::fatal::DescribeAddress(0xabc), "00000abc");
}

TEST(RuntimeReportsDeathTest, UnhandledInputLogsAndEndsWith222) {
  TempDir dir;
  // The block runs in a child process. The directory is made outside it so that the parent can
  // read the log the child leaves behind.
  EXPECT_EXIT(
      {
        vux::platform::InitLogEmergency();
        vux::log::Open(dir / "zandrovia.log");
        vux::InitRuntimeReports();
        vux::fatal::UnhandledInput("world.update", "state 9");
      },
      testing::ExitedWithCode(222), "");
  const std::string log = ReadFile(dir / "zandrovia.log");
  EXPECT_TRUE(std::regex_search(
      log, std::regex("\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]\\[ *\\d+\\] autotest: FAILED unsupported input reached: "
                      "world\\.update \\(state 9\\)")))
      << log;
}

}  // namespace
