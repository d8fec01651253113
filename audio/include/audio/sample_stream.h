#pragma once
// One decoded sample played through its own device stream. The process has
// 24 of them, one per sound channel; a spatial stream (channels 16..23) is
// always stereo and down-mixes its sample with the gains of a SpatialMix.
// All operations are for the main thread; the get-callback runs on SDL's
// audio thread under the stream's lock.
#include <cstdint>
#include <memory>
#include <string>

#include "audio/wave.h"

namespace vux::platform::audio_stream { struct Stream; }

namespace vux::audio {

struct SpatialMix {
  float left = 1;
  float right = 1;
  float distance = 0;
};

struct SampleStreamStats {
  bool open = false;
  bool playing = false;
  bool loop = false;
  bool failed = false;
  std::int32_t volume = 0;  // 0..127
  float gain = 0;
  double position = 0;  // seconds heard
  double level_sum = 0;
  std::uint64_t frames_delivered = 0;
  float left_gain = 1;
  float right_gain = 1;
  float distance = 0;
  double left_level_sum = 0;
  double right_level_sum = 0;
  std::uint32_t device = 0;
};

class SampleStream {
 public:
  struct Impl;
  SampleStream();
  ~SampleStream();
  SampleStream(const SampleStream&) = delete;
  SampleStream& operator=(const SampleStream&) = delete;

  // Plays the wave from its start; a mix makes the stream spatial (stereo).
  // False for an empty or malformed wave (channels 1 or 2, whole frames,
  // 1..384000 Hz), when SDL audio cannot be initialised, or when the device
  // stream cannot open (logged "samples: SDL stream failed: %s (audio driver
  // %s)") or fails at once.
  bool Open(Wave wave, bool loop, int volume, bool muted, const SpatialMix* mix);
  // Restarts from the beginning: clears SDL's queue and primes 0.1 s.
  void Start();
  // A closed stream gives all zeros with both gains 1.
  SampleStreamStats Stats() const;
  // Clamped to 0..127; the gain is volume / 127 unless muted.
  void Volume(int volume);
  void Mute(bool muted);
  // Gains and distance for data produced from now on.
  void Spatial(const SpatialMix& mix);
  void Close();
  // The device stream (null while closed), for tests and the harness.
  platform::audio_stream::Stream* Handle() const;

 private:
  std::unique_ptr<Impl> impl_;
};

// SDL's last error text.
std::string SampleStreamError();

// The process-wide stream of a sound channel 0..23 (null for other numbers).
SampleStream* ChannelStream(int channel);

}  // namespace vux::audio
