// Sprite instances: animation selection, frame stepping, facing, and the
// observer of creations and draws.
#include "render/sprite_instance.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "render/sprite_animation.h"
#include "render/sprite_bank.h"

namespace vux::ui {
namespace {

test::CallCounter g_anim_counter{"ui.sprite-instance-anim"};

std::atomic<SpriteSoundHook> g_sound_hook{nullptr};
std::atomic<const SpriteObserver*> g_observer{nullptr};
// Counts the nested SpriteDrawClippedScope objects on this thread; while it is not zero,
// NotifySpriteDraw stays quiet.
thread_local int t_clipped_depth = 0;

void Count() { g_anim_counter.calls.fetch_add(1, std::memory_order_relaxed); }

// Without a hook the answer is 0, the same as when the hook returns false.
std::uint8_t PlaySound(const SpriteInstance& instance, const float* position) {
  const SpriteSoundHook hook = g_sound_hook.load();
  if (hook == nullptr) return 0;
  return hook(instance.name.c_str(), instance.anim, position) ? 1 : 0;
}

void Step(SpriteInstance& instance, float now, const float* position, bool with_sound) {
  Count();
  SpriteAnim& anim = instance.CurrentAnim();
  const sprite_animation::Step step = sprite_animation::Advance(
      instance.start_time, now, instance.anim_type, instance.fps, instance.frame, anim.frames_per_direction);
  instance.start_time = step.start;
  // A sound repeats at each wrap only while the last attempt succeeded. Once PlaySound returns 0,
  // later wraps stay silent until SetAnimByName is called with a position and succeeds.
  if (with_sound && step.wrapped && position != nullptr && instance.triggered_sound != 0)
    instance.triggered_sound = PlaySound(instance, position);
  instance.frame = step.frame;
  // The stamp goes on the SpriteAnim, which belongs to the sprite, so instances of the same sprite
  // share it.
  if (sprite_animation::StampsAnimation(now)) anim.last_use = now;
}

}  // namespace

// Apart, so that the draw's many asks for an instance's animation take a
// leaf without the empty one's guard and stack.
namespace {
[[gnu::noinline, gnu::cold]] SpriteAnim& EmptyAnim() {
  static SpriteAnim empty;
  // Cleared on each call, because callers get a writable reference and Step may have stamped
  // last_use on it.
  empty = SpriteAnim{};
  return empty;
}
}  // namespace

// The stored index may be out of range and is clamped only here: with three animations, 7 gives
// the last one, index 2, and -1 gives the first. The field itself is not corrected.
SpriteAnim& SpriteInstance::CurrentAnim() const {
  if (sprite == nullptr || sprite->anims.empty()) [[unlikely]] return EmptyAnim();
  const auto last = static_cast<std::int32_t>(sprite->anims.size()) - 1;
  return sprite->anims[static_cast<std::size_t>(std::clamp(anim, 0, last))];
}

// Takes the first animation whose name matches without regard to case, else "walk_normal", else
// index 0. Returns the duration that follows from the chosen animation's frame count and fps.
float SpriteInstance::SetAnimByName(const char* anim_name, float now, const float* position) {
  Count();
  std::int32_t index = -1;
  std::int32_t walk = -1;
  const auto count = sprite != nullptr ? static_cast<std::int32_t>(sprite->anims.size()) : 0;
  for (std::int32_t i = 0; i < count && index < 0; ++i) {
    const std::string& candidate = sprite->anims[static_cast<std::size_t>(i)].name;
    if (anim_name != nullptr && ascii::EqualsNoCase(candidate, anim_name)) index = i;
    if (walk < 0 && ascii::EqualsNoCase(candidate, "walk_normal")) walk = i;
  }
  if (index < 0) index = walk >= 0 ? walk : 0;
  // Asking again for the running animation keeps its current frame, although start_time is reset
  // below in either case.
  if (index != anim) {
    anim = index;
    frame = 0;
  }
  // Has to follow the change of anim, since PlaySound passes that index to the hook.
  if (position != nullptr) triggered_sound = PlaySound(*this, position);
  start_time = now;
  return static_cast<float>(sprite_animation::Duration(CurrentAnim().frames_per_direction, fps));
}

void SpriteInstance::UpdateAnim(float now, const float* position) { Step(*this, now, position, true); }

void SpriteInstance::UpdateAnimNoSound(float now) { Step(*this, now, nullptr, false); }

// The facing depends on how many directions the current animation has, so dir is computed for that
// animation and is not converted when another one is selected.
void SpriteInstance::SetDirectionFromVector(float x, float y) {
  Count();
  dir = sprite_animation::DirectionFromVector(x, y, CurrentAnim().directions);
}

void SpriteInstance::FaceTowards(float x1, float y1, float, float x2, float y2, float) {
  Count();
  const sprite_animation::Vector2 v = sprite_animation::FaceVector(x1, y1, x2, y2);
  dir = sprite_animation::DirectionFromVector(v.x, v.y, CurrentAnim().directions);
}

void SetSpriteSoundHook(SpriteSoundHook hook) { g_sound_hook.store(hook); }

void SetSpriteObserver(const SpriteObserver* observer) { g_observer.store(observer); }
const SpriteObserver* GetSpriteObserver() { return g_observer.load(); }

void NotifySpriteCreate(bool observed, const char* name, SpriteInstance* instance) {
  // Loaded once, so that the null tests and the call concern the same observer even if another is
  // set meanwhile. The observer must outlive its use here, as only its pointer is stored.
  const SpriteObserver* observer = g_observer.load();
  if (observer != nullptr && observer->created != nullptr) observer->created(observed, name, instance);
}

void NotifySpriteDrawClipped(SpriteInstance* instance, std::int32_t x, std::int32_t y, std::uint32_t depth,
                             float now) {
  const SpriteObserver* observer = g_observer.load();
  if (observer != nullptr && observer->draw_clipped != nullptr) observer->draw_clipped(instance, x, y, depth, now);
}

void NotifySpriteDraw(SpriteInstance* instance, std::int32_t x, std::int32_t y, std::int32_t src_left,
                      std::int32_t src_top, std::int32_t src_right, std::int32_t src_bottom, std::uint32_t depth) {
  const SpriteObserver* observer = g_observer.load();
  // A draw made inside a clipped draw on the same thread is not reported a second time through
  // this callback.
  if (t_clipped_depth == 0 && observer != nullptr && observer->draw != nullptr)
    observer->draw(instance, x, y, src_left, src_top, src_right, src_bottom, depth);
}

SpriteDrawClippedScope::SpriteDrawClippedScope() { ++t_clipped_depth; }
SpriteDrawClippedScope::~SpriteDrawClippedScope() { --t_clipped_depth; }

}  // namespace vux::ui
