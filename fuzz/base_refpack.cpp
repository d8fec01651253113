// RefPack decoding of arbitrary bytes: every read must stay inside the input
// and every write inside the output, whatever the stream claims.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/refpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const long declared = vux::refpack::DecodedSize(data, size);
  // The declared size when there is one (bounded), else a fixed room; both
  // exactly allocated so that the sanitizer sees any write past the end.
  const unsigned long capacity =
      declared >= 0 ? std::min<unsigned long>(static_cast<unsigned long>(declared), 1u << 16) : 4096;
  std::vector<unsigned char> output(capacity);
  const long written = vux::refpack::Decode(data, size, output.data(), capacity);
  if (written > static_cast<long>(capacity)) __builtin_trap();
  return 0;
}
