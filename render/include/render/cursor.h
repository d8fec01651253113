#pragma once
// The game-drawn mouse pointer: one 32 x 32 cell of the cursor sheet per shape
// (column) and animation frame (row), drawn into the GUI's cursor surface and
// following the input's mouse position. Every shape change is forwarded to
// the local (system) cursor through the input. Main thread only.
#include <cstdint>
#include <memory>

namespace vux::ui::images { struct UiImage; }

namespace vux::ui {

struct Renderer;

struct SoftwareCursor {
  void* window = nullptr;
  std::unique_ptr<images::UiImage> sheet;
  std::int32_t x = 400;
  std::int32_t y = 300;
  std::int32_t shape = 0;
  std::int32_t frame = 0;
  float phase = 0;
  float speed = 10.0f;
  bool system_hidden = false;
  bool drag_mode = false;

  SoftwareCursor();
  ~SoftwareCursor();
};

// Registers the cursor in the game context, resets it (position (400, 300),
// shape 0 with the input's cursor shape 1) and loads the sheet with its
// 16-bit palette for the renderer's pixel format (555 without a renderer).
void CursorConstruct(SoftwareCursor* cursor, const char* sheet, void* window);
void CursorDestruct(SoftwareCursor* cursor);
// Per frame: the phase advances by delta x speed and wraps below 8; the
// frame stays 0; the position is the input's mouse position.
void CursorUpdate(SoftwareCursor* cursor, float frame_delta);
void CursorSetDragMode(SoftwareCursor* cursor, unsigned mode);
// Both edges included: left <= x <= left + width, top <= y <= top + height.
bool CursorIsInRect(const SoftwareCursor* cursor, int left, int top, int width, int height);
// Shapes 0..6 also set the input's cursor shape to shape + 1.
void CursorSetShape(SoftwareCursor* cursor, int shape);
// Draws the current cell at (0, 0) of the active surface (draw kind 11, keyed);
// nothing at (-300, -300). A shape or frame of 8 or more (or below 0) ends the
// game: "Cursor: cursor shape %d out of range", "Cursor: animation frame %d
// out of range".
void CursorRender(SoftwareCursor* cursor, Renderer& renderer);
void CursorSetSystemHidden(SoftwareCursor* cursor, unsigned hidden);
// x and y over the renderer's scale (1), truncated; outside int32: INT32_MIN.
void CursorGetPos(const SoftwareCursor* cursor, int* out);

}  // namespace vux::ui
