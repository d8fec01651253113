// MPEG audio frame-header scan and ID3v1 tag reading for the music list.
#include "base/mp3.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "base/os.h"

namespace vux::mp3 {
namespace {

// Also sizes the stack buffer in ParseFrames, so chunks from ScanFile never need the heap there.
constexpr std::size_t kChunkBytes = 4096;

constexpr std::int32_t kSampleRates[2][4] = {
    {22050, 24000, 16000, 0},  // MPEG-2
    {44100, 48000, 32000, 0},  // MPEG-1
};
// In kbit/s. The zeros at both ends yield a length of 0 or 1, which ReadHeader refuses as too
// short.
constexpr std::int32_t kBitrates[2][16] = {
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
};

// The mpeg1 flag doubles as the row index into both tables; length is in bytes and includes the
// header.
struct Header {
  std::int32_t mpeg1;
  std::int32_t sample_rate;
  std::int32_t bitrate;
  std::int32_t length;
};

// The frame header at p (4 bytes), or false when these bytes are none.
bool ReadHeader(const std::uint8_t* p, Header& h) {
  // Eleven set bits mark the start of a frame.
  if (p[0] != 0xFF || p[1] < 0xE0) return false;
  h.mpeg1 = (p[1] & 0x08) != 0 ? 1 : 0;
  h.sample_rate = kSampleRates[h.mpeg1][(p[2] >> 2) & 3];
  if (h.sample_rate == 0) return false;
  h.bitrate = kBitrates[h.mpeg1][p[2] >> 4];
  // At 128 kbit/s and 44100 Hz this is 18432000 / 44100 = 417, or 418 with the padding bit.
  h.length = (h.mpeg1 ? 144000 : 72000) * h.bitrate / h.sample_rate + ((p[2] >> 1) & 1);
  return h.length >= 2 && h.length <= 2048;
}

}  // namespace

// Run this before the first chunk, because ParseFrames adds to whatever counts it finds. A layer
// of -1 means no frame was seen yet.
void Init(Mp3Info& info) {
  info = Mp3Info{};
  info.layer = -1;
}

bool ScanFile(Mp3Info& info, const std::string& directory, const std::string& name) {
  std::string error;
  std::FILE* file = vux::os::OpenRegularFile(vux::os::ResolvePath(directory + "/" + name), vux::os::kStreamLimit, error);
  if (file == nullptr) return false;
  std::uint8_t chunk[kChunkBytes];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    ParseFrames(info, chunk, got);
  }
  std::fclose(file);
  Finish(info);
  return true;
}

// Works on a stream cut at arbitrary points. What crosses a chunk's end is kept in info, either as
// bytes still to skip or as a partial header, so chunks must come in file order.
void ParseFrames(Mp3Info& info, const std::uint8_t* chunk, std::size_t length) {
  std::uint8_t joined_small[4 + kChunkBytes];
  std::vector<std::uint8_t> joined_large;
  const std::uint8_t* data = chunk;
  std::size_t size = length;
  if (info.carryLen >= 1) {
    // The carried tail (at most 3 bytes) goes in front of the chunk.
    const std::size_t carried = static_cast<std::size_t>(info.carryLen > 4 ? 4 : info.carryLen);
    std::uint8_t* joined = joined_small;
    if (length > kChunkBytes) {
      joined_large.resize(carried + length);
      joined = joined_large.data();
    }
    std::memcpy(joined, info.carry, carried);
    if (length != 0) std::memcpy(joined + carried, chunk, length);
    data = joined;
    size = carried + length;
  }

  // A skip and a carry are never left together: each exit of this function clears the other one.
  std::size_t at = static_cast<std::size_t>(info.skip < 0 ? 0 : info.skip);
  while (at < size) {
    // Too short for a header, so the rest waits for the next chunk. At the end of the file it
    // counts neither as frame nor as junk.
    if (size - at < 4) {
      info.carryLen = static_cast<std::int32_t>(size - at);
      std::memcpy(info.carry, data + at, size - at);
      info.skip = 0;
      return;
    }
    Header h;
    // Once a frame is found, a header with another sample rate is taken for a chance match. The
    // search then moves on by a single byte.
    if (!ReadHeader(data + at, h) || (info.frames > 0 && h.sample_rate != info.sampleRate)) {
      ++info.junkBytes;
      ++at;
      continue;
    }
    if (info.frames == 0) {
      info.layer = (data[at + 1] >> 1) & 3;
      info.bitrate = h.bitrate;
      info.sampleRate = h.sample_rate;
      info.version = h.mpeg1 ? 1 : 2;
      info.notMono = data[at + 3] < 0xC0 ? 1 : 0;
    } else if (h.bitrate != info.bitrate) {
      // Zero marks a varying bitrate. It stays, as no accepted header has a bitrate of 0.
      info.bitrate = 0;
    }
    ++info.frames;
    info.frameBytes += h.length;
    info.bitrateSum += h.bitrate;
    at += static_cast<std::size_t>(h.length);
  }
  // How far the last frame reaches into the next chunk: one of 417 bytes at 4000 in 4096 leaves
  // 321.
  info.skip = static_cast<std::int32_t>(at - size);
  info.carryLen = 0;
}

void Finish(Mp3Info& info) {
  // At least half of the counted bytes must belong to frames. The rate test also keeps the
  // division below from dividing by zero.
  if (info.frameBytes >= info.junkBytes && info.frames > 0 && info.sampleRate >= 1000) {
    info.valid = true;
    const std::int64_t samples_per_frame = info.version == 1 ? 1152 : 576;
    // Divides by whole kHz: 1000 MPEG-1 frames at 44100 Hz give 1152000 / 44 = 26181 ms.
    const std::int64_t length = samples_per_frame * info.frames / (info.sampleRate / 1000);
    info.lengthMs = length > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                       : static_cast<std::int32_t>(length);
    // The sum becomes the average here, so call this once, after the last chunk.
    info.bitrateSum /= info.frames;
  } else {
    info.valid = false;
  }
}

// The layer field holds the raw header bits, in which 1 stands for Layer III.
bool IsValidLayer3(const Mp3Info& info) { return info.valid && info.layer == 1; }

// Stops at the first difference and describes it in text, which may be null. When all is equal,
// text is left as it was.
bool Equal(const Mp3Info& a, const Mp3Info& b, char* text, std::size_t size) {
  auto differ = [&](const char* field, long x, long y) {
    if (text != nullptr && size != 0) std::snprintf(text, size, "%s: %ld vs %ld", field, x, y);
    return false;
  };
  const struct {
    const char* name;
    long a, b;
  } fields[] = {
      {"bitrate", a.bitrate, b.bitrate},
      {"sampleRate", a.sampleRate, b.sampleRate},
      {"notMono", a.notMono, b.notMono},
      {"lengthMs", a.lengthMs, b.lengthMs},
      {"frames", static_cast<long>(a.frames), static_cast<long>(b.frames)},
      {"version", a.version, b.version},
      {"bitrateSum", static_cast<long>(a.bitrateSum), static_cast<long>(b.bitrateSum)},
      {"layer", a.layer, b.layer},
      {"skip", a.skip, b.skip},
      {"carryLen", a.carryLen, b.carryLen},
      {"frameBytes", static_cast<long>(a.frameBytes), static_cast<long>(b.frameBytes)},
      {"junkBytes", static_cast<long>(a.junkBytes), static_cast<long>(b.junkBytes)},
      {"valid", a.valid ? 1L : 0L, b.valid ? 1L : 0L},
  };
  for (const auto& f : fields)
    if (f.a != f.b) return differ(f.name, f.a, f.b);
  // Only carry bytes in use are compared; the rest may hold leftovers.
  const std::int32_t carried = a.carryLen < 0 ? 0 : (a.carryLen > 4 ? 4 : a.carryLen);
  for (std::int32_t i = 0; i < carried; ++i)
    if (a.carry[i] != b.carry[i]) return differ("carry", a.carry[i], b.carry[i]);
  return true;
}

}  // namespace vux::mp3

namespace vux::id3 {
namespace {

// A full field of 30 characters has no terminator, hence the 31st byte in the target.
void CopyField(const std::uint8_t* from, char (&to)[31]) {
  std::size_t n = 0;
  while (n < 30 && from[n] != 0) {
    to[n] = static_cast<char>(from[n]);
    ++n;
  }
  to[n] = '\0';
}

}  // namespace

// Reads up to byte 62 of the block. The output is cleared first, so a missing tag leaves it blank.
bool ParseTag(const std::uint8_t* block, Id3v1Text& out) {
  out = Id3v1Text{};
  if (block == nullptr || std::memcmp(block, "TAG", 3) != 0) return false;
  CopyField(block + 3, out.title);
  CopyField(block + 33, out.artist);
  return true;
}

// Joins the two parts without a separator, unlike ScanFile, so the directory has to end in one.
bool ReadTag(const std::string& directory, const std::string& name, Id3v1Text& out) {
  std::string error;
  std::FILE* file = vux::os::OpenRegularFile(vux::os::ResolvePath(directory + name), vux::os::kStreamLimit, error);
  if (file == nullptr) return false;
  std::uint8_t block[128];
  // The tag is the last 128 bytes; in a shorter file the seek fails and no tag is reported.
  const bool read = std::fseek(file, -128, SEEK_END) == 0 && std::fread(block, 1, sizeof block, file) == sizeof block;
  std::fclose(file);
  if (!read || std::memcmp(block, "TAG", 3) != 0) return false;
  return ParseTag(block, out);
}

}  // namespace vux::id3
