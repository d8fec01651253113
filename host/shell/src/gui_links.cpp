// What the GUI's actions, modes, controls, thumbnails, drop-down lists, ticker
// and music player reach of the running game: filled into the GUI's link
// records once, read through the game context at each call, so every link
// answers "nothing" while its object does not exist. The save panel is not
// part of the game yet: its links stay empty.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "audio/playlist.h"
#include "audio/sound.h"
#include "base/ascii.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/drop_down.h"
#include "gui/gui_content.h"
#include "gui/image_list.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui/music_player.h"
#include "gui/ticker_list.h"
#include "host/command_loop.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/resolutions.h"
#include "host/save_panel.h"
#include "host/settings_store.h"
#include "live_objects.h"
#include "live_services.h"
#include "world_gui_links.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "objects/staff.h"
#include "platform/input.h"
#include "platform/services.h"
#include "render/cursor.h"
#include "render/map_math.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/path_tiles.h"
#include "world/weather.h"
#include "world/world.h"

namespace vux::game {
namespace {

// The manager is looked up again at each call instead of being kept, so a link installed once
// follows a game that is created or destroyed later. Null covers two cases, no game and a game
// without a manager, and callers test the result before using it.
ui::GuiManager* Gui() {
  Game* game = GetContext().game;
  return game != nullptr ? game->gui_manager.get() : nullptr;
}
// Follows the same rule as Gui(): the result is null without a game or before the game holds
// settings, and the pointer must not be kept beyond the call that asked for it.
Settings* CurrentSettings() {
  Game* game = GetContext().game;
  return game != nullptr ? game->settings.get() : nullptr;
}
object::Manager* Objects() { return GetContext().object_manager; }
// Negative ids are turned away before the cast, because -1, which these links use for "no object",
// would become 4294967295 as an unsigned value and be looked up as a real id.
object::Base* ById(std::int32_t id) {
  object::Manager* objects = Objects();
  return objects != nullptr && id >= 0 ? object::object_manager::ObjectById(objects, static_cast<unsigned>(id))
                                       : nullptr;
}
// Gives the catalog entry for a definition index, or null. The links below test for null and turn
// it into their own "nothing" answer, such as -1 for a cost or an empty key.
const tables::BuildingDef* BuildingDef(std::int32_t def) {
  return host::live_objects::CatalogAt(&tables::WorldParams::buildings, def);
}

// The dynamic_cast yields null for a null pointer as well as for an object of another class. An id
// that belongs to a guest therefore reads the same as an id that does not exist, and callers need
// one test for both.
const object::Building* BuildingById(std::int32_t id) { return dynamic_cast<const object::Building*>(ById(id)); }
const object::Scenery* SceneryById(std::int32_t id) { return dynamic_cast<const object::Scenery*>(ById(id)); }
// True while the building is either going up or being torn down. The action links and the mode
// services share this function, so both sides agree on when a building is busy.
bool BuildingHasJob(std::int32_t id) {
  const object::Building* building = BuildingById(id);
  return building != nullptr &&
         (object::building_api::HasBuildJob(building) || object::building_api::HasDemolishJob(building));
}

// ---- The music player ---------------------------------------------------------

audio::SavedPlaylist g_saved;

// Replaces the tracks in g_saved with those of the settings. Without settings it returns before
// the clear, so g_saved keeps what it held. The settings' track field becomes the saved track's
// file; SettingsFromSaved makes the same mapping in reverse.
void SavedFromSettings() {
  const Settings* settings = CurrentSettings();
  if (settings == nullptr) return;
  g_saved.present = settings->has_playlist != 0;
  g_saved.tracks.clear();
  for (const Settings::PlaylistTrack& t : settings->tracks)
    g_saved.tracks.push_back({t.track, t.directory, t.night, t.length_ms});
}

// Copies g_saved back into the settings, but leaves the settings' tracks alone while g_saved is
// marked as not present; otherwise an unfilled list would wipe them. The has_playlist flag is not
// written here.
void SettingsFromSaved() {
  Settings* settings = CurrentSettings();
  if (settings == nullptr || !g_saved.present) return;
  settings->tracks.clear();
  for (const audio::SavedTrack& t : g_saved.tracks)
    settings->tracks.push_back({t.file, t.directory, t.night, t.length_ms});
}

// The record is built on the first call and lives as a function-local static, so the address that
// InstallGuiLinks hands to the GUI manager's host stays valid until the program ends.
const audio::MusicPlayerHost& MusicHost() {
  static const audio::MusicPlayerHost host = [] {
    audio::MusicPlayerHost h;
    h.saved = &g_saved;
    // The tracks must reach the settings before Save runs, or the store would be given the list
    // from before the player's changes.
    h.save_settings = [] {
      SettingsFromSaved();
      if (Settings* settings = CurrentSettings()) settings_store::Save(*settings);
    };
    // The reset comes first and g_saved is reloaded after it. In the other order g_saved would
    // keep the old tracks, and the next save_settings would copy them back into the settings.
    h.reset_saved_playlist = [] {
      if (Settings* settings = CurrentSettings()) settings_store::ResetPlaylist(*settings);
      SavedFromSettings();
    };
    h.set_playlist_mode_flag = [](int flag) {
      if (Settings* settings = CurrentSettings()) settings->playlist_mode = static_cast<std::uint8_t>(flag);
    };
    // g_saved is reloaded from the settings before the folder scan, so changes made to it that
    // save_settings has not yet copied over are lost at this point. A null saved skips the scan,
    // but the reload still happens.
    h.scan = [](audio::Playlist& playlist, audio::SavedPlaylist* saved, bool rescan) {
      SavedFromSettings();
      if (saved != nullptr) platform::ScanMusicFolder(playlist, *saved, rescan);
    };
    return h;
  }();
  return host;
}

void ToggleMusicPanel() {
  if (ui::GuiManager* gui = Gui()) gui->ToggleMusicPanel();
}

// ---- Objects ------------------------------------------------------------------

std::int32_t Adjacent(const std::vector<object::Base*>& list, std::int32_t id, bool forward) {
  if (list.empty()) return -1;
  // The list's size is one past the last valid index and serves here as "not found".
  std::size_t at = list.size();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] != nullptr && static_cast<std::int32_t>(list[i]->id) == id) at = i;
  // An id that is not in the list, such as -1 for no current object, leads to the first entry, so
  // stepping can start without a selection.
  if (at == list.size()) return list.front() != nullptr ? static_cast<std::int32_t>(list.front()->id) : -1;
  // Both directions wrap around. With three entries, forward from index 2 gives 3 % 3 = 0, and
  // backward from index 0 gives (0 + 3 - 1) % 3 = 2. Adding the size before subtracting keeps the
  // unsigned index from dropping below zero.
  const std::size_t next = forward ? (at + 1) % list.size() : (at + list.size() - 1) % list.size();
  return list[next] != nullptr ? static_cast<std::int32_t>(list[next]->id) : -1;
}

// Without an object manager the list is empty, which Adjacent turns into -1 and the loops over it
// simply pass by.
std::vector<object::Base*> ListOf(int type) {
  object::Manager* objects = Objects();
  return objects != nullptr ? object::object_manager::GetListByClass(objects, type) : std::vector<object::Base*>{};
}

// The video options' defaults with the animated sea on; written only when
// the player leaves the options.
void ResetVideoSettings() {
  if (Settings* settings = CurrentSettings()) {
    settings->nudge_scroll = settings->sea_effects = settings->light_effects = 1;
    settings->keyline = 0;
  }
  // This stands outside the settings test, so the running game's sea effects are switched on even
  // when there are no settings to change.
  Services().SetSeaEffects(true);
}

// The map is written relative to the process's working directory. A failure goes to the log and is
// not reported to the caller. The text is passed through "%s" so that a percent sign in it is not
// taken as a format code.
void SaveGridMap() {
  const world::World* world = GetContext().world;
  if (world == nullptr || world->map_grid == nullptr) return;
  std::string error;
  if (!world->map_grid->SaveTileClassMap(".", error)) log::Write("%s", error.c_str());
}

// Starts from a fresh record, unlike FillListSources and FillControlHooks, so a link not assigned
// here has the record's default value. The lambdas capture nothing and look up the game at each
// call, which is why they do not go stale when a world or game is replaced.
void FillActionHost() {
  gui::GuiActionHost h;
  h.far_distance = [] { return GetContext().sound != nullptr ? GetContext().sound->far_distance : 0.0f; };
  h.set_far_distance = [](float distance) {
    if (audio::Sound* sound = GetContext().sound) sound->far_distance = distance;
  };
  h.zoom_level = [] {
    return GetContext().renderer != nullptr ? ui::renderer::GetZoomLevel(*GetContext().renderer) : 0;
  };
  // This records the wish in the context and leaves the renderer alone, so zoom_level, which reads
  // the renderer, does not change through this call itself.
  h.request_zoom = [](int level) { GetContext().requested_zoom = level; };
  h.music_command = [](int code) {
    if (ui::GuiManager* gui = Gui()) gui->Music().Command(code);
  };
  h.toggle_music_panel = ToggleMusicPanel;
  // Sender and receiver are both -2, which cannot be an object's id here since ById refuses
  // negative values. SelectUnderCursor, by contrast, puts the object's own id in both fields.
  // Without a current handler the message is dropped.
  h.post_world_message = [](int type) {
    messages::Message message;
    message.sender = message.receiver = -2;
    message.type = type;
    if (messages::Handler* handler = messages::message_facade::Current())
      messages::message_facade::Post(handler, message);
  };
  h.set_next_state = game_api::SetNextState;
  h.sandbox = [] { return GetContext().game != nullptr && GetContext().game->sandbox_mode; };
  h.set_sandbox = game_api::SetSandboxMode;
  h.reset_scenario_progress = game_api::ResetScenarioProgress;
  h.save_settings = [] {
    if (Settings* settings = CurrentSettings()) settings_store::Save(*settings);
  };
  h.world_exists = [] { return GetContext().world != nullptr; };
  h.clear_guest_selection = [] {
    if (object::Manager* objects = Objects()) object::object_manager::ClearSelectionByClass(objects, object::kGuest);
  };
  h.object_exists = [](std::int32_t id) { return ById(id) != nullptr; };
  h.class_has_objects = [](std::int32_t type) {
    object::Manager* objects = Objects();
    return objects != nullptr && object::object_manager::CountByClass(objects, type) > 0;
  };
  // The home id is looked up before it is returned, so a member whose home no longer exists
  // answers -1 instead of an id that leads nowhere. An object that is not staff gives the same
  // answer.
  h.home_building = [](const object::Base* staff) -> std::int32_t {
    const auto* member = dynamic_cast<const object::Staff*>(staff);
    return member != nullptr && ById(member->home) != nullptr ? member->home : -1;
  };
  h.set_ticker_visible = [](bool visible) {
    if (ui::GuiManager* gui = Gui()) gui->Ticker().SetVisible(visible);
  };
  h.cash = [] {
    const world::World* world = GetContext().world;
    return world != nullptr && world->player != nullptr ? world->player->cash : 0.0f;
  };
  // An unknown definition costs -1, which keeps it apart from a building that costs 0. Callers
  // must test for the negative value before comparing with the cash.
  h.building_cost = [](std::int32_t def) {
    const tables::BuildingDef* d = BuildingDef(def);
    return d != nullptr ? d->build_cost : -1;
  };
  h.building_has_footprint = [](std::int32_t def) {
    const tables::BuildingDef* d = BuildingDef(def);
    return d != nullptr && d->footprint != nullptr;
  };
  // The index is checked against the catalog before the world is asked, so BuildingInScenario
  // receives an index that has an entry.
  h.building_placeable = [](std::int32_t def) {
    const world::World* world = GetContext().world;
    return BuildingDef(def) != nullptr && world != nullptr && world->BuildingInScenario(def);
  };
  h.adjacent_building = [](std::int32_t id, bool forward) { return Adjacent(ListOf(object::kBuilding), id, forward); };
  // The returned pointer leads into the definition's own string, so it is valid only while that
  // definition exists and its text is unchanged. Null means no such building, or one without a
  // definition.
  h.building_menu = [](std::int32_t id) -> const char* {
    const auto* building = dynamic_cast<const object::Building*>(ById(id));
    return building != nullptr && building->def != nullptr ? building->def->menu.c_str() : nullptr;
  };
  // Steps among staff of the member's own type, which has to be read from the object first. An
  // unknown id therefore gives -1, whereas adjacent_building answers an unknown id with the first
  // building.
  h.adjacent_staff = [](std::int32_t id, bool forward) {
    const object::Base* member = ById(id);
    return member != nullptr ? Adjacent(ListOf(member->type), id, forward) : -1;
  };
  h.select_object = [](std::int32_t id) {
    if (object::Base* target = ById(id)) target->OnSelect(1, 1);
  };
  // On false, start and end are left as the caller passed them, so they may be used only after a
  // true result.
  h.staff_shift = [](std::int32_t id, std::int32_t& start, std::int32_t& end) {
    const auto* member = dynamic_cast<const object::Staff*>(ById(id));
    if (member == nullptr) return false;
    start = member->start_time;
    end = member->end_time;
    return true;
  };
  h.staff_wage = [](std::int32_t id) {
    const auto* member = dynamic_cast<const object::Staff*>(ById(id));
    return member != nullptr ? member->wage : 0;
  };
  h.object_type = [](std::int32_t id) {
    const object::Base* o = ById(id);
    return o != nullptr ? static_cast<std::int32_t>(o->type) : -1;
  };
  // Ids are appended and the vector is not cleared first, so a caller can gather several types in
  // one list but must empty it for a fresh answer. objects_named works the same way.
  h.objects_of_type = [](std::int32_t type, std::vector<std::int32_t>& ids) {
    for (const object::Base* o : ListOf(type))
      if (o != nullptr) ids.push_back(static_cast<std::int32_t>(o->id));
  };
  h.objects_named = [](const char* key, std::vector<std::int32_t>& ids) {
    object::Manager* objects = Objects();
    if (objects == nullptr || key == nullptr) return;
    for (const object::Base* o : object::object_manager::FindObjectsByName(objects, key))
      if (o != nullptr) ids.push_back(static_cast<std::int32_t>(o->id));
  };
  // The slot's position is copied into index, handed to SelectStaff by address so that it can be
  // moved on, and stored back afterwards, so the next call for this slot continues from there.
  // Slots run from 0 to 5; the range test comes before the array is read.
  h.select_staff = [](std::int32_t type, std::int32_t slot) -> std::int32_t {
    ui::GuiManager* gui = Gui();
    if (gui == nullptr || slot < 0 || slot >= 6) return -1;
    auto index = static_cast<unsigned>(GetContext().selected_staff[slot]);
    const std::int32_t id = gui->SelectStaff(type, &index);
    GetContext().selected_staff[slot] = static_cast<std::int32_t>(index);
    return id;
  };
  h.object_by_id = ById;
  h.request_quit = ui::host::RequestQuit;
  h.reset_video_settings = ResetVideoSettings;
  h.create_credits = [] {
    if (ui::GuiManager* gui = Gui()) gui->CreateCredits();
  };
  h.destroy_credits = [] {
    if (ui::GuiManager* gui = Gui()) gui->DestroyCredits();
  };
  h.save_grid_map = SaveGridMap;
  // A home key the pack lacks has no room for staff (no end of the game
  // through the strict catalog lookup).
  h.staff_max = [](const char* key) {
    const world::World* world = GetContext().world;
    if (world == nullptr || world->world_params == nullptr || key == nullptr) return 0;
    // Keys are compared without regard to case, and the first matching definition decides.
    for (const tables::BuildingDef& def : world->world_params->buildings)
      if (ascii::EqualsNoCase(def.key, key)) return def.staff_max;
    return 0;
  };
  h.building_staff = [](std::int32_t id) {
    const object::Building* building = BuildingById(id);
    return building != nullptr ? building->male_staff + building->female_staff : 0;
  };
  h.building_has_job = BuildingHasJob;
  // The world is passed out as an untyped pointer, good for telling one world from another. Both
  // outputs are written even when the result is false. Tick and in_world come from one copy of the
  // stats, so they belong together.
  h.command_loop = [](const void*& world, std::uint64_t& tick) {
    const CommandLoopStats stats = GetCommandLoopStats();
    world = CommandLoopWorld();
    tick = stats.tick;
    return stats.in_world;
  };
  gui::SetGuiActionHost(h);
}

// ---- Modes --------------------------------------------------------------------

constexpr int kToiletBehavior = 18;  // the "toilet" building behaviour
constexpr int kSelectMessage = 101;  // the selected object tells its dialog

// Null entries are removed, so callers may use front() and the elements without a test. The
// removal keeps the order, which matters because the first entry is the one that gets picked.
std::vector<object::Base*> UnderCursor(bool unselectable) {
  object::Manager* objects = Objects();
  if (objects == nullptr) return {};
  std::vector<object::Base*> under = unselectable ? object::object_manager::GetObjectsUnderCursorUnselectable(objects)
                                                  : object::object_manager::GetObjectsUnderCursor(objects);
  under.erase(std::remove(under.begin(), under.end(), nullptr), under.end());
  return under;
}

// The cursor tile first, then its eight neighbours (those inside the grid).
std::vector<map::Tile> TileAndNeighbours(const map::Grid& grid, map::Tile tile, bool with_tile) {
  // Neighbours beyond the grid's width or height are left out, so a corner tile yields a shorter
  // list. The given tile itself is added unchecked; SelectUnderCursor tests it against the grid
  // before calling.
  std::vector<map::Tile> tiles;
  if (with_tile) tiles.push_back(tile);
  for (int direction = 0; direction < 8; ++direction) {
    const map::Tile next = grid.GetNeighbour(tile.column, tile.row, direction);
    if (next.column < grid.width && next.row < grid.height) tiles.push_back(next);
  }
  return tiles;
}

// A range test, which relies on the staff types lying next to each other between these two. A new
// staff type placed outside the range would be ignored by the person search.
bool IsStaffType(int type) { return type >= object::kLifeguard && type <= object::kSecurityGuard; }

// One pass of the person search: people of the kind at the select levels on
// the tiles, each tried at the screen point; the first hit is selected.
bool TrySelectPeople(const map::Grid& grid, const std::vector<map::Tile>& tiles, bool guests, bool raised,
                     std::int32_t building, int point[2]) {
  for (const map::Tile& tile : tiles) {
    for (const std::int32_t id : grid.CellAt(tile.column, tile.row).object_ids) {
      object::Base* o = ById(id);
      if (o == nullptr || (guests ? o->type != object::kGuest : !IsStaffType(o->type))) continue;
      // Levels 1 and 2 belong to the raised pass and level 0 to the other. A person at any other
      // level, say 3, fails both tests and cannot be picked through this search.
      const bool level_raised = o->select_level == 1 || o->select_level == 2;
      if (raised ? !level_raised : o->select_level != 0) continue;
      auto* person = dynamic_cast<object::Person*>(o);
      if (person == nullptr) continue;
      // In the unraised pass a person hidden by the building under the cursor is skipped, so the
      // click can go on to the building. Raised people skip this test, and -1 means there is no
      // building to hide anyone.
      if (!raised && building != -1 && !person->IsVisibleAgainstBuilding(building)) continue;
      auto* guest = dynamic_cast<object::Guest*>(person);
      // A guest without a sprite is passed over before the hit test is called. For staff, the same
      // check sits in the hit expression below.
      if (guest != nullptr && guest->sprite == nullptr) continue;
      // Guests have a hit test of their own; other people use the method of their class. Both are
      // given the screen point, not the tile, since the tile list merely narrows down who is
      // tried.
      const bool hit = guest != nullptr ? object::GuestTrySelectAtScreenPoint(*guest, point)
                                        : person->sprite != nullptr && person->TrySelectAtScreenPoint(point);
      if (hit) return true;
    }
  }
  return false;
}

// People near the cursor before anything else, raised selection levels first;
// then the first object under the cursor, which tells its dialog.
bool SelectUnderCursor(int x, int y) {
  // This list is taken before the person search because it serves twice: its first building
  // decides who counts as hidden, and its first object is the fallback when no person is hit.
  const std::vector<object::Base*> under = UnderCursor(false);
  std::int32_t building = -1;
  for (const object::Base* o : under)
    if (o->type == object::kBuilding) {
      building = static_cast<std::int32_t>(o->id);
      break;
    }
  const map::Grid* grid = GetContext().world != nullptr ? GetContext().world->map_grid : nullptr;
  map::Tile tile;
  float world_point[3] = {};
  // The conversion is fetched from the installed mode services, so FillModeServices must have run
  // for people to be selectable. If it is missing, or the pointer lies off the grid, the search is
  // skipped and the list under the cursor decides alone.
  const auto to_tile = gui::GetGuiModeServices().screen_to_tile;
  if (grid != nullptr && to_tile != nullptr && to_tile(x, y, tile, world_point) && tile.column < grid->width &&
      tile.row < grid->height) {
    int point[2] = {x, y};
    const auto around = TileAndNeighbours(*grid, tile, false);
    const auto with_tile = TileAndNeighbours(*grid, tile, true);
    // The chain stops at the first pass that hits, so its order is the priority: raised guests,
    // raised staff, then guests and staff at level 0.
    if (TrySelectPeople(*grid, around, true, true, building, point) ||
        TrySelectPeople(*grid, with_tile, false, true, building, point) ||
        TrySelectPeople(*grid, with_tile, true, false, building, point) ||
        TrySelectPeople(*grid, with_tile, false, false, building, point))
      return true;
  }
  if (under.empty()) return false;
  object::Base* first = under.front();
  first->OnSelect(1, 0);
  messages::Message message;
  // The object is both sender and receiver, so the message carries the id of the thing just
  // selected. A missing handler drops it, yet the result remains true because the selection has
  // been made.
  message.sender = message.receiver = static_cast<std::int32_t>(first->id);
  message.type = kSelectMessage;
  if (messages::Handler* handler = messages::message_facade::Current())
    messages::message_facade::Post(handler, message);
  return true;
}

int SelectGuestsIn(float x0, float y0, float x1, float y1) {
  object::Manager* objects = Objects();
  if (objects == nullptr) return 0;
  // The old guest selection goes first, so dragging over an empty area leaves no guest selected
  // and returns 0. Other classes of object are not cleared.
  object::object_manager::ClearSelectionByClass(objects, object::kGuest);
  // The corners are sorted per axis, so the drag may run in any direction. From (9, 2) to (4, 7)
  // the low corner becomes (4, 2) and the high corner (9, 7).
  const float low[2] = {std::min(x0, x1), std::min(y0, y1)};
  const float high[2] = {std::max(x0, x1), std::max(y0, y1)};
  const std::vector<object::Base*> inside =
      object::object_manager::GetObjectsInRectangle(objects, object::kGuest, low, high);
  for (object::Base* guest : inside)
    if (guest != nullptr) guest->OnSelect(0, 0);
  return static_cast<int>(inside.size());
}

void FillModeServices() {
  gui::GuiModeServices s;
  s.world = [] { return GetContext().world; };
  s.screen_to_tile = [](int x, int y, map::Tile& tile, float point[3]) {
    const ui::MapView* view = GetContext().map_view;
    if (view == nullptr) return false;
    // The map area under the pointer: the screen point at the zoom's scale
    // (half a map pixel a screen pixel closest in, two farthest out),
    // scrolled by the camera.
    const ui::Renderer* renderer = GetContext().renderer;
    std::int32_t screen[2] = {0, 0};
    // Without a renderer, zoom level 1 is assumed instead of failing. The result is a point in map
    // pixels, which the next two calls turn into a world point and then into a tile.
    map_blocks::ViewPointToMap(x, y, renderer != nullptr ? renderer->zoom_level : 1, view->camera_x, view->camera_y,
                               screen);
    view->ScreenToWorldPoint(point, screen);
    // The tile is derived from the same world point that is handed back, so the two outputs agree.
    // It is not compared with the grid's size: true means a view exists, and the caller must check
    // the bounds.
    view->WorldToTile(point, &tile.column, &tile.row);
    return true;
  };
  s.world_to_screen = [](const float point[3], int& x, int& y) {
    const ui::MapView* view = GetContext().map_view;
    if (view == nullptr) return false;
    std::int32_t out[2] = {0, 0};
    view->WorldToScreen(point, out);
    x = out[0];
    y = out[1];
    return true;
  };
  // Without a cursor x and y stay untouched and nothing signals it, so callers must give them a
  // starting value.
  s.cursor_position = [](int& x, int& y) {
    if (const ui::SoftwareCursor* cursor = GetContext().cursor) {
      x = cursor->x;
      y = cursor->y;
    }
  };
  s.key_pressed = [](int code) {
    return GetContext().input != nullptr && ui::InputKeyPressed(*GetContext().input, code);
  };
  s.key_held = [](int code) { return GetContext().input != nullptr && ui::InputKeyHeld(*GetContext().input, code); };
  s.set_cursor_shape = [](int shape) {
    if (ui::SoftwareCursor* cursor = GetContext().cursor) ui::CursorSetShape(cursor, shape);
  };
  s.play_sound = [](const char* name) {
    if (audio::Sound* sound = GetContext().sound; sound != nullptr && name != nullptr) sound->Play(name, 1, 1.0f);
  };
  s.outline_tile = [](std::uint32_t x, std::uint32_t y, bool fits) {
    ui::GuiManager* gui = Gui();
    const ui::Renderer* renderer = GetContext().renderer;
    if (gui == nullptr || renderer == nullptr) return;
    // The components are (0, 255, 0), green, where the building fits and (255, 0, 0), red, where
    // it does not. They go through PackColor because the packed form depends on the renderer.
    gui->DrawTileOutline(x, y, ui::renderer::PackColor(*renderer, fits ? 0 : 255, fits ? 255 : 0, 0));
  };
  s.update_follow_camera = [] {
    if (ui::GuiManager* gui = Gui()) gui->UpdateFollowCamera();
  };
  // The two coordinates are ignored, here and in any_under_cursor: the object manager answers for
  // its own idea of the cursor. Passing another position does not query that position.
  s.first_under_cursor = [](int, int, bool unselectable) -> std::int32_t {
    const std::vector<object::Base*> under = UnderCursor(unselectable);
    return under.empty() ? -1 : static_cast<std::int32_t>(under.front()->id);
  };
  s.any_under_cursor = [](int, int) { return !UnderCursor(false).empty(); };
  s.select_under_cursor = SelectUnderCursor;
  s.drop_all_selections = [] {
    if (object::Manager* objects = Objects()) object::object_manager::NotifyAllObjects(objects);
  };
  s.select_guests_in = SelectGuestsIn;
  s.building_has_job = BuildingHasJob;
  s.building_is_toilet = [](std::int32_t id) {
    const object::Building* building = BuildingById(id);
    return building != nullptr && building->def != nullptr && building->def->behavior == kToiletBehavior;
  };
  // A vandalised item does not count as cleanable even if its definition allows cleaning.
  s.scenery_cleanable = [](std::int32_t id) {
    const object::Scenery* item = SceneryById(id);
    return item != nullptr && item->definition != nullptr && item->definition->clean && item->vandalised == 0;
  };
  // This looks at the definition alone, so an undamaged item also answers true. Items marked for
  // water count as well as those marked for repair.
  s.scenery_repairable = [](std::int32_t id) {
    const object::Scenery* item = SceneryById(id);
    return item != nullptr && item->definition != nullptr && (item->definition->repair || item->definition->water);
  };
  gui::SetGuiModeServices(s);
}

// ---- The build and scenery panels' thumbnails -----------------------------------

const tables::SceneryDef* SceneryDef(int def) {
  return host::live_objects::CatalogAt(&tables::WorldParams::scenery, def);
}
int DefCount(bool buildings) {
  const world::World* world = GetContext().world;
  if (world == nullptr || world->world_params == nullptr) return 0;
  return static_cast<int>(buildings ? world->world_params->buildings.size() : world->world_params->scenery.size());
}
// Checks the world and the catalog index, then calls the given member function. Answer is deduced
// from both query and none, so they must have the same type: false for a query returning bool, 0
// for one returning int.
template <typename Answer>
Answer OfWorld(Answer (world::World::*query)(int) const, int def, Answer none) {
  const world::World* world = GetContext().world;
  return world != nullptr && BuildingDef(def) != nullptr ? (world->*query)(def) : none;
}

// The catalog of the running World; every answer is "none" without one.
void FillImageListSources() {
  gui::ImageListSources s;
  s.building_count = [] { return DefCount(true); };
  // A missing entry has category -1, which differs from category 0. The icon link below answers 0
  // instead, so an icon number alone does not show whether the entry exists.
  s.building_category = [](int i) { return BuildingDef(i) != nullptr ? BuildingDef(i)->category : -1; };
  s.building_key = [](int i) { return BuildingDef(i) != nullptr ? BuildingDef(i)->key : std::string(); };
  s.building_icon = [](int i) { return BuildingDef(i) != nullptr ? BuildingDef(i)->icon : 0; };
  // A missing entry reads as not locked here and as not allowed in the next link. The two are
  // separate questions and neither can be derived from the other.
  s.building_locked = [](int i) { return OfWorld(&world::World::BuildingLockedByTree, i, false); };
  s.building_allowed = [](int i) { return OfWorld(&world::World::BuildingAllowed, i, false); };
  s.count_buildings = [](int i) { return OfWorld(&world::World::CountBuildings, i, 0); };
  s.count_finished_buildings = [](int i) { return OfWorld(&world::World::CountFinishedBuildings, i, 0); };
  s.scenery_count = [] { return DefCount(false); };
  s.scenery_category = [](int i) { return SceneryDef(i) != nullptr ? SceneryDef(i)->category : -1; };
  s.scenery_key = [](int i) { return SceneryDef(i) != nullptr ? SceneryDef(i)->key : std::string(); };
  s.scenery_icon = [](int i) { return SceneryDef(i) != nullptr ? SceneryDef(i)->icon : 0; };
  // Decided by the definition's path_flag, not by its category or key.
  s.scenery_is_grass = [](int i) { return SceneryDef(i) != nullptr && SceneryDef(i)->path_flag != 0; };
  s.path_tileset = [] {
    const world::World* world = GetContext().world;
    return world != nullptr && world->path_tiles != nullptr ? world->path_tiles->GetTilesetNumber() : 0;
  };
  s.gui_mode = [] { return Gui() != nullptr ? Gui()->CurrentMode() : ui::kModeNone; };
  s.set_mode = [](int mode) {
    if (ui::GuiManager* gui = Gui()) gui->SetMode(mode);
  };
  // A context value of 0 may be the stored value or the lack of a manager. gui_mode can tell the
  // latter case, because it then answers kModeNone.
  s.get_context = [](int index) { return Gui() != nullptr ? Gui()->Context(index) : 0; };
  s.set_context = [](int index, int value) {
    if (ui::GuiManager* gui = Gui()) gui->SetContext(index, value);
  };
  gui::SetImageListSources(s);
}

// ---- The drop-down lists ------------------------------------------------------

const tables::BeerDef* BeerDef(int index) { return host::live_objects::CatalogAt(&tables::WorldParams::beers, index); }
const tables::EventDef* EventDef(int index) {
  return host::live_objects::CatalogAt(&tables::WorldParams::events, index);
}
// An object that is not a building and a building without events both give null. The slot links
// then answer "not active" and -1.
object::BuildingEvents* EventsOf(object::Base* building) {
  auto* b = dynamic_cast<object::Building*>(building);
  return b != nullptr ? b->events : nullptr;
}

std::vector<gui::ListRow> ContentRows(int list) {
  std::vector<gui::ListRow> rows;
  // The number is checked before it is cast to the enumeration, so an unknown list produces no
  // rows instead of a lookup with an invalid value.
  if (list < 0 || list >= vux::gui_content::kListCount) return rows;
  for (const gui::gui_content::Row& row : gui::gui_content::Rows(static_cast<vux::gui_content::List>(list)))
    rows.push_back({row.text, row.value});
  return rows;
}

// The resolution entries whose availability flag the renderer has set; their
// keys stay the table's own characters, which the text lookup knows by address.
std::vector<gui::ListRow> OfferedResolutions() {
  std::vector<gui::ListRow> rows;
  const ui::Renderer* renderer = GetContext().renderer;
  if (renderer == nullptr) return rows;
  const auto [entries, count] = ui::ResolutionListEntries();
  for (int i = 0; i < count; ++i) {
    const ui::ResolutionListEntry& entry = entries[i];
    // The mode number is tested against the array's bounds before it is used as an index, and the
    // order of the conditions keeps it so. The row's value is the height, the same measure that
    // current_height reports.
    if (entry.mode >= 0 && entry.mode < static_cast<int>(std::size(renderer->mode_supported)) &&
        renderer->mode_supported[entry.mode] != 0)
      rows.push_back({entry.key, entry.height});
  }
  return rows;
}

std::string FixedTextString(const tables::FixedText& text) {
  // The field is a fixed array that may be filled to its last character without a terminator.
  // strnlen stops at the array's size, so a full array of 8 yields 8 characters, while one with a
  // zero at index 3 yields 3.
  return std::string(text.data(), strnlen(text.data(), text.size()));
}

// The GUI content's lists, the resolutions, the campaign's scenarios and the
// running World's beers and shows; the provider building's beer and show
// slots; the GUI manager's context values and resolution request.
void FillListSources() {
  // Starts from the sources already installed, so entries set elsewhere and not assigned here
  // survive.
  gui::ListSources s = gui::GetListSources();
  s.content_rows = ContentRows;
  s.resolutions = OfferedResolutions;
  s.current_height = [] { return GetContext().renderer != nullptr ? GetContext().renderer->height : 0; };
  // A width of 0 means the height has no extended resolution; callers must not request it as a
  // size.
  s.extended_resolution_width = [](int height) {
    int width = 0;
    return ui::FindExtendedResolution(height, &width) ? width : 0;
  };
  s.scenario_count = game_api::ScenarioCount;
  s.scenario_name = [](int index) { return std::u16string(game_api::Scenario(index)); };
  s.beer_count = host::live_objects::BeerCount;
  s.beer_available = [](int index) { return BeerDef(index) != nullptr && BeerDef(index)->available; };
  s.beer_name_key = [](int index, bool cocktail) {
    const tables::BeerDef* beer = BeerDef(index);
    return beer == nullptr ? std::string() : FixedTextString(cocktail ? beer->cocktail : beer->brand);
  };
  s.beer_key = [](int index) { return BeerDef(index) != nullptr ? BeerDef(index)->key : std::string(); };
  s.current_beer = [](object::Base* building) {
    const auto* b = dynamic_cast<const object::Building*>(building);
    return b != nullptr ? b->beer : -1;
  };
  s.event_enabled = [](int index) { return EventDef(index) != nullptr && EventDef(index)->available; };
  s.event_key = [](int index) { return EventDef(index) != nullptr ? EventDef(index)->key : std::string(); };
  s.event_slot_active = [](object::Base* building, int slot) {
    const object::BuildingEvents* events = EventsOf(building);
    return events != nullptr && events->IsSlotActive(slot);
  };
  s.slot_event = [](object::Base* building, int slot) {
    const object::BuildingEvents* events = EventsOf(building);
    return events != nullptr ? events->GetSlotEventId(slot) : -1;
  };
  s.get_context = [](int index) { return Gui() != nullptr ? Gui()->Context(index) : 0; };
  s.set_context = [](int index, int value) {
    if (ui::GuiManager* gui = Gui()) gui->SetContext(index, value);
  };
  s.request_resolution = [](int width, int height) {
    if (ui::GuiManager* gui = Gui()) gui->RequestResolution(width, height);
  };
  gui::SetListSources(s);
}

// ---- Controls -----------------------------------------------------------------

// What buttons, check boxes, radio groups and sliders read and change of the
// game: its clock (a press fires 0.05 s after it), its input, the game
// variables, the volumes and the weather's colour override. The action rows
// are the GUI's own (InstallGuiActions) and are kept.
void FillControlHooks() {
  // Fetching the installed hooks first is what keeps the action rows. Filling a fresh record and
  // installing it would drop them.
  gui::ControlHooks h = gui::GetControlHooks();
  h.now = [] { return GetContext().game != nullptr ? GetContext().game->clock.seconds : 0.0f; };
  h.pointer_dy = [] { return GetContext().input != nullptr ? GetContext().input->motion_y : 0; };
  h.key_held = [](int code) { return GetContext().input != nullptr && ui::InputKeyHeld(*GetContext().input, code); };
  h.get_game_variable = game_api::GetVariable;
  h.submit_command = [](const command::Command& command) { SubmitCommand(command); };
  // The value must point to an int, since the untyped pointer is cast without a check. The address
  // of a float holding 1.0 would be read as the integer with the same bits, not as 1.
  h.set_game_variable = [](const char* name, const void* value) {
    game_api::SetVariable(name, static_cast<const int*>(value));
  };
  // Any channel other than red and green is read as blue, while the setter below ignores a channel
  // it does not know. Without weather the answer is 0.
  h.get_weather_override = [](int channel) {
    weather::Weather* w = GetContext().weather;
    if (w == nullptr) return 0.0f;
    if (channel == gui::kWeatherRed) return weather::runtime::GetOverrideRed(w);
    return channel == gui::kWeatherGreen ? weather::runtime::GetOverrideGreen(w) : weather::runtime::GetOverrideBlue(w);
  };
  h.set_weather_override = [](int channel, float value) {
    weather::Weather* w = GetContext().weather;
    if (w == nullptr) return;
    if (channel == gui::kWeatherRed) weather::runtime::SetOverrideRed(w, value);
    if (channel == gui::kWeatherGreen) weather::runtime::SetOverrideGreen(w, value);
    if (channel == gui::kWeatherBlue) weather::runtime::SetOverrideBlue(w, value);
  };
  h.get_music_volume = [] { return GetContext().sound != nullptr ? GetContext().sound->music_volume : 0.0f; };
  // Settings and sound are updated independently, so the choice is recorded even without a sound
  // object. The getter reads the sound object, so it then still answers 0. Nothing is stored to
  // disk here; that is left to save_settings. The effects volume follows the same pattern.
  h.set_music_volume = [](float value) {
    if (Settings* settings = CurrentSettings()) settings->music_volume = value;
    if (audio::Sound* sound = GetContext().sound) sound->SetMusicVolume(value);
  };
  h.get_effects_volume = [] { return GetContext().sound != nullptr ? GetContext().sound->GetEffectsVolume() : 0.0f; };
  h.set_effects_volume = [](float value) {
    if (Settings* settings = CurrentSettings()) settings->effects_volume = value;
    if (audio::Sound* sound = GetContext().sound) sound->SetEffectsVolume(value);
  };
  // The stored mode is an unsigned byte, so -1 cannot be a real mode and stands for missing
  // settings.
  h.get_playlist_mode = [] {
    const Settings* settings = CurrentSettings();
    return settings != nullptr ? static_cast<int>(settings->playlist_mode) : -1;
  };
  gui::SetControlHooks(h);
}

}  // namespace

// Takes the same route as the music_command link, so a command from the game's services and one
// from a GUI action reach the same player. Without a manager it does nothing.
void LiveGameServices::MusicCommand(int command) {
  if (ui::GuiManager* gui = Gui()) gui->Music().Command(command);
}

// Fills and installs the link records in one go. It needs neither a world nor a game to exist yet,
// because the links set up in this function's helpers look both up when they are called.
void InstallGuiLinks() {
  // The host record is read, changed and written back, so the fields not named here keep their
  // values.
  ui::GuiManagerHost host = ui::GetGuiManagerHost();
  host.whole_hour = GameTimeWholeHour;
  host.quarter_minutes = GameTimeQuarterMinutes;
  host.music = &MusicHost();
  ui::SetGuiManagerHost(host);
  FillActionHost();
  ui::save_panel::InstallLinks();
  FillModeServices();
  FillControlHooks();
  FillImageListSources();
  FillListSources();
  InstallWorldGuiLinks();
}

}  // namespace vux::game
