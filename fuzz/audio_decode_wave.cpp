// WAV decoding on arbitrary bytes: either a well-formed wave or an empty one.
// The layout check reads the same bytes piece by piece, never outside them,
// and passes every wave the decoder takes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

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
  const vux::audio::WaveReader read = [data, size](std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > size || size - offset < out.size()) return false;
    if (!out.empty()) std::memcpy(out.data(), data + offset, out.size());
    return true;
  };
  std::string error;
  const bool laid_out = vux::audio::CheckWaveLayout(size, read, error);
  if (laid_out != error.empty()) std::abort();
  if (ok && !laid_out) std::abort();
  return 0;
}
