// The buildings' reach into the running game: the loop sounds and the
// scripted building sound, the GUI manager, the sprite bank, the renderer
// and the map view, each looked up at the time of the call.
#include "host/building_links.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "audio/loop_sounds.h"
#include "audio/scripted_sound.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/settings_store.h"
#include "live_objects.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "world/world.h"

namespace vux::host {
namespace {

using live_objects::BuildingOf;
using live_objects::ObjectOf;

ui::GuiManager* Gui() {
  game::Game* game = game::GetContext().game;
  return game != nullptr ? game->gui_manager.get() : nullptr;
}

bool SameName(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Only a sprite the bank holds: the bank's "dummy" stand-in would draw a
// placeholder where the pack simply has no such sprite.
ui::Sprite* BankSprite(const char* name) {
  ui::SpriteBank* bank = ui::GetSpriteBank();
  if (bank == nullptr || name == nullptr || *name == '\0') return nullptr;
  for (ui::Sprite& s : bank->sprites)
    if (SameName(s.name, name)) return &s;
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
  ui::SpriteInstance* instance = nullptr;
};

const char* MainSprite(const object::Building& b) { return b.def != nullptr ? b.def->sprite.c_str() : nullptr; }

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

void DrawAt(ui::SpriteInstance& s, const float position[3], float time) {
  ui::Renderer* r = game::GetContext().renderer;
  const ui::MapView* view = game::GetContext().map_view;
  if (r == nullptr || view == nullptr) return;
  s.DrawInWorld(*r, *view, position, time);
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
  l.animation_index = [](std::int32_t id, const char* name) -> std::int32_t {
    const object::Building* b = BuildingOf(id);
    const ui::Sprite* s = b != nullptr ? BankSprite(MainSprite(*b)) : nullptr;
    if (s == nullptr || name == nullptr) return -1;
    for (std::size_t i = 0; i < s->anims.size(); ++i)
      if (s->anims[i].name == name) return static_cast<std::int32_t>(i);
    return -1;
  };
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
}

void FillSpriteEntries(object::BuildingView& v) {
  v.bake = [](object::Building& b) {
    Instance s(MainSprite(b));
    if (s.instance != nullptr && b.def != nullptr) s.instance->BakeGhost(b.position, b.def->width, b.def->height);
  };
  v.draw_frame = [](object::Building& b, std::int32_t animation) {
    Instance s(MainSprite(b));
    if (s.instance != nullptr && SelectAnimation(*s.instance, animation)) DrawAt(*s.instance, b.position, GameTime());
  };
  v.draw_effect = [](const char* sprite, const float position[3], float time) {
    Instance s(sprite);
    if (s.instance != nullptr) DrawAt(*s.instance, position, time);
  };
  v.draw_icon = [](const char* icon, const float position[3]) {
    Instance s(icon);
    if (s.instance != nullptr) DrawAt(*s.instance, position, GameTime());
  };
  v.frame_rect = [](const object::Building& b, std::int32_t animation, std::int32_t out[4]) {
    const ui::Sprite* s = BankSprite(MainSprite(b));
    // Without a sprite of its own the building's current animation is its first.
    const std::int32_t at = animation == -1 ? 0 : animation;
    if (s == nullptr || at < 0 || static_cast<std::size_t>(at) >= s->anims.size()) return false;
    const ui::SpriteAnim& a = s->anims[static_cast<std::size_t>(at)];
    out[0] = a.hotspot_x;
    out[1] = a.hotspot_y;
    out[2] = a.width;
    out[3] = a.height;
    return true;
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
  object::SetBuildingLinks(Links());
  object::BuildingView v = object::GetBuildingView();
  FillRendererEntries(v);
  FillSpriteEntries(v);
  FillMapViewEntries(v);
  object::SetBuildingView(v);
}

}  // namespace vux::host
