#pragma once
// Decoding of the sound bank's WAV files into 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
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

// Fills `out` with the bytes at `offset` of a file; false when they are not
// all there or cannot be read.
using WaveReader = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// Checks the layout of a wave file of `size` bytes without reading its
// samples: the RIFF header, every chunk header, the "fmt " chunk and the
// length of the "data" chunks. Refuses what DecodeWave refuses before it
// decodes, and a format SDL cannot turn into its 16-bit samples; never a
// wave DecodeWave takes. False with `error`: "not a RIFF/WAVE file",
// "truncated: <n> bytes where the RIFF header says <m>", "the chunk "<id>" of
// <n> bytes runs past the RIFF data", "cannot read the chunk at <offset>",
// "no "fmt " chunk", "not a sample format the game plays (16-bit PCM, A-law,
// mu-law or ADPCM, mono or stereo, at 1 to 384000 Hz)", "no samples" (less
// data than one frame).
bool CheckWaveLayout(std::uint64_t size, const WaveReader& read, std::string& error);

}  // namespace vux::audio
