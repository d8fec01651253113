#pragma once
// The zlib decoder behind PNG reading. It accepts and refuses exactly the
// streams that stb_image's stbi_zlib_decode_buffer does with a fixed output
// buffer (the reader used it before), and gives the same bytes, but decodes
// with wider tables and word-sized refills and copies.
#include <cstddef>
#include <cstdint>

namespace vux::png_inflate {

// Bytes the output buffer must have beyond `capacity`: copies may write up to
// this far past the logical end (never read back as output).
inline constexpr std::size_t kOutputSlack = 16;

// Inflates the zlib stream `in` into `out` (room for capacity + kOutputSlack
// bytes). Returns the number of bytes produced, or -1 when the stream is
// refused (also when it would produce more than `capacity` bytes).
std::int64_t Inflate(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t capacity);

}  // namespace vux::png_inflate
