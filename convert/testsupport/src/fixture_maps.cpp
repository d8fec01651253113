/*
 * Generates map files from formulas, so a test can work out the expected value at any position.
 * Colour and depth blocks are compressed by a small RefPack encoder and joined behind an index;
 * water frames are run-length coded behind an index of their own. The terrain grid and the height
 * image are written uncompressed by this code, and AddMapFixtures places the lot in an
 * installation.
 */
#include "convert_testsupport/fixture_maps.h"

#include <algorithm>
#include <stdexcept>

#include "content_testsupport/fixture_pack.h"
#include "convert_testsupport/fixture_assets.h"
#include "testsupport/temp_dir.h"

namespace vux::testsupport {

namespace {

// MapGridFixture indexes this with FixtureTerrainIndex, whose results therefore have to stay
// within 0 to 6.
constexpr std::uint32_t kTerrainWords[7] = {0x80000001u, 0x80000002u, 0x40000004u, 0x20000008u,
                                            0x00000100u, 0x00000020u, 0x00000080u};

// RefPack code limits: the largest count and offset of each copy code.
constexpr std::size_t kShortCount = 10, kShortOffset = 1024;
// The limits follow from the field widths: 6 bits hold a count less 4, so 63 + 4 = 67, and 14 bits
// hold an offset less 1.
constexpr std::size_t kMediumCount = 67, kMediumOffset = 16384;
constexpr std::size_t kLongCount = 1028, kLongOffset = 131072;
constexpr std::size_t kHashSize = 1 << 16;

// A greedy encoder: at each position it takes the best match found or leaves one literal pending.
// Positions from `pending_` up to the current one are literals not yet written; each copy code
// carries at most 3 of them, and longer runs get codes of their own. Encode moves the output out,
// so a writer serves for one call.
class RefPackWriter {
 public:
  RefPackWriter(std::span<const std::uint8_t> data, bool long_header) : data_(data) {
    // The header stores the length in three bytes, high byte first.
    if (data.size() > 0xFFFFFF) throw std::invalid_argument("RefPack data longer than 0xFFFFFF bytes");
    out_ = {static_cast<std::uint8_t>(long_header ? 0x11 : 0x10), 0xFB};
    if (long_header) out_.insert(out_.end(), {0, 0, 0});
    const std::size_t n = data.size();
    out_.insert(out_.end(), {static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                             static_cast<std::uint8_t>(n)});
  }

  std::vector<std::uint8_t> Encode() {
    // The tables are shared by all writers of a thread, so positions left from an earlier block
    // must be wiped before they are used.
    head_.assign(kHashSize, SIZE_MAX);
    chain_.assign(data_.size(), SIZE_MAX);
    std::size_t at = 0;
    while (at < data_.size()) {
      std::size_t length = 0, offset = 0;
      FindMatch(at, length, offset);
      const std::size_t step = length == 0 ? 1 : length;
      if (length > 0) EmitCopy(at, length, offset);
      // Positions inside a copy are entered too, so a later match may start in the middle of it.
      // They are entered after the search, so a position never finds itself.
      for (std::size_t end = at + step; at < end; ++at) Insert(at);
    }
    EmitEnd(data_.size());
    return std::move(out_);
  }

 private:
  std::size_t Hash(std::size_t at) const {
    return ((data_[at] * 2654435761u) ^ (data_[at + 1] * 40503u) ^ data_[at + 2] << 7) % kHashSize;
  }

  void Insert(std::size_t at) {
    // The hash reads three bytes, so the last two positions have none.
    if (data_.size() - at < 3) return;
    const std::size_t slot = Hash(at);
    chain_[at] = head_[slot];
    head_[slot] = at;
  }

  // The longest match that one of the copy codes can carry, among the last
  // few earlier positions of the same hash and the places where a map block
  // repeats itself: one byte, one pixel and one 128-pixel row back.
  void FindMatch(std::size_t at, std::size_t& length, std::size_t& offset) const {
    if (data_.size() - at < 3) return;
    // A match as long as a copy code carries (or the data's end allows)
    // cannot be bettered: the search stops there.
    const std::size_t longest = std::min(kLongCount, data_.size() - at);
    for (const std::size_t distance : {std::size_t{1}, std::size_t{2}, std::size_t{256}}) {
      if (distance <= at && length < longest) Consider(at, at - distance, length, offset);
    }
    std::size_t candidate = head_[Hash(at)];
    // Positions along a chain only get older, so the first one beyond the longest offset ends the
    // search.
    for (int tries = 0; tries < 16 && length < longest && candidate != SIZE_MAX && at - candidate <= kLongOffset;
         ++tries) {
      Consider(at, candidate, length, offset);
      candidate = chain_[candidate];
    }
  }

  void Consider(std::size_t at, std::size_t candidate, std::size_t& length, std::size_t& offset) const {
    const std::size_t limit = std::min(kLongCount, data_.size() - at);
    std::size_t n = 0;
    while (n < limit && data_[candidate + n] == data_[at + n]) ++n;
    const std::size_t distance = at - candidate;
    // The minimum is the smallest count the cheapest code for that distance can hold. EmitCopy
    // relies on it: its length - 4 and length - 5 cannot go below zero.
    const std::size_t least = distance <= kShortOffset ? 3 : distance <= kMediumOffset ? 4 : 5;
    if (n >= least && n > length) {
      length = n;
      offset = distance;
    }
  }

  // Literal runs of multiples of 4 until at most 3 literals wait before `to`.
  void FlushLiterals(std::size_t to) {
    while (to - pending_ > 3) {
      // Runs of 4 to 112 give codes 0xE0 to 0xFB, just below the end codes. With 119 waiting, a
      // run of 112 and one of 4 leave 3.
      const std::size_t run = std::min<std::size_t>(112, (to - pending_) & ~std::size_t{3});
      out_.push_back(static_cast<std::uint8_t>(0xE0 | (run / 4 - 1)));
      out_.insert(out_.end(), data_.begin() + pending_, data_.begin() + pending_ + run);
      pending_ += run;
    }
  }

  void EmitCopy(std::size_t at, std::size_t length, std::size_t offset) {
    FlushLiterals(at);
    const std::size_t literals = at - pending_;
    const std::size_t o = offset - 1;
    if (length <= kShortCount && offset <= kShortOffset) {
      // Two offset bits, three count bits and two literal bits share the first byte. Length 5,
      // offset 300 and 2 literals give o = 299 (0x12B), so the bytes are 0x2A and 0x2B.
      out_.push_back(static_cast<std::uint8_t>(((o >> 3) & 0x60) | ((length - 3) << 2) | literals));
      out_.push_back(static_cast<std::uint8_t>(o));
    } else if (length <= kMediumCount && offset <= kMediumOffset) {
      // Length 20, offset 2000 and 1 literal give o = 1999 (0x7CF) and the bytes 0x90, 0x47 and
      // 0xCF.
      out_.push_back(static_cast<std::uint8_t>(0x80 | (length - 4)));
      out_.push_back(static_cast<std::uint8_t>(literals << 6 | o >> 8));
      out_.push_back(static_cast<std::uint8_t>(o));
    } else {
      const std::size_t c = length - 5;
      // The 17th offset bit and the top two count bits go into the first byte. Length 1028 at
      // offset 256 without literals gives 0xCC, 0x00, 0xFF and 0xFF.
      out_.push_back(static_cast<std::uint8_t>(0xC0 | ((o >> 16) & 1) << 4 | ((c >> 8) & 3) << 2 | literals));
      out_.push_back(static_cast<std::uint8_t>(o >> 8));
      out_.push_back(static_cast<std::uint8_t>(o));
      out_.push_back(static_cast<std::uint8_t>(c));
    }
    // The pending literals follow their code and belong in front of the copied bytes.
    out_.insert(out_.end(), data_.begin() + pending_, data_.begin() + at);
    pending_ = at + length;
  }

  void EmitEnd(std::size_t end) {
    FlushLiterals(end);
    // The end code is written even with no literals left, so empty data encodes as the header and
    // 0xFC.
    out_.push_back(static_cast<std::uint8_t>(0xFC | (end - pending_)));
    out_.insert(out_.end(), data_.begin() + pending_, data_.begin() + end);
  }

  std::span<const std::uint8_t> data_;
  std::vector<std::uint8_t> out_;
  // Kept between calls: a fresh half-megabyte table per block cost more than
  // the encoding itself (the sanitizer maps and unmaps each one).
  static thread_local std::vector<std::size_t> head_;   // per hash: the latest position
  static thread_local std::vector<std::size_t> chain_;  // per position: the one before with the same hash
  std::size_t pending_ = 0;         // first byte not yet written
};

thread_local std::vector<std::size_t> RefPackWriter::head_;
thread_local std::vector<std::size_t> RefPackWriter::chain_;

}  // namespace

std::vector<std::uint8_t> EncodeRefPack(std::span<const std::uint8_t> data, bool long_header) {
  return RefPackWriter(data, long_header).Encode();
}

// ---------------------------------------------------------------------------

std::vector<std::uint8_t> UniformMapGrid(std::uint32_t word) {
  std::vector<std::uint8_t> grid(65536);
  for (std::size_t i = 0; i < 16384; ++i) PutLE32(grid, 4 * i, word);
  return grid;
}

std::vector<std::uint8_t> MapGridFixture() {
  std::vector<std::uint8_t> grid(65536);
  for (int x = 0; x < 128; ++x) {
    // The grid runs column by column: x = 1, y = 2 is word 130, at byte 520.
    for (int y = 0; y < 128; ++y) PutLE32(grid, 4 * (x * 128 + y), kTerrainWords[FixtureTerrainIndex(x, y)]);
  }
  return grid;
}

std::vector<std::uint8_t> MapHeightTgaFixture(int width, int height) {
  TgaFixture tga;
  tga.width = width;
  tga.height = height;
  tga.map_length = 256;
  tga.pixels.clear();
  // Rows are added from the last to the first, the bottom-up order common in TGA images.
  for (int row = height - 1; row >= 0; --row) {
    for (int x = 0; x < width; ++x) tga.pixels.push_back(FixtureHeight(x, row));
  }
  return BuildTga(tga);
}

// ---------------------------------------------------------------------------

// Red by block row, green by block column, blue repeating every 32 pixels of
// a row; depths by block, quarter row and half column. Every block differs,
// and each compresses to a few hundred bytes.
std::uint16_t FixtureBizColor(int x, int y) {
  // Five bits, six bits and five bits. For x = 300, y = 200 this is 1 << 11 | 5 << 5 | 12 = 2220.
  return static_cast<std::uint16_t>((y / 128) << 11 | (2 * (x / 128) + 1) << 5 | x % 32);
}

std::uint16_t FixtureBizDepth(int x, int y) {
  // Eight values per block. For x = 300, y = 200 the block is 1 * 32 + 2 = 34, the quarter row 2
  // and the half column 0, giving 274.
  return static_cast<std::uint16_t>((y / 128 * 32 + x / 128) * 8 + (y % 128) / 32 + (x % 128 >= 64 ? 4 : 0));
}

std::vector<std::uint8_t> MapBlockFixture(int r, int c) {
  std::vector<std::uint8_t> block(65536);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // Colours fill the first 32768 bytes and depths the second half, both row by row.
      PutLE16(block, 2 * (y * 128 + x), FixtureBizColor(c * 128 + x, r * 128 + y));
      PutLE16(block, 32768 + 2 * (y * 128 + x), FixtureBizDepth(c * 128 + x, r * 128 + y));
    }
  }
  return block;
}

std::vector<std::uint8_t> BuildMapBiz(const std::vector<std::vector<std::uint8_t>>& streams) {
  if (streams.size() != 1024) throw std::invalid_argument("a .biz file holds 1024 blocks");
  std::vector<std::uint8_t> biz(8192);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // The entry is written before the stream is appended, while the size is still the stream's
    // offset; the first one is 8192, right behind the index.
    SetMapBizEntry(biz, static_cast<int>(i), static_cast<std::uint32_t>(biz.size()),
                   static_cast<std::uint32_t>(streams[i].size()));
    biz.insert(biz.end(), streams[i].begin(), streams[i].end());
  }
  return biz;
}

std::vector<std::vector<std::uint8_t>> MapBizFixtureStreams() {
  std::vector<std::vector<std::uint8_t>> streams;
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) streams.push_back(EncodeRefPack(MapBlockFixture(r, c)));
  }
  return streams;
}

const std::vector<std::uint8_t>& MapBizFixture() {
  // Encoding 1024 blocks of 64 KiB is costly, so the result is built once and shared by reference.
  static const std::vector<std::uint8_t> biz = BuildMapBiz(MapBizFixtureStreams());
  return biz;
}

void SetMapBizEntry(std::vector<std::uint8_t>& biz, int index, std::uint32_t offset, std::uint32_t length) {
  // The index holds 1024 offsets followed by 1024 lengths. Only the entry changes, never the block
  // data.
  PutLE32(biz, 4 * static_cast<std::size_t>(index), offset);
  PutLE32(biz, 4096 + 4 * static_cast<std::size_t>(index), length);
}

// ---------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeWaterFrame(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> code;
  for (std::size_t at = 0; at < pixels.size();) {
    const bool set = pixels[at] != 0;
    std::size_t run = 1;
    while (run < 127 && at + run < pixels.size() && (pixels[at + run] != 0) == set) ++run;
    // Set runs are written as 1 to 127 and clear runs as 256 less their length, a negative signed
    // byte. 3 set and then 200 clear samples give 3, 129 and 183. Runs carry on across row ends.
    code.push_back(static_cast<std::uint8_t>(set ? run : 256 - run));
    at += run;
  }
  return code;
}

std::vector<std::uint8_t> BuildWaterAnimation(const std::array<std::vector<std::uint8_t>, 15>& frames) {
  // 31 words: the total size, 15 offsets and 15 lengths. Offsets count from the end of this
  // header, so the first is 0.
  std::vector<std::uint8_t> file(124);
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    PutLE32(file, 4 * (i + 1), offset);
    PutLE32(file, 4 * (i + 16), static_cast<std::uint32_t>(frames[i].size()));
    file.insert(file.end(), frames[i].begin(), frames[i].end());
    offset += static_cast<std::uint32_t>(frames[i].size());
  }
  PutLE32(file, 0, offset);
  return file;
}

std::vector<std::uint8_t> MapWaterFixture() {
  std::array<std::vector<std::uint8_t>, 15> frames;
  std::vector<std::uint8_t> pixels(65536);
  for (int i = 0; i < 15; ++i) {
    // The frames are 128 wide and 512 high, and lie side by side in the sample function's x
    // direction.
    for (int h = 0; h < 65536; ++h) pixels[h] = FixtureWaterSample(i * 128 + h % 128, h / 128);
    frames[i] = EncodeWaterFrame(pixels);
  }
  return BuildWaterAnimation(frames);
}

// ---------------------------------------------------------------------------

std::string WorldScriptFixtureText() {
  // Covers a number and a name, a random place, a commented-out line, a negative coordinate, and a
  // semicolon with no space before it.
  return "/ Scenario 1: the island's named scenery\r\n"
         "State STATE_WORLD_STARTUP\r\n"
         "\tOnEntry\r\n"
         "\t\tCreate Scenery PALM 10 20 3 Number 2 BeachPalm ;\r\n"
         "\t\tCreate Scenery PATH random Walkway ;\r\n"
         "//\t\tCreate Scenery PATH 1 1 0 Hidden ;\r\n"
         "\t\tCreate Scenery PALM -5 20 Lookout;\r\n"
         "\t\tCreate Building bar 40 40 1 ;\r\n"
         "\tEnd\r\n"
         "End\r\n";
}

void AddMapFixtures(FixtureInstall& install) {
  install.Set(kFixtureMapBizPath, MapBizFixture());
  install.Set(kFixtureMapGridPath, MapGridFixture());
  install.Set(kFixtureMapHeightPath, MapHeightTgaFixture(129, 257));
  install.Set(kFixtureMapWaterPath, MapWaterFixture());
  install.Set(kFixtureWorldScriptPath, Complemented(WorldScriptFixtureText()));
}

}  // namespace vux::testsupport
