/*
 * Replaces the image data of each matching sprite's animations with one encoded frame whose bytes
 * are all 255.
 */
#include "gui_testsupport/opaque_sprites.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "content/sprite_pack.h"

namespace vux::gui::testing {

void MakeOpaque(ui::SpriteBank& bank, const char* name) {
  for (ui::Sprite& sprite : bank.sprites) {
    if (sprite.name != name) continue;
    for (ui::SpriteAnim& anim : sprite.anims) {
      anim.GetFrame(0, 0);  // the tables first, then one opaque frame for all
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(anim.width) * anim.height * 2, 255);
      std::vector<std::uint8_t> bytes;
      sprite_pack::EncodeFrame(pixels, anim.width, anim.height, false, sprite_pack::kDefaultRunLength, bytes);
      // Replaces the animation's data with this single frame.
      anim.whole = bytes;
      anim.whole_loaded = true;
      // With offsets of zero, all frames start at that same data.
      std::fill(anim.offsets.begin(), anim.offsets.end(), 0u);
    }
  }
}

}  // namespace vux::gui::testing
