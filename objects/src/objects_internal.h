#pragma once
// Helpers shared by the object model's sources.
#include <cstdint>

namespace vux::object::detail {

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
