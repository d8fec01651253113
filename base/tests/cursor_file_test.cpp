/*
 * Builds small cursor and icon files in memory and checks the pixels, size and hotspot decoded
 * from them. A Bitmap describes the picture top row first, Resource turns it into the stored
 * bitmap form, and File puts a directory in front of one or more such resources. The tests hand
 * the bytes to the cursor or icon decoder. For refusals, a file that decodes correctly is damaged
 * in one place at a time.
 */
#include "base/cursor_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testsupport/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vux::cursor_file::Image;

using vux::testsupport::PutLE16;
using vux::testsupport::PutLE32;

// One bitmap resource, described top row first.
struct Bitmap {
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bits = 32;
  // 0 means the full table for the bit depth, for example 256 entries at 8 bits.
  std::uint32_t colours_used = 0;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> table;  // 0x00RRGGBB, stored as B, G, R, 0
  // Per pixel: an index (bits <= 8) or 0xAARRGGBB (24 and 32 bits).
  std::vector<std::uint32_t> pixels;
  std::vector<int> mask;  // 1 = transparent
};

// Lays out a 40-byte header, the colour table, the colour rows and then the mask rows. pixels must
// hold width times height values, since each one is read; an empty mask leaves every mask bit 0.
Bytes Resource(const Bitmap& b) {
  // Rows are padded to whole groups of 4 bytes. Three pixels at 24 bits are 72 bits, so (72 + 31)
  // / 32 is 3 groups, or 12 bytes.
  const std::size_t colour_stride = ((static_cast<std::size_t>(b.width) * b.bits + 31) / 32) * 4;
  const std::size_t mask_stride = ((static_cast<std::size_t>(b.width) + 31) / 32) * 4;
  const std::size_t table_at = 40;
  const std::size_t colour_at = table_at + b.table.size() * 4;
  const std::size_t mask_at = colour_at + colour_stride * static_cast<std::size_t>(b.height);
  Bytes out(mask_at + mask_stride * static_cast<std::size_t>(b.height), 0);
  PutLE32(out, 0, 40);
  PutLE32(out, 4, static_cast<std::uint32_t>(b.width));
  // The stored height covers the colour rows and the mask rows together, hence twice the picture's
  // height.
  PutLE32(out, 8, static_cast<std::uint32_t>(b.height * 2));
  PutLE16(out, 12, 1);
  PutLE16(out, 14, b.bits);
  PutLE32(out, 16, b.compression);
  PutLE32(out, 32, b.colours_used);
  // Only three bytes are set per entry; the fourth stays 0 from the initial fill.
  for (std::size_t i = 0; i < b.table.size(); ++i) {
    out[table_at + i * 4 + 0] = static_cast<std::uint8_t>(b.table[i]);
    out[table_at + i * 4 + 1] = static_cast<std::uint8_t>(b.table[i] >> 8);
    out[table_at + i * 4 + 2] = static_cast<std::uint8_t>(b.table[i] >> 16);
  }
  for (std::int32_t y = 0; y < b.height; ++y) {
    const std::size_t stored_row = static_cast<std::size_t>(b.height - 1 - y);  // bottom row first
    for (std::int32_t x = 0; x < b.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * b.width + x);
      const std::uint32_t p = b.pixels[i];
      std::uint8_t* row = out.data() + colour_at + colour_stride * stored_row;
      if (b.bits <= 8) {
        const std::size_t bit = static_cast<std::size_t>(x) * b.bits;
        // The leftmost pixel takes the highest bits. At 4 bits, x = 0 is shifted by 4 and x = 1 by
        // 0; at 1 bit, x = 2 is shifted by 5. OR keeps the pixels already packed into the byte.
        row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (p << (8 - b.bits - bit % 8)));
      } else {
        std::uint8_t* q = row + static_cast<std::size_t>(x) * (b.bits / 8);
        q[0] = static_cast<std::uint8_t>(p);
        q[1] = static_cast<std::uint8_t>(p >> 8);
        q[2] = static_cast<std::uint8_t>(p >> 16);
        if (b.bits == 32) q[3] = static_cast<std::uint8_t>(p >> 24);
      }
      // Mask bits also run from the highest bit down and use the same bottom-up row order as the
      // colours.
      if (!b.mask.empty() && b.mask[i])
        out[mask_at + mask_stride * stored_row + static_cast<std::size_t>(x) / 8] |=
            static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return out;
}

// One directory entry. The two words mean different things for cursors and icons, so the tests
// pass them raw.
struct Entry {
  std::uint8_t width_byte;
  std::uint16_t word4;  // hotspot x / planes
  std::uint16_t word6;  // hotspot y / bit count
  Bytes resource;
};

// Writes a 6-byte header and 16 bytes per entry, then appends the resources in order. Type 2 makes
// a cursor file and type 1 an icon file.
Bytes File(std::uint16_t type, const std::vector<Entry>& entries) {
  Bytes out(6 + 16 * entries.size(), 0);
  PutLE16(out, 2, type);
  PutLE16(out, 4, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t e = 6 + 16 * i;
    out[e] = entries[i].width_byte;
    // The height byte repeats the width byte, so entries always look square in the directory,
    // whatever the bitmap's real shape.
    out[e + 1] = entries[i].width_byte;
    PutLE16(out, e + 4, entries[i].word4);
    PutLE16(out, e + 6, entries[i].word6);
    PutLE32(out, e + 8, static_cast<std::uint32_t>(entries[i].resource.size()));
    // The current size is the offset at which the next resource will start, so it must be recorded
    // before the insert. A single resource starts at 6 + 16 = 22.
    PutLE32(out, e + 12, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), entries[i].resource.begin(), entries[i].resource.end());
  }
  return out;
}

bool DecodeCursor(const Bytes& f, Image& out) { return vux::cursor_file::Decode(f.data(), f.size(), out); }
bool DecodeIcon(const Bytes& f, Image& out) { return vux::cursor_file::DecodeIcon(f.data(), f.size(), out); }

// A square of one pixel value. Up to 8 bits the value is a table index, and the table gets its
// full size, so each index of that depth is valid.
Bitmap Solid(std::int32_t size, std::uint16_t bits, std::uint32_t pixel) {
  Bitmap b;
  b.width = b.height = size;
  b.bits = bits;
  b.pixels.assign(static_cast<std::size_t>(size * size), pixel);
  if (bits <= 8) b.table.assign(std::size_t{1} << bits, 0x112233);
  return b;
}

TEST(CursorFile, OneBitCursorKeepsHotspotAndMaskRules) {
  Bitmap b;
  b.width = 3;
  b.height = 2;
  b.bits = 1;
  b.table = {0x000000, 0xFFFFFF};
  // Row 0: index 1 under the mask (opaque black), index 0 under the mask
  // (transparent), index 1 without mask (white). Row 1: index 0 without mask.
  b.pixels = {1, 0, 1, 0, 0, 0};
  b.mask = {1, 1, 0, 0, 0, 0};
  Image image;
  ASSERT_TRUE(DecodeCursor(File(2, {{3, 7, 9, Resource(b)}}), image));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.hotspot_x, 7);
  EXPECT_EQ(image.hotspot_y, 9);
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFF000000, 0, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000}));
}

TEST(CursorFile, ThirtyTwoBitAlphaReplacesTheMaskOnlyWhenPresent) {
  Bitmap b;
  b.width = 2;
  b.height = 1;
  b.mask = {1, 0};
  b.pixels = {0x00102030, 0x00405060};
  Image image;
  ASSERT_TRUE(DecodeCursor(File(2, {{2, 0, 0, Resource(b)}}), image));
  // All alpha bytes are 0, so the mask decides: the first pixel is transparent and the second
  // becomes opaque.
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0, 0xFF405060}));

  // Any non-zero alpha byte: the mask is ignored entirely.
  b.pixels = {0x80102030, 0x00405060};
  ASSERT_TRUE(DecodeCursor(File(2, {{2, 0, 0, Resource(b)}}), image));
  // The first pixel is now visible despite its mask bit. The second is transparent through its own
  // alpha of 0, although its mask bit is clear.
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x80102030, 0}));
}

TEST(CursorFile, IndexedAndTrueColourRows) {
  // 4-bit: high nibble first, 3 pixels per row padded to 4 bytes.
  Bitmap four;
  four.width = 3;
  four.height = 1;
  four.bits = 4;
  four.table.assign(16, 0);
  four.table[2] = 0xAABBCC;
  four.table[15] = 0x010203;
  four.pixels = {15, 2, 0};
  Image image;
  ASSERT_TRUE(DecodeIcon(File(1, {{3, 1, 4, Resource(four)}}), image));
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFF010203, 0xFFAABBCC, 0xFF000000}));
  // In an icon the two words are planes and bit count, here 1 and 4, and they must not show up as
  // a hotspot.
  EXPECT_EQ(image.hotspot_x, 0);
  EXPECT_EQ(image.hotspot_y, 0);

  // 24-bit, rows of 9 bytes padded to 12, two rows (bottom row stored first).
  Bitmap rgb;
  rgb.width = 3;
  rgb.height = 2;
  rgb.bits = 24;
  // Every pixel differs, so a swapped row, a wrong channel order or wrong padding would show in
  // the result.
  rgb.pixels = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
  rgb.mask = {0, 0, 0, 0, 1, 0};
  ASSERT_TRUE(DecodeIcon(File(1, {{3, 1, 24, Resource(rgb)}}), image));
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint32_t>{0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0, 0xFF101112}));

  // 8-bit with colours-used 0 has 256 entries.
  Bitmap eight = Solid(2, 8, 255);
  eight.table.assign(256, 0);
  eight.table[255] = 0x445566;
  ASSERT_TRUE(DecodeIcon(File(1, {{2, 1, 8, Resource(eight)}}), image));
  EXPECT_EQ(image.pixels, std::vector<std::uint32_t>(4, 0xFF445566));
}

TEST(CursorFile, IconPicksTheWidestEntry) {
  Image image;
  // 32 x 32 at 32 bits scores 2080; 48 x 48 at 8 bits scores 3080.
  const Bytes file = File(1, {{32, 1, 32, Resource(Solid(32, 32, 0xFF000001))},
                              {48, 1, 8, Resource(Solid(48, 8, 0))}});
  ASSERT_TRUE(DecodeIcon(file, image));
  // The wider entry wins although it has fewer bits per pixel.
  EXPECT_EQ(image.width, 48);

  // A width byte of 0 means 256 and beats every other width; the first entry wins ties.
  const Bytes wide = File(1, {{255, 1, 32, Resource(Solid(3, 32, 0xFF000001))},
                              {0, 1, 1, Resource(Solid(2, 1, 0))},
                              {0, 1, 1, Resource(Solid(4, 1, 0))}});
  ASSERT_TRUE(DecodeIcon(wide, image));
  // The bitmaps are really 3, 2 and 4 wide, unlike their directory bytes, so the decoded width
  // tells which entry was chosen: the first of the two with a width byte of 0.
  EXPECT_EQ(image.width, 2);
}

TEST(CursorFile, Refusals) {
  const Bytes cursor = File(2, {{2, 0, 0, Resource(Solid(2, 32, 0xFF000000))}});
  // Changes the description before the file is built, so offsets and sizes still agree with the
  // altered bitmap.
  auto with_resource = [](auto change) {
    Bitmap b = Solid(2, 8, 0);
    change(b);
    return File(2, {{2, 0, 0, Resource(b)}});
  };
  // Overwrites four bytes of the finished file, which leaves the other fields as they were and can
  // make them contradict each other.
  auto patched = [&](std::size_t at, std::uint32_t value) {
    Bytes f = cursor;
    PutLE32(f, at, value);
    return f;
  };
  const std::size_t res = 6 + 16;  // the single resource begins after the directory
  Bytes png_entry = cursor;
  const Bytes signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::copy(signature.begin(), signature.end(), png_entry.begin() + res);
  Bytes truncated = cursor;
  // Takes away the last mask byte, so the resource is one byte shorter than its directory entry
  // says.
  truncated.resize(truncated.size() - 1);
  Bytes directory_cut = cursor;
  // One byte short of the header and a full 16-byte entry.
  directory_cut.resize(6 + 15);

  struct Case {
    const char* name;
    Bytes file;
  };
  // Several cases sit just past a limit. Widths end at 256, so 257 fails, and a stored height of
  // 514 means 257 rows. An odd stored height cannot be halved into colour and mask. In the last
  // case the table has 2 entries but a pixel uses index 5.
  const Case cases[] = {
      {"5 bytes", Bytes{0, 0, 2, 0, 1}},
      {"reserved word set", [&] { Bytes f = cursor; f[0] = 1; return f; }()},
      {"icon type", File(1, {{2, 0, 0, Resource(Solid(2, 32, 0))}})},
      {"no entries", Bytes{0, 0, 2, 0, 0, 0}},
      {"directory cut", directory_cut},
      {"resource cut", truncated},
      {"resource offset past the end", patched(6 + 12, 0xFFFFFFF0)},
      {"resource under 40 bytes", patched(6 + 8, 39)},
      {"header size 39", patched(res, 39)},
      {"PNG entry", png_entry},
      {"width 0", patched(res + 4, 0)},
      {"width 257", patched(res + 4, 257)},
      {"odd height", patched(res + 8, 3)},
      {"negative height", patched(res + 8, 0xFFFFFFFE)},
      {"height 514", patched(res + 8, 514)},
      {"compressed", with_resource([](Bitmap& b) { b.compression = 1; })},
      {"16-bit", with_resource([](Bitmap& b) { b.bits = 16; b.table.clear(); })},
      {"colours used 257", with_resource([](Bitmap& b) { b.colours_used = 257; })},
      {"index outside the table",
       with_resource([](Bitmap& b) { b.colours_used = 2; b.table.resize(2); b.pixels[3] = 5; })},
  };
  for (const Case& c : cases) {
    Image image;
    EXPECT_FALSE(DecodeCursor(c.file, image)) << c.name;
  }
  Image image;
  // The same bytes are valid as a cursor, so only the file type can make the icon decoder refuse
  // them.
  EXPECT_FALSE(DecodeIcon(cursor, image));
  // The file has one entry, so index 1 is just past the end.
  EXPECT_FALSE(vux::cursor_file::DecodeEntry(cursor.data(), cursor.size(), 1, true, image));
  // Confirms that the unmodified file decodes, so the refusals above come from the changes and not
  // from a bad starting point.
  EXPECT_TRUE(vux::cursor_file::DecodeEntry(cursor.data(), cursor.size(), 0, true, image));
}

}  // namespace
