// MP3 decoding on arbitrary bytes: no read grows past 4096 frames of the
// format fixed at open, and a seek anywhere keeps the decoder sound.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/mp3_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int64_t seek_to = std::int64_t{data[0]} * 577;
  const std::int64_t step = std::int64_t{data[1]} * 37 + 1;
  vux::audio::Mp3Decoder decoder;
  if (!decoder.OpenMemory(data + 2, size - 2)) return 0;
  const int channels = decoder.Channels();
  if ((channels != 1 && channels != 2) || decoder.Rate() <= 0 || decoder.TotalFrames() < 0) std::abort();
  // One guard frame past the largest read catches a decoder writing too far.
  std::vector<float> buffer(static_cast<std::size_t>(vux::audio::Mp3Decoder::kMaxReadFrames + 1) * 2, 12345.0f);
  for (int round = 0; round < 2; ++round) {
    for (int reads = 0; reads < 200; ++reads) {
      const std::int64_t n = decoder.ReadFrames(buffer.data(), step * (reads + 1));
      if (n < 0 || n > vux::audio::Mp3Decoder::kMaxReadFrames || n > step * (reads + 1)) std::abort();
      if (buffer[buffer.size() - 1] != 12345.0f || buffer[buffer.size() - 2] != 12345.0f) std::abort();
      if (n == 0) break;
    }
    decoder.Seek(seek_to);
  }
  return 0;
}
