// Sprite archive header: the parser must consume exactly the input or fail
// with a "sprite header: " message, and its records must fit the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/sprite_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 20)) return 0;
  vux::convert::SpriteBank bank;
  std::string error;
  const bool ok = vux::convert::ParseSpriteBank({data, size}, bank, error);
  if (!ok && error.rfind("sprite header: ", 0) != 0) __builtin_trap();
  if (ok) {
    std::size_t bytes = 28;
    for (const auto& s : bank.sprites) {
      bytes += 1 + s.name.size() + 12 + (s.type == 5 ? 4 : 0) + 768 * s.palettes.size();
      bytes += s.animations.size() * 22;
    }
    if (bytes > size) __builtin_trap();
  }
  return 0;
}
