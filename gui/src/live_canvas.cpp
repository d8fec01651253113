/*
 * Draws sprites, text and filled rectangles on the game's renderer for callers that know sprites
 * only by integer id and text styles by slot number. An id is an index into two parallel lists,
 * the instances and whether the canvas owns them, so a sprite is created or borrowed first and its
 * id then used to set its state, measure it and draw it. An id that is out of range, released or
 * left empty by a failed creation resolves to null, and calls on it do nothing. Text calls look up
 * the current manager's slot at each call. With no renderer, drawing calls are dropped.
 */
#include "gui/live_canvas.h"

#include <algorithm>

#include "base/ascii.h"
#include "game/context.h"
#include "gui/services.h"
#include "render/font_text.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::gui {
namespace {

gui_canvas::SpriteMetrics MetricsOf(const ui::SpriteAnim& anim) {
  return {anim.directions, anim.width, anim.height};
}

}  // namespace

LiveCanvas::LiveCanvas() : renderer_(game::GetContext().renderer) {}

// Only owned instances go back to the bank; borrowed ones stay with their lender. The bank is
// looked up again here because it may no longer exist, and then nothing is released.
LiveCanvas::~LiveCanvas() {
  ui::SpriteBank* bank = ui::GetSpriteBank();
  for (std::size_t i = 0; i < instances_.size(); ++i) {
    if (!owned_[i] || instances_[i] == nullptr) continue;
    if (bank != nullptr) bank->ReleaseInstance(instances_[i]);
  }
}

// A failed creation still appends a null instance, so the caller gets a usable id whose later
// calls have no effect, and both lists stay the same length.
int LiveCanvas::CreateSprite(const char* name, gui_canvas::CreateCall kind) {
  ui::SpriteBank* bank = ui::GetSpriteBank();
  ui::SpriteInstance* instance = nullptr;
  if (bank != nullptr) {
    instance = kind == gui_canvas::kObservedSprite ? bank->CreateObservedInstance(name != nullptr ? name : "")
                                                   : bank->CreateInstance(name != nullptr ? name : "");
  }
  instances_.push_back(instance);
  owned_.push_back(true);
  return static_cast<int>(instances_.size()) - 1;
}

// The false flag keeps the destructor from releasing an instance that belongs to someone else.
int LiveCanvas::BorrowSprite(ui::SpriteInstance* instance) {
  instances_.push_back(instance);
  owned_.push_back(false);
  return static_cast<int>(instances_.size()) - 1;
}

ui::SpriteInstance* LiveCanvas::InstanceOf(int id) const {
  // The negative test must come first: cast to size_t, -1 would become a huge index.
  if (id < 0 || static_cast<std::size_t>(id) >= instances_.size()) return nullptr;
  return instances_[static_cast<std::size_t>(id)];
}

gui_canvas::SpriteMetrics LiveCanvas::Metrics(int id) {
  ui::SpriteInstance* instance = InstanceOf(id);
  // An instance without a sprite or animations has no current animation to measure, so default
  // metrics are returned before CurrentAnim is asked.
  if (instance == nullptr || instance->sprite == nullptr || instance->sprite->anims.empty()) return {};
  return MetricsOf(instance->CurrentAnim());
}

void LiveCanvas::SetAnimType(int id, int type) {
  if (ui::SpriteInstance* instance = InstanceOf(id)) instance->anim_type = type;
}
void LiveCanvas::SetFrame(int id, int frame) {
  if (ui::SpriteInstance* instance = InstanceOf(id)) instance->frame = frame;
}
void LiveCanvas::SetDirection(int id, int dir) {
  if (ui::SpriteInstance* instance = InstanceOf(id)) instance->dir = dir;
}

void LiveCanvas::DrawClippedAt(int id, int x, int y, unsigned depth, float time) {
  ui::SpriteInstance* instance = InstanceOf(id);
  if (instance == nullptr || renderer_ == nullptr || instance->sprite == nullptr || instance->sprite->anims.empty())
    return;
  instance->DrawClipped(*renderer_, x, y, depth, time);
}

void LiveCanvas::Draw(int id, int x, int y, int a, int b, int c, int d, unsigned depth) {
  ui::SpriteInstance* instance = InstanceOf(id);
  if (instance == nullptr || renderer_ == nullptr || instance->sprite == nullptr || instance->sprite->anims.empty())
    return;
  instance->Draw(*renderer_, x, y, a, b, c, d, depth);
}

void LiveCanvas::ReleaseSprite(int id) {
  ui::SpriteInstance* instance = InstanceOf(id);
  if (instance == nullptr) return;
  if (ui::SpriteBank* bank = ui::GetSpriteBank()) bank->ReleaseInstance(instance);
  // The entry is nulled, not erased, so the ids handed out after it stay valid and the destructor
  // does not release it again.
  instances_[static_cast<std::size_t>(id)] = nullptr;
}

void LiveCanvas::SetTextRect(int slot, int x, int y, int w, int h) {
  if (ui::FontText* text = TextRendererSlot(slot)) ui::font_text::SetRect(*text, x, y, w, h);
}
void LiveCanvas::SetTextColor(int slot, unsigned colour) {
  if (ui::FontText* text = TextRendererSlot(slot)) ui::font_text::SetColor(*text, colour);
}
void LiveCanvas::SetTextOutlined(int slot, bool on) {
  if (ui::FontText* text = TextRendererSlot(slot)) ui::font_text::SetOutlined(*text, on ? 1u : 0u);
}
void LiveCanvas::SetTextAlign(int slot, int align) {
  if (ui::FontText* text = TextRendererSlot(slot)) ui::font_text::SetAlign(*text, align);
}
void LiveCanvas::DrawWrapped(int slot, int x, int y, const char16_t* text) {
  ui::FontText* renderer_text = TextRendererSlot(slot);
  if (renderer_text != nullptr && renderer_ != nullptr)
    ui::font_text::DrawWrapped(*renderer_text, *renderer_, x, y, text);
}
void LiveCanvas::DrawLine(int slot, int x, int y, const char16_t* text) {
  ui::FontText* renderer_text = TextRendererSlot(slot);
  if (renderer_text != nullptr && renderer_ != nullptr) ui::font_text::DrawLine(*renderer_text, *renderer_, x, y, text);
}

void LiveCanvas::FillRect(int left, int top, int right, int bottom, std::uint16_t colour) {
  if (renderer_ == nullptr) return;
  // These four values are edges, while FillRectBySize fills the same array shape with a position
  // and a size, so the two arrays are not interchangeable.
  const std::int32_t rect[4] = {left, top, right, bottom};
  ui::renderer::FillRect(*renderer_, rect, colour);
}

void LiveCanvas::FillRectBySize(int x, int y, int w, int h, std::uint16_t colour) {
  if (renderer_ == nullptr) return;
  const std::int32_t rect[4] = {x, y, w, h};
  ui::renderer::FillRectBySize(*renderer_, rect, colour);
}

// Measures a sprite by name without creating an instance. The name is matched without regard to
// case, an unknown one falls back to "dummy", and the first animation supplies the numbers.
gui_canvas::SpriteMetrics GameSpriteMetrics(const char* name) {
  const ui::SpriteBank* bank = ui::GetSpriteBank();
  if (bank == nullptr) return {};
  const std::string_view wanted = name != nullptr ? name : "";
  const auto find = [&](std::string_view key) -> const ui::Sprite* {
    for (const ui::Sprite& sprite : bank->sprites)
      if (ascii::EqualsNoCase(sprite.name, key)) return &sprite;
    return nullptr;
  };
  const ui::Sprite* sprite = find(wanted);
  if (sprite == nullptr) sprite = find("dummy");
  if (sprite == nullptr || sprite->anims.empty()) return {};
  return MetricsOf(sprite->anims.front());
}

ui::FontText* TextRendererSlot(int slot) {
  Manager* manager = CurrentManager();
  if (manager == nullptr || slot < 0 || slot > 9) return nullptr;
  return manager->TextRenderer(slot);
}

int TextRendererIndex(const void* renderer) {
  // Null is refused first because an empty slot also yields null and would match it.
  if (renderer == nullptr) return -1;
  for (int slot = 0; slot <= 9; ++slot)
    if (TextRendererSlot(slot) == renderer) return slot;
  return -1;
}

}  // namespace vux::gui
