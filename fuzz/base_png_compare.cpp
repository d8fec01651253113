// The PNG reader against the reader it replaced: for every input both accept
// it with the same picture or both refuse it with the same message.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "../base/tests/png_old_reader.h"
#include "base/png_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  vux::png_read::Image ours;
  vux::png_read::Image old;
  std::string our_error;
  std::string old_error;
  const bool our_ok = vux::png_read::Decode(bytes, ours, our_error);
  const bool old_ok = vux::png_old::Decode(bytes, old, old_error);
  if (our_ok != old_ok) std::abort();
  if (!our_ok) {
    if (our_error != old_error) std::abort();
    return 0;
  }
  if (ours.width != old.width || ours.height != old.height || ours.channels != old.channels ||
      ours.bit_depth != old.bit_depth || ours.indexed != old.indexed || ours.palette != old.palette ||
      ours.pixels != old.pixels)
    std::abort();
  return 0;
}
