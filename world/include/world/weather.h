#pragma once
// The weather of one running world (World subsystem 13): a schedule of
// scripted weather states, the hourly ambient light turned into light tables,
// lightning strikes in thunderstorms, the rain loop and the rain drops.
//
// Light tables: 256 rows of 128 entries (row L at 128 x L), the layout that
// the day-and-night presentation reads. Rows 0-7 are the ambient light moved
// toward white, 8-16 the pixel brightened up to twice, 17 full white; rows
// 18-255 repeat row 17 so that any light byte reads a white row.
//
// Everything above the World (guests, buildings, scenery, sound, map view)
// is reached through vux::weather::Links; a missing entry is skipped and a
// missing answer reads as 0, false or "none". The renderer and the lightning
// jitter come from the game context. Main thread only.
//
// Failures:
//  - Create ends the game with "Cannot load rules/weather_parameters.json
//    (<message>). Import the game data again" (vux::game::FatalError);
//  - UpdateLighting ends the process through vux::fatal::UnhandledInput
//    ("weather.update-lighting-driver", "state out of range or strike area
//    empty") for out-of-range indices or states that did not come through
//    LoadJson; a due strike with neither a living target nor an area is
//    dropped instead.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::world { struct World; }

namespace vux::weather {

inline constexpr int kDesireCount = 26;
inline constexpr int kStateCount = 14;
inline constexpr int kLightKeyCount = 24;
inline constexpr int kLightRows = 256;
inline constexpr int kLightRowEntries = 128;
inline constexpr int kRainDropCount = 8000;
inline constexpr int kBoltWidth = 200;

enum State : std::uint32_t {
  kHeatWave = 0, kNormal = 1, kOvercast = 2, kLightRain = 3, kHeavyRain = 4, kThunderStorm = 5
};

struct WeatherEntry {
  std::uint32_t kind = 0;
  float hour = 0.0f;
  std::uint32_t day = 0;
  std::array<float, kDesireCount> modifiers{};
};

struct LightKey {
  float hour = 0.0f;
  std::uint32_t colour = 0;
};

struct StrikeArea {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Weather {
  std::array<std::uint16_t, kLightRows * kLightRowEntries> light_tables{};
  std::array<LightKey, kLightKeyCount> light_keys{};
  std::uint32_t light_index = 0;
  std::uint32_t light_previous_index = 23;
  float time = 0.0f;
  float strike_time = 0.0f;
  std::uint32_t strike_level = 0;
  std::int32_t strike_building = -1;
  std::int32_t day_offset = 0;
  std::int32_t current_day_offset = 0;
  std::uint8_t striking_building = 0;
  StrikeArea strike_area;
  float strike_point[3] = {};
  std::array<float, kDesireCount> desire_modifiers{};
  std::unique_ptr<std::uint8_t[]> lightning_lightmap;
  std::int32_t lightmap_rows = 0;  // the renderer height the bolt was made with
  std::deque<std::unique_ptr<WeatherEntry>> schedule;
  std::uint32_t next_event = 0;
  std::uint32_t event_count = 0;
  std::int32_t rain_channel = -1;
  std::uint32_t rain_sound = 0;
  std::uint8_t light_flash = 0;
  std::uint8_t strikes = 0;
  std::uint32_t light_colour = 0;
  float flash_time = 0.0f;
  std::uint8_t manual = 0;
  std::uint32_t manual_colour = 0;
  std::uint32_t previous_state = 1;
  std::uint32_t state = 1;
  std::array<std::uint32_t, kStateCount> state_colors{};
  std::uint32_t last_colour = 0;
};

// The weather's reach into the layers above the World.
struct Links {
  // Guests: adds the 26 modifiers to the guest's desires.
  void (*apply_guest_modifiers)(std::int32_t guest, const float* modifiers) = nullptr;
  std::uint32_t (*guest_state)(std::int32_t guest) = nullptr;
  void (*set_guest_action_state)(std::int32_t guest, std::int32_t state) = nullptr;
  // Buildings: false when there is no such living building.
  bool (*building_position)(std::int32_t id, float out[3]) = nullptr;
  void (*building_lightning_damage)(std::int32_t id) = nullptr;
  const char* (*building_key)(std::int32_t id) = nullptr;
  // The building's tile and its definition's "size" (s0, s1).
  bool (*building_footprint)(std::int32_t id, std::uint32_t tile[2], std::int32_t size[2]) = nullptr;
  // Objects on the tiles at most `radius` columns and rows away, in the manager's order.
  void (*objects_near_tile)(std::uint32_t column, std::uint32_t row, int radius,
                            std::vector<std::int32_t>& out) = nullptr;
  // Scenery: definition has "repair" set and state is not 4.
  bool (*scenery_repairable)(std::int32_t id) = nullptr;
  bool (*object_tile)(std::int32_t id, std::uint32_t tile[2]) = nullptr;
  void (*scenery_vandalise)(std::int32_t id) = nullptr;
  // Map grid: the tile under a world point and the neighbour in a direction.
  void (*world_point_to_tile)(float x, float y, std::uint32_t out[2]) = nullptr;
  void (*neighbour)(const std::uint32_t tile[2], int direction, std::uint32_t out[2]) = nullptr;
  // Sound; channels are -1 when nothing plays.
  std::int32_t (*find_channel)(const char* name) = nullptr;
  void (*start_channel)(std::int32_t channel) = nullptr;
  std::int32_t (*play)(const char* name, int flags, float fade_in) = nullptr;
  std::int32_t (*play_scaled)(const char* name, float volume, int flags, float fade_in) = nullptr;
  void (*set_channel_volume)(std::int32_t channel, float volume) = nullptr;
  void (*fade_channel_out)(std::int32_t channel, float seconds) = nullptr;
  // Map view: size in pixels, and the screen point of a world point.
  void (*view_size)(std::int32_t out[2]) = nullptr;
  void (*world_to_screen)(const float xyz[3], std::int32_t out[2]) = nullptr;
  // Resizes the map view (the rain-scatter driver); false when there is none.
  bool (*set_view_size)(std::int32_t width, std::int32_t height) = nullptr;
};
void SetLinks(const Links& links);
const Links& GetLinks();

// Light-key and state-colour tables of the parameters document, checked.
struct Parameters {
  std::array<LightKey, kLightKeyCount> light_keys{};
  std::array<std::uint32_t, kStateCount> state_colors{};
};
// Validates the document (schema "vux.weather_parameters" and hour order);
// false with the message otherwise.
bool ReadParameters(const nlohmann::ordered_json& document, Parameters& out, std::string& error);

// Copies the bolt into the renderer's light buffer (nothing without a bolt).
void DrawLightningFrame(Weather* weather);

// Installs the automation drivers of the lighting, rain-scatter, override,
// thunder-level, area, target and modifier counters; true.
bool RegisterTestDrivers();

// Harness commands "lightning", "lightning-target", "lightning-state"; false
// for any other word.
bool ExecuteCommand(const std::string& word, const std::vector<std::string>& args);

}  // namespace vux::weather

namespace vux::weather::runtime {

// Reads the pack's parameters, publishes the weather as the current one.
Weather* Create();
// Builds a weather from checked parameters against `world` (tests, the fuzz target).
std::unique_ptr<Weather> CreateFrom(const Parameters& parameters, const world::World& world);
void Destroy(Weather* weather);
// Reads the save section "Weather" into `weather` through its field table
// (world/save_fields.h), nothing else touched; messages "Weather.<key>:
// <problem>" (content/section_codec.h). Refuses light indices above 23,
// states above 13 ("<key>: <n> outside <low> to <high>"), an event count past
// the weather's schedule and a cursor past the count ("next_event: beyond
// the schedule"). `has_lightmap` receives "lightning_lightmap". The load's
// dry run reads into a scratch weather whose schedule has the scenario's
// length.
bool ReadJson(Weather& weather, const nlohmann::json& section, std::uint8_t& has_lightmap, std::string& error);
// Restores the section: ReadJson, then the lightning light map when the save
// had one and the first "event_count" schedule entries moved on by
// "current_day_offset". Nothing is applied when reading fails.
bool LoadJson(Weather* weather, const nlohmann::json& section, std::string& error);

extern void (*g_scheduleProbe)(Weather*);
void UpdateSchedule(Weather* weather);
void RunSchedule(Weather* weather);
void UpdateLighting(Weather* weather);
void InsertEntry(Weather* weather, const WeatherEntry& entry);
void CreateLightningBolt(Weather* weather);
void SetThunderLevel(Weather* weather, int level);
void SetLightningArea(Weather* weather, int left, int top, int right, int bottom);
// A null key chooses nothing.
void SetLightningTargetByName(Weather* weather, const char* key);
void RandomizeRainDrops();
std::array<std::array<std::int32_t, 2>, kRainDropCount>& RainDrops();
void SetOverrideRed(Weather* weather, float value);
void SetOverrideGreen(Weather* weather, float value);
void SetOverrideBlue(Weather* weather, float value);
float GetOverrideRed(Weather* weather);
float GetOverrideGreen(Weather* weather);
float GetOverrideBlue(Weather* weather);
float* GetCurrentModifiers(Weather* weather);
void DrawRain(Weather* weather);
void DrawLightning(Weather* weather);

// The number of rain streaks for a view and state (before the state check).
std::int64_t RainStreakCount(std::uint32_t state, std::int32_t width, std::int32_t height);

}  // namespace vux::weather::runtime

namespace vux::world { struct HostLinks; }

namespace vux::weather {
// Fills the World's weather and events entries (creation, destruction, the
// per-tick schedule and events, rain scatter and drawing); the game calls it
// before the first World is made.
void FillHostLinks(world::HostLinks& links);
}  // namespace vux::weather
