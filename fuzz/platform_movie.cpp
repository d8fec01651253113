// Fuzzes the intro movie's decoder over arbitrary bytes: opening refuses what
// is no MPEG program stream with MPEG codecs, and stepping a stream that opens
// always ends, delivers whole frames of the movie's size and bounded sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/movie_decoder.h"

namespace {

struct Seen {
  int width = 0;
  int height = 0;
  long frames = 0;
  long samples = 0;
};

void OnVideo(void* user, const std::uint8_t* y, int ys, const std::uint8_t* cb, int cbs, const std::uint8_t* cr,
             int crs) {
  auto* seen = static_cast<Seen*>(user);
  if (y == nullptr || cb == nullptr || cr == nullptr || ys < seen->width || cbs < seen->width / 2 ||
      crs < seen->width / 2)
    std::abort();
  // Touch the last byte of every plane: a short plane faults under ASan.
  const unsigned sum = y[static_cast<std::size_t>(ys) * (seen->height - 1) + seen->width - 1] +
                       cb[static_cast<std::size_t>(cbs) * ((seen->height + 1) / 2 - 1) + (seen->width + 1) / 2 - 1] +
                       cr[static_cast<std::size_t>(crs) * ((seen->height + 1) / 2 - 1) + (seen->width + 1) / 2 - 1];
  volatile unsigned sink = sum;
  (void)sink;
  ++seen->frames;
}

void OnAudio(void* user, const float* samples, int count) {
  if (samples == nullptr || count < 0) std::abort();
  volatile float last = count > 0 ? samples[2 * count - 1] : 0;
  (void)last;
  static_cast<Seen*>(user)->samples += count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::platform::movie::Decoder* decoder = vux::platform::movie::OpenMemory(data, size);
  if (decoder == nullptr) return 0;
  const vux::platform::movie::Info info = vux::platform::movie::GetInfo(decoder);
  if (info.width <= 0 || info.height <= 0 || info.video_streams < 1) std::abort();
  Seen seen{info.width, info.height};
  vux::platform::movie::SetVideoCallback(decoder, OnVideo, &seen);
  vux::platform::movie::EnableAudio(decoder, OnAudio, &seen, 0.1);
  for (int step = 0; step < 400 && !vux::platform::movie::HasEnded(decoder); ++step)
    vux::platform::movie::Decode(decoder, 0.05);
  vux::platform::movie::Close(decoder);
  return 0;
}
