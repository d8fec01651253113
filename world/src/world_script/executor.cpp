// The world-script executor: one command on the running World.
#include <cmath>
#include <cstring>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "scripting/script_runtime.h"
#include "scripting/world_script.h"
#include "world/events.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/path_tiles.h"
#include "world/placement.h"
#include "world/weather.h"
#include "world/world_links.h"
#include "world/world_script.h"
#include "world_internal.h"

namespace vux::world {
namespace {

using script::ScriptCommand;
using script::ScriptOperand;
using script::ScriptValue;

// Carries out one parsed world-script command. Control enters at WorldScriptExecute or
// ExecuteWorldScriptCommand, and Run picks a handler by the command's kind; an if command feeds
// its chosen list back through ExecuteWorldScriptCommand, so nested commands meet the same checks.
// Handlers read and write script values through the counted wrappers and pass the rest to the map
// grid, the ferry, the weather, the event list or the linked services, mostly doing nothing when
// that target is absent. Two World flags hold commands back: loading, and startup_entered_again
// for those that build the island.
test::CallCounter g_get("world.get-script-value");
test::CallCounter g_set("world.set-script-value");
test::CallCounter g_execute("world.script-execute-command");

// Rounded to float, 1/32767 becomes exactly 32769/1073741824, the value kRandFraction has in the
// world queries. A draw of 32767 therefore gives a little less than 1.
constexpr double kRandUnit = static_cast<double>(1.0f / 32767.0f);
// Compared with the walkable bits of the world queries, 0x80 is left out, so that bit alone does
// not make a cell a spot.
constexpr std::uint32_t kSpotBits = 0x10000002u;
constexpr std::uint32_t kSpotBlocked = 0x10u;
// Shares 0x10000000 with kSpotBits, so a tile paved by a path command can take scripted objects
// unless it has the blocked bit. The grass bits overlap neither spot mask and leave that answer as
// it was.
constexpr std::uint32_t kPathBits = 0x10000080u;
constexpr std::uint32_t kGrassBits = 0x7000u;
// As many draws as a random walk point may take.
constexpr std::uint32_t kMaxSpotTries = 1u << 22;
constexpr std::size_t kKeyBytes = 64;
constexpr std::size_t kSceneryTextBytes = 32;

// Goes through the counted wrapper so that values read by commands show in the counter too; Write
// does the same for stores.
ScriptValue Read(World& w, const ScriptOperand& operand) {
  return detail::CountedGetScriptValue(w, static_cast<int>(operand.kind), static_cast<const int*>(operand.payload));
}

void Write(World& w, const ScriptOperand& operand, const ScriptValue& value) {
  detail::CountedSetScriptValue(w, static_cast<int>(operand.kind), operand.payload, value.type,
                                static_cast<int>(value.payload));
}

// A float truncated toward zero, 0 when not finite or of magnitude 2^63 or more.
std::uint32_t Truncate(float f) {
  // The negated test also catches NaN. The step through a 64-bit integer matters because casting a
  // negative float straight to unsigned is undefined: -2.7 becomes -2 and then 0xFFFFFFFE.
  if (!(std::fabs(f) < 9.2233720368547758e18f)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(f));
}

std::int32_t MessageInteger(const ScriptValue& v) {
  if (v.type == script::kInteger) return static_cast<std::int32_t>(v.payload);
  // Only the low byte of a truth value counts; the bytes above it are masked off.
  if (v.type == script::kTruth) return static_cast<std::int32_t>(v.payload & 0xFFu);
  return static_cast<std::int32_t>(Truncate(script::PayloadFloat(v.payload)));
}

// Zero and NaN both mean that no time was given; a negative time does count as given.
bool Given(float time) { return time != 0.0f && !std::isnan(time); }

// With no current handler the message is dropped. A delay that is not given posts at once.
void PostOrDelay(const messages::Message& message, float delay) {
  messages::Handler* handler = messages::message_facade::Current();
  if (handler == nullptr) return;
  if (Given(delay)) {
    messages::message_facade::PostDelayed(*handler, message, delay);
  } else {
    messages::message_facade::Post(*handler, message);
  }
}

void RunMessage(World& w, const script::MessageCommand& c) {
  messages::Message m;
  m.sender = messages::kNobody;
  m.receiver = MessageInteger(Read(w, c.receiver));
  m.type = c.message;
  m.flags = MessageInteger(Read(w, c.flags));
  m.data = MessageInteger(Read(w, c.data));
  float delay = c.time;
  // The random number is drawn only when there is a maximum, so other messages leave the shared
  // sequence alone. With time 2, maximum 6 and r = 0.5 the delay is 2 + 4 * 0.5 = 4.
  if (Given(c.max_time)) {
    const double r = game::Rand() * kRandUnit;
    delay = static_cast<float>(c.time + (static_cast<double>(c.max_time) - c.time) * r);
  }
  PostOrDelay(m, delay);
}

// The stored count is capped at kMaxStates to keep the search inside the name array. No script, no
// name or no match gives -1.
int StateIndex(const world_script::WorldScript* script, const char* name) {
  if (script == nullptr || name == nullptr) return -1;
  const std::uint32_t count = std::min(script->state_count, world_script::kMaxStates);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (script->state_names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// The state is not switched here: the world gets a message from itself with the state's index as
// data, so the change can be delayed like other messages. An unknown name still posts, with -1.
void RunChangeState(World& w, const script::StateNameCommand& c) {
  if (w.loading) return;
  messages::Message m;
  m.sender = kWorldObject;
  m.receiver = kWorldObject;
  m.type = 3;
  m.data = StateIndex(w.world_script, c.state);
  PostOrDelay(m, c.time);
}

// The target's type decides the kind of arithmetic and the type written back. For an integer
// target a float source is truncated first: 7 divided by 2.9 becomes 7 / 2 = 3.
void RunArithmetic(World& w, std::uint32_t kind, const script::ValueCommand& c) {
  const ScriptValue target = Read(w, c.target);
  const ScriptValue source = Read(w, c.source);
  ScriptValue result;
  if (target.type == script::kInteger) {
    // Unsigned arithmetic wraps at 32 bits, where signed overflow would be undefined.
    const std::uint32_t s = source.type == script::kFloat ? Truncate(script::PayloadFloat(source.payload)) : source.payload;
    const std::uint32_t t = target.payload;
    std::uint32_t r = 0;
    switch (kind) {
      case script::kAdd: r = t + s; break;
      case script::kMinus: r = t - s; break;
      // An integer division by zero would be undefined, so it is answered with 0.
      case script::kDivide: r = s == 0 ? 0 : t / s; break;
      default: r = t * s; break;
    }
    result = {script::kInteger, r};
  } else {
    // Worked out in double and narrowed to float once, when the result is stored.
    const double t = script::PayloadFloat(target.payload);
    const double s = source.type == script::kFloat ? script::PayloadFloat(source.payload) : source.payload;
    double r = 0.0;
    switch (kind) {
      case script::kAdd: r = t + s; break;
      case script::kMinus: r = t - s; break;
      case script::kDivide: r = t / s; break;
      default: r = t * s; break;
    }
    result = {script::kFloat, script::FloatPayload(static_cast<float>(r))};
  }
  Write(w, c.target, result);
}

// Marked noreturn because the fatal error ends the command: callers go on as if the text had
// passed.
[[noreturn]] void RefuseKey(int kind, const char* text) {
  const char* what = kind == 1 ? "scenery type" : kind == 2 ? "building type" : "guest type";
  game::FatalError("Unrecognized %s \"%s\" in the gameplay data", what, text);
}

// The key and name must fit their fields with their terminators.
void CheckCreateTexts(const script::CreateCommand& c) {
  const char* key = c.key ? c.key : "";
  // Scenery keeps its key and its name in halves of one field, so each may have 31 characters,
  // against 63 for the key of another kind.
  const std::size_t key_room = c.object_kind == 1 ? kSceneryTextBytes : kKeyBytes;
  if (std::strlen(key) >= key_room) RefuseKey(c.object_kind, key);
  if (c.object_kind == 1 && c.name && std::strlen(c.name) >= kSceneryTextBytes) RefuseKey(1, c.name);
}

// Fills in what stays the same for each object of one command. Buildings get their position here,
// while scenery and guests get theirs in RunCreate. CheckCreateTexts has to run first, as the
// copies below would cut a long text without a word.
PlacementPayload BasePayload(const script::CreateCommand& c) {
  PlacementPayload p;
  std::strncpy(p.key, c.key ? c.key : "", sizeof p.key - 1);
  if (c.object_kind == 1) {
    // Must follow the copy of the key: strncpy pads the rest of the field with zeros and would
    // wipe out a name already placed in the second half.
    if (c.name) std::strncpy(p.key + kSceneryTextBytes, c.name, kSceneryTextBytes - 1);
    // The direction is cut to one byte and moved above the low byte: direction 3 gives 0x301.
    p.w2 = 1u | (static_cast<std::uint32_t>(c.direction & 0xFF) << 8);  // a frame is given, and which
    p.w3 = IntWord(-2);
  } else if (c.object_kind == 2) {
    p.w0 = IntWord(c.x);
    p.w1 = IntWord(c.y);
    p.w2 = IntWord(c.direction);
    // The price words are separate members, not an array, so a list of pointers lets the loop fill
    // them in order, from prices[0] in w3 to prices[4] in w7.
    std::uint32_t* prices[5] = {&p.w3, &p.w4, &p.w5, &p.w6, &p.w7};
    for (int i = 0; i < 5; ++i) *prices[i] = FloatWord(c.prices[i]);
    p.beer = c.beer;
    p.strength = c.beer_price;
    p.age = c.age;
    p.broken = c.broken;
  }
  return p;
}

bool SpotCell(std::uint32_t flags) { return (flags & kSpotBits) != 0 && (flags & kSpotBlocked) == 0; }

bool AnySpot(const map::Grid& grid) {
  for (const map::GridCell& cell : grid.cells) {
    if (SpotCell(cell.flags)) return true;
  }
  return false;
}

// A random world point on a cell that takes scripted objects; false when the
// map has none or the draws give up.
bool RandomSpot(const World& w, float& x, float& y, map::Tile& tile) {
  const map::Grid* grid = w.map_grid;
  // One scan of the grid first, so that a map with no fitting cell is refused at once instead of
  // after millions of draws.
  if (grid == nullptr || grid->cells.empty() || !AnySpot(*grid)) return false;
  for (std::uint32_t tries = 0; tries < kMaxSpotTries; ++tries) {
    const double r1 = game::Rand() * kRandUnit;
    const double r2 = game::Rand() * kRandUnit;
    // Each try overwrites x, y and tile, so the caller may use them only when the function returns
    // true.
    x = static_cast<float>(r1 * 3998.0 + 1.0);
    y = static_cast<float>(r2 * 7998.0 + 1.0);
    tile = grid->WorldPointToTile(x, y);
    if (SpotCell(grid->CellAt(tile.column % grid->width, tile.row % grid->height).flags)) return true;
  }
  return false;
}

bool Place(int kind, const PlacementPayload& payload) {
  messages::Message m;
  m.sender = kWorldObject;
  m.receiver = kWorldObject;
  m.type = 0;
  m.data = kind;
  // Cleared before posting; otherwise the id left by an earlier placement would pass for success.
  // The answer relies on the placement having set the id by the time PostPlaceCommand returns.
  detail::LastPlacedId() = -1;
  PostPlaceCommand(m, &payload);
  return detail::LastPlacedId() >= 0;
}

void RunCreate(World& w, const script::CreateCommand& c) {
  if (w.loading) return;
  if (c.object_kind < 1 || c.object_kind > 3) {
    game::FatalError("The world script asked to create an unrecognized kind of object");
  }
  CheckCreateTexts(c);
  PlacementPayload payload = BasePayload(c);
  // A building is placed once, whatever number the command gives, and its result is not looked at.
  if (c.object_kind == 2) {
    Place(2, payload);
    return;
  }
  // A number of 0 or less creates nothing. The same payload serves each round, with only the
  // position words rewritten.
  for (std::int32_t i = 0; i < c.number; ++i) {
    float x = static_cast<float>(c.x);
    float y = static_cast<float>(c.y);
    map::Tile tile{static_cast<std::uint32_t>(c.x), static_cast<std::uint32_t>(c.y)};
    // A random spot is used only when both coordinates are negative, and it is drawn anew in each
    // round, so a command for 3 objects at -1, -1 draws 3 spots.
    if (c.x < 0 && c.y < 0 && !RandomSpot(w, x, y, tile)) {
      log::Write("world script: no free tile for a scripted %s on map \"%s\"", c.key ? c.key : "", w.map_id);
      return;
    }
    // Scenery is placed by tile and guests by world point, so the script's own coordinates are
    // tile numbers for the one and world units for the other.
    if (c.object_kind == 1) {
      payload.w0 = tile.column;
      payload.w1 = tile.row;
    } else {
      payload.w0 = FloatWord(x);
      payload.w1 = FloatWord(y);
    }
    if (!Place(c.object_kind, payload)) return;  // the lists are full: the rest would be refused too
  }
}

void RunTileLine(World& w, const script::TileLineCommand& c, std::uint32_t bits) {
  // The empty-grid test also protects the remainders below from a width or height of zero.
  if (w.loading || c.count < 1 || w.map_grid == nullptr || w.map_grid->cells.empty()) return;
  map::Grid& grid = *w.map_grid;
  // A straight walk repeats within width x height tiles; a second round leaves
  // every flag and tile as the first made them.
  const std::uint64_t cap = 2ull * grid.width * grid.height;
  // Caps a very long line: on a grid of 10 by 20, a count of 1000000 makes 400 steps. The 2ull
  // keeps the product in 64 bits.
  const std::uint64_t steps = std::min<std::uint64_t>(static_cast<std::uint64_t>(c.count), cap);
  std::uint32_t x = static_cast<std::uint32_t>(c.x) % grid.width;
  std::uint32_t y = static_cast<std::uint32_t>(c.y) % grid.height;
  for (std::uint64_t i = 0; i < steps; ++i) {
    // The bits are added and none removed, and they are set before RebuildTile so that the rebuild
    // can see them.
    grid.CellAt(x, y).flags |= bits;
    if (w.path_tiles) w.path_tiles->RebuildTile(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), false);
    const map::Tile next = grid.GetNeighbour(x, y, c.direction);
    x = next.column;
    y = next.row;
  }
}

void RunLoadScript(World& w, const script::TextPairCommand& c) {
  // The context's script host comes first and the world's own is the fallback; RunWeather picks
  // its weather in the same order.
  world_script_host::WorldScriptHost* host = game::GetContext().world_script_host;
  if (host == nullptr) host = w.script_host;
  if (host != nullptr) host->AddScript(c.first, c.second);
}

void RunArea(World& w, const script::AreaCommand& c) {
  if (w.map_grid == nullptr) return;
  map::Area area;
  // A null point list counts as empty whatever point_count says, and a negative count is raised to
  // 0 so that reserve never gets a huge size.
  const std::int32_t points = c.points ? std::max(c.point_count, 0) : 0;
  area.tiles.reserve(static_cast<std::size_t>(points));
  // Points lie as flat pairs: point i has its x at 2 * i and its y at 2 * i + 1, so the array must
  // hold twice point_count numbers.
  for (std::int32_t i = 0; i < points; ++i) area.tiles.emplace_back(c.points[2 * i], c.points[2 * i + 1]);
  area.x0 = c.corners[0];
  area.y0 = c.corners[1];
  // The corners are pairs as well; the area keeps the first, at 0 and 1, and the fourth, at 6 and
  // 7.
  area.x1 = c.corners[6];
  area.y1 = c.corners[7];
  if (c.area_kind == 1) {
    w.map_grid->AddBeachArea(std::move(area));
  } else {
    w.map_grid->AddSeaArea(std::move(area));
  }
}

void RunBoatEvent(World& w, const script::BoatEventCommand& c) {
  if (w.ferry == nullptr) return;
  ferry::Boat boat;
  boat.guest_info = c.arrival_kind;
  // Bounded by both array sizes, so neither the command nor the boat is read or written past its
  // end if one of the constants changes.
  for (int i = 0; i < ferry::kBoatEntries && i < script::kBoatGuestTypes; ++i) {
    std::strncpy(boat.guest_keywords[i], c.guest_types[i], 63);
    // strncpy adds no terminator when the text fills its 63 characters, so the last byte is set by
    // hand.
    boat.guest_keywords[i][63] = '\0';
    boat.guest_counts[i] = c.guest_counts[i];
    boat.guest_random[i] = c.random_flags[i];
  }
  boat.guests = c.count;
  boat.time = c.hour;
  boat.day = c.day;
  boat.time_flags = c.timing;
  ferry::ferry_facade::AddBoatEvent(w.ferry, &boat);
}

void RunDisaster(const script::DisasterCommand& c) {
  disaster::Manager* events = disaster::event_facade::Current();
  if (events == nullptr) return;
  disaster::Event e;
  e.kind = c.disaster_kind;
  for (int i = 0; i < 4; ++i) e.rect[i] = c.rect[i];
  e.duration = c.duration;
  e.hour = c.hour;
  e.day = static_cast<std::uint32_t>(c.day);
  e.scale = c.scale;
  e.value = c.value;
  e.beer = c.beer;
  e.replacement_beer = c.replacement_beer;
  e.replacement_strength = c.replacement_strength;
  // The target is set only when the script gave one, since building a string from null is
  // undefined.
  if (c.target) e.target = std::string(c.target);
  disaster::event_facade::AddEvent(events, std::move(e));
}

void RunWeather(World& w, const script::WeatherCommand& c) {
  weather::Weather* weather = game::GetContext().weather;
  if (weather == nullptr) weather = w.weather;
  if (weather == nullptr) return;
  weather::WeatherEntry entry;
  entry.kind = static_cast<std::uint32_t>(c.weather_state);
  entry.hour = c.hour;
  entry.day = static_cast<std::uint32_t>(c.day);
  // Stops at the smaller of the two sizes; entries beyond it keep what WeatherEntry starts with.
  for (int i = 0; i < weather::kDesireCount && i < script::kDesireSlots; ++i) {
    entry.modifiers[static_cast<std::size_t>(i)] = c.modifiers[i];
  }
  weather::runtime::InsertEntry(weather, entry);
}

void RunCamera(const script::CameraCommand& c) {
  // Following is stopped before the scroll starts, and it stops even when no scroll service is
  // linked.
  if (GetHostLinks().stop_following) GetHostLinks().stop_following();
  if (GetWorldScriptServices().scroll_to_world_point) {
    GetWorldScriptServices().scroll_to_world_point(c.x, c.y, c.duration);
  }
}

void RunShowMenu(const script::TextPairCommand& c) {
  const WorldScriptServices& s = GetWorldScriptServices();
  // The dialog is noted before it is shown, and either service may be missing without holding back
  // the other.
  if (s.note_script_dialog) s.note_script_dialog(c.first);
  if (s.show_dialog_with_text) s.show_dialog_with_text(c.first, c.second);
}

// The next pointer is read after the command has run, so a command must not free itself or its
// list while running. A null list does nothing, which is how an if without an else part passes.
void RunList(World& w, ScriptCommand* list) {
  for (ScriptCommand* c = list; c != nullptr; c = c->next) ExecuteWorldScriptCommand(w, *c);
}

void RunIf(World& w, const script::IfCommand& c) {
  const bool holds = EvalCondition(w, static_cast<int>(c.left.kind), static_cast<int*>(c.left.payload),
                                   static_cast<int>(c.right.kind), static_cast<int*>(c.right.payload), c.op);
  RunList(w, holds ? c.then_list : c.else_list);
}

// The cast is unchecked: the type must be the one that belongs to c.kind, and the payload must not
// be null.
template <typename T>
const T& As(const ScriptCommand& c) {
  return *static_cast<const T*>(c.payload);
}

// Commands that build the island: its placed objects and paved tiles, and the
// entries of its lists (areas, boat route and timetable, circuits, event and
// weather schedules, object scripts).
bool BuildsTheIsland(const ScriptCommand& c) {
  // Boat entry and exit gates are not listed, so they are set again on a second startup.
  switch (c.kind) {
    case script::kCreate: case script::kPath: case script::kGrass: case script::kLoadScript:
    case script::kArea: case script::kBoatPoint: case script::kCircuitPoint: case script::kDisaster:
    case script::kWeather:
      return true;
    case script::kBoatEvent: return As<script::BoatEventCommand>(c).timing != 3;  // a boat due at once is an arrival
    default: return false;
  }
}

void Run(World& w, ScriptCommand& c) {
  if (c.kind >= script::kUnrecognized) game::FatalError("The world script ran an unrecognized command");
  // Has to come before BuildsTheIsland, which reads the payload of a boat event.
  if (c.payload == nullptr) return;  // every command the parser builds has one
  // Built twice, the island would stack its objects and its lists would no
  // longer match a save's counts of them.
  if (w.startup_entered_again && BuildsTheIsland(c)) return;
  switch (c.kind) {
    case script::kFunction: {
      const std::int32_t id = As<script::FunctionCommand>(c).function;
      if (id != 7) CallScriptFunction(w, id);
      break;
    }
    case script::kMessage: RunMessage(w, As<script::MessageCommand>(c)); break;
    case script::kChangeState: RunChangeState(w, As<script::StateNameCommand>(c)); break;
    case script::kIf: RunIf(w, As<script::IfCommand>(c)); break;
    // The four operations share one payload type, so the kind is passed along to tell them apart.
    case script::kAdd: case script::kMinus: case script::kDivide: case script::kMultiply:
      RunArithmetic(w, c.kind, As<script::ValueCommand>(c));
      break;
    case script::kSet: {
      const auto& v = As<script::ValueCommand>(c);
      // Type and payload are passed on as read, without the conversion that RunArithmetic makes.
      Write(w, v.target, Read(w, v.source));
      break;
    }
    case script::kPlaySound:
      if (GetWorldScriptServices().play_sound) GetWorldScriptServices().play_sound(As<script::SoundCommand>(c).name);
      break;
    case script::kCreate: RunCreate(w, As<script::CreateCommand>(c)); break;
    case script::kPath: RunTileLine(w, As<script::TileLineCommand>(c), kPathBits); break;
    case script::kGrass: RunTileLine(w, As<script::TileLineCommand>(c), kGrassBits); break;
    case script::kLoadScript: RunLoadScript(w, As<script::TextPairCommand>(c)); break;
    case script::kArea: RunArea(w, As<script::AreaCommand>(c)); break;
    case script::kBoatPoint: {
      const auto& p = As<script::BoatPointCommand>(c);
      if (w.map_grid) w.map_grid->AddBoatPoint(p.x, p.y, 0.0f, p.role);
      break;
    }
    // Both gates use one payload layout and differ only in the grid call they end in.
    case script::kBoatEntry: case script::kBoatExit: {
      const auto& g = As<script::BoatGateCommand>(c);
      if (w.map_grid == nullptr) break;
      if (c.kind == script::kBoatEntry) {
        w.map_grid->SetBoatEntry(g.a, g.b, 0.0f, g.c, g.d, g.e);
      } else {
        w.map_grid->SetBoatExit(g.a, g.b, 0.0f, g.c, g.d, g.e);
      }
      break;
    }
    case script::kBoatEvent: RunBoatEvent(w, As<script::BoatEventCommand>(c)); break;
    case script::kCircuitPoint: {
      const auto& p = As<script::CircuitPointCommand>(c);
      w.AddCircuitPoint(p.circuit, p.x, p.y);
      break;
    }
    case script::kDisaster: RunDisaster(As<script::DisasterCommand>(c)); break;
    case script::kWeather: RunWeather(w, As<script::WeatherCommand>(c)); break;
    case script::kMoveCamera: RunCamera(As<script::CameraCommand>(c)); break;
    case script::kShowMenu: RunShowMenu(As<script::TextPairCommand>(c)); break;
    default: break;  // kinds 3 and 5 belong to object scripts
  }
}

}  // namespace

// Calls made straight to GetScriptValue are not counted; this wrapper is what moves the counter.
ScriptValue detail::CountedGetScriptValue(World& w, int kind, const int* payload) {
  g_get.Count();
  return GetScriptValue(w, kind, payload);
}

void detail::CountedSetScriptValue(World& w, int kind, const void* payload, int type, int value) {
  g_set.Count();
  SetScriptValue(w, kind, payload, type, value);
}

void ExecuteWorldScriptCommand(World& w, ScriptCommand& command) {
  Run(w, command);
  // Counted after running, so the commands inside an if are counted before the if itself: an if
  // that runs two plain commands adds 3. A command that Run skips is counted as well.
  g_execute.Count();
}

void WorldScriptExecute(ScriptCommand& command) {
  World* w = game::GetContext().world;
  // Without a running world the command is dropped and not counted.
  if (w != nullptr) ExecuteWorldScriptCommand(*w, command);
}

}  // namespace vux::world
