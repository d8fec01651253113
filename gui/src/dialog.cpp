/*
 * Implements a dialog that passes drawing, input, updates and movement on to its child widgets.
 * Dragging and sliding both go through Translate, which moves the dialog, its title bar and its
 * children together and reports the new rectangle to the manager. DialogStartAnimation sets up a
 * slide and Update advances it; until it ends, left-button events do not reach the children. The
 * background is repainted only while dirty is set, so changes that disturb it must be followed by
 * Invalidate.
 */
#include "gui/dialog.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/ascii.h"
#include "controls/control_common.h"
#include "counters.h"
#include "gui/live_canvas.h"
#include "gui/services.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::ui {
namespace {

using gui::counters::containers;

constexpr int kTitleBarHeight = 30;
constexpr int kOnScreenMargin = 20;
constexpr int kOutsideWindow = -300;
constexpr unsigned kBackgroundDepth = 4095;
constexpr float kSpriteTime = 999999.0f;
constexpr float kFloatEpsilon = 1.1920929e-7f;

}  // namespace

// The title bar covers the top 30 pixels and serves as the drag handle in MouseLeft. The
// background name has two reserved words, compared without regard to case: "clear" makes Draw
// paint no background, while "none" leaves the pointer unset so that Draw fills the rectangle.
GuiDialogData::GuiDialogData(const char* dialog_name, int left, int top, int right, int bottom,
                             const char* background_name, int id_of_dialog, std::uint8_t can_drag)
    : GuiWidget(left, top, right, bottom),
      title_bar(std::make_unique<GuiMainItem>(left, top, right, top + kTitleBarHeight, kVariantNone)),
      name(dialog_name != nullptr ? dialog_name : ""),
      draggable(can_drag),
      dialog_id(id_of_dialog) {
  const std::string_view background_text = background_name != nullptr ? background_name : "";
  if (ascii::EqualsNoCase(background_text, "clear")) {
    clear = 1;
  } else if (!ascii::EqualsNoCase(background_text, "none") &&
             !gui::controls::PictureMissing(std::string(background_text).c_str(), *this)) {
    // A background the pack lacks leaves the plain filled dialog.
    if (SpriteBank* bank = GetSpriteBank())
      background = bank->CreateObservedInstance(std::string(background_text).c_str());
  }
}

GuiDialogData::~GuiDialogData() {
  // The instance came from the bank, so it is handed back there and not deleted here.
  if (SpriteBank* bank = GetSpriteBank()) bank->ReleaseInstance(background);
}

GuiDialog::GuiDialog(const char* name, int left, int top, int right, int bottom, const char* background,
                     int dialog_id, std::uint8_t draggable)
    : GuiLeaf<GuiDialogData>(name, left, top, right, bottom, background, dialog_id, draggable) {
  containers.Count();
  kind = kGuiDialog;
}

void GuiDialog::Draw() {
  containers.Count();
  if (dirty != 0) {
    gui::counters::dialog_background_drawn.Count();
    gui::LiveCanvas canvas;
    if (background != nullptr) {
      const int id = canvas.BorrowSprite(background);
      canvas.DrawClippedAt(id, rect[0], rect[1], kBackgroundDepth, kSpriteTime);
    } else if (clear == 0) {
      canvas.FillRect(rect[0], rect[1], rect[2] - 1, rect[3] - 1, 0xFFFF);
    }
    dirty = 0;
  }
  // Lists are held back for a second pass so that they paint over any siblings they overlap.
  // DrawOverlay keeps the same order.
  for (GuiWidget* child : children)
    if (child->kind != kGuiList) child->Draw();
  for (GuiWidget* child : children)
    if (child->kind == kGuiList) child->Draw();
}

void GuiDialog::DrawOverlay() {
  containers.Count();
  for (GuiWidget* child : children)
    if (child->kind != kGuiList) child->DrawOverlay();
  for (GuiWidget* child : children)
    if (child->kind == kGuiList) child->DrawOverlay();
}

void GuiDialog::SetVisible(unsigned v) {
  containers.Count();
  visible = static_cast<std::uint8_t>(v);
  // Showing a dialog also ends its minimized state; hiding it leaves that flag alone.
  if (visible != 0) minimized = 0;
  for (GuiWidget* child : children) child->SetVisible(v);
}

// A dialog with a background is tested against the sprite, in coordinates relative to its corner
// and with the edges excluded; one without uses its rectangle, edges included. With the left edge
// at 100, x = 100 can hit only the second sort. The result is also kept in hovered, which
// MouseLeft reads.
bool GuiDialog::HitTest(int x, int y) {
  containers.Count();
  bool hit = false;
  // CurrentAnim is reached only when the sprite has animations. A background without any is never
  // hit.
  if (background != nullptr && background->sprite != nullptr && !background->sprite->anims.empty()) {
    const SpriteAnim& anim = background->CurrentAnim();
    const int dx = x - rect[0];
    const int dy = y - rect[1];
    hit = dx > 0 && dx < anim.width && dy > 0 && dy < anim.height && background->HitTest(dx, dy);
  } else if (background == nullptr) {
    hit = rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3];
  }
  hovered = hit ? 1 : 0;
  return hit;
}

// Children are asked in list order and the first to accept the event ends the search, so later
// ones never see it.
bool GuiDialog::OfferChildren(int x, int y, int state) {
  gui::counters::widget_tree.Count();
  for (GuiWidget* child : children)
    if (child->MouseLeft(x, y, state)) return true;
  return false;
}

void GuiDialog::DragStep(int x, int y) {
  // A pointer reported outside the window is replaced by the anchor, which makes the movement
  // zero.
  if (x == kOutsideWindow || y == kOutsideWindow) {
    x = drag_anchor[0];
    y = drag_anchor[1];
  }
  // A zero anchor coordinate stands for no previous point, so the first step of a drag only
  // records where the pointer is.
  if (drag_anchor[0] != 0 && drag_anchor[1] != 0) {
    const int W = gui::ScreenWidth();
    const int H = gui::ScreenHeight();
    int dx = x - drag_anchor[0];
    int dy = y - drag_anchor[1];
    // Each axis is checked separately, to keep 20 pixels of the dialog within the screen. At a
    // width of 800, a left edge at 770 and a dx of 15 would give 785, past 780, so dx is dropped
    // while dy may still apply.
    if (rect[0] + dx > W - kOnScreenMargin) dx = 0;
    if (rect[2] + dx < kOnScreenMargin) dx = 0;
    if (rect[1] + dy > H - kOnScreenMargin) dy = 0;
    if (rect[3] + dy < kOnScreenMargin) dy = 0;
    if (dx != 0 || dy != 0) {
      Translate(dx, dy);
      if (gui::Manager* manager = gui::CurrentManager()) manager->InvalidateDialog(name.c_str(), false);
    }
  }
  // The anchor follows the pointer even when a move was refused, so the next step is measured from
  // here.
  drag_anchor[0] = x;
  drag_anchor[1] = y;
}

// State 1 can start a drag, state 2 continues it and any other value ends it. Children get the
// first chance at state 1, so a control lying over the title bar wins over dragging.
bool GuiDialog::MouseLeft(int x, int y, int state) {
  containers.Count();
  // Called for its side effect on hovered, which decides the return value at the end.
  HitTest(x, y);
  bool consumed = false;
  if (state == 2) {
    if (dragging != 0) {
      DragStep(x, y);
      consumed = true;
    } else if (animating == 0) {
      consumed = OfferChildren(x, y, 2);
    }
  } else if (state == 1) {
    if (animating == 0) {
      if (OfferChildren(x, y, 1)) {
        consumed = true;
      } else if (title_bar->HitTest(x, y) && modal == 0 && draggable != 0) {
        dragging = 1;
        consumed = true;
      }
    }
  } else {
    if (animating == 0) consumed = OfferChildren(x, y, state);
    dragging = 0;
  }
  // Clearing the anchor here keeps the next drag from jumping by the distance to an old pointer
  // position.
  if (dragging == 0) drag_anchor[0] = drag_anchor[1] = 0;
  if (consumed) return true;
  // A press on the dialog's own area counts as handled even if no child took it, also during a
  // slide.
  return state == 1 && hovered != 0;
}

bool GuiDialog::MouseWheel(int x, int y, int delta) {
  containers.Count();
  for (GuiWidget* child : children)
    if (child->MouseWheel(x, y, delta)) return true;
  return false;
}

void GuiDialog::Update(float seconds) {
  containers.Count();
  if (animating != 0) {
    gui::counters::dialog_slide_step.Count();
    remaining = static_cast<float>(std::max(static_cast<double>(remaining) - static_cast<double>(seconds), 0.0));
    // The fraction applies to the distance still left, not to the whole path, so it must reach 1
    // for the slide to arrive. Sliding out from 400 on a screen 800 wide, in quarter steps, the
    // target is 900: the moves are 125, 187 and 141, giving 525, 712 and 853.
    const double progress = (static_cast<double>(duration) - remaining) / static_cast<double>(duration);
    const int W = gui::ScreenWidth();
    switch (animation_type) {
      case kSlideIn:
      case kSlideBack:
        Translate(gui::TruncToInt(progress * (base[0] - rect[0])), 0);
        break;
      case kSlideOutAndClose:
        Translate(gui::TruncToInt(progress * (static_cast<double>(W) - rect[0] + 100)), 0);
        // Once the left edge is past the screen nothing more can be seen, so the slide ends early.
        if (W < rect[0]) remaining = 0.0f;
        break;
      case kSlideBy:
        Translate(gui::TruncToInt(progress * (static_cast<double>(offset) + base[0] - rect[0])), 0);
        break;
      default:
        break;
    }
    Invalidate();
    if (!(std::fabs(remaining) > kFloatEpsilon)) {
      remaining = 0.0f;
      animating = 0;
      if (animation_type == kSlideOutAndClose) {
        if (gui::Manager* manager = gui::CurrentManager()) manager->CloseDialog(name.c_str());
      }
      animation_type = kNoSlide;
      Invalidate();
    }
  }
  for (GuiWidget* child : children) child->Update(seconds);
}

// The arguments are ignored: tab windows and defines receive the dialog's own top-left corner, and
// other children are skipped.
void GuiDialog::SetOrigin(int, int) {
  containers.Count();
  for (GuiWidget* child : children)
    if (child->kind == kGuiTabWindow || child->kind == kGuiDefine) child->SetOrigin(rect[0], rect[1]);
}

void GuiDialog::Translate(int dx, int dy) {
  containers.Count();
  TranslateBase(dx, dy);
  title_bar->Translate(dx, dy);
  for (GuiWidget* child : children) child->Translate(dx, dy);
  // Runs for every move, so the steps of a slide are reported as well as those of a drag.
  if (gui::Manager* manager = gui::CurrentManager()) manager->RememberDialogPosition(rect, dialog_id);
}

void GuiDialog::Invalidate() {
  containers.Count();
  dirty = 1;
  for (GuiWidget* child : children) child->Invalidate();
}

// A null child is ignored. The order of adding matters: it sets the drawing order within each pass
// and who is offered mouse events first.
void GuiDialog::AddChild(GuiWidget* child) {
  containers.Count();
  if (child != nullptr) children.push_back(child);
}

void GuiDialog::Refresh() {
  containers.Count();
  for (GuiWidget* child : children) child->Refresh();
}

void GuiDialog::SelectTab(int index) {
  containers.Count();
  for (GuiWidget* child : children) child->SelectTab(index);
}

}  // namespace vux::ui

namespace vux::gui::container {

// Builds the dialog in storage supplied by the caller, which must be large enough and aligned for
// a GuiDialog. No memory is allocated for the object itself, so it must not be freed with a plain
// delete.
void ConstructDialog(ui::GuiDialog* at, const char* name, int left, int top, int right, int bottom,
                     const char* background, int dialog_id, bool draggable) {
  counters::containers.Count();
  new (at) ui::GuiDialog(name, left, top, right, bottom, background, dialog_id, draggable ? 1 : 0);
}

void DialogSelectTab(ui::GuiDialogData* dialog, int index) {
  counters::containers.Count();
  for (ui::GuiWidget* child : dialog->children) child->SelectTab(index);
}

void DialogStartAnimation(ui::GuiDialogData* dialog, int type, float seconds, int offset) {
  counters::containers.Count();
  dialog->animation_type = type;
  // Equal values make progress start at 0. The duration must be above zero, because Update divides
  // by it.
  dialog->remaining = dialog->duration = seconds;
  dialog->offset = offset;
  dialog->animating = 1;
  // A slide-in starts at the right edge of the screen: with a base of 200 and a width of 800 the
  // shift is 600, so a dialog resting at its base begins at 800 and Update brings it back.
  if (type == ui::kSlideIn) dialog->Translate(ScreenWidth() - dialog->base[0], 0);
}

}  // namespace vux::gui::container
