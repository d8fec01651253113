// The mechanic: the job choice by its switches, its script functions and
// values, the job messages, the dialog switches and texts, the checks.
#include <cstring>

#include "base/call_counter.h"
#include "game/rand.h"
#include "objects/building.h"
#include "staff_internal.h"

namespace vux::object {
namespace {

using namespace staff_detail;

test::CallCounter g_text("objects.staff-text.mechanic");
test::CallCounter g_set_variable("objects.mechanic-set-variable");

const StaffServices& Sv() { return GetStaffServices(); }

// The search gets a pointer to repair_type and may write it along with the returned job. Without
// the service the result is -1 and repair_type stays as it was, which MechanicFindJob relies on.
std::int32_t Find(Mechanic& m, int mode) {
  return Sv().find_repair ? Sv().find_repair(m.position, mode, &m.repair_type) : -1;
}

std::int32_t JobType(std::int32_t job) { return Sv().repair_job_type ? Sv().repair_job_type(job) : -1; }

// Only types 0 to 3 are handed back. The -1 that JobType gives without its service therefore ends
// here quietly.
void GiveBack(std::int32_t job) {
  const std::int32_t type = JobType(job);
  if (type >= 0 && type <= 3 && Sv().return_repair) Sv().return_repair(job, type);
}

// Drops the job through the service and enters state 91. destination_object itself is not cleared,
// so it still names the old job afterwards.
void Release(Mechanic& m) {
  if (Sv().release_repair) Sv().release_repair(m.destination_object);
  m.SetState(91);
  m.OnEnterState(91);
}

std::int32_t Bit(std::uint32_t word, int bit) { return static_cast<std::int32_t>((word >> bit) & 1u); }

}  // namespace

// Chooses the next job from the switches: bit 0 breakdowns, bit 1 vandalism, bit 2 watering. The
// result goes to destination_object, with -1 for none, and found_repair tells the script which it
// was.
void MechanicFindJob(Mechanic& m) {
  const bool breakdown = (m.switches & 1u) != 0, vandalism = (m.switches & 2u) != 0, watering = (m.switches & 4u) != 0;
  m.repair_type = 2;
  std::int32_t job = -1;
  // Remainders 81 to 99 pass, so about 19 searches in 100 try watering first. The draw is made
  // only with the switch on, so the switch also changes how many random numbers are used.
  if (watering && game::Rand() % 100 >= 81) job = Find(m, 3);
  // The test is on repair_type, not on job: while it is still the 2 set above, the ordinary search
  // runs and may replace job.
  if (m.repair_type == 2) {
    if (breakdown && vandalism) {
      // Remainders 0 to 50 start with mode 1 and 51 to 99 with mode 2. If the first search finds
      // nothing, 3 - k gives the other mode, for example 2 after 1.
      const int k = game::Rand() % 100 >= 51 ? 2 : 1;
      job = Find(m, k);
      if (job == -1) job = Find(m, 3 - k);
    } else if (breakdown) {
      job = Find(m, 2);
    } else if (vandalism) {
      job = Find(m, 1);
    }
    // Mode 0 is the last resort, tried only with the breakdown switch on and nothing found so far.
    if (breakdown && job == -1) job = Find(m, 0);
  }
  m.destination_object = job;
  m.found_repair = job != -1;
  if (m.found_repair) m.last_task_time = DayTime();
}

// Runs the mechanic's own script functions and passes other ids to Profession, which passes what
// it does not know to Staff, where an unknown id is a fatal error. The job is read once at the
// top, before a case replaces destination_object.
void Mechanic::CallFunction(int function_id) {
  const std::int32_t job = destination_object;
  switch (function_id) {
    case 116: last_task_time = DayTime(); return;
    case 153: return MechanicFindJob(*this);
    // The present job stays in destination_object unless a better one is found.
    case 154: {
      const std::int32_t r =
          Sv().look_for_better_repair ? Sv().look_for_better_repair(position, job, &repair_type) : -1;
      found_better_job = r != -1;
      if (found_better_job) destination_object = r;
      return;
    }
    // With the watering switch off, found_repair becomes false but destination_object is kept.
    // With it on, a search that finds nothing stores -1.
    case 155: {
      const std::int32_t r = (switches & 4u) != 0 && Sv().find_watering ? Sv().find_watering(position) : -1;
      if ((switches & 4u) != 0) destination_object = r;
      found_repair = r != -1;
      if (found_repair) {
        last_task_time = DayTime();
        repair_type = 3;
      }
      return;
    }
    case 157: {
      const Base* o = ObjectById(job);
      if (Sv().return_repair) Sv().return_repair(job, o != nullptr && o->type == kBuilding ? 2 : 1);
      return;
    }
    case 158: {
      static const std::uint32_t kThought[4] = {4, 16, 8, 32};
      if (repair_type >= 0 && repair_type <= 3) StaffPushThought(*this, kThought[repair_type]);
      if (Sv().release_repair) Sv().release_repair(job);
      destination_object = -1;
      return;
    }
    // The pointer array follows repair_type, so type 0 counts an inspection, 1 a vandal repair, 2
    // a repair and 3 a watering. Another type starts the repair without being counted.
    case 159: {
      if (Sv().started_repair) Sv().started_repair(job);
      std::int32_t* counts[4] = {&inspections_today, &vandals_today, &repairs_today, &watered_today};
      if (repair_type >= 0 && repair_type <= 3) ++*counts[repair_type];
      return;
    }
    case 160:
      // Asked only while a plant is the job; without it the point stays.
      if (const Base* plant = ObjectById(job)) {
        watering_pos[0] = plant->position[0] + 34.0f;
        watering_pos[1] = plant->position[1] - 22.0f;
      }
      return;
    case 161:
      // Direction 5, or the last one the animation has: 8 directions give 5, 4 directions give 3.
      if (look) look->SetDir(look->AnimationDirections() < 6 ? look->AnimationDirections() - 1 : 5);
      return;
    default: Profession::CallFunction(function_id);
  }
}

void Mechanic::GetValue(script::ScriptValue* out, int value_id, long operand) {
  switch (value_id) {
    case 64: return SetUnsigned(out, static_cast<std::uint32_t>(action_state));
    case 111: return SetFloat(out, DayTime() - last_task_time);
    case 112: return SetUnsigned(out, static_cast<std::uint32_t>(home));
    case 115: return SetHandle(out, "bin_emptybin_static");
    case 122: return SetUnsigned(out, static_cast<std::uint32_t>(walk_point));
    case 169: return SetTruth(out, found_repair);
    case 170: return SetTruth(out, found_better_job);
    case 171: {
      const Base* o = ObjectById(destination_object);
      return SetTruth(out, o != nullptr && o->type == kBuilding);
    }
    case 173: return SetUnsigned(out, static_cast<std::uint32_t>(repair_type));
    case 174: return SetUnsigned(out, static_cast<std::uint32_t>(TruncInt(watering_pos[0])));
    case 175: return SetUnsigned(out, static_cast<std::uint32_t>(TruncInt(watering_pos[1])));
    default: Staff::GetValue(out, value_id, operand);
  }
}

// Integers are converted according to their tag, while the two truths take the low byte of the
// payload whatever the tag says.
void Mechanic::SetValue(int value_id, long operand, int tag, int payload) {
  switch (value_id) {
    case 64: action_state = ConvertScriptInt(tag, payload); return;
    case 122: walk_point = ConvertScriptInt(tag, payload); return;
    case 169: found_repair = LowByte(payload); return;
    case 170: found_better_job = LowByte(payload); return;
    default: Profession::SetValue(value_id, operand, tag, payload);
  }
}

void Mechanic::OnMessage(messages::Message& m) {
  // Returning here ends only the mechanic's part; Profession::ReceiveMessage still hands the
  // message on to Staff.
  if (m.type == 38) {
    inspections_today = repairs_today = vandals_today = watered_today = 0;
    return;
  }
  // The home is tested before the job, so a message 44 from an object that is both makes the
  // mechanic leave.
  if (m.type == 44 && m.sender == home) return Leave();
  if (m.type == 44 && m.sender == destination_object) {
    if (state == 88) {
      const std::int32_t type = JobType(destination_object);
      if (type == 1 || type == 3) return Release(*this);
      if (auto* prop = dynamic_cast<Prop*>(ObjectById(m.sender)); prop && prop->IsMechanicClaimed())
        Post(ToSelf(*this, 107, 0, 0));
      return;
    }
    if (state == 91 || state == 93 || (state == 131 && found_repair)) Release(*this);
    return;
  }
  // Message 86 is what the player's direction posts. A mechanic in state 93 first gives its job
  // back, then asks itself for state 91 with message 3.
  if (m.type == 86 && state == 93) {
    GiveBack(destination_object);
    Post(ToSelf(*this, 21, 0, 0));
    if (look) look->SetDir(look->AnimationDirections() < 5 ? look->AnimationDirections() - 1 : 4);
    Post(ToSelf(*this, 3, 0, 91));
  }
}

// Gives a held job back before the state changes, since the state tells whether there is one: 88
// and 93 imply a job, 91 needs found_repair, and 131 needs found_repair without a failed
// direction. Calling SetState(76) first would lose that.
void Mechanic::Leave() {
  if (state == 88 || state == 93 || (state == 91 && found_repair) || (state == 131 && found_repair && !cant_do_job))
    GiveBack(destination_object);
  SetState(76);
  OnEnterState(76);
}

void Mechanic::Sack() {
  Staff::Sack();
  Leave();
}

// Bit 2 of feedback_status means this check is done. The constructor sets it, so the first count
// of urgent repairs waits until ReArmOnEndShift clears it. If the class has already been marked,
// the mechanic only pushes a thought; otherwise GiveClassNotice tells the player.
void Mechanic::RunFeedbackChecks() {
  if ((feedback_status & 2u) == 0) {
    feedback_status |= 2u;
    if (Sv().count_urgent_repairs && Sv().count_urgent_repairs() != 0) {
      if ((ClassMask(kMechanic) & 2u) != 0) {
        required_feedback |= 2u;
        StaffPushThought(*this, 2);
      } else {
        GiveClassNotice(2);
      }
    }
  }
  EndFeedbackChecks();
}

void Mechanic::GetVariableText(const char* key, char16_t* out, std::size_t capacity) {
  g_text.Count();
  if (out == nullptr || capacity == 0) return;
  out[0] = 0;
  static const char* const kActivity[] = {"MECHANIC_REPAIR",      "MECHANIC_RESTING",  "MECHANIC_HEAD_HOME",
                                          "MECHANIC_CHOOSE_JOB",  "MECHANIC_GO_REST",  "MECHANIC_GO_REPAIR",
                                          "MECHANIC_IDLE"};
  struct Number {
    const char* key;
    std::int32_t value;
  };
  const Number numbers[] = {{"MECHANIC_VANDALS", Bit(switches, 1)},  {"MECHANIC_REPAIR", Bit(switches, 0)},
                            {"MECHANIC_WATER", Bit(switches, 2)},    {"INSPECT_TODAY", inspections_today},
                            {"REPAIRS_TODAY", repairs_today},           {"VANDAL_REPAIRS_TODAY", vandals_today},
                            {"WATERED_TODAY", watered_today}};
  if (std::strcmp(key, "STAFF_NAME") == 0) return Copy(out, capacity, display_name.c_str());
  // States 88 to 94 index the table from 0, so state 90 gives MECHANIC_HEAD_HOME. In another state
  // the key falls through to Staff.
  if (std::strcmp(key, "STAFF_ACTIVITY") == 0 && state >= 88 && state <= 94)
    return Copy(out, capacity, TextOfKey(kActivity[state - 88]));
  for (const Number& n : numbers)
    if (std::strcmp(key, n.key) == 0) return Fill(out, capacity, u"%d", static_cast<int>(n.value));
  if (std::strcmp(key, "STAFF_JOB_TITLE") == 0) return Copy(out, capacity, TextOfKey("STAFFB_TITLE_MECHANIC"));
  Staff::GetVariableText(key, out, capacity);
}

// Sets one switch bit from the lowest bit of the first byte at value and leaves the others alone.
// With switches 7, MECHANIC_VANDALS and a byte of 0 give 5. Other keys go to Staff.
void Mechanic::SetVariable(const char* key, const void* value) {
  g_set_variable.Count();
  const int bit = std::strcmp(key, "MECHANIC_REPAIR") == 0    ? 0
                  : std::strcmp(key, "MECHANIC_VANDALS") == 0 ? 1
                  : std::strcmp(key, "MECHANIC_WATER") == 0   ? 2
                                                              : -1;
  if (bit < 0) return Staff::SetVariable(key, value);
  std::uint8_t byte;
  std::memcpy(&byte, value, 1);
  switches = (switches & ~(1u << bit)) | (static_cast<std::uint32_t>(byte & 1u) << bit);
}

}  // namespace vux::object
