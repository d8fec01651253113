#pragma once
// JPEG files: the player's photos ("photos/Mirtavale_Snapshot_%04d.jpg"),
// whole-frame captures and 24-bit BGR pictures of the platform layer, encoded
// with stb_image_write's JPEG writer.
#include <cstdint>
#include <string>
#include <vector>

#include "render/screen_rect.h"

namespace vux::ui {
struct Renderer;
}

namespace vux::renderer_jpeg {

// R, G, B bytes of width x height 16-bit pixels read with `stride` pixels a
// row; 5-bit channels widen as (x << 3) | (x >> 2), 6-bit green as
// (x << 2) | (x >> 4). Empty when pixels is null, a side is not 1 to 65535,
// stride < width, or width x height reaches 715827883.
std::vector<std::uint8_t> ToRgb(const std::uint16_t* pixels, std::int32_t stride, std::int32_t width,
                                std::int32_t height, bool is555);
// The JPEG bytes (quality clamped to 1-100), empty when ToRgb is or encoding fails.
std::vector<std::uint8_t> Encode(const std::uint16_t* pixels, std::int32_t stride, std::int32_t width,
                                 std::int32_t height, bool is555, std::int32_t quality);
// Encodes and writes the file at the case-resolved path, replacing it
// atomically; false when the path is null or empty, the encoding is empty or
// the write fails.
bool Write(const char* path, const std::uint16_t* pixels, std::int32_t stride, std::int32_t width,
           std::int32_t height, bool is555, std::int32_t quality);
// The same from B, G, R bytes (rows of 3 x width bytes); quality clamped to
// 1-100. False for a null path or data, a side outside 1 to 65535, or
// width x height reaching 715827883.
bool WriteBgr(const char* path, const void* bgr, std::int32_t width, std::int32_t height, std::int32_t quality);
// "Mirtavale_Snapshot_%04d.jpg" numbered one above the highest number among
// the names of 23 to 27 characters that match "mirtavale_snapshot_<digits>.jpg"
// without case (0000 when none does).
std::string NextPhotoName(const std::vector<std::string>& names);

// Writes the rectangle (left, top, right, bottom) of a surface, which must
// have a positive size and lie inside the surface, else nothing is written;
// a failed write logs "JPEG write failed: <path>". The surface becomes active.
void WriteBackBufferJpeg(ui::Renderer& r, std::int32_t surface, const screen::Rect& rect, const char* path,
                         std::int32_t quality);

}  // namespace vux::renderer_jpeg

namespace vux::ui::renderer {
// Surface 0's rectangle to the capture path at quality 100; clears the request.
void CaptureRectToJpeg(Renderer& r, const screen::Rect& rect);
// The whole surface at quality 80.
void CaptureSurfaceToJpeg(Renderer& r, std::int32_t surface, const char* path);
// Fills the destination surface with a reduced copy of the source (halved
// while the half is at least the destination width, then resampled).
void DownscaleSurface(Renderer& r, std::int32_t destination, std::int32_t source);
}  // namespace vux::ui::renderer

namespace vux::ui {
// Writes the whole surface as the next photo in "photos" (quality 80) and
// returns its path ("photos/<name>"); empty when nothing was written.
std::string PhotoAlbumSavePhotoFile(Renderer& r, std::int32_t surface);
}  // namespace vux::ui
