/*
 * Runs the decoders for terrain grids, height TGAs, RefPack blocks, island files, water animations
 * and scenery names on crafted input and compares success, output and exact error text. Helpers
 * build a valid input and let a case damage it at a chosen stage, before or after the file is
 * assembled. A table of cases then goes through one dispatcher, which gathers the results of
 * differently shaped decoders into a common record. Separate tests compare whole decoded fixtures
 * sample by sample and check that the streams of the test encoder can be read by two decoders.
 */
#include "convert/map_decode.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "base/refpack.h"
#include "content_testsupport/fixture_pack.h"
#include "convert_testsupport/fixture_assets.h"
#include "convert_testsupport/fixture_maps.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::Bytes;
using testsupport::PutLE32;
using Buffer = std::vector<std::uint8_t>;

enum class Decoder { kTerrain, kHeight, kBlock, kBiz, kWater, kAliases };

// Common result record for decoders with different outputs. A decoder fills only the members it
// produces and the rest keep their defaults, so a check must read the member that belongs to its
// decoder.
struct Outcome {
  bool ok = false;
  std::string error;
  Buffer bytes;                        // terrain indices, height samples or the water sheet
  std::vector<std::uint16_t> values;  // block
  std::int32_t width = 0, height = 0;
  std::vector<MapPropAlias> aliases;
};

Outcome Decode(Decoder decoder, const Buffer& input) {
  Outcome out;
  switch (decoder) {
    case Decoder::kTerrain: out.ok = DecodeMapTerrain(input, out.bytes, out.error); break;
    case Decoder::kHeight: out.ok = DecodeMapHeight(input, out.width, out.height, out.bytes, out.error); break;
    case Decoder::kBlock: out.ok = DecodeMapBlock(input, out.values, out.error); break;
    // The island is dropped on return because the biz cases in the table all expect a failure and
    // look only at the message; decoded planes are compared in FixtureIslandFillsBothPlanes.
    case Decoder::kBiz: {
      MapIsland island;
      out.ok = DecodeMapBiz(input, island, out.error);
      break;
    }
    case Decoder::kWater: out.ok = DecodeMapWater(input, out.bytes, out.error); break;
    case Decoder::kAliases: {
      const std::string text(input.begin(), input.end());
      // The list goes in non-empty so that the cases can tell a parser that replaces it from one
      // that appends: the case-sensitivity input holds no matching statement and expects an empty
      // list.
      out.aliases = {{"stale", "entry"}};
      out.ok = ParseMapPropAliases(text, out.aliases, out.error);
      break;
    }
  }
  return out;
}

Buffer Text(std::string_view text) { return Buffer(text.begin(), text.end()); }

Buffer Cat(std::initializer_list<Buffer> parts) {
  Buffer all;
  for (const Buffer& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---------------------------------------------------------------------------
// Terrain grids

Buffer GridWith(std::size_t index, std::uint32_t word) {
  // Every other word is a valid flag, so an error can only come from the replaced one. The index
  // counts words column by column: 130 = 1 * 128 + 2 is column 1, row 2, at byte 520.
  Buffer grid = testsupport::UniformMapGrid(0x20);  // rock
  PutLE32(grid, 4 * index, word);
  return grid;
}

// ---------------------------------------------------------------------------
// Height TGAs

Buffer HeightTga(int width, int height, const std::function<void(Buffer&)>& change = {}) {
  // The change is applied to the finished file, so a case can break one header byte by its offset
  // (t[2] is the image type, t[16] the bits per pixel) and leave the rest valid.
  Buffer tga = testsupport::MapHeightTgaFixture(width, height);
  if (change) change(tga);
  return tga;
}

// ---------------------------------------------------------------------------
// Map RefPack streams, written command by command

const Buffer kHeader = Bytes({0x10, 0xFB, 0x01, 0x00, 0x00});

// Long copies of `count` bytes from `offset` back, in pieces of 5 to 1028.
Buffer Copies(std::size_t count, std::size_t offset) {
  // Each command is four bytes: 0xC0 with bit 16 of the offset less one and the top two bits of
  // the count less five, then the offset's low 16 bits, then the count's low 8 bits. Copies(65520,
  // 1) gives 63 pieces of 1028 and a last one of 756, whose count field 751 = 0x2EF makes it C8 00
  // 00 EF. The count must be 0 or at least 5, as take - 5 wraps below that.
  Buffer out;
  const std::size_t o = offset - 1;
  while (count > 0) {
    std::size_t take = std::min<std::size_t>(count, 1028);
    // A remainder of 1 to 4 cannot be written as a long copy, so this piece gives up five bytes:
    // 1030 is split into 1023 and 7 rather than 1028 and 2.
    if (count - take > 0 && count - take < 5) take -= 5;
    const std::size_t c = take - 5;
    out.insert(out.end(), {static_cast<std::uint8_t>(0xC0 | ((o >> 16) & 1) << 4 | ((c >> 8) & 3) << 2),
                           static_cast<std::uint8_t>(o >> 8), static_cast<std::uint8_t>(o),
                           static_cast<std::uint8_t>(c)});
    count -= take;
  }
  return out;
}

// A header and `commands` producing `produced` bytes, filled up to 65536 by
// copies of the last byte, then `tail` (the end code by default).
Buffer Block(const Buffer& commands, std::size_t produced, const Buffer& tail = Bytes({0xFC})) {
  // The padding offset of 1 needs at least one byte already written, and produced must match what
  // the commands really yield, or the total misses 65536 bytes.
  return Cat({kHeader, commands, Copies(65536 - produced, 1), tail});
}

// 0xE3: a run of 16 literals 1 to 16.
Buffer Literals16() {
  // The low bits of the command count groups of four, less one: (3 + 1) * 4 = 16.
  Buffer run = {0xE3};
  for (int i = 1; i <= 16; ++i) run.push_back(static_cast<std::uint8_t>(i));
  return run;
}

// ---------------------------------------------------------------------------
// ".biz" files

Buffer FixtureBizWith(const std::function<void(std::vector<Buffer>&)>& change_streams,
                      const std::function<void(Buffer&)>& change_file = {}) {
  // The streams are built once and copied for each call, so one case's damage cannot reach the
  // next.
  static const std::vector<Buffer> streams = testsupport::MapBizFixtureStreams();
  std::vector<Buffer> copy = streams;
  // Stream changes come before the file is assembled, so the table is written for the changed
  // streams; appending a byte to s[1] then tests the block decoder and not the range check.
  if (change_streams) change_streams(copy);
  Buffer biz = testsupport::BuildMapBiz(copy);
  // File changes come last and can make the table disagree with the data. With offset 8192 and
  // length 0xFFFFFFFF - 8000, for instance, a 32-bit sum wraps to 191 and would look in range, yet
  // the case expects the entry to be refused.
  if (change_file) change_file(biz);
  return biz;
}

// ---------------------------------------------------------------------------
// Water animations

std::array<Buffer, 15> FullFrames() {
  std::array<Buffer, 15> frames;
  // A byte of 1 to 127 sets that many pixels, so 512 * 127 + 128 * 4 = 65536 fills the four 128 x
  // 128 masks of a frame exactly. One more run or a shorter last one is enough to break a frame.
  Buffer full(512, 127);
  full.insert(full.end(), 128, 4);  // 65024 + 512 pixels
  frames.fill(full);
  return frames;
}

// Frame changes are made before the file is assembled, file changes on the finished bytes. The
// cases patch the 124-byte header as 31 little-endian words: word 0 counts the data bytes, words 1
// to 15 are the frame offsets and words 16 to 30 the lengths. Offset 0xFFFFFFF0 with length 0x20
// wraps to 0x10 in 32 bits, so its case also catches a decoder that adds without widening.
Buffer Water(const std::function<void(std::array<Buffer, 15>&)>& change_frames,
             const std::function<void(Buffer&)>& change_file = {}) {
  std::array<Buffer, 15> frames = FullFrames();
  if (change_frames) change_frames(frames);
  Buffer file = testsupport::BuildWaterAnimation(frames);
  if (change_file) change_file(file);
  return file;
}

// Here h numbers a frame's 65536 pixels row by row, 128 to a row, with the four masks stacked
// below each other. Frame 2, h 129 is row 1, column 1 of that frame: 1 * 1920 + 2 * 128 + 1 = byte
// 2177 of the sheet.
std::uint8_t SheetAt(const Outcome& out, int frame, int h) {
  return out.bytes[static_cast<std::size_t>(h / 128) * 1920 + frame * 128 + h % 128];
}

// ---------------------------------------------------------------------------

struct Case {
  const char* name;
  Decoder decoder;
  Buffer input;
  std::string error;  // empty: the decoding succeeds
  // Runs for failures as well as successes, so a case can inspect what a failed decode left in its
  // outputs. Left empty, it is skipped.
  std::function<void(const Outcome&)> check = {};
};

std::vector<Case> Cases() {
  using D = Decoder;
  std::vector<Case> cases = {
      // Terrain grids.
      {"grid one byte short", D::kTerrain, Buffer(65535), "map grid must contain exactly 128 x 128 words"},
      {"grid one word long", D::kTerrain, Buffer(65540), "map grid must contain exactly 128 x 128 words"},
      {"grid of rock", D::kTerrain, testsupport::UniformMapGrid(0x20), "",
       [](const Outcome& o) { EXPECT_EQ(o.bytes, Buffer(16384, 5)); }},
      {"grid with a zero word", D::kTerrain, GridWith(130, 0), "unrecognized terrain flag 0 at 1,2"},
      {"grid flag is unsigned", D::kTerrain, GridWith(0, 0xFFFFFFFF), "unrecognized terrain flag 4294967295 at 0,0"},
      {"grid's first bad word in column order", D::kTerrain,
       [] {
         // Two bad words tell the scan orders apart. Column by column, word 1 * 128 + 5 = 133
         // comes before word 256 and gives 9 at 1,5; a scan row by row would meet the 7 in row 0
         // first.
         Buffer grid = GridWith(2 * 128 + 0, 7);  // column 2, row 0
         PutLE32(grid, 4 * (1 * 128 + 5), 9);     // column 1, row 5
         return grid;
       }(),
       "unrecognized terrain flag 9 at 1,5"},
      {"grid columns become rows", D::kTerrain, GridWith(130, 0x80000002), "",
       [](const Outcome& o) {
         // Word 130 is column 1, row 2 and must land at output row 2, column 1. The mirrored cell
         // must still hold rock's index 5, so a decoder that copies the words in order fails both
         // checks.
         EXPECT_EQ(o.bytes[2 * 128 + 1], 1);
         EXPECT_EQ(o.bytes[1 * 128 + 2], 5);
       }},

      // Height TGAs.
      {"height 17 bytes", D::kHeight, Buffer(17), "unsupported height TGA layout"},
      {"height true colour", D::kHeight, HeightTga(4, 4, [](Buffer& t) { t[2] = 2; }), "unsupported height TGA layout"},
      {"height without colour map", D::kHeight, HeightTga(4, 4, [](Buffer& t) { t[1] = 0; }),
       "unsupported height TGA layout"},
      {"height 32-bit colour map", D::kHeight, HeightTga(4, 4, [](Buffer& t) { t[7] = 32; }),
       "unsupported height TGA layout"},
      {"height colour map from 1", D::kHeight, HeightTga(4, 4, [](Buffer& t) { t[3] = 1; }),
       "unsupported height TGA layout"},
      {"height 16 bits per pixel", D::kHeight, HeightTga(4, 4, [](Buffer& t) { t[16] = 16; }),
       "unsupported height TGA layout"},
      {"height top to bottom", D::kHeight, HeightTga(4, 4, [](Buffer& t) { t[17] = 0x20; }),
       "unsupported height TGA layout"},
      {"height right to left", D::kHeight, HeightTga(4, 4, [](Buffer& t) { t[17] = 0x10; }),
       "unsupported height TGA layout"},
      {"height 1 x 300", D::kHeight, HeightTga(1, 300), "invalid height TGA"},
      {"height 5000 x 10", D::kHeight, HeightTga(5000, 10), "invalid height TGA"},
      {"height pixels cut short", D::kHeight, HeightTga(4, 4, [](Buffer& t) { t.pop_back(); }), "invalid height TGA"},
      {"height 129 x 257 keeps the colour indices", D::kHeight, HeightTga(129, 257), "",
       [](const Outcome& o) {
         ASSERT_EQ(o.width, 129);
         ASSERT_EQ(o.height, 257);
         ASSERT_EQ(o.bytes.size(), 129u * 257u);
         for (int y : {0, 1, 256}) {
           for (int x : {0, 5, 128}) EXPECT_EQ(o.bytes[y * 129 + x], testsupport::FixtureHeight(x, y)) << x << "," << y;
         }
       }},
      {"height run-length coded", D::kHeight,
       [] {
         testsupport::TgaFixture tga;
         tga.type = 9;
         // 0x81 is a run packet, (0x81 & 0x7F) + 1 = 2 pixels of 7, and 0x01 a raw packet of 2
         // pixels, 8 and 9. The stored bottom row comes out last, hence 8 9 7 7.
         tga.pixels = {0x81, 7, 0x01, 8, 9};  // rows bottom first: 7 7 / 8 9
         return testsupport::BuildTga(tga);
       }(),
       "", [](const Outcome& o) { EXPECT_EQ(o.bytes, Bytes({8, 9, 7, 7})); }},

      // Map RefPack blocks: headers.
      {"block of 4 bytes", D::kBlock, Bytes({0x10, 0xFB, 0x01, 0x00}), "invalid map RefPack header"},
      {"block without 0xFB", D::kBlock, Bytes({0x10, 0xFA, 0x01, 0x00, 0x00, 0xFC}), "invalid map RefPack header"},
      {"block with magic 0x12", D::kBlock, Bytes({0x12, 0xFB, 0x01, 0x00, 0x00, 0xFC}), "invalid map RefPack header"},
      {"block 0x11 header with 5 bytes after it", D::kBlock, Bytes({0x11, 0xFB, 0, 0, 0, 1, 0}),
       "truncated map RefPack header"},
      {"block declaring 0x00FFFF", D::kBlock, Bytes({0x10, 0xFB, 0x00, 0xFF, 0xFF, 0xFC}),
       "map RefPack block must decode to 65536 bytes"},
      {"block 0x11 reads the size after the field", D::kBlock,
       Cat({Bytes({0x11, 0xFB, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF}), Bytes({0xFC})}),
       "map RefPack block must decode to 65536 bytes"},
      {"block 0x11 ignores its first field", D::kBlock,
       Cat({Bytes({0x11, 0xFB, 0xAB, 0xCD, 0xEF, 0x01, 0x00, 0x00}), Literals16(), Copies(65520, 1), Bytes({0xFC})}), ""},

      // Map RefPack blocks: commands.
      {"block of 16 literals and copies", D::kBlock, Block(Literals16(), 16), "",
       [](const Outcome& o) {
         ASSERT_EQ(o.values.size(), 32768u);
         // Values are byte pairs with the low byte first, so literals 1 and 2 become 0x0201, and
         // 15 and 16 become 0x100F. The padding repeats the last literal, 16, up to value 32767.
         EXPECT_EQ(o.values[0], 0x0201);
         EXPECT_EQ(o.values[7], 0x100F);
         EXPECT_EQ(o.values[32767], 0x1010);
       }},
      {"block with a byte after its end", D::kBlock, Block(Literals16(), 16, Bytes({0xFC, 0x00})),
       "invalid RefPack end"},
      {"block short copy repeats one literal", D::kBlock,
       Block(Bytes({0x1D, 0x00, 0x2A}), 11),  // 1 literal, count 10, offset 1
       "",
       [](const Outcome& o) {
         // 0x1D holds the literal count in its low two bits (1) and the copy count less three in
         // the next three (7 + 3 = 10). Offset 1 is shorter than the count, so the copy must read
         // bytes it has just written. The 11 bytes fill values 0 to 4 and the low byte of value 5.
         for (int k = 0; k < 5; ++k) EXPECT_EQ(o.values[k], 0x2A2A) << k;
         EXPECT_EQ(o.values[5] & 0xFF, 0x2A);
       }},
      {"block copy from the very first byte", D::kBlock,
       Block(Bytes({0xE0, 1, 2, 3, 4, 0x00, 0x03}), 7),  // count 3, offset 4
       "", [](const Outcome& o) { EXPECT_EQ(o.values[2], 0x0201); EXPECT_EQ(o.values[3] & 0xFF, 0x03); }},
      {"block copy from before the first byte", D::kBlock, Block(Bytes({0xE0, 1, 2, 3, 4, 0x00, 0x04}), 7),
       "invalid RefPack backreference"},
      {"block medium copy", D::kBlock,
       Block(Bytes({0x80, 0x40 | 0x00, 0x00, 9}), 5),  // 1 literal, count 4, offset 1
       "", [](const Outcome& o) { EXPECT_EQ(o.values[0], 0x0909); }},
      {"block long copy with offset bit 16", D::kBlock, Block(Bytes({0xE0, 1, 2, 3, 4, 0xD0, 0x00, 0x00, 0x00}), 9),
       "invalid RefPack backreference"},  // offset 65537
      {"block commands run out", D::kBlock, kHeader, "missing RefPack end"},
      {"block short copy cut", D::kBlock, Cat({kHeader, Bytes({0x00})}), "truncated RefPack command"},
      {"block medium copy cut", D::kBlock, Cat({kHeader, Bytes({0x80, 0x00})}), "truncated RefPack command"},
      {"block long copy cut", D::kBlock, Cat({kHeader, Bytes({0xC0, 0x00, 0x00})}), "truncated RefPack command"},
      {"block copy's literals cut", D::kBlock, Cat({kHeader, Bytes({0x03, 0x00, 7, 7})}),
       "invalid RefPack backreference"},
      {"block copy past 65536", D::kBlock,
       Cat({kHeader, Literals16(), Copies(65520 - 3, 1), Bytes({0x04, 0x00, 0xFC})}),  // 4 more bytes, room for 3
       "invalid RefPack backreference"},
      {"block copy's literals past 65536", D::kBlock,
       Cat({kHeader, Literals16(), Copies(65520 - 1, 1), Bytes({0x02, 0x00, 7, 7, 0xFC})}),
       "invalid RefPack backreference"},
      {"block literal run cut", D::kBlock, Cat({kHeader, Bytes({0xE0, 1, 2, 3})}), "invalid RefPack literals"},
      {"block literal run past 65536", D::kBlock,
       Cat({kHeader, Literals16(), Copies(65520 - 3, 1), Bytes({0xE0, 1, 2, 3, 4, 0xFC})}),
       "invalid RefPack literals"},
      {"block end with literals", D::kBlock,
       Cat({kHeader, Literals16(), Copies(65520 - 3, 1), Bytes({0xFF, 7, 8, 9})}), "",
       [](const Outcome& o) { EXPECT_EQ(o.values[32767], 0x0908); }},
      {"block end's literals cut", D::kBlock, Cat({kHeader, Literals16(), Copies(65520 - 3, 1), Bytes({0xFF, 7, 8})}),
       "invalid RefPack end"},
      {"block ends short of 65536", D::kBlock, Cat({kHeader, Literals16(), Bytes({0xFC})}), "invalid RefPack end"},
      {"block end's literals past 65536", D::kBlock, Block(Literals16(), 16, Bytes({0xFD, 1})), "invalid RefPack end"},

      // ".biz" files.
      {"biz of 8191 bytes", D::kBiz, Buffer(8191), "truncated BIZ tables"},
      {"biz block offset 8191", D::kBiz,
       FixtureBizWith({}, [](Buffer& b) { testsupport::SetMapBizEntry(b, 1, 8191, 10); }), "invalid BIZ block range"},
      {"biz block offset past the end", D::kBiz,
       FixtureBizWith({}, [](Buffer& b) { testsupport::SetMapBizEntry(b, 5, static_cast<std::uint32_t>(b.size() + 1), 0); }),
       "invalid BIZ block range"},
      {"biz block length past the end", D::kBiz,
       FixtureBizWith({}, [](Buffer& b) { testsupport::SetMapBizEntry(b, 1023, static_cast<std::uint32_t>(b.size() - 4), 5); }),
       "invalid BIZ block range"},
      {"biz range whose 32-bit sum wraps", D::kBiz,
       FixtureBizWith({}, [](Buffer& b) { testsupport::SetMapBizEntry(b, 7, 8192, 0xFFFFFFFF - 8000); }),
       "invalid BIZ block range"},
      {"biz empty block at the end", D::kBiz,
       FixtureBizWith({}, [](Buffer& b) { testsupport::SetMapBizEntry(b, 0, static_cast<std::uint32_t>(b.size()), 0); }),
       "invalid map RefPack header"},
      {"biz bad block reports its message", D::kBiz,
       FixtureBizWith([](std::vector<Buffer>& s) { s[1].push_back(0); }), "invalid RefPack end"},
      {"biz table is checked before any block", D::kBiz,
       FixtureBizWith([](std::vector<Buffer>& s) { s[1] = Bytes({0, 0, 0, 0, 0}); },
                      [](Buffer& b) { testsupport::SetMapBizEntry(b, 1023, 0, 0); }),
       "invalid BIZ block range"},

      // Water animations.
      {"water shorter than its header", D::kWater, Buffer(123), "invalid water animation size"},
      {"water of 124 zero bytes", D::kWater, Buffer(124), "water frame does not fill four masks"},
      {"water counting one byte too many", D::kWater, [] { Buffer b(124); b[0] = 1; return b; }(),
       "invalid water animation size"},
      {"water counting 2^32 - 1 bytes", D::kWater, [] { Buffer b(124); PutLE32(b, 0, 0xFFFFFFFF); return b; }(),
       "invalid water animation size"},
      {"water of full frames", D::kWater, Water({}), "",
       [](const Outcome& o) { EXPECT_EQ(o.bytes, Buffer(1920 * 512, 255)); }},
      {"water frame one run too long", D::kWater, Water([](auto& f) { f[3].push_back(4); }),
       "water frame overflows masks"},
      {"water frame one pixel short", D::kWater, Water([](auto& f) { f[14].back() = 3; }),
       "water frame does not fill four masks"},
      {"water clear runs and zero bytes", D::kWater,
       Water([](auto& f) {
         // A byte b from 0x80 up clears 256 - b pixels and a zero byte does nothing, so these four
         // bytes clear 129 pixels: all of row 0 and the first pixel of row 1.
         f[2] = Bytes({0x80, 0x00, 0xFF, 0x00});  // 128 clear, nothing, 1 clear, nothing
         f[2].insert(f[2].end(), 515, 127);       // 65405 set
         f[2].push_back(2);                       // 65407 set: 65536 in all
       }),
       "",
       [](const Outcome& o) {
         EXPECT_EQ(SheetAt(o, 2, 0), 0);
         EXPECT_EQ(SheetAt(o, 2, 127), 0);
         EXPECT_EQ(SheetAt(o, 2, 128), 0);  // row 1, column 0
         EXPECT_EQ(SheetAt(o, 2, 129), 255);
         EXPECT_EQ(SheetAt(o, 2, 65535), 255);
         // The neighbours on both sides stay set: a row written with the wrong width or start
         // could clear the end of frame 1's row 0 or the start of frame 3's.
         EXPECT_EQ(SheetAt(o, 1, 127), 255);
         EXPECT_EQ(SheetAt(o, 3, 0), 255);
       }},
      {"water frame past the data", D::kWater,
       Water({}, [](Buffer& b) { PutLE32(b, 4 * 16, 0xFFFFFFFF); }), "invalid water frame range"},
      {"water offset past the data", D::kWater,
       Water({}, [](Buffer& b) { PutLE32(b, 4 * 2, 0xFFFFFFF0); PutLE32(b, 4 * 17, 0x20); }),
       "invalid water frame range"},
      {"water range whose 32-bit sum wraps", D::kWater,
       Water({}, [](Buffer& b) { PutLE32(b, 4 * 1, 8); PutLE32(b, 4 * 16, 0xFFFFFFFC); }),
       "invalid water frame range"},

      // Scenery names.
      {"aliases with a count", D::kAliases, Text("Create Scenery Palm 10 20 3 Number 2 Tree1;"), "",
       [](const Outcome& o) {
         ASSERT_EQ(o.aliases.size(), 1u);
         // The semicolon touching the token ends the statement and is not part of the name. The 2
         // after Number is a count, so it is not taken as the name either.
         EXPECT_EQ(o.aliases[0].name, "Tree1");
         EXPECT_EQ(o.aliases[0].scenery, "Palm");
       }},
      {"aliases placed at random", D::kAliases, Text("Create Scenery Palm RANDOM Tree1 ;"), "",
       [](const Outcome& o) { ASSERT_EQ(o.aliases.size(), 1u); EXPECT_EQ(o.aliases[0].name, "Tree1"); }},
      {"aliases without a direction", D::kAliases, Text("Create Scenery Palm -5 20 Tree1;"), "",
       [](const Outcome& o) { ASSERT_EQ(o.aliases.size(), 1u); EXPECT_EQ(o.aliases[0].name, "Tree1"); }},
      {"aliases take the last token", D::kAliases, Text("Create Scenery Palm 1 2 3 A B C;"), "",
       [](const Outcome& o) { ASSERT_EQ(o.aliases.size(), 1u); EXPECT_EQ(o.aliases[0].name, "C"); }},
      {"aliases keep a slash inside a token", D::kAliases,
       Text("/ Create Scenery Hidden 1 2 3 x ;\n// Create Scenery Hidden 1 2 3 y ;\nCreate Scenery Palm 1 2 3 a/b ;"), "",
       [](const Outcome& o) {
         ASSERT_EQ(o.aliases.size(), 1u);
         EXPECT_EQ(o.aliases[0].name, "a/b");
       }},
      {"aliases are case-sensitive", D::kAliases,
       Text("create Scenery Palm 1 2 3 Tree1;\nCreate scenery Palm 1 2 3 Tree2;\nCreate Building Bar 1 2 3 Pub ;"), "",
       [](const Outcome& o) { EXPECT_TRUE(o.aliases.empty()); }},
      {"aliases from the fixture script", D::kAliases, Text(testsupport::WorldScriptFixtureText()), "",
       [](const Outcome& o) {
         ASSERT_EQ(o.aliases.size(), 3u);
         EXPECT_EQ(o.aliases[0].name, "BeachPalm");
         EXPECT_EQ(o.aliases[1].name, "Walkway");
         EXPECT_EQ(o.aliases[1].scenery, "PATH");
         EXPECT_EQ(o.aliases[2].name, "Lookout");
       }},
      {"aliases skip scenery without a name", D::kAliases,
       Text("Create Scenery Palm random ;\nCreate Scenery Rock 1 2 3 Boulder ;\nCreate Scenery Bench 4 5 0 Number 2 ;"),
       "",
       [](const Outcome& o) {
         // Palm's statement ends right after random, and the 2 that ends Bench's is the value of
         // Number, so neither has a name. They are skipped without an error and parsing goes on.
         ASSERT_EQ(o.aliases.size(), 1u);
         EXPECT_EQ(o.aliases[0].name, "Boulder");
         EXPECT_EQ(o.aliases[0].scenery, "Rock");
       }},
      {"aliases without a definition", D::kAliases, Text("Create Scenery ;"), "missing scenery definition"},
      {"aliases ending after Scenery", D::kAliases, Text("Create Scenery"), "missing scenery definition"},
      {"aliases missing a coordinate", D::kAliases, Text("Create Scenery Palm 10"), "missing scenery coordinate"},
      {"aliases missing a direction", D::kAliases, Text("Create Scenery Palm 10 20"), "missing scenery direction"},
      {"aliases missing a count", D::kAliases, Text("Create Scenery Palm random Number"), "missing scenery count"},
      {"aliases unterminated", D::kAliases, Text("Create Scenery Palm 1 2 3 Tree1"), "unterminated Create Scenery"},
      {"aliases keep the statements before a failure", D::kAliases,
       Text("Create Scenery Palm 1 2 3 Tree1 ;\nCreate Scenery Rock 10"), "missing scenery coordinate",
       [](const Outcome& o) { ASSERT_EQ(o.aliases.size(), 1u); EXPECT_EQ(o.aliases[0].name, "Tree1"); }},
  };
  return cases;
}

TEST(MapDecode, EdgeCases) {
  // A failed check does not end the loop: EXPECT goes on, and an ASSERT inside a check returns
  // from that lambda alone. The trace names the case that failed.
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome out = Decode(c.decoder, c.input);
    if (c.error.empty()) {
      EXPECT_TRUE(out.ok) << out.error;
      EXPECT_EQ(out.error, "");
    } else {
      EXPECT_FALSE(out.ok);
      EXPECT_EQ(out.error, c.error);
    }
    if (c.check) c.check(out);
  }
}

TEST(MapDecode, FixtureGridTurnsColumnsIntoRows) {
  Buffer terrain;
  std::string error;
  ASSERT_TRUE(DecodeMapTerrain(testsupport::MapGridFixture(), terrain, error)) << error;
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 128; ++y) ASSERT_EQ(terrain[y * 128 + x], testsupport::FixtureTerrainIndex(x, y)) << x << "," << y;
  }
}

TEST(MapDecode, FixtureWaterSheetPlacesEveryFrame) {
  Buffer sheet;
  std::string error;
  ASSERT_TRUE(DecodeMapWater(testsupport::MapWaterFixture(), sheet, error)) << error;
  ASSERT_EQ(sheet.size(), 1920u * 512u);
  for (int frame = 0; frame < 15; ++frame) {
    // All four masks of a frame are walked as one strip 128 wide and 512 high. The last pixel,
    // frame 14 with h 65535, is x = 14 * 128 + 127 = 1919, y = 511, so the loops cover the sheet
    // completely.
    for (int h = 0; h < 65536; ++h) {
      const int x = frame * 128 + h % 128, y = h / 128;
      ASSERT_EQ(sheet[static_cast<std::size_t>(y) * 1920 + x], testsupport::FixtureWaterSample(x, y)) << x << "," << y;
    }
  }
}

// Expected 8-bit colour of a 5-6-5 value, worked out apart from the decoder. Shifting alone would
// stop at 248, so the top bits fill the low ones: 31 becomes 248 | 7 = 255, and 0x0841 (red 1,
// green 2, blue 1) becomes 8, 8, 8.
std::array<std::uint8_t, 3> Widened(std::uint16_t v) {
  const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
  return {static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
          static_cast<std::uint8_t>(b << 3 | b >> 2)};
}

TEST(MapDecode, FixtureIslandFillsBothPlanes) {
  MapIsland island;
  std::string error;
  ASSERT_TRUE(DecodeMapBiz(testsupport::MapBizFixture(), island, error)) << error;
  // The size checks are fatal because the loops below index both planes without bounds checks.
  ASSERT_EQ(island.color.size(), 4096u * 4096u * 3u);
  ASSERT_EQ(island.depth.size(), 4096u * 4096u);
  for (int y = 0; y < 4096; ++y) {
    for (int x = 0; x < 4096; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * 4096 + x;
      const auto rgb = Widened(testsupport::FixtureBizColor(x, y));
      ASSERT_TRUE(island.color[3 * at] == rgb[0] && island.color[3 * at + 1] == rgb[1] &&
                  island.color[3 * at + 2] == rgb[2])
          << x << "," << y;
      ASSERT_EQ(island.depth[at], testsupport::FixtureBizDepth(x, y)) << x << "," << y;
    }
  }
}

TEST(MapDecode, ColoursWidenByRepeatingTheirTopBits) {
  // A whole valid block is needed since each stream must decode to 65536 bytes; only its first
  // five values are replaced. Stream 0 holds the island's first pixels, so they come out as the
  // first 15 colour bytes.
  Buffer block = testsupport::MapBlockFixture(0, 0);
  const std::uint16_t colours[] = {0xFFFF, 0xF800, 0x07E0, 0x0841, 0x0000};
  for (std::size_t i = 0; i < std::size(colours); ++i) testsupport::PutLE16(block, 2 * i, colours[i]);
  MapIsland island;
  std::string error;
  ASSERT_TRUE(DecodeMapBiz(FixtureBizWith([&](std::vector<Buffer>& s) { s[0] = testsupport::EncodeRefPack(block); }),
                           island, error))
      << error;
  const Buffer expected = {255, 255, 255, 255, 0, 0, 0, 255, 0, 8, 8, 8, 0, 0, 0};
  EXPECT_EQ(Buffer(island.color.begin(), island.color.begin() + 15), expected);
}

// The test encoder must write streams that both RefPack decoders read back.
TEST(MapDecode, FixtureEncoderRoundTrips) {
  // The fixed seed makes the data the same in each run, since the standard defines this
  // generator's output.
  std::mt19937 random(7);
  Buffer noise(65536);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random() >> 24);
  Buffer runs(65536);
  // Stretches of 300 bytes with a pattern of period three, which suits copies at short offsets.
  // The sum passes 255 and wraps in the cast.
  for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<std::uint8_t>((i / 300) * 7 + (i % 3 == 0));
  Buffer far(65536);  // repeats from 40000 bytes back: long codes
  // The 25536 repeated bytes lie 40000 back, beyond the 16384 that a medium copy can reach, so
  // only long copies can shorten them.
  for (std::size_t i = 0; i < far.size(); ++i) far[i] = i < 40000 ? static_cast<std::uint8_t>(random() >> 24) : far[i - 40000];
  Buffer block = testsupport::MapBlockFixture(3, 30);
  for (const Buffer* data : {&noise, &runs, &far, &block}) {
    for (const bool long_header : {false, true}) {
      const Buffer stream = testsupport::EncodeRefPack(*data, long_header);
      std::vector<std::uint16_t> values;
      std::string error;
      ASSERT_TRUE(DecodeMapBlock(stream, values, error)) << error;
      for (std::size_t k = 0; k < values.size(); ++k) ASSERT_EQ(values[k], (*data)[2 * k] | (*data)[2 * k + 1] << 8) << k;
      Buffer reference(65536);
      // Reading the stream with refpack::Decode as well keeps an encoder and a map decoder that
      // share the same mistake from passing.
      EXPECT_EQ(refpack::Decode(stream.data(), stream.size(), reference.data(), reference.size()), 65536);
      EXPECT_EQ(reference, *data);
    }
  }
  // The 40000 random bytes hardly compress, so staying under 45000 means the other 25536 were
  // written as copies rather than literals.
  EXPECT_LT(testsupport::EncodeRefPack(far).size(), 45000u);
  EXPECT_LT(testsupport::MapBizFixture().size(), 512u * 1024u);
}

}  // namespace
}  // namespace vux::convert
