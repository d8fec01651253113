// One device period of the game's audio: 16 plain and 8 spatial looping
// samples (22050 Hz mono, resampled) plus the music (44.1 kHz stereo MP3)
// mixed to 48 kHz stereo, run on the calling thread as the device callback
// would; a period must take well under its own length. And MP3 decoding
// speed against real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/mp3_decoder.h"
#include "audio/sound.h"
#include "audio_testsupport/fixtures.h"
#include "platform/audio_stream.h"
#include "testsupport/temp_dir.h"

namespace {

namespace as = vux::platform::audio_stream;

std::vector<std::int16_t> Tone(int frames) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
  return samples;
}

void BM_MixPeriod(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  vux::testsupport::TempDir dir;
  dir.Write("packs/base/sounds/tone.wav", vux::audio_testsupport::Pcm16(1, 22050, Tone(22050)));
  const std::string track = dir.Write("music/track.mp3", vux::audio_testsupport::SilentMp3(2000, 44100)).string();
  vux::audio::ConfigureSamples(dir.path().u16string() + u"/");
  as::SetDeviceHeld(true);
  vux::audio::Sound sound;
  sound.Construct(1);
  if (!sound.enabled) {
    state.SkipWithError("no audio device");
    return;
  }
  sound.SetEffectsVolume(0.8f);
  sound.SetMusicVolume(0.7f);
  const float listener[3] = {0, 0, 0};
  sound.SetListenerPosition(listener);
  for (int i = 0; i < 16; ++i) sound.PlayScaled("tone", 0.5f, 2, 0);
  for (int i = 0; i < 8; ++i) {
    const float at[3] = {static_cast<float>(i * 80 - 300), 100, 0};
    sound.Play3D("tone", at, 2, -1);
  }
  if (!sound.PlayStream(track.c_str())) {
    state.SkipWithError("music did not open");
    return;
  }
  const as::Spec device = as::DeviceSpec();
  const int frames = device.rate / 100;  // 10 ms
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames * device.channels));
  for (auto _ : state) {
    as::MixPeriod(out.data(), static_cast<std::int32_t>(out.size() * 2));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["device_Hz"] = device.rate;
  state.counters["period_frames"] = frames;
  sound.Destruct();
  as::SetDeviceHeld(false);
}
BENCHMARK(BM_MixPeriod)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_Mp3Decode(benchmark::State& state) {
  const std::vector<std::uint8_t> mp3 = vux::audio_testsupport::SilentMp3(400, 44100);  // 10.4 s
  std::vector<float> buffer(vux::audio::Mp3Decoder::kMaxReadFrames * 2);
  double seconds = 0;
  for (auto _ : state) {
    vux::audio::Mp3Decoder decoder;
    decoder.OpenMemory(mp3.data(), mp3.size());
    std::int64_t frames = 0;
    while (const std::int64_t n = decoder.ReadFrames(buffer.data(), vux::audio::Mp3Decoder::kMaxReadFrames)) frames += n;
    seconds += static_cast<double>(frames) / decoder.Rate();
  }
  // Seconds of audio decoded per second of work: the real-time factor.
  state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp3Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
