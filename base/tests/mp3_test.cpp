#include "base/mp3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "testsupport/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vux::mp3::Mp3Info;

// One frame: header bytes, then filler up to its length (filler of 0x00 never
// looks like a sync word).
struct Frame {
  std::uint8_t b1 = 0xFB;  // MPEG-1, Layer III, no CRC
  std::uint8_t b2 = 0x90;  // 128 kbit/s, 44.1 kHz, no padding
  std::uint8_t b3 = 0x00;  // stereo
  std::size_t length = 417;
};

void Append(Bytes& out, const Frame& f, std::size_t count = 1) {
  for (std::size_t i = 0; i < count; ++i) {
    out.insert(out.end(), {0xFF, f.b1, f.b2, f.b3});
    out.insert(out.end(), f.length - 4, 0);
  }
}

Mp3Info ScanInChunks(const Bytes& data, std::size_t chunk) {
  Mp3Info info;
  vux::mp3::Init(info);
  for (std::size_t at = 0; at < data.size(); at += chunk)
    vux::mp3::ParseFrames(info, data.data() + at, std::min(chunk, data.size() - at));
  vux::mp3::Finish(info);
  return info;
}

TEST(Mp3, ThousandFramesAt128k) {
  Bytes data;
  Append(data, Frame{}, 1000);
  const Mp3Info info = ScanInChunks(data, 4096);
  EXPECT_TRUE(info.valid);
  EXPECT_TRUE(vux::mp3::IsValidLayer3(info));
  EXPECT_EQ(info.frames, 1000);
  EXPECT_EQ(info.frameBytes, 417000);
  EXPECT_EQ(info.junkBytes, 0);
  EXPECT_EQ(info.lengthMs, 1152 * 1000 / 44);
  EXPECT_EQ(info.bitrate, 128);
  EXPECT_EQ(info.bitrateSum, 128);
  EXPECT_EQ(info.sampleRate, 44100);
  EXPECT_EQ(info.version, 1);
  EXPECT_EQ(info.notMono, 1);
  EXPECT_EQ(info.layer, 1);
}

// Headers and frames that cross chunk ends give the counts of one pass.
TEST(Mp3, ChunkBoundariesDoNotChangeTheResult) {
  Bytes data{0x12, 0xFF, 0x00};  // junk, including a lone 0xFF
  Append(data, Frame{});
  Append(data, Frame{0xFB, 0x92, 0xC0, 418});   // padded, mono
  Append(data, Frame{0xFB, 0x94, 0x00, 384});   // 48 kHz: another rate, so all junk
  Append(data, Frame{0xFB, 0xA0, 0x00, 522});   // 160 kbit/s
  data.insert(data.end(), {0xFF, 0xFB});        // a header cut off by the end of the file

  Mp3Info whole;
  vux::mp3::Init(whole);
  vux::mp3::ParseFrames(whole, data.data(), data.size());
  vux::mp3::Finish(whole);
  ASSERT_EQ(whole.frames, 3);
  for (const std::size_t chunk : {1u, 2u, 3u, 5u, 417u, 4096u}) {
    char text[128] = "";
    EXPECT_TRUE(vux::mp3::Equal(ScanInChunks(data, chunk), whole, text, sizeof text)) << chunk << ": " << text;
  }
}

TEST(Mp3, BitRatesAndLayers) {
  Bytes mixed;
  for (int i = 0; i < 5; ++i) {
    Append(mixed, Frame{});
    Append(mixed, Frame{0xFB, 0xA0, 0x00, 522});
  }
  Mp3Info info = ScanInChunks(mixed, 4096);
  EXPECT_EQ(info.bitrate, 0);
  EXPECT_EQ(info.bitrateSum, 144);
  EXPECT_TRUE(info.valid);

  // Layer II is scanned with the Layer III lengths.
  Bytes layer2;
  Append(layer2, Frame{0xFD, 0x90, 0x00, 417}, 10);
  info = ScanInChunks(layer2, 4096);
  EXPECT_EQ(info.layer, 2);
  EXPECT_EQ(info.frames, 10);
  EXPECT_TRUE(info.valid);
  EXPECT_FALSE(vux::mp3::IsValidLayer3(info));

  // MPEG-2, 64 kbit/s at 24 kHz, mono: 72000 * 64 / 24000 = 192 bytes, 576 samples.
  Bytes mpeg2;
  Append(mpeg2, Frame{0xF3, 0x84, 0xC0, 192}, 100);
  info = ScanInChunks(mpeg2, 4096);
  EXPECT_EQ(info.version, 2);
  EXPECT_EQ(info.sampleRate, 24000);
  EXPECT_EQ(info.notMono, 0);
  EXPECT_EQ(info.frames, 100);
  EXPECT_EQ(info.lengthMs, 576 * 100 / 24);
}

// 1152 x frames passes 2^31 after about 13.5 hours of 44.1 kHz audio.
TEST(Mp3, LongFilesDoNotOverflow) {
  Mp3Info info;
  vux::mp3::Init(info);
  info.frames = 3000000;
  info.frameBytes = 417LL * 3000000;
  info.bitrateSum = 128LL * 3000000;
  info.sampleRate = 44100;
  info.version = 1;
  vux::mp3::Finish(info);
  EXPECT_TRUE(info.valid);
  EXPECT_EQ(info.lengthMs, 1152LL * 3000000 / 44);
  EXPECT_EQ(info.bitrateSum, 128);
}

TEST(Mp3, JunkAndInvalidHeaders) {
  // An ID3v2 tag in front is scanned as junk; more junk than frames: not valid.
  Bytes tagged{'I', 'D', '3', 3, 0, 0, 0, 0, 0x10, 0};
  tagged.insert(tagged.end(), 3000, 0x20);
  Append(tagged, Frame{}, 2);
  Mp3Info info = ScanInChunks(tagged, 4096);
  EXPECT_EQ(info.frames, 2);
  EXPECT_EQ(info.junkBytes, 3010);
  EXPECT_FALSE(info.valid);

  // Free-format (bit-rate index 0), bad bit rate (15) and reserved sample rate
  // are not headers; a frame at another sample rate counts as junk.
  Bytes data;
  Append(data, Frame{});
  data.insert(data.end(), {0xFF, 0xFB, 0x00, 0x00, 0xFF, 0xFB, 0xF0, 0x00, 0xFF, 0xFB, 0x9C, 0x00});
  data.insert(data.end(), {0xFF, 0xFB, 0x94, 0x00});  // 48 kHz
  info = ScanInChunks(data, 4096);
  EXPECT_EQ(info.frames, 1);
  EXPECT_EQ(info.junkBytes, 16 - 3);
  EXPECT_EQ(info.carryLen, 3);

  Mp3Info empty = ScanInChunks({}, 4096);
  EXPECT_FALSE(empty.valid);
  EXPECT_EQ(empty.layer, -1);
}

TEST(Mp3, EqualNamesTheFirstDifference) {
  Mp3Info a, b;
  vux::mp3::Init(a);
  vux::mp3::Init(b);
  char text[64] = "untouched";
  EXPECT_TRUE(vux::mp3::Equal(a, b, text, sizeof text));
  EXPECT_STREQ(text, "untouched");
  b.frames = 4;
  b.junkBytes = 9;
  EXPECT_FALSE(vux::mp3::Equal(a, b, text, sizeof text));
  EXPECT_STREQ(text, "frames: 0 vs 4");
  b = a;
  a.carryLen = b.carryLen = 2;
  a.carry[1] = 7;
  EXPECT_FALSE(vux::mp3::Equal(a, b, text, sizeof text));
  EXPECT_STREQ(text, "carry: 7 vs 0");
  EXPECT_FALSE(vux::mp3::Equal(a, b, nullptr, 0));
}

TEST(Mp3, ScanFileReadsInChunks) {
  vux::testsupport::TempDir dir;
  Bytes data;
  Append(data, Frame{}, 30);
  dir.Write("music/song.mp3", data);

  Mp3Info scanned;
  vux::mp3::Init(scanned);
  ASSERT_TRUE(vux::mp3::ScanFile(scanned, (dir.path() / "music").string(), "song.mp3"));
  char text[128] = "";
  EXPECT_TRUE(vux::mp3::Equal(scanned, ScanInChunks(data, 4096), text, sizeof text)) << text;
  EXPECT_EQ(scanned.frames, 30);

  Mp3Info missing;
  vux::mp3::Init(missing);
  missing.frames = 12;
  EXPECT_FALSE(vux::mp3::ScanFile(missing, dir.path().string(), "none.mp3"));
  EXPECT_EQ(missing.frames, 12);
}

Bytes Tag(const char* title, const char* artist) {
  Bytes block(128, 0);
  std::memcpy(block.data(), "TAG", 3);
  std::memcpy(block.data() + 3, title, std::min<std::size_t>(30, std::strlen(title)));
  std::memcpy(block.data() + 33, artist, std::min<std::size_t>(30, std::strlen(artist)));
  return block;
}

TEST(Id3, ParseTag) {
  vux::id3::Id3v1Text text;
  const Bytes spaces = Tag("   ", "Band");
  ASSERT_TRUE(vux::id3::ParseTag(spaces.data(), text));
  EXPECT_STREQ(text.title, "   ");
  EXPECT_STREQ(text.artist, "Band");

  // A full 30-byte title without NUL, running straight into the artist field.
  const Bytes full = Tag("abcdefghijklmnopqrstuvwxyz0123", "\xE9t\xE9");
  ASSERT_TRUE(vux::id3::ParseTag(full.data(), text));
  EXPECT_STREQ(text.title, "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_STREQ(text.artist, "\xE9t\xE9");

  Bytes no_tag = spaces;
  no_tag[2] = 'X';
  std::strcpy(text.title, "old");
  EXPECT_FALSE(vux::id3::ParseTag(no_tag.data(), text));
  EXPECT_STREQ(text.title, "");
}

TEST(Id3, ReadTagFromTheFileEnd) {
  vux::testsupport::TempDir dir;
  Bytes song;
  Append(song, Frame{}, 3);
  const Bytes tag = Tag("Sun", "Sea");
  song.insert(song.end(), tag.begin(), tag.end());
  dir.Write("song.mp3", song);
  dir.Write("short.mp3", Bytes(tag.begin(), tag.end() - 1));
  dir.Write("plain.mp3", Bytes(200, 0));

  const std::string directory = dir.path().string() + "/";
  vux::id3::Id3v1Text text;
  ASSERT_TRUE(vux::id3::ReadTag(directory, "song.mp3", text));
  EXPECT_STREQ(text.title, "Sun");
  EXPECT_STREQ(text.artist, "Sea");
  EXPECT_FALSE(vux::id3::ReadTag(directory, "short.mp3", text));
  EXPECT_FALSE(vux::id3::ReadTag(directory, "plain.mp3", text));
  EXPECT_FALSE(vux::id3::ReadTag(directory, "missing.mp3", text));
}

}  // namespace
