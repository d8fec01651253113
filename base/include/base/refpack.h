#pragma once

// RefPack (QFS) decompression: an LZ77 variant with one-byte command codes.
// Every read is bounded by the input length and every write by the capacity.

namespace vux::refpack {

// The 24-bit decoded size from the stream's header; -1 when the stream is null,
// shorter than its header, or does not begin with 0x10 or 0x11 followed by 0xFB.
long DecodedSize(const unsigned char* stream, unsigned long size);

// Decodes the `size` bytes at `stream` into `output` (room for `capacity`
// bytes). Returns the number of bytes written, or -1 when the stream is
// truncated, lacks its terminator, copies from before the output's start or
// does not fit; on failure the output may hold partial data. The header (5 or
// 8 bytes, by its flags byte) is skipped without checking its magic or sizes.
long Decode(const unsigned char* stream, unsigned long size, unsigned char* output,
            unsigned long capacity);

}  // namespace vux::refpack
