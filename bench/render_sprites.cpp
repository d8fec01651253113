// Sprites drawn into the world with depth and toning at typical guest and
// building sizes, and text drawn into the scene. Rates are draws per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/font_text.h"
#include "render/fonts.h"
#include "render/palette_toning.h"
#include "render/renderer.h"
#include "render/renderer_ops.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace {

// About three quarters covered, in runs of up to 24 pixels.
std::vector<std::uint8_t> MakeFrame(int w, int h) {
  // Each run starts with a signed count byte: a positive n is followed by n index bytes, a
  // negative one skips that many pixels and has no data. A covered run of 5 takes six bytes, a gap
  // of 5 the single byte 251.
  std::vector<std::uint8_t> bytes;
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      seed = seed * 1103515245u + 12345u;
      // At least 1, so the loop always advances, and cut to what is left of the row, so no run
      // crosses into the next.
      const int n = std::min<int>(1 + static_cast<int>((seed >> 16) % 24), w - x);
      if ((seed >> 8) % 4 != 0) {
        bytes.push_back(static_cast<std::uint8_t>(n));
        // The mask keeps indices in 0 to 63, within the 64-entry palettes MakeSprite assigns.
        for (int k = 0; k < n; ++k) bytes.push_back(static_cast<std::uint8_t>((seed >> (k % 8)) & 63));
      } else {
        bytes.push_back(static_cast<std::uint8_t>(-n));
      }
      x += n;
    }
  }
  return bytes;
}

// A character sprite of one frame whose frames are already produced.
vux::ui::Sprite MakeSprite(int w, int h) {
  vux::ui::Sprite sprite;
  sprite.name = "bench";
  sprite.kind = 3;
  sprite.tone_group = 1;
  sprite.palettes.assign(4, std::vector<std::uint16_t>(64, 0x1234));
  vux::ui::SpriteAnim anim;
  anim.name = "idle";
  anim.frames_per_direction = 1;
  anim.directions = 1;
  anim.unique_frames = 1;
  anim.width = static_cast<std::uint16_t>(w);
  anim.height = static_cast<std::uint16_t>(h);
  // Minus half the width and minus the full height: a 24 x 48 sprite gets -12 and -48.
  anim.hotspot_x = static_cast<std::int16_t>(-w / 2);
  anim.hotspot_y = static_cast<std::int16_t>(-h);
  anim.frame_map = {0};
  anim.offsets = {0};
  anim.whole = MakeFrame(w, h);
  anim.whole_loaded = anim.frames_available = true;
  sprite.anims.push_back(std::move(anim));
  return sprite;
}

// A projection that takes world x and y as screen pixels, dropping fractions, so the benchmark
// chooses directly where a sprite lands. Depth grows by 16 per pixel down the screen: y 150 gives
// 2400. It expects y not to be negative, as depth is unsigned.
class Flat : public vux::ui::WorldProjection {
 public:
  void WorldToScreen(const float* p, std::int32_t& x, std::int32_t& y) const override {
    x = static_cast<std::int32_t>(p[0]);
    y = static_cast<std::int32_t>(p[1]);
  }
  std::uint32_t GetDepth(const float* p) const override { return static_cast<std::uint32_t>(p[1]) * 16; }
  std::int32_t ActorTileOffset(const float*) const override { return 0; }
  void Origin(std::int32_t& x, std::int32_t& y) const override { x = y = 0; }
};

// Fills in by hand the renderer fields these benchmarks rely on, without creating a display. The
// scene and light buffers must keep one element per pixel of width * height.
void MakeRenderer(vux::ui::Renderer& r) {
  r.width = 800;
  r.height = 600;
  r.scene.assign(800 * 600, 0);
  r.light.assign(800 * 600, 0);
  r.viewport[2] = 800;
  r.viewport[3] = 544;
  r.words = vux::renderer_ops::PixelWordsFor(true);
}

void BM_DrawInWorldToned(benchmark::State& state) {
  vux::ui::Renderer r;
  MakeRenderer(r);
  vux::ui::Sprite sprite = MakeSprite(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  vux::ui::PaletteModifiers modifiers;
  for (std::size_t i = 0; i < modifiers.table.size(); ++i) modifiers.table[i] = static_cast<std::uint16_t>(i * 37);
  // Registers the address of a local, so it has to be withdrawn before this function returns.
  vux::ui::SetPaletteModifiers(&modifiers);
  vux::ui::SpriteInstance instance;
  instance.sprite = &sprite;
  const Flat world;
  float position[3] = {0, 0, 0};
  int i = 0;
  for (auto _ : state) {
    // 37 shares no factor with 600, nor 53 with 350, so x visits all of 100 to 699 and y all of
    // 150 to 499 before repeating. Draw 20 lands at x 240, y 160. The scene is not cleared between
    // draws.
    position[0] = static_cast<float>(100 + (i * 37) % 600);
    position[1] = static_cast<float>(150 + (i * 53) % 350);
    instance.DrawInWorldToned(r, world, position, 1.0f + static_cast<float>(i % 10), 1.3f, 0.0f);
    ++i;
  }
  vux::ui::SetPaletteModifiers(nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawInWorldToned)->Args({24, 48})->Args({128, 112})->Args({256, 200});

// Lays 256 glyphs side by side in an atlas 1792 pixels wide, 7 columns apart with edges 6 apart.
// Character 65 runs from 455 to 461, and the last one ends at 1791, still inside the atlas.
vux::ui::BitmapFont MakeFont() {
  vux::ui::BitmapFont font;
  vux::ui::images::Construct(font.atlas, 256 * 7, 12, 8, false);
  for (std::size_t i = 0; i < font.atlas.pixels.size(); ++i) font.atlas.pixels[i] = static_cast<std::uint8_t>(i % 4);
  // The counter is 16 bits wide because an 8-bit one would wrap before reaching 256 and never end
  // the loop.
  for (std::uint16_t c = 0; c < 256; ++c) font.glyphs[c] = {static_cast<std::uint16_t>(c * 7), 0,
                                                            static_cast<std::uint16_t>(c * 7 + 6), 12};
  font.size = 12;
  return font;
}

// Argument 0 draws one line of 41 characters, argument 1 wraps a paragraph of 167. An item is one
// call, so the second rate counts paragraphs. The strings are built before the loop to keep their
// allocation out of the timing.
void BM_DrawText(benchmark::State& state) {
  vux::ui::Renderer r;
  MakeRenderer(r);
  const vux::ui::BitmapFont font = MakeFont();
  vux::ui::FontText text;
  vux::ui::font_text::Construct(text, &font, nullptr, r);
  vux::ui::font_text::SetRect(text, 100, 100, 300, 200);
  const std::u16string line = u"Guests love the new beach bar by the pier";
  const std::u16string paragraph = line + u" " + line + u" " + line + u" " + line;
  for (auto _ : state) {
    if (state.range(0) == 0)
      vux::ui::font_text::DrawLine(text, r, 0, 0, line.c_str());
    else
      vux::ui::font_text::DrawWrapped(text, r, 0, 0, paragraph.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawText)->Arg(0)->Arg(1);

}  // namespace
