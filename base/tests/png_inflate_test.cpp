// The PNG reader's zlib decoder must accept and refuse exactly what the
// decoder it replaced (stb_image's stbi_zlib_decode_buffer into a zeroed,
// fixed buffer) does, with the same bytes.
#include "../src/png_inflate.h"

#include <stb/stb_image.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Result {
  std::int64_t size = -1;
  Bytes bytes;
  bool operator==(const Result&) const = default;
};

Result Ours(const Bytes& in, std::size_t capacity) {
  Bytes out(capacity + vux::png_inflate::kOutputSlack, 0xEE);
  Result r;
  r.size = vux::png_inflate::Inflate(in.data(), in.size(), out.data(), capacity);
  if (r.size >= 0) r.bytes.assign(out.begin(), out.begin() + r.size);
  return r;
}

Result Old(const Bytes& in, std::size_t capacity) {
  Bytes out(capacity + 1, 0);
  Result r;
  r.size = stbi_zlib_decode_buffer(reinterpret_cast<char*>(out.data()), static_cast<int>(capacity),
                                   reinterpret_cast<const char*>(in.data()), static_cast<int>(in.size()));
  if (r.size >= 0) r.bytes.assign(out.begin(), out.begin() + r.size);
  return r;
}

Bytes Compress(const Bytes& raw, int level, int strategy) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
  Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
  z.next_in = const_cast<Bytes::value_type*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Pictures' rows look like this: runs, gradients and noise.
Bytes Data(std::size_t size, int kind, std::mt19937& random) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) {
    switch (kind) {
      case 0: data[i] = static_cast<std::uint8_t>(random()); break;
      case 1: data[i] = static_cast<std::uint8_t>(i / 97); break;
      case 2: data[i] = static_cast<std::uint8_t>((i % 7) * 3 + (random() % 4)); break;
      default: data[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 200); break;
    }
  }
  return data;
}

TEST(PngInflate, SameBytesAsTheOldDecoderForEveryLevelAndStrategy) {
  std::mt19937 random(7);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{70000}}) {
    for (int kind = 0; kind < 4; ++kind) {
      const Bytes raw = Data(size, kind, random);
      for (int level : {0, 1, 6, 9}) {
        for (int strategy : strategies) {
          const Bytes packed = Compress(raw, level, strategy);
          const Result ours = Ours(packed, size);
          ASSERT_EQ(ours, Old(packed, size)) << size << " " << kind << " " << level << " " << strategy;
          ASSERT_EQ(ours.bytes, raw);
          // A buffer one byte short is refused by both.
          if (size > 0) {
            ASSERT_EQ(Ours(packed, size - 1).size, -1);
          }
        }
      }
    }
  }
}

// Truncations, missing checksums, flipped bits and bytes: the verdict and the
// bytes must be the old decoder's, whatever the damage.
TEST(PngInflate, SameVerdictAsTheOldDecoderOnDamagedStreams) {
  std::mt19937 random(99);
  for (int kind = 0; kind < 4; ++kind) {
    const Bytes raw = Data(2000, kind, random);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY}) {
      const Bytes packed = Compress(raw, strategy == Z_DEFAULT_STRATEGY ? 0 : 6, strategy);
      for (std::size_t cut = 0; cut <= packed.size(); ++cut) {
        const Bytes shorter(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_EQ(Ours(shorter, raw.size()), Old(shorter, raw.size())) << "cut at " << cut;
      }
      for (int trial = 0; trial < 3000; ++trial) {
        Bytes damaged = packed;
        const std::size_t at = random() % damaged.size();
        if (trial % 2 == 0) {
          damaged[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        } else {
          damaged[at] = static_cast<std::uint8_t>(random());
        }
        const std::size_t capacity = raw.size() + (trial % 3 == 0 ? 50 : 0);
        ASSERT_EQ(Ours(damaged, capacity), Old(damaged, capacity)) << "trial " << trial << " at " << at;
      }
    }
  }
}

// Deflate's bit order: fields least significant bit first, Huffman codes most
// significant bit first.
struct BitWriter {
  Bytes bytes{0x78, 0x9C};
  int used = 8;
  void Bit(int b) {
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    bytes.back() = static_cast<std::uint8_t>(bytes.back() | (b << used++));
  }
  void Field(unsigned value, int bits) {
    for (int i = 0; i < bits; ++i) Bit((value >> i) & 1);
  }
  void Code(unsigned code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  Bytes Done() {
    Bytes out = bytes;
    out.insert(out.end(), {0, 0, 0, 0});  // room for the checksum the old decoder never read
    return out;
  }
};

Bytes FixedStream(bool distance_without_base, bool length_without_base) {
  BitWriter w;
  w.Field(1, 1);  // final
  w.Field(1, 2);  // fixed codes
  w.Code(0x30 + 'a', 8);
  if (length_without_base) {
    w.Code(0xC0 + (286 - 280), 8);
    w.Code(0, 5);
  }
  w.Code(0xC0 + (285 - 280), 8);  // length 258
  w.Code(distance_without_base ? 30 : 0, 5);
  w.Code(0, 7);  // end of block
  return w.Done();
}

// Streams no encoder writes but the old decoder took or refused in its own
// way: length and distance codes without a base, odd stored blocks and headers.
TEST(PngInflate, SameVerdictOnOddHandMadeStreams) {
  struct Case {
    const char* what;
    Bytes stream;
    std::size_t capacity;
  };
  const Case cases[] = {
      {"fixed block, 'a' then 258 bytes at distance 1", FixedStream(false, false), 259},
      {"fixed block, 258 bytes at distance symbol 30", FixedStream(true, false), 259},
      {"fixed block, length symbol 286 then a match", FixedStream(false, true), 259},
      {"the same with no room for the match", FixedStream(false, false), 200},
      {"stored block of 3 bytes", {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}, 3},
      {"stored block with a wrong complement", {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFE, 'a', 'b', 'c'}, 3},
      {"block type 3", {0x78, 0x9C, 0x07, 0x00}, 3},
      {"header only", {0x78, 0x9C}, 3},
      {"preset dictionary", {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}, 3},
      {"dynamic block with every code length zero", {0x78, 0x9C, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Ours(c.stream, c.capacity), Old(c.stream, c.capacity)) << c.what;
  // The base-less distance copies zeros; the base-less length copies nothing.
  const Result zeros = Ours(FixedStream(true, false), 259);
  ASSERT_EQ(zeros.size, 259);
  EXPECT_EQ(zeros.bytes, [] { Bytes b(259, 0); b[0] = 'a'; return b; }());
  EXPECT_EQ(Ours(FixedStream(false, true), 259).bytes, Bytes(259, 'a'));
}

}  // namespace
