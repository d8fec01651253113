#pragma once
// MP3 decoding to 32-bit float frames through libmpg123, for the music
// stream. The whole stream is scanned at open so that the length is exact,
// and the output format is fixed to the first frame's rate and channels: a
// later frame of another format is converted to it, or ends the decoding when
// it cannot be, and never changes what a read produces.
#include <cstddef>
#include <cstdint>

namespace vux::audio {

class Mp3Decoder {
 public:
  static constexpr std::int64_t kMaxReadFrames = 4096;

  Mp3Decoder() = default;
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // False (closed) when the file cannot be opened, holds no MPEG audio frame,
  // or has more than 2 channels or no rate.
  bool OpenFile(const char* path);
  // The same over bytes in memory, which must outlive the decoder's use.
  bool OpenMemory(const std::uint8_t* data, std::size_t size);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  std::int32_t Channels() const { return channels_; }
  std::int32_t Rate() const { return rate_; }
  std::int64_t TotalFrames() const { return total_frames_; }  // 0 when unknown

  // Decodes up to min(frames, 4096) frames into `out` (room for that many
  // frames of Channels() floats); the number decoded, 0 at the end or on an
  // error. Allocates nothing.
  std::int64_t ReadFrames(float* out, std::int64_t frames);
  // Moves decoding to the frame; false on failure.
  bool Seek(std::int64_t frame);

  struct Memory {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
  };

 private:
  bool Begin(bool opened);
  void* handle_ = nullptr;  // mpg123_handle
  std::int32_t channels_ = 0;
  std::int32_t rate_ = 0;
  std::int64_t total_frames_ = 0;
  bool stopped_ = false;
  Memory memory_;
};

}  // namespace vux::audio
