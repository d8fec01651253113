// The staff record: construction from the staff definition, dismissal, the
// shift test and the working day's hourly and daily steps with the slow
// drift of happiness towards its target.
#include <cmath>
#include <cstring>

#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "scripting/script_runtime.h"
#include "staff_internal.h"
#include "world/messages.h"
#include "world/world_params.h"

namespace vux::object {
namespace {

using namespace staff_detail;

test::CallCounter g_construct("objects.staff-construct");
test::CallCounter g_destroy("objects.staff-destroy");
test::CallCounter g_set_home("objects.staff-set-home");
test::CallCounter g_sack("objects.staff-sack");
test::CallCounter g_update("objects.staff-update");
test::CallCounter g_receive("objects.staff-receive-message");
test::CallCounter g_target("objects.staff-recalculate-happiness-target");
test::CallCounter g_reduce("objects.staff-reduce-selection-to-hover");
test::CallCounter g_attached_fixture("objects.staff-attached-fixture");

// Thought texts at their edges (empty, all 255 units, 17 units) for one
// member of every class; lifeguards' and reps' carried items released and,
// for an odd count, made again from the member's own sprite.
void DriveAttached(int count) {
  // The guard in the loop skips members who carry nothing and classes other than lifeguard and
  // rep, so the fixture count rises once per carrier whose item was handled, not once per member.
  for (Staff* member : StaffOfEveryClass()) {
    member->thoughts[0][0] = 0;
    // Each unit starts at 0x100, so none of them can be zero and end the text early. The
    // terminator goes into the last slot, the longest text the buffer can hold.
    for (std::size_t i = 0; i + 1 < kThoughtUnits; ++i) member->thoughts[1][i] = static_cast<char16_t>(0x100 + i);
    member->thoughts[1][kThoughtUnits - 1] = 0;
    for (std::size_t i = 0; i < 17; ++i) member->thoughts[2][i] = static_cast<char16_t>(0x100 + i);
    member->thoughts[2][17] = 0;
    auto* carrier = dynamic_cast<CarryingProfession*>(member);
    if (carrier == nullptr || (member->type != kLifeguard && member->type != kRep)) continue;
    // The old item is released first, so an even count, or a missing sprite service or definition,
    // leaves the carrier empty-handed.
    carrier->attached.reset();
    const StaffServices& s = GetStaffServices();
    if (count % 2 != 0 && s.create_sprite != nullptr && member->definition != nullptr) {
      carrier->attached.reset(s.create_sprite(member->definition->sprite.c_str()));
    }
    g_attached_fixture.Count();
  }
}

// The lambda runs during static initialisation and hooks the driver to its counter. The counter is
// defined earlier in the same file, so it is already constructed by then.
[[maybe_unused]] const bool g_attached_driver = [] {
  g_attached_fixture.driver = DriveAttached;
  return true;
}();

StaffServices g_services;
// Indexed directly by object type. The accessors let only the types from kLifeguard to
// kSecurityGuard through, so every index they use must stay within that checked range.
std::int32_t g_class_counts[kSnootyStaff + 1] = {};

bool CountedClass(int type) { return type >= kLifeguard && type <= kSecurityGuard; }

// Compares without regard to ASCII case. A name shorter than six letters fails at its own
// terminator, so nothing beyond it is read, and the check of the seventh character rejects longer
// names such as "waiters".
bool IsWaiter(const char* name) {
  static const char kWaiter[] = "waiter";
  for (std::size_t i = 0; i < 6; ++i) {
    const char c = name[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kWaiter[i]) return false;
  }
  return name[6] == '\0';
}

}  // namespace

void SetStaffServices(const StaffServices& services) { g_services = services; }
const StaffServices& GetStaffServices() { return g_services; }

std::int32_t StaffClassCount(int type) { return CountedClass(type) ? g_class_counts[type] : 0; }
// A count for a type outside the counted range is dropped, which matches the getter answering 0
// for it.
void SetStaffClassCount(int type, std::int32_t count) {
  if (CountedClass(type)) g_class_counts[type] = count;
}

namespace staff_detail {

// These wrappers make each service optional: an unset one reads as zero or null, so callers need
// not test for it.
float GameTime() { return Services().game_time ? Services().game_time() : 0.0f; }
float DeltaTime() { return Services().delta_time ? Services().delta_time() : 0.0f; }
float DayTime() { return Services().day_time ? Services().day_time() : 0.0f; }
std::int32_t GameDay() { return Services().game_day ? Services().game_day() : 0; }
const tables::WorldParams* Params() { return Services().world_params ? Services().world_params() : nullptr; }

// Keeps the whole part of the day time, so 13.75 gives 13. Values that are not finite or do not
// fit 64 bits become 0, because converting them would be undefined behaviour.
std::int64_t HourOfDay() {
  const float t = DayTime();
  if (!std::isfinite(t) || std::fabs(t) >= 9.2233720368547758e18f) return 0;
  return static_cast<std::int64_t>(t);
}

// A missing or failing service yields 0, which Staff::Update takes as the sign to leave happiness
// alone.
int DayLengthSeconds() {
  int day = 0;
  if (g_services.day_length_seconds && !g_services.day_length_seconds(&day)) day = 0;
  return day;
}

// With no current handler the message is silently dropped, so callers cannot count on delivery.
void Post(const messages::Message& message) {
  if (messages::Handler* h = messages::message_facade::Current()) messages::message_facade::Post(*h, message);
}

void PostDelayed(const messages::Message& message, float delay) {
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::PostDelayed(*h, message, delay);
}

// The flags and data fields are free for the message type to use; a walk order of type 5, for
// instance, carries x in flags and y in data.
messages::Message ToSelf(const Staff& staff, int type, int flags, int data) {
  messages::Message m;
  m.sender = static_cast<std::int32_t>(staff.id);
  m.receiver = static_cast<std::int32_t>(staff.id);
  m.type = type;
  m.flags = flags;
  m.data = data;
  return m;
}

// Negative ids are refused before the cast, since -1 would otherwise turn into the unsigned id
// 4294967295.
Base* ObjectById(std::int32_t id) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr || id < 0) return nullptr;
  return object_manager::ObjectById(m, static_cast<unsigned>(id));
}

// Gives -1 both for objects that are not buildings and for buildings without a definition, so
// comparing the result with a real behaviour number needs no further check.
std::int32_t BehaviourOf(const Base& object) {
  const auto* b = dynamic_cast<const Building*>(&object);
  return b != nullptr && b->def != nullptr ? b->def->behavior : -1;
}

Building* BuildingById(std::int32_t id) { return dynamic_cast<Building*>(ObjectById(id)); }

void PostStateTo(const Staff& staff, std::int32_t to, int state) {
  messages::Message m;
  m.sender = static_cast<std::int32_t>(staff.id);
  m.receiver = to;
  m.type = 3;
  m.data = state;
  Post(m);
}

void PlayWalk(Staff& staff) { staff.PlayAnimation("WALK_NORMAL", 0, -1, 1, nullptr); }

// The tag decides how the 32 payload bits are read. Integers count as unsigned, so a payload of -1
// becomes about 4.29 billion, and a float is copied bit by bit rather than converted.
float ConvertScriptFloat(int tag, int payload) {
  switch (tag) {
    case script::kTruth: return static_cast<float>(payload & 0xFF);
    case script::kInteger: return static_cast<float>(static_cast<std::uint32_t>(payload));
    case script::kFloat: {
      float f;
      std::memcpy(&f, &payload, sizeof f);
      return f;
    }
    default: return 0.0f;
  }
}

// Never returns null: an unknown key or missing service gives an empty text that can be copied
// straight away.
const char16_t* TextOfKey(const char* key) {
  const char16_t* text = Services().lookup_text ? Services().lookup_text(key) : nullptr;
  return text ? text : u"";
}

std::int32_t ConvertScriptInt(int tag, int payload) {
  switch (tag) {
    case script::kTruth: return payload & 0xFF;
    case script::kInteger: return payload;
    case script::kFloat: {
      float f;
      std::memcpy(&f, &payload, sizeof f);
      // The range check is for 64 bits, and the result is then narrowed to 32. A float of
      // 3000000000 therefore wraps to -1294967296 instead of becoming 0 as it would in TruncInt.
      if (!std::isfinite(f) || std::fabs(f) >= 9.2233720368547758e18f) return 0;
      return static_cast<std::int32_t>(static_cast<std::int64_t>(f));
    }
    default: return 0;
  }
}

// Cuts towards zero, so -2.9 gives -2. NaN, infinities and magnitudes from 2147483648 upwards give
// 0, which keeps the cast defined.
std::int32_t TruncInt(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0) return 0;
  return static_cast<std::int32_t>(v);
}

std::int64_t Trunc64(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 9.2233720368547758e18) return 0;
  return static_cast<std::int64_t>(v);
}

void AddFeedback(const char* key, std::int32_t object, unsigned type) {
  if (key != nullptr && g_services.add_feedback) g_services.add_feedback(key, object, type);
}
// Without the service no bit reads as set, so every notice looks as if it had not been given yet.
std::uint32_t ClassMask(int staff_class) {
  return g_services.staff_messages ? g_services.staff_messages(staff_class) : 0;
}
void MarkClass(int staff_class, std::uint32_t bits) {
  if (g_services.mark_staff_message) g_services.mark_staff_message(staff_class, bits);
}

}  // namespace staff_detail

// A waiter is not looked up in the staff table and keeps the default field values. The target is
// computed last because it reads the wage, the salary expectation and the happiness set above it.
Staff::Staff(const char* name) : Person(name) {
  g_construct.Count();
  if (!IsWaiter(name)) {
    const tables::WorldParams* p = Params();
    definition = &world::world_params::GetStaffDefinition(p, world::world_params::GetStaffId(p, name));
    wage = definition->wage;
    happiness = definition->initial_happiness;
    start_time = definition->shift_start_hour;
    end_time = definition->shift_end_hour;
    salary_expectation = static_cast<float>(static_cast<std::uint32_t>(definition->recommended_wage));
    scale = definition->scale;
    expectation_growth = definition->expectation_growth;
  }
  // Employment counts from the day after the member is created.
  hired_on = GameDay() + 1;
  StaffRecalculateHappinessTarget(*this);
}

Staff::~Staff() { g_destroy.Count(); }

void Staff::SetHome(int building) {
  g_set_home.Count();
  home = building;
}

// Pays ten times the recommended wage, so 25 gives 250; without a definition the payment is 0. The
// sacked flag set here is what later triggers the notice in Update.
void Staff::Sack() {
  g_sack.Count();
  sacked = true;
  const auto pay = definition ? static_cast<std::int32_t>(10u * static_cast<std::uint32_t>(definition->recommended_wage)) : 0;
  if (g_services.pay_wage) g_services.pay_wage(pay);
}

void Staff::SetShift(int start, int end) {
  start_time = start;
  end_time = end;
}

// The start hour belongs to the shift and the end hour does not. A shift from 22 to 6 runs over
// midnight, so 23 and 5 both count, while equal start and end hours mean no shift at all.
bool Staff::IsOnShift() const {
  const std::int64_t hour = HourOfDay();
  const auto s = static_cast<std::uint32_t>(start_time);
  const auto e = static_cast<std::uint32_t>(end_time);
  if (s <= e) return hour >= start_time && hour < end_time;
  return hour >= start_time || hour < end_time;
}

// A wage equal to the expectation gives 0.75, and the cap of 1.0 is reached at four thirds of it.
// With an expectation of zero, a positive wage divides to infinity and ends at 1, while a zero
// wage gives NaN and ends at 0.
void StaffRecalculateHappinessTarget(Staff& staff) {
  g_target.Count();
  double t = 0.75 * static_cast<double>(static_cast<std::uint32_t>(staff.wage)) / staff.salary_expectation;
  if (t >= 1.0) t = 1.0;
  if (t < 0.0 || std::isnan(t)) t = 0.0;
  // The pay share is capped before this deduction, so extra pay cannot make up for long hours. At
  // 13 hours in a row the target falls by 0.3, from 1.0 to 0.7.
  if (staff.hours_in_row >= 11) t += (static_cast<double>(staff.hours_in_row) - 10.0) * static_cast<double>(-0.1f);
  if (t > 1.0) t = 1.0;
  if (t < 0.0) t = 0.0;
  staff.target_happiness = static_cast<float>(t);
  staff.happiness_changing = true;
  // The rate is half the gap and carries its sign, so a target of 0.75 against a happiness of 0.25
  // gives 0.25 per game hour. It stays fixed until the next recalculation.
  staff.happiness_rate = static_cast<float>((t - staff.happiness) * 0.5);
}

bool Staff::Update() {
  g_update.Count();
  if (!Person::Update()) game::FatalError("Update of guest \"%s\" failed", name);
  // The flag is cleared once the thought is pushed, so each request is reported a single time.
  if (directed_thought_pending) {
    AddFeedback(GetFeedbackText(0x200000), static_cast<std::int32_t>(id), 7);
    MarkClass(kServiceStaff, 0x200000);
    StaffPushThought(*this, 0x200000);
    directed_thought_pending = false;
  }
  // The bit belongs to the whole service staff class, so while it is set no other sacked member
  // reports again.
  if (sacked && (ClassMask(kServiceStaff) & 0x10000000u) == 0) {
    AddFeedback(GetFeedbackText(0x10000000), static_cast<std::int32_t>(id), 7);
    MarkClass(kServiceStaff, 0x10000000);
    StaffPushThought(*this, 0x10000000);
  }
  // Both values are compared to three decimals: 0.7501 and 0.7509 both cut to 750 and count as
  // equal, which ends the drift.
  if (happiness_changing && Trunc64(happiness * 1000.0f) == Trunc64(target_happiness * 1000.0f)) {
    happiness_rate = 0.0f;
    happiness_changing = false;
  }
  // A day shorter than 24 seconds has no whole-second hour: no drift then.
  const int hour_length = DayLengthSeconds() / 24;
  if (hour_length != 0) {
    // The frame time over the hour length is the share of a game hour that has passed. With a 480
    // second day an hour lasts 20 seconds, so a 0.5 second frame at rate 0.2 adds 0.005.
    double h = happiness + (static_cast<double>(DeltaTime()) / hour_length) * (happiness_rate * 100.0) * 0.01;
    if (h >= 1.0) h = 1.0;
    if (h < 0.0) h = 0.0;
    happiness = static_cast<float>(h);
  }
  return true;
}

// Type 85 is the hourly step and type 38 the daily one. Both update the record before the script
// sees the message, so the script works with the new values.
bool Staff::ReceiveMessage(messages::Message* message) {
  g_receive.Count();
  if (message->type == 85) {
    // A home that no longer exists counts as closed.
    const auto* building = dynamic_cast<const Building*>(ObjectById(home));
    // When the service is set its answer alone counts, and the building object is asked only
    // without it.
    const bool open = g_services.building_open ? g_services.building_open(home)
                                               : building != nullptr && building_api::IsOpen(building);
    if (IsOnShift() && open) {
      ++hours_in_row;
      if (hours_in_row >= 11) StaffPushThought(*this, 0x80000000u);
      if (g_services.pay_wage) g_services.pay_wage(wage);
    } else if (hours_in_row > 0) {
      // An hour off shift or with the home closed takes back one hour of the run rather than
      // clearing it, so tiredness fades gradually.
      --hours_in_row;
    }
    StaffRecalculateHappinessTarget(*this);
    // Turns happiness into idle minutes per hour: 0.75 gives 15, and full happiness gives 0.
    idle_time_per_hour = TruncInt(60.0f - happiness * 60.0f);
  } else if (message->type == 38) {
    const double rw = definition ? static_cast<double>(static_cast<std::uint32_t>(definition->recommended_wage)) : 0.0;
    // Adds the recommended wage times the growth less one. With a wage of 100 and a growth of 1.05
    // that is about 5 a day, the same step each day rather than compound growth.
    salary_expectation = static_cast<float>(salary_expectation + (rw * expectation_growth - rw));
    StaffRecalculateHappinessTarget(*this);
  }
  // The script and the Person handler get a copy, so the caller's message stays unchanged. The
  // previous pointer is put back at the end, which keeps nested receipts correct and leaves no
  // pointer to this local.
  messages::Message copy = *message;
  messages::Message* previous = current_message;
  current_message = &copy;
  bool handled = program != nullptr && ScriptProgramRunOnReceipt(*program, this, copy);
  if (!handled) handled = Person::ReceiveMessage(&copy);
  current_message = previous;
  return handled;
}

// Messages go out through the script program, so a member without one sends nothing.
void Staff::Send(messages::Message message) {
  if (program) ScriptProgramSendMessage(*program, this, message);
}

void Staff::SendDelayed(messages::Message message, float delay) {
  if (program) ScriptProgramSendMessageDelayed(*program, this, message, delay);
}

void Staff::ClearSelection() { select_level = 0; }

void Staff::ReduceSelectionToHover() {
  g_reduce.Count();
  if (select_level == 2) select_level = 1;
}

// Only state 1 has a common entry step, a message of type 37 to the home building.
void Staff::EnterCommon(unsigned state) {
  if (state != 1) return;
  messages::Message m;
  m.sender = static_cast<std::int32_t>(id);
  m.receiver = home;
  m.type = 37;
  Post(m);
}

void Staff::RunOnEntry(unsigned s) {
  if (program) ScriptProgramRunOnEntry(*program, this, static_cast<int>(s));
}
// Exit uses the stored state, whereas entry is told its state, so this has to run before the
// stored state is replaced.
void Staff::RunOnExit() {
  if (program) ScriptProgramRunOnExit(*program, this, static_cast<int>(state));
}
void Staff::RunOnUpdate() {
  if (program) ScriptProgramRunOnUpdate(*program, this, static_cast<int>(state));
}

// The order of classes decides, not the order of the list: a mechanic at the end of the list still
// comes before a cleaner at its start.
Staff* FirstStaffMember() {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return nullptr;
  for (int type : {kMechanic, kCleaner, kLifeguard, kRep, kSecurityGuard, kBuilder, kServiceStaff, kSnootyStaff})
    for (Base* o : m->active_others)
      if (o != nullptr && o->type == type) return dynamic_cast<Staff*>(o);
  return nullptr;
}

std::vector<Staff*> StaffOfEveryClass() {
  std::vector<Staff*> out;
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return out;
  for (int type : {kLifeguard, kMechanic, kRep, kBuilder, kCleaner, kSecurityGuard, kServiceStaff, kSnootyStaff})
    for (Base* o : m->active_others)
      if (o != nullptr && o->type == type) {
        if (auto* s = dynamic_cast<Staff*>(o)) out.push_back(s);
        // Leaves only the inner loop, so each class adds at most its first matching object.
        break;
      }
  return out;
}

// A waiter counts as defined without a table entry, in step with the constructor, which skips the
// lookup for that name.
bool HasStaffDef(const char* name) {
  return IsWaiter(name) || world_params_queries::FindStaffId(staff_detail::Params(), name) != -1;
}

}  // namespace vux::object
