/*
 * Checks the WAV reader from two sides: CheckWaveLayout, which explains in words what is wrong
 * with a file, and DecodeWave, which fills a Wave or refuses. Files are built in memory from
 * chunks, and damaged ones are made by patching bytes of a good file afterwards, because the
 * builder writes consistent sizes. The tables run both functions over the same bytes, so the two
 * have to agree on what is playable. A last test covers the SDL hints around a decode.
 */
#include "audio/wave.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "audio_testsupport/fixtures.h"
#include "testsupport/temp_dir.h"

namespace vux::audio {
namespace {

using audio_testsupport::DataChunk;
using audio_testsupport::FactChunk;
using audio_testsupport::FormatChunk;
using audio_testsupport::Pcm16;
using audio_testsupport::Riff;
using testsupport::PutLE32;

// CheckWaveLayout over the bytes in memory.
bool Layout(const std::vector<std::uint8_t>& file, std::string& error) {
  const WaveReader read = [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
    // The offset is compared first so that the subtraction cannot go below zero; adding offset and
    // length instead could overflow.
    if (offset > file.size() || file.size() - offset < out.size()) return false;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  };
  return CheckWaveLayout(file.size(), read, error);
}

// Starts at -300 and climbs by 7, so the second sample is -293. The arithmetic is unsigned and
// wraps for small i; narrowing to 16 bits brings the negative value back.
std::vector<std::int16_t> Ramp(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(i * 7 - 300);
  return samples;
}

TEST(DecodeWave, AcceptsSixteenBitPcmAndHonoursTheFactFrames) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    int channels;
    int rate;
    std::size_t samples;
    std::int16_t second = -293;  // the ramp's second sample
  };
  // The fact chunk counts frames, not samples: 300 stereo samples are 150 frames, and a count of
  // 100 keeps 200 samples. A count of 0 or one above the data, such as 90 for 50, changes nothing.
  const std::vector<Case> cases = {
      {"mono", Pcm16(1, 22050, Ramp(10)), 1, 22050, 10},
      {"stereo at the highest rate", Pcm16(2, 384000, Ramp(8)), 2, 384000, 8},
      {"fact 100 of 150 stereo frames",
       Riff({FormatChunk(1, 2, 44100, 16), FactChunk(100), DataChunk(Ramp(300))}), 2, 44100, 200},
      {"fact 0 keeps all", Riff({FormatChunk(1, 1, 8000, 16), FactChunk(0), DataChunk(Ramp(50))}), 1, 8000, 50},
      {"fact above the data keeps all", Riff({FormatChunk(1, 1, 8000, 16), FactChunk(90), DataChunk(Ramp(50))}), 1,
       8000, 50},
      {"odd chunk padded", Riff({FormatChunk(1, 1, 8000, 16), {"junk", {1, 2, 3}}, DataChunk(Ramp(4))}), 1, 8000, 4},
      // SDL turns A-law into 16-bit samples; the layout check must not call it damaged.
      {"A-law", Riff({FormatChunk(6, 1, 8000, 8), {"data", {0xD5, 0x55, 0xD5, 0x55}}}), 1, 8000, 4, -8},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(Layout(c.file, error)) << c.name << ": " << error;
    Wave wave;
    ASSERT_TRUE(DecodeWave(c.file, wave)) << c.name;
    EXPECT_EQ(wave.channels, c.channels) << c.name;
    EXPECT_EQ(wave.rate, c.rate) << c.name;
    // Fatal on a mismatch, because the next line indexes the second sample.
    ASSERT_EQ(wave.samples.size(), c.samples) << c.name;
    EXPECT_EQ(wave.samples[1], c.second) << c.name;
  }
}

TEST(DecodeWave, RefusesEverythingElseWithAnEmptyWave) {
  // The file takes 64 bytes: 12 of RIFF header, 24 of format chunk, 8 of data header and 20 of
  // samples. The expected messages below quote that size.
  const std::vector<std::uint8_t> good = Pcm16(1, 22050, Ramp(10));
  const std::vector<std::uint8_t> short_of_riff(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> huge_riff = good;
  PutLE32(huge_riff, 4, 0xFFFFFFF8u);  // wraps "size + 8" in 32 bits
  std::vector<std::uint8_t> data_past_riff = Riff({FormatChunk(1, 1, 22050, 16), DataChunk(Ramp(10))});
  // Offset 40 is the data chunk's size field: 12 bytes of header, 24 of format chunk, then the
  // 4-byte id.
  PutLE32(data_past_riff, 40, 40);  // the data chunk claims 40 bytes, 20 are there
  std::vector<std::uint8_t> wrapping_chunk =
      Riff({FormatChunk(1, 1, 22050, 16), DataChunk(Ramp(10)), {"junk", std::vector<std::uint8_t>(8, 0)}});
  // The last chunk ends in a 4-byte size and 8 bytes of data, so its size field starts 12 bytes
  // before the end.
  PutLE32(wrapping_chunk, wrapping_chunk.size() - 12, 0xFFFFFFF4u);  // would wrap a 32-bit offset
  std::vector<std::uint8_t> not_wave = good;
  not_wave[8] = 'X';
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* layout;  // what CheckWaveLayout says, before any sample is read
  };
  constexpr const char* kFormat =
      "not a sample format the game plays (16-bit PCM, A-law, mu-law or ADPCM, mono or stereo, at 1 to 384000 Hz)";
  // Several rows sit just past a limit: eleven bytes where the header needs twelve, and 384001 Hz
  // where the accepting test takes 384000.
  const std::vector<Case> cases = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"eleven bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 11), "not a RIFF/WAVE file"},
      {"not WAVE", not_wave, "not a RIFF/WAVE file"},
      {"shorter than its RIFF size", short_of_riff, "truncated: 63 bytes where the RIFF header says 64"},
      {"RIFF size near 2^32", huge_riff, "truncated: 64 bytes where the RIFF header says 4294967296"},
      {"data past the RIFF size", data_past_riff, "the chunk \"data\" of 40 bytes runs past the RIFF data"},
      {"chunk size near 2^32", wrapping_chunk, "the chunk \"junk\" of 4294967284 bytes runs past the RIFF data"},
      {"8-bit", Riff({FormatChunk(1, 1, 22050, 8), {"data", std::vector<std::uint8_t>(10, 128)}}), kFormat},
      {"float", Riff({FormatChunk(3, 1, 22050, 32), {"data", std::vector<std::uint8_t>(16, 0)}}), kFormat},
      {"rate above 384000", Pcm16(1, 384001, Ramp(10)), kFormat},
      {"three channels", Pcm16(3, 22050, Ramp(9)), kFormat},
      {"no samples", Pcm16(1, 22050, {}), "no samples"},
      {"no format", Riff({DataChunk(Ramp(4))}), "no \"fmt \" chunk"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Layout(c.file, error)) << c.name;
    EXPECT_EQ(error, c.layout) << c.name;
    Wave wave;
    // Stale contents show that a refusal clears the Wave instead of leaving it as it was.
    wave.channels = 9;
    wave.samples = {1, 2};
    EXPECT_FALSE(DecodeWave(c.file, wave)) << c.name;
    EXPECT_EQ(wave.channels, 0) << c.name;
    EXPECT_EQ(wave.rate, 0) << c.name;
    EXPECT_TRUE(wave.samples.empty()) << c.name;
  }
}

TEST(DecodeWave, PutsBackSdlsWavHints) {
  // One hint starts with a value and the other unset, so both ways of restoring are covered: the
  // old text must return, and the unset hint must read null again, not an empty string.
  SDL_SetHint("SDL_WAVE_TRUNCATION", "verystrict");
  SDL_ResetHint("SDL_WAVE_FACT_CHUNK");
  Wave wave;
  ASSERT_TRUE(DecodeWave(Pcm16(1, 22050, Ramp(10)), wave));
  EXPECT_EQ(std::string(SDL_GetHint("SDL_WAVE_TRUNCATION")), "verystrict");
  EXPECT_EQ(SDL_GetHint("SDL_WAVE_FACT_CHUNK"), nullptr);
  // Hints are global to the process, so the one set here is dropped before other tests run.
  SDL_ResetHint("SDL_WAVE_TRUNCATION");
}

}  // namespace
}  // namespace vux::audio
