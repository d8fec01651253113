#include "base/png_read.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <random>

#include "testsupport/png_fixture.h"

namespace {

namespace pf = vux::png_fixture;
using Bytes = std::vector<std::uint8_t>;

std::string DecodeError(const Bytes& file) {
  vux::png_read::Image image;
  std::string error;
  if (vux::png_read::Decode(file, image, error)) return "ok";
  return error;
}

Bytes GreyRows(std::uint32_t width, std::uint32_t height) {
  Bytes pixels(width * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return pixels;
}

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
  long_chunk[long_chunk.size() - 12 + 3] = 1;  // IEND claims a byte the file does not have
  Bytes short_rows = pf::Unfiltered(GreyRows(4, 2), 4);
  Bytes bad_filter = grey;
  bad_filter[5] = 5;
  Bytes short_ihdr = pf::Ihdr(4, 3, 8, 0).data;
  short_ihdr.pop_back();

  Bytes seven = pf::Signature();
  seven.pop_back();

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
  struct Format {
    std::uint8_t colour;
    int channels;
  };
  std::mt19937 random(1234);
  for (const Format f : {Format{0, 1}, Format{2, 3}, Format{4, 2}, Format{6, 4}}) {
    const std::uint32_t width = 37, height = 23;
    const std::size_t row_bytes = width * static_cast<std::size_t>(f.channels);
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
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
    stbi_uc* expected = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, f.channels);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(image.pixels, Bytes(expected, expected + row_bytes * height)) << "colour type " << int{f.colour};
    stbi_image_free(expected);
  }
}

TEST(PngRead, SixteenBitGreyKeepsBigEndianSamples) {
  const Bytes pixels{0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF};
  const Bytes file = pf::Simple(3, 1, 16, 0, 2, pixels);
  vux::png_read::Image image;
  std::string error;
  ASSERT_TRUE(vux::png_read::Decode(file, image, error)) << error;
  EXPECT_EQ(image.bit_depth, 16);
  EXPECT_EQ(image.channels, 1);
  EXPECT_EQ(image.pixels, pixels);

  std::int32_t width = 0, height = 0;
  Bytes samples;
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
  EXPECT_EQ(Bytes(image.palette.begin() + 6, image.palette.end()), Bytes(762, 0));
  EXPECT_EQ(image.pixels, indices);

  // No PLTE at all: indexed with an empty palette.
  ASSERT_TRUE(vux::png_read::Decode(pf::Simple(2, 2, 8, 3, 1, indices), image, error)) << error;
  EXPECT_TRUE(image.indexed);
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
  EXPECT_EQ(samples, indices);
}

TEST(PngRead, ChunkLayoutDoesNotChangeThePicture) {
  const Bytes pixels = GreyRows(16, 16);
  const Bytes z = pf::Deflate(pf::Unfiltered(pixels, 16));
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
  image.palette.assign(768, 1);
  image.indexed = true;
  std::string error;
  ASSERT_TRUE(vux::png_read::Decode(pf::Simple(2, 1, 8, 0, 1, {5, 6}), image, error)) << error;
  EXPECT_TRUE(image.palette.empty());
  EXPECT_FALSE(image.indexed);

  vux::image::DestroyImage(image);
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
