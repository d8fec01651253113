// Service staff: bar and kitchen servers handing on orders, the barman's
// glass routine and the disc jockey's routine at its desk.
#include <cstring>
#include <string_view>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/service_staff.h"
#include "../staff/staff_internal.h"
#include "performers_internal.h"

namespace vux::object {
namespace {

using namespace show_detail;

test::CallCounter g_construct("objects.service-staff-construct");
test::CallCounter g_destroy("objects.service-staff-destroy");
test::CallCounter g_has_state("objects.service-staff-has-state");
test::CallCounter g_enter("objects.service-staff-on-enter-state");
test::CallCounter g_update("objects.service-staff-update");
test::CallCounter g_receive("objects.service-staff-receive-message");
test::CallCounter g_set_home("objects.service-staff-set-home");
test::CallCounter g_draw("objects.staff-draw.service");
test::CallCounter g_select("objects.service-staff-on-select");

// The state that follows state 1. It must be accepted by HasState, and entering it triggers
// nothing further in OnEnterState.
constexpr int kWorkingState = 75;
constexpr float kGlassInterval = 20.0f;

// One step of the disc jockey's routine: mode goes to SetAnimType, and long_step makes the wait
// for the next step twenty times the animation's length.
struct Routine {
  int mode;
  const char* animation;
  bool long_step;
};
// Two rounds of seven steps, alike except that the decks trade places: steps 3 and 5 use deck 1
// then deck 2, steps 10 and 12 deck 2 then deck 1. RoutineStep relies on the count of 14 for its
// range check and its wrap.
constexpr Routine kRoutine[14] = {
    {0, "Stand_dance1", true},      {1, "Stand_to_dance1", false}, {2, "Stand_to_mic", false},
    {2, "Stand_que_deck1", false},  {2, "Stand_mix", false},       {2, "Stand_flip_deck2", false},
    {2, "Stand_to_dance1", false},  {0, "Stand_dance1", true},     {1, "Stand_to_dance1", false},
    {2, "Stand_to_mic", false},     {2, "Stand_que_deck2", false}, {2, "Stand_mix", false},
    {2, "Stand_flip_deck1", false}, {2, "Stand_to_dance1", false}};

// Offsets from the home's position by its direction 0..3.
constexpr float kDjClubOffset[4][2] = {{-108, -424}, {-44, -268}, {108, -332}, {42, -486}};
constexpr float kDjOffset[4][2] = {{64, -324}, {-50, -338}, {-66, -224}, {51, -208}};
constexpr float kKitchenOffset[4][2] = {{11, -152}, {-12, -148}, {-12, -126}, {12, -126}};

// Behaviours of the home that decide where a disc jockey stands: 24 uses a footprint point, 25 the
// table kDjClubOffset, and others kDjOffset.
constexpr int kDjClubFootprint = 24;
constexpr int kDjClubOffsetKind = 25;

// Finds the part anywhere in the text, even inside a word, so "DJ" matches "adjust". Adding the
// part's size to i, rather than subtracting it from the text's, keeps the unsigned bound right
// when the text is the shorter one. The text must not be null.
bool ContainsNoCase(const char* text, std::string_view part) {
  const std::string_view t(text);
  for (std::size_t i = 0; i + part.size() <= t.size(); ++i)
    if (ascii::EqualsNoCase(t.substr(i, part.size()), part)) return true;
  return false;
}

bool KeyIs(const Staff& s, std::string_view key) {
  return s.definition != nullptr && ascii::EqualsNoCase(s.definition->sprite, key);
}

// The staff type's sprite key "BARMAN" in even passes, "NONE" (drawn as
// nothing) in odd ones.
void DriveDraw(int count) {
  Staff* member = nullptr;
  for (Staff* s : StaffOfEveryClass()) {
    // Keeps the last match, so the final service staff member in the list is the one drawn; other
    // classes are passed over.
    if (s->type == kServiceStaff) member = s;
  }
  staff_detail::DriveStaffDrawing("objects.staff-draw.service", member, count, false,
                                  [](Staff& m, int i, staff_detail::DrawRand&) {
                                    if (auto* type = const_cast<tables::StaffDef*>(m.definition))
                                      type->sprite = i % 2 == 0 ? "BARMAN" : "NONE";
                                    m.Draw();
                                  });
}

// Hooks the driver up while the program's static objects are initialised; the constant exists only
// for that side effect.
[[maybe_unused]] const bool g_draw_driver = [] {
  g_draw.driver = DriveDraw;
  return true;
}();

}  // namespace

ServiceStaff::ServiceStaff(const char* name) : Staff(name) {
  g_construct.Count();
  // Without a definition there is no sprite key, and look stays null.
  if (definition != nullptr) look.reset(CreateSprite(definition->sprite.c_str()));
  // Both spellings of the cheffette stand: the catalogs name her either way.
  for (const char* key : {"BARMAN", "BARWOMAN", "CHEF", "CHEFFETTE", "CHEFFFETTE"})
    if (KeyIs(*this, key) && look) look->SetAnimByName("stand", GameTime(), position);
}

ServiceStaff::~ServiceStaff() { g_destroy.Count(); }

// Gives null when there is no sprite or it is not a ShowSprite, so each use has to test the
// result.
ShowSprite* ServiceStaff::Look() const { return dynamic_cast<ShowSprite*>(look.get()); }

bool ServiceStaff::IsBar() const { return KeyIs(*this, "barman") || KeyIs(*this, "BARWOMAN"); }
bool ServiceStaff::IsKitchen() const {
  return KeyIs(*this, "CHEF") || KeyIs(*this, "CHEFFETTE") || KeyIs(*this, "CHEFFFETTE");
}
// Decided by the member's name, unlike the bar and kitchen tests, which go by the sprite key of
// its definition.
bool ServiceStaff::IsDiscJockey() const { return ContainsNoCase(name, "DJ"); }

bool ServiceStaff::HasState(unsigned s) {
  g_has_state.Count();
  return s == 0 || s == 1 || s == kWorkingState;
}

// Chains the opening states through messages: 0 asks for 1, and 1 asks for the working state.
// State 1 also reports to the home with message 37, whose data is 1 for a disc jockey and 0 for
// others.
bool ServiceStaff::OnEnterState(unsigned s) {
  g_enter.Count();
  const auto self = static_cast<std::int32_t>(id);
  if (s == 0) {
    Deliver(MessageOf(self, self, 3, 0, 1));
  } else if (s == 1) {
    Deliver(MessageOf(self, self, 3, 0, kWorkingState));
    Deliver(MessageOf(self, home, 37, 0, IsDiscJockey() ? 1 : 0));
    // Starts the glass timer for the key "barman" only; a barwoman serves drinks but gets no timer
    // here. GlassTimer then renews it itself.
    if (KeyIs(*this, "barman")) DeliverAfter(MessageOf(self, self, 84, 0, 0), kGlassInterval);
  }
  return true;
}

bool ServiceStaff::Update() {
  g_update.Count();
  if (!Mover::Update()) game::FatalError("Update of staff member \"%s\" failed", name);
  return true;
}

void ServiceStaff::Send(messages::Message message) { Deliver(message); }
void ServiceStaff::SendDelayed(messages::Message message, float delay) { DeliverAfter(message, delay); }

void ServiceStaff::Draw() {
  g_draw.Count();
  if (KeyIs(*this, "none") || look == nullptr) return;
  if (ShowSprite* s = Look()) s->DrawInWorld(position, GameTime());
}

void ServiceStaff::OnSelect(unsigned, unsigned) { g_select.Count(); }

float ServiceStaff::Play(const char* animation) {
  return look ? look->SetAnimByName(animation, GameTime(), position) : 1.0f;
}

// Schedules a step of the serving routine: message 60 returns to ReceiveMessage, which hands data
// to KitchenStep or BarStep.
void ServiceStaff::SendSelfAfter(int data, float delay, float float_data) {
  messages::Message m = MessageOf(static_cast<std::int32_t>(id), static_cast<std::int32_t>(id), 60, 0, data);
  m.float_data = float_data;
  SendDelayed(m, delay);
}

void ServiceStaff::SetHome(int building) {
  g_set_home.Count();
  home = building;
  // This test comes first, so a name holding both "DJ" and "CHEF" is placed as a disc jockey. The
  // message 57 sent after placing starts RoutineStep.
  if (IsDiscJockey()) {
    PlaceDiscJockey(building);
    Send(MessageOf(static_cast<std::int32_t>(id), static_cast<std::int32_t>(id), 57, 0, 0));
  } else if (ContainsNoCase(name, "CHEF")) {
    PlaceChef(building);
  } else {
    PlaceView place;
    if (PlaceOf(building, place) && place.has_serve) {
      // Staff who are neither disc jockey nor chef stay where they are and only turn towards the
      // serving point.
      if (ShowSprite* s = Look()) s->FaceTowards(position, place.serve);
    }
  }
}

// The disc jockey's desk: a missing home moves and turns nothing.
void ServiceStaff::PlaceDiscJockey(std::int32_t building) {
  PlaceView b;
  if (!PlaceOf(building, b)) return;
  const int d = b.direction;
  int facing = 0;
  if (b.building && b.behaviour == kDjClubFootprint) {
    float at[2];
    if (!FootprintPoint(building, -206.0f, -382.0f, at)) return;
    Teleport(at[0], at[1], 0.0f);
    // Directions 0, 1, 2 and 3 give facings 2, 1, 0 and 3.
    facing = Mod(6 - d, 4);
  } else {
    const bool club = b.building && b.behaviour == kDjClubOffsetKind;
    const float(*table)[2] = club ? kDjClubOffset : kDjOffset;
    // PlaceOf masks only a building's direction. Another object's sprite may have a direction
    // beyond 3, which would index past the table, so no offset is added then.
    const bool known = d >= 0 && d <= 3;
    Teleport(b.position[0] + (known ? table[d][0] : 0.0f), b.position[1] + (known ? table[d][1] : 0.0f), 0.0f);
    // Two sprite directions make up one quarter turn. For d = 3 the club facing is 10 - 6 = 4 and
    // the other is 12 - 6 = 6.
    facing = club ? Mod(10 - 2 * d, 8) : Mod(12 - 2 * d, 8);
  }
  if (ShowSprite* s = Look()) FaceClipped(*s, facing);
}

void ServiceStaff::PlaceChef(std::int32_t building) {
  PlaceView b;
  if (!PlaceOf(building, b)) return;
  const int d = b.direction;
  // Direction 0 gives 11 mod 8 = 3, and direction 2 gives 7. The chef keeps the home's height when
  // moved below, whereas the disc jockey is put at height 0.
  if (ShowSprite* s = Look()) FaceClipped(*s, Mod(11 - 2 * d, 8));
  const bool known = d >= 0 && d <= 3;
  Teleport(b.position[0] + (known ? kKitchenOffset[d][0] : 0.0f), b.position[1] + (known ? kKitchenOffset[d][1] : 0.0f),
           b.position[2]);
}

// Answers an order with message 48 to the customer named in order.data, then starts the serving
// animation from step 1. The reply is scheduled separately and does not depend on the animation
// steps being played.
void ServiceStaff::ServeCustomer(const messages::Message& order) {
  float delay = 1.0f;
  float catch_length = 0.0f;
  // For the key "chef" the reply waits out the catch animation plus 1: a length of 2.5 gives 3.5.
  // Others, or a sprite without that animation, keep a delay of 1.
  if (IsKitchen() && KeyIs(*this, "chef") && Look() && Look()->AnimationLength("catch_burger", catch_length))
    delay = catch_length + 1.0f;
  messages::Message served = MessageOf(static_cast<std::int32_t>(id), order.data, 48, order.flags, order.data);
  served.float_data = order.float_data;
  SendDelayed(served, delay);
  if (action_state != 0) Play("stand");
  // Leaving the glass states also cancels that routine: its delayed steps find a state that is not
  // theirs and return.
  action_state = 1;
  SendSelfAfter(1, 1.0f, order.float_data);
}

// The steps run 1, 0, 2: catch, serve, then stand. Each wait is the length of the animation just
// started.
void ServiceStaff::KitchenStep(int data) {
  if (data == 1) {
    SendSelfAfter(0, Play("catch_burger"));
  } else if (data == 0) {
    SendSelfAfter(2, Play("serve_burger"));
  } else {
    Play("stand");
  }
}

// Holds two chains. Serving runs from step 1 to step 2, which the default case ends by standing
// idle; the glass routine runs through 3, 4 and 5 and then back to idle.
void ServiceStaff::BarStep(int data) {
  switch (data) {
    case 1:
      action_state = 1;
      SendSelfAfter(2, Play("serve_drink"));
      return;
    case 3:
      // A step acts only if action_state still matches it. When an order has set the state to 1 in
      // the meantime, the late glass step is dropped and the serving goes on.
      if (action_state != 3) return;
      SendSelfAfter(4, Play((game::Rand() & 1) != 0 ? "blow_glass" : "clean_glass"));
      action_state = 4;
      return;
    case 4:
      if (action_state != 4) return;
      SendSelfAfter(5, Play("replace_glass"));
      action_state = 5;
      return;
    case 5:
      if (action_state != 5) return;
      Play("stand");
      action_state = 0;
      return;
    default:
      action_state = 0;
      Play("stand");
      return;
  }
}

void ServiceStaff::GlassTimer() {
  // Only an idle member picks up a glass. The timer below is renewed in either case, so a busy
  // moment skips one turn and does not end the routine.
  if (action_state == 0) {
    action_state = 3;
    SendSelfAfter(3, Play("pick_up_glass"));
  }
  SendDelayed(MessageOf(static_cast<std::int32_t>(id), static_cast<std::int32_t>(id), 84, 0, 0), kGlassInterval);
}

// A saved step outside the routine plays nothing.
void ServiceStaff::RoutineStep() {
  // Returning here also stops the routine, since no further message 57 is scheduled.
  if (action_state < 0 || action_state >= 14) return;
  const Routine& step = kRoutine[action_state];
  if (look) look->SetAnimType(step.mode);
  const float length = Play(step.animation);
  // Each step schedules the next one. A long step with an animation length of 1.5 waits 20 * 1.5 =
  // 30, and a plain one waits 1.5.
  SendDelayed(MessageOf(static_cast<std::int32_t>(id), static_cast<std::int32_t>(id), 57, 0, 0),
              step.long_step ? 20.0f * length : length);
  // Moves on at once, so action_state names the step to play next, not the one showing; after 13
  // it returns to 0.
  action_state = (action_state + 1) % 14;
}

bool ServiceStaff::ReceiveMessage(messages::Message* m) {
  g_receive.Count();
  switch (m->type) {
    case 36: ServeCustomer(*m); return true;
    case 60:
      // Staff who are neither kitchen nor bar consume the message without doing anything.
      if (IsKitchen()) {
        KitchenStep(m->data);
      } else if (IsBar()) {
        BarStep(m->data);
      }
      return true;
    case 84: GlassTimer(); return true;
    case 57: RoutineStep(); return true;
    case 38:
      if (GetStaffServices().pay_wage) GetStaffServices().pay_wage(wage);
      return true;
    case 50: Send(MessageOf(static_cast<std::int32_t>(id), home, 83, 0, 0)); return true;
    default: return Mover::ReceiveMessage(m);
  }
}

}  // namespace vux::object
