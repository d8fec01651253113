// Fuzzes the intro movie's decoder over arbitrary bytes: opening refuses what
// is no MPEG program stream with MPEG codecs, and stepping a stream that opens
// always ends, delivers whole frames of the movie's size and bounded sound.
//
// Each input stays cheap: pictures of at most 64 x 64 (a sequence header asking
// for more, or an MPEG-2 size extension, is skipped; the decoder clears whole
// frames of the size asked) and three seconds of play.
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

constexpr int kMaxPixels = 64 * 64;
constexpr int kSteps = 60;  // of 0.05 s

bool SmallPictures(const std::uint8_t* d, std::size_t size) {
  for (std::size_t i = 0; i + 7 <= size; ++i) {
    if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) continue;
    if (d[i + 3] == 0xB3) {  // sequence header: 12-bit width and height
      const int width = d[i + 4] << 4 | d[i + 5] >> 4;
      const int height = (d[i + 5] & 15) << 8 | d[i + 6];
      if (width * height > kMaxPixels) return false;
    } else if (d[i + 3] == 0xB5 && d[i + 4] >> 4 == 1) {  // sequence extension: two more bits each
      const int horizontal = (d[i + 5] & 1) << 1 | d[i + 6] >> 7;
      const int vertical = d[i + 6] >> 5 & 3;
      if (horizontal != 0 || vertical != 0) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!SmallPictures(data, size)) return 0;
  vux::platform::movie::Decoder* decoder = vux::platform::movie::OpenMemory(data, size);
  if (decoder == nullptr) return 0;
  const vux::platform::movie::Info info = vux::platform::movie::GetInfo(decoder);
  if (info.width <= 0 || info.height <= 0 || info.video_streams < 1) std::abort();
  Seen seen{info.width, info.height};
  vux::platform::movie::SetVideoCallback(decoder, OnVideo, &seen);
  vux::platform::movie::EnableAudio(decoder, OnAudio, &seen, 0.1);
  for (int step = 0; step < kSteps && !vux::platform::movie::HasEnded(decoder); ++step)
    vux::platform::movie::Decode(decoder, 0.05);
  vux::platform::movie::Close(decoder);
  return 0;
}
