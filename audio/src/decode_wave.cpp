#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "audio/wave.h"

namespace vux::audio {
namespace {

std::uint32_t ReadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::mutex& DecodeMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Sets one SDL hint for the lifetime of the object and puts back what was there.
class ScopedHint {
 public:
  ScopedHint(const char* name, const char* value) : name_(name) {
    if (const char* old = SDL_GetHint(name)) saved_ = std::string(old);
    SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE);
  }
  ~ScopedHint() {
    if (saved_) {
      SDL_SetHintWithPriority(name_, saved_->c_str(), SDL_HINT_OVERRIDE);
    } else {
      SDL_ResetHint(name_);
    }
  }
  ScopedHint(const ScopedHint&) = delete;
  ScopedHint& operator=(const ScopedHint&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

struct SdlBuffer {
  Uint8* data = nullptr;
  ~SdlBuffer() { SDL_FreeWAV(data); }
};

bool HasRiffHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12) return false;
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) return false;
  // 64-bit: a RIFF size near 2^32 must not wrap past the check.
  return bytes.size() >= std::uint64_t{ReadLE32(bytes.data() + 4)} + 8;
}

// Walks the chunks inside the RIFF data; false when one ends beyond it. With
// a wave, a "fact" frame count cuts its samples. All offsets are 64-bit so
// that no chunk size can wrap them.
bool WalkChunks(std::span<const std::uint8_t> bytes, Wave* wave) {
  const std::uint64_t riff_end = std::uint64_t{8} + ReadLE32(bytes.data() + 4);
  std::uint64_t at = 12;
  while (at + 8 <= riff_end) {
    const std::uint8_t* header = bytes.data() + at;
    const std::uint64_t size = ReadLE32(header + 4);
    const std::uint64_t data_end = at + 8 + size;
    if (data_end > riff_end) return false;
    if (wave && std::memcmp(header, "fact", 4) == 0 && size >= 4) {
      const std::uint64_t frames = ReadLE32(header + 8);
      const std::uint64_t wanted = frames * static_cast<std::uint64_t>(wave->channels);
      if (frames != 0 && wanted < wave->samples.size()) wave->samples.resize(static_cast<std::size_t>(wanted));
    }
    at = data_end + (size & 1);
  }
  return true;
}

bool DecodeLocked(std::span<const std::uint8_t> bytes, Wave& wave) {
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!stream) return false;
  SDL_AudioSpec spec{};
  SdlBuffer buffer;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(stream, 1, &spec, &buffer.data, &length)) return false;
  const std::uint32_t frame_bytes = static_cast<std::uint32_t>(spec.channels) * 2;
  if (spec.format != AUDIO_S16LSB || (spec.channels != 1 && spec.channels != 2) || spec.freq <= 0 ||
      spec.freq > kMaxWaveRate || length == 0 || length % frame_bytes != 0) {
    return false;
  }
  wave.channels = spec.channels;
  wave.rate = spec.freq;
  wave.samples.resize(length / 2);
  std::memcpy(wave.samples.data(), buffer.data, length);
  return WalkChunks(bytes, &wave);
}

std::uint16_t ReadLE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The chunk id as written when it is printable, else its bytes in hex.
std::string ChunkId(const std::uint8_t* id) {
  bool printable = true;
  for (int i = 0; i < 4; ++i) printable = printable && id[i] >= 0x20 && id[i] < 0x7f;
  if (printable) return std::string(reinterpret_cast<const char*>(id), 4);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", id[0], id[1], id[2], id[3]);
  return hex;
}

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kMsAdpcm = 2;
constexpr std::uint16_t kALaw = 6;
constexpr std::uint16_t kMuLaw = 7;
constexpr std::uint16_t kImaAdpcm = 0x11;
constexpr std::uint16_t kExtensible = 0xFFFE;
// The "fmt " bytes read: the extensible form names its own format at byte 24.
constexpr std::size_t kFormatBytes = 40;

// The fewest "data" bytes that hold one frame of a format that SDL decodes
// into the 16-bit samples DecodeWave takes (16-bit PCM, A-law, mu-law, MS and
// IMA ADPCM), mono or stereo at 1 to kMaxWaveRate Hz; 0 for any other. Never
// stricter than the decoder: a format it might refuse later is let through.
std::uint32_t LeastFrameData(const std::uint8_t (&format)[kFormatBytes], std::uint64_t length) {
  std::uint16_t tag = ReadLE16(format);
  if (tag == kExtensible && length >= kFormatBytes) tag = ReadLE16(format + 24);
  const std::uint16_t channels = ReadLE16(format + 2);
  const std::uint32_t rate = ReadLE32(format + 4);
  const std::uint16_t bits = ReadLE16(format + 14);
  if ((channels != 1 && channels != 2) || rate < 1 || rate > static_cast<std::uint32_t>(kMaxWaveRate)) return 0;
  switch (tag) {
    case kPcm:
    case kExtensible:
      return bits == 16 ? channels * 2u : 0u;
    case kALaw:
    case kMuLaw:
      return channels;
    case kMsAdpcm:
    case kImaAdpcm:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

bool CheckWaveLayout(std::uint64_t size, const WaveReader& read, std::string& error) {
  std::uint8_t head[12];
  if (size < sizeof head || !read(0, head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  const std::uint64_t riff_end = std::uint64_t{8} + ReadLE32(head + 4);
  if (size < riff_end) {
    error = "truncated: " + std::to_string(size) + " bytes where the RIFF header says " + std::to_string(riff_end);
    return false;
  }
  std::uint32_t least_data = 0;
  bool has_format = false;
  std::uint64_t samples = 0;
  for (std::uint64_t at = 12; at + 8 <= riff_end;) {
    std::uint8_t header[8];
    if (!read(at, header)) {
      error = "cannot read the chunk at " + std::to_string(at);
      return false;
    }
    const std::uint64_t length = ReadLE32(header + 4);
    const std::uint64_t end = at + 8 + length;
    if (end > riff_end) {
      error = "the chunk \"" + ChunkId(header) + "\" of " + std::to_string(length) + " bytes runs past the RIFF data";
      return false;
    }
    if (std::memcmp(header, "fmt ", 4) == 0 && !has_format) {
      std::uint8_t format[kFormatBytes] = {};
      has_format = true;
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, kFormatBytes));
      if (wanted >= 16 && !read(at + 8, std::span<std::uint8_t>(format, wanted))) {
        error = "cannot read the chunk at " + std::to_string(at);
        return false;
      }
      least_data = wanted >= 16 ? LeastFrameData(format, length) : 0;
    } else if (std::memcmp(header, "data", 4) == 0) {
      samples += length;
    }
    at = end + (length & 1);
  }
  if (!has_format) {
    error = "no \"fmt \" chunk";
  } else if (least_data == 0) {
    error = "not a sample format the game plays (16-bit PCM, A-law, mu-law or ADPCM, mono or stereo, at 1 to "
            "384000 Hz)";
  } else if (samples < least_data) {
    error = "no samples";
  } else {
    return true;
  }
  return false;
}

bool DecodeWave(std::span<const std::uint8_t> bytes, Wave& wave) {
  wave = Wave{};
  if (!HasRiffHeader(bytes)) return false;
  // SDL sees only the RIFF data, and only once every chunk lies inside it:
  // it would otherwise allocate what a chunk header claims.
  bytes = bytes.first(static_cast<std::size_t>(std::uint64_t{8} + ReadLE32(bytes.data() + 4)));
  if (!WalkChunks(bytes, nullptr)) return false;
  // SDL reads memory through an int size.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  std::lock_guard<std::mutex> guard(DecodeMutex());
  ScopedHint truncation("SDL_WAVE_TRUNCATION", "dropframe");
  ScopedHint fact("SDL_WAVE_FACT_CHUNK", "ignore");
  if (DecodeLocked(bytes, wave)) return true;
  wave = Wave{};
  return false;
}

}  // namespace vux::audio
