#pragma once
// The scenario's timetable of disasters and special events (World subsystem
// 7): sharks, contaminated water, beer shortages, thunderstorms and aimed
// lightning, started and ended once per tick and repeated every `day_offset`
// days. Bars, beer definitions and the GUI's message box are reached through
// vux::disaster::Links; sharks are placed with vux::world::PostPlaceCommand.
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::disaster {

enum EventKind : std::int32_t { kSharks = 0, kWaterContamination = 1, kBeerShortage = 2, kLightning = 3, kStrike = 4 };

struct Event {
  std::int32_t kind = 0;
  std::int32_t rect[4] = {};  // x0, y0, x1, y1
  float duration = 0.0f;
  float hour = 0.0f;
  std::uint32_t day = 0;
  std::int32_t scale = 0;
  float value = 0.0f;
  std::int32_t beer = 0;
  std::int32_t replacement_beer = 0;
  float replacement_strength = 0.0f;
  std::optional<std::string> target;
};
// Every field equal, floats as floats (a NaN equals nothing).
bool operator==(const Event& a, const Event& b);

struct Manager {
  std::vector<Event> events;
  std::vector<std::int32_t> current_events;
  std::int32_t next_event = 0;
  std::int32_t event_count = 0;
  std::int32_t current_event_count = 0;
  std::int32_t day_offset = 0;
  std::int32_t current_day_offset = 0;
};

struct Links {
  std::int32_t (*building_beer)(std::int32_t building) = nullptr;  // -1 none
  void (*set_beer_type)(std::int32_t building, std::int32_t beer) = nullptr;
  void (*set_beer_strength)(std::int32_t building, float strength) = nullptr;
  void (*set_beer_available)(std::int32_t beer, bool available) = nullptr;
  const char* (*beer_key)(std::int32_t beer) = nullptr;  // null: no such beer
  // The box keeps `text_key` while shown; the manager keeps it alive.
  void (*show_message_box)(const char* dialog, const char* text_key) = nullptr;
  std::int32_t (*beer_count)() = nullptr;  // beer definitions
};
void SetLinks(const Links& links);
const Links& GetLinks();

// Installs the drivers of "events.manager-update" (the burst) and
// "events.manager-lifecycle-fixture"; true.
bool RegisterEventTestDrivers();

}  // namespace vux::disaster

namespace vux::disaster::event_facade {

Manager* Create();
void Destroy(Manager* manager);
Manager* Current();
void SetCurrent(Manager* manager);
// Keeps the table ordered by start; an event added before others moves the
// cursor and the running indices with them.
void AddEvent(Manager* manager, Event event);
void Update(Manager* manager);
// Reads the save section "EventManager" into the manager through its field
// table (world/save_fields.h), nothing else touched; messages
// "EventManager.<key>: ..." (content/section_codec.h). Refuses a count that
// differs from the manager's table, a cursor or running index outside it and
// a running count other than the list's length. The load's dry run reads
// into a scratch manager whose table has the scenario's length.
bool ReadJson(Manager* manager, const nlohmann::json& section, std::string& error);
// Restores the section: ReadJson, then the beers of running shortages are
// marked unavailable and the table's days move on by "current_day_offset".
// Nothing is applied when reading fails.
bool LoadJson(Manager* manager, const nlohmann::json& section, std::string& error);

}  // namespace vux::disaster::event_facade
