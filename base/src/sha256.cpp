/*
 * Hashes a byte stream by cutting it into 64-byte blocks for the compression function that
 * blocks::Best picks. Update takes pieces of any size; block_ carries the unfinished tail between
 * calls and length_ counts the bytes seen. HexDigest pads that tail into the state and prints it,
 * so it comes last. Hex and OfFile run this sequence over a buffer and a file.
 */
#include "base/sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/os.h"
#include "sha256_blocks.h"

namespace vux::sha256 {
namespace {

void Compress(std::array<std::uint32_t, 8>& state, const unsigned char* data, std::size_t count) {
  static const blocks::CompressFn compress = blocks::Best();
  compress(state.data(), data, count);
}

}  // namespace

Hasher::Hasher()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab,
             0x5be0cd19},
      block_{} {}

void Hasher::Update(std::span<const unsigned char> bytes) {
  // An empty span may carry a null pointer, which memcpy must not be given.
  if (bytes.empty()) return;
  length_ += bytes.size();
  const unsigned char* data = bytes.data();
  std::size_t left = bytes.size();
  if (buffered_ > 0) {
    const std::size_t take = std::min(left, block_.size() - buffered_);
    std::memcpy(block_.data() + buffered_, data, take);
    buffered_ += take;
    data += take;
    left -= take;
    // Still short of a block: the input is used up and waits for the next call. Either way Update
    // ends with buffered_ below 64, which leaves HexDigest room for its 0x80.
    if (buffered_ < block_.size()) return;
    Compress(state_, block_.data(), 1);
    buffered_ = 0;
  }
  const std::size_t whole = left / 64;
  if (whole > 0) {
    Compress(state_, data, whole);
    data += whole * 64;
    left -= whole * 64;
  }
  if (left > 0) {
    std::memcpy(block_.data(), data, left);
    buffered_ = left;
  }
}

std::string Hasher::HexDigest() {
  const std::uint64_t bits = length_ * 8;
  block_[buffered_++] = 0x80;
  // The last 8 bytes of the final block hold the bit length. A 55-byte tail plus 0x80 makes 56 and
  // fits; a 56-byte tail makes 57, so this block is zero-filled and the length goes into another.
  if (buffered_ > 56) {
    std::memset(block_.data() + buffered_, 0, 64 - buffered_);
    Compress(state_, block_.data(), 1);
    buffered_ = 0;
  }
  std::memset(block_.data() + buffered_, 0, 56 - buffered_);
  for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Compress(state_, block_.data(), 1);
  buffered_ = 0;

  std::string hex(64, '0');
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 8; ++k) hex[8 * i + k] = ascii::HexDigit(state_[i] >> (28 - 4 * k));
  }
  return hex;
}

std::string Hex(std::span<const unsigned char> bytes) {
  Hasher hasher;
  hasher.Update(bytes);
  return hasher.HexDigest();
}

std::optional<std::string> OfFile(const std::filesystem::path& file) {
  // A regular file only: a FIFO or a device would never end.
  std::string error;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
      os::OpenRegularFile(file, std::numeric_limits<std::uint64_t>::max(), error), &std::fclose);
  if (!stream) return std::nullopt;
  std::vector<unsigned char> buffer(65536);
  Hasher hasher;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stream.get());
    hasher.Update(std::span(buffer.data(), got));
    // A short read means end of file or an error, and only ferror tells them apart; without it a
    // failed read would yield the digest of a truncated file.
    if (got < buffer.size()) {
      if (std::ferror(stream.get())) return std::nullopt;
      break;
    }
  }
  return hasher.HexDigest();
}

}  // namespace vux::sha256
