// The cleaner: its script functions and values, the job messages, the
// dialog switches and texts, and the feedback checks.
#include <cstring>

#include "base/call_counter.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "game/context.h"
#include "staff_internal.h"

namespace vux::object {
namespace {

using namespace staff_detail;

// Connects the cleaner to its scripts, messages and dialog. CallFunction picks a job into
// destination_object, and later calls finish that job, report it through the optional staff
// services and raise the daily counters. OnMessage and Leave give a job up when its target or the
// home sends a message. Finishing a toilet can also reopen a check that RunFeedbackChecks later
// turns into a notice.
test::CallCounter g_text("objects.staff-text.cleaner");
test::CallCounter g_set_variable("objects.cleaner-set-variable");

const StaffServices& Sv() { return GetStaffServices(); }

// The service is optional; without it the job is dropped with no report.
void Cancel(std::int32_t job) {
  if (Sv().cancel_cleaning) Sv().cancel_cleaning(job);
}

// Clears the claim flags of the prop; nothing for other objects.
Prop* ClearClaims(std::int32_t id) {
  auto* prop = dynamic_cast<Prop*>(ObjectById(id));
  if (prop == nullptr) return nullptr;
  prop->cleaner_claimed = 0;
  prop->called_cleaning = 0;
  prop->urgent_cleaning = 0;
  return prop;
}

bool AnyToilet() {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return false;
  for (Base* b : m->active_buildings)
    if (b != nullptr && BehaviourOf(*b) == 18) return true;
  return false;
}

// State 131 counts as holding a job unless cant_do_job is set. Leave uses this to decide whether
// an unfinished job must be reported.
bool HoldsJob(const Cleaner& c) {
  return (c.state >= 109 && c.state <= 115) || (c.state == 131 && !c.cant_do_job);
}

}  // namespace

void Cleaner::CallFunction(int function_id) {
  // The finishing cases work on this id; 110 and 125 replace destination_object with a new search
  // result.
  const std::int32_t job = destination_object;
  switch (function_id) {
    case 110: {
      int kind = -1;
      const std::int32_t r =
          Sv().find_urgent_clean ? Sv().find_urgent_clean(&kind, clean_bins, clean_litter, clean_toilets) : -1;
      destination_object = r;
      // On -1 the urgent flag and type keep their earlier values, while destination_object has
      // already become -1.
      if (r != -1) {
        urgent_clean = true;
        urgent_type = kind;
      }
      return;
    }
    case 111:
      Cancel(job);
      if (Base* litter = ObjectById(job)) {
        messages::Message m = ToSelf(*this, 3, 0, 3);
        // ToSelf addresses the cleaner, so both ends are rewritten to make this the litter's own
        // message.
        m.sender = m.receiver = job;
        Post(m);
        if (auto* prop = dynamic_cast<Prop*>(litter)) {
          prop->called_cleaning = 0;
          prop->urgent_cleaning = 0;
        }
        litter->waiting_for_death = 1;
      }
      // Counted even if the litter object no longer exists; bins and toilets below are counted the
      // same way.
      ++litter_today;
      StaffPushThought(*this, 64);
      return;
    case 112: CleanerGoToBinFront(*this); return;
    case 113:
      if (Base* bin = ObjectById(job); bin && bin->sprite) SetDirection(bin->sprite->Direction());
      return;
    case 114:
      // Claims are cleared on any Prop, but the fill level is reset just for those that are also
      // Scenery.
      if (Prop* bin = ClearClaims(job))
        if (auto* scenery = dynamic_cast<Scenery*>(bin)) scenery->SetBinFill(0);
      StaffPushThought(*this, 8);
      Cancel(job);
      ++bins_today;
      return;
    case 115:
      if (Building* toilet = BuildingById(job)) {
        const std::int32_t n = toilet->cleaned_today;
        toilet->visits_since_cleaned = 0;
        toilet->cleaned_today = n + 1;
        // n is the count before this clean, so the third clean since the count was zero is the
        // first to pass. It stores the toilet and clears bit 2, which makes RunFeedbackChecks look
        // at busy_toilet again.
        if (n >= 2) {
          busy_toilet = job;
          required_feedback = 0;
          feedback_status &= ~2u;
        }
        ClearClaims(job);
      }
      StaffPushThought(*this, 16);
      Cancel(job);
      ++toilets_today;
      return;
    case 116: last_task_time = DayTime(); return;
    case 117:
      if (Base* litter = ObjectById(job); litter && look) look->FaceTowards(position, litter->position);
      return;
    case 119:
      if (Sv().did_not_clean) Sv().did_not_clean(job);
      return;
    case 120:
      if (Sv().started_cleaning) Sv().started_cleaning(job);
      return;
    case 124: CleanerCleanToiletTime(*this); return;
    case 125: {
      // Cleared first so that a failed search leaves no flag from the last one. A hit sets one
      // flag by kind: 0 litter, 1 bin, 2 toilet.
      litter_found = toilet_found = bin_found = false;
      int kind = -1;
      destination_object = Sv().find_best_clean
                               ? Sv().find_best_clean(position, &kind, clean_bins, clean_litter, clean_toilets)
                               : -1;
      if (destination_object != -1) {
        last_task_time = DayTime();
        litter_found = kind == 0;
        bin_found = kind == 1;
        toilet_found = kind == 2;
      }
      return;
    }
    default: Profession::CallFunction(function_id);
  }
}

void Cleaner::GetValue(script::ScriptValue* out, int value_id, long operand) {
  switch (value_id) {
    case 64: return SetUnsigned(out, static_cast<std::uint32_t>(action_state));
    case 106: return SetTruth(out, litter_found);
    case 107: return SetTruth(out, bin_found);
    case 110: return SetTruth(out, toilet_found);
    case 111: return SetFloat(out, DayTime() - last_task_time);
    // Reads back the square that SetValue stored, not the distance itself: a script that sets 12
    // gets 144.
    case 113: return SetUnsigned(out, static_cast<std::uint32_t>(litter_distance));
    case 114: return SetHandle(out, "bin_emptyfullbin_anim");
    case 115: return SetHandle(out, "bin_emptybin_static");
    // Truncated the same way as in the message CleanerGoToBinFront posts, so both name the same
    // point.
    case 118: return SetUnsigned(out, static_cast<std::uint32_t>(TruncInt(bin_pos[0])));
    case 119: return SetUnsigned(out, static_cast<std::uint32_t>(TruncInt(bin_pos[1])));
    case 120: return SetTruth(out, urgent_clean);
    case 121: return SetUnsigned(out, static_cast<std::uint32_t>(urgent_type));
    case 122: return SetUnsigned(out, static_cast<std::uint32_t>(walk_point));
    case 183: return SetUnsigned(out, static_cast<std::uint32_t>(wage));
    case 252: return SetTruth(out, !HomeOpen(*this));
    default: Staff::GetValue(out, value_id, operand);
  }
}

void Cleaner::SetValue(int value_id, long operand, int tag, int payload) {
  const std::int32_t v = ConvertScriptInt(tag, payload);
  switch (value_id) {
    case 64: action_state = v; return;
    // Wrapping multiplication: a script distance past 46340 has no meaning.
    case 113: litter_distance = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(v)); return;
    case 120: urgent_clean = LowByte(payload); return;
    case 121: urgent_type = v; return;
    case 122: walk_point = v; return;
    default: Profession::SetValue(value_id, operand, tag, payload);
  }
}

void Cleaner::OnMessage(messages::Message& m) {
  if (m.type == 38) {
    toilets_today = bins_today = litter_today = 0;
    return;
  }
  // Tested before the job's target, so a message from home makes the cleaner leave whatever job is
  // held.
  if (m.type == 44 && m.sender == home) return Leave();
  if (m.type == 44 && m.sender == destination_object) {
    // The reaction depends on how far the job has come. States 109, 111, 112 and 131 cancel it and
    // go straight to 104. States 110, 113 and 115 do not cancel here but post message 57 with the
    // current state in extra. State 114 cancels and posts 107.
    switch (state) {
      case 109:
      case 111:
      case 112:
      case 131:
        Cancel(m.sender);
        Post(ToSelf(*this, 21, 0, 0));
        SetState(104);
        OnEnterState(104);
        return;
      case 110:
      case 113:
      case 115: {
        messages::Message later = ToSelf(*this, 57, 0, 0);
        later.extra = static_cast<std::int32_t>(state);
        Post(later);
        return;
      }
      case 114:
        Cancel(m.sender);
        Post(ToSelf(*this, 107, 0, 0));
        return;
      default: return;
    }
  }
  // Here the job is reported as not cleaned instead of cancelled, and state 104 is requested by
  // message rather than entered directly.
  if (m.type == 86 && (state == 109 || state == 111 || state == 112)) {
    if (Sv().did_not_clean) Sv().did_not_clean(destination_object);
    Post(ToSelf(*this, 21, 0, 0));
    Post(ToSelf(*this, 3, 0, 104));
  }
}

void Cleaner::Leave() {
  // Must come before SetState, because HoldsJob reads the state that is about to be replaced.
  if (HoldsJob(*this) && Sv().did_not_clean) Sv().did_not_clean(destination_object);
  SetState(76);
  OnEnterState(76);
}

void Cleaner::Sack() {
  Staff::Sack();
  Leave();
}

void Cleaner::RunFeedbackChecks() {
  // A clear bit means the check is due, and setting it first stops it from running again until
  // something clears it. Bit 2 is cleared by function 115 in CallFunction.
  if ((feedback_status & 4u) == 0) {
    feedback_status |= 4u;
    if (!AnyToilet()) GiveClassNotice(4);
  }
  if ((feedback_status & 2u) == 0) {
    feedback_status |= 2u;
    if (busy_toilet != 0) {
      // Reset so that the same toilet does not cause a second notice when the bit is next cleared.
      busy_toilet = 0;
      GiveNotice(2);
    }
  }
  EndFeedbackChecks();
}

void Cleaner::GetVariableText(const char* key, char16_t* out, std::size_t capacity) {
  g_text.Count();
  if (out == nullptr || capacity == 0) return;
  // Ends the buffer as an empty string before any lookup writes to it.
  out[0] = 0;
  static const char* const kActivity[] = {
      "CLEANER_CHOOSE_TASK",     "CLEANER_GOING_TO_REST",   "CLEANER_GOING_TO_REST",   "CLEANER_RESTING",
      "CLEANER_RESTING",         "CLEANER_GO_CLEAN_LITTER", "CLEANER_CLEANING_LITTER", "CLEANER_GO_CLEAN_TOILET",
      "CLEANER_GO_CLEAN_BIN",    "CLEANER_CLEANING_BIN",    "CLEANER_GO_CLEAN_TOILET", "CLEANER_CLEANING_TOILET",
      "CLEANER_CLEANING_TOILET", "CLEANER_IDLE"};
  struct Number {
    const char* key;
    std::int32_t value;
  };
  // The first three are bools and so print as 0 or 1; the others are the daily counters.
  const Number numbers[] = {{"CLEANER_TOILETS", clean_toilets},  {"CLEANER_BINS", clean_bins},
                            {"CLEANER_LITTER", clean_litter},    {"TOILETS_CLEANED", toilets_today},
                            {"BINS_EMPTIED", bins_today},        {"LITTER_SWEPT", litter_today}};
  if (std::strcmp(key, "STAFF_NAME") == 0) return Copy(out, capacity, display_name.c_str());
  // The table has 14 entries for states 104 to 117, so state 110 reads index 6,
  // CLEANER_CLEANING_LITTER. Adding a state means extending both the table and this range. Other
  // states fall through to the Staff version.
  if (std::strcmp(key, "STAFF_ACTIVITY") == 0 && state >= 104 && state <= 117)
    return Copy(out, capacity, TextOfKey(kActivity[state - 104]));
  for (const Number& n : numbers)
    if (std::strcmp(key, n.key) == 0) return Fill(out, capacity, u"%d", n.value);
  if (std::strcmp(key, "STAFF_JOB_TITLE") == 0) return Copy(out, capacity, TextOfKey("STAFFB_TITLE_CLEANER"));
  Staff::GetVariableText(key, out, capacity);
}

void Cleaner::SetVariable(const char* key, const void* value) {
  g_set_variable.Count();
  bool* target = std::strcmp(key, "CLEANER_TOILETS") == 0 ? &clean_toilets
                 : std::strcmp(key, "CLEANER_BINS") == 0  ? &clean_bins
                 : std::strcmp(key, "CLEANER_LITTER") == 0 ? &clean_litter
                                                           : nullptr;
  if (target == nullptr) return Staff::SetVariable(key, value);
  std::uint8_t byte;
  // Reads one byte and tests it against zero, so a value such as 2 still becomes a proper true.
  // value must point to at least one readable byte.
  std::memcpy(&byte, value, 1);
  *target = byte != 0;
}

}  // namespace vux::object
