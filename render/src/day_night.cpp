/*
 * Turns the 16-bit scene into surface pixels by passing each colour channel through a table chosen
 * by light level. PresentDayNight picks a variant, fills a Frame from the renderer and checks the
 * buffer sizes; Present then draws at scene size or doubled. The lit variant takes its levels from
 * the light buffer, while the others use level 0 and the haze variant also shifts where scene
 * words are read. The light buffer is cleared only after drawing, because drawing reads it.
 */
#include "render/day_night.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "base/call_counter.h"
#include "render/renderer.h"
#include "render/ui_images.h"
#include "surface_access.h"

namespace vux::day_night {
namespace {

// Haze offsets are read up to one byte past the 24 rows.
using HazeBytes = std::array<std::uint8_t, kHazeBytes + 1>;

struct Channels {
  std::uint16_t red, green, blue;
};

// Each level owns 128 table entries: red from 0, green from 32, and blue from 64 in 555 or from 96
// in 565, where green needs 64 entries. For 565 word 0xFFFF at level 2 the table starts at entry
// 256 and the channels come from its entries 31, 95 and 127. Entries hold channels already shifted
// into place, so Map only has to add them.
class LightMap {
 public:
  LightMap(const std::uint16_t* tables, bool is555) : tables_(tables), is555_(is555) {}
  Channels Parts(std::uint8_t level, std::uint16_t c) const {
    const std::uint16_t* t = tables_ + 128 * static_cast<std::size_t>(level);
    if (is555_) return {t[c >> 10], t[32 + ((c >> 5) & 31)], t[64 + (c & 31)]};
    return {t[c >> 11], t[32 + ((c >> 5) & 63)], t[96 + (c & 31)]};
  }
  std::uint16_t Map(std::uint8_t level, std::uint16_t c) const {
    const Channels p = Parts(level, c);
    return static_cast<std::uint16_t>(p.red + p.green + p.blue);
  }

 private:
  const std::uint16_t* tables_;
  bool is555_;
};

// The scene word at `at`, held at the buffer's last word: haze offsets may
// run into the next scene row, and past the last one only the end guards.
std::uint16_t SceneWord(const Frame& f, std::size_t at) {
  // Present returns early for an empty frame, so there is at least one word and words - 1 cannot
  // wrap.
  const std::size_t words = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
  return static_cast<std::uint16_t>(f.scene[std::min(at, words - 1)]);
}

void PresentFlat(bool lit, const Frame& f, const HazeBytes* haze, std::uint16_t* pixels, std::int32_t pitch,
                 std::int32_t rows) {
  const LightMap map(f.light_tables, f.is555);
  const std::int32_t last = f.width - 1;
  std::size_t haze_row = 0;
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::size_t line = static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width);
    // The pitch counts bytes, not pixels, hence the step through a byte pointer.
    std::uint16_t* dst = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * pitch);
    for (std::int32_t k = 0; k < f.width; k += 2) {
      std::size_t left = line + static_cast<std::size_t>(k);
      std::size_t right = left + 1;
      if (haze != nullptr) {
        // Counting from the right edge makes the haze pattern end with the row whatever the width.
        // At width 100, column 0 gives -100 & 31 = 28 and column 4 gives 0.
        const std::size_t e = static_cast<std::size_t>((k - f.width) & 31);
        // The two offsets of a pair are used in swapped order. An odd width can make e 31, and e +
        // 1 then reads the first byte after this haze row, which for the last row is the extra
        // byte of HazeBytes.
        left += (*haze)[haze_row + e + 1];
        right += (*haze)[haze_row + e];
      }
      dst[k] = map.Map(lit ? f.light[line + k] : 0, SceneWord(f, left));
      if (k + 1 <= last) dst[k + 1] = map.Map(lit ? f.light[line + k + 1] : 0, SceneWord(f, right));
    }
    haze_row = haze_row >= kHazeBytes - 32 ? 0 : haze_row + 32;
  }
}

// Each scene pixel becomes a 2 x 2 block: the right column is the mapped pixel, the left column
// its average with the mapped word before it. Only half the width and half the rows of the scene
// are therefore read, apart from haze shifts.
void PresentDoubled(bool lit, const Frame& f, const HazeBytes* haze, std::uint16_t* pixels, std::int32_t pitch,
                    std::int32_t rows) {
  const LightMap map(f.light_tables, f.is555);
  const std::int32_t stride = f.width & ~1;
  const std::int32_t half = f.width / 2;
  const std::uint16_t red_mask = f.is555 ? 0x7C00 : 0xF800;
  const std::uint16_t green_mask = f.is555 ? 0x03E0 : 0x07E0;
  std::size_t haze_row = 0;
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::size_t line = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    auto* top = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                 static_cast<std::ptrdiff_t>(2 * y) * pitch);
    auto* bottom = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(top) + pitch);
    for (std::int32_t n = 0; n < half; ++n) {
      std::size_t at = line + static_cast<std::size_t>(n);
      if (haze != nullptr) at += (*haze)[haze_row + static_cast<std::size_t>((n - half) & 31)];
      const std::uint16_t c = SceneWord(f, at);
      // Index 0 has no word before it and is averaged with itself; at - 1 would wrap and be
      // clamped to the last scene word.
      const std::uint16_t w = at == 0 ? c : SceneWord(f, at - 1);
      const std::uint8_t lc = lit ? f.light[line + n + 1] : 0;
      const std::uint8_t lw = lit ? f.light[line + n] : 0;
      const Channels pc = map.Parts(lc, c);
      const Channels pw = map.Parts(lw, w);
      // The sums are ints, so red cannot overflow 16 bits. The masks drop the half bit that the
      // shift pushes into the channel below: in 565, reds 0xF800 and 0xF000 give 0xF400, masked to
      // 0xF000.
      const auto average = static_cast<std::uint16_t>((((pc.red + pw.red) >> 1) & red_mask) |
                                                      (((pc.green + pw.green) >> 1) & green_mask) |
                                                      (((pc.blue + pw.blue) >> 1) & 0x1F));
      const auto right = static_cast<std::uint16_t>(pc.red + pc.green + pc.blue);
      top[2 * n] = bottom[2 * n] = average;
      top[2 * n + 1] = bottom[2 * n + 1] = right;
    }
    haze_row = haze_row >= kHazeBytes - 32 ? 0 : haze_row + 32;
  }
}

}  // namespace

// Weather state 0 takes precedence, so light effects have no influence on that choice.
Variant ChooseVariant(std::int32_t weather_state, bool light_effects) {
  if (weather_state == 0) return Variant::kHaze;
  return light_effects ? Variant::kLit : Variant::kPlain;
}

// Rows above the GUI bar, halved when doubled because each fills two surface rows: height 600 with
// a bar of 47 gives 553, or 276 doubled. An empty area gives 0.
std::int32_t PresentedRows(const Frame& f) {
  const std::int64_t rows = std::int64_t{f.height} - f.gui_bar_height;
  if (f.width <= 0 || rows <= 0) return 0;
  return static_cast<std::int32_t>(rows >> (f.doubled ? 1 : 0));
}

bool ClearsLightBuffer(Variant variant, bool doubled) {
  if (variant == Variant::kLit) return true;
  if (variant == Variant::kPlain) return false;
  return doubled;
}

void Present(Variant variant, const Frame& f, std::uint16_t* pixels, std::int32_t pitch) {
  const std::int32_t rows = PresentedRows(f);
  if (rows == 0 || (f.doubled && f.width < 2) || f.light_tables == nullptr || f.scene == nullptr) return;
  const bool lit = variant == Variant::kLit && f.light != nullptr;
  HazeBytes haze{};
  const bool rippled = variant == Variant::kHaze && !f.haze.empty();
  // Offsets beyond a short haze image stay zero and shift nothing; a longer image is cut to the
  // array's size.
  if (rippled) std::copy_n(f.haze.begin(), std::min(f.haze.size(), haze.size()), haze.begin());
  if (f.doubled) {
    PresentDoubled(lit, f, rippled ? &haze : nullptr, pixels, pitch, rows);
  } else {
    PresentFlat(lit, f, rippled ? &haze : nullptr, pixels, pitch, rows);
  }
}

}  // namespace vux::day_night

namespace vux::ui {
namespace {
test::CallCounter g_day_night{"ui.day-night-present"};
}

void PresentDayNight(Renderer& r, std::int32_t weather_state, bool light_effects,
                     std::span<const std::uint16_t> light_tables, float game_time) {
  g_day_night.calls.fetch_add(1, std::memory_order_relaxed);
  const day_night::Variant variant = day_night::ChooseVariant(weather_state, light_effects);
  day_night::Frame f;
  f.width = r.width;
  f.height = r.height;
  f.gui_bar_height = r.gui_bar_height;
  f.is555 = r.is555 != 0;
  f.doubled = r.zoom_level == 0;
  f.scene = r.scene.data();
  f.light = r.light.data();
  // Tables that are too short become null, which makes Present draw nothing instead of reading
  // past their end.
  f.light_tables = light_tables.size() >= day_night::kLightTableEntries ? light_tables.data() : nullptr;
  if (variant == day_night::Variant::kHaze) {
    const double t = static_cast<double>(game_time) * 14.999999;
    // Casting NaN or a value too large for 64 bits would be undefined, so such times use tick 0.
    const std::int64_t tick = std::isfinite(t) && std::fabs(t) < 9e18 ? static_cast<std::int64_t>(t) : 0;
    // The second remainder keeps negative ticks in range: tick -1 picks image 5. A game time of
    // 1.0 gives tick 14 and image 2.
    const images::UiImage* frame = r.haze[static_cast<std::size_t>((tick % 6 + 6) % 6)].get();
    if (frame != nullptr && frame->data() != nullptr) {
      const std::size_t size = static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) *
                               static_cast<std::size_t>(frame->bytes_per_pixel);
      f.haze = {frame->data(), size};
    }
  }
  const std::size_t cells = static_cast<std::size_t>(std::max(r.width, 0)) * static_cast<std::size_t>(std::max(r.height, 0));
  renderer::SetActiveSurface(r, 0);
  RendererSurface* s = SurfaceAt(r, 0);
  // Present does not check buffer lengths itself. Scene and light must match the renderer's size
  // exactly, while the surface may be larger since its own pitch is used.
  if (s != nullptr && SizeOk(r.width, r.height) && r.scene.size() == cells && r.light.size() == cells &&
      s->width >= r.width && s->height >= r.height) {
    s->cleared = 0;
    day_night::Present(variant, f, s->pixels.data(), static_cast<std::int32_t>(s->pitch));
  }
  // Runs even when the checks above prevented drawing, so light does not carry over into the next
  // frame.
  if (day_night::ClearsLightBuffer(variant, f.doubled)) renderer::ClearLightBuffer(r);
}

}  // namespace vux::ui
