#pragma once
// Helpers shared by the object model's sources.
#include <cstdint>

namespace vux::object::detail {

float GameTime();
float TerrainHeight(float x, float y);
// Removes every occurrence of the id from the cell under (x, y) of the
// current grid; nothing without a grid.
void RemoveFromCell(std::uint32_t id, float x, float y);

}  // namespace vux::object::detail
