// The rep and the security guard: the guest talks and the patrol actions
// they share a worker for, their script functions and values, messages,
// leave steps, fines, texts and the rep's drawing.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "staff_internal.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace staff_detail;

test::CallCounter g_actions("objects.rep-security-actions");
test::CallCounter g_declined("objects.rep-security-actions-declined");
test::CallCounter g_rep_text("objects.staff-text.rep");
test::CallCounter g_rep_set_variable("objects.rep-set-variable");
test::CallCounter g_draw("objects.staff-draw.rep");

// Lets an action count its refusal and return false in one expression.
bool Declined() {
  g_declined.Count();
  return false;
}

Manager* Objects() { return game::GetContext().object_manager; }

// The search works in tiles, so the member's world position is converted first. Without a manager
// or a map the result is empty, which callers treat like nobody being near.
std::vector<Base*> PeopleNear(const Staff& s, int radius) {
  Manager* m = Objects();
  map::Grid* g = game::GetContext().map_grid;
  if (m == nullptr || g == nullptr) return {};
  const map::Tile t = g->WorldPointToTile(s.position[0], s.position[1]);
  return object_manager::GetObjectsNearTile(m, static_cast<int>(t.column), static_cast<int>(t.row), radius);
}

// Without the service no guest is approachable, so neither the rep nor the guard picks anyone.
bool Approachable(Base& o) {
  const StaffServices& sv = GetStaffServices();
  return o.type == kGuest && sv.guest_is_approachable && sv.guest_is_approachable(o);
}

// A building other than `current` that is no jetty, drawn at random; null
// when none qualifies.
Base* NextBuilding(std::int32_t current) {
  Manager* m = Objects();
  if (m == nullptr) return nullptr;
  std::vector<Base*> buildings = object_manager::GetListByClass(m, kBuilding);
  auto qualifies = [current](Base* b) {
    return b != nullptr && static_cast<std::int32_t>(b->id) != current && BehaviourOf(*b) != 30;
  };
  bool any = false;
  // This pass proves that at least one building qualifies. The loop below draws until it hits one,
  // so without this check it would never end when none does.
  for (Base* b : buildings) any = any || qualifies(b);
  if (!any) return nullptr;
  for (;;) {
    // Unsuitable picks are simply drawn again, which gives every qualifying building the same
    // chance. The list cannot be empty here, so the remainder is well defined.
    Base* b = buildings[static_cast<std::size_t>(game::Rand()) % buildings.size()];
    if (qualifies(b)) return b;
  }
}

// An unknown key or missing parameters give a fine of 0 rather than an error.
float FineAmount(const char* key) {
  const tables::WorldParams* p = Params();
  if (p == nullptr) return 0.0f;
  for (const tables::FineDef& f : p->fines)
    if (f.key == key) return f.cost;
  return 0.0f;
}

void Collect(float amount) {
  if (GetStaffServices().collect_fine) GetStaffServices().collect_fine(amount);
}

// Like PostStateTo, but with the message type and the extra field left to the caller.
void PostDataTo(const Staff& s, std::int32_t to, int type, int data, int extra) {
  messages::Message m;
  m.sender = static_cast<std::int32_t>(s.id);
  m.receiver = to;
  m.type = type;
  m.data = data;
  m.extra = extra;
  Post(m);
}

void DriveDraw(int count) {
  DriveCarrierDrawing("objects.staff-draw.rep", kRep, count, [](CarryingProfession&, int) {});
}

[[maybe_unused]] const bool g_draw_driver = [] {
  g_draw.driver = DriveDraw;
  return true;
}();

}  // namespace

// ---- the rep ----

bool RepLookForGuests(Rep& rep) {
  // Each call ends either with the rep on the way to a guest or with a delayed message to itself,
  // so the result is true in both cases.
  g_actions.Count();
  const std::vector<Base*> near = PeopleNear(rep, 2);
  if (!near.empty()) {
    // Only one person is drawn per attempt. If that one does not suit, the others nearby are not
    // tried and the rep waits for the delayed message.
    Base* pick = near[static_cast<std::size_t>(game::Rand()) % near.size()];
    float point[3];
    pick->GetPosition(point);
    // The guest last talked to is passed over, so the rep does not pick the same one twice
    // running. The search for a walkable point stands last and runs only for an otherwise suitable
    // guest.
    if (static_cast<std::int32_t>(pick->id) != rep.talking_guest && Approachable(*pick) &&
        FindWalkablePointNear(&rep, point, 20, 10)) {
      rep.talking_guest = static_cast<std::int32_t>(pick->id);
      PostStateTo(rep, rep.talking_guest, 26);
      PlayWalk(rep);
      // Marks the rep as committed while still walking: Leave uses it to know that a guest must be
      // released, and message 86 is ignored meanwhile.
      rep.sent_to_guest = true;
      // The point is kept because scripts read it back through values 269 and 270.
      std::memcpy(rep.guest_offset, point, sizeof point);
      Post(ToSelf(rep, 5, TruncInt(point[0]), TruncInt(point[1])));
      return true;
    }
  }
  PostDelayed(ToSelf(rep, 84, 0, 0), 2.0f);
  return true;
}

bool RepArrivedAtGuest(Rep& rep) {
  g_actions.Count();
  Base* guest = ObjectById(rep.talking_guest);
  // Checked before anything is posted, so a guest that has gone leaves the rep's state and
  // messages untouched.
  if (guest == nullptr || !rep.look) return Declined();
  rep.look->FaceTowards(rep.position, guest->position);
  Post(ToSelf(rep, 3, 0, 9));
  const double span = static_cast<double>(rep.max_talk_time) - static_cast<double>(rep.min_talk_time);
  // Places the talk between the two limits by the rep's time setting. With limits of 10 and 30 and
  // a setting of 0.5 it lasts 20.
  const float talk = static_cast<float>(span * rep.time_with_guests + rep.min_talk_time);
  // This delayed message to the rep itself marks the end of the talk time.
  PostDelayed(ToSelf(rep, 56, 0, 0), talk);
  PostDataTo(rep, rep.talking_guest, 60, 0, 26);
  // The walk is over; from here Leave recognises the talk by state 9 instead of this flag.
  rep.sent_to_guest = false;
  return true;
}

bool RepMoveToNextBuilding(Rep& rep) {
  g_actions.Count();
  // Passing the present destination keeps the rep from being sent to the building it is already
  // heading for.
  Base* b = NextBuilding(rep.destination_object);
  if (b == nullptr) return Declined();
  PlayWalk(rep);
  Post(ToSelf(rep, 9, 0, static_cast<std::int32_t>(b->id)));
  return true;
}

Rep::Rep(const char* name) : CarryingProfession(name, kRep) {}

// Script function numbers arrive here, and those not listed go on to Profession. The results of
// the rep's actions are ignored, so a script does not learn of a refusal this way.
void Rep::CallFunction(int function_id) {
  switch (function_id) {
    case 162: RepMoveToNextBuilding(*this); return;
    case 163: RepLookForGuests(*this); return;
    case 164: RepArrivedAtGuest(*this); return;
    case 165: {
      ++guests_talked_to_today;
      // A setting of 0.5 gives 0.5 * 0.8 * 10 = 4 points. A setting of 0.1 cuts to 0 but still
      // counts as 1, so each talk raises the day's total.
      const std::int32_t boost = TruncInt(static_cast<double>(time_with_guests) * 0.8 * 10.0);
      boost_total += static_cast<float>(boost > 1 ? boost : 1);
      return;
    }
    case 166: StaffPushThought(*this, 0x20000); return;
    case 167:
      // Only a message being received carries an opinion.
      if (current_message) RepAddOpinionData(*this, *current_message);
      return;
    default: Profession::CallFunction(function_id);
  }
}

void Rep::GetValue(script::ScriptValue* out, int value_id, long operand) {
  // Values shared with other classes are answered first; only ids that SharedValue does not take
  // reach the switch.
  if (SharedValue(out, value_id)) return;
  switch (value_id) {
    case 264: return SetUnsigned(out, static_cast<std::uint32_t>(talking_guest));
    case 265: {
      const std::int32_t whole = TruncInt(time_with_guests);
      return SetUnsigned(out, static_cast<std::uint32_t>(min_talk_time) +
                                  static_cast<std::uint32_t>(whole) *
                                      (static_cast<std::uint32_t>(max_talk_time) - static_cast<std::uint32_t>(min_talk_time)));
    }
    case 266: return SetFloat(out, time_with_guests);
    case 267: {
      // A setting of 0.5 gives 0.4, while 0.05 would give 0.04 and is lifted to the floor of 0.1.
      const float share = time_with_guests * 0.8f;
      return SetFloat(out, share > 0.1f ? share : 0.1f);
    }
    case 268: return SetUnsigned(out, sent_to_guest ? 1u : 0u);
    case 269: return SetUnsigned(out, static_cast<std::uint32_t>(TruncInt(guest_offset[0])));
    case 270: return SetUnsigned(out, static_cast<std::uint32_t>(TruncInt(guest_offset[1])));
    case 271: return SetUnsigned(out, static_cast<std::uint32_t>(home));
    default: Staff::GetValue(out, value_id, operand);
  }
}

// Only the guest id and the walking flag can be written here; other ids go on to the carrying
// class.
void Rep::SetValue(int value_id, long operand, int tag, int payload) {
  switch (value_id) {
    case 264: talking_guest = ConvertScriptInt(tag, payload); return;
    case 268: sent_to_guest = LowByte(payload); return;
    default: CarryingProfession::SetValue(value_id, operand, tag, payload);
  }
}

void Rep::OnMessage(messages::Message& m) {
  // The daily message clears the two figures shown as today's guests and today's boost.
  if (m.type == 38) {
    boost_total = 0.0f;
    guests_talked_to_today = 0;
  } else if (m.type == 44 && m.sender == home) {
    // Home is tested before the destination, so when both are the same building the rep leaves
    // instead of walking on.
    Leave();
  } else if (m.type == 44 && m.sender == destination_object && state == 8) {
    // Posted ahead of the new walk order, so message 21 is queued before the type 9 message that
    // names the next building.
    Post(ToSelf(*this, 21, 0, 0));
    RepMoveToNextBuilding(*this);
  } else if (m.type == 86 && state == 8 && !sent_to_guest) {
    // Reached only in state 8 with no guest chosen, so a rep already walking to a guest is not put
    // back into state 8.
    Post(ToSelf(*this, 21, 0, 0));
    Post(ToSelf(*this, 3, 0, 8));
  }
}

void Rep::Leave() {
  g_actions.Count();
  // Worked out before SetState, because it depends on the state being left. A guest is involved in
  // state 9, or in state 8 or 131 while the rep is on the way.
  const bool talking = state == 9 || ((state == 8 || state == 131) && sent_to_guest);
  // State 12 is sent only when the id still resolves to a guest, so a stale id or an id of some
  // other object gets no message.
  if (talking && dynamic_cast<Guest*>(ObjectById(talking_guest)) != nullptr) PostStateTo(*this, talking_guest, 12);
  SetState(76);
  OnEnterState(76);
}

// The base step sets the flag and pays first, then the rep releases any guest and goes to state
// 76.
void Rep::Sack() {
  Staff::Sack();
  Leave();
}

void Rep::Draw() {
  g_draw.Count();
  // A rep inside a building is not drawn at all, and neither is the carried item.
  if (inside_building != 0) return;
  // The carried item is drawn before the rep, and it does not depend on the rep having a look.
  DrawCarried();
  if (look) look->DrawInWorld(position, GameTime());
}

void Rep::GetVariableText(const char* key, char16_t* out, std::size_t capacity) {
  g_rep_text.Count();
  if (out == nullptr || capacity == 0) return;
  // The buffer is emptied at once, so it holds a valid text even if nothing further is written.
  out[0] = 0;
  static const char* const kActivity[] = {"REPRESENTATIVE_RESTING", "REPRESENTATIVE_PATROLLING",
                                          "REPRESENTATIVE_TALKING", nullptr, "REPRESENTATIVE_IDLE"};
  if (std::strcmp(key, "STAFF_NAME") == 0) return Copy(out, capacity, display_name.c_str());
  if (std::strcmp(key, "STAFF_ACTIVITY") == 0 && state >= 7 && state <= 11) {
    // The table starts at state 7, so state 9 picks index 2, the talking text. State 10 has no
    // entry and gives an empty text, while states outside 7 to 11 fall through to the Staff
    // version.
    const char* k = kActivity[state - 7];
    return Copy(out, capacity, k ? TextOfKey(k) : u"");
  }
  if (std::strcmp(key, "GUESTS_TODAY") == 0) return Fill(out, capacity, u"%d", guests_talked_to_today);
  // The boost is added up as a float and cut to a whole number only here, with a percent sign
  // after it.
  if (std::strcmp(key, "HAPPINESS_BOOST_TODAY") == 0) return Fill(out, capacity, u"%d%%", TruncInt(boost_total));
  if (std::strcmp(key, "REP_GUEST_TIME") == 0) return FillFloat(out, capacity, time_with_guests);
  if (std::strcmp(key, "STAFF_JOB_TITLE") == 0) return Copy(out, capacity, TextOfKey("STAFFB_TITLE_REP"));
  Staff::GetVariableText(key, out, capacity);
}

void Rep::SetVariable(const char* key, const void* value) {
  g_rep_set_variable.Count();
  if (std::strcmp(key, "REP_GUEST_TIME") != 0) return Staff::SetVariable(key, value);
  // The value is copied as the raw bytes of a float, so the caller must pass a pointer to one for
  // this key.
  std::memcpy(&time_with_guests, value, sizeof time_with_guests);
}

// ---- the security guard ----

bool SecurityLookForOffender(SecurityGuard& guard) {
  // Does two things in one call: a guard standing still is sent to another building, then the
  // surroundings are searched. The result is true only when a new offender was found.
  g_actions.Count();
  if (guard.moving == 0) {
    Base* b = NextBuilding(guard.destination_object);
    // With nowhere to go the guard gives up before looking at anyone, so a standing guard needs a
    // qualifying building even to search.
    if (b == nullptr) return Declined();
    guard.double_fine = false;
    PlayWalk(guard);
    Post(ToSelf(guard, 9, 0, static_cast<std::int32_t>(b->id)));
  } else {
    guard.double_fine = false;
  }
  for (Base* person : PeopleNear(guard, 6)) {
    // Reset for each person, so someone passed over does not leave an earlier severity behind.
    guard.severity = 0;
    // The offender already on record is skipped, which keeps the guard from reporting the same
    // guest again straight away.
    if (static_cast<std::int32_t>(person->id) == guard.offender || !Approachable(*person)) continue;
    auto* guest = dynamic_cast<Guest*>(person);
    if (guest == nullptr) continue;
    // Offence 1 gives severity 1 and offence 3 gives severity 2. Offence 2 also gives 2, except
    // for the guest stored in fight_with, who is passed over.
    const std::int32_t offence = guest->offence_state;
    if (offence == 1) guard.severity = 1;
    else if (offence == 3 || (offence == 2 && static_cast<std::int32_t>(person->id) != guard.fight_with))
      guard.severity = 2;
    else continue;
    // The first match ends the search. Its id and position are stored on the guard, where scripts
    // read them as values 140, 134 and 135.
    guard.offender = static_cast<std::int32_t>(person->id);
    const Base* again = ObjectById(guard.offender);
    (again ? again : person)->GetPosition(guard.misdemeanour_pos);
    return true;
  }
  return false;
}

void SecurityGuard::CallFunction(int function_id) {
  switch (function_id) {
    // The result is kept because scripts fetch it separately as value 133.
    case 126: misdemeanour_found = SecurityLookForOffender(*this); return;
    case 127:
      ++serious_fines_today;
      // The day's total grows by the guard's own fine amount, while the money collected comes from
      // the fines table, so the two figures have separate sources.
      fine_total_today += serious_fine_amount;
      Collect(FineAmount("SERIOUS"));
      return;
    case 128:
      ++minor_fines_today;
      fine_total_today += minor_fine_amount;
      Collect(FineAmount("MINOR"));
      return;
    case 129: ++jailed; return;
    case 130: ++cautioned; return;
    case 131:
      if (Building* hut = HomeBuilding(*this)) {
        float p[3];
        building_api::GetServePosition(hut, p);
        // The spot lies 22 units along x from the hut's serving position. Without a home building
        // the previous offset stays in place.
        fine_offset[0] = p[0] + 22.0f;
        fine_offset[1] = p[1];
      }
      return;
    case 133:
      if (Base* o = ObjectById(offender); o && look) look->FaceTowards(position, o->position);
      return;
    case 134: SecurityChooseAction(*this); return;
    case 135: AddFeedback("SECURITY_GUARD_HAS_DETAINED", static_cast<std::int32_t>(id), 8); return;
    default: Profession::CallFunction(function_id);
  }
}

void SecurityGuard::GetValue(script::ScriptValue* out, int value_id, long operand) {
  switch (value_id) {
    case 64: return SetUnsigned(out, static_cast<std::uint32_t>(action_state));
    case 133:
      // Reading this value has a side effect: every read while an offence is on record pushes a
      // thought.
      if (misdemeanour_found) StaffPushThought(*this, 32);
      return SetTruth(out, misdemeanour_found);
    case 134: return SetFloat(out, misdemeanour_pos[0]);
    case 135: return SetFloat(out, misdemeanour_pos[1]);
    case 136: return SetTruth(out, should_reprimand);
    case 137: return SetTruth(out, should_detain);
    case 138: return SetUnsigned(out, static_cast<std::uint32_t>(tolerance_level));
    case 139: return SetUnsigned(out, static_cast<std::uint32_t>(action));
    case 140: return SetUnsigned(out, static_cast<std::uint32_t>(offender));
    case 141: return SetUnsigned(out, static_cast<std::uint32_t>(fight_with));
    case 142: return SetUnsigned(out, minor_fines_today);
    case 143: return SetUnsigned(out, serious_fines_today);
    case 144: return SetFloat(out, minor_fine_amount);
    case 145: return SetFloat(out, serious_fine_amount);
    case 147: return SetTruth(out, double_fine);
    case 148: return SetUnsigned(out, static_cast<std::uint32_t>(TruncInt(fine_offset[0])));
    case 149: return SetUnsigned(out, static_cast<std::uint32_t>(TruncInt(fine_offset[1])));
    case 150: return SetUnsigned(out, static_cast<std::uint32_t>(fine_level));
    case 249:
    case 250: {
      const Building* hut = HomeBuilding(*this);
      // The id picks the coordinate, 249 giving index 0 and 250 index 1. Without a home building
      // both read as 0.
      return SetUnsigned(out, hut ? static_cast<std::uint32_t>(TruncInt(hut->entrance_point[value_id - 249])) : 0u);
    }
    case 251: return SetUnsigned(out, static_cast<std::uint32_t>(home));
    // The answer is inverted: true means that the home is not open.
    case 252: return SetTruth(out, !HomeOpen(*this));
    default: Staff::GetValue(out, value_id, operand);
  }
}

void SecurityGuard::SetValue(int value_id, long operand, int tag, int payload) {
  switch (value_id) {
    case 64: action_state = ConvertScriptInt(tag, payload); return;
    // The number passes through a whole unsigned integer, so a script float of 2.7 sets a speed of
    // 2.
    case 146: max_velocity = static_cast<float>(static_cast<std::uint32_t>(ConvertScriptInt(tag, payload))); return;
    default: Profession::SetValue(value_id, operand, tag, payload);
  }
}

void SecurityGuard::OnMessage(messages::Message& m) {
  if (m.type == 38) {
    fine_total_today = 0.0f;
    // The vandal and fight counts are cleared along with the fines, so the thresholds in
    // RunFeedbackChecks apply to a single day.
    cautioned = minor_fines_today = serious_fines_today = vandals = fights = jailed = 0;
  } else if (m.type == 44 && m.sender == home) {
    // As with the rep, home comes before the destination, so leaving wins when they are the same
    // building.
    Leave();
  } else if (m.type == 44 && m.sender == destination_object && state == 120) {
    Post(ToSelf(*this, 21, 0, 0));
    SecurityLookForOffender(*this);
  } else if (m.type == 86 && state == 120) {
    // Only a guard in state 120 reacts, and the second message asks for state 119.
    Post(ToSelf(*this, 21, 0, 0));
    Post(ToSelf(*this, 3, 0, 119));
  }
}

void SecurityGuard::Leave() {
  g_actions.Count();
  // State 131 counts as dealing with an offender only while cant_do_job is false. This is worked
  // out before SetState, since it depends on the state being left.
  const bool dealing = state == 125 || state == 126 || state == 127 || (state == 131 && !cant_do_job);
  // Only a guest that still exists is released; 0 is an id like any other.
  if (dealing && dynamic_cast<Guest*>(ObjectById(offender)) != nullptr) PostStateTo(*this, offender, 12);
  SetState(76);
  OnEnterState(76);
}

void SecurityGuard::Sack() {
  Staff::Sack();
  Leave();
}

void SecurityGuard::RunFeedbackChecks() {
  Manager* m = Objects();
  if ((feedback_status & 2u) == 0) {
    // Set before the count is made, so the bin check runs once whether or not it leads to a
    // notice. The two checks below set their bits only when they fire, so they keep testing until
    // then.
    feedback_status |= 2u;
    const std::uint64_t bins = m ? object_manager::CountByName(m, "bin") : 0;
    const std::uint64_t guests = m ? m->active_guests.size() : 0;
    // One bin is enough for 15 guests: with 2 bins, 30 guests pass and 31 bring the notice.
    // Without a manager both counts are 0 and nothing is said.
    if (15 * bins < guests) GiveClassNotice(2);
  }
  // The sixth vandal brings the notice, and the bit keeps the seventh from repeating it.
  if (vandals >= 6 && (feedback_status & 4u) == 0) {
    feedback_status |= 4u;
    GiveClassNotice(4);
  }
  if (fights >= 6 && (feedback_status & 8u) == 0) {
    feedback_status |= 8u;
    GiveClassNotice(8);
  }
  EndFeedbackChecks();
}

}  // namespace vux::object
