#pragma once
// The demo resort with the guest trace installed, for the tests of the
// checks behind the opinion-helpers switch: commands said with their log
// lines, the counters of a block in a report, and the world's snapshot
// without the generator's draw counter, which the forced runs may move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/world_hash.h"
#include "command_fixture.h"
#include "host/harness_steps.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "testsupport/log_capture.h"
#include "world/messages.h"
#include "world/weather.h"

namespace vux::game::testing {

class HelperChecksTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    ASSERT_TRUE(test::RegisterGuestDesireTrace());
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  }
  void TearDown() override {
    test::ExecuteFamilyCommand("opinion-helpers", {"off"});
    messages::message_facade::g_postProbe = nullptr;
    messages::message_facade::g_postDelayedProbe = nullptr;
    weather::runtime::g_scheduleProbe = nullptr;
    CommandTest::TearDown();
  }
  static std::vector<std::string> Say(const std::string& name, const std::vector<std::string>& args = {}) {
    testsupport::LogCapture capture;
    EXPECT_TRUE(test::ExecuteFamilyCommand(name, args)) << name;
    return capture.lines();
  }
  // The counters line of a block in a report.
  static std::string Counters(const std::vector<std::string>& report, const std::string& block) {
    for (const std::string& line : report)
      if (line.rfind("autotest: " + block + " calls=", 0) == 0) return line;
    return {};
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  static object::Guest& GuestAt(std::size_t position) {
    return dynamic_cast<object::Guest&>(*GetContext().object_manager->active_guests.at(position));
  }
  // The world's snapshot without its last line, the generator's draw counter.
  static std::string WorldBesidesTheGenerator() {
    test::WorldHash hash;
    const char* reason = nullptr;
    EXPECT_TRUE(test::HashWorld(hash, reason)) << (reason != nullptr ? reason : "");
    return hash.text.substr(0, hash.text.rfind("\nRNG\t"));
  }
};

}  // namespace vux::game::testing
