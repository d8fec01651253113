#pragma once
// The one sound object of the running game: short samples of the sound bank
// on 24 channels (0..15 plain, 16..23 placed in stereo around a listener),
// channel fades, the effects volume, and the music facade. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/music_stream.h"
#include "audio/sample_stream.h"
#include "audio/sound_bank.h"

namespace vux::audio {

inline constexpr int kChannelCount = 24;
inline constexpr int kPlainChannels = 16;

struct SampleChannel {
  std::string file;  // sample name + ".wav", case kept
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  std::int32_t fade_mode = 0;  // 0 none, 1 fade to a volume, 2 fade out and stop
  float volume_scale = 1;
  float fade_target = 0;
  float fade_start = 0;
  float fade_current = 0;
  float fade_duration = 0;
  float fade_remaining = 0;
  std::int32_t owner = -1;
};

struct Sound {
  bool enabled = false;
  platform::audio_stream::Stream* music = nullptr;  // the last successful play
  float music_volume = 0;
  std::array<std::unique_ptr<SampleChannel>, kChannelCount> channels;
  std::int32_t default_volume = 0;
  float effects_volume = 0;
  float listener[3] = {};
  float near_distance = 250;
  float far_distance = 750;
  SoundBankRecord bank;

  // Registers the object as the current sound, empties it and, when enabled,
  // checks that SDL audio and a playback device exist (else runs disabled,
  // logging "sound: SDL audio unavailable: %s" or "sound: no SDL playback
  // device"); then opens the bank (fatal when it cannot).
  void Construct(unsigned char enabled_flag);
  void Destruct();
  void ReleaseRecords();

  int PlaySample(const char* name, int volume, unsigned char flags, float fade_in, float volume_scale);
  int Play(const char* name, unsigned char flags, float fade_in);
  int PlayScaled(const char* name, float scale, unsigned char flags, float fade_in);
  int Play3DSample(const char* name, int volume, const float* position, unsigned char flags, int owner);
  int Play3D(const char* name, const float* position, unsigned char flags, int owner);
  int Play3DScaled(const char* name, float scale, const float* position, unsigned char flags, int owner);
  void SetListenerPosition(const float* position);
  void UpdateFades(float seconds);
  void Update(float seconds);
  void SetEffectsVolume(float volume);
  float GetEffectsVolume() const { return effects_volume; }
  void SetChannelVolume(int channel, float scale);
  void FadeChannelTo(int channel, float scale, float seconds);
  void FadeChannelOut(int channel, float seconds);
  void StartChannel(int channel);
  void StopAllSamples();
  int FindChannel(const char* name) const;
  bool HasSample(const char* name) const;
  int CountOwnerSamples(int owner) const;
  // True while the channel holds a record of that sample (name without
  // ".wav", compared without ASCII case).
  bool ChannelHolds(int channel, const char* name) const;
  void Mute();
  void Unmute();

  // Music facade.
  bool PlayStream(const char* path);
  bool IsStreamActive() const;
  bool IsStreamStopped() const;
  void PauseStream();
  void ResumeStream();
  void CloseStream();
  void SetMusicVolume(float volume);
  void ShutdownMusic();

 private:
  int FreeChannel(int first, int last) const;
  bool StartStream(int channel, const std::string& file, int volume, const SpatialMix* mix, bool loop,
                   const char* failure);
  void RetireChannel(int channel);
};

Sound* CurrentSound();
// Closes all 24 streams and frees the records (teardown).
void CloseSamples(Sound* sound);
// The process-wide sample mute flag: mutes or unmutes all 24 streams.
void MuteSamples(bool muted);
// Stream statistics of channels 0..23; an all-zero record (gains 1) otherwise.
SampleStreamStats GetSampleStats(int channel);
// The current sound's bank entry whose name equals `name` without ASCII case
// (no ".wav" added): its users and size.
bool FindCurrentBankEntry(const char* name, int& users, unsigned& size);
MusicStreamStats GetMusicStats();
bool SeekMusicForTest(double seconds);

// The stereo gains of a source for a listener: full gain up to `near`,
// silence from `far`, linear between; panned by the x offset.
SpatialMix ComputeSpatialMix(const float* source, const float* listener, float near_distance, float far_distance);

}  // namespace vux::audio
