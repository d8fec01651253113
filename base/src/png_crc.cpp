// The PNG chunk CRC check that Decode leaves out.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "base/png_read.h"

namespace vux::png_read {
namespace {

// The CRC-32 of the PNG specification: reflected polynomial 0xEDB88320.
const std::array<std::uint32_t, 256>& CrcTable() {
  // Built once, on the first call. Entry 128 shifts down to 1 in seven steps, and the eighth
  // yields 0xEDB88320.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Starting from all ones makes leading zero bytes count; empty input gives 0.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
  const std::array<std::uint32_t, 256>& table = CrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

constexpr std::size_t kSignatureBytes = 8;

}  // namespace

std::uint32_t ChunkCrc(std::span<const std::uint8_t> type_and_data) {
  return Crc(type_and_data.data(), type_and_data.size());
}

// Returns the first mismatch in file order. An empty result means only that none was found: the
// signature is skipped unchecked, and a truncated chunk ends the walk silently.
std::string ChunkCrcMismatch(std::span<const std::uint8_t> bytes) {
  std::size_t at = kSignatureBytes;
  // The first test keeps the unsigned subtraction from wrapping. Twelve bytes are a chunk's
  // length, type and CRC fields.
  while (bytes.size() >= at && bytes.size() - at >= 12) {
    const std::uint64_t length = BigEndian32(bytes.data() + at);
    if (length > bytes.size() - at - 12) return {};
    const std::uint8_t* type = bytes.data() + at + 4;
    // The CRC covers type and data but not the length field: 13 data bytes make 17 covered, and
    // the next chunk starts 25 bytes on.
    const std::size_t covered = static_cast<std::size_t>(length) + 4;
    if (Crc(type, covered) != BigEndian32(type + covered)) {
      std::string name(reinterpret_cast<const char*>(type), 4);
      for (char& c : name) {
        // Keeps unprintable type bytes out of the message.
        if (c < 0x20 || c > 0x7e) c = '?';
      }
      return name + " chunk CRC mismatch";
    }
    // Bytes after IEND are not examined.
    if (std::memcmp(type, "IEND", 4) == 0) return {};
    at += static_cast<std::size_t>(length) + 12;
  }
  return {};
}

}  // namespace vux::png_read
