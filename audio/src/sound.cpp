/*
 * Runs the game's sample channels and its one music stream. A channel number links a record here
 * with the stream from ChannelStream and, for the 3D channels, an entry in g_sources. Starting a
 * sound takes the first channel without a record, gets the file from the bank, decodes it and
 * opens the stream. Update has to be called regularly: it moves the fades and then retires
 * channels whose stream has finished, which gives the sample back to the bank and frees the
 * channel. Most calls do nothing while sound is not enabled.
 */
#include "audio/sound.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "audio/wave.h"
#include "base/ascii.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "platform/audio_stream.h"

namespace vux::audio {

namespace as = platform::audio_stream;

namespace {

// What is needed to mix a 3D channel again when the listener moves. The position is the one given
// at the start; the source does not move afterwards.
struct SpatialSource {
  float position[3] = {};
  float near_distance = 0;
  float far_distance = 0;
};

// Beside the 24 streams, for the whole process.
std::array<SpatialSource, kChannelCount - kPlainChannels> g_sources;
// Handed to Open, so that a sample started while muted begins silent.
bool g_samples_muted = false;

bool ValidChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

std::string WavName(const char* name) { return std::string(name ? name : "") + ".wav"; }

bool ScriptRun() { return os::GetEnv("VUX_SCRIPT").has_value(); }

}  // namespace

// Full gain up to the near distance, falling linearly to 0 at the far one, with panning by the
// share of x in the distance. With limits 250 and 750, a source 500 away has gain 0.5; if dx is
// 300, pan is 0.6, so right stays 0.5 and left is 0.5 * sqrt(0.4), about 0.32.
SpatialMix ComputeSpatialMix(const float* source, const float* listener, float near_distance, float far_distance) {
  const float dx = source[0] - listener[0];
  const float dy = source[1] - listener[1];
  const float dz = source[2] - listener[2];
  const float d = std::sqrt(dz * dz + dx * dx + dy * dy);
  // A position that is infinite or not a number gives silence instead of invalid gains.
  if (!std::isfinite(d)) return SpatialMix{0, 0, 0};
  const float near_limit = std::max(near_distance, 0.0f);
  // Far is never below near. When they are equal no distance lies between them, so the division
  // below cannot be by zero.
  const float far_limit = std::max(far_distance, near_limit);
  float gain = 0;
  if (d <= near_limit) {
    gain = 1;
  } else if (d < far_limit) {
    gain = (far_limit - d) / (far_limit - near_limit);
  }
  // At distance 0 there is no direction, so the sound is centred rather than 0 divided by 0.
  const float pan = d > 0 ? std::clamp(dx / d, -1.0f, 1.0f) : 0.0f;
  // Panning only lowers the far side: a positive pan reduces left, a negative one right, and a
  // centred sound keeps full gain on both.
  return SpatialMix{gain * std::sqrt(1 - std::max(pan, 0.0f)), gain * std::sqrt(1 + std::min(pan, 0.0f)), d};
}

Sound* CurrentSound() { return game::GetContext().sound; }

void Sound::Construct(unsigned char enabled_flag) {
  game::GetContext().sound = this;
  for (auto& channel : channels) channel.reset();
  music = nullptr;
  music_volume = 0;
  default_volume = 0;
  effects_volume = 0;
  std::fill(std::begin(listener), std::end(listener), 0.0f);
  near_distance = 250;
  far_distance = 750;
  enabled = false;
  if (enabled_flag) {
    // Audio is started just to count the devices and stopped again. Sound stays disabled if either
    // step finds nothing to play on.
    if (!as::InitAudio()) {
      log::Write("sound: SDL audio unavailable: %s", as::LastError());
    } else {
      const int devices = as::CountPlaybackDevices();
      as::QuitAudio();
      if (devices == 0) {
        log::Write("sound: no SDL playback device");
      } else {
        enabled = true;
        // One device for the whole game: the music's tracks and the samples
        // come and go, the device stays.
        as::KeepDeviceOpen();
      }
    }
  }
  bank.Construct();
}

// Streams and music close first, then the kept device is released, and the bank and the records go
// last.
void Sound::Destruct() {
  CloseSamples(this);
  ShutdownMusic();
  // Pairs with KeepDeviceOpen, which Construct calls only when it enables sound.
  if (enabled) as::ReleaseDevice();
  ReleaseRecords();
  if (ScriptRun()) {
    const bool closed = !TheMusicStream().Stats().open;
    const bool initialised = as::AudioInitialized();
    log::Write("autotest: %s music-cleanup open=%d audio-init=%d", closed && !initialised ? "PASS" : "FAILED",
               closed ? 0 : 1, initialised ? 1 : 0);
  }
}

void Sound::ReleaseRecords() {
  for (auto& channel : channels) channel.reset();
  bank.Destruct();
  if (game::GetContext().sound == this) game::GetContext().sound = nullptr;
}

// A channel is free when it has no record, whatever its stream is doing. Both ends of the range
// are included.
int Sound::FreeChannel(int first, int last) const {
  for (int c = first; c <= last; ++c) {
    if (!channels[static_cast<std::size_t>(c)]) return c;
  }
  return -1;
}

// Creates the record only when everything worked, so a failed start leaves the channel free. A
// sample the bank does not have fails without a log line; failure is the format for the other
// errors and takes the file and the error text.
bool Sound::StartStream(int channel, const std::string& file, int volume, const SpatialMix* mix, bool loop,
                        const char* failure) {
  unsigned size = 0;
  // Each successful call here is matched by one ReleaseSample, either on the failure path below or
  // when the channel's record is removed.
  const std::uint8_t* bytes = bank.GetSample(file.c_str(), &size);
  if (!bytes) return false;
  Wave wave;
  const bool ok = DecodeWave(std::span<const std::uint8_t>(bytes, size), wave) &&
                  ChannelStream(channel)->Open(std::move(wave), loop, volume, g_samples_muted, mix);
  if (!ok) {
    bank.ReleaseSample(file.c_str());
    log::Write(failure, file.c_str(), SampleStreamError().c_str());
    return false;
  }
  auto record = std::make_unique<SampleChannel>();
  record->file = file;
  record->bytes = bytes;
  record->size = size;
  record->fade_target = static_cast<float>(std::clamp(volume, 0, 127));
  channels[static_cast<std::size_t>(channel)] = std::move(record);
  return true;
}

// Returns -1 when sound is off or no channel is free. A sample that fails to start still returns
// the channel number, but that channel has no record, so the calls that act on a channel ignore
// it.
int Sound::PlaySample(const char* name, int volume, unsigned char flags, float fade_in, float volume_scale) {
  if (!enabled) return -1;
  const int channel = FreeChannel(0, kPlainChannels - 1);
  if (channel < 0) return -1;
  const bool fading = fade_in > 0;
  // A fade-in opens at volume 0, so nothing is heard at full level before the first Update. Bit 2
  // of flags asks for looping.
  if (!StartStream(channel, WavName(name), fading ? 0 : volume, nullptr, (flags & 2) != 0, "samples: cannot play %s: %s")) {
    return channel;
  }
  SampleChannel& record = *channels[static_cast<std::size_t>(channel)];
  record.volume_scale = volume_scale;
  record.fade_target = static_cast<float>(volume);
  if (fading) {
    // Mode 1 fades to the target and plays on, mode 2 closes the stream at the end and 0 means no
    // fade.
    record.fade_mode = 1;
    record.fade_duration = record.fade_remaining = fade_in;
    record.fade_start = record.fade_current = 0;
  }
  return channel;
}

int Sound::Play(const char* name, unsigned char flags, float fade_in) {
  return PlaySample(name, default_volume, flags, fade_in, 1.0f);
}

int Sound::PlayScaled(const char* name, float scale, unsigned char flags, float fade_in) {
  // The scale is kept apart from the mapped volume so that SetEffectsVolume can apply it again.
  return PlaySample(name, MapVolume(effects_volume * scale), flags, fade_in, scale);
}

int Sound::Play3DSample(const char* name, int volume, const float* position, unsigned char flags, int owner) {
  if (!enabled) return -1;
  const int channel = FreeChannel(kPlainChannels, kChannelCount - 1);
  // Without a position nothing is started, though the free channel's number is returned.
  if (channel < 0 || !position) return channel;
  SpatialSource& source = g_sources[static_cast<std::size_t>(channel - kPlainChannels)];
  // Copied, so the caller's array may change or go away. The near and far distances are also fixed
  // at this moment.
  std::copy(position, position + 3, source.position);
  source.near_distance = near_distance;
  source.far_distance = far_distance;
  const SpatialMix mix = ComputeSpatialMix(source.position, listener, source.near_distance, source.far_distance);
  if (StartStream(channel, WavName(name), volume, &mix, (flags & 2) != 0, "samples: cannot play 3D %s: %s")) {
    channels[static_cast<std::size_t>(channel)]->owner = owner;
  }
  return channel;
}

int Sound::Play3D(const char* name, const float* position, unsigned char flags, int owner) {
  return Play3DSample(name, default_volume, position, flags, owner);
}

int Sound::Play3DScaled(const char* name, float scale, const float* position, unsigned char flags, int owner) {
  return Play3DSample(name, MapVolume(effects_volume * scale), position, flags, owner);
}

// Mixes each occupied 3D channel again from its stored source. The new gains reach the ear with
// the next chunks the streams are filled with.
void Sound::SetListenerPosition(const float* position) {
  if (!position) return;
  std::copy(position, position + 3, listener);
  for (int c = kPlainChannels; c < kChannelCount; ++c) {
    if (!channels[static_cast<std::size_t>(c)]) continue;
    const SpatialSource& source = g_sources[static_cast<std::size_t>(c - kPlainChannels)];
    ChannelStream(c)->Spatial(ComputeSpatialMix(source.position, listener, source.near_distance, source.far_distance));
  }
}

namespace {

// A fade's volume word: a fade driven by a non-finite or huge time (a
// script's number) stays within 0..127 instead of an undefined conversion.
int FadeVolume(float volume) {
  // Written as a negated test so that a value that is not a number also gives 0.
  if (!(volume >= 0.0f)) return 0;
  return volume >= 127.0f ? 127 : static_cast<int>(volume);
}

}  // namespace

void Sound::UpdateFades(float seconds) {
  for (int c = 0; c < kChannelCount; ++c) {
    SampleChannel* record = channels[static_cast<std::size_t>(c)].get();
    if (!record || record->fade_mode == 0) continue;
    SampleStream& stream = *ChannelStream(c);
    record->fade_remaining -= seconds;
    // Past the end the exact target is set, which removes rounding left by the steps. A fade of 0
    // seconds gets here on the first update with a positive time.
    if (record->fade_remaining < 0) {
      stream.Volume(FadeVolume(record->fade_target));
      // Only the stream closes here; the record stays until Update's loop retires the channel.
      if (record->fade_mode == 2) stream.Close();
      record->fade_mode = 0;
    } else if (record->fade_duration != 0) {
      // Steps by the fade's slope: from 100 to 0 over 2 seconds, an update of 0.5 adds -25 and
      // gives 75. The value is kept as a float so that small steps are not lost to truncation.
      record->fade_current += (record->fade_target - record->fade_start) / record->fade_duration * seconds;
      stream.Volume(FadeVolume(record->fade_current));
    } else {
      // Reached when a fade of no length meets an update of 0 seconds; the division above is
      // avoided.
      stream.Volume(0);
    }
  }
}

// Also accepts an empty channel. The file name is read from the record, so the bank release must
// come before the reset.
void Sound::RetireChannel(int channel) {
  auto& record = channels[static_cast<std::size_t>(channel)];
  ChannelStream(channel)->Close();
  if (record) bank.ReleaseSample(record->file.c_str());
  record.reset();
}

void Sound::Update(float seconds) {
  if (!enabled) return;
  // Comes before the retiring loop, so a channel whose fade-out ends now is freed in the same
  // call. The bank is updated last, after those samples were given back.
  UpdateFades(seconds);
  for (int c = 0; c < kChannelCount; ++c) {
    if (channels[static_cast<std::size_t>(c)] && !ChannelStream(c)->Stats().playing) RetireChannel(c);
  }
  bank.Update(seconds);
}

void Sound::SetEffectsVolume(float volume) {
  // The comparison is false for a value that is not a number, so that gives 0 as well.
  effects_volume = volume >= 0 ? std::min(volume, 1.0f) : 0.0f;
  default_volume = MapVolume(effects_volume);
  // Adjusts plain channels only; 3D ones keep the volume they started with. A channel in a fade is
  // skipped and goes on to the target worked out earlier.
  for (int c = 0; c < kPlainChannels; ++c) {
    const SampleChannel* record = channels[static_cast<std::size_t>(c)].get();
    if (record && record->fade_mode == 0) ChannelStream(c)->Volume(MapVolume(record->volume_scale * effects_volume));
  }
}

void Sound::SetChannelVolume(int channel, float scale) {
  if (!ValidChannel(channel) || !channels[static_cast<std::size_t>(channel)]) return;
  ChannelStream(channel)->Volume(MapVolume(effects_volume * scale));
  // Remembered so that a later change of the effects volume keeps this channel's proportion.
  channels[static_cast<std::size_t>(channel)]->volume_scale = scale;
}

void Sound::FadeChannelTo(int channel, float scale, float seconds) {
  if (!ValidChannel(channel) || !channels[static_cast<std::size_t>(channel)]) return;
  SampleChannel& record = *channels[static_cast<std::size_t>(channel)];
  record.volume_scale = scale;
  record.fade_target = static_cast<float>(MapVolume(effects_volume * scale));
  // Starts from the stream's present volume, so a fade begun in the middle of another does not
  // jump.
  record.fade_start = record.fade_current = static_cast<float>(ChannelStream(channel)->Stats().volume);
  record.fade_duration = record.fade_remaining = seconds;
  record.fade_mode = 1;
}

void Sound::FadeChannelOut(int channel, float seconds) {
  if (!ValidChannel(channel) || !channels[static_cast<std::size_t>(channel)]) return;
  SampleChannel& record = *channels[static_cast<std::size_t>(channel)];
  record.fade_target = 0;
  record.fade_start = record.fade_current = static_cast<float>(ChannelStream(channel)->Stats().volume);
  record.fade_duration = record.fade_remaining = seconds;
  record.fade_mode = 2;
}

// Plays the channel's sample again from its beginning.
void Sound::StartChannel(int channel) {
  if (ValidChannel(channel) && channels[static_cast<std::size_t>(channel)]) ChannelStream(channel)->Start();
}

void Sound::StopAllSamples() {
  if (!enabled) return;
  for (int c = 0; c < kChannelCount; ++c) RetireChannel(c);
  // Lets the bank handle the releases at once without moving time forward.
  Update(0);
}

// Takes the name without its extension and returns the lowest matching channel, ignoring case.
int Sound::FindChannel(const char* name) const {
  if (!enabled) return -1;
  const std::string file = WavName(name);
  for (int c = 0; c < kChannelCount; ++c) {
    const SampleChannel* record = channels[static_cast<std::size_t>(c)].get();
    if (record && ascii::EqualsNoCase(record->file, file)) return c;
  }
  return -1;
}

// The bank is open even when sound is off, so the sound script can be checked.
bool Sound::HasSample(const char* name) const { return bank.HasSample(WavName(name).c_str()); }

int Sound::CountOwnerSamples(int owner) const {
  if (!enabled) return 0;
  return static_cast<int>(std::count_if(channels.begin(), channels.end(),
                                        [owner](const auto& record) { return record && record->owner == owner; }));
}

bool Sound::ChannelHolds(int channel, const char* name) const {
  if (!ValidChannel(channel)) return false;
  const SampleChannel* record = channels[static_cast<std::size_t>(channel)].get();
  return record && ascii::EqualsNoCase(record->file, WavName(name));
}

void Sound::Mute() {
  // Runs even when sound is disabled, so the setting is remembered; the music is touched only when
  // it is enabled.
  MuteSamples(true);
  if (enabled) TheMusicStream().Mute(true);
}

void Sound::Unmute() {
  MuteSamples(false);
  if (enabled) TheMusicStream().Mute(false);
}

bool Sound::PlayStream(const char* path) {
  if (!enabled) return false;
  // The old track ends before the new one is tried, so a failed open leaves no music playing.
  TheMusicStream().Close();
  music = nullptr;
  if (TheMusicStream().Open(path, music_volume)) {
    music = TheMusicStream().Handle();
    return true;
  }
  log::Write("music: cannot play %s", path ? path : "(null)");
  return false;
}

// The music handle doubles as the sign that a track was opened; the calls around here do nothing
// while it is null.
bool Sound::IsStreamActive() const { return enabled && music && TheMusicStream().Stats().playing; }
bool Sound::IsStreamStopped() const { return enabled && music && TheMusicStream().Stats().paused; }

void Sound::PauseStream() {
  if (enabled && music) TheMusicStream().Pause();
}

void Sound::ResumeStream() {
  if (enabled && music) TheMusicStream().Resume();
}

void Sound::CloseStream() {
  if (!enabled || !music) return;
  TheMusicStream().Close();
  music = nullptr;
}

void Sound::SetMusicVolume(float volume) {
  music_volume = volume >= 0 ? std::min(volume, 1.0f) : 0.0f;
  if (enabled) TheMusicStream().SetVolume(music_volume);
}

// Unlike CloseStream it has no conditions, so Destruct can call it in any state.
void Sound::ShutdownMusic() {
  TheMusicStream().Close();
  music = nullptr;
}

// Sound may be null; the streams are then closed without any bank release. It does not test
// enabled, unlike StopAllSamples.
void CloseSamples(Sound* sound) {
  bool closed = true;
  for (int c = 0; c < kChannelCount; ++c) {
    ChannelStream(c)->Close();
    if (sound && sound->channels[static_cast<std::size_t>(c)]) {
      sound->bank.ReleaseSample(sound->channels[static_cast<std::size_t>(c)]->file.c_str());
      sound->channels[static_cast<std::size_t>(c)].reset();
    }
    closed = closed && !ChannelStream(c)->Stats().open;
  }
  if (ScriptRun()) log::Write("autotest: %s samples-cleanup closed=%d", closed ? "PASS" : "FAILED", closed ? 1 : 0);
}

void MuteSamples(bool muted) {
  // Kept for streams opened later, since Mute has no effect on a closed one.
  g_samples_muted = muted;
  for (int c = 0; c < kChannelCount; ++c) ChannelStream(c)->Mute(muted);
}

SampleStreamStats GetSampleStats(int channel) {
  SampleStream* stream = ChannelStream(channel);
  return stream ? stream->Stats() : SampleStreamStats{};
}

// On false, users and size are left as they were.
bool FindCurrentBankEntry(const char* name, int& users, unsigned& size) {
  const Sound* sound = CurrentSound();
  if (!sound || !sound->bank.bank || !name) return false;
  const SoundBankEntry* entry = sound->bank.bank->Find(name);
  if (!entry) return false;
  users = entry->users;
  size = static_cast<unsigned>(entry->size);
  return true;
}

MusicStreamStats GetMusicStats() { return TheMusicStream().Stats(); }
bool SeekMusicForTest(double seconds) { return TheMusicStream().SeekForTest(seconds); }

}  // namespace vux::audio
