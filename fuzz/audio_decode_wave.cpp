// WAV decoding on arbitrary bytes: either a well-formed wave or an empty one.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "audio/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::audio::Wave wave;
  const bool ok = vux::audio::DecodeWave(std::span<const std::uint8_t>(data, size), wave);
  if (ok) {
    if (wave.channels != 1 && wave.channels != 2) std::abort();
    if (wave.rate <= 0 || wave.rate > vux::audio::kMaxWaveRate) std::abort();
    if (wave.samples.empty() || wave.samples.size() % static_cast<std::size_t>(wave.channels) != 0) std::abort();
  } else if (wave.channels != 0 || wave.rate != 0 || !wave.samples.empty()) {
    std::abort();
  }
  return 0;
}
