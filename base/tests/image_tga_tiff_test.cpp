/*
 * Checks the TGA and TIFF decoders on files built in memory, with no picture files on disk. Tga
 * and TiffBuilder lay out the bytes of a file, and two short wrappers pass them to the decoders
 * under test. Accepted files are checked by their exact pixels and palettes. Refused ones must
 * also leave the output image untouched, so those tests fill in marker values first. Many refusal
 * cases start from a valid file and break one thing, so that the refusal can be traced to it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/image.h"
#include "testsupport/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vux::image::Image;

// ---- TGA fixtures ----

struct TgaHeader {
  // Length of the free-form field between the 18-byte header and the colour map.
  std::uint8_t id_length = 0;
  // 1 means that a colour map is present, 0 that there is none.
  std::uint8_t map_type = 0;
  // 1 is colour-mapped, 2 true colour, and 10 true colour with run-length packets.
  std::uint8_t type = 2;
  std::uint16_t map_first = 0;
  std::uint16_t map_length = 0;
  std::uint8_t map_bits = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t bpp = 24;
  // Bit 4 set means that rows run right to left, bit 5 that the first row is the top one. Zero is
  // the usual bottom-left origin.
  std::uint8_t descriptor = 0;
};

// Lays out the header byte by byte, since the struct's own padding would not match the file.
// 16-bit fields go low byte first, and bytes 8 to 11, the picture's origin, stay zero.
Bytes Tga(const TgaHeader& h, const Bytes& body) {
  Bytes out(18 + body.size(), 0);
  out[0] = h.id_length;
  out[1] = h.map_type;
  out[2] = h.type;
  out[3] = static_cast<std::uint8_t>(h.map_first);
  out[4] = static_cast<std::uint8_t>(h.map_first >> 8);
  out[5] = static_cast<std::uint8_t>(h.map_length);
  out[6] = static_cast<std::uint8_t>(h.map_length >> 8);
  out[7] = h.map_bits;
  out[12] = static_cast<std::uint8_t>(h.width);
  out[13] = static_cast<std::uint8_t>(h.width >> 8);
  out[14] = static_cast<std::uint8_t>(h.height);
  out[15] = static_cast<std::uint8_t>(h.height >> 8);
  out[16] = h.bpp;
  out[17] = h.descriptor;
  std::copy(body.begin(), body.end(), out.begin() + 18);
  return out;
}

bool DecodeTga(const Bytes& file, Image& out) { return vux::image::DecodeTga(file.data(), file.size(), out); }

TEST(ImageTga, UncompressedTrueColourIsFlippedAndSwizzled) {
  TgaHeader h;
  h.width = 2;
  h.height = 2;
  // File rows bottom to top, pixels B, G, R.
  const Bytes body{1, 2, 3, 4, 5, 6, /* top row: */ 7, 8, 9, 10, 11, 12};
  Image image;
  ASSERT_TRUE(DecodeTga(Tga(h, body), image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.bits_per_pixel, 24);
  // The top row comes last in the file, so 7, 8, 9 is its first pixel and leads the output as 9,
  // 8, 7.
  EXPECT_EQ(image.pixels, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
  EXPECT_TRUE(image.palette.empty());

  // With 32 bits only the first three bytes swap places and the fourth stays: 1, 2, 3, 4 becomes
  // 3, 2, 1, 4.
  h.bpp = 32;
  h.height = 1;
  ASSERT_TRUE(DecodeTga(Tga(h, {1, 2, 3, 4, 5, 6, 7, 8}), image));
  EXPECT_EQ(image.pixels, (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(ImageTga, ColourMappedKeepsUnusedPaletteEntriesZero) {
  TgaHeader h;
  h.map_type = 1;
  h.type = 1;
  h.map_length = 2;
  h.map_bits = 24;
  h.width = 3;
  h.height = 1;
  h.bpp = 8;
  // The two 0xEE bytes at the start of the body are this ID field. If they were not skipped, the
  // palette would begin with them.
  h.id_length = 2;
  const Bytes body{0xEE, 0xEE, /* map B, G, R: */ 10, 20, 30, 40, 50, 60, /* pixels: */ 1, 0, 1};
  Image image;
  ASSERT_TRUE(DecodeTga(Tga(h, body), image));
  EXPECT_EQ(image.bits_per_pixel, 8);
  EXPECT_EQ(image.pixels, (Bytes{1, 0, 1}));
  ASSERT_EQ(image.palette.size(), 768u);
  EXPECT_EQ(Bytes(image.palette.begin(), image.palette.begin() + 6), (Bytes{30, 20, 10, 60, 50, 40}));
  // Two entries fill 6 of the 768 bytes, which leaves 762 zeros.
  EXPECT_EQ(Bytes(image.palette.begin() + 6, image.palette.end()), Bytes(762, 0));

  // An 8-bit true-colour file skips its colour map and keeps a zero palette.
  h.type = 2;
  // The same body must give the same indices: the map is not used but still has to be stepped over
  // to reach the pixels.
  ASSERT_TRUE(DecodeTga(Tga(h, body), image));
  EXPECT_EQ(image.palette, Bytes(768, 0));
  EXPECT_EQ(image.pixels, (Bytes{1, 0, 1}));
}

TEST(ImageTga, RunLengthPacketsCrossRowsAndMayLeaveBytesOver) {
  TgaHeader h;
  h.type = 10;
  h.width = 3;
  h.height = 2;
  h.bpp = 24;
  // A run of 4 (crosses the row end), then 2 literal pixels, then spare bytes.
  const Bytes body{0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0xAA, 0xBB};
  Image image;
  // The high bit of a packet header marks a run, and the low seven bits hold the count less one:
  // 0x83 is a run of 4 and 0x01 two literal pixels. That makes the 6 pixels of the picture, so
  // decoding stops before 0xAA.
  ASSERT_TRUE(DecodeTga(Tga(h, body), image));
  // File row 0 (pixels 0..2) becomes the bottom row.
  EXPECT_EQ(image.pixels, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 3, 2, 1, 3, 2, 1, 3, 2, 1}));
}

TEST(ImageTga, OtherTypeCodesGiveAZeroPicture) {
  TgaHeader h;
  h.type = 5;
  h.width = 2;
  h.height = 2;
  h.bpp = 8;
  Image image;
  // The body is empty, so success also shows that no pixel data is asked for with this type.
  ASSERT_TRUE(DecodeTga(Tga(h, {}), image));
  EXPECT_EQ(image.pixels, Bytes(4, 0));
}

TEST(ImageTga, RefusesAndLeavesTheOutputAlone) {
  // A header that decodes together with two_pixels. The cases below alter a copy of it.
  TgaHeader rgb;
  rgb.width = 2;
  rgb.height = 1;
  const Bytes two_pixels{1, 2, 3, 4, 5, 6};
  // Applies one change to a copy of the header and builds the file, so no case affects the next.
  auto with = [&](auto change, Bytes body) {
    TgaHeader h = rgb;
    change(h);
    return Tga(h, body);
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  // The packet cases aim at a two-pixel picture: 0x82 is a run of 3 and too long, 0x80 a run of 1
  // and too short. The 257-entry map has all its bytes, so only the count is wrong, while four
  // entries need 12 bytes and get 11. The oversized picture has type 5, which needs no pixel data,
  // so only the size can be the reason: 8193 * 8192 * 4 is 268468224, over 268435456.
  const Case cases[] = {
      {"17 bytes", Bytes(17, 0)},
      {"top-left origin", with([](TgaHeader& h) { h.descriptor = 0x20; }, two_pixels)},
      {"right-to-left origin", with([](TgaHeader& h) { h.descriptor = 0x10; }, two_pixels)},
      {"24-bit with colour map type 1",
       with([](TgaHeader& h) { h.map_type = 1; h.map_bits = 24; }, two_pixels)},
      {"16-bit", with([](TgaHeader& h) { h.bpp = 16; }, two_pixels)},
      {"16-bit colour map entries",
       with([](TgaHeader& h) { h.bpp = 8; h.map_type = 1; h.map_bits = 16; h.type = 1; h.map_length = 1; },
            {0, 0, 0, 0})},
      {"first colour map index 1",
       with([](TgaHeader& h) { h.bpp = 8; h.map_type = 1; h.map_bits = 24; h.type = 1; h.map_length = 1; h.map_first = 1; },
            {0, 0, 0, 0, 0})},
      {"type 0", with([](TgaHeader& h) { h.type = 0; }, two_pixels)},
      {"type 3", with([](TgaHeader& h) { h.type = 3; }, two_pixels)},
      {"type 11", with([](TgaHeader& h) { h.type = 11; }, two_pixels)},
      {"colour-mapped without a map", with([](TgaHeader& h) { h.bpp = 8; h.type = 1; }, {0, 0})},
      {"map of 257 entries",
       with([](TgaHeader& h) { h.bpp = 8; h.map_type = 1; h.map_bits = 24; h.type = 1; h.map_length = 257; },
            Bytes(257 * 3 + 2, 0))},
      {"map cut short",
       with([](TgaHeader& h) { h.bpp = 8; h.map_type = 1; h.map_bits = 24; h.type = 1; h.map_length = 4; },
            Bytes(11, 0))},
      {"pixels cut short", with([](TgaHeader&) {}, {1, 2, 3, 4, 5})},
      {"ID field past the end", with([](TgaHeader& h) { h.id_length = 200; h.width = 0; }, {})},
      {"run overruns the picture", with([](TgaHeader& h) { h.type = 10; }, {0x82, 1, 2, 3})},
      {"literal overruns the picture", with([](TgaHeader& h) { h.type = 10; }, {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {"runs end early", with([](TgaHeader& h) { h.type = 10; }, {0x80, 1, 2, 3})},
      {"run value missing", with([](TgaHeader& h) { h.type = 10; }, {0x81, 1, 2})},
      // 8193 x 8192 32-bit pixels exceed the 256 MiB pixel limit.
      {"too large", with([](TgaHeader& h) { h.bpp = 32; h.width = 8193; h.height = 8192; h.type = 5; }, {})},
  };
  for (const Case& c : cases) {
    Image image;
    // Marker values, to show that a refused file changes neither the fields nor the pixels.
    image.width = 77;
    image.pixels = {9};
    EXPECT_FALSE(DecodeTga(c.file, image)) << c.name;
    EXPECT_EQ(image.width, 77) << c.name;
    EXPECT_EQ(image.pixels, Bytes{9}) << c.name;
  }
}

// ---- TIFF fixtures ----

using vux::testsupport::PutLE16;
using vux::testsupport::PutLE32;

// Little-endian TIFF: data blocks first, the directory at the end.
struct TiffBuilder {
  // The little-endian mark "II", the number 42, and four bytes for the directory's offset, which
  // stay zero until Build fills them in.
  Bytes bytes{0x49, 0x49, 42, 0, 0, 0, 0, 0};
  struct Entry {
    std::uint16_t tag;
    std::uint32_t count;
    // Holds the value itself when the count is 1, and the file offset of an array when there are
    // more.
    std::uint32_t value;
  };
  std::vector<Entry> entries;

  // Appends a block and returns its offset from the start of the file, ready for use as a tag
  // value. Offsets stay valid, because later blocks and the directory only go after it.
  std::uint32_t Data(const Bytes& block) {
    const auto at = static_cast<std::uint32_t>(bytes.size());
    bytes.insert(bytes.end(), block.begin(), block.end());
    return at;
  }
  // Stores the values as a 32-bit array, for tags with more than one value. A single value belongs
  // in the tag itself.
  std::uint32_t Array32(const std::vector<std::uint32_t>& values) {
    Bytes block(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) PutLE32(block, i * 4, values[i]);
    return Data(block);
  }
  // Returns the builder so that calls can be chained. Entries are written in call order and are
  // not sorted by tag number.
  TiffBuilder& Tag(std::uint16_t tag, std::uint32_t value, std::uint32_t count = 1) {
    entries.push_back({tag, count, value});
    return *this;
  }
  // Works on a copy of the data, so the builder itself is not changed by building.
  Bytes Build() const {
    Bytes out = bytes;
    // The directory starts where the data ends, so this offset must be taken before the buffer
    // grows.
    PutLE32(out, 4, static_cast<std::uint32_t>(out.size()));
    const std::size_t dir = out.size();
    // Two bytes for the number of entries, 12 for each entry, and four zero bytes to say that no
    // further directory follows.
    out.resize(dir + 2 + entries.size() * 12 + 4, 0);
    PutLE16(out, dir, static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::size_t e = dir + 2 + i * 12;
      PutLE16(out, e, entries[i].tag);
      // Field type 4 is a 32-bit unsigned integer. It is used for all tags here, so the value
      // fills its four bytes.
      PutLE16(out, e + 2, 4);
      PutLE32(out, e + 4, entries[i].count);
      PutLE32(out, e + 8, entries[i].value);
    }
    return out;
  }
};

bool DecodeTiff(const Bytes& file, Image& out) { return vux::image::DecodeTiff(file.data(), file.size(), out); }

// A 3 x 2 grey picture in one uncompressed strip.
TiffBuilder GreyStrip(std::uint32_t compression = 1) {
  TiffBuilder t;
  const std::uint32_t strip = t.Data({1, 2, 3, 4, 5, 6});
  // In order: width, height, bits per sample, samples per pixel, strip offset and strip byte
  // count. The same tag numbers recur in the tests below.
  t.Tag(256, 3).Tag(257, 2).Tag(258, 8).Tag(277, 1).Tag(273, strip).Tag(279, 6);
  // 0 leaves the Compression tag out; it is not written as a value.
  if (compression != 0) t.Tag(259, compression);
  return t;
}

TEST(ImageTiff, UncompressedStrips) {
  Image image;
  ASSERT_TRUE(DecodeTiff(GreyStrip().Build(), image));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.bits_per_pixel, 8);
  EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 4, 5, 6}));

  // Two strips through offset and byte-count arrays.
  TiffBuilder t;
  // The second strip is stored first, so the decoder passes only if it follows the offsets and
  // does not read straight on.
  const std::uint32_t s1 = t.Data({5, 6, 7});
  const std::uint32_t s0 = t.Data({1, 2, 3});
  const std::uint32_t offsets = t.Array32({s0, s1});
  const std::uint32_t counts = t.Array32({3, 3});
  t.Tag(256, 3).Tag(257, 2).Tag(258, 8).Tag(259, 1).Tag(277, 1).Tag(273, offsets, 2).Tag(279, counts, 2);
  ASSERT_TRUE(DecodeTiff(t.Build(), image));
  EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 5, 6, 7}));

  // Without a Compression tag the picture stays zero.
  ASSERT_TRUE(DecodeTiff(GreyStrip(0).Build(), image));
  EXPECT_EQ(image.pixels, Bytes(6, 0));
}

TEST(ImageTiff, PackBitsStrips) {
  TiffBuilder t;
  // Row 0: literal 3 bytes. Row 1: a no-op header, then a run of 3.
  // Second strip, row 2: a run of 2 and a literal 1.
  const std::uint32_t s0 = t.Data({0x02, 1, 2, 3, 0x80, 0xFE, 9});
  // A PackBits header n above 128 repeats the next byte 257 - n times: 0xFF gives two 4s. Below
  // 128 it copies n + 1 bytes, so 0x00 copies the single 5.
  const std::uint32_t s1 = t.Data({0xFF, 4, 0x00, 5});
  const std::uint32_t offsets = t.Array32({s0, s1});
  const std::uint32_t counts = t.Array32({7, 4});
  // Tag 278 puts two rows in a strip. With three rows the second strip holds only the last one.
  t.Tag(256, 3).Tag(257, 3).Tag(258, 8).Tag(259, 32773).Tag(277, 1).Tag(278, 2).Tag(273, offsets, 2).Tag(279, counts, 2);
  Image image;
  ASSERT_TRUE(DecodeTiff(t.Build(), image));
  EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 9, 9, 9, 4, 4, 5}));

  TiffBuilder without_rows;
  const std::uint32_t s = without_rows.Data({0x02, 1, 2, 3});
  without_rows.Tag(256, 3).Tag(257, 1).Tag(258, 8).Tag(259, 32773).Tag(277, 1).Tag(273, s).Tag(279, 4);
  // The data would fill the row exactly. What is missing is tag 278, the rows per strip, which
  // packed strips need here.
  EXPECT_FALSE(DecodeTiff(without_rows.Build(), image));

  TiffBuilder overrun;
  const std::uint32_t o = overrun.Data({0xFB, 7});  // a run of 6 into a 3-byte picture
  overrun.Tag(256, 3).Tag(257, 1).Tag(258, 8).Tag(259, 32773).Tag(277, 1).Tag(278, 1).Tag(273, o).Tag(279, 2);
  EXPECT_FALSE(DecodeTiff(overrun.Build(), image));

  // Empty rows need no data: four billion of them end at once.
  TiffBuilder empty_rows;
  // With width 0 the picture has no bytes at all. A decoder that walked through the rows one by
  // one would take very long here.
  empty_rows.Tag(256, 0).Tag(257, 0xFFFFFFFF).Tag(258, 8).Tag(259, 32773).Tag(277, 1).Tag(278, 0xFFFFFFFF).Tag(273, 8).Tag(279, 0);
  EXPECT_TRUE(DecodeTiff(empty_rows.Build(), image));

  TiffBuilder short_strip;
  // The header 0x02 announces three bytes and the strip ends after two.
  const std::uint32_t ss = short_strip.Data({0x02, 1, 2});
  short_strip.Tag(256, 3).Tag(257, 1).Tag(258, 8).Tag(259, 32773).Tag(277, 1).Tag(278, 1).Tag(273, ss).Tag(279, 3);
  EXPECT_FALSE(DecodeTiff(short_strip.Build(), image));
}

TEST(ImageTiff, FourSamplesBecomeTwentyFourBit) {
  TiffBuilder t;
  const std::uint32_t strip = t.Data({1, 2, 3, 255, 4, 5, 6, 128});
  t.Tag(256, 2).Tag(257, 1).Tag(258, 8).Tag(259, 1).Tag(277, 4).Tag(273, strip).Tag(279, 8);
  Image image;
  ASSERT_TRUE(DecodeTiff(t.Build(), image));
  EXPECT_EQ(image.bits_per_pixel, 24);
  // The fourth sample of each pixel, 255 and 128 here, is dropped and not blended in.
  EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(ImageTiff, ColourMaps) {
  // 8-bit indices with a 256-entry map: red 0xFFFF, green 0x0101, blue 0.
  TiffBuilder t;
  // A TIFF colour map holds all reds, then all greens, then all blues, as 16-bit values: 3 * 256 *
  // 2 = 1536 bytes.
  Bytes map(1536, 0);
  PutLE16(map, 2 * 1, 0xFFFF);
  // Green of entry 1 is value 256 + 1 in the map. 0x0101 is 257, which comes down to 1.
  PutLE16(map, 2 * (256 + 1), 0x0101);
  const std::uint32_t at = t.Data(map);
  const std::uint32_t strip = t.Data({1, 0});
  t.Tag(256, 2).Tag(257, 1).Tag(258, 8).Tag(259, 1).Tag(277, 1).Tag(273, strip).Tag(279, 2).Tag(320, at, 768);
  Image image;
  ASSERT_TRUE(DecodeTiff(t.Build(), image));
  ASSERT_EQ(image.palette.size(), 768u);
  // The three separate planes come out interleaved as red, green, blue for each entry.
  EXPECT_EQ(Bytes(image.palette.begin(), image.palette.begin() + 6), (Bytes{0, 0, 0, 255, 1, 0}));

  // 4-bit indices: the map has 16 entries per channel; indices are widened,
  // high nibble first, running on across the row end.
  TiffBuilder four;
  Bytes map16(96, 0);
  PutLE16(map16, 2 * 15, 0xFFFF);        // red of entry 15
  PutLE16(map16, 2 * (16 + 2), 0x8080);  // green of entry 2
  PutLE16(map16, 2 * (32 + 15), 0x0202); // blue of entry 15
  const std::uint32_t at16 = four.Data(map16);
  // 0x2F gives the indices 2 and 15, and 0x10 gives 1. Its low nibble lies past the third pixel
  // and is not used.
  const std::uint32_t packed = four.Data({0x2F, 0x10});
  four.Tag(256, 3).Tag(257, 1).Tag(258, 4).Tag(259, 1).Tag(277, 1).Tag(273, packed).Tag(279, 2).Tag(320, at16, 48);
  ASSERT_TRUE(DecodeTiff(four.Build(), image));
  EXPECT_EQ(image.bits_per_pixel, 8);
  EXPECT_EQ(image.pixels, (Bytes{2, 15, 1}));
  ASSERT_EQ(image.palette.size(), 768u);
  // 0x8080 / 257 = 128, at the green byte of entry 2.
  EXPECT_EQ(image.palette[2 * 3 + 1], 128);
  EXPECT_EQ(image.palette[15 * 3 + 0], 255);
  EXPECT_EQ(image.palette[15 * 3 + 2], 2);
  // Sixteen entries fill 48 bytes. The palette keeps its full size, with 720 zeros after them.
  EXPECT_EQ(Bytes(image.palette.begin() + 48, image.palette.end()), Bytes(720, 0));

  // 4-bit without a colour map, and a map outside the data, are refused.
  TiffBuilder bare;
  const std::uint32_t b = bare.Data({0x2F, 0x10});
  bare.Tag(256, 3).Tag(257, 1).Tag(258, 4).Tag(259, 1).Tag(277, 1).Tag(273, b).Tag(279, 2);
  EXPECT_FALSE(DecodeTiff(bare.Build(), image));
  TiffBuilder outside = GreyStrip();
  // The offset 4000 lies far past the end of this small file. The strip is intact, so only the map
  // can cause the refusal.
  outside.Tag(320, 4000, 768);
  EXPECT_FALSE(DecodeTiff(outside.Build(), image));
}

TEST(ImageTiff, TiffColorToByteIsValueOver257) {
  // All 65536 inputs are tried. 0xFFFF / 257 is exactly 255, and the division rounds down, so
  // 0x0100 gives 0.
  for (std::uint32_t v = 0; v <= 0xFFFF; ++v)
    ASSERT_EQ(vux::image::TiffColorToByte(static_cast<std::uint16_t>(v)), v / 257) << v;
}

TEST(ImageTiff, Tiles) {
  // 5 x 3 picture, 2 x 2 tiles: two whole tiles across, one down; the partial
  // column and row stay zero.
  TiffBuilder t;
  const std::uint32_t a = t.Data({1, 2, 3, 4});
  const std::uint32_t b = t.Data({5, 6, 7, 8});
  const std::uint32_t offsets = t.Array32({a, b});
  const std::uint32_t counts = t.Array32({4, 4});
  t.Tag(256, 5).Tag(257, 3).Tag(258, 8).Tag(277, 1).Tag(322, 2).Tag(323, 2).Tag(324, offsets, 2).Tag(325, counts, 2);
  Image image;
  ASSERT_TRUE(DecodeTiff(t.Build(), image));
  // The first output row takes the top halves of both tiles, 1, 2 and 5, 6, then a zero for the
  // fifth column. The second row takes the bottom halves, and the third has no tile.
  EXPECT_EQ(image.pixels, (Bytes{1, 2, 5, 6, 0, 3, 4, 7, 8, 0, 0, 0, 0, 0, 0}));

  // Shorter than one tile: no tile data, zero pixels.
  TiffBuilder low;
  // A height of 1 divided by a tile height of 2 gives no tile rows, so the zero offset is not
  // followed.
  low.Tag(256, 4).Tag(257, 1).Tag(258, 8).Tag(277, 1).Tag(322, 2).Tag(323, 2).Tag(324, 0).Tag(325, 0);
  ASSERT_TRUE(DecodeTiff(low.Build(), image));
  EXPECT_EQ(image.pixels, Bytes(4, 0));

  // A tile whose rows lie outside the data.
  TiffBuilder cut;
  cut.Tag(256, 2).Tag(257, 2).Tag(258, 8).Tag(277, 1).Tag(322, 2).Tag(323, 2).Tag(324, 0xFFFF).Tag(325, 4);
  EXPECT_FALSE(DecodeTiff(cut.Build(), image));
}

TEST(ImageTiff, Refusals) {
  auto big_endian = GreyStrip().Build();
  // Only the byte-order mark changes to "MM"; the fields after it stay little-endian.
  big_endian[0] = big_endian[1] = 0x4D;
  auto zero_entries = GreyStrip().Build();
  // Finds the directory through the header. The two low bytes of its offset are enough, as the
  // file is far smaller than 64 KiB.
  PutLE16(zero_entries, zero_entries[4] | (zero_entries[5] << 8), 0);
  auto directory_outside = GreyStrip().Build();
  // Only one byte is left at this offset, and the entry count alone needs two.
  PutLE32(directory_outside, 4, static_cast<std::uint32_t>(directory_outside.size() - 1));
  auto entries_cut = GreyStrip().Build();
  // Removes the closing four bytes and half of the last 12-byte entry, so the count promises more
  // than is there.
  entries_cut.resize(entries_cut.size() - 4 - 6);

  TiffBuilder neither;
  neither.Tag(256, 1).Tag(257, 1).Tag(258, 8).Tag(277, 1);
  TiffBuilder both = GreyStrip();
  both.Tag(322, 1).Tag(323, 1).Tag(324, 8);
  TiffBuilder offsets_outside;
  // With a count of 2 the value 60000 is the offset of an array, and that array lies outside the
  // file.
  offsets_outside.Tag(256, 2).Tag(257, 1).Tag(258, 8).Tag(259, 1).Tag(277, 1).Tag(273, 60000, 2).Tag(279, 8, 2);
  TiffBuilder strip_outside;
  strip_outside.Tag(256, 2).Tag(257, 1).Tag(258, 8).Tag(259, 1).Tag(277, 1).Tag(273, 8).Tag(279, 5000);
  TiffBuilder strip_too_big;
  const std::uint32_t s = strip_too_big.Data({1, 2, 3, 4});
  // All four bytes are present in the file, but the picture has room for three.
  strip_too_big.Tag(256, 3).Tag(257, 1).Tag(258, 8).Tag(259, 1).Tag(277, 1).Tag(273, s).Tag(279, 4);
  TiffBuilder no_samples;
  const std::uint32_t n = no_samples.Data({1});
  no_samples.Tag(256, 1).Tag(257, 1).Tag(258, 8).Tag(259, 1).Tag(273, n).Tag(279, 1);
  TiffBuilder too_large;
  // 65536 * 4096 is exactly 256 MiB, so 4097 rows are one too many. The strip is empty, so missing
  // data cannot be the reason for the refusal.
  too_large.Tag(256, 65536).Tag(257, 4097).Tag(258, 8).Tag(277, 1).Tag(273, 8).Tag(279, 0);

  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"7 bytes", Bytes{0x49, 0x49, 42, 0, 8, 0, 0}},
      {"big-endian", big_endian},
      {"magic 43", [] { auto f = GreyStrip().Build(); f[2] = 43; return f; }()},
      {"no directory entries", zero_entries},
      {"directory at the last byte", directory_outside},
      {"entries cut off", entries_cut},
      {"neither strips nor tiles", neither.Build()},
      {"strips and tiles", both.Build()},
      {"strip arrays outside the data", offsets_outside.Build()},
      {"strip outside the data", strip_outside.Build()},
      {"strip larger than the picture", strip_too_big.Build()},
      {"no SamplesPerPixel", no_samples.Build()},
      {"too large", too_large.Build()},
  };
  for (const Case& c : cases) {
    Image image;
    // A marker: the height must still be 5 after each refusal.
    image.height = 5;
    EXPECT_FALSE(DecodeTiff(c.file, image)) << c.name;
    EXPECT_EQ(image.height, 5) << c.name;
  }
}

}  // namespace
