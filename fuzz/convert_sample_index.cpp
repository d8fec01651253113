// Sound bank index: every accepted record must name a content key and lie
// inside the bank whose size the input's first eight bytes give.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "convert/sound_samples.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8 || size > (1 << 16)) return 0;
  std::uint64_t bank_size = 0;
  for (int i = 0; i < 8; ++i) bank_size |= std::uint64_t{data[i]} << (8 * i);
  bank_size &= 0x1FFFFFFFFull;
  const std::span<const std::uint8_t> index(data + 8, size - 8);
  std::vector<vux::convert::SoundSample> samples;
  std::string error;
  const bool ok = vux::convert::ParseSampleIndex(index, bank_size, samples, error);
  if (ok != error.empty()) __builtin_trap();
  if (ok && samples.size() != index.size() / 40) __builtin_trap();
  std::set<std::string> names;
  for (const auto& s : samples) {
    if (!vux::ascii::IsKey(s.name) || s.size == 0 || std::uint64_t{s.offset} + s.size > bank_size) __builtin_trap();
    if (!names.insert(s.name).second) __builtin_trap();
  }
  vux::convert::IsWaveFile(index);
  return 0;
}
