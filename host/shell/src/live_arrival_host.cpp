// The running World as an arrival's host: vehicles and guests made through
// the World's object manager, placed on the map's boat route, counted in the
// World's statistics, and greeted through its message queue and feedback.
#include "live_arrival_host.h"

#include <algorithm>
#include <string>

#include "base/ascii.h"
#include "base/log.h"
#include "content/world_params.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/vehicle.h"
#include "render/text_table.h"
#include "world/feedback.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/world.h"
#include "world/world_params.h"

namespace vux::game {
namespace {

// A provisional place: CopyRoute moves the vehicle to the first boat point, so it stays here only
// when the map offers no route.
constexpr float kVehicleStart[3] = {10.0f, 10.0f, 0.0f};

// Gives null for a missing manager, a negative id, or an object of another type, so callers need a
// single null test. The sign is checked before the cast, which would turn -1 into a huge id.
template <typename T>
T* ObjectOf(world::World& w, int id) {
  if (w.object_manager == nullptr || id < 0) return nullptr;
  return dynamic_cast<T*>(object::object_manager::ObjectById(w.object_manager, static_cast<unsigned>(id)));
}

// Appends to out without clearing it, so several lists can be gathered in turn. Names match
// regardless of case, and null entries are skipped.
void CollectNamed(const std::vector<object::Base*>& list, const char* name, std::vector<int>& out) {
  for (object::Base* object : list) {
    if (object != nullptr && ascii::EqualsNoCase(object->name, name)) out.push_back(static_cast<int>(object->id));
  }
}

// The first boat point, or the map's origin without a route.
map::WorldPoint FirstBoatPoint(const world::World& w) {
  if (w.map_grid == nullptr || w.map_grid->boat_point_count == 0) return {};
  return w.map_grid->boat_points[0];
}

// Copies the map's boat route and its entry and exit data into the vehicle, so the vehicle holds
// its own values. Without a map it is left unchanged; with a map but no points it gets no stops
// and is not moved.
void CopyRoute(world::World& w, object::Vehicle& vehicle) {
  if (w.map_grid == nullptr) return;
  const map::Grid& grid = *w.map_grid;
  // Caps the count at the limit for boat points, so that a larger stored count cannot lead the
  // loop past it.
  const std::uint32_t points = std::min<std::uint32_t>(grid.boat_point_count, map::kMaxBoatPoints);
  for (std::uint32_t i = 0; i < points; ++i) {
    vehicle.AddRouteStop(grid.boat_points[i].x, grid.boat_points[i].y, grid.boat_points[i].z);
  }
  if (points > 0) vehicle.Teleport(grid.boat_points[0].x, grid.boat_points[0].y, grid.boat_points[0].z);
  vehicle.ferry_entry_point = {grid.boat_entry.x, grid.boat_entry.y, grid.boat_entry.z};
  vehicle.ferry_entry_offset[0] = grid.boat_entry.a;
  vehicle.ferry_entry_offset[1] = grid.boat_entry.b;
  vehicle.ferry_entry_dir = static_cast<std::uint32_t>(grid.boat_entry.direction);
  vehicle.ferry_exit_point = {grid.boat_exit.x, grid.boat_exit.y, grid.boat_exit.z};
  vehicle.ferry_exit_offset[0] = grid.boat_exit.a;
  vehicle.ferry_exit_offset[1] = grid.boat_exit.b;
  vehicle.ferry_exit_dir = static_cast<std::uint32_t>(grid.boat_exit.direction);
  // Clamped before it is narrowed to eight bits: 300 becomes 255, where a bare cast would wrap to
  // 44, and -1 becomes 0.
  vehicle.unload_point = static_cast<std::uint8_t>(std::clamp(grid.unload_point, 0, 255));
  // Back at the first way point (the entry) after the last one the ferry
  // glides off the map with its passengers.
  vehicle.destroy_point = 0;
}

}  // namespace

// Ids come back grouped as buildings, guests, then others, each group in the manager's own order.
// No manager or no match gives an empty list.
std::vector<int> LiveArrivalHost::ObjectsNamed(const char* name) {
  std::vector<int> ids;
  if (world_.object_manager == nullptr) return ids;
  const object::Manager& manager = *world_.object_manager;
  CollectNamed(manager.active_buildings, name, ids);
  CollectNamed(manager.active_guests, name, ids);
  CollectNamed(manager.active_others, name, ids);
  return ids;
}

// Also the range check for CreateGuest: without world parameters the count is 0, so every index is
// refused there.
int LiveArrivalHost::GuestTypeCount() {
  return world_.world_params != nullptr ? static_cast<int>(world_.world_params->guest_types.size()) : 0;
}

// Makes the object, then sets its type, owner, state and place before copying the route. The
// result is the new id, or -1 when nothing was made. An object that is not a Vehicle still returns
// its id, but gets none of this set-up.
int LiveArrivalHost::CreateVehicle(const char* name) {
  if (world_.object_manager == nullptr) return -1;
  std::string error;
  object::Base* made = world_.object_manager->CreateObject(name, object::kVehicle, error);
  auto* vehicle = dynamic_cast<object::Vehicle*>(made);
  if (vehicle == nullptr) {
    if (!error.empty()) log::Write("arrival: %s", error.c_str());
    return made != nullptr ? static_cast<int>(made->id) : -1;
  }
  vehicle->SetType(object::kVehicle);
  // A ferry or coach belongs to the World, which passes its reports on to the
  // stops: left at 0 its start-up report would reach object 0 (the first
  // building) as that building's own vehicle, every boat again until the
  // building's list is full.
  vehicle->owner = world::kWorldObject;
  vehicle->SetState(1);
  vehicle->Teleport(kVehicleStart[0], kVehicleStart[1], kVehicleStart[2]);
  // Has to follow the Teleport above, since the route's first point is meant to replace the
  // provisional start.
  CopyRoute(world_, *vehicle);
  return static_cast<int>(vehicle->id);
}

// Makes a guest of the given type, counts the arrival, and puts it at the first boat point, not
// yet visible. The range check also covers the world_params access below, because a missing table
// counts as zero types. Any failure returns -1.
int LiveArrivalHost::CreateGuest(int type_index, int vehicle) {
  if (world_.object_manager == nullptr || type_index < 0 || type_index >= GuestTypeCount()) return -1;
  const tables::GuestTypeDef& def = world_.world_params->guest_types[static_cast<std::size_t>(type_index)];
  std::string error;
  object::Base* made = world_.object_manager->CreateObject(def.key.c_str(), object::kGuest, error);
  if (made == nullptr) {
    if (!error.empty()) log::Write("arrival: %s", error.c_str());
    return -1;
  }
  // Gender 1 uses the second counter and every other value the first, so the index stays within 0
  // and 1.
  const std::size_t gender = def.gender == 1 ? 1 : 0;
  // Counted only after the object exists, so a failed creation leaves the statistics as they were.
  world_.total_guest_arrivals[gender] += 1;
  world_.today_guest_arrivals[gender] += 1;
  made->SetType(object::kGuest);
  made->SetState(0);
  const map::WorldPoint at = FirstBoatPoint(world_);
  if (auto* mover = dynamic_cast<object::Mover*>(made)) mover->Teleport(at.x, at.y, at.z);
  made->visible = 0;
  if (auto* guest = dynamic_cast<object::Guest*>(made)) {
    object::GiveGuestSprite(*guest, def.sprite, world_.object_manager->keyline);
    // Links the guest to its vehicle only; the vehicle's own passenger list is filled separately
    // by SetPassengers.
    guest->vehicle = vehicle;
  }
  world_.guests += 1;
  return static_cast<int>(made->id);
}

float LiveArrivalHost::ResortRating() { return static_cast<float>(world_.ResortRating()); }

// The order of the array is fixed: places 0 to 6 are the opinions in the sequence below, and place
// 7 is the happiness. An id that is not a guest is ignored.
void LiveArrivalHost::SetOpinions(int guest_id, const float (&opinions)[8]) {
  auto* guest = ObjectOf<object::Guest>(world_, guest_id);
  if (guest == nullptr) return;
  guest->opinion[object::kBeauty] = opinions[0];
  guest->opinion[object::kCrowding] = opinions[1];
  guest->opinion[object::kAttractiveness] = opinions[2];
  guest->opinion[object::kPrice] = opinions[3];
  guest->opinion[object::kCleanliness] = opinions[4];
  guest->opinion[object::kSafety] = opinions[5];
  guest->opinion[object::kVariety] = opinions[6];
  guest->happiness = opinions[7];
}

// Sends in the World's name. A delay of zero or less posts at once, a positive one goes through
// PostDelayed; without a message handler the message is dropped.
void LiveArrivalHost::PostMessage(int receiver, int type, int data, float delay_seconds) {
  if (world_.message_handler == nullptr) return;
  messages::Message message;
  message.sender = world::kWorldObject;
  message.receiver = receiver;
  message.type = type;
  message.data = data;
  if (delay_seconds > 0) {
    messages::message_facade::PostDelayed(*world_.message_handler, message, delay_seconds);
  } else {
    messages::message_facade::Post(*world_.message_handler, message);
  }
}

// Writes the passenger ids into the vehicle's fixed slots. Guests beyond kMaxAboard are left out,
// and an id that is not a vehicle changes nothing.
void LiveArrivalHost::SetPassengers(int vehicle_id, const std::vector<int>& guests) {
  auto* vehicle = ObjectOf<object::Vehicle>(world_, vehicle_id);
  if (vehicle == nullptr) return;
  const std::size_t count = std::min<std::size_t>(guests.size(), object::kMaxAboard);
  for (std::size_t i = 0; i < count; ++i) vehicle->guests[i] = static_cast<std::uint32_t>(guests[i]);
  // Holds the number aboard, not a limit: three guests give 3. Slots from this count on are not
  // cleared, so readers must stop here.
  vehicle->current_capacity = static_cast<std::int32_t>(count);
}

// Gives an empty string while no text table is loaded, so the lookup is never tried without one.
std::u16string LiveArrivalHost::Text(const char* key) {
  if (ui::text_table::Current() == nullptr) return std::u16string();
  return ui::text_table::Lookup(key);
}

// The text is passed as a plain pointer into the caller's string; with no feedback object in the
// World the call does nothing.
void LiveArrivalHost::AddFeedback(const std::u16string& text, int target) {
  if (world_.feedback == nullptr) return;
  feedback::Feedback(world_.feedback).AddText(text.c_str(), target, 1);
}

}  // namespace vux::game
