/*
 * Plays one MP3 track at a time through a platform audio stream. Open decodes a little ahead and
 * resumes the device; from then on the stream's callback, Fill, asks the decoder for more as it is
 * needed. The decoder, counters and end flags are shared with that callback, so Open, Stats and
 * SeekForTest hold the stream lock while they use them. Close undoes everything and also serves as
 * the cleanup for a failed Open.
 */
#include "audio/music_stream.h"

#include <algorithm>
#include <cmath>

#include "audio/mp3_decoder.h"
#include "base/log.h"
#include "base/os.h"
#include "platform/audio_stream.h"

namespace vux::audio {

namespace as = platform::audio_stream;

// Maps 0..1 to whole steps of 0..127 and silences the lowest ones: 0.02 gives 2 and becomes 0,
// 0.03 gives 3 and stays. The negated comparison also sends NaN to 0.
std::int32_t MapVolume(float volume) {
  if (!(volume >= 0.0f)) return 0;
  const auto mapped = static_cast<std::int32_t>(std::min(volume, 1.0f) * 127.0f);
  return mapped < 3 ? 0 : mapped;
}

struct MusicStream::Impl {
  Mp3Decoder decoder;
  as::Stream* stream = nullptr;
  // Tells Close whether a successful InitAudio still has to be matched by QuitAudio.
  bool audio_initialised = false;
  bool paused = false;
  bool ended = false;
  bool failed = false;
  // Kept apart from volume, so unmuting brings the old level back. Close does not reset it, and a
  // muted player stays muted for the next track.
  bool muted = false;
  // Frames handed to the stream, or after a seek the target frame plus those since. Stats derives
  // the position from it.
  std::uint64_t frames_decoded = 0;
  std::int32_t volume = 0;
  double length = 0;
  // Running sum of squared samples, which grows only when something other than silence has been
  // queued.
  double level_sum = 0;
  // Room for the largest read in stereo; the decoder refuses more than two channels.
  float buffer[Mp3Decoder::kMaxReadFrames * 2] = {};

  static void Fill(void* user, as::Stream* stream, std::int32_t additional, std::int32_t total);
  void FillBytes(std::int64_t additional);
  void ApplyGain() {
    if (stream) as::SetGain(stream, muted ? 0.0f : static_cast<float>(volume) / 127.0f);
  }
  bool Playing(std::int32_t queued) const {
    if (failed) return false;
    // The decoder runs out before the listener does, so an ended track still counts as playing
    // until the stream has nothing queued or available.
    if (ended && queued == 0) return as::Available(stream) > 0;
    return true;
  }
};

void MusicStream::Impl::Fill(void* user, as::Stream*, std::int32_t additional, std::int32_t) {
  static_cast<Impl*>(user)->FillBytes(additional);
}

// Callers hold the stream lock or are the stream's own callback. Once ended or failed is set,
// nothing more is decoded until a seek or a new Open clears it.
void MusicStream::Impl::FillBytes(std::int64_t additional) {
  if (ended || failed || additional <= 0 || !decoder.IsOpen()) return;
  const std::int64_t channels = decoder.Channels();
  const std::int64_t b = channels * 4;
  // One call supplies at most a quarter of a second, which bounds the decoding done in the
  // callback: 44100 Hz stereo gives 44100 * 8 / 4 = 88200 bytes.
  std::int64_t amount = std::min(std::int64_t{decoder.Rate()} * b / 4, additional);
  while (amount > 0) {
    // The request is rounded up to whole frames: 10 bytes at 8 per frame become 2 frames.
    const std::int64_t wanted = std::min((amount + b - 1) / b, Mp3Decoder::kMaxReadFrames);
    const std::int64_t n = decoder.ReadFrames(buffer, wanted);
    if (n <= 0) {
      ended = true;
      // No more data will follow, so the stream is told to let out what it may be holding back.
      if (!as::Flush(stream)) failed = true;
      return;
    }
    if (!as::PutData(stream, buffer, static_cast<std::int32_t>(n * b))) {
      failed = true;
      return;
    }
    frames_decoded += static_cast<std::uint64_t>(n);
    for (std::int64_t i = 0; i < n * channels; ++i) level_sum += static_cast<double>(buffer[i]) * buffer[i];
    if (n * b >= amount) return;
    amount -= n * b;
  }
}

MusicStream::MusicStream() : impl_(std::make_unique<Impl>()) {}
MusicStream::~MusicStream() { Close(); }

bool MusicStream::Open(const char* path, float volume) {
  Close();
  if (!path) return false;
  Impl& impl = *impl_;
  // Track paths are written the Windows way (music\x.mp3) and matched without case.
  if (!impl.decoder.OpenFile(os::ResolvePath(path).c_str())) return false;
  const std::int32_t rate = impl.decoder.Rate();
  const std::int32_t channels = impl.decoder.Channels();
  impl.length = static_cast<double>(impl.decoder.TotalFrames()) / rate;
  if (!as::InitAudio()) {
    log::Write("music: SDL audio init failed: %s", as::LastError());
    Close();
    return false;
  }
  impl.audio_initialised = true;
  impl.stream = as::OpenDeviceStream(as::Spec{rate, channels, as::Format::kF32}, &Impl::Fill, &impl);
  if (!impl.stream) {
    const char* driver = as::DriverName();
    log::Write("music: SDL stream failed: %s (audio driver %s)", as::LastError(), driver ? driver : "none");
    Close();
    return false;
  }
  impl.volume = MapVolume(volume);
  impl.ApplyGain();
  as::Lock(impl.stream);
  // A tenth of a second is queued before the device is resumed, 35280 bytes for 44100 Hz stereo.
  // The lock keeps the callback from using the decoder and buffer at the same time.
  impl.FillBytes(std::int64_t{channels} * rate * 4 / 10);
  as::Unlock(impl.stream);
  // A file that opened but gave no audio is refused here.
  if (impl.frames_decoded > 0 && !impl.failed && as::Resume(impl.stream)) {
    log::Write("music: %s via SDL/dr_mp3 (%u Hz, %u channels, %.3f s)", path, static_cast<unsigned>(rate),
               static_cast<unsigned>(channels), impl.length);
    return true;
  }
  Close();
  return false;
}

void MusicStream::Close() {
  Impl& impl = *impl_;
  // The stream goes before the decoder, because its callback reads from the decoder.
  as::Destroy(impl.stream);
  impl.stream = nullptr;
  impl.decoder.Close();
  if (impl.audio_initialised) as::QuitAudio();
  impl.audio_initialised = false;
  impl.paused = impl.ended = impl.failed = false;
  impl.frames_decoded = 0;
  impl.volume = 0;
  impl.length = 0;
  impl.level_sum = 0;
}

void MusicStream::SetVolume(float volume) {
  impl_->volume = MapVolume(volume);
  impl_->ApplyGain();
}

void MusicStream::Pause() {
  Impl& impl = *impl_;
  if (!impl.stream || !Stats().playing) return;
  as::Pause(impl.stream);
  impl.paused = true;
}

void MusicStream::Resume() {
  Impl& impl = *impl_;
  if (!impl.stream || !impl.paused) return;
  // The flag stays set if the device does not resume, so a later call can try again.
  if (as::Resume(impl.stream)) impl.paused = false;
}

void MusicStream::Mute(bool muted) {
  impl_->muted = muted;
  impl_->ApplyGain();
}

MusicStreamStats MusicStream::Stats() const {
  const Impl& impl = *impl_;
  MusicStreamStats stats;
  if (!impl.stream) return stats;
  as::Lock(impl.stream);
  const std::int32_t queued = as::Queued(impl.stream);
  stats.open = true;
  stats.failed = impl.failed;
  stats.ended = impl.ended;
  stats.playing = impl.Playing(queued);
  stats.paused = stats.playing && impl.paused;
  const std::int32_t rate = std::max(impl.decoder.Rate(), 1);
  const double frame_bytes = std::max(impl.decoder.Channels(), 1) * 4.0;
  // What is still queued has not been heard and is taken off. With 44100 stereo frames decoded at
  // 44100 Hz and 88200 bytes queued, that is (44100 - 11025) / 44100 = 0.75 s.
  stats.position = std::max((static_cast<double>(impl.frames_decoded) - queued / frame_bytes) / rate, 0.0);
  stats.length = impl.length;
  stats.queued = queued;
  stats.volume = impl.volume;
  stats.gain = as::Gain(impl.stream);
  stats.frames_decoded = impl.frames_decoded;
  stats.level_sum = impl.level_sum;
  stats.device = as::DeviceId(impl.stream);
  as::Unlock(impl.stream);
  return stats;
}

bool MusicStream::SeekForTest(double seconds) {
  Impl& impl = *impl_;
  if (!std::isfinite(seconds) || seconds < 0 || !impl.stream) return false;
  as::Lock(impl.stream);
  // A time past the end is cut to the length; an unknown length of 0 therefore seeks to the start.
  const auto target = static_cast<std::int64_t>(std::min(impl.length, seconds) * impl.decoder.Rate());
  const bool ok = impl.decoder.Seek(target);
  if (ok) {
    // Audio from the old position is thrown away and the count set to the target, so that Stats
    // agrees at once. Clearing the flags lets a finished track fill again.
    as::Clear(impl.stream);
    impl.frames_decoded = static_cast<std::uint64_t>(target);
    impl.ended = impl.failed = false;
  }
  as::Unlock(impl.stream);
  return ok;
}

as::Stream* MusicStream::Handle() const { return impl_->stream; }

MusicStream& TheMusicStream() {
  static auto* stream = new MusicStream;  // never destroyed, like the device
  return *stream;
}

}  // namespace vux::audio

