#pragma once
// Decoding of the sound bank's WAV files into 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vux::audio {

struct Wave {
  std::int32_t channels = 0;  // 1 or 2
  std::int32_t rate = 0;      // Hz
  std::vector<std::int16_t> samples;  // interleaved
};

// Highest sample rate a decoded wave may have.
inline constexpr std::int32_t kMaxWaveRate = 384000;

// Decodes a RIFF/WAVE file of signed 16-bit little-endian PCM, mono or
// stereo, at 1..384000 Hz, through SDL's WAV reader. A "fact" chunk with a
// non-zero frame count cuts the samples to that many frames. False with an
// empty wave for anything else: fewer than 12 bytes, no "RIFF"/"WAVE", fewer
// bytes than the RIFF size + 8, a chunk ending past the RIFF data, another
// sample format (8-bit, float, compressed), no samples, or a byte length that
// is not whole frames. Thread-safe: SDL's process-wide WAV hints are set and
// restored under one mutex.
bool DecodeWave(std::span<const std::uint8_t> bytes, Wave& wave);

}  // namespace vux::audio
