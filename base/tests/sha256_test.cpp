/*
 * Checks SHA-256 hashing at three levels: one-shot hex digests against known answers, the
 * incremental hasher and the file reader against the one-shot result, and the raw block
 * compression against a portable twin. The one-shot digest is pinned first by the fixed vectors,
 * and the chunking and file tests then use it as their reference. The last test does not rely on
 * it: it pads messages by hand and runs the portable compression, so an error in the hasher's
 * buffering or padding cannot hide on both sides.
 */
#include "base/sha256.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <string_view>

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"
#include "../src/sha256_blocks.h"

namespace {

// Views the text's bytes without copying, so the text must outlive the span.
std::span<const unsigned char> AsBytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(Sha256, StandardVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmno"
       "pqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Padding boundaries: the length still fits the last block, then not.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vux::sha256::Hex(AsBytes(c.message)), c.digest) << c.message.size() << " bytes";
  }
}

TEST(Sha256, ChunksGiveTheDigestOfTheWhole) {
  std::string message;
  // The i / 13 term breaks the 256-byte period that i * 7 alone would have, so swapped or repeated
  // blocks change the digest.
  for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 7 + i / 13);
  const std::string whole = vux::sha256::Hex(AsBytes(message));
  for (const std::size_t chunk : {1u, 3u, 63u, 64u, 65u, 127u, 999u}) {
    vux::sha256::Hasher hasher;
    for (std::size_t at = 0; at < message.size(); at += chunk) {
      hasher.Update(AsBytes(std::string_view(message).substr(at, chunk)));
    }
    // An empty update in mid-block (1000 = 15 * 64 + 40 bytes) must leave the digest unchanged.
    hasher.Update({});
    EXPECT_EQ(hasher.HexDigest(), whole) << "chunks of " << chunk;
  }
}

TEST(Sha256, OfFile) {
  vux::testsupport::TempDir dir;
  for (const std::size_t size : {0u, 65535u, 65536u, 65537u, 200000u}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 31 + 7);
    const auto file = dir.Write(std::to_string(size) + ".bin", content);
    EXPECT_EQ(vux::sha256::OfFile(file), vux::sha256::Hex(AsBytes(content))) << size;
  }
  EXPECT_FALSE(vux::sha256::OfFile(dir / "missing").has_value());
  EXPECT_FALSE(vux::sha256::OfFile(dir.path()).has_value());  // a directory cannot be read
}

}  // namespace

namespace {

// The hardware and portable compressions must agree on every length and
// every way of cutting the message into updates.
TEST(Sha256Blocks, HardwareMatchesPortableOnEveryLengthAndChunking) {
  const auto hardware = vux::sha256::blocks::HardwareCompress();
  if (hardware == nullptr) GTEST_SKIP() << "no SHA extensions on this processor";
  std::vector<unsigned char> data(1100 + 64);
  std::uint32_t seed = 12345;
  for (auto& byte : data) {
    // Unsigned arithmetic wraps by definition and the seed is fixed, so a failing length fails
    // again on the next run.
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<unsigned char>(seed >> 16);
  }
  // 1164 bytes hold 18 whole blocks, so both functions run on 0 to 18 blocks from the same
  // starting state.
  for (std::size_t blocks = 0; blocks <= data.size() / 64; ++blocks) {
    std::uint32_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint32_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vux::sha256::blocks::CompressPortable(a, data.data(), blocks);
    hardware(b, data.data(), blocks);
    ASSERT_TRUE(std::equal(a, a + 8, b)) << blocks << " blocks";
  }
  // Whole digests through the public hasher (which uses the best path) against
  // a portable-only digest built here, over lengths 0..1100 and random cuts.
  for (std::size_t length = 0; length <= 1100; ++length) {
    vux::sha256::Hasher hasher;
    std::size_t at = 0;
    while (at < length) {
      seed = seed * 1103515245u + 12345u;
      // A piece is 0 to 199 bytes, capped at what remains. A zero piece makes an empty update, and
      // the loop still ends because the seed moves on.
      const std::size_t piece = std::min<std::size_t>(length - at, (seed >> 16) % 200);
      hasher.Update(std::span(data.data() + at, piece));
      at += piece;
    }
    // Portable reference: pad by hand and compress.
    std::vector<unsigned char> padded(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    // The 0x80 byte and the zeros leave 8 bytes for the length. 55 bytes become 56 and fill one
    // block; 56 become 57, run on to 120 and need a second.
    padded.push_back(0x80);
    while (padded.size() % 64 != 56) padded.push_back(0);
    const std::uint64_t bits = static_cast<std::uint64_t>(length) * 8;
    // The bit count goes in big-endian: 1100 bytes are 8800 bits, 0x2260, so the last two bytes
    // are 22 60.
    for (int i = 7; i >= 0; --i) padded.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    vux::sha256::blocks::CompressPortable(state, padded.data(), padded.size() / 64);
    std::string hex;
    for (std::uint32_t word : state) {
      // Eight digits and the terminator; %08x keeps the leading zeros of a word.
      char text[9];
      std::snprintf(text, sizeof text, "%08x", word);
      hex += text;
    }
    ASSERT_EQ(hasher.HexDigest(), hex) << "length " << length;
  }
}

}  // namespace
