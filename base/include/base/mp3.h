#pragma once
// MP3 facts for the music list without decoding: a scan of the MPEG audio
// frame headers (frames, length, bit rate, sample rate, channel mode) and the
// ID3v1 tag at the end of the file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vux::mp3 {

struct Mp3Info {
  std::int32_t bitrate;     // kbit/s of the first frame; 0 once a later frame differs
  std::int32_t sampleRate;  // Hz, of the first frame
  std::int32_t notMono;     // 1 when the first frame is not mono
  std::int32_t lengthMs;    // set by Finish
  // Counters are 64-bit so that files beyond 2 GiB cannot overflow them.
  std::int64_t frames;
  std::int32_t version;     // 1 MPEG-1, 2 MPEG-2
  std::int64_t bitrateSum;  // sum during the scan, average after Finish
  std::int32_t layer;       // header layer bits of the first frame: 1 III, 2 II, 3 I; -1 before any
  std::int32_t skip;        // bytes at the start of the next chunk that belong to the last frame
  std::uint8_t carry[4];    // unread tail of the previous chunk
  std::int32_t carryLen;
  std::int64_t frameBytes;
  std::int64_t junkBytes;   // bytes passed over while looking for a header
  bool valid;
};

// All fields 0, layer -1. Call before a scan.
void Init(Mp3Info& info);
// Scans directory + "/" + name in chunks of 4096 bytes and finishes; false
// (record untouched) only when the file cannot be opened.
bool ScanFile(Mp3Info& info, const std::string& directory, const std::string& name);
// One chunk of the scan; headers and frames may cross chunk ends.
void ParseFrames(Mp3Info& info, const std::uint8_t* chunk, std::size_t length);
// Sets valid, lengthMs and the average bit rate.
void Finish(Mp3Info& info);
// valid and Layer III.
bool IsValidLayer3(const Mp3Info& info);
// Field by field; at the first difference writes "<field>: <a> vs <b>" into
// `text` (when `size` is non-zero) and returns false.
bool Equal(const Mp3Info& a, const Mp3Info& b, char* text, std::size_t size);

}  // namespace vux::mp3

namespace vux::id3 {

// Bytes as stored in the tag: no code-page conversion, no trimming.
struct Id3v1Text {
  char title[31];
  char artist[31];
};

// The ID3v1 tag of directory + name (joined as they are: the directory text
// carries its own separator). False when the file cannot be opened, is shorter
// than 128 bytes or has no "TAG".
bool ReadTag(const std::string& directory, const std::string& name, Id3v1Text& out);
// The same on a 128-byte block in memory; `out` is cleared first.
bool ParseTag(const std::uint8_t* block, Id3v1Text& out);

}  // namespace vux::id3
