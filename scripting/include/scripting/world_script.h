#pragma once
// One scenario's world script: up to 10 named states, each with up to 5
// message handlers and its entry, exit and update command lists. The parser
// is transactional: a failed parse leaves the program exactly as it was and
// releases everything it had built.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "scripting/script_program.h"
#include "scripting/script_types.h"
#include "scripting/world_vocabulary.h"

namespace vux::script {

// Operand kinds of world scripts besides the engine values and the literals
// of script_types.h.
inline constexpr std::uint32_t kOperandFlag = 188;           // int32 payload
inline constexpr std::uint32_t kOperandVar = 194;            // int32 payload, 0 to 31
inline constexpr std::uint32_t kOperandScenarioObj = 198;    // int32 payload, 0 to 3
inline constexpr std::uint32_t kOperandBeerActive = 210;     // text payload: beer key
inline constexpr std::uint32_t kOperandDefaultBeer = 211;    // text payload: building key
inline constexpr std::uint32_t kOperandBuildingCount = 212;  // text payload: building key
inline constexpr std::uint32_t kOperandEventActive = 213;    // text payload: event key
inline constexpr std::int32_t kScriptVariables = 32;
inline constexpr std::int32_t kObjectives = 4;

// kind 2 in world scripts: the state is resolved by name when it runs.
struct StateNameCommand {
  char* state;
  float time;
};

// kind 12.
struct CreateCommand {
  std::int32_t object_kind;  // 1 scenery, 2 building, 3 guest
  char* key;
  char* name;            // scenery's own name, or null
  std::int32_t x, y;     // both -1 for a random position
  std::int32_t direction;  // building direction or scenery frame
  std::int32_t number;     // default 1
  float prices[5];         // default -1 each
  std::int32_t beer;       // default -1
  float beer_price;
  std::int32_t age;
  std::uint8_t broken;
};

// kinds 13 (Path) and 14 (Grass).
struct TileLineCommand {
  std::int32_t x, y;
  std::int32_t direction;  // 0 to 7: N, NE, E, SE, S, SW, W, NW
  std::int32_t count;
};

// kinds 15 (LoadScript) and 25 (ShowMenu).
struct TextPairCommand {
  char* first;
  char* second;  // may be null
};

// kind 16.
struct AreaCommand {
  std::int32_t area_kind;    // 1 beach, 2 sea
  std::int32_t point_count;
  std::int32_t* points;      // point_count pairs x, y
  std::int32_t corners[8];
};

// kind 17.
struct BoatPointCommand {
  float x, y, z;
  std::int32_t role;  // 0 plain, 1 unload, 2 destroy
};

// kinds 18 (BoatEntry) and 19 (BoatExit): the values a b c d e as written.
struct BoatGateCommand {
  float a, b, z, d, e;
  std::int32_t c;
};

inline constexpr int kBoatGuestTypes = 20;
inline constexpr int kBoatGuestNameBytes = 64;

// kind 20.
struct BoatEventCommand {
  float hour;
  std::int32_t day;
  std::int32_t timing;        // 0 one day, 1 daily (default), 2 from a day on, 3 at once
  std::int32_t arrival_kind;  // 0 random, 1 plain count, 2 listed types, 3 performance
  char guest_types[kBoatGuestTypes][kBoatGuestNameBytes];
  std::int32_t guest_counts[kBoatGuestTypes];
  std::int32_t random_flags[kBoatGuestTypes];
  std::int32_t count;
};

// kind 21.
struct CircuitPointCommand {
  std::int32_t x, y;
  std::int32_t circuit;  // 1 powerboat, 0 otherwise
};

// kind 22.
struct DisasterCommand {
  std::int32_t disaster_kind;  // 0 sharks, 1 water contamination, 2 beer shortage, 3 lightning, 4 strike
  std::int32_t rect[4];
  float duration;
  float hour;
  std::int32_t day;
  std::int32_t scale;
  float value;
  std::int32_t beer;
  std::int32_t replacement_beer;
  float replacement_strength;  // default 0.5
  char* target;
};

inline constexpr int kDesireSlots = 26;

// kind 23.
struct WeatherCommand {
  std::int32_t weather_state;  // 0 heat wave ... 5 thunderstorm
  float hour;
  std::int32_t day;
  float modifiers[kDesireSlots];
};

// kind 24.
struct CameraCommand {
  float x, y, z;
  float duration;
};

}  // namespace vux::script

namespace vux::world_script {

inline constexpr std::uint32_t kMaxStates = 10;
inline constexpr std::uint32_t kMaxHandlers = 5;

struct WorldScriptState {
  std::int32_t id;  // never set: kUnset
  std::array<script::ScriptHandler, kMaxHandlers> handlers;
  std::uint32_t handler_count;
  script::ScriptCommand* on_entry;
  script::ScriptCommand* on_exit;
  script::ScriptCommand* on_update;
};

// Create with `new WorldScript{}` (it holds strings), then Construct.
struct WorldScript {
  std::array<WorldScriptState, kMaxStates> states;
  std::uint32_t state_count;
  std::array<std::string, kMaxStates> state_names;
  std::int32_t block_selector;  // while parsing: 0 entry, 1 exit, 2 update, 3 receipt, 4 send
  std::uint32_t current_state;  // while parsing the state being read; at run time the world's state
};

}  // namespace vux::world_script

namespace vux::world_script_parse {

using Memory = script_program::Memory;

// Which options each Weather, Disaster and BoatEvent command wrote, by payload.
// Weather: 1 Day, 2 Time. Disaster: 1 Day, 2 Time, 4 Duration, 8 Scale,
// 0x10 Rect, 0x20 DisasterValue, 0x40 BeerType, 0x80 ReplacementBeer.
// BoatEvent: 1 a day, 2 Time, 4 an arrival kind or count.
struct ParseDetails {
  std::unordered_map<const void*, std::uint32_t> flags;
};

class ParseError : public std::runtime_error {
 public:
  explicit ParseError(const std::string& reason, std::size_t offset = 0)
      : std::runtime_error(reason), offset_(offset) {}
  // Where the parse stopped, as a byte offset into the text: just behind the
  // word it could not take, so that its line can be named.
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

inline constexpr int kMaxNesting = 64;

// Parses the first `length` bytes of `text` and adds their states to the
// program. `beer_resolver` turns a Disaster's beer name into a beer id (null:
// such a command fails). On failure throws ParseError (or std::bad_alloc when
// `memory` has no storage) and the program is exactly as before the call,
// with every block the parse obtained released. `details`, when given, is
// emptied first and filled only on success.
// Top-level errors: "script ends inside a command", "the world script must
// start with a State", "too many states", "too many message handlers",
// "unrecognized message name in the world script: ", "unrecognized command in
// a world script message handler: ", "unrecognized command in a world script
// state: ", "state declared twice in the world script: ".
// Command errors: "unterminated If condition", "unrecognized If operator in
// the world script: ", "Else without If", "If nested too deeply in the world
// script", "unrecognized name in the world script: ", "variable number out
// of range in the world script: " (Var outside 0-31, ScenarioObj outside
// 0-3), "unrecognized function in the world script: ", "ChangeState in the
// world script expects Time", "unrecognized Create type in the world script: ",
// "unrecognized Create option in the world script: ", "too many Create
// Prices", "unrecognized direction: ", "unrecognized area type in the world
// script", "invalid Area point count", "too many or oversized BoatEvent guest
// types", "unrecognized disaster type: ", "unrecognized disaster option: ",
// "Beer resolver unavailable", "unrecognized weather type: ", "unrecognized
// weather option: " (a trailing ": " is followed by the offending word).
void Parse(world_script::WorldScript& script, const char* text, unsigned long length, const Vocabulary& vocabulary,
           const Memory& memory, int (*beer_resolver)(const char*), ParseDetails* details);

// The first difference between two programs, empty when they are equal:
// "state count"; "state <i>: name", ": handler count or state id", ": message
// id"; a list path "state <i>/list <j>/<n>" (j 0 entry, 1 exit, 2 update) or
// "state <i>/receipt <k>/<n>", "/send <k>/<n>", continued by "/then/<n>" and
// "/else/<n>" inside an If, then ": list length", ": opcode", ": null
// payload", ": unsupported opcode" or ": payload of opcode <kind>". `details`,
// when given, is what the parse of `b` recorded; it decides which unwritten
// options of Weather, Disaster and BoatEvent commands take part.
std::string Diff(const world_script::WorldScript& a, const world_script::WorldScript& b, const ParseDetails* details);

struct Counts {
  std::uint32_t total = 0;
  std::array<std::uint32_t, 26> by_kind{};  // kinds 0 to 25
};
// Commands of every state's lists and handlers, nested If lists included.
Counts Count(const world_script::WorldScript& script);

// All states unused, lists null, counts 0, names empty, current state 0.
void Construct(world_script::WorldScript& script);
// Releases every list and resets lists, counts, names and the current state.
void Destroy(world_script::WorldScript& script, const Memory& memory);
// Releases every list without resetting anything (before the storage is freed).
void Destruct(world_script::WorldScript& script, const Memory& memory);
// Releases a command list of a world script (every node and what it owns).
void ReleaseList(script::ScriptCommand* head, const Memory& memory);

}  // namespace vux::world_script_parse

namespace vux::world {

// Count "world.script-construct" / "world.script-destruct" and run
// Construct / Destruct with the game's Memory.
void WorldScriptConstruct(world_script::WorldScript& script);
void WorldScriptDestruct(world_script::WorldScript& script);

}  // namespace vux::world
