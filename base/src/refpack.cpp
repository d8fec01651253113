#include "base/refpack.h"

#include <cstring>

namespace vux::refpack {

long DecodedSize(const unsigned char* stream, unsigned long size) {
  if (stream == nullptr || size < 5) return -1;
  if ((stream[0] != 0x10 && stream[0] != 0x11) || stream[1] != 0xFB) return -1;
  const unsigned long header = stream[0] == 0x11 ? 8 : 5;
  if (size < header) return -1;
  const unsigned char* field = stream + header - 3;
  return static_cast<long>((static_cast<unsigned long>(field[0]) << 16) |
                           (static_cast<unsigned long>(field[1]) << 8) | field[2]);
}

long Decode(const unsigned char* stream, unsigned long size, unsigned char* output,
            unsigned long capacity) {
  if (stream == nullptr || output == nullptr || size < 1) return -1;
  // The header is skipped by its flags byte: a compressed size follows the
  // magic when bit 0 is set.
  unsigned long in = (stream[0] & 0x01) != 0 ? 8 : 5;
  if (in > size) return -1;
  unsigned long out = 0;

  // Copies n literals when both the input and the output hold them.
  auto literals = [&](unsigned long n) {
    if (n > size - in || n > capacity - out) return false;
    std::memcpy(output + out, stream + in, n);
    in += n;
    out += n;
    return true;
  };

  while (in < size) {
    const unsigned char b = stream[in];
    if (b >= 0xFC) {  // terminator with 0 to 3 final literals
      ++in;
      if (!literals(b & 3u)) return -1;
      return static_cast<long>(out);
    }
    if (b >= 0xE0) {  // literal run
      ++in;
      if (!literals((((b & 0x1Fu) << 2) + 4))) return -1;
      continue;
    }
    unsigned long count;
    unsigned long distance;
    unsigned long length;
    if (b < 0x80) {
      if (size - in < 2) return -1;
      const unsigned long b1 = stream[in + 1];
      count = b & 3u;
      distance = ((b & 0x60u) << 3) + b1 + 1;
      length = ((b >> 2) & 7u) + 3;
      in += 2;
    } else if (b < 0xC0) {
      if (size - in < 3) return -1;
      const unsigned long b1 = stream[in + 1];
      const unsigned long b2 = stream[in + 2];
      count = b1 >> 6;
      distance = ((b1 & 0x3Fu) << 8) + b2 + 1;
      length = (b & 0x3Fu) + 4;
      in += 3;
    } else {
      if (size - in < 4) return -1;
      const unsigned long b1 = stream[in + 1];
      const unsigned long b2 = stream[in + 2];
      const unsigned long b3 = stream[in + 3];
      count = b & 3u;
      distance = ((b & 0x10u) << 12) + (b1 << 8) + b2 + 1;
      length = ((b & 0x0Cu) << 6) + b3 + 5;
      in += 4;
    }
    if (!literals(count)) return -1;
    if (distance > out || length > capacity - out) return -1;
    // Byte by byte: the copy may overlap its own output.
    const unsigned char* from = output + (out - distance);
    for (unsigned long i = 0; i < length; ++i) output[out + i] = from[i];
    out += length;
  }
  return -1;  // the input ended before its terminator
}

}  // namespace vux::refpack
