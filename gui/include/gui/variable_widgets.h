#pragma once
// The widgets that put GUI variables on screen: `GuiVariable` (kind 13) draws
// a text variable with one of the manager's text renderers every frame;
// `GuiVariableImage` (kind 14) draws an image variable's surface keys once per
// invalidation and its overlay keys every frame.
//
// Keys are kept whole (a layout's longer key is a key nobody knows, not a
// cut one). A text renderer index outside 0 .. 9, or an empty slot, leaves
// the variable undrawn and counted as undefined.
//
// The widgets read the game through the environments installed with
// `SetVariableEnvironments`, else through the game's own (variable_game_env.h)
// while a World runs; with neither (no game) text variables are undefined and
// images draw nothing.
#include <cstdint>
#include <string>

#include "gui/widget.h"

namespace vux::gui_variable {
class Env;
}
namespace vux::gui_variable_image {
class Env;
}
namespace vux::object {
class Base;
}

namespace vux::ui {

class GuiVariable : public GuiLeaf<GuiWidget> {
 public:
  GuiVariable(int left, int top, int right, int bottom, const char* key, int renderer, std::uint32_t colour,
              std::uint32_t alignment);
  ~GuiVariable() override;
  void DrawOverlay() override;
  const char* ClassName() const override { return "GuiVariable"; }

  std::string key;
  std::uint32_t colour = 0;
  std::int32_t renderer = 0;
  std::uint32_t alignment = 0;  // bit 0 right, bit 1 left, bit 2 centred
};

class GuiVariableImageData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  std::string key;
  const object::Base* object = nullptr;  // a table row's object; null in a dialog
};

class GuiVariableImage : public GuiLeaf<GuiVariableImageData> {
 public:
  GuiVariableImage(int left, int top, int right, int bottom, const char* key);
  ~GuiVariableImage() override;
  void Draw() override;
  void DrawOverlay() override;
  // Showing marks the widget for redraw; hiding does not.
  void SetVisible(unsigned v) override;
  const char* ClassName() const override { return "GuiVariableImage"; }
};

}  // namespace vux::ui

namespace vux::gui {

// Environments that replace the game's for the variable widgets (tests,
// harnesses); null puts the game's back. The caller keeps them alive.
void SetVariableEnvironments(const gui_variable::Env* text, const gui_variable_image::Env* image);

// Build the widget in place in raw storage `at`, counting its lifecycle.
ui::GuiVariable* GuiVariableConstruct(void* at, int left, int top, int right, int bottom, const char* key,
                                      int renderer, std::uint32_t colour, std::uint32_t alignment);
ui::GuiVariableImage* GuiVariableImageConstruct(void* at, int left, int top, int right, int bottom,
                                                const char* key);

}  // namespace vux::gui
