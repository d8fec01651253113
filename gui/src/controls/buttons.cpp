/*
 * Implements push buttons, check boxes and radio buttons, and ties them to named actions and to
 * variables read from the current manager's provider. Mouse handlers mostly record state, and
 * Update acts on it: a button's click fires there after a short delay, and a radio group collects
 * its children's clicks there and writes the chosen value. Check boxes and radio groups treat the
 * variable as the truth and read it again on each Update. Draw repaints only when a dirty flag or
 * a changed state asks for it, so code that alters the look must set one of them. The last
 * functions find a button by the name of its left-click action and change its state, visibility or
 * picture.
 */
#include <cstring>
#include <new>
#include <string_view>

#include "control_common.h"
#include "gui/control_values.h"
#include "gui/controls.h"
#include "gui/services.h"
#include "objects/object.h"
#include "platform/services.h"
#include "render/sprite_instance.h"

namespace vux::ui {
namespace {

using gui::controls::counter;

// Serves three purposes: the wait between press and action, the gap between later auto-repeats,
// and how long the pressed look stays once the button is no longer held.
constexpr float kClickDelay = 0.05f;
// The longer wait before the first auto-repeat, so that a normal click does not repeat.
constexpr float kFirstRepeat = 0.75f;
constexpr float kBlinkPeriod = 0.75f;

// Looked up on each call instead of being stored, so a change of manager takes effect at once.
// Null when there is no current manager.
object::Base* Provider() {
  gui::Manager* manager = gui::CurrentManager();
  return manager != nullptr ? manager->VariableProvider() : nullptr;
}

// substr clips the count to the text's length, so a text shorter than the prefix just compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Splits a label text into a kind, a mode and a name. "BUTVAR_Gold" gives kind 1 and name "Gold",
// whose label is the variable's value. "BUTSTATEVAR_Trade" gives mode 1, so Update enables the
// button by a variable and the label is still drawn. "BUTSTATENTVAR_Trade" does the same with mode
// 2, which suppresses the label. Text without a prefix is kept whole.
void ReadTextName(GuiButtonData& button, const char* text) {
  if (gui::controls::IsNone(text)) return;
  const std::string_view whole = text;
  struct Prefix {
    std::string_view text;
    int kind, mode;
  };
  // Tested in this order: "BUTSTATENTVAR_" would also match a shorter prefix.
  static constexpr Prefix kPrefixes[] = {{"BUTVAR_", 1, 0}, {"BUTSTATENTVAR_", 0, 2}, {"BUTSTATEVAR_", 0, 1}};
  for (const Prefix& p : kPrefixes) {
    if (!StartsWith(whole, p.text)) continue;
    button.text_kind = p.kind;
    button.state_variable_mode = p.mode;
    button.text_name = std::string(whole.substr(p.text.size()));
    return;
  }
  button.text_name = std::string(whole);
}

void Fire(GuiButton& button, int action) {
  // A negative action means that nothing is bound to this click.
  if (action < 0) return;
  if (const auto call = gui::GetControlHooks().call_action) call(action, button.id);
}

}  // namespace

// ---- GuiButton ----

GuiButton::GuiButton(int left, int top, int right, int bottom, const char* sprite_text, const char* text,
                     const char* left_name, const char* right_name)
    : GuiLeaf<GuiButtonData>(left, top, right, bottom) {
  counter.Count();
  left_action = gui::FindAction(left_name);
  right_action = gui::FindAction(right_name);
  ReadTextName(*this, text);
  sprite_name = gui::controls::NameOrNone(sprite_text);
  // Without its picture the button gives up the sprite name, so it keeps the caller's rectangle,
  // is hit-tested by that rectangle and is drawn through DrawMissingPicture.
  if (sprite_name && gui::controls::PictureMissing(sprite_name->c_str(), *this)) {
    sprite_name.reset();
    picture_missing = true;
  }
  if (sprite_name) {
    // This instance only supplies the size and is released again; SetVisible takes the one that is
    // drawn. The frame replaces the caller's right and bottom edges: with left 10 and a width of
    // 64, the right edge becomes 74. base gets the same values so that the two stay in step.
    SpriteInstance* probe = gui::controls::Observe(sprite_name->c_str());
    rect[2] = rect[0] + gui::controls::FrameWidth(probe);
    rect[3] = rect[1] + gui::controls::FrameHeight(probe);
    base[2] = rect[2];
    base[3] = rect[3];
    gui::controls::Release(probe);
  }
  kind = kGuiButton;
}

GuiButton::~GuiButton() {
  counter.Count();
  gui::controls::Release(sprite);
  state = kButtonNormal;
  SetVisibleBase(0);
}

// Blinking overrides the state and alternates between directions 0 and 2. Otherwise the table maps
// the state to a direction, with states 1 and 4 sharing direction 1. The result wraps to what the
// sprite has: direction 3 of a two-direction sprite becomes 1, and a sprite without directions
// gives 0.
int GuiButton::DrawnDirection() const {
  int dir = 0;
  if (blinking) {
    dir = blink_phase ? 2 : 0;
  } else {
    static constexpr int kDirections[] = {0, 1, 2, 3, 1};
    dir = state >= 0 && state <= 4 ? kDirections[state] : 0;
  }
  const int count = gui::controls::FrameDirections(sprite);
  return count > 0 ? dir % count : 0;
}

void GuiButton::Draw() {
  counter.Count();
  // A state change alone is enough for a repaint. Changes that leave the state as it is, such as a
  // blink step or a new picture, have to set dirty.
  if (!IsVisible() || (state == drawn_state && dirty == 0)) return;
  if (sprite != nullptr)
    gui::controls::DrawSprite(sprite, DrawnDirection(), -1, rect[0], rect[1], gui::controls::kButtonSpriteTime);
  if (picture_missing) gui::controls::DrawMissingPicture(*this, false);
  if (text_name && state_variable_mode != 2) {
    // Declared outside the inner block because text may point into it until DrawSlotText has run.
    char16_t variable[gui::kVariableTextUnits] = {};
    const char16_t* text = nullptr;
    if (text_kind == 1) {
      gui::ReadVariableText(Provider(), text_name->c_str(), variable);
      text = variable;
    } else {
      text = gui::controls::TextOf(text_name->c_str());
    }
    const unsigned colour = sprite_name ? 0xFFFFFFFFu : 0u;
    gui::controls::DrawSlotText(0, 2, colour, rect[0], rect[1] + 3, rect[2] - rect[0], rect[3] - rect[1] - 2, 0, 2,
                                text);
  }
  dirty = 0;
  drawn_state = state;
}

void GuiButton::SetVisible(unsigned v) {
  counter.Count();
  if (static_cast<std::uint8_t>(v) != 0) {
    // The instance is held only while the button is shown. The null test keeps a second
    // SetVisible(1) from taking another one.
    if (sprite_name && sprite == nullptr) sprite = gui::controls::Observe(sprite_name->c_str());
    dirty = 1;
  } else {
    gui::controls::Release(sprite);
    // Hiding drops a click that is still pending, and also a disabled state.
    state = kButtonNormal;
  }
  SetVisibleBase(v);
}

bool GuiButton::HitTest(int x, int y) {
  counter.Count();
  bool hit = false;
  // Disabled and hidden buttons can't be hit. With a sprite the test goes by its pixels, otherwise
  // by the rectangle. The result is also stored in hovered, which MouseRight and Update read
  // later.
  if (state != kButtonDisabled && IsVisible()) {
    if (sprite_name) {
      hit = gui::controls::PixelHit(sprite, *this, x, y);
    } else {
      hit = HitTestBase(x, y);
    }
  }
  hovered = hit ? 1 : 0;
  return hit;
}

bool GuiButton::MouseLeft(int x, int y, int mouse) {
  counter.Count();
  if (!IsVisible()) return false;
  TrackTooltip(x, y, mouse);
  // Cleared on each left-button event and set again only while the button is held down on a hit.
  // Update lets go of the pressed look once this is 0.
  held = 0;
  if (mouse == 3) {
    hovered = 0;
    if (state == kButtonHover) state = kButtonNormal;
    return false;
  }
  const bool hit = HitTest(x, y);
  const float now = gui::ControlNow();
  switch (mouse) {
    case 0:
      if (state == kButtonHover && !hit) state = kButtonNormal;
      else if (state == kButtonNormal && hit) state = kButtonHover;
      return false;
    case 1:
      // A press counts only from the hover state, so an event with mouse 0 over the button must
      // have come first.
      if (!hit || state != kButtonHover) return false;
      // The action does not run here. Update fires it once kClickDelay has passed.
      state = kButtonClickPending;
      press_time = now;
      repeat_delay = kFirstRepeat;
      right_click = false;
      return true;
    case 2: {
      if (state != kButtonPressed || !hit) return false;
      bool fired = false;
      if (auto_repeat) {
        // Update resets press_time when it fires the click, so the first repeat comes 0.75 after
        // that and later ones 0.05 apart. A click fired at 10.00 repeats at about 10.75, 10.80 and
        // 10.85, as far as events arrive often enough.
        if (now - press_time >= repeat_delay) {
          Fire(*this, left_action);
          press_time = now;
          clicked = 1;
          repeat_delay = kClickDelay;
          fired = true;
        }
      } else {
        // Keeps moving the start of the release delay forward, so the pressed look lasts for
        // kClickDelay after the last held event.
        press_time = now;
      }
      held = 1;
      // Holding consumes the event only when a repeat has fired. Otherwise other widgets may still
      // receive it.
      return fired;
    }
    default:
      return false;
  }
}

bool GuiButton::MouseRight(int, int, int mouse) {
  counter.Count();
  if (!IsVisible()) return false;
  HideTooltipOnClick(mouse);
  // The coordinates are ignored. Hover comes from the latest left-button handling, so MouseLeft
  // has to see the pointer first.
  if (mouse != 1 || hovered == 0 || state != kButtonHover) return false;
  state = kButtonClickPending;
  press_time = gui::ControlNow();
  repeat_delay = kFirstRepeat;
  // Both mouse buttons share the same pending state, and this flag tells Update which action to
  // fire.
  right_click = true;
  return true;
}

void GuiButton::Update(float dt) {
  counter.Count();
  if (!IsVisible()) return;
  if (text_name && state_variable_mode != 0) {
    char name[gui::kVariableTextUnits];
    // A text name "Trade" reads the variable "Trade_STATE". Zero disables the button, even with a
    // click pending; any other value only lifts a disabled state and leaves hover or pressed
    // alone.
    host_text::PrintNarrow(name, sizeof name, "%s_STATE", text_name->c_str());
    const int v = gui::ReadIntVariable(Provider(), name);
    if (v == 0) state = kButtonDisabled;
    else if (state == kButtonDisabled) state = kButtonNormal;
  }
  // Must come after the variable check, or a button disabled by its variable could not be enabled
  // again.
  if (state == kButtonDisabled) return;
  if (blinking) {
    blink_timer += dt;
    if (blink_timer > kBlinkPeriod) {
      blink_timer = 0.0f;
      blink_phase = !blink_phase;
      // The state doesn't change when the phase flips, so without this Draw would skip the
      // repaint.
      dirty = 1;
    }
  }
  const float now = gui::ControlNow();
  if (state == kButtonClickPending && now - press_time >= kClickDelay) {
    gui::controls::PlayClick();
    // The action may disable this very button, hence the test on the next line. It must not
    // destroy the button, because members are still written afterwards.
    Fire(*this, right_click ? right_action : left_action);
    if (state != kButtonDisabled) state = kButtonPressed;
    clicked = 1;
    // Starts both the time the pressed look is kept and the wait for the first auto-repeat.
    press_time = now;
  } else if (state == kButtonPressed && !flashing && now - press_time >= kClickDelay && held == 0) {
    state = hovered != 0 ? kButtonHover : kButtonNormal;
  }
}

// ---- GuiCheckBox ----

GuiCheckBox::GuiCheckBox(int left, int top, int right, int bottom, const char* sprite_text, const char* name)
    : GuiLeaf<GuiCheckBoxData>(left, top, right, bottom) {
  counter.Count();
  variable = name != nullptr ? name : "";
  picture_missing = gui::controls::PictureMissing(sprite_text, *this);
  if (!picture_missing) sprite = gui::controls::Observe(sprite_text);
  kind = kGuiCheckBox;
}

GuiCheckBox::~GuiCheckBox() {
  counter.Count();
  gui::controls::Release(sprite);
}

void GuiCheckBox::Update(float) {
  counter.Count();
  // Any nonzero value counts as checked. Reducing it to 0 or 1 keeps a change from 1 to 5 from
  // causing a repaint.
  const std::uint32_t now_checked = gui::ReadIntVariable(Provider(), variable.c_str()) != 0 ? 1u : 0u;
  if (now_checked != checked) dirty = 1;
  checked = now_checked;
}

void GuiCheckBox::Draw() {
  counter.Count();
  if (dirty == 0) return;
  if (picture_missing) {
    gui::controls::DrawMissingPicture(*this, checked != 0);
  } else {
    int dir = static_cast<int>(checked);
    const int last = gui::controls::FrameDirections(sprite) - 1;
    // Limits the direction to what the sprite has. A checked box with a single direction uses 0,
    // and so does a sprite without any.
    if (dir > last) dir = last < 0 ? 0 : last;
    gui::controls::DrawSprite(sprite, dir, -1, rect[0], rect[1], gui::controls::kCheckBoxSpriteTime);
  }
  dirty = 0;
}

bool GuiCheckBox::HitTest(int x, int y) {
  counter.Count();
  hovered = (picture_missing ? HitTestBase(x, y) : gui::controls::PixelHit(sprite, *this, x, y)) ? 1 : 0;
  return hovered != 0;
}

bool GuiCheckBox::MouseLeft(int x, int y, int mouse) {
  counter.Count();
  HitTest(x, y);
  TrackTooltip(x, y, mouse);
  if (mouse != 1 || hovered == 0) return false;
  // The new value is written to the variable at once, since the next Update reads it back and
  // would otherwise undo the click.
  checked = checked == 1 ? 0u : 1u;
  gui::WriteIntVariable(Provider(), variable.c_str(), static_cast<int>(checked));
  dirty = 1;
  return true;
}

// ---- GuiRadioButton ----

GuiRadioButton::GuiRadioButton(int left, int top, int right, int bottom, const char* sprite_text,
                               const char* key, int slot, int button_value)
    : GuiLeaf<GuiRadioButtonData>(left, top, right, bottom) {
  counter.Count();
  value = button_value;
  picture_missing = gui::controls::PictureMissing(sprite_text, *this);
  if (!picture_missing) sprite = gui::controls::Observe(sprite_text);
  if (sprite != nullptr) sprite->anim_type = 3;  // the widget picks the frames
  text_key = gui::controls::NameOrNone(key);
  text_slot = slot;
  kind = kGuiRadioButton;
}

GuiRadioButton::~GuiRadioButton() {
  counter.Count();
  gui::controls::Release(sprite);
}

// Frames are 0 for normal, 1 for hover, 2 for selected, 3 for disabled and 4 for disabled and
// selected. Hover shows only when neither of the other flags is set.
int GuiRadioButton::Frame() const {
  const bool disabled = (flags & kRadioDisabled) != 0;
  const bool selected = (flags & kRadioSelected) != 0;
  if (disabled) return selected ? 4 : 3;
  if (selected) return 2;
  return (flags & kRadioHover) != 0 ? 1 : 0;
}

void GuiRadioButton::Update(float) {
  counter.Count();
  if ((flags & (kRadioSelected | kRadioDisabled)) != 0) {
    // No repaint is needed for this, because Frame ignores hover on a selected or disabled button.
    flags &= ~kRadioHover;
    HideTooltip();
    return;
  }
  const std::int32_t next = hovered != 0 ? (flags | kRadioHover) : (flags & ~kRadioHover);
  if (next != flags) dirty = 1;
  flags = next;
}

bool GuiRadioButton::HitTest(int x, int y) {
  counter.Count();
  hovered = (picture_missing ? HitTestBase(x, y) : gui::controls::PixelHit(sprite, *this, x, y)) ? 1 : 0;
  return hovered != 0;
}

bool GuiRadioButton::MouseLeft(int x, int y, int mouse) {
  counter.Count();
  // A selected button can't be clicked again, so a click always asks for a different value.
  if ((flags & (kRadioSelected | kRadioDisabled)) != 0) {
    hovered = 0;
    return false;
  }
  TrackTooltip(x, y, mouse);
  if (mouse == 0 || mouse == 1) HitTest(x, y);
  if (mouse == 3) hovered = 0;
  // kRadioHover is set by Update from hovered, so an Update must run between the pointer's arrival
  // and the click. clicked then stays set until the group's Update collects it.
  if (mouse == 1 && hovered != 0 && (flags & kRadioHover) != 0) {
    clicked = 1;
    gui::controls::PlayClick();
    return true;
  }
  return false;
}

void GuiRadioButton::Draw() {
  counter.Count();
  if (dirty == 0) return;
  if (picture_missing) {
    gui::controls::DrawMissingPicture(*this, (flags & kRadioSelected) != 0);
  } else {
    gui::controls::DrawSprite(sprite, -1, Frame(), rect[0], rect[1], gui::controls::kButtonSpriteTime);
  }
  dirty = 0;
}

void GuiRadioButton::DrawOverlay() {
  counter.Count();
  // The label does not depend on dirty and is drawn on each overlay pass.
  if (!text_key) return;
  gui::controls::DrawSlotText(text_slot, 2, 0xFFFFFFFFu, rect[0], rect[1] + 3, rect[2] - rect[0],
                              rect[3] - rect[1] - 2, 0, 2, gui::controls::TextOf(text_key->c_str()));
}

// ---- GuiRadioGroup ----

GuiRadioGroup::GuiRadioGroup(int left, int top, int right, int bottom, const char* name, const char* sprite_text)
    : GuiLeaf<GuiRadioGroupData>(left, top, right, bottom) {
  counter.Count();
  variable = name != nullptr ? name : "";
  if (!gui::controls::IsNone(sprite_text)) background = gui::controls::Observe(sprite_text);
  kind = kGuiRadioGroup;
}

GuiRadioGroup::~GuiRadioGroup() {
  counter.Count();
  gui::controls::Release(background);
}

// The order matters: selection and disabled flags come first, since each child's Update uses them
// to decide on hover, and clicks are written last. A click therefore shows as selected on the
// following Update, when the variable is read again.
void GuiRadioGroup::Update(float dt) {
  counter.Count();
  object::Base* provider = Provider();
  const int v = gui::ReadIntVariable(provider, variable.c_str());
  for (GuiRadioButton* child : children) {
    // Exactly one of the two selection flags is set per child. With the variable at 2 and children
    // valued 1, 2 and 3, only the second is selected; a value no child has selects none.
    const std::int32_t selection = child->value == v ? kRadioSelected : kRadioNotSelected;
    const std::int32_t next = (child->flags & ~(kRadioSelected | kRadioNotSelected)) | selection;
    if (next != child->flags) child->Invalidate();
    child->flags = next;
  }
  for (GuiRadioButton* child : children) {
    char name[gui::kVariableTextUnits];
    // For variable "Speed" and value 2 this reads "Speed_STATUS_2", and zero disables that one
    // button.
    host_text::PrintNarrow(name, sizeof name, "%s_STATUS_%d", variable.c_str(), child->value);
    const int s = gui::ReadIntVariable(provider, name);
    const std::int32_t next = s == 0 ? (child->flags | kRadioDisabled) : (child->flags & ~kRadioDisabled);
    if (next != child->flags) child->Invalidate();
    child->flags = next;
  }
  for (GuiRadioButton* child : children) child->Update(dt);
  for (GuiRadioButton* child : children) {
    if (child->clicked == 0) continue;
    // Clearing the flag makes each click count once. If several children were clicked since the
    // last Update, the last one in the list decides the value.
    child->clicked = 0;
    gui::WriteIntVariable(provider, variable.c_str(), child->value);
  }
}

void GuiRadioGroup::Draw() {
  counter.Count();
  if (dirty != 0) {
    // The background goes first so that the buttons lie on top of it.
    if (background != nullptr)
      gui::controls::DrawSprite(background, -1, -1, rect[0], rect[1], gui::controls::kButtonSpriteTime);
    dirty = 0;
  }
  for (GuiRadioButton* child : children) child->Draw();
}

void GuiRadioGroup::DrawOverlay() {
  counter.Count();
  for (GuiRadioButton* child : children) child->DrawOverlay();
}

bool GuiRadioGroup::MouseLeft(int x, int y, int mouse) {
  counter.Count();
  for (GuiRadioButton* child : children)
    if (child->MouseLeft(x, y, mouse)) return true;
  return false;
}

void GuiRadioGroup::SetOrigin(int x, int y) {
  counter.Count();
  SetOriginBase(x, y);
  for (GuiRadioButton* child : children) child->SetOrigin(x, y);
}

void GuiRadioGroup::Translate(int dx, int dy) {
  counter.Count();
  TranslateBase(dx, dy);
  for (GuiRadioButton* child : children) child->Translate(dx, dy);
}

void GuiRadioGroup::Invalidate() {
  counter.Count();
  InvalidateBase();
  // The children have to follow, because a repainted background would cover buttons that skip
  // their own Draw.
  for (GuiRadioButton* child : children) child->Invalidate();
}

void GuiRadioGroup::AddChild(GuiWidget* child) {
  counter.Count();
  // The kind test is what makes the static_cast valid. Null and other widgets are ignored.
  if (child != nullptr && child->kind == kGuiRadioButton) children.push_back(static_cast<GuiRadioButton*>(child));
}

}  // namespace vux::ui

namespace vux::gui {

namespace button_facade {
// Builds the button in the caller's storage, as the three functions below do for their widgets.
// The storage must fit the type, and the caller has to run the destructor.
void Construct(ui::GuiButton* at, int left, int top, int right, int bottom, const char* sprite, const char* text,
               const char* left_action, const char* right_action) {
  controls::counter.Count();
  new (at) ui::GuiButton(left, top, right, bottom, sprite, text, left_action, right_action);
}
}  // namespace button_facade
namespace check_box_facade {
void Construct(ui::GuiCheckBox* at, int left, int top, int right, int bottom, const char* sprite,
               const char* variable) {
  controls::counter.Count();
  new (at) ui::GuiCheckBox(left, top, right, bottom, sprite, variable);
}
}  // namespace check_box_facade
namespace radio_button_facade {
void Construct(ui::GuiRadioButton* at, int left, int top, int right, int bottom, const char* sprite,
               const char* text_key, int text_slot, int value) {
  controls::counter.Count();
  new (at) ui::GuiRadioButton(left, top, right, bottom, sprite, text_key, text_slot, value);
}
}  // namespace radio_button_facade
namespace radio_group_facade {
void Construct(ui::GuiRadioGroup* at, int left, int top, int right, int bottom, const char* variable,
               const char* sprite) {
  controls::counter.Count();
  new (at) ui::GuiRadioGroup(left, top, right, bottom, variable, sprite);
}
}  // namespace radio_group_facade

namespace button_action_facade {
namespace {

// The first row named exactly `name` must hold the button's left-click entry.
bool Matches(const ui::GuiButton* button, const char* name) {
  controls::counter.Count();
  const auto actions = GetControlHooks().actions;
  // A button with no left action matches no name. The right action isn't considered at all.
  if (button == nullptr || name == nullptr || actions == nullptr || button->left_action < 0) return false;
  std::size_t count = 0;
  const ActionRow* rows = actions(&count);
  for (std::size_t i = 0; i < count; ++i) {
    if (rows[i].name == nullptr || std::strcmp(rows[i].name, name) != 0) continue;
    if (rows[i].entry == button->left_action) return true;
  }
  return false;
}

}  // namespace

void DisableIfAction(ui::GuiButton* button, const char* name) {
  // For a visible button with a state variable, the next Update applies that variable again and
  // may lift this.
  if (Matches(button, name)) button->state = ui::kButtonDisabled;
}
void ResetStateByAction(ui::GuiButton* button, const char* name) {
  // Resets from any state, so a pending click is dropped too.
  if (Matches(button, name)) button->state = ui::kButtonNormal;
}
void SetBlinkIfAction(ui::GuiButton* button, const char* name, unsigned on) {
  if (!Matches(button, name)) return;
  // Only the low byte counts, so 256 turns blinking off.
  button->blinking = (on & 0xFFu) != 0;
  button->dirty = 1;
}
void SetFlashingByAction(ui::GuiButton* button, const char* name, unsigned on) {
  if (!Matches(button, name)) return;
  button->flashing = (on & 0xFFu) != 0;
  // Turning flashing off leaves the state as it is; Update then releases the pressed look by its
  // usual rule.
  if (button->flashing) button->state = ui::kButtonPressed;
}
void SetVisibleIfAction(ui::GuiButton* button, const char* name, unsigned visible) {
  if (Matches(button, name)) button->SetVisible(visible);
}
void SetGraphicByAction(ui::GuiButton* button, const char* name, const char* sprite) {
  // A button that neither has nor ever lacked a picture is a text button and is left alone.
  if (!Matches(button, name) || (!button->sprite_name && !button->picture_missing) || sprite == nullptr) return;
  // A button whose picture the pack lacks takes a picture the pack has; one
  // it lacks keeps the outline of the button's rectangle.
  button->picture_missing = controls::PictureMissing(sprite, *button);
  button->dirty = 1;
  if (button->picture_missing) {
    button->sprite_name.reset();
    controls::Release(button->sprite);
    return;
  }
  button->sprite_name = std::string(sprite);
  // A hidden button only remembers the name, and SetVisible takes the instance when it is shown.
  if (!button->IsVisible()) return;
  controls::Release(button->sprite);
  button->sprite = controls::Observe(sprite);
}

}  // namespace button_action_facade
}  // namespace vux::gui
