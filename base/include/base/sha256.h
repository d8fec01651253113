#pragma once

// SHA-256 (FIPS 180-4) with lower-case hexadecimal output.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace vux::sha256 {

// Incremental SHA-256 of one message: feed it with Update, finish with
// HexDigest; a hasher must not be fed again after HexDigest.
class Hasher {
 public:
  Hasher();

  // Appends bytes; every full 64-byte block is compressed at once.
  void Update(std::span<const unsigned char> bytes);

  // Pads the message and returns the digest as 64 lower-case hex digits.
  std::string HexDigest();

 private:
  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> block_;
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // total message length in bytes
};

// The hex digest of one byte span.
std::string Hex(std::span<const unsigned char> bytes);

// The hex digest of the whole file, read in binary; nothing when the file
// cannot be opened or a read fails. The path is used unchanged.
std::optional<std::string> OfFile(const std::filesystem::path& file);

}  // namespace vux::sha256
