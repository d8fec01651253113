// The map view of the running game: the World's map-view links over one
// ui::MapView with the grid's view link and the path tiles' canvas beside
// it, and the view's services over the World and its object manager.
#include "host/map_view_links.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound.h"
#include "content/world_params.h"
#include "game/context.h"
#include "host/sprite_links.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/performers.h"
#include "objects/scenery.h"
#include "objects/staff.h"
#include "platform/host_config.h"
#include "platform/input.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "world/construction.h"
#include "world/map.h"
#include "world/map_view_glue.h"
#include "world/water_anim.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::host {
namespace {

namespace glue = map_view_glue;

void LoadingBar(float fraction) {
  if (const auto bar = world::GetHostLinks().loading_bar) bar(fraction);
}

bool BankHas(const ui::SpriteBank& bank, const char* name) {
  return name != nullptr && *name != '\0' && bank.Find(name) != nullptr;
}

// The path tiles' canvas, giving the handle 0 (nothing drawn) for a sprite
// the pack lacks, as the objects go without one rather than drawing the
// bank's fallback.
class PackCanvas final : public path::PathTileCanvas {
 public:
  PackCanvas(ui::MapView& view, ui::SpriteBank& bank) : bank_(bank), canvas_(view, bank, {}, LoadingBar) {}
  Sprite CreateSprite(const char* name) override { return BankHas(bank_, name) ? canvas_.CreateSprite(name) : 0; }
  void ReleaseSprite(Sprite sprite) override { canvas_.ReleaseSprite(sprite); }
  map::ScreenRect FrameRect(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) const override {
    return canvas_.FrameRect(sprite, frame, at);
  }
  void RestoreTileBackground(std::int32_t x, std::int32_t y, Sprite sprite, std::int32_t frame) override {
    canvas_.RestoreTileBackground(x, y, sprite, frame);
  }
  void DrawGroundTile(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) override {
    canvas_.DrawGroundTile(sprite, frame, at);
  }
  std::size_t SceneryCount() const override { return canvas_.SceneryCount(); }
  path::BakedScenery SceneryAt(std::size_t index) const override { return canvas_.SceneryAt(index); }
  void BakeSceneryRect(std::size_t index, const map::ScreenRect& part, std::int32_t x_offset,
                       std::int32_t y_offset) override {
    canvas_.BakeSceneryRect(index, part, x_offset, y_offset);
  }
  void SetLoadingBar(float fraction) override { canvas_.SetLoadingBar(fraction); }

 private:
  ui::SpriteBank& bank_;
  glue::TileCanvas canvas_;
};

// The view with what the World reaches of it. The link and the canvas stay
// after the view is destroyed: the World lets its path tiles go after its
// map view, and they release their sprites through the canvas.
struct LiveView {
  ui::MapView view;
  std::unique_ptr<glue::ViewLink> link;
  std::unique_ptr<PackCanvas> canvas;
  // Building sprites the rebuild queue bakes, one instance per sprite name.
  ui::SpriteBank* bank = nullptr;
  std::vector<std::pair<std::string, ui::SpriteInstance*>> building_sprites;

  void ReleaseBuildingSprites() {
    if (bank != nullptr && bank == ui::GetSpriteBank())
      for (auto& [name, instance] : building_sprites) bank->ReleaseInstance(instance);
    building_sprites.clear();
  }
};

// Never destroyed at exit: a view still alive then would reach the game's
// context, which may already be gone.
LiveView* g_live = nullptr;
LiveView* g_retired = nullptr;

void Retire() {
  delete g_retired;
  g_retired = g_live;
  g_live = nullptr;
}

// The sea's animation; the World's view is the only one drawing it.
ui::WaterAnim& Water() {
  static auto* water = [] {
    auto* anim = new ui::WaterAnim;
    water_anim::Construct(*anim);
    return anim;
  }();
  return *water;
}

LiveView* Live(ui::MapView& view) { return g_live != nullptr && &g_live->view == &view ? g_live : nullptr; }

world::World* CurrentWorld() { return game::GetContext().world; }

object::Manager* Objects() {
  world::World* w = CurrentWorld();
  return w != nullptr ? w->object_manager : nullptr;
}

// The World's grid and path tiles as they come: the World makes them after
// its map view.
void SyncWorldParts() {
  game::Context& ctx = game::GetContext();
  glue::SetWorldParts({ctx.map_grid, ctx.path_tiles, &Water()});
}

// ---- objects ----

object::Base* AsObject(ui::MapObject* o) { return static_cast<object::Base*>(o); }
const object::Base* AsObject(const ui::MapObject* o) { return static_cast<const object::Base*>(o); }

const std::vector<object::Base*>* ListOf(int list) {
  const object::Manager* m = Objects();
  if (m == nullptr) return nullptr;
  switch (list) {
    case world::kBuildingList: return &m->active_buildings;
    case world::kOtherList: return &m->active_others;
    case world::kGuestList: return &m->active_guests;
    default: return nullptr;
  }
}

// The list as the view's opaque handles, reused from frame to frame.
std::vector<ui::MapObject*>& Handles(int list) {
  static std::vector<ui::MapObject*> handles;
  handles.clear();
  if (const std::vector<object::Base*>* objects = ListOf(list))
    for (object::Base* o : *objects) handles.push_back(o);
  return handles;
}

// The instance an object is drawn with: its own sprite, or a staff member's
// or performer's look.
ui::SpriteInstance* SpriteOf(const object::Base& o) {
  if (o.sprite != nullptr) return BankInstanceOf(o.sprite.get());
  if (const auto* staff = dynamic_cast<const object::Staff*>(&o)) return BankInstanceOf(staff->look.get());
  if (const auto* performer = dynamic_cast<const object::Performer*>(&o)) return BankInstanceOf(performer->Look());
  return nullptr;
}

ui::SpriteInstance* BuildingSprite(LiveView& live, const char* name) {
  ui::SpriteBank* bank = ui::GetSpriteBank();
  if (bank == nullptr || name == nullptr || *name == '\0') return nullptr;
  if (live.bank != bank) {
    live.building_sprites.clear();  // instances of a bank that is gone
    live.bank = bank;
  }
  for (const auto& [key, instance] : live.building_sprites)
    if (key == name) return instance;
  ui::SpriteInstance* instance = BankHas(*bank, name) ? bank->CreateInstance(name) : nullptr;
  if (instance != nullptr) live.building_sprites.emplace_back(name, instance);
  return instance;
}

bool BuildingBake(std::int32_t index, ui::BuildingBake* out) {
  const std::vector<object::Base*>* buildings = ListOf(world::kBuildingList);
  ui::MapView* view = game::GetContext().map_view;
  LiveView* live = view != nullptr ? Live(*view) : nullptr;
  if (buildings == nullptr || live == nullptr || index < 0 || static_cast<std::size_t>(index) >= buildings->size())
    return false;
  const auto* b = dynamic_cast<const object::Building*>((*buildings)[static_cast<std::size_t>(index)]);
  if (b == nullptr || b->def == nullptr) return false;
  out->sprite = BuildingSprite(*live, b->def->sprite.c_str());
  if (out->sprite == nullptr) return false;
  // The instance is shared by every building of the sprite: it is turned to
  // this one, as the building's own bake turns it, and the footprint swaps
  // its sides for odd turns.
  const ui::Sprite* sprite = out->sprite->sprite;
  const std::int32_t first = sprite != nullptr && !sprite->anims.empty() ? sprite->anims[0].directions : 0;
  out->sprite->dir = first > 0 ? ((b->rotation % first) + first) % first : 0;
  for (int i = 0; i < 3; ++i) out->position[i] = b->position[i];
  const bool odd = (b->rotation & 1) != 0;
  out->width = odd ? b->def->height : b->def->width;
  out->length = odd ? b->def->width : b->def->height;
  const world::World* w = CurrentWorld();
  const auto id = static_cast<std::int32_t>(b->id);
  out->job_pending = w != nullptr && w->construction != nullptr &&
                     (construction::runtime::IsBuilding(w->construction, id) ||
                      construction::runtime::IsDemolishing(w->construction, id));
  return out->sprite != nullptr;
}

// The n-th scenery item whose definition burns it into the background.
object::Scenery* BurntScenery(std::int32_t number) {
  const std::vector<object::Base*>* others = ListOf(world::kOtherList);
  if (others == nullptr) return nullptr;
  std::int32_t seen = 0;
  for (object::Base* o : *others) {
    auto* item = o != nullptr && o->type == object::kScenery ? dynamic_cast<object::Scenery*>(o) : nullptr;
    if (item == nullptr || item->definition == nullptr || !item->definition->burn) continue;
    if (seen++ == number) return item;
  }
  return nullptr;
}

ui::MapViewServices Services() {
  ui::MapViewServices s = glue::WorldServices({});
  s.headless = [] { return platform::CurrentHostConfig().headless; };
  s.has_world = [] { return CurrentWorld() != nullptr; };
  s.game_time = [] { return CurrentWorld() != nullptr ? CurrentWorld()->game_time : 0.0f; };
  // The World keeps no second start-up flag.
  s.startup_flags = [](bool* second) {
    if (second != nullptr) *second = false;
    return CurrentWorld() != nullptr && CurrentWorld()->startup;
  };
  s.set_watchdog = [](std::int32_t limit) -> std::int32_t {
    return g_exchangeWatchdogLimit != nullptr ? g_exchangeWatchdogLimit(limit) : 0;
  };
  s.loading_bar = LoadingBar;
  s.object_type = [](const ui::MapObject* o) -> std::int32_t { return AsObject(o)->type; };
  s.object_shown = [](const ui::MapObject* o) { return AsObject(o)->visible != 0; };
  s.object_sprite = [](const ui::MapObject* o) { return SpriteOf(*AsObject(o)); };
  s.object_position = [](const ui::MapObject* o, float* out) { AsObject(o)->GetPosition(out); };
  s.draw_object = [](ui::MapObject* o) { AsObject(o)->Draw(); };
  s.draw_overlay = [](ui::MapObject* o) { AsObject(o)->DrawOverlay(); };
  s.object_has_overlay = [](const ui::MapObject* o) { return AsObject(o)->HasOverlay(); };
  s.warm_object = [](const ui::MapObject* o) { object::PrefetchGuestDraw(*AsObject(o)); };
  s.building_count = []() -> std::int32_t {
    const std::vector<object::Base*>* buildings = ListOf(world::kBuildingList);
    return buildings != nullptr ? static_cast<std::int32_t>(buildings->size()) : 0;
  };
  s.building_bake = BuildingBake;
  s.set_listener = [](const float* position) {
    if (audio::Sound* sound = game::GetContext().sound) sound->SetListenerPosition(position);
  };
  s.burnt_scenery = [](std::int32_t number, ui::BurntScenery* out) {
    const object::Scenery* item = BurntScenery(number);
    if (item == nullptr) return false;
    out->id = item->id;
    out->rect = {item->screen_rect[0], item->screen_rect[1], item->screen_rect[2], item->screen_rect[3]};
    return true;
  };
  s.remove_scenery = [](std::uint32_t id) {
    for (std::int32_t n = 0; object::Scenery* item = BurntScenery(n); ++n) {
      if (item->id != id) continue;
      item->RequestRemoval();
      return;
    }
  };
  return s;
}

// ---- the World's links ----

ui::MapView* CreateView(const char* path) {
  game::Context& ctx = game::GetContext();
  if (g_live != nullptr) {
    g_live->ReleaseBuildingSprites();
    g_live->view.Destruct();
  }
  Retire();
  ui::SetMapPackDirectory(map::PackDirectory());
  ui::SetMapViewServices(Services());
  SyncWorldParts();
  g_live = new LiveView;
  g_live->view.Construct(nullptr, ctx.renderer, path);
  return &g_live->view;
}

void DestroyView(ui::MapView* view) {
  if (view == nullptr || Live(*view) == nullptr) return;
  g_live->ReleaseBuildingSprites();
  g_live->view.Destruct();
  Retire();
  // The World's grid went before its view, and its path tiles go after.
  glue::SetWorldParts({nullptr, nullptr, &Water()});
}

void DrawObjects(ui::MapView& view, int list) {
  std::vector<ui::MapObject*>& objects = Handles(list);
  view.DrawObjects(objects.data(), static_cast<std::int32_t>(objects.size()), 0);
}

// After the scene was presented the overlays go onto the back buffer.
void DrawOverlays(ui::MapView& view, int list) {
  ui::Renderer* r = view.renderer;
  if (r == nullptr) return;
  std::vector<ui::MapObject*>& objects = Handles(list);
  ui::renderer::SetActiveSurface(*r, 0);
  r->draw_to_surface = 1;
  r->overlay_pass = 1;
  view.RenderVisibleObjects(objects.data(), static_cast<std::int32_t>(objects.size()));
  r->overlay_pass = 0;
  r->draw_to_surface = 0;
}

// The World names a map-pixel rectangle; the view queues the blocks that
// cover it.
void QueueRebuild(ui::MapView& view, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (view.block_size <= 0 || width <= 0 || height <= 0) return;
  const std::int64_t size = view.block_size;
  const auto floor_div = [size](std::int64_t v) { return v >= 0 ? v / size : -((-v + size - 1) / size); };
  const std::int64_t c0 = floor_div(x), r0 = floor_div(y);
  const std::int64_t c1 = floor_div(std::int64_t{x} + width - 1) + 1, r1 = floor_div(std::int64_t{y} + height - 1) + 1;
  const auto fit = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -65536, 65536)); };
  view.QueueBlockRebuild(fit(c0), fit(r0), fit(c1 - c0), fit(r1 - r0));
}

void FillHostLinks(world::HostLinks& h) {
  h.create_map_view = CreateView;
  h.destroy_map_view = DestroyView;
  h.load_water_anim = [](ui::MapView& view, const char* path) { return view.LoadWaterAnim(path); };
  h.set_sea_effects = [](bool on) { water_anim::SetEnabled(Water(), on ? 1 : 0); };
  h.build_temp_map = [](ui::MapView& view, float share) { view.BuildTempMap(32, 32, 128, share); };
  h.set_depth_offsets = [](ui::MapView& view, int plane, int slant) {
    view.SetDepthPlaneOffset(plane);
    view.SetDepthSlantOffset(slant);
  };
  h.view_link = [](ui::MapView& view) -> map::MapViewLink* {
    LiveView* live = Live(view);
    if (live == nullptr) return nullptr;
    if (live->link == nullptr) live->link = std::make_unique<glue::ViewLink>(view);
    return live->link.get();
  };
  // Asked once the grid exists; the tiles need the bank's sprites.
  h.path_tile_canvas = [](ui::MapView& view) -> path::PathTileCanvas* {
    LiveView* live = Live(view);
    ui::SpriteBank* bank = ui::GetSpriteBank();
    if (live == nullptr || bank == nullptr) return nullptr;
    SyncWorldParts();
    if (live->canvas == nullptr) live->canvas = std::make_unique<PackCanvas>(view, *bank);
    return live->canvas.get();
  };
  h.camera_position = [](ui::MapView& view, std::int32_t out[2]) {
    out[0] = view.camera_x;
    out[1] = view.camera_y;
  };
  h.set_camera_position = [](ui::MapView& view, std::int32_t x, std::int32_t y) {
    SyncWorldParts();
    view.SetCameraPos(x, y);
  };
  h.lock_camera = [](ui::MapView& view, bool locked) {
    if (locked) {
      view.LockCamera();
    } else {
      view.UnlockCamera();
    }
  };
  h.update_camera = [](ui::MapView& view) {
    SyncWorldParts();
    view.UpdateCamera();
  };
  h.reset_viewport = [](ui::MapView& view) { view.ResetViewport(); };
  h.add_camera_velocity = [](ui::MapView& view, float dx, float dy) { view.AddCameraVelocity(dx, dy); };
  h.view_rect = [](ui::MapView& view, std::int32_t out[4]) {
    out[0] = view.viewport_x;
    out[1] = view.viewport_y;
    out[2] = static_cast<std::int32_t>(std::int64_t{view.viewport_x} + view.viewport_width);
    out[3] = static_cast<std::int32_t>(std::int64_t{view.viewport_y} + view.viewport_height);
  };
  h.draw_sea = [](ui::MapView& view) {
    SyncWorldParts();
    view.DrawSea();
  };
  h.draw_objects = DrawObjects;
  h.darken_by_depth = [](ui::MapView& view) { view.DarkenByDepth(); };
  h.draw_overlays = DrawOverlays;
  h.queue_block_rebuild = QueueRebuild;
}

// Centred on the point, at rest.
void CentreCamera(const float position[3]) {
  ui::MapView* view = game::GetContext().map_view;
  if (view == nullptr) return;
  view->ScrollToWorldPoint(position[0], position[1], 0.0, 0.0f);
  view->StopCamera();
}

// What the objects ask of the view for drawing their panels and for the
// cursor's hit tests.
void FillObjectServices() {
  object::ObjectServices o = object::Services();
  o.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
    out[0] = out[1] = 0;
    if (const ui::MapView* view = game::GetContext().map_view) view->WorldToScreen(xyz, out);
  };
  o.world_to_screen_x = [](const float xyz[3]) -> std::int32_t {
    const ui::MapView* view = game::GetContext().map_view;
    return view != nullptr ? view->WorldToScreenX(xyz) : 0;
  };
  o.object_in_view = [](const object::Base& object) {
    const ui::MapView* view = game::GetContext().map_view;
    return view != nullptr && view->ClipObjectRect(&object);
  };
  o.cursor_position = [](std::int32_t out[2]) {
    const ui::Input* input = game::GetContext().input;
    out[0] = input != nullptr ? input->mouse_x : 0;
    out[1] = input != nullptr ? input->mouse_y : 0;
  };
  o.zoom_scale = [] {
    const ui::Renderer* r = game::GetContext().renderer;
    return r != nullptr && r->zoom_scale > 0.0f ? r->zoom_scale : 1.0f;
  };
  o.centre_camera = CentreCamera;
  object::SetObjectServices(o);
  object::StaffServices staff = object::GetStaffServices();
  staff.centre_camera = CentreCamera;
  object::SetStaffServices(staff);
}

}  // namespace

void InstallMapViewLinks() {
  world::HostLinks links = world::GetHostLinks();
  FillHostLinks(links);
  world::SetHostLinks(links);
  ui::SetMapViewServices(Services());
  FillObjectServices();
}

}  // namespace vux::host
