/*
 * Checks the PNG encoders and the zlib compressor beneath them, both by decoding their output and
 * by pinning the choices made on the way. An encoded file is split into chunks, its IDAT data is
 * inflated with zlib to expose the filtered rows, and DecodeBlocks takes the same stream apart
 * into deflate blocks and symbols. ReferenceFilter works out the expected filter of a row
 * separately, and png_read::Decode closes the round trip to pixels. Further tests cover refused
 * arguments, size limits and identical output across threads.
 */
#include "convert/png_encode.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "base/png_read.h"
#include "testsupport/png_fixture.h"
#include "zlib_stream.h"

namespace vux::convert {
namespace {

// ---------------------------------------------------------------------------
// Independent readers: chunks (CRC checked with zlib), the zlib stream (zlib's
// uncompress checks the Adler-32), and a decoder of deflate blocks that keeps
// the symbols so that the compressor's choices can be checked.

using png_fixture::Chunk;

std::uint32_t BE32(const std::uint8_t* p) { return png_fixture::ReadBe32(p); }

// A bad chunk is reported without stopping the test, so callers assert the number of chunks before
// indexing the result.
std::vector<Chunk> Chunks(const std::vector<std::uint8_t>& png) {
  std::vector<Chunk> chunks;
  std::string error;
  if (!png_fixture::SplitChunks(png, chunks, error)) ADD_FAILURE() << error;
  return chunks;
}

// PNG treats the data of consecutive IDAT chunks as one zlib stream, so the pieces are joined
// before decoding.
std::vector<std::uint8_t> Idat(const std::vector<std::uint8_t>& png) {
  std::vector<std::uint8_t> z;
  for (const Chunk& c : Chunks(png)) {
    if (c.type == "IDAT") z.insert(z.end(), c.data.begin(), c.data.end());
  }
  return z;
}

std::vector<std::uint8_t> Uncompress(const std::vector<std::uint8_t>& z, std::size_t expected) {
  // The spare byte lets a stream that is one byte too long come back with its real size, which the
  // caller's comparison then catches. Anything longer fails in uncompress and gives an empty
  // result.
  std::vector<std::uint8_t> out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  const int result = uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size()));
  EXPECT_EQ(result, Z_OK);
  out.resize(result == Z_OK ? size : 0);
  return out;
}

struct Symbol {
  int literal = -1;  // a literal byte, or -1 for a match
  int length = 0;
  int distance = 0;
  bool operator==(const Symbol&) const = default;
};
Symbol Lit(int byte) { return Symbol{byte, 0, 0}; }
Symbol Match(int length, int distance) { return Symbol{-1, length, distance}; }

// A type 0 block fills in only its stored size and a type 1 block only its symbols.
struct Block {
  bool final = false;
  int type = 0;
  std::size_t stored = 0;  // bytes of a stored block
  std::vector<Symbol> symbols;
};

// Reading past the end yields zero bits and sets a flag instead of touching memory, so decoding
// loops have to test overrun() to stop.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Bit() {
    if (pos_ >= size_ * 8) {
      overrun_ = true;
      return 0;
    }
    // Deflate fills each byte from its lowest bit: position 10 is bit 2 of byte 1.
    const int bit = (data_[pos_ / 8] >> (pos_ % 8)) & 1;
    ++pos_;
    return bit;
  }
  int Bits(int n) {  // least significant bit first
    int v = 0;
    // The same three bits 1, 1, 0 give 3 here and 6 in Code().
    for (int i = 0; i < n; ++i) v |= Bit() << i;
    return v;
  }
  int Code(int n) {  // Huffman codes: most significant bit first
    int v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | Bit();
    return v;
  }
  // Rounds up to the next whole byte: position 3 becomes 8, while 8 stays 8.
  void AlignToByte() { pos_ = (pos_ + 7) / 8 * 8; }
  std::size_t BytePos() const { return pos_ / 8; }
  bool overrun() const { return overrun_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool overrun_ = false;
};

// The blocks of a zlib stream's deflate data (stored and fixed-Huffman only).
std::vector<Block> DecodeBlocks(const std::vector<std::uint8_t>& z) {
  // Index k stands for length symbol 257 + k, and the extra bits are added to the base. Index 8,
  // with base 11 and one extra bit, covers lengths 11 and 12.
  static const int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int kDistBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                  193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  std::vector<Block> blocks;
  EXPECT_GE(z.size(), 6u);
  // EXPECT_GE does not return, and without this exit z.size() - 6 would wrap to a huge size.
  if (z.size() < 6) return blocks;
  // Read as one big-endian number the two header bytes are 0x785E = 30814 = 31 * 994, a multiple
  // of 31 as zlib requires.
  EXPECT_EQ(z[0], 0x78);
  EXPECT_EQ(z[1], 0x5E);
  // Leaves out the two header bytes in front and the four Adler-32 bytes at the end.
  BitReader in(z.data() + 2, z.size() - 6);
  while (!in.overrun()) {
    Block block;
    block.final = in.Bit();
    block.type = in.Bits(2);
    if (block.type == 0) {
      // The lengths of a stored block start on a byte boundary, after the padding that follows the
      // three header bits.
      in.AlignToByte();
      const int length = in.Bits(16);
      const int complement = in.Bits(16);
      EXPECT_EQ(length ^ 0xFFFF, complement);
      block.stored = static_cast<std::size_t>(length);
      // The contents are only skipped here; the tests compare them through Uncompress.
      for (int i = 0; i < length; ++i) in.Bits(8);
    } else if (block.type == 1) {
      while (!in.overrun()) {
        int symbol;
        // The shortest fixed codes have 7 bits, and the values 0 to 23 are symbols 256 to 279. Any
        // other value is the start of a longer code.
        int code = in.Code(7);
        if (code <= 23) {
          symbol = 256 + code;
        } else {
          // Eight bits settle literals 0 to 143 and symbols 280 to 287; the remaining values need
          // a ninth bit. Literal 0xC3 has the 9-bit code 0x1C3: its first eight bits are 0xE1,
          // which fits neither range, and 0x1C3 - 0x190 + 144 gives 195.
          code = code << 1 | in.Bit();
          if (code >= 0x30 && code <= 0xBF) symbol = code - 0x30;
          else if (code >= 0xC0 && code <= 0xC7) symbol = 280 + code - 0xC0;
          else symbol = 144 + ((code << 1 | in.Bit()) - 0x190);
        }
        if (symbol < 256) {
          block.symbols.push_back(Lit(symbol));
          continue;
        }
        if (symbol == 256) break;
        const int k = symbol - 257;
        EXPECT_LT(k, 29);
        // Symbols 286 and 287 can be coded but have no table entry, so the return keeps k inside
        // the tables.
        if (k >= 29) return blocks;
        // The stream holds the length's extra bits before the distance code. Separate statements
        // keep the reads in that order.
        const int length = kLengthBase[k] + in.Bits(kLengthExtra[k]);
        const int j = in.Code(5);
        EXPECT_LT(j, 30);
        if (j >= 30) return blocks;
        // From code 4 on, each pair of codes has one more extra bit. Distance 258 is code 16 with
        // base 257, seven extra bits and the value 1 in them.
        const int extra = j < 4 ? 0 : j / 2 - 1;
        block.symbols.push_back(Match(length, kDistBase[j] + in.Bits(extra)));
      }
    } else {
      ADD_FAILURE() << "unexpected block type " << block.type;
      return blocks;
    }
    blocks.push_back(std::move(block));
    if (blocks.back().final) {
      in.AlignToByte();
      // The last block has to end right where the Adler-32 begins.
      EXPECT_EQ(in.BytePos(), z.size() - 6) << "bytes after the final block";
      break;
    }
  }
  EXPECT_FALSE(in.overrun());
  return blocks;
}

// The filter type the rule picks for one row: smallest sum of the filtered
// bytes read as signed, lower type on ties.
int ReferenceFilter(const std::uint8_t* cur, const std::uint8_t* prev, int n, int bpp) {
  long best_sum = -1;
  int best = 0;
  for (int f = 0; f < 5; ++f) {
    long sum = 0;
    for (int x = 0; x < n; ++x) {
      // Neighbours left of the row count as 0. They are bpp bytes away, so a sample is predicted
      // from the same channel of the pixel before it.
      const int a = x >= bpp ? cur[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
      int predicted = 0;
      if (f == 1) predicted = a;
      if (f == 2) predicted = b;
      if (f == 3) predicted = (a + b) / 2;
      if (f == 4) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        // The order of the comparisons settles Paeth ties: left first, then above, then upper
        // left.
        predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
      }
      // The difference wraps to a byte before it is read as signed: 5 - 10 becomes 0xFB and counts
      // 5, while 200 - 0 counts 56.
      sum += std::abs(static_cast<int>(static_cast<std::int8_t>(static_cast<std::uint8_t>(cur[x] - predicted))));
    }
    // The strict comparison keeps the lower type on a tie; -1 means that no filter has been tried
    // yet.
    if (best_sum < 0 || sum < best_sum) {
      best_sum = sum;
      best = f;
    }
  }
  return best;
}

// Bytes lie in 0 to spread - 1, so a small spread gives compressible data. The C++ standard fixes
// the output of mt19937, so a seed gives the same bytes on every platform.
std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed, int spread = 256) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng() % spread);
  return v;
}

// A picture with smooth areas, edges and repeats, as sprite sheets have.
std::vector<std::uint8_t> Picture(int width, int height, int channels, std::uint32_t seed) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(width) * height * channels);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        int value = (x * (c + 1) + y * 3) & 0xFF;
        // Blanks about a third of the 7 by 5 tiles. The random samples are placed afterwards, so
        // they also break up the blank areas.
        if ((x / 7 + y / 5) % 3 == 0) value = 0;
        if (rng() % 17 == 0) value = static_cast<int>(rng() & 0xFF);
        v[(static_cast<std::size_t>(y) * width + x) * channels + c] = static_cast<std::uint8_t>(value);
      }
    }
  }
  return v;
}

// ---------------------------------------------------------------------------

TEST(EncodePngTest, DecodesBackToTheInputWithTheRuleFilters) {
  struct Case {
    const char* name;
    int width, height, channels;
    std::vector<std::uint8_t> pixels;
  };
  std::vector<Case> cases = {
      {"gray 1x1", 1, 1, 1, {0x80}},
      {"gray noise", 61, 37, 1, Noise(61 * 37, 1)},
      {"gray+alpha picture", 50, 40, 2, Picture(50, 40, 2, 2)},
      {"rgb picture", 33, 65, 3, Picture(33, 65, 3, 3)},
      {"rgba picture", 128, 96, 4, Picture(128, 96, 4, 4)},
      {"rgba low noise", 40, 40, 4, Noise(40 * 40 * 4, 5, 3)},
      {"rgba zero", 16, 16, 4, std::vector<std::uint8_t>(16 * 16 * 4, 0)},
      {"one row", 1000, 1, 3, Picture(1000, 1, 3, 6)},
      {"one column", 1, 300, 2, Picture(1, 300, 2, 7)},
  };
  // Indexed by channel count: 1 is gray, 2 gray with alpha, 3 RGB, 4 RGBA. Slot 0 is not used by
  // the cases.
  static const int kColourType[5] = {0, 0, 4, 2, 6};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> png = EncodePng(c.width, c.height, c.channels, c.pixels);
    ASSERT_FALSE(png.empty());
    std::vector<Chunk> chunks = Chunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    // Sizes are 32-bit big-endian. The cases stay below 65536, so the upper two bytes are 0; a
    // width of 1000 ends in 0x03, 0xE8.
    const std::vector<std::uint8_t> ihdr = {
        0, 0, static_cast<std::uint8_t>(c.width >> 8), static_cast<std::uint8_t>(c.width),
        0, 0, static_cast<std::uint8_t>(c.height >> 8), static_cast<std::uint8_t>(c.height),
        8, static_cast<std::uint8_t>(kColourType[c.channels]), 0, 0, 0};
    EXPECT_EQ(chunks[0].data, ihdr);

    const std::size_t row = static_cast<std::size_t>(c.width) * c.channels;
    // Each row is preceded by its filter type byte: the 33 by 65 RGB case has 65 rows of 99 + 1
    // bytes, 6500 in all.
    const std::vector<std::uint8_t> filtered = Uncompress(chunks[1].data, (row + 1) * c.height);
    ASSERT_EQ(filtered.size(), (row + 1) * c.height);
    const std::vector<std::uint8_t> zero(row, 0);
    for (int y = 0; y < c.height; ++y) {
      const std::uint8_t* cur = c.pixels.data() + y * row;
      // Filters predict from the unfiltered row above, and the first row uses a row of zeros in
      // its place.
      const std::uint8_t* prev = y == 0 ? zero.data() : cur - row;
      ASSERT_EQ(filtered[y * (row + 1)], ReferenceFilter(cur, prev, static_cast<int>(row), c.channels)) << "row " << y;
    }
    const std::vector<Block> blocks = DecodeBlocks(chunks[1].data);
    ASSERT_FALSE(blocks.empty());
    EXPECT_TRUE(blocks.back().final);

    png_read::Image image;
    std::string error;
    ASSERT_TRUE(png_read::Decode(png, image, error)) << error;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.channels, c.channels);
    EXPECT_EQ(image.bit_depth, 8);
    EXPECT_EQ(image.pixels, c.pixels);
  }
}

TEST(EncodePngTest, FilterTiesGoToTheLowerType) {
  // Rows of zeros: every filter sums to 0.
  std::vector<std::uint8_t> png = EncodePng(4, 3, 1, std::vector<std::uint8_t>(12, 0));
  EXPECT_EQ(Uncompress(Idat(png), 15), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Second row: Sub, Up, Average and Paeth all sum to 5, None to 10.
  png = EncodePng(2, 2, 1, std::vector<std::uint8_t>{0, 5, 5, 5});
  // In the first row, 0 5, the five filters tie at 5 and None wins. The second row is written as
  // type 1 (Sub) with 5 and 5 - 5 = 0.
  EXPECT_EQ(Uncompress(Idat(png), 6), (std::vector<std::uint8_t>{0, 0, 5, 1, 5, 0}));
}

TEST(EncodePngTest, OnePixelIsOneFixedBlockOfTwoLiterals) {
  const std::vector<std::uint8_t> png = EncodePng(1, 1, 1, std::vector<std::uint8_t>{0xC3});
  const std::vector<std::uint8_t> z = Idat(png);
  const std::vector<Block> blocks = DecodeBlocks(z);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].final);
  EXPECT_EQ(blocks[0].type, 1);
  // The filter byte and the pixel are too short for a match of three bytes. The fixed block takes
  // 3 + 8 + 9 + 7 = 27 bits, less than the 7 bytes of a stored one.
  EXPECT_EQ(blocks[0].symbols, (std::vector<Symbol>{Lit(0), Lit(0xC3)}));
  // The checksum covers the uncompressed bytes, filter byte included. For 0 and 0xC3 its sums are
  // 196 and 197, which gives 0x00C500C4.
  const std::uint32_t adler = static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), std::vector<std::uint8_t>{0, 0xC3}.data(), 2));
  EXPECT_EQ(BE32(&z[z.size() - 4]), adler);
}

TEST(CompressTest, MatchesFollowTheNewestInsertedPosition) {
  const std::vector<std::uint8_t> data(1000, 0x41);
  const std::vector<std::uint8_t> z = detail::CompressZlib(data);
  const std::vector<Block> blocks = DecodeBlocks(z);
  ASSERT_EQ(blocks.size(), 1u);
  // The second match starts at position 259 and points back to 1, the start of the first match,
  // because positions inside a match are not entered in the table. If they were, the distance
  // would stay 1. The lengths add up to 1 + 3 * 258 + 225 = 1000.
  EXPECT_EQ(blocks[0].symbols,
            (std::vector<Symbol>{Lit(0x41), Match(258, 1), Match(258, 258), Match(258, 258), Match(225, 258)}));
  EXPECT_EQ(Uncompress(z, data.size()), data);
}

TEST(CompressTest, MatchesStayWithinTheWindowAndLengthLimits) {
  // Repeats at distances just inside and outside the 32767-byte window.
  std::vector<std::uint8_t> unit = Noise(300, 9);
  std::vector<std::uint8_t> data;
  // Copies of the unit start 300 + gap bytes apart: 32767, 32768, 40300 and 400. The last copy
  // ends the data.
  for (int gap : {32767 - 300, 32768 - 300, 40000, 100, 0}) {
    data.insert(data.end(), unit.begin(), unit.end());
    std::vector<std::uint8_t> filler = Noise(static_cast<std::size_t>(gap), 10 + gap, 4);
    data.insert(data.end(), filler.begin(), filler.end());
  }
  const std::vector<std::uint8_t> z = detail::CompressZlib(data);
  int matches = 0;
  for (const Block& block : DecodeBlocks(z)) {
    for (const Symbol& s : block.symbols) {
      if (s.literal >= 0) continue;
      ++matches;
      EXPECT_GE(s.length, 3);
      EXPECT_LE(s.length, 258);
      // One less than the 32768 that deflate itself allows.
      EXPECT_LE(s.distance, 32767);
    }
  }
  // Without a match the checks in the loop would pass without having tested anything.
  EXPECT_GT(matches, 0);
  EXPECT_EQ(Uncompress(z, data.size()), data);
}

TEST(CompressTest, IncompressibleDataIsStoredInPiecesOf32767) {
  const std::vector<std::uint8_t> data = Noise(100000, 11);
  const std::vector<std::uint8_t> z = detail::CompressZlib(data);
  const std::vector<Block> blocks = DecodeBlocks(z);
  ASSERT_EQ(blocks.size(), 4u);
  const std::size_t sizes[] = {32767, 32767, 32767, 100000 - 3 * 32767};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].type, 0);
    EXPECT_EQ(blocks[i].stored, sizes[i]);
    EXPECT_EQ(blocks[i].final, i == 3);
  }
  // Each stored block adds 5 bytes: the 3 header bits padded to a byte, and two 16-bit length
  // fields. With the 2-byte header and the 4-byte checksum the total is 100026.
  EXPECT_EQ(z.size(), 2 + 100000 + 5 * 4 + 4u);
  EXPECT_EQ(Uncompress(z, data.size()), data);

  // The same through the encoder: the file still decodes.
  const std::vector<std::uint8_t> pixels = Noise(256 * 256, 12);
  png_read::Image image;
  std::string error;
  ASSERT_TRUE(png_read::Decode(EncodePng(256, 256, 1, pixels), image, error)) << error;
  EXPECT_EQ(image.pixels, pixels);
}

TEST(EncodeIndexedPngTest, WritesThePaletteAndChecksIndices) {
  std::vector<std::uint8_t> palette(768);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
  std::vector<std::uint8_t> indices = Picture(37, 21, 1, 13);
  // Makes sure that the highest index a full palette of 256 entries allows is in use.
  indices[0] = 255;
  const std::vector<std::uint8_t> png = EncodeIndexedPng(37, 21, indices, palette);
  ASSERT_FALSE(png.empty());
  const std::vector<Chunk> chunks = Chunks(png);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].data[8], 8);
  // Colour type 3 means that the pixels are palette indices; the byte before it is the bit depth.
  EXPECT_EQ(chunks[0].data[9], 3);
  EXPECT_EQ(chunks[1].type, "PLTE");
  EXPECT_EQ(chunks[1].data, palette);
  const std::vector<std::uint8_t> filtered = Uncompress(chunks[2].data, 38 * 21);
  // Rows of indices are expected with filter type 0. The step of 38 is 37 indices plus the type
  // byte.
  for (int y = 0; y < 21; ++y) EXPECT_EQ(filtered[y * 38], 0);
  png_read::Image image;
  std::string error;
  ASSERT_TRUE(png_read::Decode(png, image, error)) << error;
  EXPECT_TRUE(image.indexed);
  EXPECT_EQ(image.pixels, indices);

  const std::vector<std::uint8_t> two = {1, 2, 3, 4, 5, 6};
  // Six bytes make two entries, so index 1 is the last one accepted and index 2 the first one
  // refused.
  EXPECT_FALSE(EncodeIndexedPng(1, 1, std::vector<std::uint8_t>{1}, two).empty());
  EXPECT_TRUE(EncodeIndexedPng(1, 1, std::vector<std::uint8_t>{2}, two).empty());
}

TEST(EncodeGray16PngTest, WritesSamplesHighByteFirst) {
  const std::vector<std::uint16_t> samples = {0x1234, 0xFFFF, 0x0000, 0xABCD, 0x0102, 0x8000};
  const std::vector<std::uint8_t> png = EncodeGray16Png(3, 2, samples);
  const std::vector<Chunk> chunks = Chunks(png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].data[8], 16);
  EXPECT_EQ(chunks[0].data[9], 0);
  // Two rows of one type byte and three 2-byte samples make 14 bytes.
  EXPECT_EQ(Uncompress(chunks[1].data, 14),
            (std::vector<std::uint8_t>{0, 0x12, 0x34, 0xFF, 0xFF, 0, 0, 0, 0xAB, 0xCD, 0x01, 0x02, 0x80, 0x00}));
  png_read::Image image;
  std::string error;
  ASSERT_TRUE(png_read::Decode(png, image, error)) << error;
  EXPECT_EQ(image.bit_depth, 16);
  // The decoder gives 16-bit samples as bytes in file order, so the first sample takes up
  // pixels[0] and pixels[1].
  EXPECT_EQ(image.pixels[0], 0x12);
  EXPECT_EQ(image.pixels[1], 0x34);
}

TEST(EncodeArgumentsTest, RefusedInputsGiveNothing) {
  const std::vector<std::uint8_t> twelve(12, 1);
  const std::vector<std::uint8_t> palette3(3, 0), palette768(768, 0), palette769(769, 0), palette770(770, 0);
  const std::vector<std::uint16_t> six(6, 1);
  // The results are computed while the array is built. In the wrapping cases 65536 * 65536 is
  // 2^32, which is 0 in 32 bits and would match the empty input.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> result;
  } cases[] = {
      {"5 channels", EncodePng(2, 2, 5, std::vector<std::uint8_t>(20))},
      {"0 channels", EncodePng(2, 2, 0, {})},
      {"one byte short", EncodePng(2, 2, 3, std::span(twelve).first(11))},
      {"one byte long", EncodePng(2, 2, 2, twelve)},
      {"zero width", EncodePng(0, 12, 1, twelve)},
      {"negative height", EncodePng(12, -1, 1, twelve)},
      {"size wraps in 32 bits", EncodePng(65536, 65536, 1, {})},
      {"indexed wraps in 32 bits", EncodeIndexedPng(65536, 65536, {}, palette3)},
      {"empty palette", EncodeIndexedPng(2, 2, std::vector<std::uint8_t>(4), {})},
      {"palette 769", EncodeIndexedPng(2, 2, std::vector<std::uint8_t>(4), palette769)},
      {"palette 770", EncodeIndexedPng(2, 2, std::vector<std::uint8_t>(4), palette770)},
      {"palette not triplets", EncodeIndexedPng(2, 2, std::vector<std::uint8_t>(4), std::vector<std::uint8_t>(4))},
      {"index past palette", EncodeIndexedPng(2, 2, std::vector<std::uint8_t>{0, 0, 0, 1}, palette3)},
      {"gray16 short", EncodeGray16Png(2, 2, std::span(six).first(3))},
      {"gray16 wraps", EncodeGray16Png(65536, 65536, {})},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.result.empty()) << c.name;
  // The largest palette with its highest index is accepted, so the refusals above do not come from
  // a limit set too low.
  EXPECT_FALSE(EncodeIndexedPng(16, 16, std::vector<std::uint8_t>(256, 255), palette768).empty());
}

// Inputs whose filtered data reaches 2^31 bytes are refused before any byte
// is read; the pixels live in reserved, never-touched address space.
TEST(EncodeArgumentsTest, RefusesImageDataOf2GiBOrMore) {
  const std::size_t bytes = std::size_t{1} << 31;
  // MAP_NORESERVE asks for address space without setting swap aside, so the test does not need 2
  // GiB of memory.
  void* area = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  const std::uint8_t* p = static_cast<const std::uint8_t*>(area);
  // Pixels below 2^31, filtered rows above: 65535 rows of 32768 + 1 bytes.
  EXPECT_TRUE(EncodePng(32768, 65535, 1, std::span(p, std::size_t{32768} * 65535)).empty());
  // 16384 * 4 * 32768 is exactly 2^31, so here the pixels reach the limit even without the filter
  // bytes.
  EXPECT_TRUE(EncodePng(16384, 32768, 4, std::span(p, bytes)).empty());
  EXPECT_TRUE(EncodeIndexedPng(32768, 65535, std::span(p, std::size_t{32768} * 65535),
                               std::vector<std::uint8_t>(768, 0))
                  .empty());
  // The span counts 16-bit samples, hence half the bytes: 2^30 samples are 2^31 bytes.
  EXPECT_TRUE(EncodeGray16Png(32768, 32768, std::span(reinterpret_cast<const std::uint16_t*>(p), bytes / 2)).empty());
  munmap(area, bytes);
}

TEST(EncodePngTest, SameInputSameBytesOnAnyThread) {
  const std::vector<std::uint8_t> pixels = Picture(300, 200, 4, 14);
  const std::vector<std::uint8_t> first = EncodePng(300, 200, 4, pixels);
  // Another image in between leaves stale positions in this thread's table.
  EncodePng(64, 64, 3, Noise(64 * 64 * 3, 15));
  EXPECT_EQ(EncodePng(300, 200, 4, pixels), first);
  std::vector<std::uint8_t> a, b;
  // Each thread starts without anything left over from earlier images and writes only its own
  // vector, so no lock is needed. Both are joined before the results are read.
  std::thread ta([&] { a = EncodePng(300, 200, 4, pixels); });
  std::thread tb([&] { b = EncodePng(300, 200, 4, pixels); });
  ta.join();
  tb.join();
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, first);
}

}  // namespace
}  // namespace vux::convert
