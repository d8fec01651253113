/*
 * Turns 16-bit surface pixels into JPEG files. A rectangle is expanded to 24-bit RGB, encoded in
 * memory with stb_image_write and then written to the resolved path; an empty byte vector passes
 * failure from one step to the next. The capture functions and the photo album choose surface,
 * path and quality and share one writer, which leaves the chosen surface active. BGR buffers join
 * at the encoding step, and a helper that scales one surface into another also lives here.
 */
#include "render/renderer_jpeg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <stb/stb_image_write.h>

#include "base/ascii.h"
#include "base/image.h"
#include "base/log.h"
#include "base/os.h"
#include "render/renderer.h"
#include "surface_access.h"

namespace vux::renderer_jpeg {
namespace {

// The comparison is strict, so the largest count is 715,827,882 pixels, or 2,147,483,646 bytes.
constexpr std::int64_t kMaxPixels = 715827883;  // 3 bytes a pixel stay below 2^31

// JPEG stores each side in 16 bits, hence 65535. The product is formed in 64 bits because 65535 x
// 65535 would overflow 32.
bool SizeFits(std::int32_t width, std::int32_t height) {
  return width >= 1 && height >= 1 && width <= 65535 && height <= 65535 &&
         std::int64_t{width} * height < kMaxPixels;
}

// stb_image_write hands over the file in pieces, so each one is added to the end of the vector
// that context points to.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Expects rows packed without padding, three bytes a pixel. Quality is forced into 1 to 100, and
// partial output is dropped if the encoder reports failure.
std::vector<std::uint8_t> EncodeRgb(const std::vector<std::uint8_t>& rgb, std::int32_t width, std::int32_t height,
                                    std::int32_t quality) {
  std::vector<std::uint8_t> out;
  if (rgb.empty()) return out;
  if (stbi_write_jpg_to_func(Append, &out, width, height, 3, rgb.data(), std::clamp(quality, 1, 100)) == 0)
    out.clear();
  return out;
}

// Empty data means that encoding failed, so it returns before touching a file already at that
// path. The error text is not passed on.
bool WriteBytes(const char* path, const std::vector<std::uint8_t>& jpeg) {
  if (jpeg.empty()) return false;
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  return os::WriteFileAtomically(os::ResolvePath(path), bytes, error);
}

}  // namespace

// stride counts pixels, not bytes, and may exceed width, which lets a caller pass a rectangle
// inside a wider surface. Null pixels, a refused size or a stride below width give an empty
// result.
std::vector<std::uint8_t> ToRgb(const std::uint16_t* pixels, std::int32_t stride, std::int32_t width,
                                std::int32_t height, bool is555) {
  std::vector<std::uint8_t> rgb;
  if (pixels == nullptr || !SizeFits(width, height) || stride < width) return rgb;
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint8_t* out = rgb.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint16_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (std::int32_t x = 0; x < width; ++x) {
      const unsigned c = row[x];
      // In RGB555 the mask drops the unused top bit; in RGB565 red is the topmost field and needs
      // no mask.
      const unsigned r = is555 ? (c >> 10) & 31 : c >> 11;
      const unsigned g = is555 ? (c >> 5) & 31 : (c >> 5) & 63;
      // The fields are widened to 8 bits by repeating their top bits below, so full scale stays
      // full: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. Six-bit green likewise takes
      // 63 to 252 | 3 = 255.
      const unsigned b = c & 31;
      *out++ = static_cast<std::uint8_t>(r << 3 | r >> 2);
      *out++ = static_cast<std::uint8_t>(is555 ? (g << 3 | g >> 2) : (g << 2 | g >> 4));
      *out++ = static_cast<std::uint8_t>(b << 3 | b >> 2);
    }
  }
  return rgb;
}

std::vector<std::uint8_t> Encode(const std::uint16_t* pixels, std::int32_t stride, std::int32_t width,
                                 std::int32_t height, bool is555, std::int32_t quality) {
  return EncodeRgb(ToRgb(pixels, stride, width, height, is555), width, height, quality);
}

bool Write(const char* path, const std::uint16_t* pixels, std::int32_t stride, std::int32_t width,
           std::int32_t height, bool is555, std::int32_t quality) {
  if (path == nullptr || *path == '\0') return false;
  return WriteBytes(path, Encode(pixels, stride, width, height, is555, quality));
}

// Reads width x height x 3 bytes in one run, so rows padded to a 4-byte boundary would come out
// skewed. The first and third byte of each pixel trade places.
bool WriteBgr(const char* path, const void* bgr, std::int32_t width, std::int32_t height, std::int32_t quality) {
  if (path == nullptr || *path == '\0' || bgr == nullptr || !SizeFits(width, height)) return false;
  const auto* in = static_cast<const std::uint8_t*>(bgr);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = in[i + 2];
    rgb[i + 1] = in[i + 1];
    rgb[i + 2] = in[i];
  }
  return WriteBytes(path, EncodeRgb(rgb, width, height, quality));
}

// Gives one more than the highest number found: 0002 and 0007 lead to 0008, and gaps aren't
// filled. Starting from -1 makes the first photo 0000. Letter case is ignored when matching.
std::string NextPhotoName(const std::vector<std::string>& names) {
  long long highest = -1;
  for (const std::string& name : names) {
    const std::string lower = ascii::ToLower(name);
    // The prefix has 19 characters and the extension 4, so lengths 23 to 27 leave room for up to
    // four characters between them.
    if (lower.size() < 23 || lower.size() > 27 || !lower.starts_with("mirtavale_snapshot_") || !lower.ends_with(".jpg"))
      continue;
    long long number = 0;
    // Starts four characters before the extension and stops at the first non-digit, at the latest
    // at the dot.
    for (std::size_t i = lower.size() - 8; i < lower.size() && ascii::IsDigit(lower[i]); ++i)
      number = number * 10 + (lower[i] - '0');
    highest = std::max(highest, number);
  }
  char out[64];
  std::snprintf(out, sizeof out, "Mirtavale_Snapshot_%04lld.jpg", highest + 1);
  return out;
}

// Makes the surface active and leaves it so. The rectangle must be non-empty and lie wholly inside
// the surface; it isn't trimmed, and a bad one returns without a log line. Callers get no result,
// so one that needs to know must look for the file.
void WriteBackBufferJpeg(ui::Renderer& r, std::int32_t surface, const screen::Rect& rect, const char* path,
                         std::int32_t quality) {
  ui::renderer::SetActiveSurface(r, surface);
  ui::RendererSurface* s = ui::renderer::ActiveSurface(r);
  if (s == nullptr) return;
  const std::int64_t width = std::int64_t{rect.right} - rect.left;
  const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
  if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0 || rect.right > s->width || rect.bottom > s->height)
    return;
  // On a surface 640 wide, top 2 and left 3 start at pixel 2 x 640 + 3 = 1283. Passing the full
  // width as stride then steps to the same column in the next row.
  const std::uint16_t* pixels = s->pixels.data() + static_cast<std::ptrdiff_t>(rect.top) * s->width + rect.left;
  if (!Write(path, pixels, s->width, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), r.is555 != 0,
             quality))
    log::Write("JPEG write failed: %s", path == nullptr ? "" : path);
  ui::renderer::UnlockSurface(r);
}

}  // namespace vux::renderer_jpeg

namespace vux::ui::renderer {

// The request is cleared whether or not the file was written, so a failed capture isn't tried
// again by itself.
void CaptureRectToJpeg(Renderer& r, const screen::Rect& rect) {
  renderer_jpeg::WriteBackBufferJpeg(r, 0, rect, r.capture_path.c_str(), 100);
  r.capture_requested = 0;
}

void CaptureSurfaceToJpeg(Renderer& r, std::int32_t surface, const char* path) {
  const RendererSurface* s = SurfaceAt(r, surface);
  if (s == nullptr) return;
  renderer_jpeg::WriteBackBufferJpeg(r, surface, {0, 0, s->width, s->height}, path, 80);
}

// Both surfaces must already exist and differ; the destination's size is passed along and not
// changed here.
void DownscaleSurface(Renderer& r, std::int32_t destination, std::int32_t source) {
  RendererSurface* dst = SurfaceAt(r, destination);
  const RendererSurface* src = SurfaceAt(r, source);
  if (dst == nullptr || src == nullptr || dst == src) return;
  image::BuildHalfSizeChain(src->pixels.data(), src->width, src->height, dst->pixels.data(), dst->width, dst->height,
                            r.is555 != 0);
  dst->cleared = 0;
}

}  // namespace vux::ui::renderer

namespace vux::ui {

// Returns the path relative to the resolved root, or an empty string if the surface is missing or
// no file appeared.
std::string PhotoAlbumSavePhotoFile(Renderer& r, std::int32_t surface) {
  std::vector<std::string> names;
  for (const os::DirEntry& entry : os::ListDirectory("photos")) names.push_back(entry.name);
  const std::string path = "photos/" + renderer_jpeg::NextPhotoName(names);
  const RendererSurface* s = SurfaceAt(r, surface);
  if (s == nullptr) return {};
  renderer_jpeg::WriteBackBufferJpeg(r, surface, {0, 0, s->width, s->height}, path.c_str(), 80);
  std::error_code ec;
  // The writer reports nothing, so the file's presence serves as the result. The error_code form
  // keeps a file system error from throwing.
  return std::filesystem::exists(os::ResolvePath(path), ec) ? path : std::string();
}

}  // namespace vux::ui
