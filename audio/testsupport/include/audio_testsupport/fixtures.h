#pragma once
// Audio fixtures made in memory: WAV files and MP3 files of silent frames.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::audio_testsupport {

struct WavChunk {
  std::string id;  // four characters
  std::vector<std::uint8_t> data;
};

// A "fmt " chunk: format tag 1 (PCM) or 3 (float), channels, rate, bits.
WavChunk FormatChunk(int format_tag, int channels, int rate, int bits);
WavChunk DataChunk(const std::vector<std::int16_t>& samples);
WavChunk FactChunk(std::uint32_t frames);
// "RIFF" + size + "WAVE" + the chunks (each padded to an even length).
std::vector<std::uint8_t> Riff(const std::vector<WavChunk>& chunks);
// A 16-bit PCM file.
std::vector<std::uint8_t> Pcm16(int channels, int rate, const std::vector<std::int16_t>& samples);

// MPEG-1 Layer III frames of silence at 128 kbit/s, 1152 samples each, at
// 48000 or 44100 Hz, mono or stereo, with an all-zero side information (no
// main data), which decoders turn into zeros.
std::vector<std::uint8_t> SilentMp3(int frames, int rate = 48000, int channels = 2);

}  // namespace vux::audio_testsupport
