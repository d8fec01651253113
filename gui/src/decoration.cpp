// Main-item decorations: combo-box text area, drop-down and closed boxes,
// scroll-bar track and thumb, slider track.
#include <algorithm>
#include <vector>

#include "game/context.h"
#include "gui/canvas.h"
#include "gui/containers.h"
#include "gui/services.h"
#include "render/line_draw.h"
#include "render/renderer.h"

namespace vux::gui_containers {
namespace {

using gui_canvas::Canvas;

constexpr unsigned kDepth = 0;
constexpr float kTime = 999999.0f;

struct Rgb {
  unsigned r, g, b;
};

// Draws for one decoration and owns the sprites made through Sprite. The canvas and primitives are
// held by reference, so both must outlive the painter, whose destructor still calls the canvas.
class Painter {
 public:
  Painter(Canvas& canvas, Primitives& primitives) : canvas_(canvas), p_(primitives) {}
  void Row(int x1, int x2, int y, Rgb c) { p_.Line(x1, y, x2, y, Pack(c)); }
  void Column(int x, int y1, int y2, Rgb c) { p_.Line(x, y1, x, y2, Pack(c)); }
  void Fill(int l, int t, int r, int b, Rgb c) { canvas_.FillRect(l, t, r, b, Pack(c)); }
  // A sprite made for one drawing and released with the painter.
  int Sprite(const char* name) {
    const int id = canvas_.CreateSprite(name, gui_canvas::kPlainSprite);
    canvas_.SetAnimType(id, 3);
    made_.push_back(id);
    return id;
  }
  // The frame is set just before drawing, which lets one sprite serve for both end pieces of a
  // decoration.
  void Frame(int id, int frame, int x, int y) {
    canvas_.SetFrame(id, frame);
    canvas_.DrawClippedAt(id, x, y, kDepth, kTime);
  }
  gui_canvas::SpriteMetrics Metrics(int id) { return canvas_.Metrics(id); }
  ~Painter() {
    for (int id : made_) canvas_.ReleaseSprite(id);
  }

 private:
  std::uint16_t Pack(Rgb c) { return p_.Color(c.r, c.g, c.b); }
  Canvas& canvas_;
  Primitives& p_;
  std::vector<int> made_;
};

// Draws a strip 16 pixels high: a left cap, a shaded body that starts where the cap ends, and a
// right cap. The height is fixed, which is why no bottom edge is passed in.
void ComboTextArea(Painter& paint, Primitives& primitives, int style, int L, int T, int R) {
  const char* name = primitives.MainItemSprite(style);
  if (name == nullptr) return;  // a style outside the table names no sprite
  const int sprite = paint.Sprite(name);
  paint.Frame(sprite, 0, L, T);
  const int X = L + paint.Metrics(sprite).width;
  paint.Row(X, R, T, {109, 107, 130});
  paint.Row(X, R, T + 1, {159, 157, 177});
  paint.Row(X, R, T + 2, {215, 213, 231});
  paint.Fill(X, T + 3, R - 1, T + 13, {235, 233, 249});
  paint.Row(X, R, T + 13, {238, 236, 250});
  paint.Row(X, R, T + 14, {242, 240, 251});
  paint.Row(X, R, T + 15, {243, 242, 251});
  // The cap's last column lands on R: with a width of 8 and R at 300 it starts at 293. It is drawn
  // after the body, so it covers the body's right end.
  paint.Frame(sprite, 1, R - paint.Metrics(sprite).width + 1, T);
}

// The variant decides which horizontal edges get a border. A drop-down box has no top border and a
// drop-up box no bottom one, leaving that side open; other variants get both.
void Box(Painter& paint, int variant, int L, int T, int R, int B) {
  constexpr Rgb kBorder{122, 152, 250};
  constexpr Rgb kInside{235, 233, 249};
  paint.Fill(L, T, L + 2, B, kBorder);
  paint.Fill(R - 2, T, R, B, kBorder);
  if (variant == ui::kDropUpBox) {
    // This border lies outside the given rectangle: with T at 50 it runs from 48 to 50, and the
    // inside then starts at T itself.
    paint.Fill(L, T - 2, R, T, kBorder);
    paint.Fill(L + 2, T, R - 2, B - 2, kInside);
  } else if (variant == ui::kDropDownBox) {
    paint.Fill(L, B - 2, R, B, kBorder);
    paint.Fill(L + 2, T, R - 2, B - 2, kInside);
  } else {
    paint.Fill(L, B - 2, R, B, kBorder);
    paint.Fill(L, T, R, T + 2, kBorder);
    paint.Fill(L + 2, T + 2, R - 2, B - 2, kInside);
  }
}

// Shades a track 14 pixels wide, from L to L + 13, with single columns at both sides and a fill
// between them. The width is fixed, so no right edge is needed.
void ScrollTrack(Painter& paint, Primitives& primitives, int L, int T, int B) {
  paint.Column(L, T, B - 1, {183, 206, 254});
  paint.Column(L + 1, T, B - 1, {178, 201, 254});
  paint.Column(L + 2, T, B - 1, {160, 188, 253});
  paint.Fill(L + 3, T, L + 11, B - 1, {147, 178, 253});
  paint.Column(L + 11, T, B - 1, {131, 162, 250});
  paint.Column(L + 12, T, B - 1, {90, 123, 242});
  paint.Column(L + 13, T, B - 1, {46, 81, 233});
  // The end pieces come after the columns because they lie on top of them. The lower one is placed
  // by its height so that it ends at B.
  const int sprite = paint.Sprite(primitives.ScrollBarTrackSprite());
  paint.Frame(sprite, 0, L, T);
  paint.Frame(sprite, 1, L, B - paint.Metrics(sprite).height);
}

// Builds the thumb from two caps and a stretched middle. With T at 100, B at 150 and caps 10 high,
// the middle is 30 pixels long from 110, and the lower cap sits at 140.
void ScrollThumb(Painter& paint, Primitives& primitives, int L, int T, int B) {
  const int sprite = paint.Sprite(primitives.ScrollBarSliderSprite());
  const int H = paint.Metrics(sprite).height;
  paint.Frame(sprite, 0, L, T);
  const int G = B - T - 2 * H;
  const int M = T + H;
  if (G >= 1) {
    paint.Column(L, M, M + G, {104, 165, 122});
    paint.Column(L + 1, M, M + G, {66, 159, 90});
    paint.Column(L + 2, M, M + G, {57, 182, 100});
    paint.Fill(L + 3, M, L + 9, M + G, {67, 197, 115});
    paint.Column(L + 9, M, M + G, {122, 216, 158});
    paint.Column(L + 10, M, M + G, {179, 235, 203});
    paint.Column(L + 11, M, M + G, {104, 165, 122});
  }
  // A range too short for both caps gives a negative G. Clamping it puts the lower cap directly
  // under the upper one, so the thumb is never shorter than two caps.
  paint.Frame(sprite, 1, L, M + std::max(G, 0));
}

void SliderTrack(Painter& paint, int L, int T, int R) {
  paint.Row(L + 1, R - 2, T, {37, 66, 189});
  paint.Row(L + 1, R - 2, T + 1, {147, 178, 253});
  paint.Row(L + 1, R - 2, T + 2, {187, 208, 255});
}

// Looks up the renderer on each call instead of storing it, so the shared instance follows a
// renderer that is created or replaced later. Without one, colours pack to 0 and lines are
// dropped.
class Game final : public Primitives {
 public:
  std::uint16_t Color(unsigned r, unsigned g, unsigned b) override {
    const ui::Renderer* renderer = game::GetContext().renderer;
    return renderer != nullptr ? ui::renderer::PackColor(*renderer, r, g, b) : 0;
  }
  void Line(int x1, int y1, int x2, int y2, std::uint16_t colour) override {
    if (ui::Renderer* renderer = game::GetContext().renderer) ui::renderer::DrawLine(*renderer, x1, y1, x2, y2, colour);
  }
  const char* ScrollBarSliderSprite() override { return "UI3_SCROLLBAR_SLIDER"; }
  const char* ScrollBarTrackSprite() override { return "UI3_scrollbar_back"; }
  const char* MainItemSprite(int index) override {
    const auto names = gui::GetShell().main_item_sprite_names;
    // The shell may supply no name table, and only indexes 0 to 2 are accepted. ComboTextArea
    // takes the null result as a signal to draw nothing.
    if (names == nullptr || index < 0 || index > 2) return nullptr;
    return names()[index];
  }
};

}  // namespace

// The instance is built on the first call and kept until the program ends. It has no state of its
// own, so callers can share it.
Primitives& GamePrimitives() {
  static Game primitives;
  return primitives;
}

void DrawDecoration(Canvas& canvas, Primitives& primitives, int variant, int sprite_style, int L, int T, int R,
                    int B) {
  // Lives until the function returns, so a sprite made by the chosen helper is released only after
  // its last frame is drawn. A variant outside the switch draws nothing.
  Painter paint(canvas, primitives);
  switch (variant) {
    case ui::kComboTextArea:
      return ComboTextArea(paint, primitives, sprite_style, L, T, R);
    case ui::kDropDownBox:
    case ui::kDropUpBox:
    case ui::kClosedBox:
      return Box(paint, variant, L, T, R, B);
    case ui::kScrollTrack:
      return ScrollTrack(paint, primitives, L, T, B);
    case ui::kScrollThumb:
      return ScrollThumb(paint, primitives, L, T, B);
    case ui::kSliderTrack:
      return SliderTrack(paint, L, T, R);
    default:
      return;
  }
}

}  // namespace vux::gui_containers
