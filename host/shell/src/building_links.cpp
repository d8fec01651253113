// The buildings' reach into the running game: the loop sounds and the
// scripted building sound, the GUI manager, the sprite bank, the renderer
// and the map view, each looked up at the time of the call.
//
// No building holds an instance of the bank, so none can be left behind at
// the bank's shutdown (a building's object sprite only answers its facing):
// what is drawn every frame uses the bank's sprite from the stack, the rest
// an instance made for one call and released at its end.
// What an animation sprite of a building must keep between frames (its
// animation, frame clock and facing) is kept here by building id.
#include "host/building_links.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "audio/loop_sounds.h"
#include "audio/scripted_sound.h"
#include "base/ascii.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/settings_store.h"
#include "live_objects.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "render/map_view.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "world/world.h"

namespace vux::host {
namespace {

using live_objects::BuildingOf;
using live_objects::ObjectOf;
namespace pp = ui::pixel_primitives;

ui::GuiManager* Gui() {
  game::Game* game = game::GetContext().game;
  return game != nullptr ? game->gui_manager.get() : nullptr;
}

// ASCII case ignored, for looking names up without copying them.
struct NoCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) h = (h ^ static_cast<unsigned char>(ascii::ToLower(c))) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return ascii::EqualsNoCase(a, b); }
};

// The bank's sprites by name, ASCII case ignored, the first of equal names
// kept. Night frames ask for every building's sprite once per building
// behind it, so the bank is indexed rather than scanned. A bank made anew
// may reuse the old one's memory, so the index is trusted only for a hit
// whose sprite still bears the name; a miss is confirmed by a scan, which
// remakes the index when it finds the sprite after all. It is only looked
// up, never walked.
std::unordered_map<std::string, std::size_t, NoCaseHash, NoCaseEqual> g_index;

// The last answers by the address of the asked name (the definitions' own
// strings, asked again and again), each still checked against the sprite.
struct RecentAnswer {
  const char* name = nullptr;
  std::size_t index = 0;
};
std::array<RecentAnswer, 256> g_recent;

// Only a sprite the bank holds: the bank's "dummy" stand-in would draw a
// placeholder where the pack simply has no such sprite.
ui::Sprite* BankSprite(const char* name) {
  ui::SpriteBank* bank = ui::GetSpriteBank();
  if (bank == nullptr || name == nullptr || *name == '\0') return nullptr;
  std::vector<ui::Sprite>& sprites = bank->sprites;
  const auto bears = [&](std::size_t i) { return i < sprites.size() && ascii::EqualsNoCase(sprites[i].name, name); };
  RecentAnswer& recent = g_recent[(reinterpret_cast<std::uintptr_t>(name) >> 3) % g_recent.size()];
  if (recent.name == name && bears(recent.index)) return &sprites[recent.index];
  if (const auto it = g_index.find(std::string_view(name)); it != g_index.end() && bears(it->second)) {
    recent = {name, it->second};
    return &sprites[it->second];
  }
  for (std::size_t i = 0; i < sprites.size(); ++i)
    if (ascii::EqualsNoCase(sprites[i].name, name)) {
      g_index.clear();
      for (std::size_t j = sprites.size(); j-- > 0;) g_index.insert_or_assign(sprites[j].name, j);
      return &sprites[i];
    }
  return nullptr;
}

// An instance of the bank for one call, released at the end of it.
struct Instance {
  explicit Instance(const char* name) {
    if (BankSprite(name) != nullptr) instance = ui::GetSpriteBank()->CreateInstance(name);
  }
  ~Instance() {
    if (instance != nullptr && ui::GetSpriteBank() != nullptr) ui::GetSpriteBank()->ReleaseInstance(instance);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ui::SpriteInstance* operator->() const { return instance; }
  ui::SpriteInstance* instance = nullptr;
};

const char* MainSprite(const object::Building& b) { return b.def != nullptr ? b.def->sprite.c_str() : nullptr; }

// The building's main sprite in the bank: what it is baked and drawn with,
// and what its object sprite's direction count reads.
ui::Sprite* MainBankSprite(const object::Building& b) { return BankSprite(MainSprite(b)); }

// The directions of the sprite's first animation, the one a building is
// baked with (0 without a sprite or animation).
std::int32_t FirstDirections(const ui::Sprite* s) {
  return s != nullptr && !s->anims.empty() ? s->anims[0].directions : 0;
}

// The facing of a building's sprite: its rotation modulo the directions of
// the sprite's first animation, but no further than the current animation's
// last direction.
std::int32_t Facing(const ui::Sprite* s, std::int32_t anim, std::int32_t rotation) {
  if (s == nullptr || s->anims.empty()) return 0;
  const std::int32_t first = FirstDirections(s);
  std::int32_t dir = first == 0 ? 0 : ((rotation % first) + first) % first;
  const auto last = static_cast<std::int32_t>(s->anims.size()) - 1;
  const std::int32_t current = s->anims[static_cast<std::size_t>(std::clamp(anim, 0, last))].directions;
  return std::max(0, std::min(dir, current - 1));
}

// The main sprite turned to the building, on animation 0.
struct MainInstance : Instance {
  explicit MainInstance(const object::Building& b) : Instance(MainSprite(b)) {
    if (instance != nullptr) instance->dir = Facing(instance->sprite, 0, b.rotation);
  }
};

// A use of a bank sprite that lives on the stack for one call: what is drawn
// every frame for every building (animations, lights, masks, rectangles)
// neither allocates nor touches the bank's use counts.
struct Local {
  // `drawn`: the instance is drawn, and named for whoever watches draws.
  explicit Local(const char* name, bool drawn = true) : Local(BankSprite(name), drawn) {}
  // A sprite already looked up in the bank (or null).
  explicit Local(ui::Sprite* sprite, bool drawn = true) {
    s.sprite = sprite;
    if (s.sprite != nullptr && drawn) s.name = s.sprite->name;
  }
  ui::SpriteInstance* operator->() { return &s; }
  explicit operator bool() const { return s.sprite != nullptr; }
  ui::SpriteInstance s;
};

// The main sprite turned to the building, on animation 0.
struct LocalMain : Local {
  explicit LocalMain(const object::Building& b, bool drawn = true) : Local(MainBankSprite(b), drawn) {
    if (s.sprite != nullptr) s.dir = Facing(s.sprite, 0, b.rotation);
  }
};

// An animation number names one of the sprite's animations or none.
bool SelectAnimation(ui::SpriteInstance& s, std::int32_t animation) {
  if (animation < 0 || s.sprite == nullptr || static_cast<std::size_t>(animation) >= s.sprite->anims.size())
    return false;
  s.anim = animation;
  s.frame = 0;
  return true;
}

float GameTime() {
  const world::World* w = game::GetContext().world;
  return w != nullptr ? w->game_time : 0.0f;
}

// A frame is drawn only by a kernel that reads its layout: a shape-only
// plane (no index bytes) by the shadow kernels, any other frame by the rest.
// A pack may put a "shadow" plane where its sprite's kind draws colours.
bool LayoutFits(const ui::Renderer& r, const ui::SpriteInstance& s) {
  if (s.sprite == nullptr || s.sprite->anims.empty()) return true;
  const ui::SpriteAnim& a = s.CurrentAnim();
  using sprite_draw::Blitter;
  const Blitter blitter =
      sprite_draw::Choose({s.sprite->kind, s.anim, a.name.c_str(), r.draw_to_surface != 0, r.zoom_level});
  const bool shape_kernel = blitter == Blitter::kShadow32 || blitter == Blitter::kShadowZoomOut32;
  return blitter == Blitter::kNone || a.shape_only == shape_kernel;
}

void DrawAt(ui::SpriteInstance& s, const float position[3], float time) {
  ui::Renderer* r = game::GetContext().renderer;
  const ui::MapView* view = game::GetContext().map_view;
  if (r == nullptr || view == nullptr || !LayoutFits(*r, s)) return;
  s.DrawInWorld(*r, *view, position, time);
}

// The footprint along the two axes the map view bakes and previews by:
// the definition's size, swapped for odd rotations.
void Footprint(const object::Building& b, std::int32_t& width, std::int32_t& length) {
  const bool odd = (b.rotation & 1) != 0;
  width = odd ? b.def->height : b.def->width;
  length = odd ? b.def->width : b.def->height;
}

// Where a world draw puts the top-left corner of the instance's current
// frame (the view's origin not added).
void FrameCorner(const ui::MapView& view, const ui::SpriteInstance& s, const float position[3], std::int32_t& x,
                 std::int32_t& y) {
  view.WorldToScreen(position, x, y);
  x += s.GetDrawOffsetX();
  y += s.CurrentAnim().hotspot_y;
}

// ---- Animation sprites kept between frames ----

struct AnimationState {
  std::int32_t anim = 0;
  std::int32_t frame = 0;
  std::int32_t dir = 0;
  float start = 0.0f;
};
struct BuildingAnimations {
  const object::Building* building = nullptr;
  const tables::BuildingDef* def = nullptr;
  std::vector<AnimationState> entries;
};
// Ordered by id: nothing here depends on hashing.
std::map<std::int32_t, BuildingAnimations> g_animations;

std::size_t AnimationCount(const tables::BuildingDef& def) {
  const auto declared = static_cast<std::size_t>(std::max(def.animation_count, 0));
  return std::min({declared, def.animations.size(), std::size_t{8}});
}

// The kept state of a building's animation sprites, one for each entry of
// its definition; a new building under an id (or a changed definition)
// starts afresh, and the states of buildings that are gone are dropped then.
std::vector<AnimationState>& AnimationsOf(const object::Building& b) {
  const auto id = static_cast<std::int32_t>(b.id);
  const std::size_t count = b.def != nullptr ? AnimationCount(*b.def) : 0;
  auto it = g_animations.find(id);
  if (it != g_animations.end() && it->second.building == &b && it->second.def == b.def &&
      it->second.entries.size() == count)
    return it->second.entries;
  std::erase_if(g_animations, [](const auto& entry) { return BuildingOf(entry.first) != entry.second.building; });
  BuildingAnimations& fresh = g_animations[id];
  fresh = {&b, b.def, std::vector<AnimationState>(count)};
  return fresh.entries;
}

// The clock an animation sprite runs on: the building's own animation time,
// which stops while it is closed, or the world's when the entry says so.
float ClockOf(const tables::BuildingAnim& entry, float anim_time) { return entry.flag ? GameTime() : anim_time; }

struct AnimationInstance : Local {
  AnimationInstance(const tables::BuildingAnim& entry, AnimationState& state)
      : Local(entry.sprite.c_str()), state_(state) {
    if (s.sprite == nullptr) return;
    // The disco's lights are drawn depth-tested into the world.
    if (ascii::EqualsNoCase(entry.sprite, "BEACHDISCO_ANIM")) s.sprite->kind = 12;
    s.anim = state.anim;
    s.frame = state.frame;
    s.dir = state.dir;
    s.start_time = state.start;
  }
  ~AnimationInstance() {
    if (s.sprite == nullptr) return;
    state_.frame = s.frame;
    state_.start = s.start_time;
  }
  AnimationInstance(const AnimationInstance&) = delete;
  AnimationInstance& operator=(const AnimationInstance&) = delete;
  AnimationState& state_;
};

void FlagAnimation(std::int32_t id, int animation, int frame) {
  const object::Building* b = BuildingOf(id);
  if (b == nullptr || b->def == nullptr) return;
  std::vector<AnimationState>& states = AnimationsOf(*b);
  if (states.empty()) return;
  const tables::BuildingAnim& entry = b->def->animations[0];
  const ui::Sprite* s = BankSprite(entry.sprite.c_str());
  if (s == nullptr || animation < 0 || static_cast<std::size_t>(animation) >= s->anims.size()) return;
  AnimationState& state = states[0];
  // The clock of the next draw: an open building's follows the world's.
  const float now = b->open_status == 0 ? GameTime() : ClockOf(entry, b->anim_time);
  if (frame < 0) {
    if (animation == state.anim) return;
    frame = 0;
  }
  state.anim = animation;
  state.frame = frame;
  state.dir = Facing(s, animation, b->rotation);
  // The clock is set back so that the next draw shows `frame` (half a frame
  // more, so that rounding cannot show the one before).
  constexpr float kFps = 18.0f;
  state.start = now - (static_cast<float>(frame) + 0.5f) / kFps;
}

void TurnAnimations(std::int32_t id, int rotation) {
  const object::Building* b = BuildingOf(id);
  if (b == nullptr || b->def == nullptr) return;
  std::vector<AnimationState>& states = AnimationsOf(*b);
  for (std::size_t i = 0; i < states.size(); ++i)
    states[i].dir = Facing(BankSprite(b->def->animations[i].sprite.c_str()), states[i].anim, rotation);
}

// What a save keeps of an animation sprite: the sprite of its entry and the
// state drawn from between frames (the frame rate is the instances' own).
bool AnimationSprite(std::int32_t id, int index, world_save::SavedSprite& out) {
  const object::Building* b = BuildingOf(id);
  if (b == nullptr || b->def == nullptr || index < 0) return false;
  std::vector<AnimationState>& states = AnimationsOf(*b);
  if (static_cast<std::size_t>(index) >= states.size()) return false;
  const AnimationState& state = states[static_cast<std::size_t>(index)];
  out = world_save::SavedSprite{b->def->animations[static_cast<std::size_t>(index)].sprite};
  out.start_time = state.start;
  out.fps = static_cast<std::uint32_t>(ui::SpriteInstance{}.fps);
  out.anim = static_cast<std::uint32_t>(state.anim);
  out.frame = static_cast<std::uint32_t>(state.frame);
  out.dir = static_cast<std::uint32_t>(state.dir);
  return true;
}

void RestoreAnimationSprite(std::int32_t id, int index, const world_save::SavedSprite& in) {
  const object::Building* b = BuildingOf(id);
  if (b == nullptr || b->def == nullptr || index < 0) return;
  std::vector<AnimationState>& states = AnimationsOf(*b);
  if (static_cast<std::size_t>(index) >= states.size()) return;
  states[static_cast<std::size_t>(index)] = {static_cast<std::int32_t>(in.anim), static_cast<std::int32_t>(in.frame),
                                             static_cast<std::int32_t>(in.dir), in.start_time};
}

void DrawAnimations(object::Building& b, float time) {
  ui::Renderer* r = game::GetContext().renderer;
  const ui::MapView* view = game::GetContext().map_view;
  if (r == nullptr || view == nullptr || b.def == nullptr) return;
  std::vector<AnimationState>& states = AnimationsOf(b);
  if (states.empty()) return;
  const ui::Sprite* main = MainBankSprite(b);
  const std::int32_t facing = Facing(main, 0, b.rotation);
  const ui::SpriteAnim* main_frame = main != nullptr && !main->anims.empty() ? &main->anims[0] : nullptr;
  std::int32_t sx = 0, sy = 0;
  view->WorldToScreen(b.position, sx, sy);
  const std::uint32_t depth = view->GetDepth(b.position);
  for (std::size_t i = 0; i < states.size(); ++i) {
    const tables::BuildingAnim& entry = b.def->animations[i];
    AnimationInstance s(entry, states[i]);
    if (!s || !LayoutFits(*r, s.s)) continue;
    const float clock = ClockOf(entry, time);
    if (s->sprite->kind == 12) {
      s->DrawInWorld(*r, *view, b.position, clock);
      continue;
    }
    const ui::SpriteAnim& own = s->CurrentAnim();
    // The pack's offsets may be anything: summed wide, kept far off screen.
    std::int64_t x = std::int64_t{sx} + own.hotspot_x, y = std::int64_t{sy} + own.hotspot_y;
    if (facing >= 0 && facing <= 3) {
      x += entry.x[static_cast<std::size_t>(facing)];
      y += entry.y[static_cast<std::size_t>(facing)];
    }
    // Turned a quarter, the sprite is mirrored about the main frame.
    if ((facing & 1) != 0 && main_frame != nullptr) x -= main_frame->width + 2 * main_frame->hotspot_x;
    constexpr std::int64_t kFar = std::int64_t{1} << 30;
    s->DrawClipped(*r, static_cast<std::int32_t>(std::clamp(x, -kFar, kFar)),
                   static_cast<std::int32_t>(std::clamp(y, -kFar, kFar)), depth, clock);
  }
}

// ---- Lights ----

void ExpandLight(object::Building& b, std::int32_t animation, bool zoomed_out) {
  ui::Renderer* r = game::GetContext().renderer;
  const ui::MapView* view = game::GetContext().map_view;
  if (r == nullptr || view == nullptr) return;
  LocalMain s(b);
  if (!s || !SelectAnimation(s.s, animation)) return;
  ui::SpriteAnim& anim = s->CurrentAnim();
  // A light frame carries levels; a shape-only plane has none to expand.
  if (anim.shape_only) return;
  const std::uint8_t* frame = anim.GetFrame(s->frame, s->dir);
  if (frame == nullptr) return;
  std::int32_t x = 0, y = 0;
  FrameCorner(*view, s.s, b.position, x, y);
  std::int32_t left = 0, top = 0, right = anim.width, bottom = anim.height;
  if (!ui::renderer::ClipRect(*r, &x, &y, &left, &top, &right, &bottom)) return;
  const pp::Placement p{x, y, anim.width, anim.height, left, top, right, bottom};
  if (zoomed_out)
    pp::RleToBytes8ZoomOut(pp::LightTarget(*r), frame, p);
  else
    pp::RleToBytes8(pp::LightTarget(*r), frame, p);
}

void ClearLights(std::uint8_t* light_buffer, const object::Building& b, const std::int32_t rect[4]) {
  ui::Renderer* r = game::GetContext().renderer;
  const ui::MapView* view = game::GetContext().map_view;
  // Only the renderer's own buffer has a known size.
  if (r == nullptr || view == nullptr || light_buffer == nullptr) return;
  const pp::Target8 target = pp::LightTarget(*r);
  if (target.pixels != light_buffer) return;
  LocalMain s(b, false);
  if (!s || (b.pick_offset != -1 && !SelectAnimation(s.s, b.pick_offset))) return;
  ui::SpriteAnim& mask = s->CurrentAnim();
  // The mask is a shape-only plane; a frame with colours is no mask.
  if (!mask.shape_only) return;
  const std::uint8_t* frame = mask.GetFrame(s->frame, s->dir);
  if (frame == nullptr) return;
  std::int32_t ox = 0, oy = 0, left = 0, top = 0;
  view->Origin(ox, oy);
  FrameCorner(*view, s.s, b.position, left, top);
  left += ox;
  top += oy;
  // Differences of view points, taken wide: the kernel cuts them to the frame.
  const auto narrow = [](std::int64_t v) {
    constexpr std::int64_t kFar = std::int64_t{1} << 30;
    return static_cast<std::int32_t>(std::clamp(v, -kFar, kFar));
  };
  const auto from = [&](std::int32_t v, std::int32_t base) { return narrow(std::int64_t{v} - base); };
  const screen::Rect clip{from(rect[0], left), from(rect[1], top), from(rect[2], left), from(rect[3], top)};
  pp::RleCopy32(target, frame, from(rect[0], ox), from(rect[1], oy), mask.width, mask.height, clip);
}

object::BuildingLinks Links() {
  object::BuildingLinks l = object::GetBuildingLinks();
  l.start_loop = [](const char* sample, std::int32_t id, float volume, bool keep_audible) {
    if (audio::LoopSounds* loops = audio::CurrentLoopSounds()) loops->StartLoop(sample, id, volume, keep_audible);
  };
  l.stop_loop = [](std::int32_t id) {
    if (audio::LoopSounds* loops = audio::CurrentLoopSounds()) loops->StopLoop(id);
  };
  l.start_building_sound = [](std::int32_t id) {
    if (audio::ScriptedSound* sound = game::GetContext().scripted_sound) sound->StartBuildingSound(id);
  };
  l.stop_building_sound = [](std::int32_t id) {
    if (audio::ScriptedSound* sound = game::GetContext().scripted_sound) sound->StopBuildingSound(id);
  };
  // The dialogs opened for an object carry it as their provider.
  l.close_dialogs_of = [](std::int32_t id) {
    ui::GuiManager* gui = Gui();
    object::Base* o = ObjectOf(id);
    if (gui != nullptr && o != nullptr) gui->CloseDialogByProvider(o);
  };
  l.flag_animation = FlagAnimation;
  l.animation_index = [](std::int32_t id, const char* name) -> std::int32_t {
    const object::Building* b = BuildingOf(id);
    const ui::Sprite* s = b != nullptr ? MainBankSprite(*b) : nullptr;
    if (s == nullptr || name == nullptr) return -1;
    for (std::size_t i = 0; i < s->anims.size(); ++i)
      if (s->anims[i].name == name) return static_cast<std::int32_t>(i);
    return -1;
  };
  l.turn_animations = TurnAnimations;
  l.animation_sprite = AnimationSprite;
  l.restore_animation_sprite = RestoreAnimationSprite;
  return l;
}

void FillRendererEntries(object::BuildingView& v) {
  v.light_effects = [] {
    const game::Game* game = game::GetContext().game;
    const game::Settings* settings = game != nullptr ? game->settings.get() : nullptr;
    return settings != nullptr && settings->light_effects != 0;
  };
  v.previous_day_time = [] {
    const world::World* w = game::GetContext().world;
    return w != nullptr ? w->previous_day_time : 0.0f;
  };
  v.request_full_redraw = [] {
    if (ui::Renderer* r = game::GetContext().renderer) r->scene_invalidated = 1;
  };
  v.zoom_level = [] {
    const ui::Renderer* r = game::GetContext().renderer;
    return r != nullptr ? static_cast<int>(r->zoom_level) : 0;
  };
  v.light_buffer = []() -> std::uint8_t* {
    ui::Renderer* r = game::GetContext().renderer;
    return r != nullptr && !r->light.empty() ? r->light.data() : nullptr;
  };
  v.expand_light = ExpandLight;
  v.clear_lights = ClearLights;
}

void FillSpriteEntries(object::BuildingView& v) {
  v.bake = [](object::Building& b) {
    MainInstance s(b);
    if (s.instance == nullptr || b.def == nullptr) return;
    std::int32_t width = 0, length = 0;
    Footprint(b, width, length);
    s->BakeGhost(b.position, width, length);
  };
  // The construction sprite faces as the main one does, as far as it can.
  v.draw_preview = [](object::Building& b, bool construction, float fraction, bool last) {
    if (b.def == nullptr || game::GetContext().map_view == nullptr) return;
    ui::Sprite* main = MainBankSprite(b);
    Local s(construction ? BankSprite(b.def->construction_animation.c_str()) : main);
    if (!s) return;
    const std::int32_t facing = Facing(main, 0, b.rotation);
    const std::int32_t own = FirstDirections(s->sprite);
    s->dir = std::max(0, std::min(facing, own - 1));
    std::int32_t width = 0, length = 0;
    Footprint(b, width, length);
    s->DrawBuildingPreviewAlt(b.position, width, length, fraction, last);
  };
  v.frame_heights = [](object::Building& b, std::int32_t out[2]) {
    out[0] = out[1] = 0;
    if (b.def == nullptr) return;
    const ui::Sprite* sprites[2] = {MainBankSprite(b), BankSprite(b.def->construction_animation.c_str())};
    for (int i = 0; i < 2; ++i)
      if (sprites[i] != nullptr && !sprites[i]->anims.empty()) out[i] = sprites[i]->anims[0].height;
  };
  v.draw_frame = [](object::Building& b, std::int32_t animation) {
    LocalMain s(b);
    if (s && SelectAnimation(s.s, animation)) DrawAt(s.s, b.position, GameTime());
  };
  v.draw_animations = DrawAnimations;
  v.draw_effect = [](const char* sprite, const float position[3], float time) {
    Instance s(sprite);
    if (s.instance != nullptr) DrawAt(*s.instance, position, time);
  };
  v.draw_icon = [](const char* icon, const float position[3]) {
    Instance s(icon);
    if (s.instance != nullptr) DrawAt(*s.instance, position, GameTime());
  };
  v.frame_rect = [](const object::Building& b, std::int32_t animation, std::int32_t out[4]) {
    LocalMain s(b, false);
    // Without a sprite of its own the building's current animation is its first.
    if (!s || !SelectAnimation(s.s, animation == -1 ? 0 : animation)) return false;
    const ui::SpriteAnim& a = s->CurrentAnim();
    out[0] = s->GetDrawOffsetX();
    out[1] = a.hotspot_y;
    out[2] = a.width;
    out[3] = a.height;
    return true;
  };
  v.main_directions = [](const object::Building& b) { return FirstDirections(MainBankSprite(b)); };
  v.pick = [](const object::Building& b, std::int32_t x, std::int32_t y) {
    const ui::MapView* view = game::GetContext().map_view;
    LocalMain s(b, false);
    if (view == nullptr || !s || s->sprite->anims.empty()) return false;
    if (b.pick_offset != -1) SelectAnimation(s.s, b.pick_offset);
    std::int32_t left = 0, top = 0;
    FrameCorner(*view, s.s, b.position, left, top);
    const std::int64_t lx = std::int64_t{x} - left, ly = std::int64_t{y} - top;
    const ui::SpriteAnim& a = s->CurrentAnim();
    if (lx < 0 || ly < 0 || lx >= a.width || ly >= a.height) return false;
    return s->HitTest(static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly), GameTime());
  };
}

void FillMapViewEntries(object::BuildingView& v) {
  v.view_origin = [](std::int32_t out[2]) {
    out[0] = out[1] = 0;
    if (const ui::MapView* m = game::GetContext().map_view) m->Origin(out[0], out[1]);
  };
  v.block_size = []() -> std::int32_t {
    const ui::MapView* m = game::GetContext().map_view;
    return m != nullptr ? m->block_size : 0;
  };
  v.view_rect = [](std::int32_t out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    const ui::MapView* m = game::GetContext().map_view;
    if (m == nullptr) return;
    out[0] = m->viewport_x;
    out[1] = m->viewport_y;
    out[2] = static_cast<std::int32_t>(m->viewport_width);
    out[3] = static_cast<std::int32_t>(m->viewport_height);
  };
}

}  // namespace

void InstallBuildingLinks() {
  g_animations.clear();
  object::SetBuildingLinks(Links());
  object::BuildingView v = object::GetBuildingView();
  FillRendererEntries(v);
  FillSpriteEntries(v);
  FillMapViewEntries(v);
  object::SetBuildingView(v);
}

}  // namespace vux::host
