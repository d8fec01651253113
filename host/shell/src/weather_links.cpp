// The weather's and the events manager's reach into the layers above the
// World: guests, buildings, scenery and other objects of the current World's
// manager, the map grid, the map view, the sound, the beer definitions and
// the GUI's message box.
#include <vector>

#include "audio/sound.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/weather_steps.h"
#include "live_objects.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "render/map_view.h"
#include "world/events.h"
#include "world/map.h"
#include "world/weather.h"
#include "world/world.h"

namespace vux::host {
namespace {

using live_objects::BuildingOf;
using live_objects::ObjectOf;

// Null when the id leads to no object or to one of another type. The cheap type tag is tested
// first, so the dynamic_cast runs only for guests.
object::Guest* GuestOf(std::int32_t id) {
  object::Base* o = ObjectOf(id);
  return o != nullptr && o->type == object::kGuest ? dynamic_cast<object::Guest*>(o) : nullptr;
}

// The same two-stage test as in GuestOf, for scenery.
object::Scenery* SceneryOf(std::int32_t id) {
  object::Base* o = ObjectOf(id);
  return o != nullptr && o->type == object::kScenery ? dynamic_cast<object::Scenery*>(o) : nullptr;
}

// The Game keeps ownership of the manager, so callers fetch the pointer anew each time instead of
// storing it.
ui::GuiManager* Gui() {
  game::Game* game = game::GetContext().game;
  return game != nullptr ? game->gui_manager.get() : nullptr;
}

// The World's own grid goes first; the context's grid serves when there is no World or it has no
// grid yet. The result can still be null, and FillGridEntries tests for that.
map::Grid* Grid() {
  world::World* w = game::GetContext().world;
  return w && w->map_grid ? w->map_grid : game::GetContext().map_grid;
}

tables::BeerDef* Beer(std::int32_t beer) { return live_objects::CatalogAt(&tables::WorldParams::beers, beer); }

audio::Sound* Sound() { return game::GetContext().sound; }

// The modifiers an entry brings are the weather's current ones by the time
// it reaches the guests; the guest adds what its services report.
const float* CurrentModifiers() {
  weather::Weather* w = game::GetContext().weather;
  return w ? weather::runtime::GetCurrentModifiers(w) : nullptr;
}

void FillGuestEntries(weather::Links& l) {
  // The modifiers passed in are ignored: the guest fetches the current ones through
  // weather_desire_modifiers, set below.
  l.apply_guest_modifiers = [](std::int32_t id, const float*) {
    object::GuestApplyWeatherModifiers(GuestOf(id));
  };
  // Answers for an object of any type, not only guests, and gives 0 when the id finds nothing.
  l.guest_state = [](std::int32_t id) -> std::uint32_t {
    const object::Base* o = ObjectOf(id);
    return o ? o->state : 0;
  };
  l.set_guest_action_state = [](std::int32_t id, std::int32_t state) {
    if (object::Guest* g = GuestOf(id)) g->action_state = state;
  };
  // Goes into the guests' own service table, stored at once and apart from `l`. Starting from the
  // present table keeps entries such as the dialog ones that FillObjectDialogLinks sets.
  object::GuestServices s = object::GetGuestServices();
  s.weather_desire_modifiers = CurrentModifiers;
  object::SetGuestServices(s);
}

void FillSceneryEntries(weather::Links& l) {
  // Scenery counts as repairable only if its definition allows repair and its state is not 4; a
  // missing definition means no.
  l.scenery_repairable = [](std::int32_t id) {
    const object::Scenery* s = SceneryOf(id);
    return s != nullptr && s->definition != nullptr && s->definition->repair && s->state != 4;
  };
  l.scenery_vandalise = [](std::int32_t id) {
    if (object::Scenery* s = SceneryOf(id)) s->Vandalise();
  };
}

void FillObjectEntries(weather::Links& l) {
  // Returns false and leaves `out` untouched when the building is gone or already waiting for
  // death.
  l.building_position = [](std::int32_t id, float out[3]) {
    const object::Building* b = BuildingOf(id);
    if (b == nullptr || b->waiting_for_death) return false;
    for (int i = 0; i < 3; ++i) out[i] = b->position[i];
    return true;
  };
  // The returned text belongs to the definition's key string and is not a copy, so it must not
  // outlive the definition. Null means no building or no definition.
  l.building_key = [](std::int32_t id) -> const char* {
    const object::Building* b = BuildingOf(id);
    return b && b->def ? b->def->key.c_str() : nullptr;
  };
  // Needs only a definition, for the size; unlike building_position it does not ask whether the
  // building is waiting for death. Both outputs stay untouched on false.
  l.building_footprint = [](std::int32_t id, std::uint32_t tile[2], std::int32_t size[2]) {
    const object::Building* b = BuildingOf(id);
    if (b == nullptr || b->def == nullptr) return false;
    // GetTilePosition fills signed ints while the links speak unsigned tiles, hence the detour
    // through a local array.
    int at[2] = {0, 0};
    b->GetTilePosition(at);
    tile[0] = static_cast<std::uint32_t>(at[0]);
    tile[1] = static_cast<std::uint32_t>(at[1]);
    size[0] = b->def->width;
    size[1] = b->def->height;
    return true;
  };
  // Appends to `out` without clearing it, so a caller can gather several areas in one list. It
  // hands out ids rather than pointers, which later calls look up again and may find gone.
  l.objects_near_tile = [](std::uint32_t column, std::uint32_t row, int radius, std::vector<std::int32_t>& out) {
    world::World* w = game::GetContext().world;
    if (w == nullptr || w->object_manager == nullptr) return;
    for (const object::Base* o : object::object_manager::GetObjectsNearTile(
             w->object_manager, static_cast<int>(column), static_cast<int>(row), radius)) {
      if (o != nullptr) out.push_back(static_cast<std::int32_t>(o->id));
    }
  };
  l.object_tile = [](std::int32_t id, std::uint32_t out[2]) {
    const object::Base* o = ObjectOf(id);
    if (o == nullptr) return false;
    int at[2] = {0, 0};
    o->GetTilePosition(at);
    out[0] = static_cast<std::uint32_t>(at[0]);
    out[1] = static_cast<std::uint32_t>(at[1]);
    return true;
  };
}

void FillGridEntries(weather::Links& l) {
  // With no grid the answer is a default-made Tile, not an error, so the caller cannot tell the
  // two apart.
  l.world_point_to_tile = [](float x, float y, std::uint32_t out[2]) {
    const map::Tile t = Grid() ? Grid()->WorldPointToTile(x, y) : map::Tile{};
    out[0] = t.column;
    out[1] = t.row;
  };
  // With no grid the tile is its own neighbour, so a walk from tile to tile stays where it is.
  l.neighbour = [](const std::uint32_t tile[2], int direction, std::uint32_t out[2]) {
    const map::Tile t = Grid() ? Grid()->GetNeighbour(tile[0], tile[1], direction) : map::Tile{tile[0], tile[1]};
    out[0] = t.column;
    out[1] = t.row;
  };
}

void FillSoundEntries(weather::Links& l) {
  // -1 is the answer whenever there is no sound, here as well as in play and play_scaled.
  l.find_channel = [](const char* name) { return Sound() ? Sound()->FindChannel(name) : -1; };
  l.start_channel = [](std::int32_t channel) {
    if (Sound()) Sound()->StartChannel(channel);
  };
  // Only the low eight bits of flags get through: 257 would arrive as 1.
  l.play = [](const char* name, int flags, float fade_in) {
    return Sound() ? Sound()->Play(name, static_cast<unsigned char>(flags), fade_in) : -1;
  };
  l.play_scaled = [](const char* name, float volume, int flags, float fade_in) {
    return Sound() ? Sound()->PlayScaled(name, volume, static_cast<unsigned char>(flags), fade_in) : -1;
  };
  l.set_channel_volume = [](std::int32_t channel, float volume) {
    if (Sound()) Sound()->SetChannelVolume(channel, volume);
  };
  l.fade_channel_out = [](std::int32_t channel, float seconds) {
    if (Sound()) Sound()->FadeChannelOut(channel, seconds);
  };
}

void FillViewEntries(weather::Links& l) {
  // Reports 0 by 0 without a map view, so a caller must not divide by the size unchecked.
  l.view_size = [](std::int32_t out[2]) {
    const ui::MapView* v = game::GetContext().map_view;
    out[0] = v ? static_cast<std::int32_t>(v->viewport_width) : 0;
    out[1] = v ? static_cast<std::int32_t>(v->viewport_height) : 0;
  };
  l.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
    // Zeroed first because nothing else writes `out` when there is no map view.
    out[0] = out[1] = 0;
    if (const ui::MapView* v = game::GetContext().map_view) v->WorldToScreen(xyz, out);
  };
  // Writes the viewport fields directly and returns false if there is no view to resize.
  l.set_view_size = [](std::int32_t width, std::int32_t height) {
    ui::MapView* v = game::GetContext().map_view;
    if (v == nullptr) return false;
    v->viewport_width = static_cast<std::uint32_t>(width);
    v->viewport_height = static_cast<std::uint32_t>(height);
    return true;
  };
}

// Starts from the event manager's present links so that entries not replaced here are kept. The
// table is only returned; LinkWeatherServices installs it.
disaster::Links EventLinks() {
  disaster::Links l = disaster::GetLinks();
  // -1 stands for no such building.
  l.building_beer = [](std::int32_t id) {
    const object::Building* b = BuildingOf(id);
    return b ? b->beer : -1;
  };
  l.set_beer_type = [](std::int32_t id, std::int32_t beer) {
    if (object::Building* b = BuildingOf(id)) object::building_api::SetBeerType(b, beer);
  };
  l.set_beer_strength = [](std::int32_t id, float strength) {
    if (object::Building* b = BuildingOf(id)) object::building_api::SetBeerStrength(b, strength);
  };
  // Changes the beer's shared definition, so the effect is not limited to one building.
  l.set_beer_available = [](std::int32_t beer, bool available) {
    if (tables::BeerDef* d = Beer(beer)) d->available = available;
  };
  // Like building_key, this returns text owned by the definition, or null if the beer is not
  // found.
  l.beer_key = [](std::int32_t beer) -> const char* {
    const tables::BeerDef* d = Beer(beer);
    return d ? d->key.c_str() : nullptr;
  };
  l.show_message_box = [](const char* dialog, const char* text_key) {
    if (ui::GuiManager* gui = Gui()) gui->ShowMessageBox(dialog, text_key, nullptr, true);
  };
  l.beer_count = live_objects::BeerCount;
  return l;
}

}  // namespace

// Works on a copy of the weather's links and stores it once, after all the fill functions have
// run, so the weather never holds a half-filled table. A new fill function has to be called before
// SetLinks, or its entries are lost with the copy.
void LinkWeatherServices() {
  weather::Links l = weather::GetLinks();
  FillGuestEntries(l);
  FillSceneryEntries(l);
  l.building_lightning_damage = [](std::int32_t id) {
    if (object::Building* b = BuildingOf(id)) object::BuildingApplyLightningDamage(b);
  };
  FillObjectEntries(l);
  FillGridEntries(l);
  FillSoundEntries(l);
  FillViewEntries(l);
  weather::SetLinks(l);
  disaster::SetLinks(EventLinks());
}

}  // namespace vux::host
