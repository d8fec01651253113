#pragma once
// The demo resort with the guest trace installed and the helper checks'
// counters cleared, for the tests of the trace: the desire and opinion
// models, the queue probe and the guest steps checked behind the
// opinion-helpers switch. Commands said with their log lines, a command's
// verdict, the counters of a block in a report, and the world's snapshot
// without the generator's draw counter, which the forced runs may move.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/world_hash.h"
#include "command_fixture.h"
#include "host/harness_steps.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "testsupport/log_capture.h"
#include "world/messages.h"
#include "world/weather.h"
#include "world/world.h"

namespace vux::game::testing {

inline constexpr const char* kBlocks[] = {"queue-opinion", "safety-opinion", "price-score",   "purchase-opinion",
                                          "spot-opinion",  "bed-time",       "leave-resort",  "drowning",
                                          "swim-action",   "bad-guts",       "fight-point",   "fight-person",
                                          "fight-msgs",    "vandal-look",    "vandalise-bin", "repeat-action",
                                          "sunbathe-point", "swim-point",    "price-opinion"};

class HelperChecksTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    ASSERT_TRUE(test::RegisterGuestDesireTrace());
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    Say("opinion-helpers-report");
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
  // The last line a command logs.
  static std::string Verdict(const std::string& name) {
    const std::vector<std::string> lines = Say(name);
    return lines.empty() ? std::string() : lines.back();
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
  static world::World& World() { return *GetContext().world; }
  static object::Guest& Guest(std::size_t position = 0) {
    return dynamic_cast<object::Guest&>(*GetContext().object_manager->active_guests.at(position));
  }
  static object::Building* QueueBuilding() {
    for (object::Base* base : GetContext().object_manager->active_buildings) {
      auto* b = dynamic_cast<object::Building*>(base);
      if (b != nullptr && b->def != nullptr && b->def->max_queue != 0) return b;
    }
    return nullptr;
  }
};

// The world's snapshot without its last line, the generator's draw counter.
inline std::string WorldBesidesTheGenerator() {
  test::WorldHash hash;
  const char* reason = nullptr;
  EXPECT_TRUE(test::HashWorld(hash, reason)) << (reason != nullptr ? reason : "");
  const std::size_t last = hash.text.rfind("\nRNG\t");
  return hash.text.substr(0, last);
}

}  // namespace vux::game::testing
