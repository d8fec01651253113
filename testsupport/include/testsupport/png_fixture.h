#pragma once
// PNG files chunk by chunk, for the tests and benchmarks of every PNG reader
// and writer: builders with real CRCs, and an independent chunk splitter.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::png_fixture {

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v);
std::uint32_t ReadBe32(const std::uint8_t* p);

std::vector<std::uint8_t> Signature();
// Signature and chunks, each with its real CRC.
std::vector<std::uint8_t> File(const std::vector<Chunk>& chunks);
Chunk Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
           std::uint8_t interlace = 0);
// zlib's compress2 at `level`; throws when it fails.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw, int level = 6);
Chunk Idat(const std::vector<std::uint8_t>& raw);
Chunk Iend();
// Filter byte 0 in front of every row of `pixels` (rows of `row_bytes`).
std::vector<std::uint8_t> Unfiltered(const std::vector<std::uint8_t>& pixels, std::size_t row_bytes);
// A whole PNG of unfiltered rows.
std::vector<std::uint8_t> Simple(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
                                 std::size_t bytes_per_pixel, const std::vector<std::uint8_t>& pixels,
                                 const std::vector<Chunk>& before_data = {});

// The chunks of `png` in file order. False with `error` ("no PNG signature",
// "truncated chunk", "truncated chunk data", "CRC of <type>") at the first
// fault; `chunks` then holds those before it.
bool SplitChunks(const std::vector<std::uint8_t>& png, std::vector<Chunk>& chunks, std::string& error);

}  // namespace vux::png_fixture
