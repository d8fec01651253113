// The objects' sprites from the running game's sprite bank. One adapter
// serves every object interface: they all ask the same instance for the same
// animation, frame, facing and palette operations.
#include "host/sprite_links.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "game/context.h"
#include "host/game.h"
#include "host/settings_store.h"
#include "objects/guest.h"
#include "objects/performers.h"
#include "objects/staff.h"
#include "objects/things.h"
#include "render/map_view.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/sprite_animation.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::host {
namespace {

// Wraps one bank instance, which must not be null: the methods use it unchecked, and Create sees
// to that. The instance's sprite may be null, so methods that need animation data ask HasAnims
// first and otherwise answer 0 or false. Several interfaces name the same operation differently,
// so Dir and Direction, for example, read the same field.
class BankSprite final : public object::ThingSprite,
                         public object::ShowSprite,
                         public object::GuestSprite,
                         public object::SpriteState {
 public:
  BankSprite(ui::SpriteBank& bank, ui::SpriteInstance* instance) : bank_(&bank), s_(instance) {}
  // A bank that has left the context is being torn down (or gone): its
  // instance is not touched then.
  ~BankSprite() override {
    if (game::GetContext().sprite_bank == bank_) bank_->ReleaseInstance(s_);
  }
  // Not copyable, because each adapter gives its instance back on destruction and a copy would
  // release it a second time.
  BankSprite(const BankSprite&) = delete;
  BankSprite& operator=(const BankSprite&) = delete;

  // ---- Shared by every interface ----
  const char* SpriteName() const override { return s_->sprite != nullptr ? s_->sprite->name.c_str() : nullptr; }
  int PaletteCount() const override {
    return s_->sprite != nullptr ? static_cast<int>(s_->sprite->palettes.size()) : 0;
  }
  int Palette() const override { return s_->palette; }
  // Stored without a range check; the caller keeps the index below PaletteCount.
  void SetPalette(int palette) override { s_->palette = palette; }
  int Dir() const override { return s_->dir; }
  void SetDir(int dir) override { s_->dir = dir; }
  int AnimationDirections() const override { return HasAnims() ? s_->CurrentAnim().directions : 0; }
  void SetAnimType(int type) override { s_->anim_type = type; }
  float SetAnimByName(const char* name, float time, const float position[3]) override {
    return s_->SetAnimByName(name, time, position);
  }
  // The instance turns from its second point towards its first.
  void FaceTowards(const float from[3], const float to[3]) override {
    s_->FaceTowards(to[0], to[1], to[2], from[0], from[1], from[2]);
  }
  void DrawInWorld(const float position[3], float time) override {
    ui::MapView* view = game::GetContext().map_view;
    // Without a view to draw on, the time is still passed to the animation, so it does not depend
    // on being visible.
    if (view == nullptr || view->renderer == nullptr) {
      s_->UpdateAnimNoSound(time);
      return;
    }
    s_->DrawInWorld(*view->renderer, *view, position, time);
  }

  // ---- ObjectSprite ----
  std::int32_t Direction() const override { return s_->dir; }
  void SetDirectionFromVector(float x, float y) override { s_->SetDirectionFromVector(x, y); }
  void SetKeyline(std::uint8_t on) override { s_->keyline = on; }
  std::uint8_t Keyline() const override { return s_->keyline; }
  std::int32_t DrawOffsetX() const override { return s_->GetDrawOffsetX(); }
  // `out` is filled only on success. Its name points into the animation's own string, so it must
  // not be kept longer than the sprite.
  bool CurrentAnimation(Animation& out) const override {
    if (!HasAnims()) return false;
    const ui::SpriteAnim& anim = s_->CurrentAnim();
    out = {anim.name.c_str(), anim.width, anim.height, anim.hotspot_x, anim.hotspot_y};
    return true;
  }
  // The frame goes back to 0 only when the animation really changes, so asking for the current one
  // again does not restart it. An unknown name leaves the instance as it was. SetAnimationIndex,
  // by contrast, neither checks the index nor resets the frame.
  bool SelectAnimationExact(const char* name) override {
    const std::int32_t index = ExactIndex(name);
    if (index < 0) return false;
    if (index != s_->anim) {
      s_->anim = index;
      s_->frame = 0;
    }
    return true;
  }
  // Writes to the animation's hotspot, not to a field of this instance. The values are narrowed to
  // 16 bits, so they have to lie between -32768 and 32767.
  void SetAnchor(std::int32_t x, std::int32_t y) override {
    if (!HasAnims()) return;
    ui::SpriteAnim& anim = s_->CurrentAnim();
    anim.hotspot_x = static_cast<std::int16_t>(x);
    anim.hotspot_y = static_cast<std::int16_t>(y);
  }
  bool HitTest(std::int32_t x, std::int32_t y) const override { return s_->HitTest(x, y); }
  bool FindFirstOpaque(std::int32_t& x, std::int32_t& y) const override { return s_->FindFirstOpaque(&x, &y); }
  object::GuestSprite* AsGuestSprite() override { return this; }
  // Asks the processor to load the instance's memory early and changes nothing. One request goes
  // out for each 64 bytes, and the last byte is requested separately because the instance may
  // start inside a cache line. With 100 bytes starting at offset 60, the steps reach offsets 60
  // and 124, and only the last byte, at 159, touches the third line.
  void FetchAhead() const override {
    const char* bytes = reinterpret_cast<const char*>(s_);
    for (std::size_t at = 0; at < sizeof(ui::SpriteInstance); at += 64) __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + sizeof(ui::SpriteInstance) - 1);
  }

  // ---- ThingSprite ----
  std::int32_t DirectionCount() const override { return AnimationDirections(); }
  // Reads the sprite's first animation, whichever one is current.
  std::int32_t FirstAnimationDirectionCount() const override {
    return HasAnims() ? s_->sprite->anims.front().directions : 0;
  }
  void SetDirection(std::int32_t direction) override { s_->dir = direction; }
  float SelectByName(const char* name, float start) override { return s_->SetAnimByName(name, start, nullptr); }
  void SetAnimationType(std::int32_t type) override { s_->anim_type = type; }
  std::int32_t AnimationIndex() const override { return s_->anim; }
  void SetAnimationIndex(std::int32_t index) override { s_->anim = index; }
  std::int32_t SpriteType() const override { return s_->sprite != nullptr ? s_->sprite->kind : 0; }

  // ---- StaffSprite and ShowSprite ----
  void SetKeyline(bool on) override { s_->keyline = on ? 1 : 0; }
  // Gives the offset of the frame's first opaque pixel from the point where the sprite is placed.
  // With a draw offset of -12, a hotspot_y of -30 and the first opaque pixel at (5, 3), the result
  // is (-7, -27). A frame without such a pixel counts as (0, 0), which leaves the frame's corner.
  void OverlayOffset(int out[2]) const override {
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (!s_->FindFirstOpaque(&x, &y)) x = y = 0;
    out[0] = s_->GetDrawOffsetX() + x;
    out[1] = (HasAnims() ? s_->CurrentAnim().hotspot_y : 0) + y;
  }
  // Answers for a named animation without selecting it, using this instance's fps and the frames
  // of a single direction. `seconds` is untouched when the name is unknown.
  bool AnimationLength(const char* name, float& seconds) const override {
    const std::int32_t index = ExactIndex(name);
    if (index < 0) return false;
    const ui::SpriteAnim& anim = s_->sprite->anims[static_cast<std::size_t>(index)];
    seconds = static_cast<float>(sprite_animation::Duration(anim.frames_per_direction, s_->fps));
    return true;
  }

  // ---- GuestSprite ----
  int Frame() const override { return s_->frame; }
  void SetFrame(int frame) override { s_->frame = frame; }
  int AnimType() const override { return s_->anim_type; }
  int AnimationFrameHeight() const override { return HasAnims() ? s_->CurrentAnim().height : 0; }
  int AnimationHotspotY() const override { return HasAnims() ? s_->CurrentAnim().hotspot_y : 0; }
  void DrawInWorldAt(const float position[3], float time) override { DrawInWorld(position, time); }
  // Has the same fallback as DrawInWorld: with no view or renderer, only the animation is updated.
  void DrawToned(const float position[3], float time, float tone, float brightness, int extra) override {
    ui::MapView* view = game::GetContext().map_view;
    if (view == nullptr || view->renderer == nullptr) {
      s_->UpdateAnimNoSound(time);
      return;
    }
    s_->DrawInWorldTonedWithExtra(*view->renderer, *view, position, time, tone, brightness,
                                  static_cast<unsigned>(extra));
  }
  void DrawClipped(int x, int y, int depth, float time) override {
    ui::Renderer* renderer = game::GetContext().renderer;
    // Unlike the world drawing above, a missing renderer here leaves the animation alone too.
    if (renderer == nullptr) return;
    s_->DrawClipped(*renderer, x, y, static_cast<std::uint32_t>(depth), time);
  }
  void SetLit(bool on) override { s_->lit = on ? 1 : 0; }

  // ---- SpriteState ----
  void SaveState(world_save::SavedSprite& out) const override {
    out.name = s_->name;
    out.start_time = s_->start_time;
    out.anim_type = static_cast<std::uint32_t>(s_->anim_type);
    out.fps = static_cast<std::uint32_t>(s_->fps);
    out.anim = static_cast<std::uint32_t>(s_->anim);
    out.frame = static_cast<std::uint32_t>(s_->frame);
    out.dir = static_cast<std::uint32_t>(s_->dir);
    out.palette = static_cast<std::uint32_t>(s_->palette);
    out.lit = s_->lit;
    out.keyline = s_->keyline;
    out.triggered_sound = s_->triggered_sound;
  }
  // The saved name is not read here, so the instance must already have been created from the right
  // sprite. Indices are taken over without a check against that sprite's animations or palettes.
  void LoadState(const world_save::SavedSprite& in) override {
    s_->start_time = in.start_time;
    s_->anim_type = static_cast<std::int32_t>(in.anim_type);
    s_->fps = static_cast<std::int32_t>(in.fps);
    s_->anim = static_cast<std::int32_t>(in.anim);
    s_->frame = static_cast<std::int32_t>(in.frame);
    s_->dir = static_cast<std::int32_t>(in.dir);
    s_->palette = static_cast<std::int32_t>(in.palette);
    s_->lit = in.lit;
    s_->keyline = in.keyline;
    s_->triggered_sound = in.triggered_sound;
  }

  ui::SpriteInstance* Instance() const { return s_; }

 private:
  bool HasAnims() const { return s_->sprite != nullptr && !s_->sprite->anims.empty(); }
  // Compares whole names, case included, and returns the first match if a name occurs twice. A
  // result of 0 or more also proves that the sprite is not null, which AnimationLength relies on.
  std::int32_t ExactIndex(const char* name) const {
    if (name == nullptr || s_->sprite == nullptr) return -1;
    const auto& anims = s_->sprite->anims;
    for (std::size_t i = 0; i < anims.size(); ++i)
      if (anims[i].name == name) return static_cast<std::int32_t>(i);
    return -1;
  }

  ui::SpriteBank* bank_;
  ui::SpriteInstance* s_;
};

// The bank instance behind an object's sprite interface, or null for a sprite
// of another kind (tests' fakes). BankSprite is final, so its exact type
// decides, without searching the class graph as a cross cast would: the map
// view asks this for every object on every frame.
template <class Interface>
ui::SpriteInstance* InstanceOfBankSprite(const Interface* sprite) {
  // Null is tested first because typeid of a dereferenced null pointer throws. Once the exact type
  // is known, the static_cast below is valid and shifts the pointer from the interface back to the
  // whole object.
  if (sprite == nullptr || typeid(*sprite) != typeid(BankSprite)) return nullptr;
  return static_cast<const BankSprite*>(sprite)->Instance();
}

// An instance of the sprite named `key` of the context's bank; null without
// a bank or such a sprite (the bank itself would hand out its fallback).
BankSprite* Create(const char* key, bool observed) {
  ui::SpriteBank* bank = game::GetContext().sprite_bank;
  if (bank == nullptr || key == nullptr || *key == '\0') return nullptr;
  // Looking the key up first is what keeps the fallback out: an unknown key ends here, before an
  // instance is made.
  const ui::Sprite* sprite = bank->Find(key);
  if (sprite == nullptr) return nullptr;
  ui::SpriteInstance* instance = bank->CreateInstanceOf(*sprite, key, observed);
  // The new adapter belongs to the caller, and deleting it is what returns the instance to the
  // bank.
  return instance != nullptr ? new BankSprite(*bank, instance) : nullptr;
}

// A lamp's or fountain's night light: frame 0 of the light sprite's first
// animation in `direction`, run-length coded into the renderer's light
// buffer, its corner the item's screen point moved as the sprite is drawn.
void BlitThingLight(object::ThingSprite& light, const float xyz[3], std::int32_t direction) {
  ui::Renderer* r = game::GetContext().renderer;
  const ui::MapView* view = game::GetContext().map_view;
  ui::SpriteInstance* s = InstanceOfBankSprite(&light);
  if (r == nullptr || view == nullptr || s == nullptr || s->sprite == nullptr || s->sprite->anims.empty()) return;
  ui::SpriteAnim& anim = s->sprite->anims.front();
  // A shape-only plane carries no light levels.
  if (anim.shape_only || anim.directions < 1) return;
  // An item with more directions than its light uses the last one: direction 7 of a 4-direction
  // light becomes 3. The test above for at least one direction keeps the upper bound of the clamp
  // from falling below 0.
  const std::uint8_t* frame = anim.GetFrame(0, std::clamp(direction, 0, anim.directions - 1));
  if (frame == nullptr) return;
  std::int32_t x = 0, y = 0;
  view->WorldToScreen(xyz, x, y);
  x += s->GetDrawOffsetX();
  // The picture comes from the first animation, but the vertical shift comes from the instance's
  // current one.
  y += s->CurrentAnim().hotspot_y;
  std::int32_t left = 0, top = 0, right = anim.width, bottom = anim.height;
  // Clipping adjusts the position and the source rectangle in place, and false ends the drawing.
  // The placement keeps the full width and height next to the clipped edges, since run-length data
  // is not addressed by pixel.
  if (!ui::renderer::ClipRect(*r, &x, &y, &left, &top, &right, &bottom)) return;
  const ui::pixel_primitives::Placement p{x, y, anim.width, anim.height, left, top, right, bottom};
  // Zoom level 2 has its own writer for the reduced picture; the other levels share the plain one.
  if (r->zoom_level == 2)
    ui::pixel_primitives::RleToBytes8ZoomOut(ui::pixel_primitives::LightTarget(*r), frame, p);
  else
    ui::pixel_primitives::RleToBytes8(ui::pixel_primitives::LightTarget(*r), frame, p);
}

// The scenery's night lights draw through the renderer's light buffer, as
// the buildings' windows do.
void FillThingLights(object::ThingServices& things) {
  // These functions capture nothing and look the context up on each call, so they follow a
  // renderer that is replaced or missing. Without one, lighting counts as inactive and the zoom
  // level is 0.
  things.lighting_active = [] {
    ui::Renderer* r = game::GetContext().renderer;
    return r != nullptr && ui::pixel_primitives::LightTarget(*r).pixels != nullptr;
  };
  things.light_effects_on = [] {
    const game::Game* game = game::GetContext().game;
    const game::Settings* settings = game != nullptr ? game->settings.get() : nullptr;
    return settings != nullptr && settings->light_effects != 0;
  };
  things.zoom_level = []() -> std::int32_t {
    const ui::Renderer* r = game::GetContext().renderer;
    return r != nullptr ? static_cast<std::int32_t>(r->zoom_level) : 0;
  };
  things.mark_light_change = [] {
    if (ui::Renderer* r = game::GetContext().renderer) r->scene_invalidated = 1;
  };
  things.blit_light = BlitThingLight;
}

}  // namespace

ui::SpriteInstance* BankInstanceOf(const object::ObjectSprite* sprite) {
  return InstanceOfBankSprite(sprite);
}

ui::SpriteInstance* BankInstanceOf(const object::StaffSprite* sprite) { return InstanceOfBankSprite(sprite); }

// Each service table is fetched, changed and set again, so entries installed by others stay in
// place. The factories look for the bank only when called, so the links can be installed before a
// bank exists; until then they return null.
void InstallSpriteLinks() {
  object::GuestServices guests = object::GetGuestServices();
  guests.create_sprite = [](const char* key) -> object::GuestSprite* { return Create(key, false); };
  object::SetGuestServices(guests);

  object::StaffServices staff = object::GetStaffServices();
  staff.create_sprite = [](const char* key) -> object::StaffSprite* {
    // The adapter is a StaffSprite by way of ShowSprite, so the conversion goes through that base.
    // A null from Create stays null.
    return static_cast<object::ShowSprite*>(Create(key, false));
  };
  object::SetStaffServices(staff);

  object::PerformerServices performers = object::GetPerformerServices();
  // Performers are the one group whose instances are created with `observed` set.
  performers.create_sprite = [](const char* key) -> object::ShowSprite* { return Create(key, true); };
  object::SetPerformerServices(performers);

  object::ThingServices things = object::Things();
  things.create_sprite = [](const char* key) -> object::ThingSprite* { return Create(key, false); };
  // Fills the lighting entries in the local copy, so it has to come before the copy is set.
  FillThingLights(things);
  object::SetThingServices(things);
}

}  // namespace vux::host
