#pragma once
// The program's icon as an ICO file: one 32 x 32, 32-bit picture of a sun
// over the sea, made once from its few shapes.
#include <cstdint>
#include <vector>

namespace vux::platform {
const std::vector<std::uint8_t>& ProgramIconFile();
}  // namespace vux::platform
