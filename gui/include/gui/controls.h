#pragma once
// The clickable leaves: the push button bound to actions of the action
// table, the check box and the radio group with its radio buttons, which
// mirror an integer variable of the dialog's provider (or a game variable)
// and write it back on a click.
//
// A button fires 0.05 s after a press that follows a frame of hover, not on
// release; an auto-repeat button fires again 0.75 s later, then every 0.05 s
// while held. Update sees the hover and hold of the previous frame's mouse.
// A name "none" (any case) means no sprite or no text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/widget.h"

namespace vux::ui {
struct SpriteInstance;

enum ButtonState : std::int32_t {
  kButtonNormal = 0, kButtonPressed = 1, kButtonHover = 2, kButtonDisabled = 3, kButtonClickPending = 4,
};

class GuiButtonData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  std::int32_t state = kButtonNormal;
  std::int32_t drawn_state = kButtonDisabled;  // differs at first so that the first draw happens
  std::int32_t state_variable_mode = 0;        // 0 none, 1 drawn, 2 not drawn
  bool auto_repeat = false;
  std::optional<std::string> text_name;
  float press_time = 0.0f;
  int left_action = -1;
  int right_action = -1;
  bool blinking = false;
  bool blink_phase = true;
  float blink_timer = 0.0f;
  float repeat_delay = 0.75f;
  std::optional<std::string> sprite_name;
  SpriteInstance* sprite = nullptr;
  // The pack lacks the named picture: the button keeps its declared
  // rectangle, answers on it and draws its outline.
  bool picture_missing = false;
  std::int32_t text_kind = 0;  // 1: the text is a variable
  bool flashing = false;
  bool right_click = false;
};

class GuiButton : public GuiLeaf<GuiButtonData> {
 public:
  // With a sprite the size follows its current frame; a sprite the pack
  // lacks leaves the declared size.
  GuiButton(int left, int top, int right, int bottom, const char* sprite, const char* text, const char* left_action,
            const char* right_action);
  ~GuiButton() override;
  void Draw() override;
  void SetVisible(unsigned v) override;
  bool HitTest(int x, int y) override;
  bool MouseLeft(int x, int y, int state) override;
  bool MouseRight(int x, int y, int state) override;
  void Update(float dt) override;
  const char* ClassName() const override { return "GuiButton"; }
  // The sprite direction the next draw shows.
  int DrawnDirection() const;
};

class GuiCheckBoxData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  std::string variable;
  SpriteInstance* sprite = nullptr;
  std::uint32_t checked = 0;
  bool picture_missing = false;  // as for a button; checked shows filled
};

class GuiCheckBox : public GuiLeaf<GuiCheckBoxData> {
 public:
  GuiCheckBox(int left, int top, int right, int bottom, const char* sprite, const char* variable);
  ~GuiCheckBox() override;
  void Draw() override;
  void SetVisible(unsigned v) override { VisibleInvalidate(v); }
  bool HitTest(int x, int y) override;
  bool MouseLeft(int x, int y, int state) override;
  void Update(float dt) override;
  const char* ClassName() const override { return "GuiCheckBox"; }
};

enum RadioFlags : std::int32_t { kRadioNotSelected = 2, kRadioSelected = 4, kRadioHover = 8, kRadioDisabled = 16 };

class GuiRadioButtonData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  std::int32_t flags = kRadioNotSelected;
  std::int32_t value = 0;
  SpriteInstance* sprite = nullptr;
  bool picture_missing = false;  // as for a button; selected shows filled
  std::optional<std::string> text_key;
  std::int32_t text_slot = 0;
};

class GuiRadioButton : public GuiLeaf<GuiRadioButtonData> {
 public:
  GuiRadioButton(int left, int top, int right, int bottom, const char* sprite, const char* text_key, int text_slot,
                 int value);
  ~GuiRadioButton() override;
  void Draw() override;
  void DrawOverlay() override;
  bool HitTest(int x, int y) override;
  bool MouseLeft(int x, int y, int state) override;
  void Update(float dt) override;
  const char* ClassName() const override { return "GuiRadioButton"; }
  // Disabled and selected 4, disabled 3, selected 2, hover 1, else 0.
  int Frame() const;
};

class GuiRadioGroupData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  std::string variable;
  std::vector<GuiRadioButton*> children;  // owned by the widget list
  SpriteInstance* background = nullptr;
};

class GuiRadioGroup : public GuiLeaf<GuiRadioGroupData> {
 public:
  GuiRadioGroup(int left, int top, int right, int bottom, const char* variable, const char* sprite);
  ~GuiRadioGroup() override;
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override { VisibleInvalidate(v); }
  bool MouseLeft(int x, int y, int state) override;
  void Update(float dt) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  // Only radio buttons join the group.
  void AddChild(GuiWidget* child) override;
  const char* ClassName() const override { return "GuiRadioGroup"; }
};

}  // namespace vux::ui

namespace vux::gui {

// The facades build in place in raw storage `at`.
namespace button_facade {
void Construct(ui::GuiButton* at, int left, int top, int right, int bottom, const char* sprite, const char* text,
               const char* left_action, const char* right_action);
}
namespace check_box_facade {
void Construct(ui::GuiCheckBox* at, int left, int top, int right, int bottom, const char* sprite,
               const char* variable);
}
namespace radio_button_facade {
void Construct(ui::GuiRadioButton* at, int left, int top, int right, int bottom, const char* sprite,
               const char* text_key, int text_slot, int value);
}
namespace radio_group_facade {
void Construct(ui::GuiRadioGroup* at, int left, int top, int right, int bottom, const char* variable,
               const char* sprite);
}

// Each acts only when the first action-table row named exactly `name`
// (case-sensitive) holds the button's left-click entry.
namespace button_action_facade {
void DisableIfAction(ui::GuiButton* button, const char* name);
void ResetStateByAction(ui::GuiButton* button, const char* name);
void SetBlinkIfAction(ui::GuiButton* button, const char* name, unsigned on);
void SetFlashingByAction(ui::GuiButton* button, const char* name, unsigned on);
void SetVisibleIfAction(ui::GuiButton* button, const char* name, unsigned visible);
// Only for a button that has a sprite.
void SetGraphicByAction(ui::GuiButton* button, const char* name, const char* sprite);
}  // namespace button_action_facade

}  // namespace vux::gui
