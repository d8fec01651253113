/*
 * Exercises the table that turns C string pointers into tagged 32-bit handles and back. Asking
 * twice about an unchanged buffer gives one handle, while another address, or new text at the same
 * address, gives a new one. Text read through a handle survives the buffer being overwritten or
 * freed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "scripting/script_text.h"

namespace vux::script::text {
namespace {

TEST(ScriptText, HandlesFollowThePointerAndTheTable) {
  static const char kA[] = "walk";
  static const char kB[] = "walk";
  const std::uint32_t a = ScriptStringHandle(kA);
  EXPECT_EQ(a & kHandleTagMask, kHandleTag);
  EXPECT_EQ(ScriptStringHandle(kA), a);
  EXPECT_NE(ScriptStringHandle(kB), a);  // equal texts at two addresses: two handles
  EXPECT_EQ(ScriptStringHandle(nullptr), 0u);
  EXPECT_EQ(TextOfHandle(kHandleTag), nullptr);
  // A tagged handle whose index lies one past the table size yields null, as does index 0.
  EXPECT_EQ(TextOfHandle(kHandleTag | (TableSize() + 1)), nullptr);
  EXPECT_EQ(TextOfHandle(a & ~kHandleTagMask), nullptr);
}

TEST(ScriptText, AHandleOutlivesTheBufferItCameFrom) {
  auto buffer = std::make_unique<char[]>(16);
  std::strcpy(buffer.get(), "swim_fast");
  const std::uint32_t handle = ScriptStringHandle(buffer.get());
  std::strcpy(buffer.get(), "overwritten");
  EXPECT_STREQ(TextOfHandle(handle), "swim_fast");
  // The same address now holding another text is another text.
  const std::uint32_t reused = ScriptStringHandle(buffer.get());
  EXPECT_NE(reused, handle);
  EXPECT_STREQ(TextOfHandle(reused), "overwritten");
  EXPECT_STREQ(TextOfHandle(handle), "swim_fast");
  EXPECT_EQ(ScriptStringHandle(buffer.get()), reused);
  buffer.reset();
  EXPECT_STREQ(TextOfHandle(reused), "overwritten");
}

}  // namespace
}  // namespace vux::script::text
