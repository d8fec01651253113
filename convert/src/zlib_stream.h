#pragma once
// The PNG writer's own deflate compressor, tested and measured on its own.
#include <cstdint>
#include <span>
#include <vector>

namespace vux::convert::detail {

// The zlib stream (header, deflate data, Adler-32) the encoders put into IDAT;
// empty when the data reaches kPngDataLimit or memory runs out.
std::vector<std::uint8_t> CompressZlib(std::span<const std::uint8_t> data);

}  // namespace vux::convert::detail
