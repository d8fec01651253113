#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/call_counts.h"

namespace vux::gui {
namespace {

// Two passing checks per block, 128 blocks per unit of count; no failure
// line; nothing for a count below 1.
TEST(TrivialSlotsTest, EachUnitOfCountAdds256PassingChecks) {
  struct Case {
    const char* count;
    const char* delta;
  };
  for (const Case c : {Case{"2", "512"}, Case{"1", "256"}, Case{"0", "0"}, Case{"-5", "0"}}) {
    const std::vector<std::string> lines = testsupport::DriveLines("ui.trivial-slots", c.count);
    ASSERT_EQ(lines.size(), 1u) << c.count << ": " << lines.front();
    EXPECT_EQ(lines[0], std::string("autotest: call-drive ui.trivial-slots ") + c.count + " calls-delta=" + c.delta);
  }
}

}  // namespace
}  // namespace vux::gui
