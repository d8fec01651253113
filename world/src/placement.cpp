// Objects made on request, and the World as a message receiver.
#include "world/placement.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "render/map_view.h"
#include "world/map.h"
#include "world/world_params.h"
#include "world_internal.h"

namespace vux::world {
namespace {

test::CallCounter g_receive("world.receive-message");
test::CallCounter g_place("world.post-place-command");
test::CallCounter g_from_message("world.create-object-from-message");
test::CallCounter g_humans("world.post-message-to-humans");
test::CallCounter g_class_alt("world.post-message-to-class-alt");
test::CallCounter g_buildings("world.post-message-to-buildings");
test::CallCounter g_class("world.post-message-to-class");
// Indexed by object type, so the order must follow the type numbers. CreateObject rejects types 0
// and 19 before counting, so it leaves those two entries alone.
test::CallCounter g_create_counters[21] = {
    test::CallCounter("world.create-object-none"),    test::CallCounter("world.create-scenery"),
    test::CallCounter("world.create-building"),       test::CallCounter("world.create-guest"),
    test::CallCounter("world.create-vehicle"),        test::CallCounter("world.create-table"),
    test::CallCounter("world.create-service-staff"),  test::CallCounter("world.create-lifeguard"),
    test::CallCounter("world.create-mechanic"),       test::CallCounter("world.create-rep"),
    test::CallCounter("world.create-builder"),        test::CallCounter("world.create-cleaner"),
    test::CallCounter("world.create-security-guard"), test::CallCounter("world.create-shark"),
    test::CallCounter("world.create-cabaret"),        test::CallCounter("world.create-singer"),
    test::CallCounter("world.create-weight-lifter"),  test::CallCounter("world.create-catwalk"),
    test::CallCounter("world.create-wet-t-shirt"),    test::CallCounter("world.create-snooty-staff"),
    test::CallCounter("world.create-aerobic")};

// Slightly less than 1/32767: a Rand value of 32767 gives 1073741823/1073741824, just short of 1.
constexpr double kRandFraction = 32769.0 / 1073741824.0;
constexpr int kStartState = 1;
constexpr int kStateMessage = 3;
constexpr int kReplyMessage = 1;
constexpr int kDeleteMessage = 0;
constexpr int kArrivalMessage = 63;
constexpr float kArrivalSpread = 2.0f;

// One row per performer type: its number, the fixed key it is created under, and whether
// SetTypeState sets the type before the state or after it.
struct Performer {
  int type;
  const char* key;
  bool type_first;
};
constexpr Performer kPerformers[] = {{16, "WeightLifter", false}, {15, "Singer", false}, {20, "Aerobic", false},
                                     {14, "Cabaret", true},       {17, "Catwalk", true},   {18, "WetTShirt", true}};

// Needs an object manager. Make returns -1 without one, so code that holds an id from Make can
// rely on it.
object::Manager& Objects(World& w) { return *w.object_manager; }

// A bounded copy of a text field of the payload.
std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

void Message(World& w, std::int32_t receiver, int type, std::int32_t data) {
  messages::Message m;
  m.sender = kWorldObject;
  m.receiver = receiver;
  m.type = type;
  m.data = data;
  detail::Post(w, m);
}

void Start(World& w, std::int32_t id) { Message(w, id, kStateMessage, kStartState); }

// A missing manager or create link gives -1. Callers treat any negative id as failure and stop
// before changing counts or posting messages.
std::int32_t Make(World& w, const char* name, int type) {
  const auto& links = GetObjectLinks();
  if (w.object_manager == nullptr || links.create == nullptr) return -1;
  return links.create(Objects(w), name, type);
}

// The order of the two calls depends on the object, so keep it when adding a type. With the type
// first, a negative state means that no state is set, as guests and tables ask.
void SetTypeState(World& w, std::int32_t id, int type, int state, bool type_first = true) {
  const auto& links = GetObjectLinks();
  if (!type_first && links.set_state) links.set_state(Objects(w), id, static_cast<std::uint32_t>(state));
  if (links.set_type) links.set_type(Objects(w), id, type);
  if (type_first && state >= 0 && links.set_state) links.set_state(Objects(w), id, static_cast<std::uint32_t>(state));
}

void Teleport(World& w, std::int32_t id, float x, float y, float z) {
  const auto& links = GetObjectLinks();
  const float xyz[3] = {x, y, z};
  if (links.teleport) links.teleport(Objects(w), id, xyz);
}

// The record lives on this stack frame and points at the caller's payload and building data, so a
// set-up callback must copy whatever it wants to keep. `type` indexes the link table directly and
// has to be a valid object type.
void SetUp(World& w, std::int32_t id, int type, std::int32_t def_id, const void* payload,
           const BuildingSetUp* building = nullptr) {
  const auto& links = GetObjectLinks();
  if (links.set_up[type] == nullptr) return;
  ObjectSetUp set_up;
  set_up.type = type;
  set_up.def_id = def_id;
  set_up.payload = payload;
  set_up.building = building;
  links.set_up[type](Objects(w), id, set_up);
}

// Finds the word anywhere in the name in any letter case, so "OldLitterBag" matches. Writing the
// bound as i + 6 avoids an unsigned underflow for names shorter than six characters.
bool IsLitter(const std::string& name) {
  for (std::size_t i = 0; i + 6 <= name.size(); ++i) {
    if (ascii::EqualsNoCase(std::string_view(name).substr(i, 6), "litter")) return true;
  }
  return false;
}

// The key field holds two texts: the definition key at the start and the object's own name from
// byte 32. The name decides whether the piece is litter, which counts towards a limit, or scenery,
// which adds its rating to the scenic value.
std::int32_t CreateScenery(World& w, const PlacementPayload& p) {
  const std::string key = Field(p.key, 31);
  const std::string name = Field(p.key + 32, 31);
  const bool litter = IsLitter(name);
  float value = 0.0f;
  if (litter) {
    // Checked before anything is created, so a refused piece leaves no object and no changed count
    // behind.
    if (w.litter >= kMaxLitter) return -1;
  } else if (w.world_params && !w.world_params->scenery.empty()) {
    const std::int32_t def = world_params::GetSceneryId(w.world_params, key.c_str());
    value = world_params::GetSceneryDef(w.world_params, def).rating;
  }
  const std::int32_t def = w.world_params ? world_params_queries::FindSceneryId(w.world_params, key.c_str()) : -1;
  // Created under the definition key, then given the object's own name.
  const std::int32_t id = Make(w, key.c_str(), 1);
  if (id < 0) return -1;
  if (GetObjectLinks().set_name) GetObjectLinks().set_name(Objects(w), id, name.c_str());
  // The totals change only once the object exists, so a failed creation leaves them as they were.
  if (litter) {
    ++w.litter;
  } else {
    w.scenic_value += value;
  }
  SetTypeState(w, id, 1, 0);
  if (w.map_grid) {
    const map::WorldPoint at = w.map_grid->TileToWorldOrigin(p.w0, p.w1);
    const float xyz[3] = {at.x, at.y, at.z};
    if (GetObjectLinks().set_position) GetObjectLinks().set_position(Objects(w), id, xyz);
  }
  SetUp(w, id, 1, def, &p);
  // Posted after the set-up because the message may be delivered before this call returns, and the
  // object needs its position and definition by then.
  Start(w, id);
  return id;
}

// The ground under a world point, read at its whole coordinates; 0 without a
// view or off the int range.
float GroundAt(const World& w, float x, float y) {
  constexpr float kIntRange = 2147483648.0f;
  // Converting a float outside the int range is undefined, so such values become 0; NaN fails both
  // comparisons and becomes 0 too. Others are cut towards zero, 12.9 to 12.
  const auto whole = [](float v) {
    return v > -kIntRange && v < kIntRange ? static_cast<std::int32_t>(v) : std::int32_t{0};
  };
  return w.map_view != nullptr ? static_cast<float>(w.map_view->GetTerrainHeightF(whole(x), whole(y))) : 0.0f;
}

// Reads the rotation, width and length from `s`, so the caller must fill those in first. Without a
// grid, or with a rotation outside 0 to 3, the points keep their initial values.
void BuildingPoints(const World& w, const tables::BuildingDef& def, const PlacementPayload& p, BuildingSetUp& s) {
  if (w.map_grid == nullptr || s.rotation < 0 || s.rotation > 3) return;  // no offsets for a rotation beyond 3
  // Entrance and serve point stand on the ground where they fall.
  const auto point = [&](tables::ShortPoint offset, float out[3]) {
    const auto [x, y] = w.map_grid->GetFootprintOffsetPoint(p.w0, p.w1, s.width, s.length, offset.x, offset.y,
                                                             static_cast<unsigned>(s.rotation));
    out[0] = x;
    out[1] = y;
    out[2] = GroundAt(w, x, y);
  };
  // An entrance offset of (0, 0) means the building has none; the serve point is worked out either
  // way.
  s.has_entrance = def.entrance_point.x != 0 || def.entrance_point.y != 0;
  if (s.has_entrance) point(def.entrance_point, s.entrance);
  point(def.serve_point, s.serve);
}

void BuildingPrices(const World& w, const tables::BuildingDef& def, const PlacementPayload& p, BuildingSetUp& s) {
  const std::uint32_t words[5] = {p.w3, p.w4, p.w5, p.w6, p.w7};
  // The payload has five price words, so a definition with 7 slots is cut to 5 and a negative
  // count to 0.
  s.price_count = std::clamp(def.commodity_slot_count, 0, 5);
  for (int i = 0; i < s.price_count; ++i) {
    const float given = WordFloat(words[i]);
    const auto slot = static_cast<std::size_t>(i);
    // A given price of -1 asks for the definition's price for that slot. If the definition has
    // none there, the -1 is passed on.
    s.prices[i] = given == -1.0f && slot < def.slot_prices.size() ? def.slot_prices[slot] : given;
  }
  // A beer the scenario has switched off is not poured: the explicit prices stay.
  const bool beer_loaded = w.world_params && p.beer >= 0 &&
                           static_cast<std::size_t>(p.beer) < w.world_params->beers.size() &&
                           w.world_params->beers[static_cast<std::size_t>(p.beer)].available;
  s.beer = beer_loaded ? p.beer : -1;
  s.strength = beer_loaded ? p.strength : 0.0f;
  s.age = p.age;
  s.broken = p.broken != 0;
}

// Sets the type and position, derives the footprint, and then fills one set-up record from the
// definition and the payload. The building count rises only when the object was created.
std::int32_t CreateBuilding(World& w, const PlacementPayload& p) {
  const std::string key = Field(p.key, sizeof p.key);
  const std::int32_t def_id = world_params::GetBuildingId(w.world_params, key.c_str());
  const tables::BuildingDef& def = world_params::GetBuildingDef(w.world_params, def_id);
  const std::int32_t id = Make(w, key.c_str(), 2);
  if (id < 0) return -1;
  const auto& links = GetObjectLinks();
  SetTypeState(w, id, 2, 0);
  if (w.map_grid && links.set_position) {
    const map::WorldPoint at = w.map_grid->TileToWorldPoint(p.w0, p.w1, 1);
    const float xyz[3] = {at.x, at.y, at.z};
    links.set_position(Objects(w), id, xyz);
  }
  BuildingSetUp s;
  s.def_id = def_id;
  s.rotation = WordInt(p.w2);
  // A quarter turn swaps the sides: a building 3 wide and 2 high takes up 2 by 3 at rotation 1 or
  // 3, and 3 by 2 at 0 or 2.
  const bool odd = (s.rotation & 1) != 0;
  s.width = odd ? def.height : def.width;
  s.length = odd ? def.width : def.height;
  if (links.set_footprint) links.set_footprint(Objects(w), id, s.width, s.length);
  // Has to follow the rotation and size assignments above, since the points are turned within that
  // footprint.
  BuildingPoints(w, def, p, s);
  BuildingPrices(w, def, p, s);
  SetUp(w, id, 2, def_id, &p, &s);
  Start(w, id);
  ++w.buildings;
  if (links.insert_last_building_by_y) links.insert_last_building_by_y(Objects(w));
  return id;
}

// A guest gets no state through the links; a state message with 0 is posted instead, where most
// other objects get kStartState. A delayed arrival message follows.
std::int32_t CreateGuest(World& w, const PlacementPayload& p) {
  const std::string key = Field(p.key, sizeof p.key);
  const std::int32_t def = world_params::GetGuestId(w.world_params, key.c_str());
  const std::int32_t id = Make(w, key.c_str(), 3);
  if (id < 0) return -1;
  SetTypeState(w, id, 3, -1);
  Teleport(w, id, WordFloat(p.w0), WordFloat(p.w1), WordFloat(p.w2));
  SetUp(w, id, 3, def, &p);
  Message(w, id, kStateMessage, 0);
  messages::Message arrival;
  arrival.sender = kWorldObject;
  arrival.receiver = id;
  arrival.type = kArrivalMessage;
  // Spreads arrivals over up to 2 units of game time, so guests made together do not all arrive at
  // once: a Rand value of 16384 gives a delay of about 1.
  const float delay = static_cast<float>(kArrivalSpread * (game::Rand() * kRandFraction));
  // Goes into the pending list. Its type is among those ClearDelayedForReceiver keeps, so clearing
  // this guest's delayed messages does not lose the arrival.
  if (w.message_handler) messages::message_facade::PostDelayed(*w.message_handler, arrival, delay);
  ++w.guests;
  return id;
}

// Shared by vehicles and staff types 6 to 12. The caller looks up the definition, as each group
// has its own table; the first three payload words hold the position as floats.
std::int32_t CreateMoverOfDef(World& w, const PlacementPayload& p, int type, std::int32_t def, int state) {
  const std::string key = Field(p.key, sizeof p.key);
  const std::int32_t id = Make(w, key.c_str(), type);
  if (id < 0) return -1;
  SetTypeState(w, id, type, state);
  Teleport(w, id, WordFloat(p.w0), WordFloat(p.w1), WordFloat(p.w2));
  SetUp(w, id, type, def, &p);
  Start(w, id);
  return id;
}

std::int32_t CreateTable(World& w, const PlacementPayload& p) {
  const std::string key = Field(p.key, sizeof p.key);
  const std::int32_t def = world_params::GetTableId(w.world_params, key.c_str());
  const std::int32_t id = Make(w, key.c_str(), 5);
  if (id < 0) return -1;
  // The table's set-up stores the asked position as it is: a table stands
  // at its own height and joins no grid cell.
  SetUp(w, id, 5, def, &p);
  // Follows the set-up here, unlike for the other objects. The -1 leaves the state unset, so the
  // start message is what brings the table into its first state.
  SetTypeState(w, id, 5, -1);
  Start(w, id);
  return id;
}

// The position sits in words 5 to 7 rather than 0 to 2, and there is no definition, hence the -1.
std::int32_t CreateShark(World& w, const PlacementPayload& p) {
  const std::int32_t id = Make(w, "Shark", 13);
  if (id < 0) return -1;
  SetTypeState(w, id, 13, 0);
  Teleport(w, id, WordFloat(p.w5), WordFloat(p.w6), WordFloat(p.w7));
  SetUp(w, id, 13, -1, &p);
  Start(w, id);
  return id;
}

// Takes a different payload layout from the other objects, with the position as plain floats. The
// key comes from the table row, not from the payload.
std::int32_t CreatePerformer(World& w, const Performer& kind, const PerformerPlacement& p) {
  const std::int32_t id = Make(w, kind.key, kind.type);
  if (id < 0) return -1;
  SetTypeState(w, id, kind.type, 0, kind.type_first);
  Teleport(w, id, p.x, p.y, p.z);
  SetUp(w, id, kind.type, -1, &p);
  Start(w, id);
  return id;
}

// Posts no start message, unlike the other creators. CreateObjectFromMessage calls it directly,
// because CreateObject refuses type 19.
std::int32_t CreateWaiter(World& w, const PlacementPayload& p) {
  const std::string key = Field(p.key, sizeof p.key);
  const std::int32_t id = Make(w, key.c_str(), 19);
  if (id < 0) return -1;
  SetTypeState(w, id, 19, 0);
  Teleport(w, id, WordFloat(p.w0), WordFloat(p.w1), WordFloat(p.w2));
  SetUp(w, id, 19, -1, &p);
  return id;
}

// Delivery to the World from the handler.
bool DeliverToWorld(void*, messages::Message& message, const char* payload) {
  // Looked up at each delivery, so a message that arrives while there is no world is reported as
  // undelivered.
  World* w = game::GetContext().world;
  return w != nullptr && ReceiveMessage(*w, message, payload);
}

// Reuses the caller's message, whose receiver is the last id afterwards, or unchanged if the list
// is empty.
void PostToEach(World& w, const std::vector<std::int32_t>& ids, messages::Message& message) {
  for (std::int32_t id : ids) {
    message.receiver = id;
    detail::Post(w, message);
  }
}

}  // namespace

// These four reinterpret the bits and do not convert the value: the word 0x3F800000 reads as the
// float 1.0 but as the integer 1065353216.
std::int32_t WordInt(std::uint32_t word) { return std::bit_cast<std::int32_t>(word); }
float WordFloat(std::uint32_t word) { return std::bit_cast<float>(word); }
std::uint32_t IntWord(std::int32_t value) { return std::bit_cast<std::uint32_t>(value); }
std::uint32_t FloatWord(float value) { return std::bit_cast<std::uint32_t>(value); }

namespace detail {
// Id of the latest object made by message, or -1 if that attempt failed. PostPlaceCommand returns
// just a bool, so this is where its caller can find the id.
std::int32_t& LastPlacedId() {
  static std::int32_t id = -1;
  return id;
}
}  // namespace detail

// Dispatches directly instead of posting, because a queued message cannot carry a payload: Update
// delivers with a null one. Pause and the post probe therefore do not apply, and the payload need
// only live for this call.
bool PostPlaceCommand(messages::Message& message, const void* payload) {
  g_place.Count();
  messages::Handler* handler = messages::message_facade::Current();
  const World* w = game::GetContext().world;
  message.time = w ? w->game_time : 0.0f;
  if (handler == nullptr) return false;
  return messages::message_facade::Dispatch(*handler, message, static_cast<const char*>(payload));
}

// A payload, not the message type, marks a request to create an object. The result is true even if
// the creation failed, so success has to be read from LastPlacedId.
bool ReceiveMessage(World& w, messages::Message& message, const void* payload) {
  g_receive.Count();
  const auto& host = GetHostLinks();
  if (payload != nullptr) {
    CreateObjectFromMessage(w, message, payload);
    return true;
  }
  switch (message.type) {
    case kStateMessage:
      if (w.world_script) {
        // The old state's exit code runs before the new state is entered.
        if (host.script_run_on_exit) host.script_run_on_exit(*w.world_script);
        if (host.script_enter_state) host.script_enter_state(*w.world_script, static_cast<std::uint32_t>(message.data));
      }
      break;
    // Taken out here so that the answer to a creation request does not reach the script through
    // the default case.
    case kReplyMessage: break;
    case kDeleteMessage:
      // For this message the data field holds the id of the object to remove.
      if (w.object_manager && GetObjectLinks().mark_for_death) GetObjectLinks().mark_for_death(Objects(w), message.data);
      break;
    default:
      if (w.world_script && host.script_dispatch) host.script_dispatch(*w.world_script, message);
      break;
  }
  return true;
}

// Builds the object with the pause lifted, records its id and answers the sender. A type outside 1
// to 20 or a failed creation gives false and no reply.
bool CreateObjectFromMessage(World& w, const messages::Message& message, const void* payload) {
  g_from_message.Count();
  // Reset first, so a failed request does not leave the id of an earlier object behind.
  detail::LastPlacedId() = -1;
  const bool paused = w.paused;
  w.paused = false;  // everything posted while the object is built is delivered at once
  if (message.data < 1 || message.data > 20) {
    w.paused = paused;
    return false;
  }
  const std::int32_t id = message.data == 19 ? CreateWaiter(w, *static_cast<const PlacementPayload*>(payload))
                                             : CreateObject(w, message.data, payload);
  // Restored before the reply is posted, so the reply follows the usual pause rule again.
  w.paused = paused;
  // Set ahead of the reply, so a sender handling that reply can already read the new id.
  detail::LastPlacedId() = id;
  if (id < 0) return false;
  messages::Message reply;
  reply.sender = kWorldObject;
  reply.receiver = message.sender;
  reply.type = kReplyMessage;
  reply.data = id;
  detail::Post(w, reply);
  return true;
}

// The payload must have the layout that the type calls for: PlacementPayload for types 1 to 13,
// PerformerPlacement for the performers. Type 19 is refused here and gives -1, as do a null
// payload and a missing manager.
std::int32_t CreateObject(World& w, int type, const void* payload) {
  if (type < 1 || type > 20 || type == 19 || payload == nullptr || w.object_manager == nullptr) return -1;
  g_create_counters[type].Count();
  const auto& p = *static_cast<const PlacementPayload*>(payload);
  switch (type) {
    case 1: return CreateScenery(w, p);
    case 2: return CreateBuilding(w, p);
    case 3: return CreateGuest(w, p);
    case 4: {
      const std::int32_t def = world_params::GetVehicleId(w.world_params, Field(p.key, sizeof p.key).c_str());
      return CreateMoverOfDef(w, p, 4, def, 1);
    }
    case 5: return CreateTable(w, p);
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: {
      const std::int32_t def = world_params::GetStaffId(w.world_params, Field(p.key, sizeof p.key).c_str());
      // Among these staff types only 7 begins in state 1; the rest begin in 0.
      return CreateMoverOfDef(w, p, type, def, type == 7 ? 1 : 0);
    }
    case 13: return CreateShark(w, p);
    default: break;
  }
  for (const Performer& kind : kPerformers) {
    if (kind.type == type) return CreatePerformer(w, kind, *static_cast<const PerformerPlacement*>(payload));
  }
  return -1;
}

// Reaches staff types 6 to 12 first and guests, type 3, last. Type 19 and the performers are not
// included.
void PostMessageToHumans(World& w, messages::Message& message) {
  g_humans.Count();
  for (int type : {6, 7, 8, 9, 10, 11, 12, 3}) PostToEach(w, detail::IdsOfType(w, type), message);
}

void PostMessageToWorldClass(World& w, messages::Message& message, int type) {
  g_class_alt.Count();
  PostToEach(w, detail::IdsOfType(w, type), message);
}

// Posts through the handler passed in, while the ids come from the context's current world. If
// either is missing nothing is sent.
void PostMessageToClass(messages::Handler* handler, int type, messages::Message& message) {
  g_class.Count();
  World* w = game::GetContext().world;
  if (w == nullptr || handler == nullptr) return;
  for (std::int32_t id : detail::IdsOfType(*w, type)) {
    message.receiver = id;
    messages::message_facade::Post(*handler, message);
  }
}

void PostMessageToBuildings(World& w, messages::Message& message) {
  g_buildings.Count();
  PostToEach(w, detail::ListIds(w, kBuildingList), message);
}

// The callbacks look up the current world each time they run and ignore the argument, so replacing
// the world needs no new linking. Delivery to objects is not linked here; until that link is set,
// Dispatch returns false for those messages.
void LinkWorldToHandler(World&, messages::Handler& handler) {
  handler.links.game_time = [](void*) {
    const World* w = game::GetContext().world;
    return w ? w->game_time : 0.0f;
  };
  handler.links.world_paused = [](void*) {
    const World* w = game::GetContext().world;
    return w != nullptr && w->paused;
  };
  handler.links.deliver_to_world = DeliverToWorld;
}

}  // namespace vux::world
