#pragma once
// The camera mode's drawing and photo album rules: the viewfinder frame
// around the screen, the overlay composed onto each photo, how many
// thumbnails the strip keeps at a screen width and the photo's comment key.
// Drawing goes through a canvas, so a recording canvas shows what is drawn.
#include <cstdint>
#include <string>

#include "gui/canvas.h"

namespace vux::gui_modes_tools {

// 0 below 800 pixels (corners only), 1 ("a") to 1023, 2 ("b") to 1279, else 3 ("c").
int SelectCameraFrameSet(int width);
// Thumbnails kept: 6, 8, 11 or 15 by the same bands.
int AlbumPhotoLimit(int width);
// The limit for exactly 800, 1024 and 1280; 6 for any other width.
int AlbumPhotoLimitFor(int width);
// How many of `count` thumbnails go before one more is added.
int AlbumDropCount(int count, int limit);
// "CAMERA_COMMENT_" and n modulo 35 (n below 0 counts as its magnitude).
std::string AlbumCommentKey(int n);
// The viewfinder: four corners, below 800 nothing more; otherwise the four
// edges of the width's set, each drawn once and then continued by bands from
// its middle (sides) or left end (top and bottom) up to the next corner, and
// the film strip. An edge without pixels ends where it is.
void DrawCameraFrame(gui_canvas::Canvas& canvas, int w, int h, float time);
// Onto a photo of w x h: the three logos along the bottom and the comment.
void DrawAlbumOverlay(gui_canvas::Canvas& canvas, int w, int h, const char16_t* comment);

}  // namespace vux::gui_modes_tools

namespace vux::gui {
// Photos composed since the start.
std::uint64_t AlbumComposeCount();
}  // namespace vux::gui
