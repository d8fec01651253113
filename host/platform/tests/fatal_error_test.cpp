#include "game/fatal_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::string g_seen;

void Throwing(const char* message) {
  g_seen = message;
  throw std::runtime_error(message);
}

TEST(FatalError, TrapSeesTheMessageCutTo511) {
  vux::game::SetFatalErrorTrap(Throwing);
  const std::string long_text(600, 'x');
  EXPECT_THROW(vux::game::FatalError("%s", long_text.c_str()), std::runtime_error);
  EXPECT_EQ(g_seen, std::string(511, 'x'));
  vux::game::SetFatalErrorTrap(nullptr);
}

TEST(FatalErrorDeathTest, EndsTheProcessWithoutTrap) {
  EXPECT_EXIT(vux::game::FatalError("pack: %s", "gone"), testing::ExitedWithCode(1), "");
}

}  // namespace
