#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/png_read.h"
#include "testsupport/png_fixture.h"

namespace {

namespace pf = vux::png_fixture;
using Bytes = std::vector<std::uint8_t>;

// The CRC of the chunk that starts at `at` (its length field), flipped.
Bytes WithBadCrc(Bytes file, std::size_t at) {
  const std::size_t length = pf::ReadBe32(file.data() + at);
  file[at + 8 + length] ^= 0x01;
  return file;
}

TEST(PngChunkCrc, NamesTheFirstChunkWhoseCrcDiffers) {
  const Bytes good = pf::Simple(2, 1, 8, 0, 1, {5, 6}, {{"tEXt", {'a', 0, 'b'}}});
  constexpr std::size_t kIhdr = 8;
  constexpr std::size_t kText = kIhdr + 12 + 13;
  const std::size_t idat = kText + 12 + 3;
  const std::size_t iend = good.size() - 12;
  const struct {
    const char* name;
    Bytes file;
    const char* mismatch;
  } cases[] = {
      {"intact", good, ""},
      {"header", WithBadCrc(good, kIhdr), "IHDR chunk CRC mismatch"},
      {"text", WithBadCrc(good, kText), "tEXt chunk CRC mismatch"},
      {"image data", WithBadCrc(good, idat), "IDAT chunk CRC mismatch"},
      {"end", WithBadCrc(good, iend), "IEND chunk CRC mismatch"},
      {"two, the first named", WithBadCrc(WithBadCrc(good, idat), kText), "tEXt chunk CRC mismatch"},
      // The chunk walk's own faults are Decode's to report.
      {"truncated", Bytes(good.begin(), good.end() - 6), ""},
      {"empty", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vux::png_read::ChunkCrcMismatch(c.file), c.mismatch) << c.name;
  // A picture with a damaged CRC still decodes: the decoder does not check.
  vux::png_read::Image image;
  std::string error;
  EXPECT_TRUE(vux::png_read::Decode(WithBadCrc(good, idat), image, error)) << error;
}

}  // namespace
