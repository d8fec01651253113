// The ".biz" island picture: its block table and its RefPack blocks. A block
// decodes into a fixed 65536-byte buffer; every write is checked against the
// room left before it happens, so no stream can overrun or grow the buffer.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#include "convert/map_decode.h"
#include "le_bytes.h"

namespace vux::convert {

namespace {

// One block holds 128 * 128 pixels in two planes of two bytes each: 16384 * 2 * 2 = 65536.
constexpr std::size_t kBlockBytes = 65536;
constexpr std::size_t kBlockSide = 128;
constexpr std::size_t kBlocksPerRow = 32;

using BlockBuffer = std::array<std::uint8_t, kBlockBytes>;

// A failure of the block decoder: the message to report.
struct BlockFault {
  const char* message;
};

// Expands one RefPack stream. at_ is the next unread input byte and produced_ the number of bytes
// written. An object serves for one Run, because nothing sets produced_ back to zero. The stream
// and the buffer are only referred to and must outlive it.
class BlockDecoder {
 public:
  BlockDecoder(std::span<const std::uint8_t> stream, BlockBuffer& out) : in_(stream), out_(out) {}

  // Null on success, else the message of the first failing check.
  const char* Run() {
    if (const char* fault = ReadHeader()) return fault;
    for (;;) {
      if (at_ >= in_.size()) return "missing RefPack end";
      const std::uint8_t c = in_[at_];
      const char* fault = nullptr;
      // The value range of the first byte selects the command. Every command consumes at least
      // that byte, so the loop ends on any input.
      if (c < 0x80) {
        fault = ShortCopy(c);
      } else if (c < 0xC0) {
        fault = MediumCopy(c);
      } else if (c < 0xE0) {
        fault = LongCopy(c);
      } else if (c < 0xFC) {
        fault = LiteralRun(c);
      } else {
        return End(c);
      }
      if (fault != nullptr) return fault;
    }
  }

 private:
  std::size_t Left() const { return in_.size() - at_; }
  std::size_t Room() const { return kBlockBytes - produced_; }

  const char* ReadHeader() {
    if (in_.size() <= 4 || in_[1] != 0xFB || (in_[0] != 0x10 && in_[0] != 0x11)) return "invalid map RefPack header";
    // A first byte of 0x11 adds a three-byte field, which is skipped without being checked. In
    // both forms the last three header bytes give the decoded size, high byte first, and 01 00 00
    // is 65536.
    const std::size_t header = in_[0] == 0x11 ? 8 : 5;
    if (in_.size() < header) return "truncated map RefPack header";
    if (in_[header - 3] != 0x01 || in_[header - 2] != 0x00 || in_[header - 1] != 0x00) {
      return "map RefPack block must decode to 65536 bytes";
    }
    at_ = header;
    return nullptr;
  }

  // Copies 3 to 10 bytes from up to 1024 back, after 0 to 3 literals. Bytes 0x25 0x10 give 1
  // literal, a count of 1 + 3 = 4 and an offset of 0x110 + 1 = 273. Left() still includes the
  // command byte at the check, hence the 2.
  const char* ShortCopy(std::uint8_t c) {
    if (Left() < 2) return "truncated RefPack command";
    const std::size_t b1 = in_[at_ + 1];
    at_ += 2;
    return Copy(c & 3u, ((c >> 2) & 7u) + 3, (((c & 0x60u) << 3) | b1) + 1);
  }

  // Copies 4 to 67 bytes from up to 16384 back. Bytes 0x85 0x41 0x02 give 1 literal, a count of 5
  // + 4 = 9 and an offset of 0x102 + 1 = 259.
  const char* MediumCopy(std::uint8_t c) {
    if (Left() < 3) return "truncated RefPack command";
    const std::size_t b1 = in_[at_ + 1];
    const std::size_t b2 = in_[at_ + 2];
    at_ += 3;
    return Copy(b1 >> 6, (c & 0x3Fu) + 4, (((b1 & 0x3Fu) << 8) | b2) + 1);
  }

  // Copies 5 to 1028 bytes. The offset field reaches 131072, twice the buffer, so Copy's test
  // against the bytes produced is what limits it.
  const char* LongCopy(std::uint8_t c) {
    if (Left() < 4) return "truncated RefPack command";
    const std::size_t b1 = in_[at_ + 1];
    const std::size_t b2 = in_[at_ + 2];
    const std::size_t b3 = in_[at_ + 3];
    at_ += 4;
    return Copy(c & 3u, (((c & 0x0Cu) << 6) | b3) + 5, (((c & 0x10u) << 12) | (b1 << 8) | b2) + 1);
  }

  // Takes 4 to 112 literals in steps of four; 0xE2 gives 2 * 4 + 4 = 12. The command byte is
  // passed first, so Left() counts literals alone.
  const char* LiteralRun(std::uint8_t c) {
    const std::size_t count = (std::size_t{c} & 0x1Fu) * 4 + 4;
    ++at_;
    if (Left() < count || Room() < count) return "invalid RefPack literals";
    TakeLiterals(count);
    return nullptr;
  }

  // Takes the last 0 to 3 literals, then demands a full buffer and a fully consumed stream, so a
  // single trailing byte is an error.
  const char* End(std::uint8_t c) {
    const std::size_t count = c & 3u;
    ++at_;
    if (Left() < count || Room() < count) return "invalid RefPack end";
    TakeLiterals(count);
    if (produced_ != kBlockBytes || at_ != in_.size()) return "invalid RefPack end";
    return nullptr;
  }

  // Literal bytes, then `count` bytes copied one at a time from `offset` back,
  // so a short offset repeats a pattern.
  const char* Copy(std::size_t literals, std::size_t count, std::size_t offset) {
    if (Left() < literals || Room() < literals) return "invalid RefPack backreference";
    // The literals go first because the offset counts back from the position after them.
    TakeLiterals(literals);
    if (offset > produced_ || Room() < count) return "invalid RefPack backreference";
    std::uint8_t* to = out_.data() + produced_;
    const std::uint8_t* from = to - offset;
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    produced_ += count;
    return nullptr;
  }

  // Checks nothing itself; callers must have tested Left() and Room() for this count.
  void TakeLiterals(std::size_t count) {
    std::copy_n(in_.data() + at_, count, out_.data() + produced_);
    at_ += count;
    produced_ += count;
  }

  std::span<const std::uint8_t> in_;
  BlockBuffer& out_;
  std::size_t at_ = 0;
  std::size_t produced_ = 0;
};

bool DecodeBlockBytes(std::span<const std::uint8_t> stream, BlockBuffer& out, std::string& error) {
  if (const char* fault = BlockDecoder(stream, out).Run()) {
    error = fault;
    return false;
  }
  return true;
}

// Fills the low bits with the top ones so that the full range is reached: 0 stays 0, 16 becomes
// 128 | 4 = 132 and 31 becomes 255.
std::uint8_t Widen5(std::uint32_t v) { return static_cast<std::uint8_t>(v << 3 | v >> 2); }
std::uint8_t Widen6(std::uint32_t v) { return static_cast<std::uint8_t>(v << 2 | v >> 4); }

// Places one decoded block (colour plane, then depth plane) into the island.
void PlaceBlock(const BlockBuffer& block, std::size_t block_row, std::size_t block_column, MapIsland& island) {
  const std::size_t plane = kBlockSide * kBlockSide * 2;
  for (std::size_t y = 0; y < kBlockSide; ++y) {
    // Index of the block's first pixel in row y of the whole picture. Block row 1, column 2 and y
    // = 3 give picture row 131, column 256.
    const std::size_t pixel = (block_row * kBlockSide + y) * kMapIslandPixels + block_column * kBlockSide;
    const std::uint8_t* colors = block.data() + y * kBlockSide * 2;
    const std::uint8_t* depths = colors + plane;
    std::uint8_t* rgb = island.color.data() + pixel * 3;
    std::uint16_t* depth = island.depth.data() + pixel;
    for (std::size_t x = 0; x < kBlockSide; ++x) {
      // Five bits of red, six of green and five of blue, from the top down: 0xF800 becomes 255, 0,
      // 0.
      const std::uint32_t value = detail::LoadLE16(colors + 2 * x);
      rgb[3 * x + 0] = Widen5(value >> 11);
      rgb[3 * x + 1] = Widen6((value >> 5) & 0x3Fu);
      rgb[3 * x + 2] = Widen5(value & 0x1Fu);
      depth[x] = detail::LoadLE16(depths + 2 * x);
    }
  }
}

// Offset and length of block `index`; the table must have been checked.
std::span<const std::uint8_t> BlockBytes(std::span<const std::uint8_t> file, std::size_t index) {
  // The table is two arrays of 1024 values, offsets first and lengths from byte 4096. Block 33 has
  // its offset at byte 132 and its length at 4228.
  const std::uint32_t offset = detail::LoadLE32(file.data() + 4 * index);
  const std::uint32_t length = detail::LoadLE32(file.data() + 4096 + 4 * index);
  return file.subspan(offset, length);
}

}  // namespace

// Yields 32768 values, the first 16384 being colours and the rest depths. On failure the caller's
// vector is left as it was.
bool DecodeMapBlock(std::span<const std::uint8_t> stream, std::vector<std::uint16_t>& values, std::string& error) {
  BlockBuffer block;
  if (!DecodeBlockBytes(stream, block, error)) return false;
  values.resize(kBlockBytes / 2);
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = detail::LoadLE16(block.data() + 2 * k);
  return true;
}

bool CheckMapBizTable(std::span<const std::uint8_t> file, std::string& error) {
  if (file.size() < kMapBizTableBytes) {
    error = "truncated BIZ tables";
    return false;
  }
  const std::uint64_t size = file.size();
  for (std::size_t i = 0; i < kMapBizBlocks; ++i) {
    const std::uint64_t offset = detail::LoadLE32(file.data() + 4 * i);
    const std::uint64_t length = detail::LoadLE32(file.data() + 4096 + 4 * i);
    // The offset is compared with the size before the subtraction, which could otherwise wrap. A
    // zero length passes here and is refused later by the block's header check.
    if (offset < kMapBizTableBytes || offset > size || length > size - offset) {
      error = "invalid BIZ block range";
      return false;
    }
  }
  return true;
}

// Checks the whole table before allocating the planes, then decodes the blocks row by row. If a
// block fails, the planes keep those already placed, so the island is only usable after true.
bool DecodeMapBiz(std::span<const std::uint8_t> file, MapIsland& island, std::string& error) {
  if (!CheckMapBizTable(file, error)) return false;
  const std::size_t pixels = std::size_t{kMapIslandPixels} * kMapIslandPixels;
  try {
    island.color.assign(pixels * 3, 0);
    island.depth.assign(pixels, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory for the island planes";
    return false;
  }
  // Reused for each block without clearing: a successful decode has written all 65536 bytes, and
  // copies read only bytes already produced.
  BlockBuffer block;
  for (std::size_t r = 0; r < kBlocksPerRow; ++r) {
    for (std::size_t c = 0; c < kBlocksPerRow; ++c) {
      if (!DecodeBlockBytes(BlockBytes(file, r * kBlocksPerRow + c), block, error)) return false;
      PlaceBlock(block, r, c, island);
    }
  }
  return true;
}

}  // namespace vux::convert
