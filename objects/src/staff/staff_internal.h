#pragma once
// Helpers shared by the staff sources.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "objects/staff.h"
#include "scripting/message.h"

namespace vux::tables { struct WorldParams; }
namespace vux::script { struct ScriptValue; }
namespace vux::object { class Building; }

namespace vux::object::staff_detail {

float GameTime();
float DeltaTime();
float DayTime();
std::int32_t GameDay();
const tables::WorldParams* Params();

// The day time's whole hour; 0 when it is not a finite value below 2^63.
std::int64_t HourOfDay();
// "iDAY_LENGTH_IN_SECONDS" (0 when missing).
int DayLengthSeconds();

// Delivery through the current message handler (nothing without one).
void Post(const messages::Message& message);
void PostDelayed(const messages::Message& message, float delay);
messages::Message ToSelf(const Staff& staff, int type, int flags, int data);

Base* ObjectById(std::int32_t id);
// The text of a key in the current table; the empty text when absent.
const char16_t* TextOfKey(const char* key);

// A script value converted for an integer field: a truth gives its low
// byte, an integer itself, a float its truncation (0 when not finite or
// 2^63 or more in magnitude), any other type 0.
std::int32_t ConvertScriptInt(int tag, int payload);

// Truncation towards zero; 0 when the value is not finite or does not fit.
std::int32_t TruncInt(double value);
std::int64_t Trunc64(double value);

// Feedback queueing through the services (nothing when missing).
void AddFeedback(const char* key, std::int32_t object, unsigned type);
std::uint32_t ClassMask(int staff_class);
void MarkClass(int staff_class, std::uint32_t bits);

// Variable texts: within the capacity, always terminated.
bool StartsWith(const char* s, const char* prefix);
void Fill(char16_t* out, std::size_t capacity, const char16_t* format, int value);
void Copy(char16_t* out, std::size_t capacity, const char16_t* text);
void FillFloat(char16_t* out, std::size_t capacity, float value);
std::uint32_t TruncUnsigned(float v);

// Script values: unsigned, truth, float, the handle of a script string.
void SetUnsigned(script::ScriptValue* out, std::uint32_t v);
void SetTruth(script::ScriptValue* out, bool v);
void SetFloat(script::ScriptValue* out, float v);
void SetHandle(script::ScriptValue* out, const char* text);
// The low byte of a script value whatever its type.
inline bool LowByte(int payload) { return (payload & 0xFF) != 0; }
// A script value as a float: a float unchanged, an integer converted, a
// truth its low byte, other types 0.
float ConvertScriptFloat(int tag, int payload);

Building* HomeBuilding(const Staff& s);
// The behaviour of a building's definition; -1 for other objects.
std::int32_t BehaviourOf(const Base& object);
Building* BuildingById(std::int32_t id);
// The home exists and is open.
bool HomeOpen(const Staff& s);
// The posted message sender = staff, receiver = `to`, type 3, data `state`.
void PostStateTo(const Staff& staff, std::int32_t to, int state);
// Plays a looped walk (the scripts' "WALK_NORMAL").
void PlayWalk(Staff& staff);

// The staff drawing drivers' generator: a step, then the state shifted
// right by 8.
struct DrawRand {
  std::uint32_t state = 0;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};
// What the staff drawing drivers share: for `count` passes the member's
// sprite direction (-1 to 12, or with `overlay` one of its animation's
// directions), visible flag, selection state, happiness, position and the
// renderer's zoom are set, then `step` makes the driver's own step and
// draws; afterwards all of it and the staff type's sprite key are put back.
// Without a member, or one without a sprite, logs the failure under `counter`.
void DriveStaffDrawing(const char* counter, Staff* member, int count, bool overlay,
                       const std::function<void(Staff& member, int pass, DrawRand& rand)>& step);
// The lifeguard's and rep's own step: the carried item (none, or a private
// instance of the member's sprite turned by a draw) and its offsets, all
// put back after the last pass; `pass_step` adds the class's own fields.
void DriveCarrierDrawing(const char* counter, int type, int count,
                         const std::function<void(CarryingProfession& member, int pass)>& pass_step);

}  // namespace vux::object::staff_detail
