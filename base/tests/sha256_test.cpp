#include "base/sha256.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace {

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
  for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 7 + i / 13);
  const std::string whole = vux::sha256::Hex(AsBytes(message));
  for (const std::size_t chunk : {1u, 3u, 63u, 64u, 65u, 127u, 999u}) {
    vux::sha256::Hasher hasher;
    for (std::size_t at = 0; at < message.size(); at += chunk) {
      hasher.Update(AsBytes(std::string_view(message).substr(at, chunk)));
    }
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
