// The common script values, variable texts and variables of every member,
// and the security guard's harshness. Pack texts are filled through
// FillIntegers with exactly the integer the key supplies.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/call_counter.h"
#include "base/game_text.h"
#include "content/world_params.h"
#include "game/fatal_error.h"
#include "objects/building.h"
#include "scripting/script_text.h"
#include "staff_internal.h"

namespace vux::object {
namespace staff_detail {

// Looks at no more characters than prefix has, so a key may carry a suffix: "STAFF_WAGES_X" still
// matches "STAFF_WAGES".
bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

void Fill(char16_t* out, std::size_t capacity, const char16_t* format, int value) {
  game_text::FillIntegers(out, capacity, format, &value, 1);
}

// Cuts text that does not fit and always ends it, unless capacity is 0, when nothing is written. A
// capacity of 8 keeps at most 7 units and the terminator.
void Copy(char16_t* out, std::size_t capacity, const char16_t* text) {
  if (capacity == 0) return;
  std::size_t n = 0;
  while (n + 1 < capacity && text[n] != 0) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
}

// "%f" prints six decimals, so 0.5 becomes "0.500000". The largest float has 39 digits before the
// point, so with sign, point and decimals it stays well inside the 64 bytes.
void FillFloat(char16_t* out, std::size_t capacity, float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
  std::u16string wide(buffer, buffer + std::strlen(buffer));
  Copy(out, capacity, wide.c_str());
}

// Truncation towards zero of a float field; 0 when not finite or too large.
std::uint32_t TruncUnsigned(float v) {
  // The limit is 2^63, beyond which the cast to a signed 64-bit integer would be undefined. Going
  // through 64 bits lets negative values wrap into the unsigned result: -3.7 becomes -3 and then
  // 4294967293.
  if (!std::isfinite(v) || std::fabs(v) >= 9.2233720368547758e18f) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
}

void SetUnsigned(script::ScriptValue* out, std::uint32_t v) {
  out->type = script::kInteger;
  out->payload = v;
}
void SetTruth(script::ScriptValue* out, bool v) {
  out->type = script::kTruth;
  out->payload = v ? 1u : 0u;
}

// Null both when no object has the home id and when the object found is not a Building, so callers
// need just one test.
Building* HomeBuilding(const Staff& s) { return dynamic_cast<Building*>(ObjectById(s.home)); }

// Copies the bits of the float instead of converting it: 1.0f is stored as 0x3F800000. A reader
// has to check the type before it uses the payload.
void SetFloat(script::ScriptValue* out, float v) {
  out->type = script::kFloat;
  std::memcpy(&out->payload, &v, sizeof v);
}

// A string has no type tag of its own here; it travels as an integer that holds its handle.
void SetHandle(script::ScriptValue* out, const char* text) {
  out->type = script::kInteger;
  out->payload = script::text::ScriptStringHandle(text);
}

// A member without a home building counts as having a closed one.
bool HomeOpen(const Staff& s) {
  Building* home = HomeBuilding(s);
  return home != nullptr && building_api::IsOpen(home);
}

}  // namespace staff_detail

namespace {

using namespace staff_detail;

test::CallCounter g_get("objects.staff-get-value");
test::CallCounter g_set("objects.staff-set-value");
test::CallCounter g_text("objects.staff-text.base");
test::CallCounter g_builder_text("objects.staff-text.builder");
test::CallCounter g_guard_text("objects.staff-text.security-guard");
test::CallCounter g_set_variable("objects.staff-set-variable");
test::CallCounter g_guard_set_variable("objects.security-guard-set-variable");

// Needs a home, a running shift and an open building together; the null test comes first because
// IsOpen is given the pointer.
bool AtWork(const Staff& s) {
  Building* home = HomeBuilding(s);
  return home != nullptr && s.IsOnShift() && building_api::IsOpen(home);
}

// Null means that the state has no activity text common to the staff; Staff::GetVariableText then
// shows its fallback. Builder and SecurityGuard answer their own state ranges before they get
// here.
const char* ActivityKey(std::uint32_t state) {
  switch (state) {
    case 1: return "STARTING_WORK";
    case 6:
    case 76: return "SACKED";
    case 77: return "REQUIRES_ATTENTION";
    case 131:
    case 132: return "BEING_DIRECTED";
    default: return nullptr;
  }
}

}  // namespace

void Staff::GetValue(script::ScriptValue* out, int value_id, long operand) {
  g_get.Count();
  // May be null when no message is being handled; ids 0, 5, 43 and 93 then read as 0.
  const messages::Message* m = current_message;
  switch (value_id) {
    case 0: return SetUnsigned(out, m ? static_cast<std::uint32_t>(m->sender) : 0u);
    case 5: return SetUnsigned(out, m ? static_cast<std::uint32_t>(m->data) : 0u);
    case 43: return SetUnsigned(out, m ? static_cast<std::uint32_t>(m->flags) : 0u);
    case 93: return SetUnsigned(out, m ? static_cast<std::uint32_t>(m->extra) : 0u);
    // Scripts get whole units: a coordinate of 120.9 reads as 120.
    case 116: return SetUnsigned(out, TruncUnsigned(wander_pos[0]));
    case 117: return SetUnsigned(out, TruncUnsigned(wander_pos[1]));
    case 123: return SetUnsigned(out, static_cast<std::uint32_t>(start_time));
    case 124: return SetUnsigned(out, static_cast<std::uint32_t>(end_time));
    // Answered as an integer 1 or 0, while 126, 128 and 172 carry the truth tag, so a script sees
    // a different type.
    case 125: return SetUnsigned(out, AtWork(*this) ? 1u : 0u);
    case 126: return SetTruth(out, directed);
    case 127: return SetUnsigned(out, static_cast<std::uint32_t>(goto_object));
    case 128: return SetTruth(out, found_directing);
    case 129: return SetUnsigned(out, TruncUnsigned(direct_pos[0]));
    case 130: return SetUnsigned(out, TruncUnsigned(direct_pos[1]));
    case 131: return SetUnsigned(out, static_cast<std::uint32_t>(idle_time_per_hour));
    case 132: return SetUnsigned(out, static_cast<std::uint32_t>(last_action));
    // Compares the member with the building's service point on the two ground axes and ignores the
    // height. Without a home, without the building_point service or when it yields no point, the
    // answer is false; the && keeps an unset service from being called.
    case 172: {
      Building* home = HomeBuilding(*this);
      float serve[3] = {};
      if (home == nullptr || !(Services().building_point && Services().building_point(*home, true, serve)))
        return SetTruth(out, false);
      return SetTruth(out, Trunc64(position[0] - serve[0]) == 0 && Trunc64(position[1] - serve[1]) == 0);
    }
    default: Person::GetValue(out, value_id, operand);
  }
}

void Staff::SetValue(int value_id, long operand, int tag, int payload) {
  g_set.Count();
  switch (value_id) {
    case 71: {
      // The tag decides how the payload is read: a truth by its low byte, an integer as unsigned,
      // a float by its raw bits. With another tag f keeps 0, which is then stored as the velocity.
      float f = 0.0f;
      if (tag == script::kTruth) f = static_cast<float>(payload & 0xFF);
      else if (tag == script::kInteger) f = static_cast<float>(static_cast<std::uint32_t>(payload));
      else if (tag == script::kFloat) std::memcpy(&f, &payload, sizeof f);
      max_velocity = f;
      return;
    }
    // The payload is read as float bits whatever the tag says. 1.0f sets the flag; 0.9f, anything
    // lower and NaN clear it.
    case 128: {
      float f;
      std::memcpy(&f, &payload, sizeof f);
      found_directing = f > 0.9f;
      return;
    }
    case 132: last_action = ConvertScriptInt(tag, payload); return;
    case 261: debug_info = ConvertScriptInt(tag, payload); return;
    default: Person::SetValue(value_id, operand, tag, payload);
  }
}

// Has no size argument, so the caller's buffer must hold kStaffTextCapacity units.
void Staff::GetVariableText(const char* key, char16_t* out) { GetVariableText(key, out, kStaffTextCapacity); }

// Tries the keys in turn and returns at the first match; a key that matches none ends in
// FatalError. The derived classes handle their own keys and pass the rest down to here.
void Staff::GetVariableText(const char* key, char16_t* out, std::size_t capacity) {
  g_text.Count();
  if (out == nullptr || capacity == 0) return;
  if (std::strcmp(key, "STAFF_ACTIVITY") == 0) {
    // State 0 gives an empty text, while another state without an activity key gives "Not done
    // yet".
    if (state == 0) return Copy(out, capacity, u"");
    const char* k = ActivityKey(state);
    return Copy(out, capacity, k ? TextOfKey(k) : u"Not done yet");
  }
  if (StartsWith(key, "STAFF_WAGES")) return Fill(out, capacity, u"%d", wage);
  // Ten times the wage, so a wage of 12 shows as "$120". The product is formed unsigned because
  // signed overflow would be undefined.
  if (std::strcmp(key, "STAFF_DAY_WAGES_$") == 0) return Fill(out, capacity, u"$%d", static_cast<int>(static_cast<std::uint32_t>(wage) * 10u));
  // Cuts the fraction instead of rounding: a happiness of 0.579 shows as 57.
  if (std::strcmp(key, "STAFF_HAPPY_PERCENT") == 0)
    return Fill(out, capacity, u"%d%%", static_cast<int>(TruncUnsigned(happiness * 100.0f)));
  if (std::strcmp(key, "STAFF_HOME") == 0) {
    Building* home = HomeBuilding(*this);
    // Leaves out as it was, neither filled nor emptied.
    if (home == nullptr || home->def == nullptr) return;
    const std::string k = "BUILDING_NAME_" + home->def->key;
    return Copy(out, capacity, TextOfKey(k.c_str()));
  }
  if (std::strcmp(key, "STAFF_HIRED_ON") == 0) return Fill(out, capacity, TextOfKey("STAFF_DAY_TEXT"), hired_on);
  if (std::strcmp(key, "STAFF_START_HOUR") == 0) return Fill(out, capacity, u"%d", start_time);
  if (std::strcmp(key, "STAFF_END_HOUR") == 0) return Fill(out, capacity, u"%d", end_time);
  if (std::strcmp(key, "STAFF_HOUR_SEP") == 0) return Copy(out, capacity, TextOfKey("STAFFB_HOUR_SEP"));
  if (StartsWith(key, "STAFF_FEEDBACK_MESS0")) return Copy(out, capacity, thoughts[0]);
  if (StartsWith(key, "STAFF_FEEDBACK_MESS1")) return Copy(out, capacity, thoughts[1]);
  if (StartsWith(key, "STAFF_FEEDBACK_MESS2")) return Copy(out, capacity, thoughts[2]);
  // Shows ten times the recommended wage, 80 for a wage of 8, or 0 when the member has no
  // definition.
  if (std::strcmp(key, "STAFF_DISMISS_CONFIRM") == 0)
    return Fill(out, capacity, TextOfKey("STAFFB_DISMISS_CONFIRM"), definition ? static_cast<int>(10u * static_cast<std::uint32_t>(definition->recommended_wage)) : 0);
  game::FatalError("A script read unrecognized staff variable \"%s\"", key);
}

// value must point to at least four readable bytes. Just the wage can be set at this level.
void Staff::SetVariable(const char* key, const void* value) {
  g_set_variable.Count();
  if (!StartsWith(key, "STAFF_WAGES")) game::FatalError("A script set unrecognized staff variable \"%s\"", key);
  std::uint32_t w;
  std::memcpy(&w, value, sizeof w);
  // Has to run before the new wage is stored, since it compares old with new. Going from 10 to 12
  // pushes 0x4000000; going to 9, or setting 10 again, pushes 0x8000000.
  StaffPushThought(*this, static_cast<std::uint32_t>(wage) < w ? 0x4000000u : 0x8000000u);
  // Keeps a floor of 5: values 0 to 5 store 5, and 6 stores 6. The happiness target is worked out
  // afterwards so that it can see the new wage.
  wage = w <= 5 ? 5 : static_cast<std::int32_t>(w);
  StaffRecalculateHappinessTarget(*this);
}

// Answers the builder's own keys and hands the others to Staff. An activity request outside states
// 95 to 103 goes there too.
void Builder::GetVariableText(const char* key, char16_t* out, std::size_t capacity) {
  g_builder_text.Count();
  if (out == nullptr || capacity == 0) return;
  static const char* const kActivity[] = {"BUILDER_RESTING",       "BUILDER_HEADING_HOME", "BUILDER_GOING_TO_BUILD",
                                          "BUILDER_GOING_TO_DEMOLISH", "BUILDER_BUILDING", "BUILDER_DEMOLISHING",
                                          "BUILDER_RESTING",       "BUILDER_RESTING",      "BUILDER_IDLE"};
  if (std::strcmp(key, "STAFF_NAME") == 0) return Copy(out, capacity, display_name.c_str());
  // The range matches the nine entries of kActivity, so the index stays inside: state 97 gives
  // entry 2, "BUILDER_GOING_TO_BUILD". A change to either end needs a matching change to the
  // table.
  if (std::strcmp(key, "STAFF_ACTIVITY") == 0 && state >= 95 && state <= 103)
    return Copy(out, capacity, TextOfKey(kActivity[state - 95]));
  if (std::strcmp(key, "BUILDER_CURRENT_BUILD") == 0) {
    if (Base* target = ObjectById(destination_object)) {
      // The object's GetVariableText takes no capacity, so the name goes into a full-sized local
      // buffer first and is then cut to fit out. Without a target object out stays untouched.
      char16_t name[kBuildingTextCapacity] = {};
      target->GetVariableText("BUILDING_NAME", name);
      Copy(out, capacity, name);
    }
    return;
  }
  if (std::strcmp(key, "STAFF_JOB_TITLE") == 0) return Copy(out, capacity, TextOfKey("STAFFB_TITLE_BUILDER"));
  Staff::GetVariableText(key, out, capacity);
}

void SecurityGuard::GetVariableText(const char* key, char16_t* out, std::size_t capacity) {
  g_guard_text.Count();
  if (out == nullptr || capacity == 0) return;
  // Clears the text first, so that a key which returns without writing, such as STAFF_HOME without
  // a building, gives an empty string.
  out[0] = 0;
  if (std::strcmp(key, "STAFF_NAME") == 0) return Copy(out, capacity, display_name.c_str());
  static const char* const kActivity[] = {
      "SECURITYGUARD_WAVE_HELLO", "SECURITYGUARD_CHOOSE_TASK",  "SECURITYGUARD_PATROL",    "SECURITYGUARD_GO_REST",
      "SECURITYGUARD_CHOOSE_ACTION", "SECURITYGUARD_RESTING",   "SECURITYGUARD_SUSPICIOUS", "SECURITYGUARD_REPRIMAND",
      "SECURITYGUARD_DETAIN",     "SECURITYGUARD_ESCORT",       "SECURITYGUARD_GO_REST",   "SECURITYGUARD_PATROL",
      "SECURITYGUARD_IDLE"};
  // Thirteen states for thirteen entries: state 126 gives entry 8, "SECURITYGUARD_DETAIN". States
  // 131 and 132 lie just past the range and get their text from ActivityKey.
  if (std::strcmp(key, "STAFF_ACTIVITY") == 0 && state >= 118 && state <= 130)
    return Copy(out, capacity, TextOfKey(kActivity[state - 118]));
  if (std::strcmp(key, "GUARD_CAUTIONED_TODAY") == 0) return Fill(out, capacity, u"%d", static_cast<int>(cautioned));
  if (std::strcmp(key, "GUARD_DETAINED_TODAY") == 0) return Fill(out, capacity, u"%d", static_cast<int>(jailed));
  if (std::strcmp(key, "GUARD_FINES_TODAY_$") == 0) return Fill(out, capacity, u"$%d", TruncInt(fine_total_today));
  // Shows the raw value that a script set, not the level from 0 to 2 derived from it.
  if (std::strcmp(key, "SECURITY_HARSHNESS") == 0) return FillFloat(out, capacity, tolerance);
  if (StartsWith(key, "GUARD_FINE_MINOR")) return Fill(out, capacity, u"$%d", TruncInt(minor_fine_amount));
  if (StartsWith(key, "GUARD_FINE_SERIOUS")) return Fill(out, capacity, u"$%d", TruncInt(serious_fine_amount));
  if (std::strcmp(key, "STAFF_JOB_TITLE") == 0) return Copy(out, capacity, TextOfKey("STAFFB_TITLE_SECURITY"));
  Staff::GetVariableText(key, out, capacity);
}

// Keeps the float as given and derives tolerance_level from it, so the two change together. Other
// keys go to Staff.
void SecurityGuard::SetVariable(const char* key, const void* value) {
  g_guard_set_variable.Count();
  if (std::strcmp(key, "SECURITY_HARSHNESS") != 0) return Staff::SetVariable(key, value);
  std::memcpy(&tolerance, value, sizeof tolerance);
  const double product = static_cast<double>(tolerance) * 5.0;
  // A negative or unrepresentable product counts as the harshest level.
  if (!(product >= 0.0) || product >= 4294967296.0) {
    tolerance_level = 2;
    return;
  }
  const auto level = static_cast<std::uint32_t>(product);
  // With the product cut to a whole number, 0.3 gives 1 and level 0, 0.5 gives 2 and level 1, and
  // 0.7 gives 3 and level 2.
  tolerance_level = level <= 1 ? 0 : (level == 2 ? 1 : 2);
}

}  // namespace vux::object
