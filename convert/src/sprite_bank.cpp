/*
 * Turns the bytes of a sprite bank header into records. One Reader walks the span from front to
 * back, so the fields must be read in exactly the order they are stored. ParseSpriteBank takes the
 * file header and drives the walk, and ReadSprite and ReadAnimation fill records that were already
 * sized in the bank. A stored count is compared with the bytes left before a vector is sized by
 * it. A failed parse leaves the bank partly filled, so its result counts only when true is
 * returned.
 */
#include "convert/sprite_bank.h"

#include <algorithm>
#include <cstring>

namespace vux::convert {
namespace {

// A 20-byte stamp, then version and sprite count of 4 bytes each.
constexpr std::size_t kFileHeaderBytes = 28;
// With an empty name: 1 length byte, then type, palette count and animation count of 4 bytes each.
constexpr std::size_t kSmallestSprite = 13;
// ReadAnimation's fields with an empty name: 1 + 2 + 1 + 4 x 2 + 2 x 4 + 2 = 22.
constexpr std::size_t kSmallestAnimation = 22;
constexpr std::size_t kPaletteBytes = 768;

// A read position over the header; every read checks what is left.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Left() const { return bytes_.size() - at_; }

  bool U8(std::uint8_t& v) {
    if (Left() < 1) return false;
    v = bytes_[at_++];
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (Left() < 2) return false;
    // Low byte first: 34 12 reads as 0x1234.
    v = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool I16(std::int16_t& v) {
    std::uint16_t u = 0;
    if (!U16(u)) return false;
    v = static_cast<std::int16_t>(u);
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    // The bytes are widened before the shift, since a byte of 0x80 or more moved up by 24 would
    // not fit a signed int.
    v = static_cast<std::uint32_t>(bytes_[at_]) | static_cast<std::uint32_t>(bytes_[at_ + 1]) << 8 |
        static_cast<std::uint32_t>(bytes_[at_ + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  // A length byte and that many bytes; the text ends at the first zero byte.
  bool Name(std::string& name) {
    std::uint8_t n = 0;
    if (!U8(n) || Left() < n) return false;
    const auto* p = bytes_.data() + at_;
    const auto* end = std::find(p, p + n, std::uint8_t{0});
    name.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
    // Moves past all n bytes, also those behind a zero, so the next field starts in the right
    // place.
    at_ += n;
    return true;
  }
  // Skip and Copy do not look at Left; the caller must have compared sizes first.
  void Skip(std::size_t n) { at_ += n; }
  void Copy(std::uint8_t* out, std::size_t n) {
    std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

bool ReadAnimation(Reader& r, SpriteAnimRecord& a) {
  return r.Name(a.name) && r.U16(a.frames) && r.U8(a.directions) && r.U16(a.width) && r.U16(a.height) &&
         r.I16(a.hotspot_x) && r.I16(a.hotspot_y) && r.U32(a.block_offset) && r.U32(a.pixel_bytes) &&
         r.U16(a.unique_frames);
}

bool ReadSprite(Reader& r, std::size_t j, SpriteRecord& s, std::string& error) {
  const std::string record = "sprite header: record " + std::to_string(j);
  if (!r.Name(s.name) || r.Left() < 4) {
    error = record + ": truncated";
    return false;
  }
  const std::string named = record + " (" + s.name + "): ";
  std::uint32_t type = 0;
  r.U32(type);
  s.type = static_cast<std::int32_t>(type);
  if (type == 5) {
    if (r.Left() < 4) {
      error = named + "truncated palettes";
      return false;
    }
    r.Copy(s.depth_extents.data(), 4);
  } else if (type != 1 && type != 2 && type != 3 && type != 6) {
    error = named + "unsupported sprite type " + std::to_string(type);
    return false;
  }
  std::uint32_t palettes = 0;
  // Dividing what is left avoids a product that could overflow: 1535 bytes hold one whole palette,
  // so a count of 2 fails.
  if (!r.U32(palettes) || r.Left() / kPaletteBytes < palettes) {
    error = named + "truncated palettes";
    return false;
  }
  s.palettes.resize(palettes);
  for (SpritePalette& p : s.palettes) r.Copy(p.data(), kPaletteBytes);
  std::uint32_t animations = 0;
  // Only a lower bound, as names lengthen the records; ReadAnimation can still run short.
  if (!r.U32(animations) || animations > r.Left() / kSmallestAnimation) {
    error = named + "truncated animations";
    return false;
  }
  s.animations.resize(animations);
  for (SpriteAnimRecord& a : s.animations) {
    if (!ReadAnimation(r, a)) {
      error = named + "truncated animation";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseSpriteBank(std::span<const std::uint8_t> header, SpriteBank& bank, std::string& error) {
  bank = SpriteBank{};
  if (header.size() < kFileHeaderBytes) {
    error = "sprite header: truncated file header";
    return false;
  }
  Reader r(header);
  const auto* stamp = reinterpret_cast<const char*>(header.data());
  bank.stamp.assign(stamp, std::find(stamp, stamp + 20, '\0'));
  r.Skip(20);
  std::uint32_t version = 0;
  std::uint32_t count = 0;
  r.U32(version);
  r.U32(count);
  bank.version = static_cast<std::int32_t>(version);
  // The size check above keeps this subtraction from wrapping.
  if ((header.size() - kFileHeaderBytes) / kSmallestSprite < count) {
    error = "sprite header: implausible sprite count " + std::to_string(count);
    return false;
  }
  bank.sprites.resize(count);
  for (std::size_t j = 0; j < count; ++j) {
    if (!ReadSprite(r, j, bank.sprites[j], error)) return false;
  }
  if (r.Left() != 0) {
    error = "sprite header: " + std::to_string(r.Left()) + " bytes after the last record";
    return false;
  }
  return true;
}

}  // namespace vux::convert
