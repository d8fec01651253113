#pragma once
// The script text table: texts that travel inside 32-bit script values and
// message words as handles 0x7E000000 | (1-based index). Interning is by
// pointer: the same pointer always gives the same handle. Main thread only.
#include <cstdint>

namespace vux::script::text {

inline constexpr std::uint32_t kHandleTag = 0x7E000000u;
inline constexpr std::uint32_t kHandleTagMask = 0xFF000000u;
inline constexpr std::uint32_t kHandleIndexMask = 0x00FFFFFFu;

// The handle of `text` (interned on first use); 0 for null. The text
// need not outlive the table: the table keeps its own copy, and a pointer
// that returns with another text gets a new handle.
std::uint32_t ScriptStringHandle(const char* text);

// The text of a handle, or null when the top byte is not 0x7E or the index is
// 0 or past the table. Handles come from messages and object answers, so
// every use goes through this check.
const char* TextOfHandle(std::uint32_t handle);

// Number of interned texts.
std::uint32_t TableSize();

}  // namespace vux::script::text
