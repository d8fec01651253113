/*
 * Checks png_read in three ways: small built files against exact results or error texts, random
 * filtered rows against stb_image, and large or damaged pictures against the reader in
 * png_old_reader.h. The fixture builds chunks and files, so a test can break one part and leave
 * the rest valid. Ours, Old and OursByRows turn the answer of each decoding path into a Decoded,
 * and one comparison then covers verdict and pixels. The random engines have constant seeds, so a
 * failing trial comes back on the next run.
 */
#include "base/png_read.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <random>

#include "png_old_reader.h"
#include "testsupport/png_fixture.h"

namespace {

namespace pf = vux::png_fixture;
using Bytes = std::vector<std::uint8_t>;

// Folds acceptance into the text "ok", so a damaged file that is wrongly accepted shows up as a
// text mismatch in the table below.
std::string DecodeError(const Bytes& file) {
  vux::png_read::Image image;
  std::string error;
  if (vux::png_read::Decode(file, image, error)) return "ok";
  return error;
}

// The step of 7 is odd, so the values modulo 256 repeat only after 256 pixels. In a 16 x 16
// picture each value occurs once, and a misplaced byte is noticed.
Bytes GreyRows(std::uint32_t width, std::uint32_t height) {
  Bytes pixels(width * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return pixels;
}

// One damaged file and the whole message it must give. A refusal for a different reason fails the
// test too.
struct RefusalCase {
  const char* name;
  Bytes file;
  const char* error;
};

TEST(PngRead, RefusesDamagedOrUnsupportedFiles) {
  const Bytes grey = pf::Unfiltered(GreyRows(4, 3), 4);
  const pf::Chunk idat = pf::Idat(grey);
  Bytes no_iend = pf::File({pf::Ihdr(4, 3, 8, 0), idat});
  Bytes long_chunk = pf::File({pf::Ihdr(4, 3, 8, 0), idat, pf::Iend()});
  // The empty IEND is the last 12 bytes of the file and starts with its big-endian length, so
  // offset 3 is the low byte of that length.
  long_chunk[long_chunk.size() - 12 + 3] = 1;  // IEND claims a byte the file does not have
  // Two rows of 4 pixels are 10 bytes with their filter bytes, where the 4 x 3 header calls for
  // 15.
  Bytes short_rows = pf::Unfiltered(GreyRows(4, 2), 4);
  Bytes bad_filter = grey;
  // Each row takes one filter byte and four pixels, so index 5 is the filter byte of the second
  // row. 5 is the first value past the known types 0 to 4.
  bad_filter[5] = 5;
  Bytes short_ihdr = pf::Ihdr(4, 3, 8, 0).data;
  short_ihdr.pop_back();

  Bytes seven = pf::Signature();
  seven.pop_back();

  // Several cases sit just past a limit: width 16385 against 16384, and a PLTE of 771 bytes
  // against 768. The wrong signature comes with 12 bytes, so it is not refused for its length.
  // "one byte too many" inflates a single row of 15 pixels, 16 bytes with its filter byte, where
  // the 4 x 3 header calls for 15.
  const RefusalCase cases[] = {
      {"seven bytes", seven, "not a PNG file"},
      {"wrong signature", Bytes{0x89, 'P', 'N', 'H', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0}, "not a PNG file"},
      {"signature only", pf::Signature(), "truncated PNG chunk"},
      {"no IEND", no_iend, "truncated PNG chunk"},
      {"chunk longer than the file", long_chunk, "truncated PNG chunk"},
      {"second IHDR", pf::File({pf::Ihdr(4, 3, 8, 0), pf::Ihdr(4, 3, 8, 0), idat, pf::Iend()}),
       "bad PNG header chunk"},
      {"IHDR of 12 bytes", pf::File({{"IHDR", short_ihdr}, idat, pf::Iend()}), "bad PNG header chunk"},
      {"width 16385", pf::File({pf::Ihdr(16385, 1, 8, 0), idat, pf::Iend()}), "PNG size out of range"},
      {"height 0", pf::File({pf::Ihdr(4, 0, 8, 0), idat, pf::Iend()}), "PNG size out of range"},
      {"16-bit RGB", pf::File({pf::Ihdr(4, 3, 16, 2), idat, pf::Iend()}), "unsupported PNG bit depth or colour type"},
      {"4-bit grey", pf::File({pf::Ihdr(4, 3, 4, 0), idat, pf::Iend()}), "unsupported PNG bit depth or colour type"},
      {"colour type 5", pf::File({pf::Ihdr(4, 3, 8, 5), idat, pf::Iend()}), "unsupported PNG bit depth or colour type"},
      {"interlaced", pf::File({pf::Ihdr(4, 3, 8, 0, 1), idat, pf::Iend()}),
       "unsupported PNG compression, filter method or interlace"},
      {"PLTE of 20 bytes", pf::File({pf::Ihdr(4, 3, 8, 3), {"PLTE", Bytes(20, 1)}, idat, pf::Iend()}),
       "bad PNG palette"},
      {"empty PLTE", pf::File({pf::Ihdr(4, 3, 8, 3), {"PLTE", {}}, idat, pf::Iend()}), "bad PNG palette"},
      {"PLTE of 771 bytes", pf::File({pf::Ihdr(4, 3, 8, 3), {"PLTE", Bytes(771, 1)}, idat, pf::Iend()}),
       "bad PNG palette"},
      {"PLTE before IHDR", pf::File({{"PLTE", Bytes(6, 1)}, pf::Ihdr(4, 3, 8, 3), idat, pf::Iend()}),
       "bad PNG palette"},
      {"IDAT before IHDR", pf::File({idat, pf::Ihdr(4, 3, 8, 0), pf::Iend()}), "PNG image data before the header"},
      {"no IDAT", pf::File({pf::Ihdr(4, 3, 8, 0), pf::Iend()}), "PNG without image data"},
      {"only empty IDAT", pf::File({pf::Ihdr(4, 3, 8, 0), {"IDAT", {}}, pf::Iend()}), "PNG without image data"},
      {"no IHDR", pf::File({pf::Iend()}), "PNG without image data"},
      {"one row short", pf::File({pf::Ihdr(4, 3, 8, 0), pf::Idat(short_rows), pf::Iend()}),
       "PNG image data does not inflate to the image size"},
      {"one byte too many", pf::File({pf::Ihdr(4, 3, 8, 0), pf::Idat(pf::Unfiltered(GreyRows(15, 1), 15)), pf::Iend()}),
       "PNG image data does not inflate to the image size"},
      {"not zlib", pf::File({pf::Ihdr(4, 3, 8, 0), {"IDAT", Bytes(40, 0x55)}, pf::Iend()}),
       "PNG image data does not inflate to the image size"},
      // A header of 16384 x 16384 RGBA over a few bytes of data is refused
      // without allocating the gigabyte the header asks for.
      {"huge header, tiny data", pf::File({pf::Ihdr(16384, 16384, 8, 6), idat, pf::Iend()}),
       "PNG image data does not inflate to the image size"},
      {"filter 5", pf::File({pf::Ihdr(4, 3, 8, 0), pf::Idat(bad_filter), pf::Iend()}), "unrecognized PNG filter"},
  };
  for (const RefusalCase& c : cases) EXPECT_EQ(DecodeError(c.file), c.error) << c.name;
}

// Random filtered rows (every filter type, random bytes) must decode exactly
// as stb_image's own decoder does.
TEST(PngRead, UnfiltersLikeStbImage) {
  // The channel count must be the one the colour type implies, since it sizes the rows and is also
  // what stb_image is asked for.
  struct Format {
    std::uint8_t colour;
    int channels;
  };
  std::mt19937 random(1234);
  // These give 1, 3, 2 and 4 bytes per pixel, so the distance to the left neighbour differs in
  // each round.
  for (const Format f : {Format{0, 1}, Format{2, 3}, Format{4, 2}, Format{6, 4}}) {
    const std::uint32_t width = 37, height = 23;
    const std::size_t row_bytes = width * static_cast<std::size_t>(f.channels);
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
      // Filter types run from 0 to 4, and the remainder stays within them. The row bytes can be
      // anything, because unfiltering wraps at 256 and so accepts every value.
      raw.push_back(static_cast<std::uint8_t>(random() % 5));
      for (std::size_t i = 0; i < row_bytes; ++i) raw.push_back(static_cast<std::uint8_t>(random()));
    }
    const Bytes file = pf::File({pf::Ihdr(width, height, 8, f.colour), pf::Idat(raw), pf::Iend()});

    vux::png_read::Image image;
    std::string error;
    ASSERT_TRUE(vux::png_read::Decode(file, image, error)) << error;
    EXPECT_EQ(image.width, 37);
    EXPECT_EQ(image.height, 23);
    EXPECT_EQ(image.channels, f.channels);
    EXPECT_EQ(image.bit_depth, 8);
    EXPECT_FALSE(image.indexed);

    int w = 0, h = 0, n = 0;
    // Asking for the channel count the file already has keeps stb_image from converting, so the
    // two buffers can be compared byte for byte.
    stbi_uc* expected = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, f.channels);
    // Stops the test here on null, before the pointer is used as the start of a range.
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(image.pixels, Bytes(expected, expected + row_bytes * height)) << "colour type " << int{f.colour};
    // stb_image allocated this buffer, so it is released through its own call. The comparison
    // above worked on a copy.
    stbi_image_free(expected);
  }
}

TEST(PngRead, SixteenBitGreyKeepsBigEndianSamples) {
  const Bytes pixels{0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF};
  // Three pixels of two bytes each. They must come back in file order, so 0x1234 stays 0x12, 0x34
  // and is not swapped to the byte order of the machine.
  const Bytes file = pf::Simple(3, 1, 16, 0, 2, pixels);
  vux::png_read::Image image;
  std::string error;
  ASSERT_TRUE(vux::png_read::Decode(file, image, error)) << error;
  EXPECT_EQ(image.bit_depth, 16);
  EXPECT_EQ(image.channels, 1);
  EXPECT_EQ(image.pixels, pixels);

  std::int32_t width = 0, height = 0;
  Bytes samples;
  // Decode accepts this file, but DecodeSamples refuses it for its depth although it has a single
  // channel.
  EXPECT_FALSE(vux::png_read::DecodeSamples(file, width, height, samples, error));
  EXPECT_EQ(error, "PNG is not an 8-bit gray or palette image");
}

TEST(PngRead, PaletteChunks) {
  const Bytes indices{0, 1, 1, 0};
  vux::png_read::Image image;
  std::string error;

  // A short PLTE is padded with zeros; a later PLTE replaces the earlier one.
  const Bytes padded = pf::Simple(2, 2, 8, 3, 1, indices, {{"PLTE", Bytes(9, 7)}, {"PLTE", {1, 2, 3, 4, 5, 6}}});
  ASSERT_TRUE(vux::png_read::Decode(padded, image, error)) << error;
  EXPECT_TRUE(image.indexed);
  ASSERT_EQ(image.palette.size(), 768u);
  EXPECT_EQ(Bytes(image.palette.begin(), image.palette.begin() + 6), (Bytes{1, 2, 3, 4, 5, 6}));
  // The first PLTE filled bytes 0 to 8 with 7. Zeros from byte 6 on show that the second one
  // replaced it whole and did not just overwrite the first six bytes. 768 - 6 leaves 762.
  EXPECT_EQ(Bytes(image.palette.begin() + 6, image.palette.end()), Bytes(762, 0));
  EXPECT_EQ(image.pixels, indices);

  // No PLTE at all: indexed with an empty palette.
  ASSERT_TRUE(vux::png_read::Decode(pf::Simple(2, 2, 8, 3, 1, indices), image, error)) << error;
  EXPECT_TRUE(image.indexed);
  // The image still held 768 palette bytes from the decode before, so this also shows that they
  // were dropped.
  EXPECT_TRUE(image.palette.empty());

  // A PLTE is kept for any colour type.
  ASSERT_TRUE(vux::png_read::Decode(pf::Simple(2, 2, 8, 0, 1, indices, {{"PLTE", Bytes(3, 9)}}), image, error));
  EXPECT_FALSE(image.indexed);
  EXPECT_EQ(image.palette.size(), 768u);

  std::int32_t width = 0, height = 0;
  Bytes samples;
  ASSERT_TRUE(vux::png_read::DecodeSamples(padded, width, height, samples, error)) << error;
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  // The samples are the palette indices themselves, not colours looked up in the palette.
  EXPECT_EQ(samples, indices);
}

TEST(PngRead, ChunkLayoutDoesNotChangeThePicture) {
  const Bytes pixels = GreyRows(16, 16);
  const Bytes z = pf::Deflate(pf::Unfiltered(pixels, 16));
  // The cut falls at an arbitrary byte of the compressed stream, so the parts decode only when the
  // IDAT bodies are read as one continuous stream.
  const std::size_t third = z.size() / 3;

  const Bytes one = pf::File({pf::Ihdr(16, 16, 8, 0), {"IDAT", z}, pf::Iend()});
  // Split data with an unknown chunk between the parts, and junk after IEND
  // (including a chunk header that runs past the end of the file).
  Bytes split = pf::File({pf::Ihdr(16, 16, 8, 0),
                          {"IDAT", Bytes(z.begin(), z.begin() + third)},
                          {"tEXt", {'a', 0, 'b'}},
                          {"IDAT", {}},
                          {"IDAT", Bytes(z.begin() + third, z.end())},
                          pf::Iend()});
  // Six bytes are fewer than the 12 of the smallest chunk. A reader that went on after IEND would
  // report a truncated chunk.
  split.insert(split.end(), {0x7F, 0xFF, 0xFF, 0xFF, 'I', 'D'});

  vux::png_read::Image a, b;
  std::string error;
  ASSERT_TRUE(vux::png_read::Decode(one, a, error)) << error;
  ASSERT_TRUE(vux::png_read::Decode(split, b, error)) << error;
  EXPECT_EQ(a.pixels, pixels);
  EXPECT_EQ(b.pixels, pixels);
}

TEST(PngRead, DecodeResetsTheImageFirst) {
  vux::png_read::Image image;
  // Leftovers of an indexed picture. The grey file below has no PLTE, so only a reset can clear
  // them.
  image.palette.assign(768, 1);
  image.indexed = true;
  std::string error;
  ASSERT_TRUE(vux::png_read::Decode(pf::Simple(2, 1, 8, 0, 1, {5, 6}), image, error)) << error;
  EXPECT_TRUE(image.palette.empty());
  EXPECT_FALSE(image.indexed);

  // Destroying must leave an empty image behind, with the width back at 0 and no pixels.
  vux::image::DestroyImage(image);
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(image.pixels.empty());
}

// Filtered rows of a picture with long runs, repeats further back than
// deflate's window and noise, each row with its own filter type.
Bytes FilteredRows(std::uint32_t width, std::uint32_t height, std::size_t channels, std::mt19937& random) {
  const std::size_t row_bytes = width * channels;
  Bytes raw;
  raw.reserve((row_bytes + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(static_cast<std::uint8_t>(random() % 5));
    for (std::size_t i = 0; i < row_bytes; ++i) {
      // The content changes every 97 bytes and every 3 rows, cycling through four kinds: 0 is
      // noise, 1 a ramp, 2 and 3 are runs of 80 and 120. Example: i = 200, y = 4 gives (2 + 1) % 4
      // = 3, so the byte is 120.
      const std::size_t block = (i / 97 + y / 3) % 4;
      raw.push_back(block == 0   ? static_cast<std::uint8_t>(random())
                    : block == 1 ? static_cast<std::uint8_t>(i * 31 + y)
                                 : static_cast<std::uint8_t>(block * 40));
    }
  }
  return raw;
}

// The zlib stream cut into IDAT chunks of `piece` bytes, an empty IDAT after
// the first.
Bytes PngOfPieces(std::uint32_t width, std::uint32_t height, std::uint8_t colour, const Bytes& stream,
                  std::size_t piece) {
  std::vector<pf::Chunk> chunks{pf::Ihdr(width, height, 8, colour)};
  // piece must be above 0 or the loop would not advance. A stream of 10 bytes with piece 4 gives
  // bodies of 4, 4 and 2 bytes, and an empty stream gives no IDAT at all.
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const std::size_t end = std::min(stream.size(), at + piece);
    chunks.push_back({"IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                    stream.begin() + static_cast<std::ptrdiff_t>(end))});
    if (at == 0) chunks.push_back({"IDAT", {}});
  }
  chunks.push_back(pf::Iend());
  return pf::File(chunks);
}

// The defaulted comparison covers both fields, so two equal values mean the same verdict, the same
// message and the same pixels.
struct Decoded {
  std::string error;  // "ok" when accepted
  Bytes pixels;
  bool operator==(const Decoded&) const = default;
};

// Pixels are kept only on success, so whatever a failed decode left in the image cannot upset a
// comparison.
Decoded Ours(const Bytes& file) {
  vux::png_read::Image image;
  std::string error;
  const bool ok = vux::png_read::Decode(file, image, error);
  return {ok ? "ok" : error, ok ? image.pixels : Bytes{}};
}

// Same shape as Ours, so the results of the two readers can be compared directly.
Decoded Old(const Bytes& file) {
  vux::png_read::Image image;
  std::string error;
  const bool ok = vux::png_old::Decode(file, image, error);
  return {ok ? "ok" : error, ok ? image.pixels : Bytes{}};
}

// The rows DecodeRows hands out, checked to come top to bottom.
Decoded OursByRows(const Bytes& file) {
  vux::png_read::Image header;
  std::string error;
  Bytes pixels;
  std::int32_t next = 0;
  const bool ok = vux::png_read::DecodeRows(
      file, header,
      [&](std::int32_t y, const std::uint8_t* row) {
        // The rows must arrive as 0, 1, 2 and so on, with no gap or repeat.
        EXPECT_EQ(y, next++);
        // header is read while DecodeRows is still running, so its width and channels must be set
        // before the first row is handed out. The row length holds for 8-bit samples, the depth
        // PngOfPieces writes.
        pixels.insert(pixels.end(), row, row + static_cast<std::ptrdiff_t>(header.width * header.channels));
      },
      error);
  // Rows may have been handed out before a failure was found. They are dropped so that the result
  // matches Ours.
  return {ok ? "ok" : error, ok ? pixels : Bytes{}};
}

// Pictures far larger than the inflate window, with rows up to the widest
// allowed, stored and compressed, in IDAT chunks from whole down to 3 bytes:
// the picture is the old reader's, and DecodeRows hands out the same rows.
TEST(PngRead, PicturesLargerThanTheWindowDecodeAsBefore) {
  struct Case {
    std::uint32_t width, height;
    std::uint8_t colour;
    std::size_t channels;
  };
  std::mt19937 random(5);
  // The window of deflate is 32768 bytes. The first picture has 300 * 4001 = 1,200,300 bytes of
  // filtered rows. In the second, a single row of 65537 bytes is twice the window. The third has
  // rows of only 4 bytes, so a great many of them fit in one window.
  for (const Case c : {Case{1000, 300, 6, 4}, Case{16384, 12, 6, 4}, Case{3, 16384, 0, 1}, Case{700, 500, 2, 3}}) {
    const Bytes raw = FilteredRows(c.width, c.height, c.channels, random);
    for (int level : {0, 6}) {
      const Bytes stream = pf::Deflate(raw, level);
      // The first size puts the whole stream in one IDAT. With 3 bytes, chunk borders fall all
      // through the stream, and the first picture at level 0 needs over 400,000 chunks.
      for (std::size_t piece : {stream.size(), std::size_t{65536}, std::size_t{4093}, std::size_t{3}}) {
        const Bytes file = PngOfPieces(c.width, c.height, c.colour, stream, piece);
        const Decoded ours = Ours(file);
        // Checked on its own first, because the comparisons below would also hold if both readers
        // refused the file.
        ASSERT_EQ(ours.error, "ok") << c.width << "x" << c.height << " level " << level << " piece " << piece;
        ASSERT_TRUE(ours == Old(file)) << c.width << "x" << c.height << " level " << level << " piece " << piece;
        ASSERT_TRUE(OursByRows(file) == ours) << c.width << "x" << c.height << " level " << level << " piece " << piece;
      }
    }
  }
}

// Damage anywhere in a stream many windows long gives the old reader's
// verdict: a stream that does not inflate to the image size is reported as
// that even when a row before the damage has an unknown filter.
TEST(PngRead, DamagedLargePicturesGetTheOldVerdict) {
  std::mt19937 random(11);
  const std::uint32_t width = 600, height = 400;
  // 600 pixels of 4 bytes and one filter byte make 2401 bytes, so y * stride is the filter byte of
  // row y.
  const std::size_t stride = width * 4 + 1;
  const Bytes raw = FilteredRows(width, height, 4, random);
  const Bytes stream = pf::Deflate(raw);

  Bytes late_filter = raw;
  late_filter[(height - 1) * stride] = 7;
  Bytes early_filter = raw;
  early_filter[stride] = 9;
  const Bytes early_filter_stream = pf::Deflate(early_filter);
  // Cuts about a third off the end. Row 1 starts at byte 2401 of 960,400, so its bad filter byte
  // is still in the part that remains.
  const Bytes truncated_after_bad_filter(early_filter_stream.begin(),
                                         early_filter_stream.end() - static_cast<std::ptrdiff_t>(stream.size() / 3));
  struct Case {
    const char* what;
    Bytes stream;
    const char* error;
  };
  const Case cases[] = {
      {"unknown filter in the last row", pf::Deflate(late_filter), "unrecognized PNG filter"},
      {"unknown filter in row 1, stream cut short", truncated_after_bad_filter,
       "PNG image data does not inflate to the image size"},
      {"one row short", pf::Deflate(Bytes(raw.begin(), raw.end() - static_cast<std::ptrdiff_t>(stride))),
       "PNG image data does not inflate to the image size"},
  };
  for (const Case& c : cases) {
    const Bytes file = PngOfPieces(width, height, 6, c.stream, 8192);
    EXPECT_EQ(Ours(file).error, c.error) << c.what;
    // The old reader is held to the same text, so the expected messages in the table are known to
    // be its own.
    EXPECT_EQ(Old(file).error, c.error) << c.what;
    EXPECT_EQ(OursByRows(file).error, c.error) << c.what;
  }

  for (int trial = 0; trial < 60; ++trial) {
    Bytes damaged = stream;
    // Of the 60 trials, 20 cut the stream short and 40 flip a single bit.
    if (trial % 3 == 0) {
      // The remainder is below the size, so at least one byte is lost. A length of 0 is possible
      // and gives a file without IDAT.
      damaged.resize(random() % damaged.size());
    } else {
      damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    }
    const Bytes file = PngOfPieces(width, height, 6, damaged, 8192);
    const Decoded ours = Ours(file);
    // No fixed message is expected here. Whatever the old reader says is right, and if it accepts
    // a damaged stream, the pixels must agree as well.
    ASSERT_TRUE(ours == Old(file)) << "trial " << trial << ": " << ours.error;
    ASSERT_TRUE(OursByRows(file) == ours) << "trial " << trial;
  }
}

}  // namespace
