#pragma once
// The simple leaves: the image (one sprite frame), the bar (a horizontal
// gauge of a GUI variable of the current provider), the text (a text-table
// text or a literal in a text-renderer slot) and the picture (a full-screen
// background of the "screens" folder, loaded only while visible). They react
// to the mouse only with hover and tooltips.
//
// Names and keys are kept whole; a long one is just a sprite the bank lacks
// (its fallback "dummy" is shown) or a variable no provider knows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gui/widget.h"

namespace vux::ui {
struct SpriteInstance;
namespace images {
struct UiImage;
}
}  // namespace vux::ui
namespace vux::object {
class Base;
}

namespace vux::ui {

class GuiImageData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  SpriteInstance* sprite = nullptr;
  std::string sprite_name;
  bool picture_missing = false;  // the declared rectangle stays and shows its outline
};

class GuiImage : public GuiLeaf<GuiImageData> {
 public:
  // The rectangle's right and bottom come from the sprite's size, unless the
  // pack lacks the sprite.
  GuiImage(int left, int top, int right, int bottom, const char* sprite);
  ~GuiImage() override;
  void SetVisible(unsigned v) override { VisibleInvalidate(v); }
  void Draw() override;
  bool HitTest(int x, int y) override;
  bool MouseLeft(int x, int y, int state) override;
  const char* ClassName() const override { return "GuiImage"; }
};

enum BarStyle : std::int32_t { kBarGreen = 0, kBarRedToGreen = 1, kBarGreenToRed = 2 };

class GuiBarData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  float minimum = 0.0f;
  float maximum = 0.0f;
  std::string key;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t style = 0;
  float last_value = -1.0f;
  object::Base* provider = nullptr;  // null: the manager's current provider
};

class GuiBar : public GuiLeaf<GuiBarData> {
 public:
  GuiBar(int left, int top, int right, int bottom, float minimum, float maximum, const char* key, int style);
  void SetVisible(unsigned v) override { VisibleInvalidate(v); }
  // Redraws when dirty or when the value changed. A range with equal or
  // non-finite bounds draws the bar at its minimum.
  void Draw() override;
  const char* ClassName() const override { return "GuiBar"; }
};

// Text flags.
inline constexpr std::uint32_t kTextRight = 1u, kTextLeft = 2u, kTextCentre = 4u, kTextOutlined = 64u;

class GuiTextData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  const char16_t* text = nullptr;  // of the text table, not owned
  std::optional<std::u16string> literal;
  std::int32_t slot = 0;
  std::uint32_t colour = 0;
  std::uint32_t flags = 0;
  std::uint8_t surface_text = 1;  // 1: Draw once per invalidation; 0: every DrawOverlay
};

class GuiText : public GuiLeaf<GuiTextData> {
 public:
  // key null: no text; a key the table lacks: the empty text.
  GuiText(int left, int top, int right, int bottom, const char* key, int slot, unsigned colour, unsigned flags);
  GuiText(int left, int top, int right, int bottom, const char16_t* literal, int slot, unsigned colour,
          unsigned flags);
  void SetVisible(unsigned v) override { VisibleInvalidate(v); }
  void Draw() override;
  void DrawOverlay() override;
  const char* ClassName() const override { return "GuiText"; }

 private:
  void DrawText();
};

class GuiTgaData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  ~GuiTgaData() override;
  std::unique_ptr<images::UiImage> picture;
  std::string picture_name;
};

class GuiTga : public GuiLeaf<GuiTgaData> {
 public:
  GuiTga(int left, int top, int right, int bottom, const char* name);
  ~GuiTga() override;
  // Showing loads "screens\<name>" with its palette; hiding frees it.
  void SetVisible(unsigned v) override;
  // The picture over the 800 x 600 screen from (0, 0).
  void Draw() override;
  const char* ClassName() const override { return "GuiTga"; }
};

}  // namespace vux::ui

namespace vux::gui {

// The Construct facades build the widget in place in raw storage `at`.

void ImageConstruct(ui::GuiImage* at, int left, int top, int right, int bottom, const char* sprite);
void GuiImageSetSprite(ui::GuiImage* image, const char* name);
void GuiImageSetFrame(ui::GuiImage* image, int frame);
void GuiBarConstruct(ui::GuiBar* at, int left, int top, int right, int bottom, float minimum, float maximum,
                     const char* key, int style);
void TextConstruct(ui::GuiText* at, int left, int top, int right, int bottom, const char* key, int slot,
                   unsigned colour, unsigned flags);
void GuiTextConstructLiteral(ui::GuiText* at, int left, int top, int right, int bottom, const char16_t* text,
                             int slot, unsigned colour, unsigned flags);
void GuiTgaConstruct(ui::GuiTga* at, int left, int top, int right, int bottom, const char* name);

}  // namespace vux::gui
