// Island blocks: whatever the stream claims, the decoder stays inside its
// input and its 65536-byte buffer. A stream it accepts must decode to the
// same bytes through the base RefPack decoder. The same bytes also go
// through the ".biz" table check, which must accept only blocks inside them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/refpack.h"
#include "convert/map_decode.h"

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void CheckBlock(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint16_t> values;
  std::string error;
  if (!vux::convert::DecodeMapBlock({data, size}, values, error)) {
    if (error.empty()) __builtin_trap();
    return;
  }
  if (values.size() != 32768) __builtin_trap();
  std::vector<unsigned char> reference(65536);
  if (vux::refpack::Decode(data, size, reference.data(), reference.size()) != 65536) __builtin_trap();
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (values[k] != (reference[2 * k] | reference[2 * k + 1] << 8)) __builtin_trap();
  }
}

void CheckTable(const std::uint8_t* data, std::size_t size) {
  std::string error;
  if (!vux::convert::CheckMapBizTable({data, size}, error)) return;
  for (std::size_t i = 0; i < 1024; ++i) {
    const std::uint64_t offset = Le32(data + 4 * i);
    const std::uint64_t length = Le32(data + 4096 + 4 * i);
    if (offset < 8192 || offset + length > size) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 20)) return 0;
  CheckBlock(data, size);
  CheckTable(data, size);
  return 0;
}
