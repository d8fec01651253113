/*
 * Obtains zeroed blocks from the caller's Memory and throws std::bad_alloc when it returns null,
 * so callers needn't check.
 */
#pragma once
// Zero-filled records and text copies obtained through a script Memory.
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "scripting/script_program.h"

namespace vux::script_program::detail {

inline void* AllocateZeroed(const Memory& memory, std::size_t bytes) {
  void* storage = memory.allocate(bytes);
  if (storage == nullptr) throw std::bad_alloc();
  std::memset(storage, 0, bytes);
  return storage;
}

template <class T>
T* NewRecord(const Memory& memory) {
  // ReleaseIf hands storage back without running a destructor.
  static_assert(std::is_trivially_destructible_v<T>);
  return new (AllocateZeroed(memory, sizeof(T))) T{};
}

inline char* CopyText(const Memory& memory, std::string_view text) {
  // The extra byte stays zero and ends the text: "abc" takes 4 bytes.
  auto* copy = static_cast<char*>(AllocateZeroed(memory, text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

inline void ReleaseIf(const Memory& memory, void* storage) {
  if (storage != nullptr) memory.release(storage);
}

}  // namespace vux::script_program::detail
