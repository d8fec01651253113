#pragma once
// The canvas that draws: sprites through the game context's sprite bank,
// texts through the GUI manager's text renderers, rectangles and lines
// through the game context's renderer. A widget makes one on the stack for a
// draw call; sprites it created and did not release are released when it
// goes. Without a renderer, bank or text renderer the operation does nothing.
#include <cstdint>
#include <vector>

#include "gui/canvas.h"

namespace vux::ui {
struct SpriteInstance;
struct FontText;
struct Renderer;
}  // namespace vux::ui

namespace vux::gui {

class LiveCanvas : public gui_canvas::Canvas {
 public:
  LiveCanvas();
  ~LiveCanvas() override;
  LiveCanvas(const LiveCanvas&) = delete;
  LiveCanvas& operator=(const LiveCanvas&) = delete;

  int CreateSprite(const char* name, gui_canvas::CreateCall kind) override;
  gui_canvas::SpriteMetrics Metrics(int id) override;
  void SetAnimType(int id, int type) override;
  void SetFrame(int id, int frame) override;
  void SetDirection(int id, int dir) override;
  void DrawClippedAt(int id, int x, int y, unsigned depth, float time) override;
  void Draw(int id, int x, int y, int a, int b, int c, int d, unsigned depth) override;
  void ReleaseSprite(int id) override;
  void SetTextRect(int slot, int x, int y, int w, int h) override;
  void SetTextColor(int slot, unsigned colour) override;
  void SetTextOutlined(int slot, bool on) override;
  void SetTextAlign(int slot, int align) override;
  void DrawWrapped(int slot, int x, int y, const char16_t* text) override;
  void DrawLine(int slot, int x, int y, const char16_t* text) override;
  void FillRect(int left, int top, int right, int bottom, std::uint16_t colour) override;
  void FillRectBySize(int x, int y, int w, int h, std::uint16_t colour) override;

  // A widget's own instance, drawn through the canvas but never released by it.
  int BorrowSprite(ui::SpriteInstance* instance);
  ui::SpriteInstance* InstanceOf(int id) const;

 private:
  ui::Renderer* renderer_;
  std::vector<ui::SpriteInstance*> instances_;
  std::vector<bool> owned_;
};

// The metrics a harness gives a RecordingCanvas: the first animation of the
// bank's sprite of that name (ASCII case ignored), else of "dummy"; zeros
// when neither exists, it has no animation or there is no bank.
gui_canvas::SpriteMetrics GameSpriteMetrics(const char* name);
// The manager's text renderer of slot 0 to 9; null otherwise or when empty.
ui::FontText* TextRendererSlot(int slot);
// The slot holding `renderer`, or -1.
int TextRendererIndex(const void* renderer);

}  // namespace vux::gui
