// The text-variable and image-variable widgets.
#include "gui/variable_widgets.h"

#include <memory>
#include <new>

#include "base/call_counter.h"
#include "gui/gui_variable.h"
#include "gui/gui_variable_image.h"
#include "gui/live_canvas.h"
#include "gui/services.h"
#include "gui/variable_game_env.h"
#include "game/context.h"

namespace vux::gui {
namespace {

test::CallCounter g_variable_drawn{"ui.gui-variable"};
test::CallCounter g_variable_undefined{"GuiVariableUndefined"};
test::CallCounter g_image_drawn{"ui.gui-variable-image"};
test::CallCounter g_image_undefined{"GuiVariableImageUndefined"};
test::CallCounter g_variable_lifecycle{"ui.gui-variable-lifecycle"};
test::CallCounter g_image_lifecycle{"ui.gui-variable-image-lifecycle"};

// Borrowed pointers: whoever installs an environment keeps it alive while widgets can still draw.
const gui_variable::Env* g_text_env = nullptr;
const gui_variable_image::Env* g_image_env = nullptr;

// The installed environments, else the game's while a game exists (the
// menus show variables too: the scenario screen's titles); null means no
// game.
const gui_variable::Env* TextEnv() {
  if (g_text_env) return g_text_env;
  if (!game::GetContext().game) return nullptr;
  // Built on the first call made while a game exists and no environment is installed, then kept
  // for the rest of the process. Later games get the same object, so it must not hold on to one
  // game's state.
  static const std::unique_ptr<gui_variable::Env> game_env = MakeGameTextEnv();
  return game_env.get();
}
const gui_variable_image::Env* ImageEnv() {
  if (g_image_env) return g_image_env;
  if (!game::GetContext().game) return nullptr;
  static const std::unique_ptr<gui_variable_image::Env> game_env = MakeGameImageEnv();
  return game_env.get();
}

// The image canvas of one widget draw, over the GUI's live canvas: one sprite
// at a time, as the image rules create and release them.
class WidgetCanvas final : public gui_variable_image::Canvas {
 public:
  // Overwrites id_ without releasing the sprite it named, so a Release has to come before a second
  // Create on the same canvas.
  void Create(const char* sprite, gui_variable_image::CreateCall call, bool) override {
    id_ = live_.CreateSprite(sprite, call == gui_variable_image::Observed ? gui_canvas::kObservedSprite
                                                                          : gui_canvas::kPlainSprite);
  }
  gui_variable_image::SpriteMetrics Metrics() override {
    const gui_canvas::SpriteMetrics m = live_.Metrics(id_);
    return {m.directions, m.width, m.height};
  }
  void SetAnimType(int32_t type) override { live_.SetAnimType(id_, type); }
  void SetFrame(int32_t frame) override { live_.SetFrame(id_, frame); }
  void SetDirection(int32_t direction) override { live_.SetDirection(id_, direction); }
  void DrawClipped(int32_t x, int32_t y, uint32_t depth) override {
    live_.DrawClippedAt(id_, x, y, depth, 999999.0f);
  }
  void Draw(int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t depth) override {
    live_.Draw(id_, x, y, l, t, r, b, depth);
  }
  void Release() override {
    live_.ReleaseSprite(id_);
    id_ = -1;
  }

 private:
  LiveCanvas live_;
  int id_ = -1;
};

// The key is passed as a pointer into the widget's own string, so the result is valid only while
// the widget lives and its key is unchanged.
gui_variable_image::Widget WidgetData(const ui::GuiVariableImage& w) {
  return {w.key.c_str(), w.rect[0], w.rect[1], w.rect[2], w.rect[3], w.object};
}

}  // namespace

// Passing null for either one makes that kind of widget fall back to the game's environment.
void SetVariableEnvironments(const gui_variable::Env* text, const gui_variable_image::Env* image) {
  g_text_env = text;
  g_image_env = image;
}

// Placement new: the caller supplies storage that is large enough and aligned. The destructor
// counts on the same counter, so one widget's life adds two.
ui::GuiVariable* GuiVariableConstruct(void* at, int left, int top, int right, int bottom, const char* key,
                                      int renderer, std::uint32_t colour, std::uint32_t alignment) {
  g_variable_lifecycle.Count();
  return new (at) ui::GuiVariable(left, top, right, bottom, key, renderer, colour, alignment);
}

ui::GuiVariableImage* GuiVariableImageConstruct(void* at, int left, int top, int right, int bottom,
                                                const char* key) {
  g_image_lifecycle.Count();
  return new (at) ui::GuiVariableImage(left, top, right, bottom, key);
}

}  // namespace vux::gui

namespace vux::ui {

GuiVariable::GuiVariable(int left, int top, int right, int bottom, const char* key_text, int renderer_index,
                         std::uint32_t colour_value, std::uint32_t alignment_flags)
    : GuiLeaf<GuiWidget>(left, top, right, bottom),
      key(key_text ? key_text : ""),
      colour(colour_value),
      renderer(renderer_index),
      alignment(alignment_flags) {
  kind = kGuiVariable;
}

GuiVariable::~GuiVariable() { gui::g_variable_lifecycle.Count(); }

void GuiVariable::DrawOverlay() {
  const gui_variable::Env* env = gui::TextEnv();
  // The range test on renderer must stay ahead of the slot lookup, so that only indices 0 to 9
  // reach it.
  if (!env || !gui::CurrentManager() || renderer < 0 || renderer > 9 || !gui::TextRendererSlot(renderer)) {
    gui::g_variable_undefined.Count();
    return;
  }
  gui_variable::Output out;
  // Makes the text a valid empty string before Evaluate sees it.
  out.text[0] = 0;
  const bool shown = gui_variable::Evaluate(key.c_str(), *env, colour, out);
  // KeyUndefined is asked only after a provider's text was shown. The drawn counter below goes up
  // even when nothing is shown, so one draw can raise both.
  if (out.blank || (out.from_provider && shown && env->KeyUndefined())) gui::g_variable_undefined.Count();
  gui::g_variable_drawn.Count();
  if (!shown) return;

  gui::LiveCanvas canvas;
  // The lowest set bit wins: flags 1, 2 and 4 become align codes 1, 0 and 2, and a value of 3
  // gives code 1. With none of these bits set, the renderer keeps its current alignment.
  if (alignment & 1u)
    canvas.SetTextAlign(renderer, 1);
  else if (alignment & 2u)
    canvas.SetTextAlign(renderer, 0);
  else if (alignment & 4u)
    canvas.SetTextAlign(renderer, 2);
  canvas.SetTextOutlined(renderer, false);
  canvas.SetTextColor(renderer, out.colour);
  // The sum is made in 64 bits so that a large indent cannot overflow it. The indent moves the
  // left edge and narrows the box: with left 10, right 110 and indent 20, x is 30 and the width
  // 80.
  const int64_t x = static_cast<int64_t>(rect[0]) + out.indent;
  canvas.SetTextRect(renderer, static_cast<int32_t>(x), rect[1], static_cast<int32_t>(rect[2] - x),
                     rect[3] - rect[1]);
  canvas.DrawWrapped(renderer, 0, 0, out.text);
}

GuiVariableImage::GuiVariableImage(int left, int top, int right, int bottom, const char* key_text)
    : GuiLeaf<GuiVariableImageData>(left, top, right, bottom) {
  key = key_text ? key_text : "";
  object = nullptr;
  kind = kGuiVariableImage;
}

GuiVariableImage::~GuiVariableImage() { gui::g_image_lifecycle.Count(); }

// Draws only after an invalidation. The flag is cleared even when there is no environment, so the
// image then waits for the next Invalidate instead of trying again each frame.
void GuiVariableImage::Draw() {
  if (dirty == 0) return;
  if (const gui_variable_image::Env* env = gui::ImageEnv()) {
    gui::WidgetCanvas canvas;
    if (gui_variable_image::DrawWidget(gui::WidgetData(*this), *env, canvas) == 2) gui::g_image_undefined.Count();
  }
  dirty = 0;
  gui::g_image_drawn.Count();
}

// Unlike Draw, this neither tests nor clears dirty, so the overlay is evaluated on each call.
void GuiVariableImage::DrawOverlay() {
  if (const gui_variable_image::Env* env = gui::ImageEnv()) {
    gui::WidgetCanvas canvas;
    if (gui_variable_image::DrawOverlay(gui::WidgetData(*this), *env, canvas) == 2) gui::g_image_undefined.Count();
  }
  gui::g_image_drawn.Count();
}

// Reduces the value to 0 or 1 before the base call, which keeps only the low byte: 256 passed
// straight on would hide the widget. Showing also invalidates, since Draw skips a widget that is
// not dirty.
void GuiVariableImage::SetVisible(unsigned v) {
  gui::g_image_lifecycle.Count();
  if (v != 0) Invalidate();
  SetVisibleBase(v != 0 ? 1u : 0u);
}

}  // namespace vux::ui
