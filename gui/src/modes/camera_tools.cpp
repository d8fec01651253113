/*
 * Holds the camera screen's and photo's layout: small calculations on the screen width and photo
 * count, and two functions that draw through a Canvas. Positions are worked out from sprite sizes
 * measured at creation, so corners sit flush with the screen and edges fill the space between
 * them. Nothing is kept between calls; the sprites are requested from the canvas each time.
 */
#include <algorithm>
#include <cstdlib>

#include "gui/gui_modes_tools.h"

namespace vux::gui_modes_tools {
namespace {

using gui_canvas::Canvas;
using gui_canvas::SpriteMetrics;

constexpr unsigned kDepth = 65535;
// Longest piece of an edge sprite that is repeated to fill a gap.
constexpr int kBand = 64;

struct Placed {
  int id;
  SpriteMetrics size;
};

Placed Make(Canvas& canvas, const std::string& name, gui_canvas::CreateCall kind) {
  const int id = canvas.CreateSprite(name.c_str(), kind);
  return {id, canvas.Metrics(id)};
}

// A side edge: once from `top`, then bands from its middle down to `bottom`.
void DrawSide(Canvas& canvas, const Placed& edge, int x, int top, int bottom, float time) {
  canvas.DrawClippedAt(edge.id, x, top, kDepth, time);
  const int height = edge.size.height;
  const int band = std::min(height, kBand);
  // A sprite without height would never advance y, and the loop below would not end.
  if (band <= 0) return;
  // Takes the band from the middle: a height of 200 gives first = 68, so rows 68 to 131 repeat.
  const int first = (height - band) / 2;
  for (int y = top + height; y < bottom; y += band) {
    // The last band is cut to fit. From top 100 to bottom 400 with height 200, bands start at 300
    // with 64 rows and at 364 with 36.
    const int rows = std::min(band, bottom - y);
    canvas.Draw(edge.id, x, y, 0, first, edge.size.width, first + rows, kDepth);
  }
}

// A top or bottom edge: once from `left`, then bands from its left end to `right`.
void DrawRun(Canvas& canvas, const Placed& edge, int left, int y, int right, float time) {
  canvas.DrawClippedAt(edge.id, left, y, kDepth, time);
  const int width = edge.size.width;
  const int band = std::min(width, kBand);
  // Same guard as in DrawSide, here for x.
  if (band <= 0) return;
  for (int x = left + width; x < right; x += band) {
    const int columns = std::min(band, right - x);
    canvas.Draw(edge.id, x, y, 0, 0, columns, edge.size.height, kDepth);
  }
}

}  // namespace

// A boundary width belongs to the larger set, so 1024 gives 2. The result indexes the album limits
// and picks the frame's letter, so it has to stay within 0..3.
int SelectCameraFrameSet(int width) {
  if (width < 800) return 0;
  if (width < 1024) return 1;
  return width < 1280 ? 2 : 3;
}

int AlbumPhotoLimit(int width) {
  constexpr int kLimits[] = {6, 8, 11, 15};
  return kLimits[SelectCameraFrameSet(width)];
}

// Knows exact widths only, unlike AlbumPhotoLimit: 1100 gives 6 here but 11 there.
int AlbumPhotoLimitFor(int width) {
  switch (width) {
    case 800: return 8;
    case 1024: return 11;
    case 1280: return 15;
    default: return 6;
  }
}

// Leaves limit - 1 photos so that one more fits: 10 held with a limit of 8 drops 3.
int AlbumDropCount(int count, int limit) { return count < limit ? 0 : count - limit + 1; }

// The remainder is taken before abs, so even the smallest int is fine; the numbers run from 0 to
// 34, and -36 gives 1.
std::string AlbumCommentKey(int n) { return "CAMERA_COMMENT_" + std::to_string(std::abs(n % 35)); }

void DrawCameraFrame(Canvas& canvas, int w, int h, float time) {
  const auto observed = gui_canvas::kObservedSprite;
  const Placed ul = Make(canvas, "ui3_cam_upper_left", observed);
  const Placed ur = Make(canvas, "ui3_cam_upper_right", observed);
  const Placed ll = Make(canvas, "ui3_cam_lowleft", observed);
  const Placed lr = Make(canvas, "ui3_cam_lowright", observed);
  canvas.DrawClippedAt(ul.id, 0, 0, kDepth, time);
  canvas.DrawClippedAt(ur.id, w - ur.size.width, 0, kDepth, time);
  canvas.DrawClippedAt(ll.id, 0, h - ll.size.height, kDepth, time);
  canvas.DrawClippedAt(lr.id, w - lr.size.width, h - lr.size.height, kDepth, time);
  const int set = SelectCameraFrameSet(w);
  // Below 800 the frame consists of its corners alone; the letter lookup below also needs a set of
  // at least 1.
  if (set == 0) return;
  // Width 1024 is set 2 and gives "ui3_cam_b".
  const std::string prefix = std::string("ui3_cam_") + "abc"[set - 1];
  const Placed left = Make(canvas, prefix + "_left", observed);
  const Placed right = Make(canvas, prefix + "_right", observed);
  const Placed top = Make(canvas, prefix + "_top", observed);
  const Placed bottom = Make(canvas, prefix + "_bottom", observed);
  const Placed film = Make(canvas, prefix + "_filmstrip", observed);
  // Each edge starts where one corner ends and stops where the next begins, which is why the
  // corners are measured first.
  DrawSide(canvas, left, 0, ul.size.height, h - ll.size.height, time);
  DrawSide(canvas, right, w - right.size.width, ur.size.height, h - lr.size.height, time);
  DrawRun(canvas, top, ul.size.width, 0, w - ur.size.width, time);
  DrawRun(canvas, bottom, ll.size.width, h - bottom.size.height, w - lr.size.width, time);
  canvas.DrawClippedAt(film.id, 463, h - 70, kDepth, time);
}

void DrawAlbumOverlay(Canvas& canvas, int w, int h, const char16_t* comment) {
  // A fixed time, so the photo's logos do not depend on the mode's clock.
  constexpr float kTime = 999999.0f;
  const auto plain = gui_canvas::kPlainSprite;
  const Placed olympus = Make(canvas, "photo_olympus", plain);
  const Placed own = Make(canvas, "photo_mirtavale", plain);
  const Placed maker = Make(canvas, "photo_qavlotz", plain);
  canvas.DrawClippedAt(olympus.id, 20, h - 20 - olympus.size.height, kDepth, kTime);
  canvas.DrawClippedAt(own.id, w - 20 - own.size.width, h - 20 - own.size.height, kDepth, kTime);
  canvas.DrawClippedAt(maker.id, w - 97 - maker.size.width, h - 20 - maker.size.height, kDepth, kTime);
  constexpr int kSlot = 4;
  canvas.SetTextAlign(kSlot, 2);
  canvas.SetTextOutlined(kSlot, false);
  canvas.SetTextColor(kSlot, 0);
  // The line spans the photo's full width, 150 pixels above its bottom. The slot's settings have
  // to be in place before DrawWrapped uses them.
  canvas.SetTextRect(kSlot, 0, h - 150, w, 20);
  // The text's place is its rectangle's: the drawing's offset within it is none.
  canvas.DrawWrapped(kSlot, 0, 0, comment != nullptr ? comment : u"");
}

}  // namespace vux::gui_modes_tools
