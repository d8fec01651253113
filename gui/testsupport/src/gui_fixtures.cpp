/*
 * Builds small render objects in memory and records the requests that widgets make of their
 * manager. MemoryBank and FixedFont fill sprite and font structures directly instead of loading
 * them, so their sizes and counts must agree with each other. SetUpRenderer prepares a renderer
 * and leaves its new surface as the drawing target.
 */
#include "gui_testsupport/gui_fixtures.h"

#include <algorithm>

#include "render/renderer_ops.h"

namespace vux::gui::testing {

// Counts the request before passing it on, so `shows` also includes requests that do not change
// the tooltip.
void FakeManager::ShowTooltip(ui::GuiWidget* owner, int x, int y, const char* key) {
  ++shows;
  tooltip_state.ShowTooltip(owner, x, y, key);
}

// Null for a slot outside 0 to 9 or one whose `has_text` flag is unset.
ui::FontText* FakeManager::TextRenderer(int slot) {
  return slot >= 0 && slot < 10 && has_text[slot] ? &texts[slot] : nullptr;
}

// Replaces the previous record: the four rectangle values, then the id.
void FakeManager::RememberDialogPosition(const std::int32_t* rect, int id) {
  remembered = {rect[0], rect[1], rect[2], rect[3], id};
}

std::unique_ptr<ui::SpriteBank> MemoryBank(const std::vector<SpriteSize>& sizes) {
  auto bank = std::make_unique<ui::SpriteBank>();
  std::vector<SpriteSize> all = sizes;
  // Added last, so the caller's sprites keep their positions.
  all.push_back({"dummy", 8, 6, 1});
  for (const SpriteSize& size : all) {
    ui::Sprite sprite;
    sprite.name = size.name;
    sprite.kind = 1;
    sprite.palettes.assign(1, std::vector<std::uint16_t>(256, 0));
    sprite_pack::Anim anim;
    anim.name = "idle";
    anim.frames = 2;
    anim.directions = static_cast<std::uint8_t>(size.directions);
    anim.width = static_cast<std::uint16_t>(size.width);
    anim.height = static_cast<std::uint16_t>(size.height);
    // Two frames per direction: 8 directions give 16 frames.
    anim.unique_frames = static_cast<std::uint16_t>(2 * size.directions);
    anim.columns = 2;
    anim.frames_per_page = anim.unique_frames;
    // Identity map, so no two frames share an image.
    for (std::uint16_t i = 0; i < anim.unique_frames; ++i) anim.frame_map.push_back(i);
    sprite.anims.emplace_back();
    ui::AttachPackAnim(sprite.anims.back(), anim, true);
    bank->sprites.push_back(std::move(sprite));
  }
  return bank;
}

std::unique_ptr<ui::BitmapFont> FixedFont(int advance, int size) {
  auto font = std::make_unique<ui::BitmapFont>();
  font->size = size;
  // One pixel wider than the advance to leave room for the '!' glyph.
  ui::images::Construct(font->atlas, advance + 1, size, 8, false);
  std::fill(font->atlas.pixels.begin(), font->atlas.pixels.end(), std::uint8_t{1});
  for (auto& glyph : font->glyphs)
    glyph = {0, 0, static_cast<std::uint16_t>(advance), static_cast<std::uint16_t>(size)};
  font->glyphs['!'].right = static_cast<std::uint16_t>(advance + 1);
  return font;
}

int SetUpRenderer(ui::Renderer& renderer, int surface_width, int surface_height, bool is555) {
  renderer.width = 800;
  renderer.height = 600;
  renderer.viewport[2] = 800;
  renderer.viewport[3] = 600;
  renderer.is555 = is555 ? 1 : 0;
  // The pixel words must match the format chosen by `is555`.
  renderer.words = renderer_ops::PixelWordsFor(is555);
  const int surface = ui::renderer::CreateSurface(renderer, surface_width, surface_height);
  ui::renderer::SetSurfaceOrigin(renderer, surface, 0, 0);
  ui::renderer::SetActiveSurface(renderer, surface);
  renderer.draw_to_surface = 1;
  return surface;
}

}  // namespace vux::gui::testing
