#pragma once
// The World: the running resort of one scenario. A plain record with its
// clock, economy, statistics, objectives, world-script variables and the
// scenario's offered buildings, and owning pointers to the eighteen services
// of a running world (Subsystem). Exactly one exists while the in-world game
// state runs; Create publishes it in the game context as the current world.
//
// The World reaches the objects and the layers above it only through the
// records of world/world_links.h; a missing entry is skipped.
//
// Failures end the game through vux::game::FatalError:
//  - "Scenario: <reader's message>. Import the game data again";
//  - "Couldn't load water animation - <path>";
//  - "The game parameter \"iDAY_LENGTH_IN_SECONDS\" is missing or not positive.
//    Import the game data again" (at creation and at any tick that finds it so);
//  - "Unrecognized building type \"<key>\" in the gameplay data" (offered buildings);
//  - "The world script called an unrecognized function" (CallScriptFunction);
//  - "No walkable tile on map \"<map_id>\"" (RandomWalkPoint on a map without one).
#include <array>
#include <cstdint>
#include <string>

#include "world/messages.h"

namespace vux::tables { struct WorldParams; }
namespace vux::object { struct Manager; }
namespace vux::map { struct Grid; }
namespace vux::path { struct Path; struct PathTiles; }
namespace vux::ferry { struct Manager; }
namespace vux::repair { struct Manager; }
namespace vux::cleaning { struct Manager; }
namespace vux::feedback { struct Manager; }
namespace vux::ui { struct MapView; struct SoftwareCursor; struct Input; }
namespace vux::world_script_host { struct WorldScriptHost; }
namespace vux::world_script { struct WorldScript; }
namespace vux::weather { struct Weather; }
namespace vux::disaster { struct Manager; }
namespace vux::construction { struct Manager; }
namespace vux::commodity { struct Providers; }
namespace vux::audio { struct ScriptedSound; }

namespace vux::player {

struct Player {
  std::u16string name;
  float cash = 0.0f;
};

}  // namespace vux::player

namespace vux::world {

using WorldScript = world_script::WorldScript;  // held by the world-script host

// Ids of the owned services; teardown runs in this order.
enum Subsystem : int {
  kProviders = 0, kPlayer = 1, kObjectManager = 2, kMessageHandler = 3, kPath = 4, kMapGrid = 5,
  kWorldParams = 6, kEvents = 7, kFerry = 8, kRepair = 9, kCleaning = 10, kFeedback = 11, kMapView = 12,
  kWeather = 13, kPathTiles = 14, kConstruction = 15, kScriptHost = 16, kScriptedSound = 17,
  kSubsystemCount = 18
};

inline constexpr int kMaxAvailableBuildings = 128;
inline constexpr int kHistoryDays = 128;
inline constexpr int kMaxCircuitPoints = 40;
inline constexpr int kMaxLitter = 500;
inline constexpr std::int32_t kWorldObject = -2;

struct ScenarioTexts {
  std::string status_title;
  std::string status_area;
  std::string status_weather;
  std::string status_temperature;
  std::string status_hazards;
  std::string description;
  std::string objectives_title;
  std::uint64_t objective_count = 0;
  std::array<std::string, 4> objectives;
  std::string title;
};

struct CircuitPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct World {
  tables::WorldParams* world_params = nullptr;
  messages::Handler* message_handler = nullptr;
  object::Manager* object_manager = nullptr;
  map::Grid* map_grid = nullptr;
  path::Path* path = nullptr;
  player::Player* player = nullptr;
  WorldScript* world_script = nullptr;  // not owned
  ferry::Manager* ferry = nullptr;
  repair::Manager* repair = nullptr;
  cleaning::Manager* cleaning = nullptr;
  feedback::Manager* feedback = nullptr;
  ui::MapView* map_view = nullptr;
  path::PathTiles* path_tiles = nullptr;
  world_script_host::WorldScriptHost* script_host = nullptr;
  weather::Weather* weather = nullptr;
  disaster::Manager* events = nullptr;
  construction::Manager* construction = nullptr;
  commodity::Providers* providers = nullptr;
  audio::ScriptedSound* scripted_sound = nullptr;

  float game_start_time = 0.0f;
  float game_time = 0.0f;
  std::int32_t game_day = 0;
  float day_time = 0.0f;
  float last_day_time = 0.0f;
  float previous_day_time = 0.0f;
  float delta_time = 0.0f;
  float speed = 1.0f;
  std::int32_t speed_level = 0;
  float next_staff_feedback_time = 0.0f;
  std::uint8_t paused = 0;
  std::uint8_t forced_paused = 0;
  char map_id[256] = {};
  std::uint8_t startup = 0;
  bool loading = false;
  // Set while a change into the startup state runs its entry list again: the
  // game starts every world script in that state, so the island's placed
  // objects, paved tiles, areas, boat route and timetable, circuits, event and
  // weather schedules and object scripts are already built and are not built
  // a second time.
  bool startup_entered_again = false;
  std::int32_t available_building_count = 0;
  std::array<std::int32_t, kMaxAvailableBuildings> available_buildings{};
  std::uint8_t breakdowns_allowed = 0;
  std::uint8_t litter_allowed = 0;
  std::int32_t script_flags = 0;
  std::array<std::int32_t, 32> script_variables{};
  float script_result = 0.0f;
  bool script_result_set = false;
  std::array<std::int32_t, 4> objective_status{};
  std::int32_t unbuilt_after_startup = 0;
  ScenarioTexts texts;
  std::array<std::int32_t, 5> boat_list{};
  std::int32_t boat_count = 0;
  std::array<std::array<CircuitPoint, kMaxCircuitPoints>, 2> circuit_points{};
  std::array<std::int32_t, 2> circuit_point_counts{};
  float power_use = 0.0f;
  float max_power = 0.0f;
  float current_power = 0.0f;
  float power_demand = 0.0f;
  std::int32_t guests = 0;
  std::int32_t litter = 0;
  std::int32_t buildings = 0;
  float scenic_value = 0.0f;
  float water_contamination = 0.0f;
  // The statistics that creation zeroes, from total_guest_arrivals to average_income.
  std::array<std::int32_t, 2> total_guest_arrivals{};
  std::array<std::int32_t, 2> total_guest_departures{};
  std::array<std::int32_t, 2> today_guest_arrivals{};
  std::array<std::int32_t, 2> today_guest_departures{};
  std::array<std::int32_t, 2> total_unhappy_departures{};
  std::array<std::int32_t, 2> today_unhappy_departures{};
  std::int32_t buildings_constructed = 0;
  std::int32_t different_buildings_constructed = 0;
  std::int32_t bars_constructed = 0;
  std::int32_t buildings_left_to_build = 0;
  float average_attractiveness = 0.0f;
  float average_beauty = 0.0f;
  float average_safety = 0.0f;
  std::int32_t party_count = 0;
  std::int32_t romance_count = 0;
  std::int32_t drunk_count = 0;
  std::int32_t guests_drowned = 0;
  std::int32_t guests_eaten = 0;
  float income_today = 0.0f;
  float demolition_income_today = 0.0f;
  float fine_income_today = 0.0f;
  float accommodation_income_today = 0.0f;
  float attraction_income_today = 0.0f;
  float retail_income_today = 0.0f;
  float total_fines = 0.0f;
  float costs_today = 0.0f;
  float construction_cost_today = 0.0f;
  float scenery_cost_today = 0.0f;
  float wages_cost_today = 0.0f;
  float stock_cost_today = 0.0f;
  float average_profit = 0.0f;
  float average_cost = 0.0f;
  float average_income = 0.0f;
  std::array<float, kHistoryDays> profit_history{};
  std::array<float, kHistoryDays> income_history{};
  std::array<float, kHistoryDays> cost_history{};

  // ---- queries (read the World, its params, the object lists and the grid) ----
  // day_time rounded down; 0 when out of the int range.
  int Hour() const;
  // Average guest happiness x 100, truncated; 96 and above (or negative) give 100; no guest 0.
  int ResortRating() const;
  bool BuildingInScenario(int def_id) const;
  int CountBuildings(int def_id) const;
  // Only buildings with neither a build job nor a demolish job.
  int CountFinishedBuildings(int def_id) const;
  bool BuildingAllowed(int def_id) const;
  bool BuildingLockedByTree(int def_id) const;
  // Next (forward non-zero) or previous id in name order; the id itself when
  // it is not listed.
  std::uint32_t AdjacentBuilding(std::uint32_t id, std::uint32_t forward) const;
  std::uint32_t AdjacentStaff(std::uint32_t id, int object_type, std::uint32_t forward) const;
  // Circuits 0 and 1 of at most 40 points; another circuit reads as empty and
  // a point past the 40th (or for another circuit) is dropped.
  int CircuitPointCount(int circuit) const;
  const CircuitPoint* CircuitPoints(int circuit) const;
  void AddCircuitPoint(int circuit, int x, int y);
  // A random point on a tile with any of 0x10000082 and none of 0x8010.
  static void RandomWalkPoint(float out[3]);
};

// ---- lifecycle ----
World* Create(ui::SoftwareCursor* cursor, ui::Input* input, const char* scenario_id, bool loading);
void LoadFromSave(World& world);
void Destroy(World* world);
using SubsystemTeardown = void (*)(Subsystem id, void* service);
void SetSubsystemTeardown(SubsystemTeardown hook);
SubsystemTeardown GetSubsystemTeardown();
// The world module's own hook: each service through its own destroy operation.
void DestroySubsystemDefault(Subsystem id, void* service);
void DestroySubsystem(Subsystem id, void* service);
void SetPowerTotals(World& world, float power_use, float max_power, float current_power);
void SetBreakdownsAllowed(World& world, bool allowed);
void SetGameSpeedFactor(World& world, float speed);
void SetGameSpeedLevel(World& world, int level);

// ---- the tick ----
void Update(World& world);
void UpdateObjects(World& world);
void ProcessDeletedObjects(World& world);
void UpdateBuildingTotals(World& world);
void UpdateBuildingTotalsDirect(void* world);
void UpdateDayCycle(World& world);
void CheckMissingStaffFeedback(World& world);
void CallScriptFunction(World& world, int id);
// Moves today's profit, income and costs into the histories and the averages
// and zeroes the day's money fields.
void RollDailyStats(World& world);
// The "event_area" rectangle of the World's map, read from the selected pack;
// false with the reader's message.
bool ReadMapEventArea(const World& world, std::array<int, 4>& area, std::string& error);

// The day of a game time for a day length `L` > 0: the whole days strictly
// before it (a whole multiple stays on the previous day) and the hour 0..24.
// Equal to subtracting L while the rest exceeds it; a day count past the int
// range is held at its largest value.
struct DayClock {
  std::int32_t day = 0;
  float day_time = 0.0f;
};
DayClock ComputeDay(float game_time, std::int32_t day_length);

// The positive day length of the current game parameters; a missing or
// non-positive one ends the game (message above).
std::int32_t DayLength();

// ---- camera, hotkeys and drawing ----
void ApplyZoomRequest(World& world);
void UpdateCameraInput(World& world);
void UpdateHotkeys(World& world);
void Draw(World& world);
void DrawObjectOverlays(World& world);

// Installs the automation drivers of the World queries; true.
bool ConfigureWorldQueryDrivers();
// Install the automation drivers of the engine functions and the missing-staff
// check, and of the daily statistics roll; true.
bool RegisterWorldControlDrivers();
bool RegisterWorldUpdateDriver();

}  // namespace vux::world
