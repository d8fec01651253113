#pragma once
// Helpers shared by the object model's sources.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vux::object::detail {

template <std::size_t... kLine>
[[gnu::always_inline]] inline void FetchLines(const char* bytes, std::size_t size, std::index_sequence<kLine...>) {
  (__builtin_prefetch(bytes + kLine * 64), ...);
  __builtin_prefetch(bytes + size - 1);  // the record need not start on a line
  // gcc takes a function of prefetches alone for one without effects and drops
  // its calls: an empty volatile statement keeps the callers' calls.
  asm volatile("");
}

// Asks for every cache line of bytes [kFrom, kTo) of a record at once, ahead
// of their use, so that their misses overlap with each other and with the
// work before it. A core keeps only about ten misses in flight, and a request
// past those waits: a large record is best asked for in parts.
template <std::size_t kFrom, std::size_t kTo>
[[gnu::always_inline]] inline void FetchPart(const void* record) {
  static_assert(kFrom < kTo);
  FetchLines(static_cast<const char*>(record) + kFrom, kTo - kFrom,
             std::make_index_sequence<(kTo - kFrom + 63) / 64>());
}

template <std::size_t kBytes>
[[gnu::always_inline]] inline void FetchAhead(const void* record) {
  FetchPart<0, kBytes>(record);
}

// The cursor in map-area pixels at the renderer's zoom, read once for a pass
// of hit tests over many objects (the tests change neither the cursor nor the
// zoom); the hit tests read it from the innermost pass open.
class CursorPass {
 public:
  CursorPass();
  ~CursorPass();
  CursorPass(const CursorPass&) = delete;
  CursorPass& operator=(const CursorPass&) = delete;

  std::int64_t x = 0;
  std::int64_t y = 0;

 private:
  CursorPass* outer_;
};

float GameTime();
float TerrainHeight(float x, float y);
// Removes every occurrence of the id from the cell under (x, y) of the
// current grid; nothing without a grid.
void RemoveFromCell(std::uint32_t id, float x, float y);
// Counts one call of a placed object's own operations ("objects.static-object").
void CountStaticObject();
// The whole part of `v`, or 0 when it is not a number or lies outside the
// int range: saved fields, messages and scripts carry any float.
inline std::int32_t WholeOrZero(float v) {
  return v > -2147483648.0f && v < 2147483648.0f ? static_cast<std::int32_t>(v) : 0;
}

}  // namespace vux::object::detail
