// Creation, loading and teardown of the World.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/call_counter.h"
#include "base/pack_path.h"
#include "content/scenario_load.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_parameters.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/path.h"
#include "world/path_tiles.h"
#include "world/placement.h"
#include "world/world_params.h"
#include "world/world_script.h"
#include "world_internal.h"

namespace vux::world {
namespace {

// The counters go up on entry, before any work or check, so a Destroy call with a null World is
// counted as well.
test::CallCounter g_construct("world.construct");
test::CallCounter g_load("world.load");
test::CallCounter g_destruct("world.destruct");
test::CallCounter g_speed_level("world.set-game-speed-level");

constexpr float kScriptShareScale = 6.873372e-6f;  // nearest float to 1/145489
constexpr int kGridSize = 128;
constexpr int kTileSize = 64;
constexpr int kSaveWatchdogMs = 120000;

// Returns the hook by reference so that SetSubsystemTeardown can assign through it. The static is
// set up on first use, so a caller gets DestroySubsystemDefault until another hook is stored.
SubsystemTeardown& Teardown() {
  static SubsystemTeardown hook = DestroySubsystemDefault;
  return hook;
}

// A link in this table may be null, so the code here tests each one before calling it. A World can
// therefore be built with only some of its services.
const HostLinks& Host() { return GetHostLinks(); }

// The context outlives a World, so view flags left by the previous game are cleared here. The zero
// zoom is provisional: Create asks the host for the real level near its end.
void ResetContext(ui::SoftwareCursor* cursor, ui::Input* input) {
  game::Context& ctx = game::GetContext();
  ctx.camera_drag = false;
  ctx.full_tone_toggle = false;
  ctx.depth_darkening = false;
  ctx.requested_zoom = 0;
  // A new world starts counting beers from none, as in a fresh process: the
  // same seed and commands then play the same game whatever was played
  // before it. A loaded game sets the count from its save afterwards.
  ctx.serving_counter = 0;
  ctx.world_cursor = cursor;
  ctx.world_input = input;
}

// Reads the scenario from the selected pack and treats a failed read as fatal, because every later
// step of Create draws on this Setup. A null id is passed on as an empty string.
scenario_load::Setup ReadScenario(const char* scenario_id) {
  scenario_load::Setup setup;
  std::string error;
  if (!scenario_load::LoadPack(pack_path::Selected(), scenario_id ? scenario_id : "", setup, error)) {
    const std::string text = "Scenario: " + error + ". Import the game data again";
    // The text goes in as an argument, not as the format, so a percent sign inside the error is
    // printed and not interpreted.
    game::FatalError("%s", text.c_str());
  }
  return setup;
}

// Copies the scenario's strings into the World, since the Setup is local to Create and is gone
// when Create returns. Optional status texts that the scenario omits become empty strings.
void CopyTexts(World& w, const scenario_load::Setup& s) {
  ScenarioTexts& t = w.texts;
  t.status_title = s.status_title.value_or("");
  t.status_area = s.status_area.value_or("");
  t.status_weather = s.status_weather.value_or("");
  t.status_temperature = s.status_temperature.value_or("");
  t.status_hazards = s.status_hazards.value_or("");
  t.description = s.description;
  t.objectives_title = s.objectives_title;
  t.objective_count = s.objectives.size();
  // Walks the World's fixed slots, not the scenario's list, so spare slots are blanked. With two
  // objectives, slots 0 and 1 are filled and the rest become empty.
  for (std::size_t i = 0; i < t.objectives.size(); ++i) t.objectives[i] = i < s.objectives.size() ? s.objectives[i] : "";
  t.title = s.title;
  w.objective_status.fill(0);
}

// Without a create_map_view link the World keeps a null map_view, and the sea effects setting is
// not passed on either. Later steps test map_view before using it.
void CreateMapView(World& w, const scenario_load::Setup& s) {
  const HostLinks& host = Host();
  if (host.create_map_view == nullptr) return;
  w.map_view = host.create_map_view(s.legacy_map_path.c_str());
  // Only a water loader that is linked and reports failure is fatal; a missing loader is simply
  // passed over.
  if (w.map_view && host.load_water_anim && !host.load_water_anim(*w.map_view, s.legacy_water_path.c_str())) {
    char text[256];
    std::snprintf(text, sizeof text, "Couldn't load water animation - %s", s.legacy_water_path.c_str());
    game::FatalError("%s", text);
  }
  if (host.set_sea_effects) host.set_sea_effects(detail::Option("SeaEffects"));
}

// Stores a new service in its field; one that was there goes first.
template <typename T>
void Replace(T*& field, T* created, Subsystem id) {
  // The new object already exists at this point, because the argument is evaluated before the
  // call. The old one is torn down while the field still points to it, and only then is the field
  // overwritten.
  if (field != nullptr) DestroySubsystem(id, field);
  field = created;
}

// Order matters here. The message handler and object manager must exist before they are linked,
// and world_params must be filled before FillAvailableBuildings, CreateMap's successors and
// CountUnbuilt read it.
void CreateServices(World& w, const scenario_load::Setup& s) {
  const HostLinks& host = Host();
  const ObjectLinks& objects = GetObjectLinks();
  Replace(w.message_handler, messages::message_facade::Create(), kMessageHandler);
  if (objects.create_manager) Replace(w.object_manager, objects.create_manager(detail::Option("Keyline")), kObjectManager);
  if (w.object_manager && objects.link_handler) objects.link_handler(*w.message_handler, *w.object_manager);
  LinkWorldToHandler(w, *w.message_handler);
  Replace(w.world_params, world_params::Construct(s.guest_set.c_str()), kWorldParams);
  Replace(w.ferry, ferry::ferry_facade::Create(), kFerry);
  // The events manager receives the World while it is half built: the handler, parameters and
  // ferry are in place, but repair, cleaning, feedback and the map grid are not yet set on a new
  // World.
  if (host.create_events) Replace(w.events, host.create_events(w), kEvents);
  if (host.create_repair) Replace(w.repair, host.create_repair(), kRepair);
  if (host.create_cleaning) Replace(w.cleaning, host.create_cleaning(), kCleaning);
  Replace(w.feedback, feedback::Feedback::Create(), kFeedback);
  if (host.create_script_host) Replace(w.script_host, host.create_script_host(), kScriptHost);
  if (host.create_construction) Replace(w.construction, host.create_construction(), kConstruction);
}

// Turns the scenario's building keys into ids through world_params, so it must run after
// CreateServices. Keys beyond kMaxAvailableBuildings are dropped, and unused slots stay 0.
void FillAvailableBuildings(World& w, const scenario_load::Setup& s) {
  w.available_building_count = 0;
  w.available_buildings.fill(0);
  for (const std::string& key : s.available_buildings) {
    if (w.available_building_count >= kMaxAvailableBuildings) break;
    w.available_buildings[static_cast<std::size_t>(w.available_building_count++)] =
        world_params::GetBuildingId(w.world_params, key.c_str());
  }
}

// Loads the world script and returns the share given to building the map; FinishScenario hands the
// remainder to the script start. For a new game the map's share shrinks as the script grows: size
// 0 gives 1.0, 72745 about 0.75 and 145489 about 0.5. Larger scripts are held at 0.5.
float LoadWorldScript(World& w, const scenario_load::Setup& s) {
  const HostLinks& host = Host();
  std::uint32_t size = 0;
  if (w.script_host && host.load_world_script) size = host.load_world_script(*w.script_host, s.legacy_world_script_path.c_str());
  // A saved game uses a fixed half, whatever the script's size, but the script itself has still
  // been loaded above.
  if (w.loading) return 0.5f;
  const double share = 1.0 - 0.5 * static_cast<double>(size) * static_cast<double>(kScriptShareScale);
  return std::max(0.5f, static_cast<float>(share));
}

// Builds the map view's content first, then the grid, then the path services that take the grid as
// input. Each finished piece is published in the game context for code that has no World at hand.
void CreateMap(World& w, const scenario_load::Setup& s, float map_share) {
  const HostLinks& host = Host();
  if (w.map_view && host.build_temp_map) host.build_temp_map(*w.map_view, map_share);
  if (w.map_view && host.set_depth_offsets) host.set_depth_offsets(*w.map_view, s.depth_plane_offset, s.depth_slant_offset);
  map::MapViewLink* link = w.map_view && host.view_link ? host.view_link(*w.map_view) : nullptr;
  Replace(w.map_grid,
          map::CreateGrid(kGridSize, kGridSize, kTileSize, s.legacy_height_path.c_str(), s.height_scale,
                          s.legacy_grid_path.c_str(), link),
          kMapGrid);
  // Set after Replace, because tearing down an old grid clears the context pointer when it still
  // refers to that grid.
  game::GetContext().map_grid = w.map_grid;
  path::PathTileCanvas* canvas = w.map_view && host.path_tile_canvas ? host.path_tile_canvas(*w.map_view) : nullptr;
  // Path tiles need both the canvas to draw on and the view link, so a World without a map view
  // has none. The path object below is created either way.
  if (canvas != nullptr && link != nullptr) {
    const char* pavement = s.pavement_tileset ? s.pavement_tileset->c_str() : nullptr;
    const char* edge = s.beach_edge_tileset ? s.beach_edge_tileset->c_str() : nullptr;
    Replace(w.path_tiles, path::CreatePathTiles(pavement, edge, w.map_grid, link, canvas), kPathTiles);
    game::GetContext().path_tiles = w.path_tiles;
  }
  Replace(w.path, path::CreatePath(w.map_grid), kPath);
  // Path keeps a pointer into the World, not a copy of the time, so it sees each clock change,
  // including SetClock later in Create. The World must stay at its address and outlive the path.
  w.path->game_time = &w.game_time;
  game::GetContext().path = w.path;
}

// Starts the clock at nine in the morning of day 0. With a day length of 240, an hour is 10 units,
// game_time is 90 and day_time is 24 / 240 * 90 = 9. The next staff feedback is due at 120, which
// is noon.
void SetClock(World& w) {
  const std::int32_t day_length = DayLength();
  const float hour = static_cast<float>(day_length) * (1.0f / 24.0f);
  const HostLinks& host = Host();
  w.game_start_time = host.clock_seconds ? host.clock_seconds() : 0.0f;
  w.delta_time = 0.0f;
  w.game_time = 9.0f * hour;
  w.game_day = 0;
  const float day_time = static_cast<float>(24.0 / day_length * static_cast<double>(w.game_time));
  // All three day times start equal, so a comparison with the previous value sees no jump on the
  // first tick.
  w.day_time = w.last_day_time = w.previous_day_time = day_time;
  w.next_staff_feedback_time = 3.0f * hour + w.game_time;
}

void FinishScenario(World& w, const scenario_load::Setup& s, float map_share) {
  const HostLinks& host = Host();
  if (host.create_weather) Replace(w.weather, host.create_weather(w), kWeather);
  w.breakdowns_allowed = true;
  w.litter_allowed = true;
  if (w.map_view && host.set_camera_position) host.set_camera_position(*w.map_view, s.start_view_x, s.start_view_y);
  // Allocated with plain new because DestroySubsystemDefault releases the player with plain
  // delete.
  Replace(w.player, new player::Player{u"Test Player", 25000.0f}, kPlayer);
  w.boat_count = 0;
  if (host.create_radar) {
    if (s.radar) {
      host.create_radar(s.radar->x, s.radar->y, s.radar->image.c_str());
    } else {
      // A scenario without a radar still makes the call, with a null image.
      host.create_radar(0, 0, nullptr);
    }
  }
  if (host.set_progress_dialog) host.set_progress_dialog(s.progress_dialog ? s.progress_dialog->c_str() : nullptr);
  if (host.create_scripted_sound) Replace(w.scripted_sound, host.create_scripted_sound(), kScriptedSound);
  // The script starts last, when the map, clock, weather and player are already set up. The
  // pointer is obtained from the script host, so it stays null without one.
  w.world_script = w.script_host && host.world_script ? host.world_script(*w.script_host) : nullptr;
  if (w.world_script != nullptr) {
    if (w.loading) {
      if (host.script_start_loaded) host.script_start_loaded(*w.world_script);
    } else if (host.script_start_new) {
      // The script gets what the map left over: a map share of 0.75 leaves 0.25.
      host.script_start_new(*w.world_script, 1.0f - map_share);
    }
  }
}

// Counts building definitions, not buildings: those the scenario includes, outside the kOther
// category, of which none stands yet. With three such definitions and two buildings of just one of
// them, the result is 2. It must run after the script start so that buildings placed by then are
// seen.
void CountUnbuilt(World& w) {
  w.unbuilt_after_startup = 0;
  const tables::WorldParams* params = w.world_params;
  for (const tables::BuildingDef& def : params->buildings) {
    if (!w.BuildingInScenario(def.id)) continue;
    if (def.category == static_cast<std::int32_t>(tables::BuildingCategory::kOther)) continue;
    if (w.CountBuildings(def.id) == 0) ++w.unbuilt_after_startup;
  }
}

// Create calls this last, so anything tallied while the World was being set up does not show in
// the player's figures. The result of CountUnbuilt is left alone.
void ZeroStatistics(World& w) {
  w.total_guest_arrivals.fill(0);
  w.total_guest_departures.fill(0);
  w.today_guest_arrivals.fill(0);
  w.today_guest_departures.fill(0);
  w.total_unhappy_departures.fill(0);
  w.today_unhappy_departures.fill(0);
  w.buildings_constructed = w.different_buildings_constructed = w.bars_constructed = 0;
  w.buildings_left_to_build = 0;
  w.average_attractiveness = w.average_beauty = w.average_safety = 0.0f;
  w.party_count = w.romance_count = w.drunk_count = w.guests_drowned = w.guests_eaten = 0;
  w.income_today = w.demolition_income_today = w.fine_income_today = 0.0f;
  w.accommodation_income_today = w.attraction_income_today = w.retail_income_today = 0.0f;
  w.total_fines = 0.0f;
  w.costs_today = w.construction_cost_today = w.scenery_cost_today = 0.0f;
  w.wages_cost_today = w.stock_cost_today = 0.0f;
  w.average_profit = w.average_cost = w.average_income = 0.0f;
}

// Detaches a field for teardown.
template <typename T>
void* Take(T*& field) {
  // The field is null before the object is destroyed, so teardown code that looks at the World
  // cannot reach a service through it.
  void* p = field;
  field = nullptr;
  return p;
}

}  // namespace

// Builds a World in a fixed order, each step relying on the ones before it. With loading set it
// prepares the same services but starts the script through its loaded-game entry; LoadFromSave
// then fills in the saved state.
World* Create(ui::SoftwareCursor* cursor, ui::Input* input, const char* scenario_id, bool loading) {
  g_construct.Count();
  auto* w = new World();
  // Published before any service is created, so code called during the build can already find the
  // World through the context.
  game::GetContext().world = w;
  w->speed = detail::SpeedTable()[0];
  w->speed_level = 0;
  w->startup = true;
  w->loading = loading;
  ResetContext(cursor, input);
  const scenario_load::Setup setup = ReadScenario(scenario_id);
  std::snprintf(w->map_id, sizeof w->map_id, "%s", setup.map_key.c_str());
  DayLength();  // a pack without a usable day length stops here, before anything is built
  CreateMapView(*w, setup);
  CopyTexts(*w, setup);
  CreateServices(*w, setup);
  feedback::Feedback messages(w->feedback);
  for (const std::string& word : setup.suppressed_messages) messages.AddScenarioMessage(word.c_str());
  FillAvailableBuildings(*w, setup);
  const float map_share = LoadWorldScript(*w, setup);
  CreateMap(*w, setup, map_share);
  SetClock(*w);
  FinishScenario(*w, setup, map_share);
  // Startup covers everything up to and including the script start. The loading flag is cleared
  // later, since LoadWorldScript and FinishScenario both read it.
  w->startup = false;
  CountUnbuilt(*w);
  const ObjectLinks& objects = GetObjectLinks();
  if (objects.create_providers) Replace(w->providers, objects.create_providers(*w), kProviders);
  if (w->providers && objects.rebuild_providers) objects.rebuild_providers(*w->providers);
  const HostLinks& host = Host();
  game::GetContext().requested_zoom = host.zoom_level ? host.zoom_level() : 0;
  w->loading = false;
  ZeroStatistics(*w);
  return w;
}

// Overwrites the state of a World that Create has already built. Parts that are absent or have no
// reader link are skipped, so they keep what Create gave them.
void LoadFromSave(World& w) {
  g_load.Count();
  const HostLinks& host = Host();
  // Reading a save may take long, so the watchdog limit is raised to 120000 ms, two minutes. The
  // call returns the earlier limit, which is put back at the end.
  const int old_limit = g_exchangeWatchdogLimit != nullptr ? g_exchangeWatchdogLimit(kSaveWatchdogMs) : 0;
  if (host.read_world) {
    const std::uint32_t state = host.read_world(w);
    // The state machine indexes its table with it on the next tick.
    if (state > kMaxSavedScriptState) {
      game::FatalError("vux.save load: world.script_state: %d is outside the world script's states (0 to %u)",
                       static_cast<std::int32_t>(state), kMaxSavedScriptState);
    }
    if (w.world_script && host.script_set_state) host.script_set_state(*w.world_script, state);
  }
  if (w.map_grid && host.read_map) host.read_map(*w.map_grid);
  // The tiles were created over the same grid, so they are rebuilt only after its saved contents
  // are read.
  if (w.path_tiles && host.rebuild_path_tiles) host.rebuild_path_tiles(*w.path_tiles);
  if (w.object_manager && host.read_objects) host.read_objects(*w.object_manager);
  if (w.player && host.read_player) host.read_player(*w.player);
  if (host.read_manager) {
    for (const char* name : {"FerryManager", "EventManager", "RepairManager", "FeedbackManager", "MessageHandler"}) {
      host.read_manager(name, w);
    }
  }
  if (host.read_view) host.read_view(w.map_view);
  if (host.read_manager) {
    for (const char* name : {"CleaningManager", "ConstructionManager", "Weather"}) host.read_manager(name, w);
  }
  if (host.loading_bar) host.loading_bar(1.0f);
  if (g_exchangeWatchdogLimit != nullptr) g_exchangeWatchdogLimit(old_limit);
}

// Empties every service field first, then destroys the services one by one, then frees the World.
// A null World only clears the context pointer.
void Destroy(World* w) {
  g_destruct.Count();
  if (w != nullptr) {
    // The position in this array becomes the Subsystem id in the loop below, so the entries must
    // follow the enum's order. A misplaced entry would be cast to the wrong type on teardown. The
    // order is also the order of destruction.
    void* services[kSubsystemCount] = {
        Take(w->providers), Take(w->player),  Take(w->object_manager), Take(w->message_handler),
        Take(w->path),      Take(w->map_grid), Take(w->world_params),  Take(w->events),
        Take(w->ferry),     Take(w->repair),  Take(w->cleaning),       Take(w->feedback),
        Take(w->map_view),  Take(w->weather), Take(w->path_tiles),     Take(w->construction),
        Take(w->script_host), Take(w->scripted_sound)};
    for (int id = 0; id < kSubsystemCount; ++id) DestroySubsystem(static_cast<Subsystem>(id), services[id]);
    delete w;
  }
  // Cleared last, so teardown code can still find the World through the context while its services
  // go.
  game::GetContext().world = nullptr;
}

void SetSubsystemTeardown(SubsystemTeardown hook) { Teardown() = hook; }
SubsystemTeardown GetSubsystemTeardown() { return Teardown(); }

// The single way to release a service, used by both Replace and Destroy. A null object never
// reaches the hook, and with a null hook nothing is released.
void DestroySubsystem(Subsystem id, void* p) {
  if (p == nullptr || Teardown() == nullptr) return;
  Teardown()(id, p);
}

// The id alone tells what the pointer really is, so each case must cast to the type stored under
// that id. Services made through a link are released through the matching link.
void DestroySubsystemDefault(Subsystem id, void* p) {
  const HostLinks& host = Host();
  const ObjectLinks& objects = GetObjectLinks();
  game::Context& ctx = game::GetContext();
  switch (id) {
    case kProviders:
      if (objects.destroy_providers) objects.destroy_providers(static_cast<commodity::Providers*>(p));
      break;
    case kPlayer: delete static_cast<player::Player*>(p); break;
    case kObjectManager:
      if (objects.destroy_manager) objects.destroy_manager(static_cast<object::Manager*>(p));
      break;
    case kMessageHandler: messages::message_facade::Destroy(static_cast<messages::Handler*>(p)); break;
    case kPath:
      // The context pointer is cleared only if it refers to this very object, so one already set
      // to a different path survives.
      if (ctx.path == p) ctx.path = nullptr;
      path::DestroyPath(static_cast<path::Path*>(p));
      break;
    case kMapGrid:
      if (ctx.map_grid == p) ctx.map_grid = nullptr;
      map::DestroyGrid(static_cast<map::Grid*>(p));
      break;
    case kWorldParams: world_params::Destroy(static_cast<tables::WorldParams*>(p)); break;
    case kEvents:
      if (host.destroy_events) host.destroy_events(static_cast<disaster::Manager*>(p));
      break;
    case kFerry: ferry::ferry_facade::Destroy(static_cast<ferry::Manager*>(p)); break;
    case kRepair:
      if (host.destroy_repair) host.destroy_repair(static_cast<repair::Manager*>(p));
      break;
    case kCleaning:
      if (host.destroy_cleaning) host.destroy_cleaning(static_cast<cleaning::Manager*>(p));
      break;
    case kFeedback: feedback::Feedback::Destroy(static_cast<feedback::Manager*>(p)); break;
    case kMapView:
      if (host.destroy_map_view) host.destroy_map_view(static_cast<ui::MapView*>(p));
      break;
    case kWeather:
      if (host.destroy_weather) host.destroy_weather(static_cast<weather::Weather*>(p));
      break;
    case kPathTiles:
      if (ctx.path_tiles == p) ctx.path_tiles = nullptr;
      path::DestroyPathTiles(static_cast<path::PathTiles*>(p));
      break;
    case kConstruction:
      if (host.destroy_construction) host.destroy_construction(static_cast<construction::Manager*>(p));
      break;
    case kScriptHost:
      if (host.release_script_host) host.release_script_host(static_cast<world_script_host::WorldScriptHost*>(p));
      break;
    case kScriptedSound:
      if (host.destroy_scripted_sound) host.destroy_scripted_sound(static_cast<audio::ScriptedSound*>(p));
      break;
    default: break;
  }
}

void SetPowerTotals(World& w, float power_use, float max_power, float current_power) {
  w.power_use = power_use;
  w.max_power = max_power;
  w.current_power = current_power;
}

void SetBreakdownsAllowed(World& w, bool allowed) { w.breakdowns_allowed = allowed; }
// Changes the factor alone. The stored speed_level stays as it was until SetGameSpeedLevel is
// called.
void SetGameSpeedFactor(World& w, float speed) { w.speed = speed; }

void SetGameSpeedLevel(World& w, int level) {
  g_speed_level.Count();
  // The level is the caller's promise (0-2); an outside value keeps the speed.
  if (level >= 0 && level < 3) w.speed = detail::SpeedTable()[level];
  w.speed_level = level;
}

}  // namespace vux::world
