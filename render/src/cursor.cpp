/*
 * Keeps the state of a cursor drawn from an image sheet. Construction registers the cursor in the
 * game context and loads its sheet; updates copy the mouse position from the context's input, and
 * rendering picks a cell of the sheet by shape and frame. Shape, drag mode and visibility are
 * stored here as well as passed on to the input functions.
 */
#include "render/cursor.h"

#include <cmath>
#include <cstdint>

#include "game/context.h"
#include "game/fatal_error.h"
#include "platform/input.h"
#include "render/renderer.h"
#include "render/ui_images.h"

namespace vux::ui {
namespace {

// The renderer draws at the game size; nothing scales the cursor position.
constexpr float kRendererScale = 1.0f;

int ScaledCoordinate(std::int32_t value) {
  const double scaled = std::trunc(static_cast<double>(value) / kRendererScale);
  // Written as a negated test so that NaN fails too; casting a value outside the int range would
  // be undefined.
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return INT32_MIN;
  return static_cast<int>(scaled);
}

}  // namespace

SoftwareCursor::SoftwareCursor() = default;
SoftwareCursor::~SoftwareCursor() = default;

void CursorConstruct(SoftwareCursor* cursor, const char* sheet, void* window) {
  game::Context& context = game::GetContext();
  context.cursor = cursor;
  cursor->window = window;
  cursor->x = 400;
  cursor->y = 300;
  cursor->shape = 0;
  if (context.input != nullptr) InputSetCursorShape(*context.input, 1);
  cursor->frame = 0;
  cursor->phase = 0;
  cursor->speed = 10.0f;
  cursor->system_hidden = false;
  cursor->drag_mode = false;
  cursor->sheet = images::LoadTga(sheet);
  if (cursor->sheet != nullptr)
    images::BuildPalette16(cursor->sheet.get(), context.renderer == nullptr || context.renderer->is555 == 1);
}

void CursorDestruct(SoftwareCursor* cursor) {
  cursor->sheet.reset();
  // A newer cursor may have registered itself since, and its pointer must survive this one's
  // destruction.
  if (game::GetContext().cursor == cursor) game::GetContext().cursor = nullptr;
}

void CursorUpdate(SoftwareCursor* cursor, float frame_delta) {
  cursor->phase += frame_delta * cursor->speed;
  if (std::isfinite(cursor->phase)) {
    // A remainder, not a loop of subtractions: past 2^27 subtracting 8 no
    // longer changes a float, and a long frame must not hang the game.
    // Exact, so the same phase as the subtractions gave below 2^27.
    if (cursor->phase >= 8.0f) cursor->phase = std::fmod(cursor->phase, 8.0f);
  } else {
    // Infinity or NaN would persist through every later addition, so the phase starts again.
    cursor->phase = 0;
  }
  cursor->frame = 0;
  if (const Input* input = game::GetContext().input) {
    cursor->x = input->mouse_x;
    cursor->y = input->mouse_y;
  }
}

void CursorSetDragMode(SoftwareCursor* cursor, unsigned mode) {
  cursor->drag_mode = mode != 0;
  if (Input* input = game::GetContext().input) InputSetRelativeMode(*input, static_cast<int>(mode));
}

// Both edges count as inside: left 10 and width 5 accept x from 10 to 15. The sums are 64-bit so
// that left plus width cannot overflow.
bool CursorIsInRect(const SoftwareCursor* cursor, int left, int top, int width, int height) {
  const std::int64_t x = cursor->x, y = cursor->y;
  return left <= x && x <= static_cast<std::int64_t>(left) + width && top <= y &&
         y <= static_cast<std::int64_t>(top) + height;
}

// Every shape is stored, but only 0 to 6 reach the input, as 1 to 7. Shape 7 can still be drawn;
// CursorRender raises a fatal error for values outside 0 to 7.
void CursorSetShape(SoftwareCursor* cursor, int shape) {
  cursor->shape = shape;
  if (shape >= 0 && shape <= 6) {
    if (Input* input = game::GetContext().input) InputSetCursorShape(*input, shape + 1);
  }
}

void CursorRender(SoftwareCursor* cursor, Renderer& renderer) {
  if (cursor->shape < 0 || cursor->shape >= 8) game::FatalError("Cursor: cursor shape %d out of range", cursor->shape);
  if (cursor->frame < 0 || cursor->frame >= 8)
    game::FatalError("Cursor: animation frame %d out of range", cursor->frame);
  if (cursor->x == kNoPosition && cursor->y == kNoPosition) return;
  // Shapes run across the sheet and frames down it: shape 3 with frame 0 gives the rectangle 96,
  // 0, 128, 32.
  const std::int32_t left = cursor->shape * 32, top = cursor->frame * 32;
  // The whole 32 x 32 cell; the renderer's source rectangle ends exclusively.
  const std::int32_t rect[4] = {left, top, left + 32, top + 32};
  const std::int32_t point[2] = {0, 0};
  renderer::DrawImage(renderer, point, rect, cursor->sheet.get(), 11, 1, 0);
}

void CursorSetSystemHidden(SoftwareCursor* cursor, unsigned hidden) {
  cursor->system_hidden = hidden != 0;
  if (cursor->system_hidden) {
    InputHideSystemCursor();
  } else {
    InputShowSystemCursor();
  }
}

void CursorGetPos(const SoftwareCursor* cursor, int* out) {
  out[0] = ScaledCoordinate(cursor->x);
  out[1] = ScaledCoordinate(cursor->y);
}

}  // namespace vux::ui
