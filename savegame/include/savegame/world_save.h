#pragma once
// The section writers and readers of the save document: each turns one engine
// record into one member of the document and back, by the record's field
// table (objects/save_fields.h, world/save_fields.h) and the codec of
// content/ (save_writers.h, section_codec.h). Writers build the engine's
// positional form (formats::SlotsToRecords makes the file's form of it);
// readers expect it back (after formats::RecordsToSlots). Every function
// clears its error first, keeps the first problem as "<context>.<key>:
// <message>" and returns false when one was recorded; readers go on after a
// problem with zero for bad values, so a false result means: discard.
//
// Readers fill the record given, which may be a scratch record: the load's
// dry run reads every section into scratch records before anything of the
// running game changes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/save_contexts.h"

namespace vux::world { struct World; }
namespace vux::player { struct Player; }
namespace vux::map { struct Grid; }
namespace vux::ui { struct MapView; }
namespace vux::object { class Base; }
namespace vux::ferry { struct Manager; }
namespace vux::disaster { struct Manager; }
namespace vux::weather { struct Weather; }
namespace vux::repair { struct Manager; }
namespace vux::cleaning { struct Manager; }
namespace vux::messages { struct Handler; }
namespace vux::feedback { struct Manager; }
namespace vux::construction { struct Manager; }

namespace vux::world_save {

// ---- "world" ----
// The key itself, or null for the four World fields kept out of the
// document ("boat_list", "boat_count", "available_buildings",
// "available_building_count"; the available buildings travel by their own
// rule as a list of keys).
const char* WorldJsonKey(std::string_view key);
// Messages "World.<key>: bool value <n>", "World.available_building_count:
// <n> of 128", "World.available_buildings[<i>]: no catalog building <index>",
// "World.available_buildings: building <key> listed twice". The map id is
// written at most 255 bytes long.
bool WriteWorldJson(const world::World& world, std::uint32_t script_state, const JsonContext& context,
                    nlohmann::ordered_json& out, std::string& error);
// "World: not an object" for a section that is not one (the World
// untouched); else every field is assigned, a missing member giving zero.
// Refuses a "script_state" outside 0 to 9 and a "speed_level" outside 0 to 2
// ("World.<key>: <n> outside <low> to <high>"); after a load the boat list
// and count are zero.
bool ReadWorldJson(const nlohmann::json& section, const ReadContext& context, world::World& world,
                   std::uint32_t& script_state, std::string& error);

// ---- "map" ----
struct MapJson {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t island_size = 0;
  std::vector<bool> areas_open;
  std::vector<std::uint32_t> flags;
  std::vector<std::uint16_t> heights;
};
// The side every saved map must have: the island's grid.
inline constexpr std::uint32_t kSavedGridSide = 128;
// "WorldMap: <w> x <h> cells are not a square grid" when the grid is not one.
bool WriteMapJson(const map::Grid& grid, nlohmann::ordered_json& out, std::string& error);
// The member checked and parsed: "map: not an object", "map.cells: not a
// [width, height] pair", "map.cells: <w> x <h> is not a square grid",
// "map.cells: <w> x <h>, the island's grid is <side> x <side>",
// "map.island_size: not an integer", "map.areas_open: not a list",
// "map.areas_open: <element> is not true or false", "map.<key>: not a list of
// <n> cells", "map.flags: <element> is not a dword", "map.heights: <element>
// is not a word". Stops at the first.
bool ParseMapJson(const nlohmann::json& section, MapJson& out, std::string& error,
                  std::uint32_t side = kSavedGridSide);
// The dry run: the parse, and, when `areas` is given (the scenario's island's
// beach and sea areas), "map.areas_open: <n> flags for the island's <areas>
// areas" for another number of flags.
bool CheckMapJson(const nlohmann::json& section, std::optional<std::size_t> areas, std::string& error);
// The parse, then the grid's size ("map.cells: <w> x <h>, the island's grid is
// <gw> x <gh>") and areas; the grid is changed only when all of it fits.
bool ReadMapJson(const nlohmann::json& section, map::Grid& grid, std::string& error);

// ---- "player" and "view" ----
void WritePlayerJson(const player::Player& player, nlohmann::ordered_json& out);
// "Player.name: not a text", "Player.cash: not a float"; a name keeps at most
// 64 units; a section that is not an object reads as empty.
bool ReadPlayerJson(const nlohmann::json& section, player::Player& player, std::string& error);
// "burn_queue" right after "velocity" when the queue holds blocks, else last
// and empty; a flag byte above 1 stops the writer ("Quorbix.<key>: bool value
// <n>", that member null and nothing after it).
bool WriteViewJson(const ui::MapView& view, nlohmann::ordered_json& out, std::string& error);
// Fills the view and `queue` (the saved block-rebuild queue, front first).
// Refuses a block index outside the view's across x down blocks ("Quorbix.
// burn_queue: <n> is no block of the island"); a scratch view for the dry run
// needs the island's block layout. "Quorbix.<key>: not a pair" reads 0, 0.
bool ReadViewJson(const nlohmann::json& section, ui::MapView& view, std::vector<std::int32_t>& queue,
                  std::string& error);

// ---- object records and "managers"."objects" ----
bool HasObjectWriter(const object::Base& object);
// One element of "objects": the header members, the object's sections
// (objects/save_fields.h) and, for a building, its direction as "dir".
// Messages "<kind> <id>: no writer for object type <n>" (the record left as
// it was), "<kind> <id>: building rotation out of range" (replacing any
// other), and those of content/save_writers.h.
bool WriteObjectJson(const object::Base& object, const JsonContext& context, nlohmann::ordered_json& record,
                     std::string& error);
// The same for a writer of many records: each section is made with the room
// `rooms` keeps for it, which is then updated (content/save_writers.h).
bool WriteObjectJson(const object::Base& object, const JsonContext& context, nlohmann::ordered_json& record,
                     std::string& error, SectionRooms& rooms);
// {"next_id": n, "keyline": bool}; "ObjectManager.keyline: bool value <n>".
bool WriteObjectManagerJson(std::uint32_t next_id, std::uint8_t keyline, nlohmann::ordered_json& out,
                            std::string& error);

// ---- the sections of "managers" ----
bool WriteFerryJson(const ferry::Manager& manager, const JsonContext& context, nlohmann::ordered_json& out,
                    std::string& error);
bool ReadFerryJson(const nlohmann::json& section, const ReadContext& context, ferry::Manager& manager,
                   std::string& error);
bool WriteEventsJson(const disaster::Manager& manager, nlohmann::ordered_json& out, std::string& error);
// The events loader's own reading (disaster::event_facade::ReadJson) on a
// scratch manager whose table has `event_table` entries, the number of
// events the scenario to load sets up.
bool CheckEventsJson(const nlohmann::json& section, std::size_t event_table, std::string& error);
bool WriteWeatherJson(const weather::Weather& weather, nlohmann::ordered_json& out, std::string& error);
// The weather loader's own reading (weather::runtime::ReadJson) on a
// zero-filled scratch weather whose schedule has `schedule` entries.
bool CheckWeatherJson(const nlohmann::json& section, std::size_t schedule, std::string& error);
bool WriteRepairJson(const repair::Manager& manager, nlohmann::ordered_json& out, std::string& error);
bool ReadRepairJson(const nlohmann::json& section, repair::Manager& manager, std::string& error);
bool WriteCleaningJson(const cleaning::Manager& manager, nlohmann::ordered_json& out, std::string& error);
bool ReadCleaningJson(const nlohmann::json& section, cleaning::Manager& manager, std::string& error);
bool WriteMessagesJson(const messages::Handler& handler, nlohmann::ordered_json& out, std::string& error);
bool ReadMessagesJson(const nlohmann::json& section, messages::Handler& handler, std::string& error);
bool WriteFeedbackJson(const feedback::Manager& manager, const JsonContext& context, nlohmann::ordered_json& out,
                       std::string& error);
bool ReadFeedbackJson(const nlohmann::json& section, const ReadContext& context, feedback::Manager& manager,
                      std::string& error);
// "builders: <n> over 50" for a roster past 50 (then "builders" stays the
// count and no job gets its "work_point_owners").
bool WriteConstructionJson(const construction::Manager& manager, nlohmann::ordered_json& out, std::string& error);
// The construction loader's own reading (construction::runtime::ReadJson) on
// a scratch manager.
bool CheckConstructionJson(const nlohmann::json& section, std::string& error);
// {"complaints": [26 counters]} and {"served": n}.
void WriteCommoditiesJson(std::span<const std::uint32_t, 26> complaints, nlohmann::ordered_json& out);
void WriteBeerJson(std::int32_t served, nlohmann::ordered_json& out);

}  // namespace vux::world_save
