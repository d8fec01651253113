// Pixel questions on run-length frames.
#include <cstdint>
#include <string>

#include "base/call_counter.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::sprite_scan {
namespace {

// The byte after one row's runs.
const std::uint8_t* SkipRow(const std::uint8_t* p, std::int32_t width, bool no_index_bytes) {
  // A positive code c covers c opaque pixels and is followed by c index bytes, unless the frame is
  // shape-only; a negative one covers -c clear pixels. For width 10, the codes -3, 4 with four
  // index bytes, and -3 take 7 bytes. No buffer end is known here, so the rows must be complete.
  std::int32_t covered = 0;
  while (covered < width) {
    const auto c = static_cast<std::int8_t>(*p++);
    if (c > 0) {
      covered += c;
      if (!no_index_bytes) p += c;
    } else {
      covered += -c;
    }
  }
  return p;
}

}  // namespace

// Reports the end of the first opaque run, with columns counted from 1: after the codes -3 and 4,
// x is 7. Index bytes need no skipping, because the search returns at the first positive code.
bool FindFirstOpaque(const std::uint8_t* data, std::int32_t width, std::int32_t height, Opaque* out) {
  if (data == nullptr) return false;
  const std::uint8_t* p = data;
  for (std::int32_t row = 0; row < height; ++row) {
    std::int32_t covered = 0;
    while (covered < width) {
      const auto c = static_cast<std::int8_t>(*p++);
      if (c > 0) {
        covered += c;
        out->x = covered;
        out->y = row;
        return true;
      }
      covered += -c;
    }
  }
  return false;
}

// Here x counts from 1 to width, while row counts from 0. With the codes -3 and 4, x = 3 falls in
// the clear run and misses, and x = 4 hits.
bool HitTest(const std::uint8_t* data, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t row,
             bool no_index_bytes) {
  if (data == nullptr || row < 0 || row >= height || x <= 0 || x > width) return false;
  const std::uint8_t* p = data;
  // Rows have no table of starts, so each row above must be walked to find this one.
  for (std::int32_t r = 0; r < row; ++r) p = SkipRow(p, width, no_index_bytes);
  std::int32_t covered = 0;
  while (covered < width) {
    const auto c = static_cast<std::int8_t>(*p++);
    const std::int32_t length = c > 0 ? c : -c;
    covered += length;
    if (covered >= x && length > 0) return c > 0;
    if (c > 0 && !no_index_bytes) p += c;
  }
  return false;
}

}  // namespace vux::sprite_scan

namespace vux::ui {
namespace {

test::CallCounter g_scan{"ui.sprite-instance-scan"};

std::int32_t PickAnim(const Sprite& sprite) {
  if (sprite.kind != 5) return -1;
  for (std::size_t i = 0; i < sprite.anims.size(); ++i)
    if (sprite.anims[i].name == sprite_scan::kPickAnimName) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace

// Sprites of kind 5 are scanned in their first animation, whatever the instance has selected. On
// false, x and y are left untouched.
bool SpriteInstance::FindFirstOpaque(std::int32_t* x, std::int32_t* y) {
  g_scan.calls.fetch_add(1, std::memory_order_relaxed);
  if (sprite == nullptr || sprite->anims.empty()) return false;
  SpriteAnim& scanned = sprite->kind == 5 ? sprite->anims[0] : CurrentAnim();
  sprite_scan::Opaque found;
  if (!sprite_scan::FindFirstOpaque(scanned.GetFrame(frame, dir), scanned.width, scanned.height, &found))
    return false;
  *x = found.x;
  *y = found.y;
  return true;
}

bool SpriteInstance::HitTest(std::int32_t x, std::int32_t row, float now) {
  g_scan.calls.fetch_add(1, std::memory_order_relaxed);
  if (sprite == nullptr || sprite->anims.empty()) return false;
  const std::int32_t pick = PickAnim(*sprite);
  // The instance keeps this animation after the call; it is not switched back.
  if (pick >= 0) anim = pick;
  SpriteAnim& tested = CurrentAnim();
  const bool hit =
      sprite_scan::HitTest(tested.GetFrame(frame, dir), tested.width, tested.height, x, row, tested.shape_only);
  if (sprite->kind == 5) tested.last_use = now;
  return hit;
}

}  // namespace vux::ui
