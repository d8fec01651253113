/*
 * Implements the leaf widgets: sprite images, value bars, text and full-screen pictures. Image,
 * bar and surface text repaint when marked dirty and then clear the mark; a bar also repaints when
 * its value moves. Images hold a sprite instance from the bank for their lifetime, while pictures
 * are held only while visible. The free functions at the end build widgets in storage supplied by
 * the caller and change an image's sprite or frame, marking it dirty so that the next Draw shows
 * it.
 */
#include "gui/leaves.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "controls/control_common.h"
#include "counters.h"
#include "game/context.h"
#include "gui/live_canvas.h"
#include "gui/services.h"
#include "objects/object.h"
#include "platform/services.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "render/text_table.h"
#include "render/ui_images.h"

namespace vux::ui {
namespace {

constexpr float kSpriteTime = 999999.0f;
// Size of the bar's text buffer in UTF-16 units, terminator included.
constexpr std::size_t kVariableTextUnits = 512;

SpriteInstance* ObservedInstance(const std::string& name) {
  SpriteBank* bank = GetSpriteBank();
  return bank != nullptr ? bank->CreateObservedInstance(name.c_str()) : nullptr;
}

// Takes the pointer by reference and nulls it, so the caller is not left holding a released
// instance.
void Release(SpriteInstance*& instance) {
  if (SpriteBank* bank = GetSpriteBank()) bank->ReleaseInstance(instance);
  instance = nullptr;
}

// Right and bottom from the instance's current animation.
void FitToSprite(GuiImageData& image) {
  // Without a sprite or animations the size stays 0 and the rectangle collapses onto its top left
  // corner. With left 10, top 20 and a 32 by 16 animation, right becomes 42 and bottom 36.
  int width = 0;
  int height = 0;
  if (image.sprite != nullptr && image.sprite->sprite != nullptr && !image.sprite->sprite->anims.empty()) {
    width = image.sprite->CurrentAnim().width;
    height = image.sprite->CurrentAnim().height;
  }
  image.rect[2] = image.rect[0] + width;
  image.rect[3] = image.rect[1] + height;
}

std::uint16_t Pack(unsigned r, unsigned g, unsigned b) {
  const Renderer* renderer = game::GetContext().renderer;
  return renderer != nullptr ? renderer::PackColor(*renderer, r, g, b) : 0;
}

struct Rgb {
  unsigned r, g, b;
};

// Expects f between 0 and 1. The two blended styles keep one channel full on each side of the
// middle and ramp the other, so both are full at 0.5. For kBarRedToGreen, 0.25 gives red 255 and
// green 100, while 0.75 gives red 127 and green 200. kBarGreenToRed is the mirror image.
Rgb BarColour(int style, float f) {
  switch (style) {
    case kBarGreen:
      return {26, 219, 123};
    case kBarRedToGreen:
      return {f <= 0.5f ? 255u : static_cast<unsigned>(gui::TruncToInt((1.0f - f) * 2.0f * 255.0f)),
              f >= 0.5f ? 200u : static_cast<unsigned>(gui::TruncToInt(f * 2.0f * 200.0f)), 0};
    case kBarGreenToRed:
      return {f >= 0.5f ? 255u : static_cast<unsigned>(gui::TruncToInt(f * 2.0f * 255.0f)),
              f <= 0.5f ? 200u : static_cast<unsigned>(gui::TruncToInt((1.0f - f) * 2.0f * 200.0f)), 0};
    default:
      return {0, 0, 0};
  }
}

}  // namespace

// ---- GuiImage ----

GuiImage::GuiImage(int left, int top, int right, int bottom, const char* sprite_text)
    : GuiLeaf<GuiImageData>(left, top, right, bottom) {
  gui::counters::image.Count();
  sprite_name = sprite_text != nullptr ? sprite_text : "";
  // With the picture missing no sprite is created, and the rectangle passed in is kept as the area
  // for the substitute drawing.
  picture_missing = gui::controls::PictureMissing(sprite_name.c_str(), *this);
  if (!picture_missing) {
    sprite = ObservedInstance(sprite_name);
    FitToSprite(*this);
  }
  // Copied after the fit, so that the base rectangle has the sprite's size and not the one passed
  // in.
  base[2] = rect[2];
  base[3] = rect[3];
  kind = kGuiImage;
}

GuiImage::~GuiImage() {
  gui::counters::image.Count();
  if (sprite == nullptr) return;
  // Hides the image while its sprite still exists, then gives the instance back to the bank.
  SetVisibleBase(0);
  Release(sprite);
}

void GuiImage::Draw() {
  gui::counters::image.Count();
  if (dirty == 0) return;
  if (picture_missing) {
    gui::controls::DrawMissingPicture(*this, false);
  } else {
    gui::LiveCanvas canvas;
    // The canvas only borrows the sprite; the image keeps ownership and releases it in its
    // destructor.
    const int id = canvas.BorrowSprite(sprite);
    canvas.DrawClippedAt(id, rect[0], rect[1], 0, kSpriteTime);
  }
  dirty = 0;
}

bool GuiImage::HitTest(int x, int y) {
  gui::counters::image.Count();
  // All four edges are inclusive, so a rectangle from 10 to 42 accepts 33 columns.
  const bool hit = rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3];
  hovered = hit ? 1 : 0;
  return hit;
}

// held and clicked describe this event alone, since both are reset on entry. HitTest must run
// before the state tests because they read hovered: state 2 over the image sets held, state 1 sets
// clicked, and state 3 clears the hover even when the point is inside. The result is false even on
// a hit.
bool GuiImage::MouseLeft(int x, int y, int state) {
  gui::counters::image.Count();
  held = clicked = 0;
  TrackTooltip(x, y, state);
  HitTest(x, y);
  if (state == 3) hovered = 0;
  if (state == 2 && hovered != 0) held = 1;
  if (state == 1 && hovered != 0) clicked = 1;
  return false;
}

// ---- GuiBar ----

GuiBar::GuiBar(int left, int top, int right, int bottom, float min_value, float max_value, const char* variable,
               int bar_style)
    : GuiLeaf<GuiBarData>(left, top, right, bottom) {
  gui::counters::bar.Count();
  minimum = min_value;
  maximum = max_value;
  key = variable != nullptr ? variable : "";
  width = right - left;
  height = bottom - top;
  style = bar_style;
  kind = kGuiBar;
}

void GuiBar::Draw() {
  gui::counters::bar.Count();
  // The bar's own provider takes precedence over the manager's. With neither, the bar drops its
  // dirty mark and paints nothing.
  object::Base* source = provider;
  if (source == nullptr) {
    if (gui::Manager* manager = gui::CurrentManager()) source = manager->VariableProvider();
  }
  if (source == nullptr) {
    dirty = 0;
    return;
  }
  char16_t text[kVariableTextUnits] = {};
  source->GetVariableText(key.c_str(), text);
  // Forces a terminator, so parsing stops inside the buffer even if the provider filled it
  // completely.
  text[kVariableTextUnits - 1] = 0;
  double v = host_text::ParseNumber(text, nullptr);
  // A NaN passes through both clamps, because comparisons with it are false.
  v = std::max(v, static_cast<double>(minimum));
  v = std::min(v, static_cast<double>(maximum));
  // A clean bar repaints only for a changed value. NaN never equals itself, so it is treated as
  // unchanged here; otherwise it would force a repaint on every call.
  if (dirty == 0 && (std::isnan(last_value) || std::isnan(v) || v == static_cast<double>(last_value))) return;
  last_value = static_cast<float>(v);
  float f = static_cast<float>((v - minimum) / (static_cast<double>(maximum) - minimum));
  // An empty or non-finite range has no position: the bar sits at its minimum.
  if (!std::isfinite(f)) f = 0.0f;
  const Rgb colour = BarColour(style, f);
  // With f at 0.5 and a width of 80, the filled part is 40 pixels. A fill that truncates to 0 is
  // widened to 2, so a sliver stays visible at the minimum.
  int w = gui::TruncToInt(static_cast<double>(f) * width);
  if (w == 0) w = 2;
  gui::LiveCanvas canvas;
  canvas.FillRect(rect[0], rect[1], rect[0] + w, rect[1] + height, Pack(colour.r, colour.g, colour.b));
  // Painting the remainder erases what a longer fill left behind when the value drops.
  canvas.FillRect(rect[0] + w, rect[1], rect[0] + width, rect[1] + height, Pack(220, 232, 255));
  dirty = 0;
}

// ---- GuiText ----

GuiText::GuiText(int left, int top, int right, int bottom, const char* key, int text_slot, unsigned text_colour,
                 unsigned text_flags)
    : GuiLeaf<GuiTextData>(left, top, right, bottom) {
  gui::counters::leaves.Count();
  gui::counters::text.Count();
  // A null key leaves text unset, and DrawText then has nothing to show.
  if (key != nullptr) text = text_table::Lookup(key);
  slot = text_slot;
  colour = text_colour;
  flags = text_flags;
  kind = kGuiText;
}

GuiText::GuiText(int left, int top, int right, int bottom, const char16_t* literal_text, int text_slot,
                 unsigned text_colour, unsigned text_flags)
    : GuiLeaf<GuiTextData>(left, top, right, bottom) {
  gui::counters::leaves.Count();
  gui::counters::text.Count();
  // Keeps its own copy, so the caller's buffer need not outlive the widget.
  if (literal_text != nullptr) literal = literal_text;
  slot = text_slot;
  colour = text_colour;
  flags = text_flags;
  kind = kGuiText;
}

// Sets up the slot again before each draw. If several alignment flags are set, right wins over
// left and left over centre; with none, the slot keeps its previous alignment.
void GuiText::DrawText() {
  gui::LiveCanvas canvas;
  if ((flags & kTextRight) != 0) {
    canvas.SetTextAlign(slot, 1);
  } else if ((flags & kTextLeft) != 0) {
    canvas.SetTextAlign(slot, 0);
  } else if ((flags & kTextCentre) != 0) {
    canvas.SetTextAlign(slot, 2);
  }
  canvas.SetTextOutlined(slot, (flags & kTextOutlined) != 0);
  canvas.SetTextColor(slot, colour);
  canvas.SetTextRect(slot, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
  // Text from the table takes precedence over a literal.
  const char16_t* shown = text != nullptr ? text : (literal ? literal->c_str() : nullptr);
  if (shown != nullptr) canvas.DrawWrapped(slot, 0, 0, shown);
}

// Handles widgets whose surface_text is 1 and paints them only when dirty. DrawOverlay serves
// those with 0 and repaints on each call, so a widget is drawn by one path or the other.
void GuiText::Draw() {
  gui::counters::leaves.Count();
  gui::counters::text.Count();
  if (dirty == 0 || surface_text != 1) return;
  DrawText();
  dirty = 0;
}

void GuiText::DrawOverlay() {
  gui::counters::leaves.Count();
  gui::counters::text.Count();
  if (surface_text == 0) DrawText();
}

// ---- GuiTga ----

GuiTgaData::~GuiTgaData() = default;

GuiTga::GuiTga(int left, int top, int right, int bottom, const char* name)
    : GuiLeaf<GuiTgaData>(left, top, right, bottom) {
  gui::counters::leaves.Count();
  gui::counters::tga.Count();
  picture_name = name != nullptr ? name : "";
  kind = kGuiTga;
}

GuiTga::~GuiTga() {
  gui::counters::leaves.Count();
  gui::counters::tga.Count();
  if (visible != 0 || picture != nullptr) {
    SetVisibleBase(0);
    picture.reset();
  }
}

// Ties the picture's memory to visibility: showing loads it and builds its 16-bit palette, hiding
// frees it. Showing it again while loaded does not reload it.
void GuiTga::SetVisible(unsigned v) {
  gui::counters::leaves.Count();
  gui::counters::tga.Count();
  SetVisibleBase(v);
  if (visible != 0 && picture == nullptr) {
    // The name is a file of the installation's screens folder, which the
    // pack holds as images/screens/<name>.png.
    picture = images::LoadTga(("Data\\Screens\\" + picture_name).c_str());
    // The palette has to match the display's 16-bit layout; without a renderer the one for is555
    // equal to 0 is built.
    const Renderer* renderer = game::GetContext().renderer;
    images::BuildPalette16(picture.get(), renderer != nullptr && renderer->is555 != 0);
  } else if (visible == 0 && picture != nullptr) {
    picture.reset();
  }
}

// Ignores both the dirty mark and the widget's rectangle: the 800 by 600 source area is drawn from
// the screen origin on each call while a picture is loaded.
void GuiTga::Draw() {
  gui::counters::leaves.Count();
  gui::counters::tga.Count();
  Renderer* renderer = game::GetContext().renderer;
  if (picture == nullptr || renderer == nullptr) return;
  const std::int32_t point[2] = {0, 0};
  const std::int32_t source[4] = {0, 0, 800, 600};
  renderer::DrawImage(*renderer, point, source, picture.get(), 0, 0, 0);
}

}  // namespace vux::ui

namespace vux::gui {

// Constructs in place: the storage must be large enough, suitably aligned and hold no live object,
// because nothing is destroyed first. The other construct functions below work the same way.
void ImageConstruct(ui::GuiImage* at, int left, int top, int right, int bottom, const char* sprite) {
  new (at) ui::GuiImage(left, top, right, bottom, sprite);
}

void GuiImageSetSprite(ui::GuiImage* image, const char* name) {
  counters::image.Count();
  const std::string wanted = name != nullptr ? name : "";
  // Setting the current name again returns early, keeping the sprite instance and its animation
  // state and causing no repaint.
  if (wanted == image->sprite_name) return;
  image->sprite_name = wanted;
  // A picture named now replaces one the pack lacked: it and its size come
  // from the bank.
  image->picture_missing = false;
  ui::Release(image->sprite);
  image->sprite = ui::ObservedInstance(image->sprite_name);
  ui::FitToSprite(*image);
  image->dirty = 1;
}

void GuiImageSetFrame(ui::GuiImage* image, int frame) {
  counters::image.Count();
  if (image->sprite != nullptr) {
    // The frame is stored only if there is a sprite, but the image is marked dirty either way.
    image->sprite->anim_type = 3;
    image->sprite->frame = frame;
  }
  image->dirty = 1;
}

void GuiBarConstruct(ui::GuiBar* at, int left, int top, int right, int bottom, float minimum, float maximum,
                     const char* key, int style) {
  new (at) ui::GuiBar(left, top, right, bottom, minimum, maximum, key, style);
}

void TextConstruct(ui::GuiText* at, int left, int top, int right, int bottom, const char* key, int slot,
                   unsigned colour, unsigned flags) {
  new (at) ui::GuiText(left, top, right, bottom, key, slot, colour, flags);
}

void GuiTextConstructLiteral(ui::GuiText* at, int left, int top, int right, int bottom, const char16_t* text,
                             int slot, unsigned colour, unsigned flags) {
  new (at) ui::GuiText(left, top, right, bottom, text, slot, colour, flags);
}

void GuiTgaConstruct(ui::GuiTga* at, int left, int top, int right, int bottom, const char* name) {
  new (at) ui::GuiTga(left, top, right, bottom, name);
}

}  // namespace vux::gui
