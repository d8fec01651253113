/*
 * Plays 16-bit waves, each through a device stream of its own that asks for data by callback. Open
 * checks the wave, creates the stream with Fill as its callback and calls Start, which rewinds,
 * queues a first tenth of a second and resumes the device. From then on the callback runs
 * FillBytes, which hands over chunks through PutPlain, or through PutSpatial when left and right
 * gains are mixed in. The callback and the callers share the fields of Impl, so the methods that
 * change or report on an open stream take the stream lock first. Close destroys the stream before
 * it resets that state.
 */
#include "audio/sample_stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "base/log.h"
#include "platform/audio_stream.h"

namespace vux::audio {

namespace as = platform::audio_stream;

namespace {

// The most frames handed over in one piece. It also sizes the stack buffer in PutSpatial: 4096
// frames of two 16-bit samples take 16384 bytes.
constexpr std::int64_t kStepFrames = 4096;
std::atomic<bool> g_driver_logged{false};

const char* DriverOrNone() {
  const char* name = as::DriverName();
  return name ? name : "none";
}

// Dividing by this makes one full-scale sample add 1 to a level sum. The sums are totals, not
// averages.
constexpr double kFullScaleSquared = 32768.0 * 32768.0;

// Exact in 64 bits for any chunk of at most 2^33 samples.
std::int64_t SumOfSquares(const std::int16_t* data, std::int64_t count) {
  std::int64_t sum = 0;
  // One product is at most 32768 * 32768 = 2^30, so it fits 32 bits before it is added to the
  // 64-bit sum.
  for (std::int64_t i = 0; i < count; ++i) sum += std::int32_t{data[i]} * data[i];
  return sum;
}

std::int16_t ToSample(float value) {
  // Drops the fraction toward zero and clamps before the cast, because converting an out-of-range
  // float to an integer is undefined. So 40000 becomes 32767 and -1.7 becomes -1.
  return static_cast<std::int16_t>(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
}

}  // namespace

struct SampleStream::Impl {
  std::int32_t channels = 0;
  std::int32_t rate = 0;
  std::vector<std::int16_t> samples;
  as::Stream* stream = nullptr;
  // Counts samples, not frames, and stays a multiple of channels because chunks hold whole frames.
  std::uint64_t position = 0;
  // Counts frames and keeps growing when a loop wraps, while position goes back to 0.
  std::uint64_t frames_delivered = 0;
  // Measured on the source samples. The left and right sums below are measured on what is handed
  // to the stream, so in spatial mode they include the gains.
  double level_sum = 0;
  double left_level_sum = 0;
  double right_level_sum = 0;
  std::int32_t volume = 0;
  bool spatial = false;
  float left_gain = 1;
  float right_gain = 1;
  float distance = 0;
  bool audio_initialised = false;
  bool loop = false;
  // Set once the samples have run out, which is earlier than the end of what is heard. Stats also
  // looks at the queue before it reports the sound as over.
  bool ended = false;
  bool failed = false;
  bool muted = false;

  static void Fill(void* user, as::Stream* stream, std::int32_t additional, std::int32_t total);
  void FillBytes(std::int64_t additional);
  bool PutPlain(std::int64_t chunk);
  bool PutSpatial(std::int64_t chunk);
  // Spatial output is two 16-bit samples whatever the source has, so 4 bytes; otherwise mono takes
  // 2 and stereo 4.
  std::int64_t OutputFrameBytes() const { return spatial ? 4 : std::int64_t{channels} * 2; }
  // Muting only overrides the gain and keeps volume, so unmuting brings back the current level,
  // including changes made meanwhile. Volume 127 gives gain 1.
  void ApplyGain() { as::SetGain(stream, muted ? 0.0f : static_cast<float>(volume) / 127.0f); }
};

void SampleStream::Impl::Fill(void* user, as::Stream*, std::int32_t additional, std::int32_t) {
  // The user pointer is the Impl that Open passed in, so that object must keep its address while
  // the stream exists.
  static_cast<Impl*>(user)->FillBytes(additional);
}

bool SampleStream::Impl::PutPlain(std::int64_t chunk) {
  const std::int16_t* data = samples.data() + position;
  // Output channel 1 feeds the right sum, every other channel the left.
  std::int64_t left = 0;
  std::int64_t right = 0;
  if (channels == 2) {
    for (std::int64_t i = 0; i < chunk; i += 2) {
      left += std::int64_t{data[i]} * data[i];
      right += std::int64_t{data[i + 1]} * data[i + 1];
    }
  } else {
    // A mono wave counts wholly as left and leaves the right sum at 0.
    left = SumOfSquares(data, chunk);
  }
  left_level_sum += static_cast<double>(left) / kFullScaleSquared;
  right_level_sum += static_cast<double>(right) / kFullScaleSquared;
  return as::PutData(stream, data, static_cast<std::int32_t>(chunk * 2));
}

bool SampleStream::Impl::PutSpatial(std::int64_t chunk) {
  std::int16_t stereo[kStepFrames * 2];  // on the stack: the audio thread never allocates
  const std::int16_t* data = samples.data() + position;
  const std::int64_t frames = chunk / channels;
  for (std::int64_t f = 0; f < frames; ++f) {
    // Averages the channels to mono and then applies the two gains. Samples 1000 and 3000 give
    // 2000; with gains 0.5 and 1 the output pair is 1000 and 2000. The gains are baked in here, so
    // audio already queued keeps the old ones.
    float sum = 0;
    for (std::int32_t c = 0; c < channels; ++c) sum += data[f * channels + c];
    const float mono = sum / static_cast<float>(channels);
    stereo[f * 2] = ToSample(mono * left_gain);
    stereo[f * 2 + 1] = ToSample(mono * right_gain);
  }
  std::int64_t left = 0;
  std::int64_t right = 0;
  for (std::int64_t f = 0; f < frames; ++f) {
    left += std::int64_t{stereo[f * 2]} * stereo[f * 2];
    right += std::int64_t{stereo[f * 2 + 1]} * stereo[f * 2 + 1];
  }
  left_level_sum += static_cast<double>(left) / kFullScaleSquared;
  right_level_sum += static_cast<double>(right) / kFullScaleSquared;
  return as::PutData(stream, stereo, static_cast<std::int32_t>(frames * 4));
}

void SampleStream::Impl::FillBytes(std::int64_t additional) {
  // After an end or a failure further callbacks do nothing until Start clears the flags.
  if (additional <= 0 || ended || failed || channels <= 0) return;
  // 64-bit: rate x bytes per frame overflows int at the rates SDL allows.
  const std::int64_t b = OutputFrameBytes();
  // Caps a request at a quarter of a second, rounds it down to whole output frames and converts
  // that to source samples. For a mono spatial wave at 44100, a request of 4099 bytes is 4099 / 4
  // = 1024 frames, so 1024 samples.
  std::int64_t budget = (std::min(std::int64_t{rate} * b / 4, additional) / b) * channels;
  const std::uint64_t size = samples.size();
  while (budget > 0) {
    if (position >= size) {
      // The size test keeps an empty looping wave from spinning here: its chunks would be 0 and
      // budget would never shrink.
      if (loop && size > 0) {
        position = 0;
      } else {
        ended = true;
        // No more input follows, so the stream is told to let out what it still holds back for
        // conversion.
        if (!as::Flush(stream)) failed = true;
        return;
      }
    }
    // Takes the smallest of the samples left, the budget and the stack buffer's capacity. All
    // three are multiples of channels, so a frame is never split.
    const std::int64_t chunk =
        std::min({static_cast<std::int64_t>(size - position), budget, std::int64_t{channels} * kStepFrames});
    if (!(spatial ? PutSpatial(chunk) : PutPlain(chunk))) {
      failed = true;
      return;
    }
    level_sum += static_cast<double>(SumOfSquares(samples.data() + position, chunk)) / kFullScaleSquared;
    position += static_cast<std::uint64_t>(chunk);
    frames_delivered += static_cast<std::uint64_t>(chunk / channels);
    budget -= chunk;
  }
}

SampleStream::SampleStream() : impl_(std::make_unique<Impl>()) {}
SampleStream::~SampleStream() { Close(); }

bool SampleStream::Open(Wave wave, bool loop, int volume, bool muted, const SpatialMix* mix) {
  // Comes before the checks, so a rejected wave also leaves the stream closed.
  Close();
  if (wave.samples.empty() || (wave.channels != 1 && wave.channels != 2) || wave.rate <= 0 ||
      wave.rate > kMaxWaveRate || wave.samples.size() % static_cast<std::size_t>(wave.channels) != 0) {
    return false;
  }
  Impl& impl = *impl_;
  impl.channels = wave.channels;
  impl.rate = wave.rate;
  impl.samples = std::move(wave.samples);
  impl.loop = loop;
  impl.volume = std::clamp(volume, 0, 127);
  impl.muted = muted;
  // Fixed until the next Open, because the device stream's channel count depends on it. Spatial
  // can later change only the gains.
  impl.spatial = mix != nullptr;
  if (mix) {
    impl.left_gain = mix->left;
    impl.right_gain = mix->right;
    impl.distance = mix->distance;
  }
  if (!as::InitAudio()) {
    Close();
    return false;
  }
  // Records that Close owes a QuitAudio. When InitAudio fails the flag stays false and Close skips
  // it.
  impl.audio_initialised = true;
  const as::Spec spec{impl.rate, impl.spatial ? 2 : impl.channels, as::Format::kS16};
  impl.stream = as::OpenDeviceStream(spec, &Impl::Fill, &impl);
  if (!impl.stream) {
    // Logged before Close so that the cleanup calls cannot replace the error text.
    log::Write("samples: SDL stream failed: %s (audio driver %s)", as::LastError(), DriverOrNone());
    Close();
    return false;
  }
  // The exchange lets only the first successful open in the process log the driver.
  if (!g_driver_logged.exchange(true)) log::Write("samples: SDL audio driver %s", DriverOrNone());
  impl.ApplyGain();
  Start();
  // Start returns nothing, so a failed first fill or resume is read back from the stats.
  if (Stats().failed) {
    Close();
    return false;
  }
  return true;
}

// Also serves as a restart: it drops queued audio and plays from the first sample, with the
// counters and level sums back at 0.
void SampleStream::Start() {
  Impl& impl = *impl_;
  if (!impl.stream) return;
  as::Lock(impl.stream);
  as::Clear(impl.stream);
  impl.ended = false;
  impl.failed = false;
  impl.position = 0;
  impl.frames_delivered = 0;
  impl.level_sum = impl.left_level_sum = impl.right_level_sum = 0;
  // A tenth of a second in output bytes, for example 44100 * 2 * 2 / 10 = 17640 for stereo, so the
  // device has data when it resumes.
  impl.FillBytes(std::int64_t{impl.rate} * (impl.spatial ? 2 : impl.channels) * 2 / 10);
  as::Unlock(impl.stream);
  if (!as::Resume(impl.stream)) {
    as::Lock(impl.stream);
    impl.failed = true;
    as::Unlock(impl.stream);
  }
}

SampleStreamStats SampleStream::Stats() const {
  const Impl& impl = *impl_;
  SampleStreamStats stats;
  if (!impl.stream) return stats;
  as::Lock(impl.stream);
  const std::int32_t queued = as::Queued(impl.stream);
  const std::int32_t available = as::Available(impl.stream);
  stats.open = true;
  stats.failed = impl.failed;
  // The sound still counts as playing after its last sample was handed over, until the stream has
  // nothing queued and nothing available.
  stats.playing = !impl.failed && !(impl.ended && queued == 0 && available == 0);
  stats.loop = impl.loop;
  stats.volume = impl.volume;
  stats.gain = as::Gain(impl.stream);
  // Frames delivered minus those still waiting. With 4410 delivered and 8820 bytes queued at 4
  // bytes a frame, 2205 are heard, which is 0.05 s at 44100. For a loop the time runs on across
  // rounds.
  const double heard = static_cast<double>(impl.frames_delivered) -
                       static_cast<double>(queued) / static_cast<double>(impl.OutputFrameBytes());
  stats.position = std::max(heard / impl.rate, 0.0);
  stats.level_sum = impl.level_sum;
  stats.frames_delivered = impl.frames_delivered;
  stats.left_gain = impl.left_gain;
  stats.right_gain = impl.right_gain;
  stats.distance = impl.distance;
  stats.left_level_sum = impl.left_level_sum;
  stats.right_level_sum = impl.right_level_sum;
  stats.device = as::DeviceId(impl.stream);
  as::Unlock(impl.stream);
  return stats;
}

void SampleStream::Volume(int volume) {
  Impl& impl = *impl_;
  if (!impl.stream) return;
  as::Lock(impl.stream);
  impl.volume = std::clamp(volume, 0, 127);
  impl.ApplyGain();
  as::Unlock(impl.stream);
}

void SampleStream::Mute(bool muted) {
  Impl& impl = *impl_;
  if (!impl.stream) return;
  as::Lock(impl.stream);
  impl.muted = muted;
  impl.ApplyGain();
  as::Unlock(impl.stream);
}

// On a stream opened without a mix the values only show up in the stats, since PutPlain ignores
// them.
void SampleStream::Spatial(const SpatialMix& mix) {
  Impl& impl = *impl_;
  if (!impl.stream) return;
  as::Lock(impl.stream);
  impl.left_gain = mix.left;
  impl.right_gain = mix.right;
  impl.distance = mix.distance;
  as::Unlock(impl.stream);
}

void SampleStream::Close() {
  Impl& impl = *impl_;
  as::Destroy(impl.stream);  // waits for a running callback
  if (impl.audio_initialised) as::QuitAudio();
  // Assigns into the same object, which frees the samples and restores the defaults but keeps the
  // address that Open gives to the callback.
  impl = Impl{};
}

as::Stream* SampleStream::Handle() const { return impl_->stream; }

std::string SampleStreamError() {
  const char* error = as::LastError();
  return error ? error : "";
}

SampleStream* ChannelStream(int channel) {
  // Never destroyed: a stream may still be open when static teardown runs.
  static auto* streams = new std::array<SampleStream, 24>;
  // Callers that pass a number from outside must test for null.
  if (channel < 0 || channel >= 24) return nullptr;
  return &(*streams)[static_cast<std::size_t>(channel)];
}

}  // namespace vux::audio
