#pragma once
// The one piece of music: an MP3 file decoded to float frames and pulled by
// the device through the get-callback of its own stream. One process-wide
// instance (TheMusicStream); the sound object's music facade is the only way
// the game reaches it.
#include <cstdint>
#include <memory>

namespace vux::platform::audio_stream { struct Stream; }

namespace vux::audio {

struct MusicStreamStats {
  bool open = false;
  bool playing = false;
  bool paused = false;
  bool ended = false;
  bool failed = false;
  double position = 0;  // seconds heard
  double length = 0;    // seconds
  std::int32_t queued = 0;
  std::int32_t volume = 0;
  float gain = 0;
  std::uint64_t frames_decoded = 0;
  double level_sum = 0;
  std::uint32_t device = 0;
};

class MusicStream {
 public:
  struct Impl;
  MusicStream();
  ~MusicStream();
  MusicStream(const MusicStream&) = delete;
  MusicStream& operator=(const MusicStream&) = delete;

  // Opens and starts the file at `volume` (0..1). False (closed) for a null
  // path, a file the decoder refuses, no decoded frame, or an SDL failure
  // (logged "music: SDL audio init failed: %s" or "music: SDL stream failed:
  // %s (audio driver %s)"). Logs "music: %s via SDL3/dr_mp3 (%u Hz, %u
  // channels, %.3f s)" on success.
  bool Open(const char* path, float volume);
  // Ends playback and resets everything but the muted flag.
  void Close();
  void SetVolume(float volume);
  void Pause();
  void Resume();
  // Kept across Close and Open.
  void Mute(bool muted);
  MusicStreamStats Stats() const;
  // Moves decoding to min(seconds, length); false for a negative, infinite
  // or NaN time, without a stream, or when the seek fails.
  bool SeekForTest(double seconds);
  platform::audio_stream::Stream* Handle() const;

 private:
  std::unique_ptr<Impl> impl_;
};

MusicStream& TheMusicStream();

// 0..1 to a stream volume 0..127: trunc(min(v, 1) x 127); 0 for negative or
// NaN values, and any result below 3 becomes 0.
std::int32_t MapVolume(float volume);

}  // namespace vux::audio
