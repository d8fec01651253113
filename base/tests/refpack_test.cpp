/*
 * Feeds short byte streams, written out by hand, to the refpack decoder and checks the count or
 * the -1 it returns. DecodeAll runs one stream against a given capacity and watches the byte just
 * behind it. Further tests cover null or empty arguments and reading the size from the header
 * alone.
 */
#include "base/refpack.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

// output holds just the bytes the decoder reported, so it is empty when result is 0 or -1.
struct DecodeResult {
  long result;
  std::string output;
};

DecodeResult DecodeAll(const Bytes& stream, unsigned long capacity) {
  // One byte more than the decoder is told about. It must still be 0xEE afterwards, and it keeps
  // the buffer non-empty when the capacity is 0.
  std::vector<unsigned char> output(capacity + 1, 0xEE);
  const long result = vux::refpack::Decode(stream.data(), stream.size(), output.data(), capacity);
  EXPECT_EQ(output[capacity], 0xEE) << "wrote past the capacity";
  return {result, std::string(output.begin(), output.begin() + (result > 0 ? result : 0))};
}

TEST(RefPack, Decode) {
  struct Case {
    const char* name;
    Bytes stream;
    unsigned long capacity;
    long result;
    std::string output;
  };
  // In "overlapping copy", 0x09 0x00 takes one literal and then copies 5 bytes from distance 1, so
  // the copy reads bytes it has just written and gives six A. With 0x09 0x01 the distance is 2
  // while one byte exists, hence -1. The 3-byte and 4-byte copies declare 9 bytes but yield 5 and
  // 6: the result counts what was written.
  const Case cases[] = {
      {"literal run", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0xFC}, 16, 4, "ABCD"},
      {"compressed size field", {0x11, 0xFB, 0, 0, 11, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0xFC}, 16, 4, "ABCD"},
      {"overlapping copy", {0x10, 0xFB, 0, 0, 6, 0x09, 0x00, 'A', 0xFC}, 16, 6, "AAAAAA"},
      {"3-byte copy", {0x10, 0xFB, 0, 0, 9, 0x80, 0x40, 0x00, 'x', 0xFC}, 16, 5, "xxxxx"},
      {"4-byte copy", {0x10, 0xFB, 0, 0, 9, 0xC1, 0x00, 0x00, 0x00, 'y', 0xFC}, 16, 6, "yyyyyy"},
      {"final literals", {0x10, 0xFB, 0, 0, 3, 0xFF, 'x', 'y', 'z'}, 3, 3, "xyz"},
      {"empty", {0x10, 0xFB, 0, 0, 0, 0xFC}, 0, 0, ""},
      {"copy before the start", {0x10, 0xFB, 0, 0, 6, 0x09, 0x01, 'A', 0xFC}, 16, -1, ""},
      {"copy with nothing written", {0x10, 0xFB, 0, 0, 3, 0x00, 0x00, 0xFC}, 16, -1, ""},
      {"final literals beyond room", {0x10, 0xFB, 0, 0, 3, 0xFF, 'x', 'y', 'z'}, 2, -1, ""},
      {"literal run beyond room", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0xFC}, 3, -1, ""},
      {"copy beyond room", {0x10, 0xFB, 0, 0, 6, 0x09, 0x00, 'A', 0xFC}, 5, -1, ""},
      // The input ends inside something: never read past it.
      {"no terminator", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D'}, 16, -1, ""},
      {"literal run cut short", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B'}, 16, -1, ""},
      {"final literals cut short", {0x10, 0xFB, 0, 0, 3, 0xFF, 'x'}, 16, -1, ""},
      {"2-byte command cut short", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0x09}, 16, -1, ""},
      {"3-byte command cut short", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0x80, 0x40}, 16, -1, ""},
      {"4-byte command cut short", {0x10, 0xFB, 0, 0, 4, 0xE0, 'A', 'B', 'C', 'D', 0xC1, 0, 0}, 16, -1, ""},
      {"copy literals cut short", {0x10, 0xFB, 0, 0, 4, 0x03, 0x00, 'A'}, 16, -1, ""},
      {"header cut short", {0x11, 0xFB, 0, 0, 4, 0, 0}, 16, -1, ""},
  };
  for (const Case& c : cases) {
    const DecodeResult got = DecodeAll(c.stream, c.capacity);
    EXPECT_EQ(got.result, c.result) << c.name;
    if (c.result >= 0) {
      EXPECT_EQ(got.output, c.output) << c.name;
    }
  }
}

TEST(RefPack, NullArgumentsFail) {
  // A valid empty stream, so each -1 below comes from the bad argument and not from the data.
  const Bytes stream{0x10, 0xFB, 0, 0, 0, 0xFC};
  unsigned char out[4];
  EXPECT_EQ(vux::refpack::Decode(nullptr, 6, out, 4), -1);
  EXPECT_EQ(vux::refpack::Decode(stream.data(), stream.size(), nullptr, 4), -1);
  EXPECT_EQ(vux::refpack::Decode(stream.data(), 0, out, 4), -1);
}

TEST(RefPack, DecodedSize) {
  struct Case {
    Bytes stream;
    long size;
  };
  // The size is three bytes, high byte first. After 0x11 another three-byte field comes before it,
  // here 0xAAAAAA, and is skipped, so that header needs eight bytes and seven give -1.
  const Case cases[] = {
      {{0x10, 0xFB, 0x01, 0x02, 0x03}, 0x010203},
      {{0x11, 0xFB, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF}, 0xFFFFFF},
      {{0x11, 0xFB, 0, 0, 0, 0, 0}, -1},  // header cut short
      {{0x10, 0xFB, 0, 0}, -1},
      {{0x12, 0xFB, 0, 0, 1}, -1},
      {{0x10, 0xFA, 0, 0, 1}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vux::refpack::DecodedSize(c.stream.data(), c.stream.size()), c.size);
  }
  EXPECT_EQ(vux::refpack::DecodedSize(nullptr, 5), -1);
}

}  // namespace
