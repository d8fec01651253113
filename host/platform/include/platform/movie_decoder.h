#pragma once
// The intro movie's decoder: an MPEG program stream (MPEG-1/2 video, MPEG
// audio) stepped by time. Each step delivers the video frames that became due
// and the sound up to a lead time ahead of the movie clock, so a consumer's
// sound queue stays bounded. Anything else (another container or codec, a
// broken file) refuses to open. Main thread only.
#include <cstddef>
#include <cstdint>

namespace vux::platform::movie {

struct Decoder;

struct Info {
  std::int32_t width = 0;
  std::int32_t height = 0;
  double frame_rate = 0;
  double duration = 0;  // seconds, 0 when unknown
  std::int32_t video_streams = 0;
  std::int32_t audio_streams = 0;
  std::int32_t sample_rate = 0;  // of the first audio stream, 0 without one
};

// Planes of one 4:2:0 frame; strides in bytes.
using VideoCallback = void (*)(void* user, const std::uint8_t* y, int y_stride, const std::uint8_t* cb,
                               int cb_stride, const std::uint8_t* cr, int cr_stride);
// `count` stereo frames of interleaved float samples.
using AudioCallback = void (*)(void* user, const float* samples, int count);

// Null when the file is no MPEG program stream with MPEG video and audio
// codecs, or cannot be read; the whole file is probed (up to 5120000 bytes).
Decoder* OpenFile(const char* path);
// The same over bytes in memory (kept by the caller while the decoder lives).
Decoder* OpenMemory(const std::uint8_t* bytes, std::size_t size);
void Close(Decoder* decoder);

Info GetInfo(const Decoder* decoder);
void SetVideoCallback(Decoder* decoder, VideoCallback callback, void* user);
// Audio stays off until enabled; lead: how far sound runs ahead of the clock.
void EnableAudio(Decoder* decoder, AudioCallback callback, void* user, double lead_seconds);
// Advances the movie clock by `seconds` (negative or non-finite counts as 0).
void Decode(Decoder* decoder, double seconds);
bool HasEnded(const Decoder* decoder);

}  // namespace vux::platform::movie
