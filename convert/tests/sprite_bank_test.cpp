/*
 * Checks the reading of sprite archives on bytes built in memory: ParseSpriteBank turns a header
 * into sprite and animation records, and DecodeSpriteAnim turns one record and its data block into
 * index and alpha pairs. Header tests append or overwrite little-endian fields and compare the
 * exact error text. Decoder tests go through Make, which packs coded runs into a record and a
 * matching block, and Decode, which collects what the frame callback receives. A last test joins
 * both halves by parsing a fixture archive and decoding the block its record points to.
 */
#include "convert/sprite_bank.h"

#include <gtest/gtest.h>

#include "convert_testsupport/fixture_assets.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::BuildSpriteArchive;
using testsupport::PutLE32;

// Builds a 28-byte file header: a 20-byte stamp field, a 32-bit field at 20 and the sprite count
// at 24. The vector starts at 20 bytes, so the two PutLE32 calls have to extend it in this order;
// callers then append records behind byte 28.
std::vector<std::uint8_t> EmptyHeader(std::uint32_t count) {
  std::vector<std::uint8_t> h(20, 0);
  h[0] = 'v';
  PutLE32(h, 20, 7);
  PutLE32(h, 24, count);
  return h;
}

TEST(ParseSpriteBankTest, ReadsSpritesPalettesAndAnimations) {
  const auto archive = BuildSpriteArchive({{"Gull", 3, {"Fly", "Land"}}, {"Bar", 5, {"Open"}}});
  SpriteBank bank;
  std::string error;
  ASSERT_TRUE(ParseSpriteBank(archive.header, bank, error)) << error;
  EXPECT_EQ(bank.stamp, "2002:08:20 14:19:21");
  EXPECT_EQ(bank.version, 1);
  ASSERT_EQ(bank.sprites.size(), 2u);
  EXPECT_EQ(bank.sprites[0].name, "Gull");
  EXPECT_EQ(bank.sprites[0].type, 3);
  EXPECT_EQ(bank.sprites[0].depth_extents, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  ASSERT_EQ(bank.sprites[0].palettes.size(), 1u);
  // A palette is a flat run of 3-byte colours, so 3 * 200 is the first component of colour 200.
  EXPECT_EQ(bank.sprites[0].palettes[0][3 * 200], 200);
  ASSERT_EQ(bank.sprites[0].animations.size(), 2u);
  const SpriteAnimRecord& land = bank.sprites[0].animations[1];
  EXPECT_EQ(land.name, "Land");
  EXPECT_EQ(land.frames, 1);
  EXPECT_EQ(land.directions, 1);
  EXPECT_EQ(land.width, 2);
  EXPECT_EQ(land.height, 1);
  EXPECT_EQ(land.hotspot_x, 1);
  EXPECT_EQ(land.pixel_bytes, 3u);
  EXPECT_EQ(land.unique_frames, 1);
  // The first block takes 9 bytes: one 2-byte map entry, one 4-byte frame offset and 3 pixel bytes
  // (a run byte and two indices).
  EXPECT_EQ(land.block_offset, 24u + 9u);  // after the data file's head and the first block
  EXPECT_EQ(bank.sprites[1].type, 5);
  EXPECT_EQ(bank.sprites[1].depth_extents, (std::array<std::uint8_t, 4>{8, 8, 8, 8}));
}

TEST(ParseSpriteBankTest, NameFieldEndsAtItsFirstZeroByteButConsumesAllItsBytes) {
  std::vector<std::uint8_t> h = EmptyHeader(1);
  // If the parser went on from the zero byte and not from the end of the field, 'x' and 'y' would
  // be read as part of the type.
  h.insert(h.end(), {4, 'a', 0, 'x', 'y'});  // name "a" in a 4-byte field
  h.insert(h.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // type 1, no palettes, no animations
  SpriteBank bank;
  std::string error;
  ASSERT_TRUE(ParseSpriteBank(h, bank, error)) << error;
  EXPECT_EQ(bank.sprites[0].name, "a");
  // The 20-byte stamp field ends at its first zero byte too.
  EXPECT_EQ(bank.stamp, "v");
}

// Damages one field at a time in a header that parses. Once a record's name has been read, the
// message carries it after the record's index.
TEST(ParseSpriteBankTest, RefusesDamagedHeadersWithTheirMessages) {
  const std::vector<std::uint8_t> good = BuildSpriteArchive({{"Gull", 3, {"Fly"}}}).header;
  // Byte offsets inside `good`: name at 28 (5 bytes), type at 33, palette
  // count at 37, palette at 41, animation count at 809, animation at 813.
  auto with = [&](auto change) {
    // Works on a copy, so that one case's damage does not reach the next.
    std::vector<std::uint8_t> h = good;
    change(h);
    return h;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> header;
    const char* error;
  } cases[] = {
      {"short file header", std::vector<std::uint8_t>(27, 0), "sprite header: truncated file header"},
      {"count beyond the bytes", with([](auto& h) { PutLE32(h, 24, 63); }), "sprite header: implausible sprite count 63"},
      {"type 4", with([](auto& h) { PutLE32(h, 33, 4); }), "sprite header: record 0 (Gull): unsupported sprite type 4"},
      {"type printed unsigned", with([](auto& h) { PutLE32(h, 33, 0xFFFFFFFF); }),
       "sprite header: record 0 (Gull): unsupported sprite type 4294967295"},
      {"palettes past the end", with([](auto& h) { PutLE32(h, 37, 2); }),
       "sprite header: record 0 (Gull): truncated palettes"},
      {"animations past the end", with([](auto& h) { PutLE32(h, 809, 3); }),
       "sprite header: record 0 (Gull): truncated animations"},
      {"animation cut", with([](auto& h) { h.pop_back(); }), "sprite header: record 0 (Gull): truncated animation"},
      {"animation name too long", with([](auto& h) { h[813] = 30; }),
       "sprite header: record 0 (Gull): truncated animation"},
      {"one byte more", with([](auto& h) { h.push_back(0); }), "sprite header: 1 bytes after the last record"},
  };
  for (const Case& c : cases) {
    SpriteBank bank;
    std::string error;
    EXPECT_FALSE(ParseSpriteBank(c.header, bank, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

// While the name itself is incomplete the message can give just the record's index; the second
// header gets past the name, so its message adds "(a)".
TEST(ParseSpriteBankTest, RecordCutInsideItsNameIsTruncated) {
  std::vector<std::uint8_t> h = EmptyHeader(1);
  h.insert(h.end(), {20, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 13 bytes, name wants 20
  SpriteBank bank;
  std::string error;
  EXPECT_FALSE(ParseSpriteBank(h, bank, error));
  EXPECT_EQ(error, "sprite header: record 0: truncated");
  h = EmptyHeader(1);
  // The length byte, 8 name bytes and the type use up all 13 bytes, so the header ends where the
  // extents of a type 5 record would start.
  h.insert(h.end(), {8, 'a', 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0});  // type 5 without room for its extents
  EXPECT_FALSE(ParseSpriteBank(h, bank, error));
  EXPECT_EQ(error, "sprite header: record 0 (a): truncated palettes");
}

TEST(ParseSpriteBankTest, EmptyBankOfExactly28BytesIsValid) {
  SpriteBank bank;
  std::string error;
  EXPECT_TRUE(ParseSpriteBank(EmptyHeader(0), bank, error)) << error;
  EXPECT_TRUE(bank.sprites.empty());
}

// An animation of coded frames given as run bytes (index bytes included).
struct CodedAnim {
  int width;
  int height;
  // A positive run r is followed by r index bytes, a negative run -r stands for r transparent
  // pixels and has none. Runs are ints here so that they can be written with their sign; Make
  // narrows -2 to the byte 0xFE.
  std::vector<std::vector<int>> frames;
  std::vector<std::uint16_t> map = {};  // empty: one direction showing each frame once
};

// Make fills both halves so that they agree; tests then alter one of them to provoke a mismatch.
struct AnimUnderTest {
  SpriteAnimRecord record;
  std::vector<std::uint8_t> block;
};

// Lays out a block as the decoder expects it: 16-bit frame map, 32-bit frame offsets, then the
// pixel bytes. One frame {-2} with the default map gives 2 + 4 + 1 = 7 bytes.
AnimUnderTest Make(const CodedAnim& c) {
  AnimUnderTest t;
  t.record.name = "Walk";
  t.record.width = static_cast<std::uint16_t>(c.width);
  t.record.height = static_cast<std::uint16_t>(c.height);
  t.record.directions = 1;
  t.record.unique_frames = static_cast<std::uint16_t>(c.frames.size());
  std::vector<std::uint16_t> map = c.map;
  // The condition looks at c.map, not at the copy being filled, which stops being empty after the
  // first push.
  for (std::size_t i = 0; c.map.empty() && i < c.frames.size(); ++i) map.push_back(static_cast<std::uint16_t>(i));
  // With a single direction the map has one entry per frame, so its length is the frame count.
  t.record.frames = static_cast<std::uint16_t>(map.size());
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint32_t> offsets;
  for (const std::vector<int>& f : c.frames) {
    // Offsets count from the start of the pixel bytes, not from the start of the block.
    offsets.push_back(static_cast<std::uint32_t>(pixels.size()));
    for (int b : f) pixels.push_back(static_cast<std::uint8_t>(b));
  }
  for (std::uint16_t m : map) t.block.insert(t.block.end(), {static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(m >> 8)});
  for (std::uint32_t o : offsets) {
    t.block.insert(t.block.end(), {static_cast<std::uint8_t>(o), static_cast<std::uint8_t>(o >> 8),
                                   static_cast<std::uint8_t>(o >> 16), static_cast<std::uint8_t>(o >> 24)});
  }
  t.block.insert(t.block.end(), pixels.begin(), pixels.end());
  t.record.pixel_bytes = static_cast<std::uint32_t>(pixels.size());
  return t;
}

struct Decoded {
  bool ok = false;
  std::string error;
  // No run has a length of -1, so a value the decoder did not set stands out.
  std::int32_t run_length = -1;
  std::vector<std::uint16_t> frame_map;
  std::vector<std::vector<std::uint8_t>> frames;
};

// Runs the decoder with a callback that accepts each frame and copies its pixels, because a span
// does not own them. no_indices tells the decoder that opaque runs have no index bytes behind
// them.
Decoded Decode(const AnimUnderTest& t, bool no_indices = false) {
  Decoded d;
  d.ok = DecodeSpriteAnim(
      t.record, t.block, no_indices, d.frame_map, d.run_length,
      [&d](int n, std::span<const std::uint8_t> pixels, std::string&) {
        // Unique frames have to arrive in ascending order from 0.
        EXPECT_EQ(n, static_cast<int>(d.frames.size()));
        d.frames.emplace_back(pixels.begin(), pixels.end());
        return true;
      },
      d.error);
  return d;
}

// A row of n opaque pixels of index 7, coded as the runs given.
std::vector<int> Opaque(std::initializer_list<int> runs) {
  std::vector<int> bytes;
  // Opaque({2, 1}) gives 2, 7, 7, 1, 7.
  for (int r : runs) {
    bytes.push_back(r);
    bytes.insert(bytes.end(), static_cast<std::size_t>(r), 7);
  }
  return bytes;
}

// Readable runs are not enough: coding the pixels again must give the same runs. Two neighbouring
// runs of one kind in a row reveal the length at which runs were split, and one length must hold
// for the whole animation. So -4, -6 suggests 4, but ten transparent pixels split at 4 would be
// -4, -4, -2.
TEST(DecodeSpriteAnimTest, AcceptsOnlyWhatTheEngineEncoderRebuilds) {
  struct Case {
    const char* what;
    CodedAnim anim;
    std::string error;  // empty: decodes
    // 127 is reported when no run was split, as in the first case. It also explains the refusal of
    // a single -128, which splitting at 127 would have cut in two.
    std::int32_t run_length = 127;
  };
  const Case cases[] = {
      {"opaque 3 then transparent 2", {5, 1, {{3, 4, 5, 6, -2}}}, ""},
      {"a run past the width", {5, 1, {{3, 4, 5, 6, -3}}},
       "animation Walk: frame 0 row 0: a run of -3 at x 3 does not fit the width 5"},
      {"a zero run", {5, 1, {{0, -5}}}, "animation Walk: frame 0 row 0: a run of 0 at x 0 does not fit the width 5"},
      {"split at 5", {10, 1, {{-5, -5}}}, "", 5},
      {"split at 4 but cut 4 and 6", {10, 1, {{-4, -6}}},
       "animation Walk: frame 0 is not in the run form the engine rebuilds"},
      {"two splits in a frame", {10, 2, {{-5, -5, -4, -4, -2}}},
       "animation Walk: frame 0 splits runs at 5 and at 4 pixels"},
      {"frames split differently", {120, 1, {Opaque({100, 20}), Opaque({90, 30})}},
       "animation Walk: frames split runs at 100 and at 90 pixels"},
      {"uncut run longer than the split", {120, 1, {Opaque({100, 20}), Opaque({120})}},
       "animation Walk: a run of 120 pixels where runs split at 100"},
      {"one run of 128", {128, 1, {{-128}}}, "animation Walk: frame 0 is not in the run form the engine rebuilds"},
      // Two -128 runs would need a run length of 128, which no document may carry.
      {"split at 128", {256, 1, {{-128, -128}}},
       "animation Walk: frame 0 splits runs at 128 pixels, beyond the longest run of 127"},
      {"index bytes missing", {5, 1, {{5, 1, 2}}}, "animation Walk: frame 0 runs past the pixel data"},
      {"rows missing", {2, 3, {{2, 1, 1, -2}}}, "animation Walk: frame 0 runs past the pixel data"},
      {"frame index outside", {2, 1, {{-2}}, {0, 1}}, "animation Walk: frame index 1 outside 1 unique frames"},
      {"a frame that decodes twice", {2, 1, {{-2}}, {0, 0, 0}}, ""},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(Make(c.anim));
    EXPECT_EQ(d.ok, c.error.empty()) << c.what;
    EXPECT_EQ(d.error, c.error) << c.what;
    if (d.ok) {
      EXPECT_EQ(d.run_length, c.run_length) << c.what;
    }
  }
}

TEST(DecodeSpriteAnimTest, HandsOutEachUniqueFrameAsIndexAndAlphaPairs) {
  // Frame 0 is the row (clear, 9, 8) above the row (1, 2, 3). The map plays frame 1 first, yet the
  // callback gets frames in stored order, and gets frame 1 once although the map names it twice.
  AnimUnderTest t = Make({3, 2, {{-1, 2, 9, 8, 3, 1, 2, 3}, {-3, -3}}, {1, 0, 1}});
  const Decoded d = Decode(t);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.frame_map, (std::vector<std::uint16_t>{1, 0, 1}));
  ASSERT_EQ(d.frames.size(), 2u);
  EXPECT_EQ(d.frames[0], testsupport::FramePixels(".\x09\x08\x01\x02\x03"));
  EXPECT_EQ(d.frames[1], std::vector<std::uint8_t>(12, 0));

  // The pick and shadow planes store no index bytes: opaque pixels are (0, 255).
  const Decoded plane = Decode(Make({3, 1, {{2, -1}}}), true);
  ASSERT_TRUE(plane.ok) << plane.error;
  EXPECT_EQ(plane.frames[0], (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 0}));
}

// The block must have exactly the size that the record's counts give; a single spare byte is
// refused.
TEST(DecodeSpriteAnimTest, RefusesBlocksWhoseCountsDoNotFit) {
  AnimUnderTest longer = Make({2, 1, {{-2}}});
  longer.block.push_back(0);
  EXPECT_EQ(Decode(longer).error, "animation Walk: block size 8, expected 7");

  AnimUnderTest empty = Make({2, 1, {{-2}}});
  empty.record.width = 0;
  EXPECT_EQ(Decode(empty).error, "animation Walk: empty frame count, direction count or size");

  // 16-bit sizes alone must not decide the pixel buffer: a 65535 x 65535
  // frame cannot be coded in 2 bytes.
  AnimUnderTest huge = Make({2, 1, {{-2, -2}}});
  // Only the record grows; the block still holds 2 pixel bytes. A buffer sized from width and
  // height, at two bytes a pixel, would take more than 8 GB.
  huge.record.width = 65535;
  huge.record.height = 65535;
  EXPECT_EQ(Decode(huge).error, "animation Walk: frames of 65535 x 65535 pixels cannot fit in 2 pixel bytes");

  // The block size is summed in 64 bits: this one would wrap to 0 in 32.
  AnimUnderTest wrapping = Make({2, 1, {{-2}}});
  wrapping.record.frames = 65535;
  wrapping.record.directions = 255;
  wrapping.record.unique_frames = 65535;
  // The map takes 2 * 65535 * 255 = 33422850 bytes and the offsets 4 * 65535 = 262140, so this
  // value brings the sum to exactly 2^32.
  wrapping.record.pixel_bytes = 0xFFFFFFFFu - (2u * 65535 * 255 + 4u * 65535) + 1;
  EXPECT_EQ(SpriteBlockSize(wrapping.record), std::uint64_t{1} << 32);
  EXPECT_EQ(Decode(wrapping).error, "animation Walk: block size 7, expected 4294967296");
}

// A callback that returns false ends the decoding at once: the second frame is not offered, and
// the message comes through without the "animation Walk: " prefix.
TEST(DecodeSpriteAnimTest, StopsWithTheFrameCallbacksMessage) {
  const AnimUnderTest t = Make({2, 1, {{-2}, {-2}}});
  std::vector<std::uint16_t> map;
  std::int32_t run = 0;
  std::string error;
  int calls = 0;
  EXPECT_FALSE(DecodeSpriteAnim(
      t.record, t.block, false, map, run,
      [&calls](int, std::span<const std::uint8_t>, std::string& e) {
        ++calls;
        e = "disk full";
        return false;
      },
      error));
  EXPECT_EQ(error, "disk full");
  EXPECT_EQ(calls, 1);
}

TEST(DecodeSpriteAnimTest, DecodesWhatTheFixtureWriterCodedAtAnyRunLength) {
  const std::vector<std::uint8_t> frame = testsupport::FramePixels("..abcdefghij....klmn");
  // The rows are "..abcdefgh" and "ij....klmn", and runs end with their row. At 7 the eight
  // letters become 7 + 1, which shows the split. From 8 up nothing is split and the decoder
  // reports 127, so 127 is the one larger length that can be compared.
  for (int run_length : {1, 2, 3, 7, 127}) {  // the longest stretch is 8 pixels
    testsupport::ArchiveAnimFixture anim("Walk", 10, 2, {frame});
    anim.run_length = run_length;
    const testsupport::SpriteArchiveFixture archive = BuildSpriteArchive({{"Gull", 3, {anim}}});
    SpriteBank bank;
    std::string error;
    ASSERT_TRUE(ParseSpriteBank(archive.header, bank, error)) << error;
    const SpriteAnimRecord& record = bank.sprites[0].animations[0];
    // The archive holds one animation, so its block reaches to the end of the data.
    AnimUnderTest t{record, {archive.data.begin() + record.block_offset, archive.data.end()}};
    const Decoded d = Decode(t);
    ASSERT_TRUE(d.ok) << run_length << ": " << d.error;
    EXPECT_EQ(d.run_length, run_length);
    EXPECT_EQ(d.frames[0], frame);
  }
}

}  // namespace
}  // namespace vux::convert
