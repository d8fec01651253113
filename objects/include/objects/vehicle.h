#pragma once
// Vehicles (object type 4): the hire boats of a hire hut (jet skis and
// speedboats racing a circuit, a banana, pedalos roaming, a fishing boat) and
// the ferry and coach that bring guests and take them away. A vehicle drives
// itself with movement orders posted to itself (10 route, 11 sea route, 12 sea
// route starting in the route's direction, 15 straight), a state machine of
// states 1 and 65-74, and messages with its owner building and passengers.
//
// Outside values are checked where used: a route stop past 64 and a boarding
// past 300 guests are ignored; message 52 with nobody aboard does nothing;
// riders, owners and guests that no longer exist are skipped; without a
// circuit (or with a start point outside it) the circuit run returns at once;
// a glide coordinate that its direction does not move counts as reached.
//
// Failures that end the game (vux::game::FatalError):
//  "Unrecognized vehicle type \"%s\" in the gameplay data" (constructor);
//  "Movement update of vehicle \"%s\" failed";
//  "%s" with "A script read an unrecognized vehicle variable".
// RestoreVehicle refuses a saved record that does not fit ("vehicle.<key>: ...").
#include <cstdint>
#include <memory>
#include <string>

#include "objects/object.h"
#include "objects/things.h"

namespace vux::tables { struct VehicleDef; }

namespace vux::object {

enum VehicleKind : std::int32_t {
  kJetski = 0, kSpeedboat = 1, kFerry = 2, kBanana = 3, kPedalo = 4, kCoach = 5, kFishingBoat = 6,
};
inline constexpr std::uint32_t kMaxRouteStops = 64;
inline constexpr std::int32_t kMaxAboard = 300;
inline constexpr std::int32_t kMaxCircuitPoints = 40;

struct Point3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

class Vehicle : public Mover {
 public:
  explicit Vehicle(const char* key);
  // A vehicle of no kind, without definition, sprites, owner or route: the
  // call drivers' private records.
  struct Blank {};
  explicit Vehicle(Blank);
  ~Vehicle() override;

  bool HasState(unsigned state) override;  // 1 and 65-74
  bool OnEnterState(unsigned state) override;
  bool Update() override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  // "VEHICLE_NAME" and "VEHICLE_STATE" (UTF-16, terminated, at most 256 units).
  void GetVariableText(const char* key, char16_t* out) override;
  void Draw() override;
  bool IsSelectable() override { return false; }

  // Counts a stop (64 at most; more are ignored); always true.
  bool AddRouteStop(float x, float y, float z);

  // Turning, targets and animations.
  void TurnToDirection(int direction);
  void TurnTowardsPoint(float x, float y);
  void PlayTurnAnimation();
  void UpdateTurnAnimation(float now);
  void MoveToNextCircuitPoint();
  void PickRoamPoint();
  bool PickFishingPoint();
  void MoveToTurnArea();
  float PlayIdleAnimation();
  float PlayRideAnimation(float start);
  float PlayCatchAnimation();
  float PlayBoardingAnimation(float start, bool boarding, bool passenger);

  const tables::VehicleDef* definition = nullptr;
  std::int32_t vehicle_type = kJetski;
  std::unique_ptr<ThingSprite> wake_sprite;
  std::unique_ptr<ThingSprite> rod_sprites[2];
  std::unique_ptr<ThingSprite> fisherman_sprite;
  std::uint32_t guests[kMaxAboard] = {};
  std::int32_t current_capacity = 0;
  float ride_time = 0.0f;
  std::int32_t guests_to_wait_for = 0;
  std::int32_t owner = 0;
  std::uint8_t destroy_point = 255;
  std::uint8_t unload_point = 0;
  std::uint32_t unload_dir = 0;
  Point3 way_points[kMaxRouteStops];
  std::uint32_t way_point_count = 0;
  std::uint32_t current_way_point = 0;
  std::uint32_t turn_area[2] = {};
  std::uint8_t move_to_turn_point = 0;
  std::uint8_t fishing = 0;
  Point3 roam_point;
  Point3 fish_point;
  std::uint8_t turn_anim = 0;
  std::uint8_t turn_cw = 0;
  std::uint32_t turns = 0;
  float turn_anim_start_time = 0.0f;
  float turn_anim_length = 0.0f;
  std::int32_t circuit_point_count = 0;
  std::uint32_t start_circuit_point = 0;
  std::uint32_t stop_circuit_point = 0;
  std::uint32_t current_circuit_point = 0;
  const std::int32_t* circuit_points = nullptr;  // tile x, y pairs
  std::uint8_t wait_for_guest_to_board = 0;
  std::unique_ptr<ThingSprite> door_sprite;
  std::uint8_t playing_door_anim = 0;
  Point3 ferry_entry_point, ferry_exit_point;
  float ferry_entry_offset[2] = {};
  float ferry_exit_offset[2] = {};
  std::uint32_t ferry_entry_dir = 0, ferry_exit_dir = 0;
  std::uint8_t got_grid = 0;
  std::uint32_t grid[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  // False for a copy that only checks a saved record (CutWorldTies): its end
  // then clears no dock or fishing marks and stops no engine sound.
  bool marks_map = true;
};

// The sixteenth of a turn the vehicle heads in (0-15).
int HeadingIndex16(const Vehicle& vehicle);
// The text of a state ("Unrecognized State" outside 1 and 65-68).
const char16_t* VehicleStateText(std::uint32_t state);
void VehicleDrawRiders(Vehicle& vehicle);
void DrawRider(Vehicle& vehicle, Base& guest);

// The saved fields of a vehicle that index its arrays.
struct VehicleSaved {
  std::int32_t vehicle_type = 0;
  std::vector<std::uint32_t> guests;  // the first current_capacity
  std::int32_t current_capacity = 0;
  float ride_time = 0.0f;
  std::int32_t guests_to_wait_for = 0;
  std::int32_t owner = 0;
  std::uint8_t destroy_point = 255;
  std::uint8_t unload_point = 0;
  std::uint32_t unload_dir = 0;
  std::vector<Point3> way_points;
  std::uint32_t current_way_point = 0;
  std::uint32_t start_circuit_point = 0;
  std::uint32_t current_circuit_point = 0;
  std::uint32_t turns = 0;
  std::uint8_t turn_anim = 0, turn_cw = 0;
  float ferry_entry_offset[2] = {};
  float ferry_exit_offset[2] = {};
  std::uint32_t ferry_entry_dir = 0, ferry_exit_dir = 0;
};
bool RestoreVehicle(Vehicle& vehicle, const VehicleSaved& saved, std::string& error);

// Whether the gameplay data has a vehicle of that key (no other can be made).
bool HasVehicleDef(const char* key);
void RegisterVehicleFactory();

}  // namespace vux::object
