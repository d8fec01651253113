// The vehicle's GUI texts and its drawing with wake, doors, rods, fisherman
// and riders.
#include <cstring>

#include "../things/things_internal.h"
#include "base/call_counter.h"
#include "base/codepage.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "objects/vehicle.h"
#include "vehicle_internal.h"

namespace vux::object {
namespace {

using namespace things;
using namespace vehicle_detail;

// Draws a vehicle with its attached sprites and riders, and supplies the GUI texts asked for by
// key. Vehicle::Draw takes one of three paths: a glide for states 71 and 72, a special one for a
// fishing boat turning clockwise, or the normal sequence. The main sprite's direction leads: rods,
// fisherman, coach door and riders are turned to match before they are drawn. A driver at the end
// runs drawing and texts over the live vehicles and records whether the texts are filled.
test::CallCounter g_draw("objects.vehicle-draw");
constexpr std::size_t kVehicleTextCapacity = 256;

// Stops after 255 units so that the terminator still fits; out must have room for 256.
void CopyText(char16_t* out, const char16_t* text) {
  std::size_t n = 0;
  for (; text[n] != u'\0' && n + 1 < kVehicleTextCapacity; ++n) out[n] = text[n];
  out[n] = u'\0';
}

void DrawSprite(ThingSprite* s, const float at[3]) {
  if (s != nullptr) s->DrawInWorld(at, GameTime());
}

// The place comes from the entry or exit point less its x and y offset, not from v.position. State
// 71 selects entry, and Draw also sends 72 here, for exit.
void DrawGlide(Vehicle& v) {
  const bool in = v.state == 71;
  const Point3& p = in ? v.ferry_entry_point : v.ferry_exit_point;
  const float* offset = in ? v.ferry_entry_offset : v.ferry_exit_offset;
  const float at[3] = {p.x - offset[0], p.y - offset[1], p.z};
  ThingSprite* s = MainSprite(v);
  if (s == nullptr) return;
  const std::int32_t count = s->FirstAnimationDirectionCount();
  auto d = static_cast<std::int32_t>(in ? v.ferry_entry_dir : v.ferry_exit_dir);
  // Unsigned arithmetic keeps the result within 0 to count - 1 even for a negative value: with 8
  // directions, 9 becomes 1 and -1 becomes 7.
  if (count != 0) d = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) % static_cast<std::uint32_t>(count));
  Turn(s, d);
  DrawSprite(s, at);
  if (v.vehicle_type == kCoach) {
    Turn(v.door_sprite.get(), d);
    DrawSprite(v.door_sprite.get(), at);
  }
}

// PlayTurnAnimation plays the clockwise turn backwards, so its frames are drawn in the direction
// the step will end in, such as 0 when the hull faces 7.
void DrawTurningFishingBoat(Vehicle& v) {
  ThingSprite* s = MainSprite(v);
  const std::int32_t b = DirectionOf(s);
  const std::int32_t d = (b + 1) % 8;
  for (ThingSprite* x : {s, v.rod_sprites[0].get(), v.rod_sprites[1].get(), v.fisherman_sprite.get()}) Turn(x, d);
  for (ThingSprite* x : {s, v.rod_sprites[0].get(), v.rod_sprites[1].get(), v.fisherman_sprite.get()})
    DrawSprite(x, v.position);
  // The hull must get its old direction back, because UpdateTurnAnimation adds one to it when the
  // step ends; left at d, it would advance on every draw.
  for (ThingSprite* x : {s, v.rod_sprites[0].get(), v.rod_sprites[1].get()}) Turn(x, b);
  for (std::int32_t i = 0; i < v.current_capacity && i < kMaxAboard; ++i) {
    Base* g = ObjectById(static_cast<std::int32_t>(v.guests[i]));
    if (g == nullptr) continue;
    TurnPerson(*g, d);
    if (!v.wait_for_guest_to_board && Things().draw_guest_toned) Things().draw_guest_toned(*g, g->position);
    TurnPerson(*g, b);
  }
}

}  // namespace

const char16_t* VehicleStateText(std::uint32_t state) {
  switch (state) {
    case 1: return u"Startup";
    case 65: return u"Waiting Guests";
    case 66: return u"Heading Stop";
    case 67: return u"Unloading Guests";
    case 68: return u"Ride In Progress";
    default: return u"Unrecognized State";
  }
}

// A vehicle without a definition gives an empty name; a null or unknown key ends in FatalError.
void Vehicle::GetVariableText(const char* key, char16_t* out) {
  if (key != nullptr && std::strcmp(key, "VEHICLE_NAME") == 0) {
    const std::u16string wide = code_page::Widen(definition ? definition->name : std::string());
    CopyText(out, wide.c_str());
    return;
  }
  if (key != nullptr && std::strcmp(key, "VEHICLE_STATE") == 0) {
    CopyText(out, VehicleStateText(state));
    return;
  }
  game::FatalError("%s", "A script read an unrecognized vehicle variable");
}

void DrawRider(Vehicle& v, Base& guest) {
  TurnPerson(guest, DirectionOf(MainSprite(v)));
  const float n = Things().zoom_level && Things().zoom_level() == 2 ? 2.0f : 0.0f;
  const float at[3] = {v.position[0], v.position[1] + n, v.position[2]};
  if (Things().draw_guest_toned) Things().draw_guest_toned(guest, at);
}

void VehicleDrawRiders(Vehicle& v) {
  for (std::int32_t i = 0; i < v.current_capacity && i < kMaxAboard; ++i) {
    // While a guest is still to board, slot 0 alone is drawn: with two aboard, the loop stops at i
    // = 1.
    if (i > 0 && v.wait_for_guest_to_board) break;
    if (Base* g = ObjectById(static_cast<std::int32_t>(v.guests[i]))) DrawRider(v, *g);
  }
}

void Vehicle::Draw() {
  ++g_draw.calls;
  if (state == 71 || state == 72) {
    DrawGlide(*this);
    return;
  }
  if (vehicle_type == kJetski && (state == 66 || state == 68)) DrawSprite(wake_sprite.get(), position);
  if (vehicle_type == kFishingBoat && turn_anim && turn_cw) {
    DrawTurningFishingBoat(*this);
    return;
  }
  ThingSprite* s = MainSprite(*this);
  if (sprite) sprite->DrawInWorld(position, GameTime());
  for (auto& rod : rod_sprites) {
    Turn(rod.get(), DirectionOf(s));
    DrawSprite(rod.get(), position);
  }
  if (fisherman_sprite) {
    Turn(fisherman_sprite.get(), DirectionOf(s));
    const auto* b = dynamic_cast<const Building*>(ObjectById(owner));
    // The fisherman is left out just when the boat is in state 65 and its owner is not an open
    // building; in other states the owner does not matter.
    if ((b != nullptr && building_api::IsOpen(b)) || state != 65) DrawSprite(fisherman_sprite.get(), position);
  }
  if (vehicle_type == kFishingBoat && current_capacity > 0) VehicleDrawRiders(*this);
  if (vehicle_type == kCoach) {
    Turn(door_sprite.get(), DirectionOf(s));
    DrawSprite(door_sprite.get(), position);
  } else if (vehicle_type != kFerry && vehicle_type != kFishingBoat && current_capacity > 0) {
    VehicleDrawRiders(*this);
  }
}

namespace {

test::CallCounter g_presentation("objects.vehicle-presentation-live");

// Every live vehicle drawn, then its name and state texts, which the GUI
// shows and which must never be empty.
void DrivePresentation(int count) {
  Manager* manager = game::GetContext().object_manager;
  if (manager == nullptr) return;
  for (int pass = 0; pass < count; ++pass) {
    for (Base* o : object_manager::GetListByClass(manager, kVehicle)) {
      auto* v = dynamic_cast<Vehicle*>(o);
      if (v == nullptr) continue;
      v->Draw();
      char16_t text[kVehicleTextCapacity] = {};
      v->GetVariableText("VEHICLE_NAME", text);
      g_presentation.Record(text[0] != u'\0', "live vehicle name");
      v->GetVariableText("VEHICLE_STATE", text);
      g_presentation.Record(text[0] != u'\0', "live vehicle state");
    }
  }
}

// The comma expression hooks up the driver during static initialisation; g_presentation is defined
// earlier in this file, so it is constructed first.
[[maybe_unused]] const bool g_driver_installed = (g_presentation.driver = DrivePresentation, true);

}  // namespace

}  // namespace vux::object
