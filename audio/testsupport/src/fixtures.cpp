/*
 * Builds WAV and MP3 bytes for the audio tests. WAV files are assembled from chunks: the chunk
 * makers produce payloads in little-endian order, and Riff adds ids, sizes and padding around
 * them. Pcm16 is the short way to a plain two-chunk file.
 */
#include "audio_testsupport/fixtures.h"

namespace vux::audio_testsupport {
namespace {

// Writes the low byte first and drops anything above 16 bits.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

WavChunk FormatChunk(int format_tag, int channels, int rate, int bits) {
  WavChunk chunk{"fmt ", {}};
  // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of 176400.
  const int block = channels * bits / 8;
  Put16(chunk.data, static_cast<std::uint32_t>(format_tag));
  Put16(chunk.data, static_cast<std::uint32_t>(channels));
  Put32(chunk.data, static_cast<std::uint32_t>(rate));
  Put32(chunk.data, static_cast<std::uint32_t>(rate * block));
  Put16(chunk.data, static_cast<std::uint32_t>(block));
  Put16(chunk.data, static_cast<std::uint32_t>(bits));
  return chunk;
}

WavChunk DataChunk(const std::vector<std::int16_t>& samples) {
  WavChunk chunk{"data", {}};
  // Negative samples go out in two's complement: -300 is 0xFED4, written as D4 FE.
  for (std::int16_t s : samples) Put16(chunk.data, static_cast<std::uint16_t>(s));
  return chunk;
}

WavChunk FactChunk(std::uint32_t frames) {
  WavChunk chunk{"fact", {}};
  Put32(chunk.data, frames);
  return chunk;
}

std::vector<std::uint8_t> Riff(const std::vector<WavChunk>& chunks) {
  std::vector<std::uint8_t> body = {'W', 'A', 'V', 'E'};
  for (const WavChunk& chunk : chunks) {
    // The id is copied as it is, so one that is not four characters long would shift everything
    // after it.
    body.insert(body.end(), chunk.id.begin(), chunk.id.end());
    Put32(body, static_cast<std::uint32_t>(chunk.data.size()));
    body.insert(body.end(), chunk.data.begin(), chunk.data.end());
    // The pad byte is not in the chunk's own size but does count in the RIFF size: three data
    // bytes are stored as size 3 and take four.
    if (chunk.data.size() % 2 != 0) body.push_back(0);
  }
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> Pcm16(int channels, int rate, const std::vector<std::int16_t>& samples) {
  return Riff({FormatChunk(1, channels, rate, 16), DataChunk(samples)});
}

std::vector<std::uint8_t> SilentMp3(int frames, int rate, int channels) {
  // Header: sync, MPEG-1, Layer III, no CRC; 128 kbit/s; rate index; mode.
  const std::uint8_t rate_bits = rate == 44100 ? 0x00 : 0x04;
  const std::uint8_t mode = channels == 1 ? 0xC0 : 0x00;
  // 384 bytes at 48000 Hz; at 44100 Hz the division truncates 417.96 to 417.
  const std::size_t length = static_cast<std::size_t>(144 * 128000 / rate);  // no padding
  std::vector<std::uint8_t> out;
  for (int f = 0; f < frames; ++f) {
    const std::size_t at = out.size();
    // The zero fill supplies everything after the four header bytes.
    out.resize(at + length, 0);
    out[at] = 0xFF;
    out[at + 1] = 0xFB;
    out[at + 2] = static_cast<std::uint8_t>(0x90 | rate_bits);
    out[at + 3] = mode;
  }
  return out;
}

}  // namespace vux::audio_testsupport
