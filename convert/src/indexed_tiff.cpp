/*
 * Decodes a little-endian, strip-based palette TIFF held in memory into one palette index per
 * byte; the colour table itself is not read. ReadTags collects the wanted values of the first
 * directory into a map, and DecodeIndexedTiff checks the layout from that map through Single. It
 * then appends the strips in order to one buffer, either as they are or through UnpackBits. A
 * failing step leaves its message in the caller's error string and returns false. The pixels
 * change only after the last strip has decoded, while width and height are already set before the
 * first.
 */
#include "indexed_tiff.h"

#include <algorithm>
#include <map>

namespace vux::convert::detail {
namespace {

enum Tag : std::uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kPlanarConfiguration = 284,
};

constexpr std::uint32_t kPackBits = 32773;
constexpr std::uint32_t kLargestSide = 4096;
// Limits what a tag's count field can make ReadTags allocate: 65536 values of four bytes, or 256
// KiB per tag.
constexpr std::uint32_t kMostValues = 65536;

bool IsReadTag(std::uint16_t tag) {
  switch (tag) {
    case kImageWidth: case kImageLength: case kBitsPerSample: case kCompression: case kPhotometric:
    case kStripOffsets: case kOrientation: case kSamplesPerPixel: case kRowsPerStrip: case kStripByteCounts:
    case kPlanarConfiguration:
      return true;
    default:
      return false;
  }
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

using Tags = std::map<std::uint16_t, std::vector<std::uint32_t>>;

// Refers to the caller's error string and returns false, so "return fail(...)" both records the
// message and reports the failure.
struct Fail {
  std::string& error;
  bool operator()(const char* message) const {
    error = message;
    return false;
  }
};

// The tags this reader looks at, each read once.
bool ReadTags(std::span<const std::uint8_t> d, Tags& tags, std::string& error) {
  const Fail fail{error};
  // The size test comes first because the other tests read the first eight bytes. Two 0x49 bytes
  // mark little-endian order, the only one that Le16 and Le32 can read.
  if (d.size() < 8 || d[0] != 0x49 || d[1] != 0x49 || Le16(&d[2]) != 42) return fail("unsupported TIFF header");
  // Offsets are held in 64 bits so that the sums below cannot wrap for a 32-bit value near its
  // maximum.
  const std::uint64_t ifd = Le32(&d[4]);
  if (ifd + 2 > d.size()) return fail("truncated TIFF IFD");
  const std::uint64_t entries = Le16(&d[ifd]);
  // Two count bytes, twelve per entry and a four-byte link to the next directory must fit, though
  // the link is not followed. Ten entries at offset 8 need 8 + 2 + 120 + 4 = 134 bytes.
  if (ifd + 2 + 12 * entries + 4 > d.size()) return fail("truncated TIFF tags");
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint8_t* e = &d[ifd + 2 + 12 * i];
    const std::uint16_t tag = Le16(e);
    const std::uint16_t type = Le16(e + 2);
    const std::uint32_t count = Le32(e + 4);
    // The tile tags must be caught before the filter below, which would skip them as tags of no
    // interest.
    if (tag >= 322 && tag <= 325) return fail("tiled indexed TIFF is unsupported");
    if (!IsReadTag(tag)) continue;
    // Type 3 holds 16-bit values and type 4 holds 32-bit ones. A repeated tag is refused, so no
    // later entry can replace a value already read.
    if ((type != 3 && type != 4) || count == 0 || count > kMostValues || tags.contains(tag)) {
      return fail("invalid TIFF tag");
    }
    const std::uint64_t size = type == 3 ? 2 : 4;
    const std::uint64_t bytes = size * count;
    // Up to four bytes of values sit inside the entry itself; longer lists are reached through an
    // offset stored in the same place. Two 16-bit values are inline, while three take six bytes
    // and lie elsewhere.
    std::uint64_t at = static_cast<std::uint64_t>(e + 8 - d.data());
    if (bytes > 4) {
      at = Le32(e + 8);
      if (at + bytes > d.size()) return fail("truncated TIFF tag values");
    }
    std::vector<std::uint32_t>& values = tags[tag];
    values.resize(count);
    for (std::uint32_t k = 0; k < count; ++k) values[k] = size == 2 ? Le16(&d[at + 2 * k]) : Le32(&d[at + 4 * k]);
  }
  return true;
}

// A single value: absent gives the default, more than one value gives 0.
std::uint32_t Single(const Tags& tags, std::uint16_t tag, std::uint32_t absent) {
  const auto it = tags.find(tag);
  if (it == tags.end()) return absent;
  return it->second.size() == 1 ? it->second[0] : 0;
}

// Appends one PackBits strip of exactly `expected` bytes.
bool UnpackBits(std::span<const std::uint8_t> strip, std::uint64_t expected, std::vector<std::uint8_t>& out,
                std::string& error) {
  const Fail fail{error};
  std::uint64_t produced = 0;
  std::size_t i = 0;
  while (i < strip.size()) {
    const std::uint8_t h = strip[i++];
    // 128 is a no-op that takes no data byte.
    if (h == 128) continue;
    if (h < 128) {
      // Headers 0 to 127 announce 1 to 128 literal bytes. Both limits are tested before the
      // insert, so the output never passes the expected strip size.
      const std::size_t n = std::size_t{h} + 1;
      if (produced + n > expected || i + n > strip.size()) return fail("invalid TIFF PackBits run");
      out.insert(out.end(), strip.begin() + static_cast<std::ptrdiff_t>(i),
                 strip.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
      produced += n;
    } else {
      // Headers 129 to 255 repeat the next byte 128 down to 2 times; 254 gives 257 - 254 = 3
      // copies.
      const std::size_t n = 257 - std::size_t{h};
      if (produced + n > expected || i >= strip.size()) return fail("invalid TIFF PackBits run");
      out.insert(out.end(), n, strip[i++]);
      produced += n;
    }
  }
  if (produced != expected) return fail("short TIFF PackBits strip");
  return true;
}

}  // namespace

bool DecodeIndexedTiff(std::span<const std::uint8_t> d, int& width, int& height, std::vector<std::uint8_t>& pixels,
                       std::string& error, bool allow_4bit) {
  const Fail fail{error};
  Tags tags;
  if (!ReadTags(d, tags, error)) return false;
  const std::uint32_t w = Single(tags, kImageWidth, 0);
  const std::uint32_t h = Single(tags, kImageLength, 0);
  const std::uint32_t bits = Single(tags, kBitsPerSample, 0);
  const std::uint32_t compression = Single(tags, kCompression, 1);
  const std::uint32_t rows_per_strip = Single(tags, kRowsPerStrip, h);
  // Single returns 0 for a tag with several values, and 0 fails each of these tests, so such a tag
  // is refused here too.
  if (w < 1 || w > kLargestSide || h < 1 || h > kLargestSide || rows_per_strip == 0 ||
      !(bits == 8 || (bits == 4 && allow_4bit)) || Single(tags, kSamplesPerPixel, 1) != 1 ||
      Single(tags, kOrientation, 1) != 1 || Single(tags, kPlanarConfiguration, 1) != 1 ||
      Single(tags, kPhotometric, 3) != 3 || (compression != 1 && compression != kPackBits)) {
    return fail("unsupported indexed TIFF layout");
  }
  // Rounds up: 100 rows at 32 per strip give 131 / 32 = 4 strips, the last with 4 rows. The 64-bit
  // sum also copes with a huge rows-per-strip value, which gives one strip.
  const std::uint64_t strips = (std::uint64_t{h} + rows_per_strip - 1) / rows_per_strip;
  const auto offsets = tags.find(kStripOffsets);
  const auto counts = tags.find(kStripByteCounts);
  if (offsets == tags.end() || counts == tags.end() || offsets->second.size() != strips ||
      counts->second.size() != strips) {
    return fail("invalid TIFF strips");
  }
  // Two pixels share a byte, so only an even width makes w / 2 an exact row size.
  if (bits == 4 && w % 2 != 0) return fail("odd font TIFF width");

  width = static_cast<int>(w);
  height = static_cast<int>(h);
  const std::uint64_t row_bytes = bits == 4 ? w / 2 : w;
  std::vector<std::uint8_t> packed;
  packed.reserve(row_bytes * h);
  for (std::uint64_t s = 0; s < strips; ++s) {
    const std::uint64_t rows = std::min<std::uint64_t>(h - s * rows_per_strip, rows_per_strip);
    const std::uint64_t expected = rows * row_bytes;
    const std::uint64_t at = offsets->second[s];
    const std::uint64_t size = counts->second[s];
    if (at + size > d.size()) return fail("truncated TIFF strip");
    const std::span<const std::uint8_t> strip = d.subspan(at, size);
    if (compression == 1) {
      if (size != expected) return fail("invalid TIFF strip size");
      packed.insert(packed.end(), strip.begin(), strip.end());
    } else if (!UnpackBits(strip, expected, packed, error)) {
      return false;
    }
  }
  if (bits == 8) {
    pixels = std::move(packed);
    return true;
  }
  pixels.resize(std::size_t{w} * h);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    // The high half of a byte is the left pixel: 0x3A becomes 3, then 10.
    pixels[2 * i] = packed[i] >> 4;
    pixels[2 * i + 1] = packed[i] & 15;
  }
  return true;
}

}  // namespace vux::convert::detail
