#pragma once
// The object tree of the running world: Base (identity, position with its
// grid-cell membership, script state, sprite, selection), Prop (placed objects
// with their claim flags), Mover (steering and route following in fixed
// 0.02-second steps) and Person (movers that can be picked under the cursor).
//
// Objects reach the object scripts through script::ScriptObject and each other
// only by id and message. Every random draw goes through vux::game::Rand and
// every length through FastSqrt and the fast reciprocal, so movement repeats
// bit for bit on every machine and build.
//
// Failures end the game through vux::game::FatalError:
//  - "Object name is too long: \"%s\"" for a constructor name of 32 or more characters;
//  - "Script variable \"%s\" is not defined for objects of type %d" (GetVariableText);
//  - "An owner change named an object that cannot own others" (message 4, data <= 5);
//  - "State %u is not supported (object type %d, sender %d)", "Leaving the current
//    state failed", "Entering state %d failed (object type %d, sender %d)" (message 3);
//  - "Movement update of human \"%s\" failed" (Person::Update).
// Operations a class must provide (HasState, OnEnterState, Update, OnExitState,
// ReceiveMessage) stop the process through vux::fatal::UnhandledInput with the
// operation's name and "pure virtual slot called" when Base's version runs.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "objects/links.h"
#include "scripting/message.h"
#include "scripting/script_runtime.h"
#include "world/path.h"

namespace vux::object {

enum ObjectType : std::uint8_t {
  kScenery = 1, kBuilding = 2, kGuest = 3, kVehicle = 4, kFurniture = 5, kServiceStaff = 6, kLifeguard = 7,
  kMechanic = 8, kRep = 9, kBuilder = 10, kCleaner = 11, kSecurityGuard = 12, kShark = 13, kCabaret = 14,
  kSinger = 15, kWeightLifter = 16, kCatwalk = 17, kWetTShirt = 18, kSnootyStaff = 19, kAerobic = 20,
};
// Staff are the six trades, the builder and the waiters.
inline constexpr bool IsStaffType(std::uint8_t type) {
  return (type >= kServiceStaff && type <= kSecurityGuard) || type == kSnootyStaff;
}
inline constexpr std::uint32_t kNoObject = 0xFFFFFFFFu;
inline constexpr std::size_t kNameCapacity = 32;  // 31 characters and the terminator

class Base : public script::ScriptObject {
 public:
  explicit Base(const char* name);
  ~Base() override;
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;

  // ---- the virtual operations ----
  virtual bool HasState(unsigned state);
  virtual bool OnEnterState(unsigned state);
  virtual bool Update();
  virtual bool OnExitState();
  virtual bool ReceiveMessage(messages::Message* message);
  virtual void GetVariableText(const char* name, char16_t* out);
  virtual void SetVariable(const char* name, const void* value);
  void Send(messages::Message message) override;  // posts through the current handler
  void SendDelayed(messages::Message message, float delay) override;
  float PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop,
                      const char* finish_name) override;  // 0, nothing
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void CallFunction(int function_id) override;  // nothing
  // Moves the object and keeps it in the id list of exactly the cell under
  // it; z becomes the terrain height at the truncated x, y.
  virtual void SetPosition(const float xyz[3]);
  virtual void Draw();
  virtual void DrawOverlay();
  // False when DrawOverlay would draw nothing now, so the overlay pass can
  // pass the object over without placing it on the screen.
  virtual bool HasOverlay() const { return true; }
  virtual int GetOverlayOffset();
  virtual void OnSelect(unsigned click, unsigned centre);
  virtual void ReduceSelectionToHover();
  virtual void ClearSelection();
  virtual bool IsSelectable();
  virtual const char* GetName();

  // ScriptObject's view.
  std::int32_t ScriptObjectId() const override { return static_cast<std::int32_t>(id); }
  std::int32_t ScriptCurrentState() const override { return static_cast<std::int32_t>(state); }
  void ScriptPosition(float out[3]) const override { GetPosition(out); }

  // Messages every class understands (3 change state, 4 owner change).
  bool ReceiveCommonMessage(messages::Message* message);

  void SetType(unsigned char value) { type = value; }
  void SetId(unsigned value) { id = value; }
  void SetState(unsigned value);
  // Stores the position only; the cell lists are not touched.
  void SetWorldPosition(float x, float y, float z);
  void GetPosition(float out[3]) const;
  void GetTilePosition(int out[2]) const;
  bool IsMover() const { return is_mover_; }

  std::uint8_t waiting_for_death = 0;
  std::uint8_t requires_attention = 0;
  // Written after construction only with Manager::NameChanged following (the
  // manager files its objects by name).
  char name[kNameCapacity] = {};
  std::uint32_t id = kNoObject;
  std::uint8_t type = 0;
  std::uint8_t owner = 0;
  float position[3] = {};
  std::uint32_t state = 0;
  std::uint8_t visible = 1;
  std::unique_ptr<ObjectSprite> sprite;
  std::int32_t draw_offset_x = 0;
  std::int32_t draw_offset_y = 0;
  std::uint8_t debug_break = 0;
  std::uint32_t select_level = 0;

 protected:
  bool is_mover_ = false;

 private:
  // Where SetPosition last found or put this id in its cell's list: checked
  // first, so an object that stays in a crowded cell is not searched for.
  std::size_t cell_slot_hint_ = 0;

  static std::int32_t DrawOffsetOf(int payload);
  void SetDrawOffsetX(std::int32_t v);
  void SetDrawOffsetY(std::int32_t v);
};

class Prop : public Base {
 public:
  explicit Prop(const char* name);
  bool Update() override;  // clears debug_break
  bool ReceiveMessage(messages::Message* message) override;  // ReceiveCommonMessage

  void SetGridWidth(unsigned v) { grid_w = static_cast<std::uint8_t>(v); }
  void SetGridHeight(unsigned v) { grid_h = static_cast<std::uint8_t>(v); }
  void SetCleanerClaimed(unsigned v) { cleaner_claimed = static_cast<std::uint8_t>(v); }
  void SetMechanicClaimed(unsigned v) { mechanic_claimed = static_cast<std::uint8_t>(v); }
  void SetCalledRepairing(unsigned v) { called_repairing = static_cast<std::uint8_t>(v); }
  void SetUrgentCleaningCalled(unsigned v) { urgent_cleaning = static_cast<std::uint8_t>(v); }
  void SetUrgentRepairCalled(unsigned v) { urgent_repairing = static_cast<std::uint8_t>(v); }
  // Claimed, or in state 4.
  bool IsCleanerClaimed() const;
  bool IsMechanicClaimed() const;

  std::uint8_t grid_w = 0, grid_h = 0;
  std::uint8_t cleaner_claimed = 0, mechanic_claimed = 0;
  std::uint8_t called_cleaning = 0, called_repairing = 0;
  std::uint8_t urgent_cleaning = 0, urgent_repairing = 0;
};

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

class Mover : public Base {
 public:
  // Draws one game random number for max_velocity (15 to 54).
  explicit Mover(const char* name);
  ~Mover() override;
  // Runs the 0.02-second steps that this tick's delta time pays for; always true.
  bool Update() override;
  // The movement commands; false for other types (3 and 4 as Base).
  bool ReceiveMessage(messages::Message* message) override;
  void Send(messages::Message message) override;  // nothing
  void SendDelayed(messages::Message message, float delay) override;  // nothing
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  virtual void Teleport(float x, float y, float z);
  // Whether the mover is drawn in front of the building (same or larger world y).
  bool IsVisibleAgainstBuilding(int building_id);

  float last_time_remaining = 0.0f;
  std::uint8_t moving = 0;
  float mass = 5.0f;
  Vec2 pos;
  Vec2 velocity;
  Vec2 steer_force;
  float max_force = 15.0f;
  float max_velocity = 0.0f;
  Vec2 target;
  float destination[3] = {};
  std::int32_t destination_object = 0;
  std::int32_t leaving_building = 0;
  std::uint32_t behaviour = 1;
  std::int32_t group = 0;
  std::uint8_t following = 0;
  std::int32_t follow_object = -1;
  std::int32_t follow_distance = 0;
  std::uint8_t reached_follow_distance = 0;
  path::RouteCursor* path = nullptr;
  std::uint8_t walk_in_building = 0;
  std::int32_t building = 0;
  std::uint8_t building_traversal = 0;
  std::uint32_t walk_points = 0;
  std::int32_t current_walk_point = 0;
  std::uint8_t entered_sea = 0;
  std::uint8_t inside_building = 0;
  std::uint8_t move_to_entrance = 0;
  std::uint8_t control_direction = 1;
  std::uint8_t vehicle_path = 0;
  std::uint32_t position_offset = 0;
  std::int32_t last_dir = 0;
  float anim_half_time = 0.0f;
  std::uint8_t waiting_for_arrival = 0;
  float message_received = 0.0f;
  std::uint32_t turn_type = 0;
  float target_tolerance = 1.5f;
};

void SetMovingFlag(Base& object, bool moving);

class Person : public Mover {
 public:
  explicit Person(const char* name) : Mover(name) {}
  bool Update() override;
  // Selects the person (OnSelect(1, 0)) when the screen point lies in its
  // selection box. A visible person without a sprite stops the process.
  bool TrySelectAtScreenPoint(int point[2]);
};

// Cursor hit tests of the GUI's picking.
bool HitTestCursor(Base* object);
bool HitTestCursorUnselectable(Base* object);
bool HitTestSelectionRegion(const int anchor[2], const int point[2]);

// The movement's numeric building blocks: the square root of the value with
// its mantissa cut to 15 bits (0 for 0), and a one-Newton-step reciprocal.
// Inline: the movement takes several of each per object and 20 ms step.
inline float FastSqrt(float value) {
  if (value == 0.0f) return 0.0f;
  // keep 15 mantissa bits; IEEE sqrt is exact-rounded everywhere
  return std::sqrt(std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) & ~0xFFu));
}
inline float FastReciprocal(float value) {
  const float r0 = std::bit_cast<float>(0x7F000000u - std::bit_cast<std::uint32_t>(value));
  return static_cast<float>((2.0 - static_cast<double>(value) * r0) * r0);
}

}  // namespace vux::object
