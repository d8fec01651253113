#pragma once
// What the World needs of the layers above it, as two records of function
// pointers (the World never names a class of theirs):
//  - ObjectLinks, filled by the object model: the object manager, its lists,
//    creation by type with each class's set-up, deletion, and the fields the
//    World reads of buildings, guests and scenery. Each object class fills its
//    own entries; until it does the stand-ins' answers hold.
//  - HostLinks, filled by the game: the shell's clock, options, input and
//    commands, the renderer and map view, the GUI, audio, the world-script
//    host, the services of later issues (weather, events, repair, cleaning,
//    construction, scripted sound) and the save readers.
// Every missing entry is skipped; a missing answer reads as 0, false, null or
// "none". Main thread only.
#include <cstdint>

#include "world/world.h"

namespace vux::tables { struct BuildingDef; }
namespace vux::map { class MapViewLink; }
namespace vux::path { class PathTileCanvas; }

namespace vux::world {

// The object manager's three lists.
enum ObjectList : int { kBuildingList = 0, kOtherList = 1, kGuestList = 2 };

// A guest's fields behind the world script's values: happiness,
// drunkenness, object state and its seven opinions.
struct GuestScriptFields {
  float happiness = 0.0f;
  float drunkenness = 0.0f;
  std::uint32_t state = 0;
  float opinions[7] = {};
};

// What the building class receives when the World creates a building.
struct BuildingSetUp {
  std::int32_t def_id = -1;
  std::int32_t rotation = 0;
  std::int32_t width = 0;  // footprint, swapped for odd rotations
  std::int32_t length = 0;
  bool has_entrance = false;
  float entrance[3] = {};
  float serve[3] = {};
  std::int32_t price_count = 0;  // the definition's commodities, at most 5
  float prices[5] = {};          // the payload's price, else the catalog's
  std::int32_t beer = -1;        // a loaded beer's id, -1 none
  float strength = 0.0f;
  std::int32_t age = 0;
  bool broken = false;
};

// A class's own part of the creation of one object; `payload` is the
// request's payload (PlacementPayload, or PerformerPlacement for performers).
struct ObjectSetUp {
  int type = 0;
  std::int32_t def_id = -1;  // definition id of the kind, -1 none
  const void* payload = nullptr;
  const BuildingSetUp* building = nullptr;  // type 2 only
};

struct ObjectLinks {
  object::Manager* (*create_manager)(bool keyline) = nullptr;
  void (*destroy_manager)(object::Manager* manager) = nullptr;
  // Points the message handler at the manager's objects.
  void (*link_handler)(messages::Handler& handler, object::Manager& manager) = nullptr;
  std::uint32_t (*count)(const object::Manager& manager, int list) = nullptr;
  // -1 for an empty slot.
  std::int32_t (*id_at)(const object::Manager& manager, int list, std::uint32_t index) = nullptr;
  // The object's Update unless it waits for deletion.
  void (*update_at)(object::Manager& manager, int list, std::uint32_t index) = nullptr;
  int (*type_of)(object::Manager& manager, std::int32_t id) = nullptr;  // 0 none
  const char* (*name_of)(object::Manager& manager, std::int32_t id) = nullptr;
  std::uint32_t (*state_of)(object::Manager& manager, std::int32_t id) = nullptr;
  bool (*waiting_for_death)(object::Manager& manager, std::int32_t id) = nullptr;
  // The highest index below `below` of the list whose id waiting_for_death
  // answers true for; -1 when none. The deletion pass searches with it (none:
  // no deletions).
  std::int64_t (*last_waiting_for_death)(object::Manager& manager, int list, std::uint32_t below) = nullptr;
  // False when there is no such object.
  bool (*mark_for_death)(object::Manager& manager, std::int32_t id) = nullptr;
  // OnExitState, then deletion through the manager.
  void (*remove)(object::Manager& manager, std::int32_t id) = nullptr;
  // A new object of the type under the name; -1 when its list is full.
  std::int32_t (*create)(object::Manager& manager, const char* name, int type) = nullptr;
  void (*set_type)(object::Manager& manager, std::int32_t id, int type) = nullptr;
  void (*set_state)(object::Manager& manager, std::int32_t id, std::uint32_t state) = nullptr;
  void (*teleport)(object::Manager& manager, std::int32_t id, const float xyz[3]) = nullptr;
  void (*set_position)(object::Manager& manager, std::int32_t id, const float xyz[3]) = nullptr;
  void (*set_footprint)(object::Manager& manager, std::int32_t id, int width, int length) = nullptr;
  void (*insert_last_building_by_y)(object::Manager& manager) = nullptr;
  // Per object type 1..20: the class's own set-up (definition, owner, home,
  // sprite, prices ...). Null: nothing beyond the World's steps.
  void (*set_up[21])(object::Manager& manager, std::int32_t id, const ObjectSetUp& set_up) = {};

  // Buildings.
  std::int32_t (*building_def)(object::Manager& manager, std::int32_t id) = nullptr;  // -1: by name
  bool (*building_closed_for_power)(object::Manager& manager, std::int32_t id) = nullptr;
  float (*building_power_output)(object::Manager& manager, std::int32_t id) = nullptr;
  void (*building_shed_power)(object::Manager& manager, std::int32_t id) = nullptr;
  // Average intensity of the building's commodities for men (0) or women (1).
  float (*building_intensity)(object::Manager& manager, std::int32_t id, int gender) = nullptr;
  void (*building_forget_guest)(object::Manager& manager, std::int32_t building, std::int32_t guest) = nullptr;
  // Guests.
  float (*guest_happiness)(object::Manager& manager, std::int32_t id) = nullptr;
  bool (*guest_unhappy)(object::Manager& manager, std::int32_t id) = nullptr;
  std::int32_t (*guest_type)(object::Manager& manager, std::int32_t id) = nullptr;  // -1: by name
  // guest_happiness of every listed object with an id, summed in the list's
  // order in double, and how many there were: one pass instead of an id list
  // and a lookup each. It agrees with the guest_happiness (and the lists)
  // given with it as happiness_summed; other links are asked one by one.
  double (*guest_happiness_sum)(object::Manager& manager, int list, std::uint32_t* counted) = nullptr;
  float (*happiness_summed)(object::Manager& manager, std::int32_t id) = nullptr;
  // Scenery definition id, -1: by name.
  std::int32_t (*scenery_def)(object::Manager& manager, std::int32_t id) = nullptr;

  // The commodity providers (World subsystem 0).
  commodity::Providers* (*create_providers)(World& world) = nullptr;
  void (*destroy_providers)(commodity::Providers* providers) = nullptr;
  void (*rebuild_providers)(commodity::Providers& providers) = nullptr;
  // The 26 failed-search counters, one per desire slot.
  std::int32_t* (*failed_searches)(commodity::Providers& providers) = nullptr;

  // ---- staff jobs (construction, cleaning, repair) ----
  // The object's map tile and world position; false when there is no such object.
  bool (*object_tile)(object::Manager& manager, std::int32_t id, std::uint32_t out[2]) = nullptr;
  bool (*object_position)(object::Manager& manager, std::int32_t id, float out[3]) = nullptr;
  // Objects of a class (object type) alive in the manager.
  std::uint32_t (*class_count)(object::Manager& manager, int type) = nullptr;
  // Buildings: the sprite instance's rotation 0-3 (-1 without one), the
  // `placed` time, open state, top world position and screen extent (left,
  // top, right, bottom; false without one).
  int (*building_rotation)(object::Manager& manager, std::int32_t id) = nullptr;
  float (*building_placed)(object::Manager& manager, std::int32_t id) = nullptr;
  void (*set_building_placed)(object::Manager& manager, std::int32_t id, float time) = nullptr;
  bool (*building_open)(object::Manager& manager, std::int32_t id) = nullptr;
  void (*set_building_top)(object::Manager& manager, std::int32_t id, const float xyz[3]) = nullptr;
  bool (*building_screen_rect)(object::Manager& manager, std::int32_t id, std::int32_t out[4]) = nullptr;
  // Staff: shift, home building (-1 none); builders: crew number, in-hut
  // flag and the nearest valid tile that FindNearestValidTile stores.
  bool (*staff_on_shift)(object::Manager& manager, std::int32_t id) = nullptr;
  std::int32_t (*staff_home)(object::Manager& manager, std::int32_t id) = nullptr;
  std::int32_t (*builder_number)(object::Manager& manager, std::int32_t id) = nullptr;
  bool (*builder_in_hut)(object::Manager& manager, std::int32_t id) = nullptr;
  void (*set_builder_nearest_tile)(object::Manager& manager, std::int32_t id, std::int32_t x, std::int32_t y) = nullptr;
  // Props (buildings and scenery): the claim flags below, ORed.
  std::uint32_t (*prop_flags)(object::Manager& manager, std::int32_t id) = nullptr;
  void (*set_prop_flag)(object::Manager& manager, std::int32_t id, std::uint32_t flag, bool on) = nullptr;

  // What the world script reads of guests and buildings.
  // A guest's opinion: 0 attractiveness, 1 beauty, 2 safety.
  float (*guest_opinion)(object::Manager& manager, std::int32_t id, int opinion) = nullptr;
  float (*guest_drunkenness)(object::Manager& manager, std::int32_t id) = nullptr;
  std::int32_t (*building_repair_state)(object::Manager& manager, std::int32_t id) = nullptr;  // 3 broken
  bool (*building_user_built)(object::Manager& manager, std::int32_t id) = nullptr;

  // Renames an object (scenery is created under its definition key, then
  // named); the name is cut to the object's name field.
  void (*set_name)(object::Manager& manager, std::int32_t id, const char* name) = nullptr;

  // The guest and building fields the world script's value reads depend on,
  // for the value-read driver that scrambles and puts them back. A get
  // answers false when the id names no guest; sets ignore such ids.
  bool (*guest_script_fields)(object::Manager& manager, std::int32_t id, GuestScriptFields& out) = nullptr;
  void (*set_guest_script_fields)(object::Manager& manager, std::int32_t id, const GuestScriptFields& in) = nullptr;
  void (*set_building_script_fields)(object::Manager& manager, std::int32_t id, std::int32_t repair_state,
                                     bool user_built) = nullptr;
};

// Claim flags of a prop (ObjectLinks::prop_flags).
enum PropFlag : std::uint32_t {
  kCleanerClaimed = 0x1, kUrgentCleaning = 0x2, kMechanicClaimed = 0x4, kUrgentRepairing = 0x8, kVandalised = 0x10
};

// The panels the hotkeys open and close.
enum Panel : int { kLoadGameMenu, kSaveGameMenu, kInGameOptions, kMusicPanel, kBuildPanel, kSceneryPanel };

struct HostLinks {
  // Shell.
  float (*clock_seconds)() = nullptr;  // the game clock's seconds since start
  float (*frame_delta)() = nullptr;    // seconds of this frame
  const float* (*speed_table)() = nullptr;  // 3 factors; {1, 2, 8} when missing
  bool (*option)(const char* name) = nullptr;  // "SeaEffects", "Keyline", "NudgeScroll"
  void (*submit_paused)(bool paused) = nullptr;
  void (*submit_speed)(int level) = nullptr;
  void (*scenario_completed)() = nullptr;
  // Input.
  bool (*key_held)(int code) = nullptr;
  bool (*key_pressed)(int code) = nullptr;
  bool (*right_button_held)() = nullptr;
  void (*mouse_motion)(std::int32_t out[2]) = nullptr;
  void (*cursor_position)(std::int32_t out[2]) = nullptr;
  void (*set_cursor_shape)(int shape) = nullptr;
  void (*set_cursor_drag)(bool on) = nullptr;
  // Renderer.
  int (*zoom_level)() = nullptr;
  void (*set_zoom_level)(int level) = nullptr;
  void (*screen_size)(std::int32_t out[2]) = nullptr;  // 800 x 600 when missing
  void (*full_screen_viewport)() = nullptr;
  // Map view.
  ui::MapView* (*create_map_view)(const char* legacy_map_path) = nullptr;
  void (*destroy_map_view)(ui::MapView* view) = nullptr;
  bool (*load_water_anim)(ui::MapView& view, const char* path) = nullptr;
  void (*set_sea_effects)(bool on) = nullptr;
  void (*build_temp_map)(ui::MapView& view, float share) = nullptr;
  void (*set_depth_offsets)(ui::MapView& view, int plane, int slant) = nullptr;
  map::MapViewLink* (*view_link)(ui::MapView& view) = nullptr;
  path::PathTileCanvas* (*path_tile_canvas)(ui::MapView& view) = nullptr;
  void (*camera_position)(ui::MapView& view, std::int32_t out[2]) = nullptr;
  void (*set_camera_position)(ui::MapView& view, std::int32_t x, std::int32_t y) = nullptr;
  void (*lock_camera)(ui::MapView& view, bool locked) = nullptr;
  void (*update_camera)(ui::MapView& view) = nullptr;
  void (*reset_viewport)(ui::MapView& view) = nullptr;
  void (*add_camera_velocity)(ui::MapView& view, float dx, float dy) = nullptr;
  void (*view_rect)(ui::MapView& view, std::int32_t out[4]) = nullptr;  // left, top, right, bottom
  void (*draw_sea)(ui::MapView& view) = nullptr;
  void (*draw_objects)(ui::MapView& view, int list) = nullptr;
  void (*darken_by_depth)(ui::MapView& view) = nullptr;
  void (*draw_overlays)(ui::MapView& view, int list) = nullptr;
  // GUI.
  bool (*can_show_message)() = nullptr;
  void (*show_message)(const char16_t* text, int mode) = nullptr;
  void (*show_message_key)(const char* key, int mode) = nullptr;
  const char16_t* (*lookup_text)(const char* key) = nullptr;
  void (*clear_message_shown)() = nullptr;  // the strip counts as free again
  void (*close_dialogs_of)(std::int32_t object) = nullptr;
  void (*refresh_dialogs)() = nullptr;
  void (*create_radar)(int x, int y, const char* image) = nullptr;
  void (*set_progress_dialog)(const char* name) = nullptr;
  void (*loading_bar)(float fraction) = nullptr;
  bool (*main_item_hovered)() = nullptr;
  bool (*camera_input_allowed)() = nullptr;
  void (*stop_following)() = nullptr;
  void (*toggle_panel)(Panel panel) = nullptr;
  // show: open the pause box unless a scenario-won or -lost dialog is open;
  // else close "PauseBox".
  void (*pause_box)(bool show) = nullptr;
  // Audio.
  void (*set_night_music)(int night) = nullptr;
  // World-script host.
  world_script_host::WorldScriptHost* (*create_script_host)() = nullptr;
  void (*release_script_host)(world_script_host::WorldScriptHost* host) = nullptr;
  std::uint32_t (*load_world_script)(world_script_host::WorldScriptHost& host, const char* path) = nullptr;
  WorldScript* (*world_script)(world_script_host::WorldScriptHost& host) = nullptr;
  void (*script_start_new)(WorldScript& script, float share) = nullptr;
  void (*script_start_loaded)(WorldScript& script) = nullptr;
  void (*script_run_on_update)(WorldScript& script) = nullptr;
  void (*script_run_on_exit)(WorldScript& script) = nullptr;
  void (*script_enter_state)(WorldScript& script, std::uint32_t state) = nullptr;
  void (*script_set_state)(WorldScript& script, std::uint32_t state) = nullptr;
  void (*script_dispatch)(WorldScript& script, const messages::Message& message) = nullptr;
  // Services of later issues.
  weather::Weather* (*create_weather)(World& world) = nullptr;
  void (*destroy_weather)(weather::Weather* weather) = nullptr;
  void (*update_weather_schedule)(World& world) = nullptr;
  void (*randomize_rain)() = nullptr;
  void (*draw_rain)(World& world) = nullptr;
  disaster::Manager* (*create_events)(World& world) = nullptr;
  void (*destroy_events)(disaster::Manager* events) = nullptr;
  void (*update_events)(World& world) = nullptr;
  repair::Manager* (*create_repair)() = nullptr;
  void (*destroy_repair)(repair::Manager* repair) = nullptr;
  cleaning::Manager* (*create_cleaning)() = nullptr;
  void (*destroy_cleaning)(cleaning::Manager* cleaning) = nullptr;
  construction::Manager* (*create_construction)() = nullptr;
  void (*destroy_construction)(construction::Manager* construction) = nullptr;
  // Whether the building has a build job or a demolish job.
  bool (*has_construction_job)(World& world, std::int32_t building) = nullptr;
  audio::ScriptedSound* (*create_scripted_sound)() = nullptr;
  void (*destroy_scripted_sound)(audio::ScriptedSound* sound) = nullptr;
  // Save readers (the staged save); a broken section ends the game in them.
  std::uint32_t (*read_world)(World& world) = nullptr;  // returns "script_state"
  void (*read_map)(map::Grid& grid) = nullptr;
  void (*rebuild_path_tiles)(path::PathTiles& tiles) = nullptr;
  void (*read_objects)(object::Manager& manager) = nullptr;
  void (*read_player)(player::Player& player) = nullptr;
  void (*read_manager)(const char* class_name, World& world) = nullptr;
  void (*read_view)(ui::MapView* view) = nullptr;
  // The map view's re-baking of a screen rectangle (left, top, width, height).
  void (*queue_block_rebuild)(ui::MapView& view, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height) = nullptr;
};

void SetObjectLinks(const ObjectLinks& links);
const ObjectLinks& GetObjectLinks();
void SetHostLinks(const HostLinks& links);
const HostLinks& GetHostLinks();

}  // namespace vux::world

namespace vux {

// The hook of a host that watches the game for hangs: sets the time limit in
// milliseconds and returns the previous one. Null unless such a host sets it
// (nothing in the game does). Writing a save and both load phases set 120000
// for their duration and put the previous limit back on every way out.
extern int (*g_exchangeWatchdogLimit)(int milliseconds);

}  // namespace vux
