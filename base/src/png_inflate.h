#pragma once
// The zlib decoder behind PNG reading. It accepts and refuses exactly the
// streams that stb_image's stbi_zlib_decode_buffer does with a fixed output
// buffer (the reader used it before), and gives the same bytes, but decodes
// with wider tables and word-sized refills and copies. The stream may come in
// pieces and its output may go out through a small window, so that a picture
// never needs its whole inflated data in memory.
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

// Hands out the stream's pieces in order (a PNG's IDAT chunk bodies).
class Source {
 public:
  // The next piece, possibly empty; false when there is none.
  virtual bool Next(const std::uint8_t*& data, std::size_t& size) = 0;

 protected:
  ~Source() = default;
};

// Takes the inflated bytes as the window fills.
class Sink {
 public:
  // `bytes` are the `size` bytes produced and not yet taken, in stream order,
  // valid only during the call. Returns how many of them, from the front, it
  // takes; the rest come first in the next call. It must leave fewer than the
  // `max_pending` given to Inflate, or the stream is refused.
  virtual std::size_t Take(const std::uint8_t* bytes, std::size_t size) = 0;

 protected:
  ~Sink() = default;
};

// Inflates the zlib stream of `in_size` bytes that `source` hands out,
// through a window of a few hundred KiB (at most `capacity`) that `sink`
// empties whenever it is full and once at the end. The same verdicts and bytes
// as the form above; -1 also when the window cannot be allocated.
std::int64_t Inflate(Source& source, std::uint64_t in_size, std::size_t capacity, std::size_t max_pending,
                     Sink& sink);

}  // namespace vux::png_inflate
