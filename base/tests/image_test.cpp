/*
 * Checks the image module on small pictures whose results can be worked out by hand. Loading turns
 * PNG files into an Image of 8 or 24 bits per pixel, and PackPath maps installation file names to
 * packed ones. Equal, Hash and MoveImage work on an Image that owns its bytes, while Compare and
 * PixelAt read foreign pixel memory through an ImageView with a stride and a format. The remaining
 * tests cover 16-bit palettes and resampling, including the repeated halving used for large
 * reductions.
 */
#include "base/image.h"

#include <gtest/gtest.h>

#include "testsupport/png_fixture.h"
#include "testsupport/temp_dir.h"

namespace {

namespace pf = vux::png_fixture;
using Bytes = std::vector<std::uint8_t>;
using vux::image::Image;
using vux::image::ImageView;

TEST(ImageLoadPng, ConvertsEngineImagesAndRefusesOthers) {
  vux::testsupport::TempDir dir;
  // The numbers after width and height are the bit depth, the PNG colour type and the bytes per
  // pixel: here 8 bits, type 2 for RGB, and 3 bytes.
  const auto rgb = dir.Write("rgb.png", pf::Simple(2, 1, 8, 2, 3, {1, 2, 3, 4, 5, 6}));
  const auto indexed = dir.Write("indexed.png", pf::Simple(2, 1, 8, 3, 1, {0, 1}, {{"PLTE", {9, 8, 7}}}));
  const auto grey = dir.Write("grey.png", pf::Simple(1, 1, 8, 0, 1, {42}, {{"PLTE", {9, 8, 7}}}));

  // One Image is reused for the successful loads on purpose: the grey load must clear the palette
  // that the indexed load left in it.
  Image image;
  std::string error;
  ASSERT_TRUE(vux::image::LoadPng(rgb.string(), image, error)) << error;
  EXPECT_EQ(image.bits_per_pixel, 24);
  EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(vux::image::LoadPng(indexed.string(), image, error)) << error;
  EXPECT_EQ(image.bits_per_pixel, 8);
  // The file's palette has a single colour, yet the loaded one has the full 256 * 3 bytes.
  ASSERT_EQ(image.palette.size(), 768u);
  EXPECT_EQ(image.palette[0], 9);
  // A palette of a non-indexed picture is not carried over.
  ASSERT_TRUE(vux::image::LoadPng(grey.string(), image, error)) << error;
  EXPECT_TRUE(image.palette.empty());

  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  const Case cases[] = {
      {"grey and alpha", pf::Simple(1, 1, 8, 4, 2, {1, 2}), "unsupported engine image"},
      {"16-bit grey", pf::Simple(1, 1, 16, 0, 2, {1, 2}), "unsupported engine image"},
      {"indexed without palette", pf::Simple(1, 1, 8, 3, 1, {0}), "unsupported engine image"},
      {"not a PNG", Bytes(20, 'x'), "not a PNG file"},
  };
  for (const Case& c : cases) {
    const auto path = dir.Write("case.png", c.file);
    Image kept;
    // A marker value: a failed load must leave the caller's image as it was.
    kept.width = 5;
    EXPECT_FALSE(vux::image::LoadPng(path.string(), kept, error)) << c.name;
    EXPECT_EQ(error, path.string() + ": " + c.error) << c.name;
    EXPECT_EQ(kept.width, 5) << c.name;
  }
  const std::string missing = (dir / "missing.png").string();
  EXPECT_FALSE(vux::image::LoadPng(missing, image, error));
  EXPECT_EQ(error, missing + ": cannot open (No such file or directory)");
}

TEST(ImagePackPath, MapsInstallationNames) {
  // Backslashes and slashes count alike, case is ignored, and a leading "./" is dropped. An empty
  // result means that there is no packed picture for the name, as for a further subdirectory, a
  // hyphen, an empty stem or another extension. The haze pictures need two digits from 00 to 05
  // and lose the leading zero: 05 becomes 5.png.
  const std::pair<const char*, const char*> cases[] = {
      {"DATA\\SCREENS\\Title_2.TGA", "packs/base/images/screens/title_2.png"},
      {"./data/cursor.tga", "packs/base/images/cursor.png"},
      {"Data/Cursor.TGA", "packs/base/images/cursor.png"},
      {"data/screens/a-b.tga", ""},
      {"data/screens/.tga", ""},
      {"data/screens/sub/x.tga", ""},
      {"data/screens/x.png", ""},
      {"data/haze/wibble_05.tif", "packs/base/images/haze/5.png"},
      {"data\\HAZE\\Wibble_00.TIF", "packs/base/images/haze/0.png"},
      {"data/haze/wibble_06.tif", ""},
      {"data/haze/wibble_0.tif", ""},
      {"x/data/cursor.tga", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(vux::image::PackPath(in), out) << in;
}

TEST(ImageEqualAndHash, ReportTheFirstDifference) {
  Image base;
  base.width = 2;
  base.height = 1;
  base.bits_per_pixel = 8;
  base.pixels = {10, 20};
  base.palette.assign(768, 0);

  struct Case {
    void (*change)(Image&);
    const char* text;
  };
  // Each row changes one property of a copy. The number in brackets is the first image's byte
  // minus the second's: 0 - 5 gives -5 in the palette, 20 - 15 gives 5 in the pixels.
  const Case cases[] = {
      {[](Image& b) { b.width = 3; }, "width 2 vs 3"},
      {[](Image& b) { b.height = 0; }, "height 1 vs 0"},
      {[](Image& b) { b.bits_per_pixel = 24; }, "bpp 8 vs 24"},
      {[](Image& b) { b.palette.clear(); }, "palette size 768 vs 0"},
      {[](Image& b) { b.pixels.push_back(0); }, "pixel bytes 2 vs 3"},
      {[](Image& b) { b.palette[767] = 5; }, "palette byte 767 differs (-5)"},
      {[](Image& b) { b.pixels[1] = 15; }, "pixel byte 1 differs (5)"},
  };
  for (const Case& c : cases) {
    Image other = base;
    c.change(other);
    char text[64] = "";
    EXPECT_FALSE(vux::image::Equal(base, other, text, sizeof text));
    EXPECT_STREQ(text, c.text);
    // The hash must cover each of these properties as well, the dimensions and the palette
    // included.
    EXPECT_NE(vux::image::Hash(base), vux::image::Hash(other)) << c.text;
  }
  // When the images are equal the text buffer is left alone.
  char text[8] = "same";
  EXPECT_TRUE(vux::image::Equal(base, Image(base), text, sizeof text));
  EXPECT_STREQ(text, "same");
  EXPECT_EQ(vux::image::Hash(base), vux::image::Hash(Image(base)));

  // FNV-1a from the engine's basis over twelve zero bytes.
  std::uint64_t expected = 0x14650fb0739d0383ULL;
  // FNV-1a XORs each byte in and then multiplies. XOR with zero changes nothing, so only the
  // twelve multiplications remain, wrapping modulo 2^64.
  for (int i = 0; i < 12; ++i) expected *= 0x100000001b3ULL;
  EXPECT_EQ(vux::image::Hash(Image{}), expected);

  Image moved;
  // The destination comes first. The source's vectors must be empty afterwards, which shows that
  // the contents were moved and not copied.
  vux::image::MoveImage(moved, base);
  EXPECT_EQ(moved.pixels, (Bytes{10, 20}));
  EXPECT_TRUE(base.pixels.empty());
  EXPECT_TRUE(base.palette.empty());
  vux::image::DestroyImage(moved);
  EXPECT_EQ(moved.width, 0);
  EXPECT_TRUE(moved.palette.empty());
}

TEST(ImageCompare, DifferencesAndHeatMap) {
  const std::uint16_t a565[2] = {0xFFFF, 0x0000};
  // The first pixel is white like its counterpart. The second is blue 0x10, green 0x20, red 0x40
  // against black; its fourth byte, 0x99, must not count as a difference.
  const std::uint8_t b8888[8] = {0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x20, 0x40, 0x99};
  const ImageView a{a565, 2, 1, 4, vux::image::kRgb565};
  const ImageView b{b8888, 2, 1, 8, vux::image::kBgrx8888};
  std::vector<std::uint32_t> heat;
  const vux::image::CompareResult r = vux::image::Compare(a, b, 20, &heat);
  EXPECT_TRUE(r.comparable);
  EXPECT_EQ(r.pixel_count, 2u);
  EXPECT_EQ(r.max_difference, 0x40);
  EXPECT_EQ(r.pixels_over_tolerance, 1u);
  // The mean runs over channels, not pixels: two pixels of three channels give the divisor 6.
  EXPECT_DOUBLE_EQ(r.mean_difference, (0x40 + 0x20 + 0x10) / 6.0);
  // The matching white pixel is dimmed to a quarter, 255 / 4 = 63 = 0x3F. The other turns red: 64
  // * 127 / 255 = 31, plus 128 gives 159, so even a small excess stays visible.
  EXPECT_EQ(heat, (std::vector<std::uint32_t>{0x3F3F3F, ((0x40 * 127) / 255 + 128) << 16}));

  // The largest difference is 0x40 itself, so a tolerance of 0x40 accepts it: only greater
  // differences count.
  EXPECT_EQ(vux::image::Compare(a, b, 0x40, nullptr).pixels_over_tolerance, 0u);

  const std::uint16_t six[6] = {};
  const ImageView two_by_two{six, 2, 2, 4, vux::image::kRgb555};
  const ImageView two_by_three{six, 2, 3, 4, vux::image::kRgb555};
  const ImageView empty{six, 0, 0, 4, vux::image::kRgb555};
  // Old contents are put in first, to show that a failed comparison clears the heat map.
  heat.assign(3, 1);
  const vux::image::CompareResult mismatch = vux::image::Compare(two_by_two, two_by_three, 0, &heat);
  EXPECT_FALSE(mismatch.comparable);
  EXPECT_EQ(mismatch.pixel_count, 0u);
  EXPECT_TRUE(heat.empty());
  EXPECT_FALSE(vux::image::Compare(empty, empty, 0, nullptr).comparable);
}

TEST(ImagePixelAt, WidensChannels) {
  struct Case {
    std::uint16_t pixel;
    std::int32_t format;
    std::uint32_t colour;
  };
  // The result holds red in the low byte and blue in the high one. A lowest bit of a five-bit
  // channel widens to 8, that of the six-bit green to 4, and a full channel reaches 255, not 248
  // or 252.
  const Case cases[] = {
      {0x7FFF, vux::image::kRgb555, 0xFFFFFF}, {0x0400, vux::image::kRgb555, 0x000008},
      {0x0001, vux::image::kRgb555, 0x080000}, {0x0020, vux::image::kRgb565, 0x000400},
      {0x07E0, vux::image::kRgb565, 0x00FF00}, {0xF800, vux::image::kRgb565, 0x0000FF},
  };
  for (const Case& c : cases) {
    const ImageView view{&c.pixel, 1, 1, 2, c.format};
    EXPECT_EQ(vux::image::PixelAt(view, 0, 0), c.colour) << std::hex << c.pixel;
  }
  // Rows are found through the stride.
  const std::uint8_t rows[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0x33, 0x22, 0x11, 0xFF, 0, 0, 0, 0};
  // Each row has 8 bytes of pixels and 4 of padding. Pixel (1, 1) starts at 1 * 12 + 1 * 4 = 16,
  // where the bytes are blue 0x33, green 0x22, red 0x11.
  EXPECT_EQ(vux::image::PixelAt(ImageView{rows, 2, 2, 12, vux::image::kBgrx8888}, 1, 1), 0x332211u);
}

TEST(ImagePalette16, PacksChannels) {
  Bytes palette(768, 0);
  palette[0] = palette[1] = palette[2] = 255;
  palette[3] = 0x12;
  palette[4] = 0x34;
  palette[5] = 0x56;
  std::uint16_t out[256];
  // The flag selects five bits per channel. 0x12, 0x34 and 0x56 shift down to 2, 6 and 10, giving
  // 2 << 10 | 6 << 5 | 10 = 0x08CA.
  vux::image::BuildPalette16(palette.data(), true, out);
  EXPECT_EQ(out[0], 0x7FFF);
  EXPECT_EQ(out[1], 0x08CA);
  EXPECT_EQ(out[2], 0);
  // Now green keeps six bits: 0x34 >> 2 = 13, and 2 << 11 | 13 << 5 | 10 = 0x11AA.
  vux::image::BuildPalette16(palette.data(), false, out);
  EXPECT_EQ(out[0], 0xFFFF);
  EXPECT_EQ(out[1], 0x11AA);
}

TEST(ImageResample, BilinearWithTiesToEven) {
  // Red 0, 1 over 2, 3 and blue 1, 2 over 3, 4, sampled at steps of a half.
  auto pixel = [](int r, int b) { return static_cast<std::uint16_t>(r << 10 | b); };
  const std::uint16_t source[4] = {pixel(0, 1), pixel(1, 2), pixel(2, 3), pixel(3, 4)};
  std::uint16_t out[4] = {};
  // Even at equal sizes this is no copy: the samples lie half a pixel apart, so the far row and
  // column are never hit exactly.
  vux::image::Resample16(source, 2, 2, out, 2, 2, true);
  // (1,0): red 0.5 -> 0, blue 1.5 -> 2; (0,1): red 1, blue 2; (1,1): red 1.5 -> 2, blue 2.5 -> 2.
  EXPECT_EQ(out[0], pixel(0, 1));
  EXPECT_EQ(out[1], pixel(0, 2));
  EXPECT_EQ(out[2], pixel(1, 2));
  EXPECT_EQ(out[3], pixel(2, 2));

  // RGB565 green is resampled on its upper five bits: bit 5 comes out clear.
  const std::uint16_t white[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::uint16_t one = 0;
  vux::image::Resample16(white, 2, 2, &one, 1, 1, false);
  // White has green 63. Its upper five bits are 31, which go back as 62, so 0xFFFF loses only
  // 0x0020.
  EXPECT_EQ(one, 0xFFDF);

  // Sources of one row or column write nothing.
  one = 0x1234;
  // Blending needs a neighbour in both directions, and a single row has none below.
  vux::image::Resample16(white, 4, 1, &one, 1, 1, false);
  EXPECT_EQ(one, 0x1234);
}

TEST(ImageResample, HalfSizeChain) {
  std::vector<std::uint16_t> source(64);
  // The mask keeps the 15 bits of an RGB555 pixel; the factor makes neighbouring pixels differ in
  // more than one channel.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint16_t>(i * 517 & 0x7FFF);

  // 8 x 8 to 2 x 2 goes through 4 x 4 and 2 x 2 before the last resample.
  std::vector<std::uint16_t> four(16), two(4), expected(4), chained(4);
  vux::image::Resample16(source.data(), 8, 8, four.data(), 4, 4, true);
  vux::image::Resample16(four.data(), 4, 4, two.data(), 2, 2, true);
  // The last step keeps the size but still changes pixels, as the samples are half a pixel apart,
  // so a chain that stopped at 2 x 2 would not match.
  vux::image::Resample16(two.data(), 2, 2, expected.data(), 2, 2, true);
  vux::image::BuildHalfSizeChain(source.data(), 8, 8, chained.data(), 2, 2, true);
  EXPECT_EQ(chained, expected);

  // Less than halving: one direct resample.
  std::vector<std::uint16_t> direct(25), via_chain(25);
  // Half of 8 is 4, which is already smaller than 5, so no halving step may come in between.
  vux::image::Resample16(source.data(), 8, 8, direct.data(), 5, 5, true);
  vux::image::BuildHalfSizeChain(source.data(), 8, 8, via_chain.data(), 5, 5, true);
  EXPECT_EQ(via_chain, direct);

  // An empty destination ends at once (halving towards width 0 never would).
  std::uint16_t untouched = 7;
  vux::image::BuildHalfSizeChain(source.data(), 8, 8, &untouched, 0, 4, true);
  EXPECT_EQ(untouched, 7);
}

}  // namespace
