#pragma once
// SHA-256 block compression: a portable path and one using the processor's
// SHA instructions, chosen once at run time. Both are exposed here so that a
// test can hold them against each other.
#include <cstddef>
#include <cstdint>

namespace vux::sha256::blocks {

using CompressFn = void (*)(std::uint32_t state[8], const unsigned char* data, std::size_t blocks);

void CompressPortable(std::uint32_t state[8], const unsigned char* data, std::size_t blocks);
// Null when the processor lacks the SHA extensions (or this is not x86-64).
CompressFn HardwareCompress();
// The hardware path where there is one, else the portable one.
CompressFn Best();

}  // namespace vux::sha256::blocks
