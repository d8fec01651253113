// TGA and TIFF decoding of the installation's pictures, pack PNG loading,
// image-name mapping, comparison and hashing, and the 16-bit UI helpers.
#include "base/image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/ascii.h"
#include "base/file_message.h"
#include "base/os.h"
#include "base/png_read.h"

namespace vux::image {
namespace {

// Largest pixel byte count a decoder allocates.
constexpr std::uint64_t kMaxPixelBytes = 268435456;

// Read byte by byte, so file offsets need no alignment and the host's byte order does not matter.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// True when [offset, offset + length) lies inside `size` bytes.
bool Inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
  // The second test subtracts instead of adding, so a huge offset plus length cannot wrap around.
  // A length of 0 at the very end counts as inside.
  return offset <= size && length <= size - offset;
}

// Width x height within the pixel byte limit for `bytes_per_pixel`.
bool SizeAllowed(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel) {
  // The limit is divided rather than the product multiplied further, and 0 bytes per pixel is
  // refused before the division. At 4 bytes the limit is 67108864 pixels, or 8192 x 8192.
  return bytes_per_pixel > 0 && width * height <= kMaxPixelBytes / bytes_per_pixel;
}

// ---- TGA ----

bool DecodeTgaInto(const std::uint8_t* d, std::size_t size, Image& img) {
  // The fixed header is 18 bytes long, and all the header reads below stay within it.
  if (d == nullptr || size < 18) return false;
  const std::uint32_t id_length = d[0];
  const std::uint8_t map_type = d[1];
  const std::uint8_t type = d[2];
  const std::uint32_t map_first = Le16(d + 3);
  const std::uint32_t map_length = Le16(d + 5);
  const std::uint8_t map_entry_bits = d[7];
  const std::uint32_t width = Le16(d + 12);
  const std::uint32_t height = Le16(d + 14);
  const std::uint8_t bpp = d[16];
  const std::uint8_t descriptor = d[17];
  const bool has_map = map_type != 0;

  // 8-bit pixels may come with or without a colour map, 24-bit and 32-bit ones only without.
  if (bpp != 8 && !((bpp == 24 || bpp == 32) && map_type == 0)) return false;
  if (has_map && map_entry_bits != 24) return false;
  // The two descriptor bits set the corner where the picture starts. Only the default, bottom
  // left, is accepted, which is why `put` can flip the rows without asking.
  if ((descriptor & 0x30) != 0 || map_first != 0) return false;
  const std::uint32_t pixel_size = bpp / 8u;
  if (!SizeAllowed(width, height, pixel_size)) return false;
  if (type == 0 || type == 3 || type == 11) return false;
  const bool mapped = type == 1 || type == 9;
  const bool rle = type == 9 || type == 10;
  const bool has_pixels = type == 1 || type == 2 || type == 9 || type == 10;
  if (mapped && !has_map) return false;

  const std::uint64_t map_offset = 18 + std::uint64_t{id_length};
  const std::uint64_t map_bytes = has_map ? std::uint64_t{map_length} * 3 : 0;
  // A map is checked and read only when the pixels are indices into it. Any other picture with a
  // map steps over its bytes and gets a black palette. The limit of 256 entries is what fits the
  // 768-byte palette.
  if (mapped && (map_length > 256 || !Inside(map_offset, map_bytes, size))) return false;
  const std::uint64_t pixel_count = std::uint64_t{width} * height;
  const std::uint64_t data_offset = map_offset + map_bytes;
  std::uint64_t available = 0;
  if (has_pixels) {
    // The pixel data must at least begin inside the file.
    if (data_offset > size) return false;
    // Relies on the test just above; without it the unsigned subtraction would wrap to a huge
    // number.
    available = size - data_offset;
    if (!rle && available < pixel_count * pixel_size) return false;
    // One run-length packet of at most 1 + pixel_size bytes gives at most 128 pixels.
    if (rle && pixel_count > available * 128) return false;
  }

  img.width = static_cast<std::int32_t>(width);
  img.height = static_cast<std::int32_t>(height);
  img.bits_per_pixel = bpp;
  img.pixels.assign(pixel_count * pixel_size, 0);
  if (has_map) img.palette.assign(768, 0);
  if (mapped) {
    for (std::uint32_t i = 0; i < map_length; ++i) {
      const std::uint8_t* entry = d + map_offset + i * 3;
      // Map entries are stored blue, green, red, while the palette keeps red first.
      img.palette[i * 3 + 0] = entry[2];
      img.palette[i * 3 + 1] = entry[1];
      img.palette[i * 3 + 2] = entry[0];
    }
  }
  // Types other than the four decoded ones, and pictures without pixels, end here with the zeroed
  // buffer as the result.
  if (!has_pixels || pixel_count == 0) return true;

  const std::uint8_t* src = d + data_offset;
  const std::size_t row_bytes = std::size_t{width} * pixel_size;
  // The file's n-th pixel goes to column n % width of row height - 1 - n / width.
  auto put = [&](std::uint64_t n, const std::uint8_t* p) {
    // With width 4 and height 3, pixel 0 lands in row 2, the bottom one, and pixel 5 in column 1
    // of row 1.
    const std::uint64_t row = height - 1 - n / width;
    std::uint8_t* q = img.pixels.data() + row * row_bytes + (n % width) * pixel_size;
    if (pixel_size == 1) {
      q[0] = p[0];
    } else {
      // Direct colours are turned from blue, green, red into red, green, blue; alpha keeps its
      // place.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      if (pixel_size == 4) q[3] = p[3];
    }
  };
  if (!rle) {
    for (std::uint64_t n = 0; n < pixel_count; ++n) put(n, src + n * pixel_size);
    return true;
  }
  std::uint64_t n = 0;
  std::uint64_t at = 0;
  while (n < pixel_count) {
    if (at >= available) return false;
    const std::uint8_t header = src[at++];
    // The low seven bits hold the count minus one and the top bit marks a run: 0x83 repeats one
    // pixel 4 times, 0x03 is followed by 4 separate pixels.
    const std::uint64_t count = (header & 0x7Fu) + 1;
    // A packet that runs past the last pixel fails the picture instead of being cut. Packets may
    // cross row ends, since `put` works out the row from n.
    if (count > pixel_count - n) return false;
    if (header & 0x80) {
      if (available - at < pixel_size) return false;
      // `at` stays on the one stored pixel for the whole run and moves on afterwards.
      for (std::uint64_t k = 0; k < count; ++k) put(n++, src + at);
      at += pixel_size;
    } else {
      if (available - at < count * pixel_size) return false;
      for (std::uint64_t k = 0; k < count; ++k, at += pixel_size) put(n++, src + at);
    }
  }
  return true;
}

// ---- TIFF ----

enum : std::uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kColorMap = 320,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
  kTileByteCounts = 325,
};

// Raw tag values from the directory. Zero also stands for an absent tag, and the decoder relies on
// that to tell strips, tiles and a colour map apart from nothing.
struct TiffTags {
  std::uint32_t width = 0, height = 0, bits_per_sample = 0, compression = 0;
  std::uint32_t strip_offsets = 0, strip_count = 0, samples = 0, rows_per_strip = 0, strip_byte_counts = 0;
  std::uint32_t color_map = 0, tile_width = 0, tile_length = 0, tile_offsets = 0, tile_byte_counts = 0;
};

// Offsets and byte counts of strips or tiles: with one of them the tag values
// are the numbers themselves, with more they point at arrays of 32-bit values.
struct Blocks {
  const std::uint8_t* data;
  std::uint64_t count;
  std::uint32_t offsets;
  std::uint32_t byte_counts;
  // Neither reader checks its index or its array, so Valid must have passed first and i must be
  // below count.
  std::uint32_t Offset(std::uint64_t i) const { return count == 1 ? offsets : Le32(data + offsets + i * 4); }
  std::uint32_t ByteCount(std::uint64_t i) const {
    return count == 1 ? byte_counts : Le32(data + byte_counts + i * 4);
  }
  // Covers the two arrays only, not the blocks they describe, which are checked as each one is
  // read. Comparing count with size / 4 first keeps count * 4 from overflowing, as a tile count is
  // the product of two numbers from the file.
  bool Valid(std::size_t size) const {
    return count <= 1 || (count <= size / 4 && Inside(offsets, count * 4, size) && Inside(byte_counts, count * 4, size));
  }
};

// Expands PackBits strips one after another into img.pixels, which must already have its full
// size. `cursor` is the write position and `row_end` the place where the current row is complete;
// both run on across strips.
bool DecodePackBitsStrips(const std::uint8_t* d, std::size_t size, const TiffTags& t, const Blocks& strips,
                          Image& img) {
  // The last strip's height is worked out by dividing by this value.
  if (t.rows_per_strip == 0) return false;
  const std::uint64_t row_bytes = std::uint64_t{t.width} * t.samples;
  if (row_bytes == 0) return true;  // empty rows need no data
  const std::uint64_t total = img.pixels.size();
  std::uint8_t* out = img.pixels.data();
  std::uint64_t cursor = 0;
  std::uint64_t row_end = 0;
  for (std::uint64_t s = 0; s < strips.count; ++s) {
    std::uint64_t rows = t.rows_per_strip;
    // The last strip holds what is left: 10 rows in strips of 4 come as 4, 4 and 2.
    if (s + 1 == strips.count && t.height % t.rows_per_strip != 0) rows = t.height % t.rows_per_strip;
    const std::uint64_t offset = strips.Offset(s);
    const std::uint64_t length = strips.ByteCount(s);
    if (!Inside(offset, length, size)) return false;
    const std::uint8_t* in = d + offset;
    std::uint64_t at = 0;
    for (std::uint64_t r = 0; r < rows; ++r) {
      row_end += row_bytes;
      // A packet may have run on past its row, in which case the next row starts partly filled and
      // needs fewer packets, or none.
      while (cursor < row_end) {
        if (at >= length) return false;
        // The control byte is signed. From 0 up it is followed by n + 1 bytes to copy; from -1 to
        // -127 the next byte is repeated 1 - n times, so 0xFE, which is -2, gives 3 copies. -128
        // does nothing.
        const auto n = static_cast<std::int8_t>(in[at++]);
        if (n >= 0) {
          const std::uint64_t count = static_cast<std::uint64_t>(n) + 1;
          // Both subtractions hold because `at` and `cursor` stay within their limits. The second
          // test also stops a file with more strips than the picture has room for.
          if (length - at < count || total - cursor < count) return false;
          std::memcpy(out + cursor, in + at, count);
          at += count;
          cursor += count;
        } else if (n != -128) {
          const std::uint64_t count = static_cast<std::uint64_t>(1 - n);
          if (at >= length || total - cursor < count) return false;
          std::memset(out + cursor, in[at++], count);
          cursor += count;
        }
      }
    }
  }
  return true;
}

// Reads the first directory of a little-endian TIFF. Tags are gathered first, since the layout
// depends on several of them together; then the pixels are filled, the palette is read, and four
// samples or 4-bit indices are converted in place. `img` can be left half filled on false, which
// DecodeTiff hides from its caller.
bool DecodeTiffInto(const std::uint8_t* d, std::size_t size, Image& img) {
  if (d == nullptr || size < 8 || d[0] != 0x49 || d[1] != 0x49 || Le16(d + 2) != 42) return false;
  const std::uint64_t dir = Le32(d + 4);
  if (!Inside(dir, 2, size)) return false;
  const std::uint32_t entries = Le16(d + dir);
  if (entries == 0 || !Inside(dir + 2, std::uint64_t{entries} * 12, size)) return false;

  TiffTags t;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint8_t* e = d + dir + 2 + i * 12;
    // Read as 32 bits whatever type the entry names; a 16-bit value comes out right as long as its
    // two padding bytes are 0.
    const std::uint32_t value = Le32(e + 8);
    switch (Le16(e)) {
      case kImageWidth: t.width = value; break;
      case kImageLength: t.height = value; break;
      case kBitsPerSample: t.bits_per_sample = Le16(e + 8); break;
      case kCompression: t.compression = value; break;
      // The entry's own value count is the number of strips.
      case kStripOffsets: t.strip_offsets = value; t.strip_count = Le32(e + 4); break;
      case kSamplesPerPixel: t.samples = Le16(e + 8); break;
      case kRowsPerStrip: t.rows_per_strip = value; break;
      case kStripByteCounts: t.strip_byte_counts = value; break;
      case kColorMap: t.color_map = value; break;
      case kTileWidth: t.tile_width = value; break;
      case kTileLength: t.tile_length = value; break;
      case kTileOffsets: t.tile_offsets = value; break;
      case kTileByteCounts: t.tile_byte_counts = value; break;
      default: break;
    }
  }

  const bool has_strips = t.strip_offsets != 0;
  const bool has_tiles = t.tile_width != 0 && t.tile_length != 0;
  Blocks blocks{d, 0, 0, 0};
  if (has_strips) {
    blocks = Blocks{d, t.strip_count, t.strip_offsets, t.strip_byte_counts};
  } else if (has_tiles) {
    const std::uint64_t across = t.width / t.tile_width;
    const std::uint64_t down = t.height / t.tile_length;
    blocks = Blocks{d, across * down, t.tile_offsets, t.tile_byte_counts};
  } else {
    return false;
  }
  // Must come before the first Offset or ByteCount call, which read the arrays unchecked.
  if (!blocks.Valid(size)) return false;
  if (has_strips && has_tiles) return false;

  // Without samples there is no pixel size to allocate by.
  if (!SizeAllowed(t.width, t.height, t.samples)) return false;
  // Counts one byte per sample whatever the real depth. A 4-bit indexed picture therefore gets
  // room for its widened form from the start.
  const std::uint64_t row_bytes = std::uint64_t{t.width} * t.samples;
  img.width = static_cast<std::int32_t>(t.width);
  img.height = static_cast<std::int32_t>(t.height);
  img.bits_per_pixel = static_cast<std::int32_t>(t.samples * 8);
  img.pixels.assign(row_bytes * t.height, 0);
  if (t.color_map != 0) img.palette.assign(768, 0);

  if (has_tiles) {
    const std::uint64_t across = t.width / t.tile_width;
    const std::uint64_t tile_row = std::uint64_t{t.tile_width} * (t.bits_per_sample / 8 * t.samples);
    for (std::uint64_t i = 0; i < blocks.count; ++i) {
      const std::uint64_t offset = blocks.Offset(i);
      // `across` cannot be 0 here, because the block count would then be 0 as well and the loop
      // would not run.
      const std::uint64_t column = (i % across) * t.tile_width * t.samples;
      if (tile_row == 0) {
        // Rows of no bytes only need their offset inside the data.
        if (offset > size) return false;
        continue;
      }
      for (std::uint64_t r = 0; r < t.tile_length; ++r) {
        const std::uint64_t y = (i / across) * t.tile_length + r;
        if (!Inside(offset + r * tile_row, tile_row, size)) return false;
        // Testing the column first keeps the subtraction from wrapping. The length of a tile row
        // follows bits_per_sample while the buffer's rows do not, so at 16 bits per sample the
        // last tile across fails here.
        if (y >= t.height || column > row_bytes || tile_row > row_bytes - column) return false;
        std::memcpy(img.pixels.data() + y * row_bytes + column, d + offset + r * tile_row, tile_row);
      }
    }
  } else if (t.compression == 1) {
    // Uncompressed strips are simply laid end to end, so rows_per_strip is not needed. If together
    // they are shorter than the picture, the remaining pixels stay 0.
    std::uint64_t at = 0;
    for (std::uint64_t s = 0; s < blocks.count; ++s) {
      const std::uint64_t offset = blocks.Offset(s);
      const std::uint64_t length = blocks.ByteCount(s);
      if (!Inside(offset, length, size) || !Inside(at, length, img.pixels.size())) return false;
      if (length == 0) continue;  // an empty picture has no buffer to copy into
      std::memcpy(img.pixels.data() + at, d + offset, length);
      at += length;
    }
  } else if (t.compression == 32773) {
    if (!DecodePackBitsStrips(d, size, t, blocks, img)) return false;
  }

  if (t.color_map != 0) {
    // A 4-bit picture's colour map has 16 entries per channel, as TIFF defines
    // it (3 x 2^BitsPerSample values); every other map is read with 256.
    const std::uint64_t entries_per_channel = t.bits_per_sample == 4 ? 16 : 256;
    // Three channels of 16-bit values make 6 bytes per entry: 1536 bytes for 256 entries, 96 for
    // 16.
    if (!Inside(t.color_map, entries_per_channel * 6, size)) return false;
    const std::uint8_t* map = d + t.color_map;
    // The file lists all reds, then all greens, then all blues, and the palette interleaves them.
    // In a 16-entry map, green 2 is value 18 and goes to palette byte 7.
    for (std::uint64_t c = 0; c < 3; ++c)
      for (std::uint64_t i = 0; i < entries_per_channel; ++i)
        img.palette[i * 3 + c] = TiffColorToByte(Le16(map + (c * entries_per_channel + i) * 2));
  }

  const std::uint64_t pixel_count = std::uint64_t{t.width} * t.height;
  if (t.samples == 4) {
    if (pixel_count > 89478485) return false;
    std::uint8_t* p = img.pixels.data();
    // Drops the fourth sample in place. Going upwards works because the write position i * 3 is
    // never ahead of the read position i * 4.
    for (std::uint64_t i = 0; i < pixel_count; ++i) {
      p[i * 3 + 0] = p[i * 4 + 0];
      p[i * 3 + 1] = p[i * 4 + 1];
      p[i * 3 + 2] = p[i * 4 + 2];
    }
    img.pixels.resize(pixel_count * 3);
    img.bits_per_pixel = 24;
  }
  if (t.bits_per_sample == 4) {
    // 4-bit samples are accepted only as palette indices. Two share a byte, so 5 pixels need 3
    // bytes.
    if (img.palette.empty() || img.pixels.size() < (pixel_count + 1) / 2) return false;
    // Widened in place from the end: index i reads byte i / 2, which no
    // later (lower) index has overwritten yet.
    std::uint8_t* p = img.pixels.data();
    // The even pixel of a pair is in the high half: pixel 4 is the top of byte 2, pixel 5 its
    // bottom.
    for (std::uint64_t i = pixel_count; i-- > 0;) p[i] = (i % 2 == 0) ? p[i / 2] >> 4 : p[i / 2] & 0x0F;
    img.pixels.resize(pixel_count);
    img.bits_per_pixel = 8;
  }
  return true;
}

// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255 and 16
// becomes 132.
std::uint8_t Expand5(std::uint32_t c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); }

void Rgb(const ImageView& view, std::int32_t x, std::int32_t y, int rgb[3]) {
  const std::uint32_t c = PixelAt(view, x, y);
  rgb[0] = static_cast<int>(c & 0xFF);
  rgb[1] = static_cast<int>((c >> 8) & 0xFF);
  rgb[2] = static_cast<int>((c >> 16) & 0xFF);
}

// Round to nearest, ties to even, as the blend is specified in single precision.
int RoundBlend(double value) { return static_cast<int>(std::nearbyint(static_cast<float>(value))); }

}  // namespace

// A plain move would leave the width and height of `from` standing beside emptied buffers, so it
// is reset. Passing one image as both arguments empties it.
void MoveImage(Image& to, Image& from) {
  to = std::move(from);
  from = Image{};
}

void DestroyImage(Image& image) { image = Image{}; }

// Decodes into a local image, so `out` keeps its old contents on every false, lack of memory
// included.
bool DecodeTga(const std::uint8_t* bytes, std::size_t size, Image& out) {
  try {
    Image img;
    if (!DecodeTgaInto(bytes, size, img)) return false;
    out = std::move(img);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Keeps `out` untouched on failure in the same way as DecodeTga.
bool DecodeTiff(const std::uint8_t* bytes, std::size_t size, Image& out) {
  try {
    Image img;
    if (!DecodeTiffInto(bytes, size, img)) return false;
    out = std::move(img);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// `out` is replaced only after every check has passed.
bool LoadPng(const std::string& path, Image& out, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!os::ReadRegularFile(path, os::kPictureLimit, bytes, error)) return false;

  png_read::Image png;
  std::string decode_error;
  if (!png_read::Decode(bytes, png, decode_error)) {
    error = file_message::Value(path, decode_error);
    return false;
  }
  // Grey with alpha, other bit depths and indices without a palette are turned away here, so the
  // image built below has 1, 3 or 4 bytes per pixel.
  if (png.bit_depth != 8 || png.channels == 2 || (png.indexed && png.palette.empty())) {
    error = file_message::Value(path, "unsupported engine image");
    return false;
  }
  Image img;
  img.width = png.width;
  img.height = png.height;
  img.bits_per_pixel = png.channels * 8;
  img.pixels = std::move(png.pixels);
  if (png.indexed) img.palette = std::move(png.palette);
  out = std::move(img);
  return true;
}

// Maps the name of an installed picture to its PNG in the base pack; an empty result means there
// is no counterpart. ".\DATA\Cursor.tga" becomes "data/cursor.tga" and gives the cursor picture.
std::string PackPath(std::string path) {
  path = ascii::ToLower(path);
  std::replace(path.begin(), path.end(), '\\', '/');
  // Comes after the slash replacement, so that a leading ".\" is removed too.
  if (path.starts_with("./")) path.erase(0, 2);
  if (path == "data/cursor.tga") return "packs/base/images/cursor.png";

  constexpr std::string_view kScreens = "data/screens/";
  constexpr std::string_view kTga = ".tga";
  // The length test is strict so that "data/screens/.tga", which has no name between its ends,
  // does not match.
  if (path.starts_with(kScreens) && path.ends_with(kTga) && path.size() > kScreens.size() + kTga.size()) {
    const std::string name = path.substr(kScreens.size(), path.size() - kScreens.size() - kTga.size());
    if (ascii::IsKey(name)) return "packs/base/images/screens/" + name + ".png";
  }

  constexpr std::string_view kHaze = "data/haze/wibble_0";
  // The extra 5 characters are one digit and ".tif", so "wibble_03.tif" matches and
  // "wibble_012.tif" does not.
  if (path.size() == kHaze.size() + 5 && path.starts_with(kHaze) && path.ends_with(".tif")) {
    const char digit = path[kHaze.size()];
    if (digit >= '0' && digit <= '5') return std::string("packs/base/images/haze/") + digit + ".png";
  }
  return {};
}

// Stops at the first difference, cheap fields before bytes, and describes it in `text` if there is
// a buffer. When the images are equal, `text` is not written.
bool Equal(const Image& a, const Image& b, char* text, std::size_t size) {
  auto differ = [&](const char* format, long long x, long long y) {
    if (text != nullptr && size != 0) std::snprintf(text, size, format, x, y);
    return false;
  };
  if (a.width != b.width) return differ("width %lld vs %lld", a.width, b.width);
  if (a.height != b.height) return differ("height %lld vs %lld", a.height, b.height);
  if (a.bits_per_pixel != b.bits_per_pixel) return differ("bpp %lld vs %lld", a.bits_per_pixel, b.bits_per_pixel);
  if (a.palette.size() != b.palette.size())
    return differ("palette size %lld vs %lld", static_cast<long long>(a.palette.size()),
                  static_cast<long long>(b.palette.size()));
  if (a.pixels.size() != b.pixels.size())
    return differ("pixel bytes %lld vs %lld", static_cast<long long>(a.pixels.size()),
                  static_cast<long long>(b.pixels.size()));
  // The sizes were found equal above, so one index serves both images.
  for (std::size_t i = 0; i < a.palette.size(); ++i)
    if (a.palette[i] != b.palette[i])
      return differ("palette byte %lld differs (%lld)", static_cast<long long>(i),
                    static_cast<long long>(a.palette[i]) - b.palette[i]);
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i])
      return differ("pixel byte %lld differs (%lld)", static_cast<long long>(i),
                    static_cast<long long>(a.pixels[i]) - b.pixels[i]);
  return true;
}

// Uses the steps of 64-bit FNV-1a, xor and then multiply, over the three header numbers, the
// palette and the pixels. Their order and the starting value are part of the result: changing
// either changes the hashes.
std::uint64_t Hash(const Image& image) {
  std::uint64_t h = 0x14650fb0739d0383ULL;
  auto add = [&h](std::uint8_t byte) {
    h ^= byte;
    h *= 0x100000001b3ULL;
  };
  for (const std::int32_t value : {image.width, image.height, image.bits_per_pixel}) {
    const auto u = static_cast<std::uint32_t>(value);
    // Feeds the low byte first by shifting, so the hash does not depend on the host's byte order.
    for (int shift = 0; shift < 32; shift += 8) add(static_cast<std::uint8_t>(u >> shift));
  }
  for (const std::uint8_t byte : image.palette) add(byte);
  for (const std::uint8_t byte : image.pixels) add(byte);
  return h;
}

// Compares two views through PixelAt, so their formats may differ as long as their sizes agree.
// With unequal or empty sizes it returns before `comparable` is set, and the heat map is left
// empty.
CompareResult Compare(const ImageView& a, const ImageView& b, std::int32_t tolerance,
                      std::vector<std::uint32_t>* heat_map) {
  CompareResult result;
  if (heat_map != nullptr) heat_map->clear();
  if (a.width != b.width || a.height != b.height || a.width <= 0 || a.height <= 0) return result;
  result.comparable = true;
  result.pixel_count = static_cast<std::uint64_t>(a.width) * static_cast<std::uint64_t>(a.height);
  if (heat_map != nullptr) heat_map->resize(result.pixel_count);
  std::uint64_t sum = 0;
  std::size_t index = 0;
  for (std::int32_t y = 0; y < a.height; ++y) {
    for (std::int32_t x = 0; x < a.width; ++x, ++index) {
      int p[3];
      int q[3];
      Rgb(a, x, y, p);
      Rgb(b, x, y, q);
      // A pixel's difference is that of its worst channel, while the mean counts all three. (10,
      // 0, 0) against (0, 5, 0) has difference 10 and adds 15 to the sum.
      int difference = 0;
      for (int c = 0; c < 3; ++c) {
        const int delta = std::abs(p[c] - q[c]);
        sum += static_cast<std::uint64_t>(delta);
        difference = std::max(difference, delta);
      }
      result.max_difference = std::max(result.max_difference, difference);
      // A difference equal to the tolerance still passes; with tolerance 0 every change counts.
      const bool over = difference > tolerance;
      if (over) ++result.pixels_over_tolerance;
      if (heat_map != nullptr) {
        // Pixels over the tolerance become red from 128 to 255, so that even a difference of 1
        // stands out.
        if (over) {
          (*heat_map)[index] = static_cast<std::uint32_t>((difference * 127) / 255 + 128) << 16;
        } else {
          // The weights add up to 256, and shifting by 10 instead of 8 leaves a quarter of the
          // brightness: white becomes 63. This keeps the second picture as a dim background for
          // the red.
          const auto grey = static_cast<std::uint32_t>((q[0] * 77 + q[1] * 150 + q[2] * 29) >> 10);
          (*heat_map)[index] = grey << 16 | grey << 8 | grey;
        }
      }
    }
  }
  // The early return has ruled out a pixel count of 0.
  result.mean_difference = static_cast<double>(sum) / (static_cast<double>(result.pixel_count) * 3.0);
  return result;
}

// Returns 0x00BBGGRR for every format, with red in the low byte. Nothing is checked here, so x and
// y must lie inside the view; the stride is in bytes.
std::uint32_t PixelAt(const ImageView& view, std::int32_t x, std::int32_t y) {
  const auto* row = static_cast<const std::uint8_t*>(view.pixels) + static_cast<std::ptrdiff_t>(y) * view.stride;
  std::uint32_t r = 0, g = 0, b = 0;
  if (view.format == kBgrx8888) {
    const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
    b = p[0];
    g = p[1];
    r = p[2];
  } else {
    std::uint16_t p;
    // Copied rather than read through a 16-bit pointer, as the row's address need not be even.
    std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 2, 2);
    if (view.format == kRgb565) {
      r = Expand5((p >> 11) & 31);
      const std::uint32_t g6 = (p >> 5) & 63;
      // Widens six bits the way Expand5 widens five: 63 becomes 255 and 32 becomes 130.
      g = (g6 << 2) | (g6 >> 4);
      b = Expand5(p & 31);
    } else {
      // Any format other than the two named above is read as 5-5-5.
      r = Expand5((p >> 10) & 31);
      g = Expand5((p >> 5) & 31);
      b = Expand5(p & 31);
    }
  }
  return r | g << 8 | b << 16;
}

// Equals value / 257 rounded down, for every 16-bit value: 65535 gives 255 and 65534 gives 254.
// The product still fits in 32 bits, at most 255 * 2^24 + 255.
std::uint8_t TiffColorToByte(std::uint16_t value) {
  return static_cast<std::uint8_t>((std::uint32_t{value} * 65281u) >> 24);
}

void Resample16(const std::uint16_t* source, std::int32_t source_width, std::int32_t source_height,
                std::uint16_t* destination, std::int32_t destination_width, std::int32_t destination_height,
                bool is555) {
  // Every output pixel blends two columns and two rows, so a source with just one of either cannot
  // be used, and the destination is left as it was.
  if (source_width <= 1 || source_height <= 1 || destination_width <= 0 || destination_height <= 0) return;
  // Dividing the last source index by the destination size keeps the neighbour row and column
  // inside the source. From 5 rows to 2 the step is 2, so rows 0 and 2 are sampled. Rows in both
  // buffers are packed without padding.
  const auto sy = static_cast<float>(static_cast<double>(source_height - 1) / destination_height);
  const auto sx = static_cast<float>(static_cast<double>(source_width - 1) / destination_width);
  // Channel shifts: red, green, blue. RGB565 green is taken on its upper five bits.
  const int shifts[3] = {is555 ? 10 : 11, is555 ? 5 : 6, 0};
  const std::size_t w = static_cast<std::size_t>(source_width);
  for (std::int32_t y = 0; y < destination_height; ++y) {
    const float fy = static_cast<float>(y) * sy;
    // Rounding of the float step must never reach past the last source row.
    const std::int32_t y0 = std::min(static_cast<std::int32_t>(fy), source_height - 2);
    const float wy = fy - std::floor(fy);
    const std::uint16_t* top = source + static_cast<std::size_t>(y0) * w;
    const std::uint16_t* bottom = top + w;
    std::uint16_t* out = destination + static_cast<std::size_t>(y) * static_cast<std::size_t>(destination_width);
    for (std::int32_t x = 0; x < destination_width; ++x) {
      const float fx = static_cast<float>(x) * sx;
      const std::int32_t x0 = std::min(static_cast<std::int32_t>(fx), source_width - 2);
      const float wx = fx - std::floor(fx);
      std::uint32_t pixel = 0;
      for (const int shift : shifts) {
        // Five bits are taken from every channel, so the lowest green bit of RGB565 is ignored and
        // comes out as 0.
        auto channel = [shift](std::uint16_t p) { return static_cast<double>((p >> shift) & 31); };
        // Blends down each of the two columns first and then across, rounding to whole steps every
        // time. Channels 10 and 11 at weight 0.5 give 10.5, which rounds to the even 10. Blending
        // in one go would give other pixels.
        const int left = RoundBlend((1.0 - wy) * channel(top[x0]) + static_cast<double>(wy) * channel(bottom[x0]));
        const int right =
            RoundBlend((1.0 - wy) * channel(top[x0 + 1]) + static_cast<double>(wy) * channel(bottom[x0 + 1]));
        // The cap keeps a channel from spilling into the bits of the next one.
        const int value = std::min(RoundBlend((1.0 - wx) * left + static_cast<double>(wx) * right), 31);
        pixel |= static_cast<std::uint32_t>(value) << shift;
      }
      out[x] = static_cast<std::uint16_t>(pixel);
    }
  }
}

// Shrinks by repeated halving and one last resample, so that big reductions take in more of the
// source pixels than a single four-pixel blend would. Only the width decides when to stop: 800 to
// 150 goes through 400 and 200, then from 200 to 150.
void BuildHalfSizeChain(const std::uint16_t* source, std::int32_t source_width, std::int32_t source_height,
                        std::uint16_t* destination, std::int32_t destination_width,
                        std::int32_t destination_height, bool is555) {
  // Nothing is drawn into an empty destination; halving towards it would never end.
  if (destination_width <= 0) return;
  // Less than one full halving away, so a single pass is enough and no buffer is needed.
  if (source_width / 2 < destination_width) {
    Resample16(source, source_width, source_height, destination, destination_width, destination_height, is555);
    return;
  }
  std::vector<std::uint16_t> current;
  const std::uint16_t* from = source;
  std::int32_t width = source_width;
  std::int32_t height = source_height;
  do {
    const std::int32_t half_width = width / 2;
    const std::int32_t half_height = height / 2;
    std::vector<std::uint16_t> half(static_cast<std::size_t>(half_width) * static_cast<std::size_t>(half_height));
    Resample16(from, width, height, half.data(), half_width, half_height, is555);
    // `from` points into `current` from the second round on, so the old buffer may go only after
    // Resample16 has read it, and the pointer must be taken anew.
    current = std::move(half);
    from = current.data();
    width = half_width;
    height = half_height;
  } while (width / 2 >= destination_width);
  Resample16(from, width, height, destination, destination_width, destination_height, is555);
}

// Reads 256 red, green, blue triples, so `palette` must hold 768 bytes and `out` 256 values.
void BuildPalette16(const std::uint8_t* palette, bool is555, std::uint16_t* out) {
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t r = palette[i * 3], g = palette[i * 3 + 1], b = palette[i * 3 + 2];
    // The low bits are cut off, not rounded. (255, 128, 8) becomes 0x7E01 in 5-5-5 and 0xFC01 in
    // 5-6-5, where green keeps six bits.
    out[i] = static_cast<std::uint16_t>(is555 ? ((r & 0xF8) << 7) | ((g << 2) & 0x3E0) | (b >> 3)
                                              : ((r & 0xF8) << 8) | ((g << 3) & 0x7E0) | (b >> 3));
  }
}

}  // namespace vux::image
