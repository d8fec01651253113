// The six professions: construction with their class table and display
// name, the accepted states, the script functions and values they share,
// animations with their end message, the feedback notices and the player's
// direction.
#include <cmath>
#include <cstring>
#include <string>

#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "staff_internal.h"
#include "world/map.h"
#include "world/messages.h"

namespace vux::object {
namespace {

using namespace staff_detail;

test::CallCounter g_staff_call("objects.staff-call-function");
test::CallCounter g_direct("objects.staff-direct");
test::CallCounter g_declined("objects.staff-direct-declined");
test::CallCounter g_actions("objects.staff-actions");
test::CallCounter g_exit("objects.staff-on-exit-state");
test::CallCounter g_walkable("objects.staff-find-walkable-point-near");

// The constants in which the professions differ, read while a member is constructed.
struct ClassRow {
  std::uint8_t type;
  const char* logic;
  float max_force;  // negative: the Mover's value stays
  float max_velocity;
  const char* missing_key;  // null: no feedback message is removed
  const char* name_prefix;
  // Name keys are numbered from 1 up to and including this count, and DrawDisplayName takes a
  // remainder by it, so it must not be 0.
  std::uint32_t name_keys;
  int gender;  // -1 the definition's, 0 male, 1 female
};

const ClassRow kClasses[] = {
    {kLifeguard, "LifeGuardLogic", 30, 50, "FEEDBACK_NO_LIFEGUARDS", "ID_LIFE_GUARD_", 24, -1},
    {kMechanic, "MechanicLogic", 30, 50, "FEEDBACK_NO_MECHANICS", "ID_MECHANIC_", 16, 0},
    {kRep, "RepresentiveLogic", 30, 50, "FEEDBACK_NO_REPS", "ID_REP_", 21, -1},
    {kBuilder, "BuilderLogic", 65, 65, nullptr, "ID_BUILDER_", 25, 0},
    {kCleaner, "CleanerLogic", 30, 50, "FEEDBACK_NO_CLEANERS", "ID_CLEANER_", 20, 1},
    {kSecurityGuard, "SecurityLogic", -1, 50, "FEEDBACK_NO_SECURITY", "ID_SECURITY_GUARD_", 31, 0},
};

// A type without a row gets the first one, the lifeguard's, so the order of the table matters only
// for its first entry.
const ClassRow& RowOf(unsigned char type) {
  for (const ClassRow& row : kClasses)
    if (row.type == type) return row;
  return kClasses[0];
}

// The first name from the pool of the gender, then the class's name key; an
// empty pool gives an empty first name, both draws are made.
std::u16string DrawDisplayName(const ClassRow& row, const tables::StaffDef* def) {
  const tables::WorldParams* p = Params();
  // The row's gender wins over the definition's. With -1 in the row and no definition the name is
  // male.
  const bool female = row.gender == 1 || (row.gender == -1 && def != nullptr && def->gender == 1);
  std::uint32_t count = p ? (female ? p->female_name_count : p->male_name_count) : 0;
  const std::size_t capacity = female ? tables::kMaxFemaleNames : tables::kMaxMaleNames;
  // The pools share one array, so a count larger than its pool would let the index below run past
  // that pool's part.
  if (count > capacity) count = static_cast<std::uint32_t>(capacity);
  const auto r1 = static_cast<unsigned>(game::Rand());
  const auto r2 = static_cast<unsigned>(game::Rand());
  std::u16string first;
  if (count != 0) {
    const std::size_t start = female ? tables::kFemaleNamesStart : tables::kMaleNamesStart;
    const tables::FixedText& entry = p->name_pool[start + r1 % count];
    // An entry may fill its whole array without a terminator, so the length is bounded by the
    // array's size.
    const std::string key(entry.data(), strnlen(entry.data(), entry.size()));
    first = TextOfKey(key.c_str());
  }
  // Keys start at 1: a mechanic has 16, so a draw of 35 leaves 3 and gives ID_MECHANIC_4.
  const std::string key = std::string(row.name_prefix) + std::to_string(r2 % row.name_keys + 1);
  return first + u" " + TextOfKey(key.c_str());
}

void Declined() { g_declined.Count(); }

std::int32_t g_builders_whistling = 0;

// Drops the fraction, so 1.9 gives 1 and -1.9 gives -1. NaN, infinities and magnitudes from 2^31
// up give 0, because converting such a float to an int is undefined.
std::int32_t TruncToInt(float v) {
  if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f) return 0;
  return static_cast<std::int32_t>(v);
}

// Any one of three tests is enough: 0x80 set, 0x10000000 set, or 2 set with 0x10 clear. All three
// also need 0x8000 clear, so that bit blocks a cell whatever else is set. Flags of 0x12 fail,
// while 0x92 passes through the first test.
bool WalkableForRoutes(std::uint32_t flags) {
  return (flags & 0x8080u) == 0x80u || (flags & 0x10008000u) == 0x10000000u || (flags & 0x8012u) == 2u;
}

}  // namespace

// One count shared by all builders, handed out by reference so that the script can set it through
// value 257 and clear it through function 97.
std::int32_t& BuildersWhistling() { return g_builders_whistling; }

// Tries the four diagonal offsets in a fixed order and takes the first walkable one. From (100,
// 100) with 20 and 10 these are (120, 90), (80, 110), (80, 90) and (120, 110). The point is both
// input and output: only x and y are written, and on failure it is unchanged.
bool FindWalkablePointNear(Staff* staff, float* point, int dx, int dy) {
  g_walkable.Count();
  (void)staff;
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr) return false;
  const float x = point[0], y = point[1];
  const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  const float candidates[4][2] = {{x + fx, y - fy}, {x - fx, y + fy}, {x - fx, y - fy}, {x + fx, y + fy}};
  for (const auto& c : candidates) {
    if (WalkableForRoutes(grid->GetCellAtWorldPoint(c[0], c[1]).flags)) {
      point[0] = c[0];
      point[1] = c[1];
      return true;
    }
  }
  return false;
}

// Limits the direction to those the present animation has; 7 with 5 directions gives 4. The lower
// limit comes second so that a sprite reporting no directions ends at 0 and not at -1.
void FaceDirection(StaffSprite& sprite, int dir) {
  const int count = sprite.AnimationDirections();
  int d = dir;
  if (d >= count) d = count - 1;
  if (d < 0) d = 0;
  sprite.SetDir(d);
}

// The first ten entries serve value 180 and the last ten value 181, each indexed by crew number.
// An index outside the table faces 0.
int BuilderFacing(int index) {
  static const int kFacing[20] = {2, 6, 7, 3, 0, 1, 2, 4, 3, 1, 4, 6, 0, 2, 7, 3, 4, 1, 7, 3};
  return index >= 0 && index < 20 ? kFacing[index] : 0;
}

void Staff::SetDirection(int dir) {
  if (look) FaceDirection(*look, dir);
}

// Stores the player's point and then tells the member with message 86. The fields are set first so
// that whoever handles the message finds them ready.
void StaffDirectToPoint(Staff& staff, const float* point) {
  staff.directed = true;
  staff.direct_pos[0] = point[0];
  staff.direct_pos[1] = point[1];
  Post(ToSelf(staff, 86, 0, 0));
}

// As for a point, but the target is kept in goto_object, which script function 171 later hands to
// DirectToObject.
void StaffDirectToTarget(Staff& staff, int object_id) {
  staff.directed = true;
  staff.directed_thought_pending = true;
  staff.goto_object = object_id;
  Post(ToSelf(staff, 86, 0, 0));
}

// The base only counts the call; the work is in Profession::DirectToObject, which calls this
// first.
void Staff::DirectToObject(int) { g_direct.Count(); }

// The end of the chain of script functions: a profession tries its own ids, then Profession, then
// this. An id that nobody handled stops the game with a fatal error, so a new script function must
// be caught somewhere along the way.
void Staff::CallFunction(int function_id) {
  g_staff_call.Count();
  switch (function_id) {
    case 118: return FindWanderPos(*this);
    case 121: return StaffPushThought(*this, 0x20000000);
    case 122: return StaffPushThought(*this, 0x40000000);
    case 168:
      // A count already at 0 is left there rather than taken below it.
      if (idle_time_per_hour != 0) --idle_time_per_hour;
      return;
    case 169:
      directed = false;
      goto_object = -1;
      return;
    case 170:
      // Direction 4, or the last one when the animation has fewer: 3 directions give 2.
      if (look) look->SetDir(look->AnimationDirections() < 5 ? look->AnimationDirections() - 1 : 4);
      return;
    case 171: return DirectToObject(goto_object);
    case 172: return StaffPushThought(*this, 0x1000000);
    case 173:
      StaffPushThought(*this, 0x2000000);
      ended_shift = true;
      return;
    default: game::FatalError("%s", staff::call::kInvalidFunction);
  }
}

// Builds what the professions share: script program, sprite, movement limits, class count and
// display name. Services that are not set are skipped, so a member can exist without a program or
// a sprite, and code that uses look has to test it.
Profession::Profession(const char* name, unsigned char type) : Staff(name), class_type_(type) {
  SetType(type);
  const ClassRow& row = RowOf(type);
  const StaffServices& s = GetStaffServices();
  program = s.find_program ? s.find_program(row.logic) : nullptr;
  if (s.create_sprite && definition) look.reset(s.create_sprite(definition->sprite.c_str()));
  if (look) look->SetKeyline(s.keyline_switch && s.keyline_switch());
  if (row.max_force >= 0.0f) max_force = row.max_force;
  max_velocity = row.max_velocity;
  // Tested before the count is raised, so only the first member of a class turns its buttons on
  // and removes the message that the class is missing.
  if (StaffClassCount(type) == 0) {
    if (s.update_staff_buttons) s.update_staff_buttons(type, true);
    if (row.missing_key && s.remove_feedback_text) s.remove_feedback_text(row.missing_key);
  }
  SetStaffClassCount(type, StaffClassCount(type) + 1);
  display_name = DrawDisplayName(row, definition);
}

// The mirror of the constructor's count: it is lowered first and then tested, so the last member
// to go turns the buttons off.
Profession::~Profession() {
  const StaffServices& s = GetStaffServices();
  SetStaffClassCount(class_type_, StaffClassCount(class_type_) - 1);
  if (StaffClassCount(class_type_) == 0 && s.update_staff_buttons) s.update_staff_buttons(class_type_, false);
}

// EntryStep comes before RunOnEntry so that what it sets, such as destination_object taking the
// home in a builder's state 96, is in place when the state's entry runs.
bool Profession::OnEnterState(unsigned s) {
  EnterCommon(s);
  EntryStep(s);
  RunOnEntry(s);
  return true;
}

bool Profession::OnExitState() {
  g_exit.Count();
  RunOnExit();
  return true;
}

// A pending required_feedback holds the feedback checks back. They resume once it is 0 again,
// which is why the code that re-arms a check clears it too.
bool Profession::Update() {
  Staff::Update();
  if (required_feedback == 0) RunFeedbackChecks();
  RunOnUpdate();
  return true;
}

// Shared handling comes first, then the profession's OnMessage, then Staff, whose result is
// returned. OnMessage therefore cannot keep a message from Staff by returning early.
bool Profession::ReceiveMessage(messages::Message* message) {
  if (message->type == 38) {
    if (GetStaffServices().clear_staff_messages) GetStaffServices().clear_staff_messages(class_type_);
  } else if (message->type == 85) {
    // At hours 0, 4, 8 and so on an unhappy member is re-armed: clearing the status bit lets
    // CheckUnhappiness report again, and clearing required_feedback lets Update run the checks.
    if (happiness < 0.6f && HourOfDay() % 4 == 0) {
      feedback_status &= ~0x800000u;
      required_feedback = 0;
    }
  }
  OnMessage(*message);
  return Staff::ReceiveMessage(message);
}

// Joins the pending bits with the new ones and shows them as one notice. They move to
// current_feedback before required_feedback is cleared, because the text and the thought are both
// chosen from the joined value.
void Profession::GiveNotice(std::uint32_t bits) {
  current_feedback = required_feedback | bits;
  required_feedback = 0;
  AddFeedback(GetFeedbackText(current_feedback), static_cast<std::int32_t>(id), NoticeType());
  StaffPushThought(*this, current_feedback);
  if (GetStaffServices().blink_action_buttons) GetStaffServices().blink_action_buttons(Icon(), false);
}

// Gives a notice once for the whole class: as soon as one member has marked a bit, the others stay
// silent about it. The class is marked before the notice goes out.
void Profession::GiveClassNotice(std::uint32_t bits) {
  if ((ClassMask(class_type_) & bits) != 0) return;
  required_feedback |= bits;
  MarkClass(class_type_, bits);
  GiveNotice(bits);
}

void Profession::CheckUnhappiness() {
  // Written as not less than 0.6, so a NaN happiness counts as content and reports nothing.
  if ((feedback_status & 0x800000u) != 0 || !(happiness < 0.6f)) return;
  feedback_status |= 0x800000u;
  // Left pending on purpose of the checks: while this bit stays set, Update skips
  // RunFeedbackChecks.
  required_feedback |= 0x800000u;
  AddFeedback(GetFeedbackText(0x100000), static_cast<std::int32_t>(id), 7);
  StaffPushThought(*this, 0x800000);
}

// The closing step of a feedback round. A failed direction is reported once: the status bit is set
// here, and the report waits until DirectionFailed clears that bit again. Unhappiness is looked at
// last.
void Profession::EndFeedbackChecks() {
  if ((feedback_status & 0x400000u) == 0) {
    feedback_status |= 0x400000u;
    if (cant_do_job) {
      cant_do_job = false;
      GiveNotice(0x400000);
    }
  }
  CheckUnhappiness();
}

// Prepares the report of a refused direction. Clearing required_feedback lets Update run the
// checks, and clearing status_bit re-arms the one that fits the reason. Message 60 then carries 0
// for failure, where PostResult sends 1 for success.
void Profession::DirectionFailed(std::uint32_t status_bit) {
  cant_do_job = true;
  required_feedback = 0;
  feedback_status &= ~status_bit;
  Declined();
  Post([this] {
    messages::Message m = ToSelf(*this, 60, 0, 0);
    m.extra = 131;
    return m;
  }());
}

void Profession::DirectToObject(int object_id) {
  Staff::DirectToObject(object_id);
  // The flag is cleared only on success; on failure it keeps the true that DirectionFailed gave
  // it, for the feedback checks to find.
  if (DirectWorker(object_id)) cant_do_job = false;
}

// A case that returns is finished here, while one that breaks goes on to Staff. For ids Staff does
// not know, such as 175 for a builder or 178 for a cleaner, that ends in the fatal error.
void Profession::CallFunction(int function_id) {
  const StaffServices& s = GetStaffServices();
  switch (function_id) {
    case 11: visible = 0; return;
    case 12: visible = 1; return;
    case 174: waiting_for_death = 1; return;
    case 123:
      if (class_type_ == kBuilder) break;
      return StaffPushThought(*this, 0x20000000);
    case 178:
      if (class_type_ != kBuilder && class_type_ != kSecurityGuard) break;
      messages::message_facade::ClearDelayedForReceiver(messages::message_facade::Current(),
                                                        static_cast<std::int32_t>(id));
      return;
    // Breaks instead of returning, because Staff's own 173 must still push the thought and set
    // ended_shift.
    case 173:
      ReArmOnEndShift();
      break;
    case 175:
      if (class_type_ == kBuilder) break;
      if (s.blink_action_buttons) s.blink_action_buttons(Icon(), true);
      return;
    case 176:
    case 177:
      if (class_type_ == kBuilder) break;
      // Both functions consume the pending bits: 176 opens the member's dialog, 177 adds a
      // feedback message. The thought and the end of the blinking follow in either case.
      current_feedback = required_feedback;
      required_feedback = 0;
      if (function_id == 176) {
        OnSelect(1, 1);
        if (s.select_dialog_tab) s.select_dialog_tab(Dialog(), 2);
      }
      else AddFeedback(GetFeedbackText(current_feedback), static_cast<std::int32_t>(id), NoticeType());
      StaffPushThought(*this, current_feedback);
      if (s.blink_action_buttons) s.blink_action_buttons(Icon(), false);
      return;
    default: break;
  }
  Staff::CallFunction(function_id);
}

void Profession::SetValue(int value_id, long operand, int tag, int payload) {
  if (value_id == 56) return SetDirection(ConvertScriptInt(tag, payload));
  Staff::SetValue(value_id, operand, tag, payload);
}

// Starts the animation and returns its duration, 1 when there is no sprite or name. For an
// animation that does not loop, a delayed message 3 asks for exit_state when it ends; -1 means no
// state change. A looping one never posts it.
float Profession::PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop, const char*) {
  g_actions.Count();
  if (look == nullptr || name == nullptr) return 1.0f;
  // Reverse wins over loop: a low byte other than 0 gives 1, otherwise loop gives 0 and a single
  // run gives 2.
  if (SetsAnimationMode()) look->SetAnimType((reverse & 0xFFu) != 0 ? 1 : (loop != 0 ? 0 : 2));
  float duration = look->SetAnimByName(name, GameTime(), position);
  // A duration of 0 or NaN becomes 1, so the end message below gets a usable delay.
  if (duration == 0.0f || std::isnan(duration)) duration = 1.0f;
  if (exit_state != -1 && loop == 0) PostDelayed(ToSelf(*this, 3, 1, exit_state), duration);
  return duration;
}

// ---- accepted states ----

namespace {
// The default range from 1 to 0 is empty, so a call with single values alone matches nothing else.
bool In(unsigned s, std::initializer_list<unsigned> singles, unsigned lo = 1, unsigned hi = 0) {
  for (unsigned v : singles)
    if (s == v) return true;
  return s >= lo && s <= hi;
}
}  // namespace

// Each profession has its own range of states plus a few shared ones; 1, 6, 76 and 131 are
// accepted by all six, in some through the range.
bool Builder::HasState(unsigned s) { return In(s, {0, 1, 6, 76, 131, 132}, 95, 103); }
bool Cleaner::HasState(unsigned s) { return In(s, {0, 1, 6, 76, 77, 131}, 104, 117); }
// States 76 and 77 come from the range here, and 0 is not accepted, unlike in the other
// professions.
bool Lifeguard::HasState(unsigned s) { return In(s, {1, 6, 131}, 76, 87); }
bool Mechanic::HasState(unsigned s) { return In(s, {0, 1, 6, 76, 77, 131}, 88, 94); }
bool Rep::HasState(unsigned s) { return In(s, {0, 1, 76, 77, 131}, 6, 11); }
bool SecurityGuard::HasState(unsigned s) { return In(s, {0, 1, 6, 76, 77}, 118, 131); }

// ---- constructors and dismissal ----

Builder::Builder(const char* name) : Profession(name, kBuilder) {
  // Bits 2 and 4 start as already reported, so a new builder gives neither notice until function
  // 105 or a failed direction clears one.
  feedback_status = 6;
  last_task_time = DayTime();
  // Copied at the start so that the first Update sees no change and does not reallocate the
  // builders.
  last_start_time = start_time;
}
Builder::~Builder() {
  if (GetStaffServices().remove_builder) GetStaffServices().remove_builder(static_cast<std::int32_t>(id));
}
Cleaner::Cleaner(const char* name) : Profession(name, kCleaner) {
  feedback_status = 0x2000007E;
  last_task_time = DayTime();
}
Lifeguard::Lifeguard(const char* name) : CarryingProfession(name, kLifeguard) { feedback_status = 0xFE; }
Mechanic::Mechanic(const char* name) : Profession(name, kMechanic) {
  // Includes bit 2, so the check for urgent repairs is silent until the end of a shift re-arms it.
  feedback_status = 0x3E;
  last_task_time = DayTime();
}
Mechanic::~Mechanic() {
  if (GetStaffServices().remove_feedback_object)
    GetStaffServices().remove_feedback_object(static_cast<std::int32_t>(id));
}
SecurityGuard::SecurityGuard(const char* name) : Profession(name, kSecurityGuard) {
  feedback_status = 0x1E;
  if (const tables::WorldParams* p = Params()) {
    // The whole table is read, so the last entry with a key wins. A key that is absent leaves the
    // amount at its default.
    for (const tables::FineDef& f : p->fines) {
      if (f.key == "MINOR") minor_fine_amount = f.cost;
      if (f.key == "SERIOUS") serious_fine_amount = f.cost;
    }
  }
}

namespace {
// The states in which a builder's job has to be freed before it leaves; 101 and 102 lie in the
// same range but do not count.
bool BuilderWorking(unsigned s) { return s == 97 || s == 98 || s == 99 || s == 100 || s == 103; }
}  // namespace

// The job is freed before SetState(76), because BuilderWorking judges by the state that call
// replaces.
void Builder::Sack() {
  Staff::Sack();
  if (BuilderWorking(state) && GetStaffServices().free_builder_of_job)
    GetStaffServices().free_builder_of_job(static_cast<std::int32_t>(id));
  SetState(76);
  OnEnterState(76);
}

// Compares the shift's start with the one seen last, so a change reallocates the builders once and
// not on every update.
bool Builder::Update() {
  Profession::Update();
  if (start_time != last_start_time) {
    if (GetStaffServices().reallocate_builders) GetStaffServices().reallocate_builders();
    last_start_time = start_time;
  }
  return true;
}

// ---- entry steps, re-arming and feedback checks ----

void Builder::EntryStep(unsigned s) {
  if (s == 96) destination_object = home;
  // Registers the builder on entering state 1; the destructor takes it out again by the same id.
  if (s == 1 && GetStaffServices().add_builder) GetStaffServices().add_builder(static_cast<std::int32_t>(id));
}
void Cleaner::EntryStep(unsigned s) {
  if (s == 105) destination_object = home;
}
void Mechanic::EntryStep(unsigned s) {
  if (s == 92) destination_object = home;
}

// Called for script function 173. Clearing the pending bits as well as the status bit matters,
// since Update runs the checks only when nothing is pending.
void Cleaner::ReArmOnEndShift() {
  required_feedback = 0;
  feedback_status &= ~4u;
}
void Lifeguard::ReArmOnEndShift() {
  required_feedback = 0;
  feedback_status &= ~4u;
}
// Clears bit 2, the one Mechanic::RunFeedbackChecks tests, so urgent repairs are counted again
// after each shift.
void Mechanic::ReArmOnEndShift() {
  required_feedback = 0;
  feedback_status &= ~2u;
}

// Both bits are normally set, and clearing one buys a single notice. Unhappiness goes first, so
// its pending bit joins the first notice given: with 4 cleared, an unhappy builder shows 0x800004.
// The builder does not use EndFeedbackChecks.
void Builder::RunFeedbackChecks() {
  CheckUnhappiness();
  for (std::uint32_t bit : {4u, 2u}) {
    if ((feedback_status & bit) != 0) continue;
    feedback_status |= bit;
    GiveNotice(bit);
  }
}

// Messages 40 and 46 bring a new destination in their data. Message 44 from the home sends the
// builder away as Sack does, again freeing the job while the old state still tells that there is
// one.
void Builder::OnMessage(messages::Message& m) {
  if (m.type == 40 || m.type == 46) destination_object = m.data;
  if (m.type == 44 && m.sender == home) {
    if (BuilderWorking(state) && GetStaffServices().free_builder_of_job)
      GetStaffServices().free_builder_of_job(static_cast<std::int32_t>(id));
    SetState(76);
    OnEnterState(76);
  }
}

// ---- the builder's functions and values ----

void Builder::CallFunction(int function_id) {
  const StaffServices& s = GetStaffServices();
  switch (function_id) {
    case 92: last_task_time = DayTime(); return;
    case 93:
      if (s.find_nearest_valid_tile) s.find_nearest_valid_tile(static_cast<std::int32_t>(id));
      return;
    // Accepted and ignored; without these cases the ids would reach Staff and its fatal error.
    case 94:
    case 95: return;
    case 96:
      if (s.check_for_female_guests) s.check_for_female_guests(static_cast<std::int32_t>(id));
      return;
    case 97: BuildersWhistling() = 0; return;
    case 98: return StaffPushThought(*this, 32);
    case 100:
      if (s.remove_cost_point) s.remove_cost_point(destination_object);
      return;
    case 101:
      if (s.free_builder_of_job) s.free_builder_of_job(static_cast<std::int32_t>(id));
      return;
    case 102:
      if (s.clear_builder_job_entries) s.clear_builder_job_entries(static_cast<std::int32_t>(id));
      return;
    case 103:
    case 106:
      if (s.reallocate_builders) s.reallocate_builders();
      return;
    case 104: return ScheduleBreak();
    case 105:
      required_feedback = 0;
      feedback_status &= ~2u;
      return;
    default: Profession::CallFunction(function_id);
  }
}

// Answers the script's questions by writing a type tag and a 32-bit payload. Integers go through
// put; floats and truths set both fields themselves.
void Builder::GetValue(script::ScriptValue* out, int value_id, long operand) {
  auto put = [out](std::int32_t v) {
    out->type = script::kInteger;
    out->payload = static_cast<std::uint32_t>(v);
  };
  switch (value_id) {
    case 64: return put(action_state);
    case 111:
      out->type = script::kFloat;
      {
        const float idle = DayTime() - last_task_time;
        // The payload is an unsigned word, so the float's bits are copied as they are; an
        // assignment would convert the number.
        std::memcpy(&out->payload, &idle, sizeof idle);
      }
      return;
    case 112: return put(home);
    // This question also acts: it assigns the nearest job and stores it in destination_object, -1
    // if none was given. job_type changes only on success. When no jobs are counted, the
    // destination is not touched.
    case 176: {
      bool found = false;
      const StaffServices& s = GetStaffServices();
      if (s.count_jobs && s.count_jobs(2) != 0 && s.assign_builder_to_nearest_job) {
        std::int32_t type = 0;
        destination_object = s.assign_builder_to_nearest_job(static_cast<std::int32_t>(id), position, 2, &type);
        found = destination_object != -1;
        if (found) job_type = type;
      }
      out->type = script::kTruth;
      out->payload = found ? 1u : 0u;
      return;
    }
    case 177: return put(job_type);
    case 178:
    case 179: {
      float entry[3] = {};
      if (GetStaffServices().build_entry_point)
        GetStaffServices().build_entry_point(destination_object, number, position, entry);
      // Value 178 reads entry[0] and 179 reads entry[1]. Without the service both are 0.
      return put(TruncToInt(entry[value_id - 178]));
    }
    case 180: {
      const std::int32_t d = GetStaffServices().work_direction
                                 ? GetStaffServices().work_direction(destination_object, number)
                                 : 0;
      // A saved crew number outside the table faces 0.
      return put(d != 0 ? d : BuilderFacing(number));
    }
    // Number 3 reads entry 13 and faces 2. The range is tested before adding 10, since -1 would
    // otherwise land on entry 9, in the other half of the table.
    case 181: return put(number >= 0 && number <= 9 ? BuilderFacing(number + 10) : 0);
    case 182: return put(number);
    case 249: return put(TruncToInt(home_point[0]));
    case 250: return put(TruncToInt(home_point[1]));
    case 253: return put(nearest_valid_tile_x);
    case 254: return put(nearest_valid_tile_y);
    case 255: return put(anim_repeats);
    case 256: return put(wait_till_morning);
    case 257: return put(BuildersWhistling());
    case 258:
    case 259: {
      const Building* b = dynamic_cast<Building*>(ObjectById(destination_object));
      const bool demolish = b != nullptr && building_api::HasDemolishJob(b);
      out->type = script::kTruth;
      // Value 258 asks for a demolition job alone, 259 for a demolition or a building job. A
      // destination that is not a building answers false to both.
      out->payload = (value_id == 258 ? demolish : (demolish || (b != nullptr && building_api::HasBuildJob(b)))) ? 1u : 0u;
      return;
    }
    case 260: {
      const StaffServices& s = GetStaffServices();
      return put(s.builder_location ? static_cast<std::int32_t>(s.builder_location(static_cast<std::int32_t>(id))) : 0);
    }
    case 262: return put(night);
    case 263: return put(in_hut);
    default: Staff::GetValue(out, value_id, operand);
  }
}

void Builder::SetValue(int value_id, long operand, int tag, int payload) {
  const std::int32_t v = ConvertScriptInt(tag, payload);
  switch (value_id) {
    case 64: action_state = v; return;
    case 255: anim_repeats = v; return;
    case 256: wait_till_morning = v; return;
    case 257: BuildersWhistling() = v; return;
    case 260:
      location = v;
      // The cast turns a negative value into a large one, so a single comparison limits the
      // service call to 0 to 5. The field above takes any value.
      if (static_cast<std::uint32_t>(v) <= 5) {
        if (GetStaffServices().set_builder_location)
          GetStaffServices().set_builder_location(static_cast<std::int32_t>(id), static_cast<std::uint32_t>(v));
        // On location 4 the thought depends on the job: 16 for a job_type other than 0, else 8.
        if (v == 4) StaffPushThought(*this, job_type != 0 ? 16 : 8);
      }
      return;
    case 262: night = v; return;
    case 263: in_hut = v; return;
    default: Profession::SetValue(value_id, operand, tag, payload);
  }
}

// The end of the work stint: a random share of the hour less the idle
// minutes, then message 57 names the state to resume.
void Builder::ScheduleBreak() {
  const Building* b = dynamic_cast<Building*>(ObjectById(destination_object));
  if (b == nullptr) return;
  // The difference is signed, so idle minutes beyond the hour's length give a negative value,
  // which the next line turns into no delay.
  const std::int64_t v = static_cast<std::int64_t>(DayLengthSeconds() / 24) - idle_time_per_hour;
  const float t = v > 0 ? static_cast<float>(v) : 0.0f;
  const float r = static_cast<float>(game::Rand());
  // A draw of 0 gives the full t and 32767 gives 0. With a day of 1440 seconds and 15 idle, t is
  // 45, and a draw of 16384 gives about 22.5.
  const float delay = t - t * r / 32767.0f;
  messages::Message m = ToSelf(*this, 57, 0, 0);
  m.extra = building_api::HasDemolishJob(b) ? 100 : 99;
  PostDelayed(m, delay);
}

// ---- direction workers ----

namespace {
void PostResult(Staff& s, bool ok) {
  messages::Message m = ToSelf(s, 60, 0, ok ? 1 : 0);
  m.extra = 131;
  Post(m);
}
}  // namespace

// Unlike most workers this sends message 3 itself instead of reporting through PostResult: result
// 0 leads to state 97, another to 98. A refusal clears bit 4, which RunFeedbackChecks then
// reports.
bool Builder::DirectWorker(int target) {
  const std::int32_t r =
      GetStaffServices().assign_builder_to_job ? GetStaffServices().assign_builder_to_job(static_cast<std::int32_t>(id), target) : -1;
  destination_object = target;
  if (r == -1) {
    DirectionFailed(4);
    return false;
  }
  messages::Message m = ToSelf(*this, 3, 0, r != 0 ? 98 : 97);
  Send(m);
  return true;
}

// Claims the target before storing it, so a refusal leaves the cleaner's present destination
// alone. Results 0 to 2 also set urgent_type; another value still counts as success but keeps the
// old type.
bool Cleaner::DirectWorker(int target) {
  const std::int32_t r = GetStaffServices().claim_cleaning ? GetStaffServices().claim_cleaning(target) : -1;
  if (r == -1) {
    DirectionFailed(0x400000);
    return false;
  }
  destination_object = target;
  if (r >= 0 && r <= 2) urgent_type = r;
  PostResult(*this, true);
  return true;
}

// Each refusal clears its own status bit, so the feedback can name the reason: 8 when the object
// is gone, 32 when it is not in state 19, 16 when it is no guest or its action_state is not 0.
// Only the last also drops a rescue already noted.
bool Lifeguard::DirectWorker(int target) {
  Base* o = ObjectById(target);
  if (o == nullptr) {
    DirectionFailed(8);
    return false;
  }
  if (o->state != 19) {
    DirectionFailed(32);
    return false;
  }
  auto* guest = dynamic_cast<Guest*>(o);
  if (guest == nullptr || guest->action_state != 0) {
    saving_guest = -1;
    saving = false;
    DirectionFailed(16);
    return false;
  }
  saving_guest = target;
  saving = true;
  PostResult(*this, true);
  return true;
}

bool Mechanic::DirectWorker(int target) {
  const std::int32_t r = GetStaffServices().claim_repair ? GetStaffServices().claim_repair(target, &repair_type) : -1;
  if (r == -1) {
    // Cleared so that Leave and message 44 do not treat the old destination as a held job in
    // states 91 and 131.
    found_repair = false;
    DirectionFailed(0x400000);
    return false;
  }
  destination_object = target;
  found_repair = true;
  PostResult(*this, true);
  return true;
}

namespace {
// An approachable guest with a walkable point (20, 10) near it.
Base* ApproachableGuest(Staff& s, int target, float point[3]) {
  Base* o = ObjectById(target);
  if (o == nullptr || o->type != kGuest) return nullptr;
  const StaffServices& sv = GetStaffServices();
  if (!(sv.guest_is_approachable && sv.guest_is_approachable(*o))) return nullptr;
  // The point starts at the guest's position and FindWalkablePointNear moves it in place, so on
  // success the caller receives a spot beside the guest.
  o->GetPosition(point);
  return FindWalkablePointNear(&s, point, 20, 10) ? o : nullptr;
}
}  // namespace

bool Rep::DirectWorker(int target) {
  // A rep sent to an id that names nothing fails like the other professions.
  float point[3] = {};
  Base* guest = ApproachableGuest(*this, target, point);
  if (guest == nullptr) {
    DirectionFailed(0x400000);
    return false;
  }
  // Stored only after the guest has passed, so a refusal keeps the previous one. The guest is
  // asked for state 26 before the rep's own success message is posted.
  talking_guest = target;
  messages::Message m;
  m.sender = static_cast<std::int32_t>(id);
  m.receiver = target;
  m.type = 3;
  m.data = 26;
  Post(m);
  sent_to_guest = true;
  // Holds a map position beside the guest, not a distance from it.
  std::memcpy(guest_offset, point, sizeof guest_offset);
  PostResult(*this, true);
  return true;
}

// The tolerance level picks the reaction: 0 and 1 become the fine level and lead to state 125, 2
// leads to state 126 from a closer spot. A higher level stores only the position and sends
// nothing, yet still returns true.
bool SecurityGuard::DirectWorker(int target) {
  float point[3] = {};
  Base* guest = ApproachableGuest(*this, target, point);
  if (guest == nullptr) {
    DirectionFailed(0x400000);
    return false;
  }
  std::memcpy(fine_offset, point, sizeof fine_offset);
  if (tolerance_level < 2) {
    offender = target;
    fine_level = tolerance_level;
    Send(ToSelf(*this, 3, 1, 125));
  } else if (tolerance_level == 2) {
    // The point was already moved by (20, 10), so it is set back to the guest before the smaller
    // offset is tried; otherwise the two would add up. If no candidate is walkable, the guest's
    // own position is kept.
    guest->GetPosition(point);
    FindWalkablePointNear(this, point, 13, 8);
    std::memcpy(fine_offset, point, sizeof fine_offset);
    offender = target;
    Send(ToSelf(*this, 3, 1, 126));
  }
  return true;
}

}  // namespace vux::object
