#pragma once
// What the control sources share: their call counters, sprite instances of
// the bank, frame sizes, pixel hits and drawing one frame through a canvas.
#include <optional>
#include <string>

#include "base/call_counter.h"

namespace vux::ui {
struct SpriteInstance;
class GuiWidget;
}  // namespace vux::ui

namespace vux::gui::controls {

extern test::CallCounter counter;       // "ui.gui-controls"
extern test::CallCounter list_counter;  // "ui.gui-lists"

// GUI sprites are drawn at a fixed animation time.
inline constexpr float kButtonSpriteTime = 99999.0f;
inline constexpr float kCheckBoxSpriteTime = 999999.0f;
inline constexpr const char* kButtonClickSound = "ButtonClick";

// "none" in any letter case, or null.
bool IsNone(const char* name);
std::optional<std::string> NameOrNone(const char* name);

// True when the widget declares a rectangle (right past left, bottom past
// top) and a sprite bank exists that holds no sprite of the name ("none" is
// never missing); logs "gui: picture \"%s\" is not in the pack, its item
// shows its declared rectangle" once per name. The item then keeps the
// rectangle the layout gave it instead of the "dummy" stand-in's size; a
// layout that declares none leaves the size to the stand-in.
bool PictureMissing(const char* name, const ui::GuiWidget& widget);
// The outline of the widget's rectangle, its inside filled when `filled`:
// an item whose picture is missing.
void DrawMissingPicture(const ui::GuiWidget& widget, bool filled);

ui::SpriteInstance* Observe(const char* name);
void Release(ui::SpriteInstance*& instance);
int FrameWidth(const ui::SpriteInstance* instance);
int FrameHeight(const ui::SpriteInstance* instance);
int FrameDirections(const ui::SpriteInstance* instance);
// Strictly inside the current frame drawn at the widget's left-top and
// accepted by the sprite's pixel test.
bool PixelHit(ui::SpriteInstance* instance, const ui::GuiWidget& widget, int x, int y);
// The frame in direction `dir` (or frame `frame` when >= 0) at (x, y).
void DrawSprite(ui::SpriteInstance* instance, int dir, int frame, int x, int y, float time);
// Text slot: alignment, not outlined, colour and rectangle, then wrapped at (dx, dy).
void DrawSlotText(int slot, int align, unsigned colour, int x, int y, int w, int h, int dx, int dy,
                  const char16_t* text);
void PlayClick();
// The current text table's text of the key; the empty text without a table.
const char16_t* TextOf(const char* key);

}  // namespace vux::gui::controls
