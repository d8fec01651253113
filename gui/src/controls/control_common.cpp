/*
 * Shared helpers for the GUI controls: they take sprite instances from the bank and hand them
 * back, measure and hit-test the current animation frame, and draw sprites, text slots and
 * placeholder boxes through a short-lived LiveCanvas. An instance obtained from Observe goes back
 * through Release. Without a bank, renderer, text table or sound callback the helpers return null,
 * 0, false or empty text, or do nothing, so callers need no checks of their own.
 */
#include "control_common.h"

#include <set>
#include <string>

#include "base/ascii.h"
#include "base/log.h"
#include "game/context.h"
#include "gui/control_values.h"
#include "gui/live_canvas.h"
#include "gui/services.h"
#include "gui/widget.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "render/text_table.h"

namespace vux::gui::controls {

test::CallCounter counter{"ui.gui-controls"};
test::CallCounter list_counter{"ui.gui-lists"};

bool IsNone(const char* name) { return name == nullptr || ascii::EqualsNoCase(name, "none"); }

std::optional<std::string> NameOrNone(const char* name) {
  if (IsNone(name)) return std::nullopt;
  return std::string(name);
}

bool PictureMissing(const char* name, const ui::GuiWidget& widget) {
  const ui::SpriteBank* bank = ui::GetSpriteBank();
  const bool declared = widget.rect[2] > widget.rect[0] && widget.rect[3] > widget.rect[1];
  // IsNone also catches a null name, so it has to come before the dereference of name.
  if (!declared || IsNone(name) || *name == '\0' || bank == nullptr || bank->Find(name) != nullptr) return false;
  // Names are stored in lower case, so "Door" and "DOOR" share one log line for the life of the
  // process.
  static std::set<std::string> logged;
  if (logged.insert(ascii::ToLower(name)).second)
    log::Write("gui: picture \"%s\" is not in the pack, its item shows its declared rectangle", name);
  return true;
}

void DrawMissingPicture(const ui::GuiWidget& widget, bool filled) {
  const ui::Renderer* renderer = game::GetContext().renderer;
  if (renderer == nullptr) return;
  const std::uint16_t colour = ui::renderer::PackColor(*renderer, 120, 120, 120);
  // Right and bottom are exclusive, as the renderer fills.
  const int l = widget.rect[0], t = widget.rect[1], r = widget.rect[2], b = widget.rect[3];
  if (r <= l || b <= t) return;
  LiveCanvas canvas;
  canvas.FillRect(l, t, r, t + 1, colour);
  canvas.FillRect(l, b - 1, r, b, colour);
  canvas.FillRect(l, t, l + 1, b, colour);
  canvas.FillRect(r - 1, t, r, b, colour);
  // Leaves a one-pixel gap inside the outline. For a span of 0 to 10 the outline takes pixels 0
  // and 9 and the fill takes 2 to 7. A side of 4 or less would leave no inside.
  if (filled && r - l > 4 && b - t > 4) canvas.FillRect(l + 2, t + 2, r - 2, b - 2, colour);
}

ui::SpriteInstance* Observe(const char* name) {
  ui::SpriteBank* bank = ui::GetSpriteBank();
  return bank != nullptr ? bank->CreateObservedInstance(name != nullptr ? name : "") : nullptr;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. Without a bank only
// the pointer is dropped.
void Release(ui::SpriteInstance*& instance) {
  if (instance == nullptr) return;
  if (ui::SpriteBank* bank = ui::GetSpriteBank()) bank->ReleaseInstance(instance);
  instance = nullptr;
}

namespace {
// The frame helpers rely on this check: CurrentAnim is reached only when the sprite has at least
// one animation.
const ui::SpriteAnim* Anim(const ui::SpriteInstance* instance) {
  if (instance == nullptr || instance->sprite == nullptr || instance->sprite->anims.empty()) return nullptr;
  return &instance->CurrentAnim();
}
}  // namespace

int FrameWidth(const ui::SpriteInstance* instance) {
  const ui::SpriteAnim* anim = Anim(instance);
  return anim != nullptr ? anim->width : 0;
}
int FrameHeight(const ui::SpriteInstance* instance) {
  const ui::SpriteAnim* anim = Anim(instance);
  return anim != nullptr ? anim->height : 0;
}
int FrameDirections(const ui::SpriteInstance* instance) {
  const ui::SpriteAnim* anim = Anim(instance);
  return anim != nullptr ? anim->directions : 0;
}

bool PixelHit(ui::SpriteInstance* instance, const ui::GuiWidget& widget, int x, int y) {
  if (Anim(instance) == nullptr) return false;
  const int dx = x - widget.rect[0];
  const int dy = y - widget.rect[1];
  // The frame's first column and row do not count: a frame 10 wide accepts dx from 1 to 9.
  if (dx < 1 || dy < 1 || dx >= FrameWidth(instance) || dy >= FrameHeight(instance)) return false;
  return instance->HitTest(dx, dy, ControlNow());
}

void DrawSprite(ui::SpriteInstance* instance, int dir, int frame, int x, int y, float time) {
  if (instance == nullptr) return;
  LiveCanvas canvas;
  const int id = canvas.BorrowSprite(instance);
  // A negative frame or direction means it is not set here.
  if (frame >= 0) canvas.SetFrame(id, frame);
  if (dir >= 0) canvas.SetDirection(id, dir);
  canvas.DrawClippedAt(id, x, y, 0, time);
}

void DrawSlotText(int slot, int align, unsigned colour, int x, int y, int w, int h, int dx, int dy,
                  const char16_t* text) {
  LiveCanvas canvas;
  canvas.SetTextAlign(slot, align);
  canvas.SetTextOutlined(slot, false);
  canvas.SetTextColor(slot, colour);
  canvas.SetTextRect(slot, x, y, w, h);
  canvas.DrawWrapped(slot, dx, dy, text != nullptr ? text : u"");
}

void PlayClick() {
  if (const auto play = GetShell().play_sample) play(kButtonClickSound, 1, 0.0f);
}

const char16_t* TextOf(const char* key) {
  if (key == nullptr || ui::text_table::Current() == nullptr) return u"";
  return ui::text_table::Lookup(key);
}

}  // namespace vux::gui::controls
