// The troupe shows: three catwalk models, three weight lifters and the wet
// T-shirt contest (three contestants and the water thrower). One member at
// a time has its turn (state 4); the rest wait at their places (state 0).
#include "base/call_counter.h"
#include "game/context.h"
#include "game/rand.h"
#include "objects/object_queries.h"
#include "performers_internal.h"

namespace vux::object {
namespace {

using namespace show_detail;

// Runs three group acts whose members take turns. On entering state 1 the member with
// performer_type 0 goes on to state 4 and the others to state 0; a turn ends with HandOnTurn, and
// state 6 walks the member to the spawn point, where a 22 makes it leave. Within a state,
// action_state picks the step, and its numbers mean different things for each class and even for
// the two roles of WetTShirt. The contest also needs a handshake of 60 messages between the
// contestant and the thrower, so their steps have to be changed together.
test::CallCounter g_catwalk_construct("objects.catwalk-construct");
test::CallCounter g_catwalk_receive("objects.catwalk-receive-message");
test::CallCounter g_lifter_construct("objects.weight-lifter-construct");
test::CallCounter g_lifter_receive("objects.weight-lifter-receive-message");
test::CallCounter g_lifter_draw("objects.weight-lifter-draw");
test::CallCounter g_wet_construct("objects.wet-t-shirt-construct");
test::CallCounter g_wet_receive("objects.wet-t-shirt-receive-message");

int Front(int d) { return Mod(11 - 2 * d, 8); }
// One eighth turn short of Front: d from 0 to 3 gives 2, 0, 6 and 4.
int ThrowerFront(int d) { return Mod(10 - 2 * d, 8); }
// Two eighths beyond Front: d from 0 to 3 gives 5, 3, 1 and 7.
int ContestantTurn(int d) { return Mod(13 - 2 * d, 8); }

// State 6 is a valid state but refuses to be left; a member there ends through Leave.
bool TroupeExit(const Base& b) { return b.state <= 1 || b.state == 4; }
bool TroupeState(unsigned s) { return s <= 1 || s == 4 || s == 6; }

// Casts before taking the remainder, so the result is in 0 to m - 1 and can serve as an array
// index. m must not be 0.
unsigned RandBelow(unsigned m) { return static_cast<unsigned>(game::Rand()) % m; }

}  // namespace

// ---- catwalk models ----

Catwalk::Catwalk(const char* name) : Performer(name, "catwalk model") {
  g_catwalk_construct.Count();
  NewLook("Gail");
}

bool Catwalk::HasState(unsigned s) { return TroupeState(s); }
bool Catwalk::OnExitState() { return TroupeExit(*this); }

void Catwalk::SetVariant(int variant) {
  performer_type = static_cast<std::uint32_t>(variant);
  DrawPalette(4);
}

void Catwalk::AttachToBuilding(int building) {
  Performer::AttachToBuilding(building);
  int d = 0;
  if (!OffsetPoint(6.0f, -286.0f, action_point) || !StageDir(d)) return;
  if (d == 1 || d == 2) Hide();
}

bool Catwalk::OnEnterState(unsigned s) {
  float point[3];
  switch (s) {
    case 0:
      Mode(0);
      Play("D_CATWALK");
      if (TroupePlace(point)) WalkTo(point);
      break;
    case 1:
      action_state = 0;
      ChangeState(performer_type == 0 ? 4 : 0);
      break;
    case 4: {
      Mode(0);
      const float t = Play("D_CATWALK");
      // The 22 branch begins the pose only if this is 0, so a value left from an earlier turn
      // would block it.
      action_state = 0;
      // The walk is not started here: after one length of the walk animation the model gets a 5
      // with the coordinates of action_point, which its ReceiveMessage passes on to ReceiveOther.
      PostAfter(static_cast<std::int32_t>(id), 5, Coordinate(action_point[0]), Coordinate(action_point[1]), t);
      break;
    }
    case 6:
      Mode(0);
      Play("D_CATWALK");
      if (SpawnPoint(point)) WalkTo(point);
      break;
    default: break;
  }
  return true;
}

bool Catwalk::ReceiveMessage(messages::Message* m) {
  g_catwalk_receive.Count();
  int d = 0;
  switch (m->type) {
    case 59:
      finished = true;
      return true;
    case 22:
    case 60:
      if (state == 0) {
        static const char* const kWaits[3] = {"D_CATWALK_WAIT1", "D_CATWALK_WAIT2", "D_CATWALK_WAIT3"};
        if (!StageDir(d)) return true;
        const float t = Play(kWaits[RandBelow(3)]);
        Face(Front(d));
        Mode(2);
        // Waiting repeats through a 60 to itself rather than a 57, which would advance the turn. A
        // 60 still under way when the model enters state 4 or 6 does nothing, because those
        // branches ask for a 22.
        PostAfter(static_cast<std::int32_t>(id), 60, 0, 0, t);
      } else if (m->type == 22 && state == 4 && action_state == 0) {
        if (!StageDir(d)) return true;
        Mode(2);
        const float t = Play("D_CATWALK_POSE");
        Face(Front(d));
        action_state = 1;
        After(t);
      } else if (m->type == 22 && state == 6) {
        // One member of the troupe passes true: performer_type 0 here and for the lifters, 3 for
        // the contest.
        Leave(performer_type == 0);
      }
      return true;
    case 57:
      if (action_state == 1) {
        const unsigned r = RandBelow(7);
        // Of the seven values, 0 to 2 give the first pose, 3 to 5 the second and 6 the trip. A
        // trip sets action_state to 3 and so skips the second pose.
        const float t = Play(r <= 2 ? "D_CATWALK_POSE1" : r <= 5 ? "D_CATWALK_POSE2" : "D_CATWALK_TRIP1");
        Mode(2);
        action_state = r == 6 ? 3 : 2;
        After(t);
      } else if (action_state == 2) {
        const float t = Play((game::Rand() & 1) != 0 ? "D_CATWALK_POSE2" : "D_CATWALK_POSE1");
        Mode(2);
        action_state = 3;
        After(t);
      } else {
        HandOnTurn();
      }
      return true;
    default:
      return ReceiveOther(m);
  }
}

// ---- weight lifters ----

WeightLifter::WeightLifter(const char* name) : Performer(name, "weight lifter") {
  g_lifter_construct.Count();
  NewLook("Stage_Events");
}

WeightLifter::~WeightLifter() = default;

bool WeightLifter::HasState(unsigned s) { return TroupeState(s); }

bool WeightLifter::OnExitState() {
  if (!TroupeExit(*this)) return false;
  // The bar belongs to the turn: it is created on entering state 4 and dropped here. The refusal
  // above comes first, so a refused exit keeps it.
  if (state == 4) attached.reset();
  return true;
}

void WeightLifter::SetVariant(int variant) {
  performer_type = static_cast<std::uint32_t>(variant);
  DrawPaletteOfCount();
  const auto r2 = static_cast<unsigned>(game::Rand());
  const auto r3 = static_cast<unsigned>(game::Rand());
  // An even r2 gives a palette from 41 to 60, an odd one from 11 to 40; r2 = 7 with r3 = 65 gives
  // 11 + 5 = 16. Separate statements above fix the order of the two draws.
  SetPalette(static_cast<long>(r2 % 2 == 0 ? 41 + r3 % 20 : 11 + r3 % 30));
}

void WeightLifter::AttachToBuilding(int building) {
  Performer::AttachToBuilding(building);
  OffsetPoint(6.0f, -286.0f, action_point);
}

void WeightLifter::Draw() {
  g_lifter_draw.Count();
  if (attached) attached->DrawInWorld(action_point, GameTime());
  Performer::Draw();
}

// use is the row, from 0 to 5 and not checked: walk, wait, pose, lift, the bar's part of the lift,
// and return to walking. The column is performer_type; being unsigned, it turns a negative variant
// into a large number, which also yields null.
const char* WeightLifter::Anim(int use) const {
  static const char* const kAnims[6][3] = {
      {"D_WEIGHT_THIN_WALK", "D_WEIGHT_FAT_WALK", "D_WEIGHT_BIG_WALK"},
      {"D_WEIGHT_THIN_WAIT", "D_WEIGHT_FAT_WAIT", "D_WEIGHT_BIG_WAIT"},
      {"D_WEIGHT_THIN_POSE", "D_WEIGHT_FAT_POSE", "D_WEIGHT_BIG_POSE"},
      {"D_WEIGHT_THIN_WEIGHT", "D_WEIGHT_FAT_WEIGHT", "D_WEIGHT_BIG_WEIGHT"},
      {"D_WEIGHT_THINBAR_WEIGHT", "D_WEIGHT_FATBAR_WEIGHT", "D_WEIGHT_BIGBAR_WEIGHT"},
      {"D_WEIGHT_THIN_TOWALK", "D_WEIGHT_FAT_TOWALK", "D_WEIGHT_BIG_TOWALK"}};
  return performer_type <= 2 ? kAnims[use][performer_type] : nullptr;
}

bool WeightLifter::OnEnterState(unsigned s) {
  float point[3];
  int d = 0;
  const char* walk = Anim(0);
  switch (s) {
    case 0:
      if (walk) Play(walk);
      Mode(0);
      if (TroupePlace(point)) WalkTo(point);
      return true;
    case 1:
      if (!StageDir(d)) return true;
      if (d == 1 || d == 2) Hide();
      action_state = 0;
      ChangeState(performer_type == 0 ? 4 : 0);
      return true;
    case 4: {
      const float t = walk ? Play(walk) : 0.0f;
      Mode(0);
      // Without a direction the turn stops here, before the bar is made and the 5 is posted.
      if (!StageDir(d)) return true;
      attached.reset(CreateSprite("STAGE_EVENTS"));
      if (attached) {
        attached->SetAnimType(2);
        attached->SetAnimByName("D_WEIGHT_STILL", GameTime(), position);
        FaceClipped(*attached, Front(d));
      }
      action_state = 0;
      PostAfter(static_cast<std::int32_t>(id), 5, Coordinate(action_point[0]), Coordinate(action_point[1]), t);
      return true;
    }
    case 6:
      if (walk) Play(walk);
      Mode(0);
      if (SpawnPoint(point)) WalkTo(point);
      return true;
    default: return false;
  }
}

// A 57 of the turn; a lifter without animations (variant above 2) skips it.
void WeightLifter::Step() {
  if (action_state == 3) {
    HandOnTurn();
    return;
  }
  if (Anim(0) == nullptr) return;
  if (action_state == 1) {
    // Type 2 goes back to 0 for the extra joy animation and then to 2; the others go straight to
    // 2. For type 2 the full run is thus 0, 1, 0, 2, 3: the first 0 waits for a 22, the second for
    // a 57.
    action_state = performer_type == 2 ? 0 : 2;
    const float t = Play(Anim(3));
    if (attached) attached->SetAnimByName(Anim(4), GameTime(), position);
    // Types 0 and 1 get their cue at the end of the lift. Type 2 gets its own at the start of the
    // joy animation, which follows the lift.
    if (performer_type != 2) Cue(60, 1, 62, t);
    Mode(2);
    After(t);
  } else if (action_state == 0) {
    action_state = 2;
    const float t = Play("D_WEIGHT_BIG_JOY");
    Cue(60, 2, 62, 0.0f);
    After(t);
  } else if (action_state == 2) {
    Mode(2);
    const float t = Play(Anim(5));
    action_state = 3;
    After(t);
  }
}

bool WeightLifter::ReceiveMessage(messages::Message* m) {
  g_lifter_receive.Count();
  int d = 0;
  switch (m->type) {
    case 59:
      finished = true;
      return true;
    case 22:
      if (state == 6) {
        Leave(performer_type == 0);
      } else if (state == 0 && Anim(1) != nullptr) {
        if (!StageDir(d)) return true;
        Play(Anim(1));
        Face(Front(d));
        Mode(0);
      } else if (state == 4 && action_state == 0 && Anim(2) != nullptr) {
        if (!StageDir(d)) return true;
        Mode(2);
        const float t = Play(Anim(2));
        Face(Front(d));
        action_state = 1;
        After(t);
      }
      return true;
    case 57:
      Step();
      return true;
    default:
      return ReceiveOther(m);
  }
}

// ---- wet T-shirt contest ----

WetTShirt::WetTShirt(const char* name) : Performer(name, "wet T-shirt performer") { g_wet_construct.Count(); }

bool WetTShirt::HasState(unsigned s) { return TroupeState(s); }
bool WetTShirt::OnExitState() { return TroupeExit(*this); }

void WetTShirt::SetVariant(int variant) {
  performer_type = static_cast<std::uint32_t>(variant);
  if (variant == 3) {
    NewLook("wtsc");
  } else {
    game::Rand();  // drawn and not used
    NewLook("wts");
  }
  DrawPaletteOfCount();
}

void WetTShirt::AttachToBuilding(int building) {
  Performer::AttachToBuilding(building);
  OffsetPoint(13.0f, -274.0f, action_point);
}

// Sends a 60 to the thrower of the same owner. The contestant calls it twice in a turn: the first
// call sends the thrower for the bucket, the second makes it throw. The ids are gathered first, so
// the walk over the object list is over before a message is posted.
void WetTShirt::CallThrower() {
  std::vector<std::int32_t> throwers;
  for (Base* o : object_manager::GetListByClass(game::GetContext().object_manager, type)) {
    auto* p = dynamic_cast<WetTShirt*>(o);
    if (p != nullptr && p->owner == owner && p->performer_type == 3) throwers.push_back(static_cast<std::int32_t>(p->id));
  }
  for (std::int32_t t : throwers) PostTo(t, 60, 0, 0);
}

bool WetTShirt::OnEnterState(unsigned s) {
  float point[3];
  int d = 0;
  switch (s) {
    case 0:
      if (Thrower()) {
        Play("WTSC_WALK_NB");
        action_state = 5;
      } else {
        // A contestant leaves its turn with action_state 6, which selects the wet walk, so the
        // value has to be read before it is reset below.
        Play(action_state == 6 ? "WTS_WALK_WET" : "WTS_WALK_DRY");
        action_state = 0;
      }
      Mode(0);
      if (TroupePlace(point)) WalkTo(point);
      break;
    case 1:
      if (!StageDir(d)) return true;
      if (d == 1 || d == 2) Hide();
      action_state = 0;
      ChangeState(performer_type == 0 ? 4 : 0);
      break;
    case 4: {
      Mode(2);
      const float t = Play("WTS_WAIT_TO_WALK_DRY");
      action_state = 0;
      WalkTo(action_point);
      // The walk starts at once under the transition animation; this 60 reaches Called after t and
      // changes it to the walking one.
      PostAfter(static_cast<std::int32_t>(id), 60, 0, 0, t);
      break;
    }
    case 6:
      Play(Thrower() ? "WTSC_WALK_NB" : "WTS_WALK_DRY");
      Mode(0);
      if (SpawnPoint(point)) WalkTo(point);
      break;
    default: break;
  }
  return true;
}

void WetTShirt::Arrived() {
  int d = 0;
  if (state == 6) {
    Leave(performer_type == 3);
    return;
  }
  if (!StageDir(d)) return;
  if (state == 4) {
    Mode(2);
    const float t = Play("WTS_WALK_TO_WAIT_DRY");
    Face(ContestantTurn(d));
    // action_state is still 0 here, so the 57 that follows calls the thrower from Step.
    After(t);
    return;
  }
  if (state != 0) return;
  if (!Thrower()) {
    Face(Front(d));
    action_state = 1;
    Mode(2);
    After(Play("WTS_WALK_TO_WAIT_DRY"));
  } else if (action_state == 5) {
    const float t = Play((game::Rand() & 1) != 0 ? "WTSC_EXCITE" : "WTSC_WAIT");
    Face(ThrowerFront(d));
    Mode(2);
    After(t);
  } else if (action_state == 6) {
    // The thrower's round runs 5 idle, 6 to the bucket, 7 picking up, 8 carrying the water, 9
    // throwing, and back to 5. Arrivals lead on from 6 and 8, timers from 7 and 9.
    action_state = 7;
    const float t = Play("WTSC_PICKUP");
    Cue(60, 1, 62, t);
    Mode(2);
    After(t);
  } else if (action_state == 8) {
    Mode(2);
    const float t = Play("WTSC_WALK_TO_POSE");
    Face(ThrowerFront(d));
    // Tells the contestant that the water is ready. The thrower sets no timer for itself and stays
    // at 8 until the contestant's second call.
    PostAfter(contestant, 60, 0, 0, t);
  }
}

void WetTShirt::Step() {
  static const char* const kWaits[6] = {"WTS_WAIT1", "WTS_WAIT2", "WTS_WAIT3", "WTS_WAIT4", "WTS_WAIT5", "WTS_WAIT6"};
  static const char* const kReacts[6] = {"WTS_REACT1", "WTS_REACT2", "WTS_REACT3",
                                         "WTS_REACT4", "WTS_REACT5", "WTS_REACT6"};
  float t = 0.0f;
  if (state == 0) {
    switch (action_state) {
      case 1: {
        const unsigned k = RandBelow(7);
        // Six draws of seven play a wait; the seventh starts dancing. In case 2 three draws of
        // four dance on and the fourth returns to waiting.
        if (k == 6) action_state = 2;
        t = Play(k < 6 ? kWaits[k] : "WTS_WAIT_TO_DANCE_DRY");
        break;
      }
      case 2: {
        static const char* const kDances[4] = {"WTS_DANCE1_DRY", "WTS_DANCE2_DRY", "WTS_DANCE3_DRY",
                                               "WTS_DANCE_TO_WAIT_DRY"};
        const unsigned k = RandBelow(4);
        if (k == 3) action_state = 1;
        t = Play(kDances[k]);
        break;
      }
      case 5: t = Play((game::Rand() & 1) != 0 ? "WTSC_EXCITE" : "WTSC_WAIT"); break;
      case 9:
        action_state = 5;
        t = Play("WTSC_WATCH");
        break;
      case 7: {
        action_state = 8;
        Mode(0);
        Play("WTSC_WALK_WB");
        float place[3];
        if (OffsetPoint(-28.0f, -266.0f, place)) WalkTo(place);
        // Returns past the shared timer, since the arrival with the water takes the next step.
        return;
      }
      default: return;
    }
    Mode(2);
    After(t);
    return;
  }
  if (state != 4) return;
  switch (action_state) {
    case 0:
      // A 57 that comes during the walk is dropped, so the thrower is not called before the
      // contestant has stopped.
      if (moving) return;
      CallThrower();
      t = Play(kWaits[RandBelow(6)]);
      Mode(2);
      action_state = 1;
      break;
    case 1:
      // Keeps waiting until Called changes action_state to 2 on the thrower's 60.
      t = Play(kWaits[RandBelow(6)]);
      Mode(2);
      break;
    case 2: {
      // The second call: the thrower stands at 8 and answers with the throw while the reaction
      // plays.
      CallThrower();
      t = Play(kReacts[RandBelow(6)]);
      Mode(2);
      action_state = 3;
      After(t);
      if (static_cast<unsigned>(game::Rand()) % 10 == 0) {
        const float r = static_cast<float>(game::Rand());
        // One reaction in ten adds a cue near its end: a draw of 0 gives t - 0.5, and 32767 gives
        // t + 0.5.
        Cue(73, 5, 62, r / 32767.0f - 0.5f + t);
      }
      // The timer was set above; going on to the shared one would set it twice.
      return;
    }
    case 3:
      action_state = 4;
      t = Play("WTS_WAIT_TO_DANCE_WET");
      Mode(2);
      break;
    case 4: {
      static const char* const kDances[3] = {"WTS_DANCE1_WET", "WTS_DANCE2_WET", "WTS_DANCE3_WET"};
      t = Play(kDances[RandBelow(3)]);
      Mode(2);
      action_state = 5;
      break;
    }
    case 5:
      action_state = 6;
      t = Play("WTS_WAIT_TO_WALK_WET");
      Mode(2);
      break;
    // action_state stays 6 for the wet walk chosen on entering state 0.
    case 6: HandOnTurn(); return;
    default: return;
  }
  After(t);
}

// A 60: the contestant's walk animation and the water's coming, or the
// thrower called by a contestant.
void WetTShirt::Called(const messages::Message& m) {
  if (state == 4) {
    if (action_state == 0 || action_state == 5) {
      Play(action_state == 0 ? "WTS_WALK_DRY" : "WTS_WALK_WET");
      Mode(0);
    } else if (action_state == 1) {
      // The timer is left alone, so the current wait plays out and the next 57 brings the
      // reaction.
      action_state = 2;
    }
    return;
  }
  if (action_state == 5) {
    PlaceView stage;
    if (!Stage(stage)) return;
    // Kept until the thrower is in place with the water, when Arrived posts its 60 to this id.
    contestant = m.sender;
    action_state = 6;
    Play("WTSC_WALK_NB");
    Mode(0);
    float bucket[3] = {};
    if (stage.direction == 0 || stage.direction == 3) {
      // A stage at (1000, 1000) puts the bucket at (1078, 646) for direction 0 and (1064, 766) for
      // 3. The other directions hand direction 0's pair to OffsetPoint.
      bucket[0] = stage.position[0] + (stage.direction == 0 ? 78.0f : 64.0f);
      bucket[1] = stage.position[1] + (stage.direction == 0 ? -354.0f : -234.0f);
    } else if (!OffsetPoint(78.0f, -354.0f, bucket)) {
      return;
    }
    WalkTo(bucket);
  } else if (action_state == 8) {
    action_state = 9;
    const float t = Play("WTSC_THROW");
    Cue(60, 2, 62, t);
    Mode(2);
    After(t);
  }
}

bool WetTShirt::ReceiveMessage(messages::Message* m) {
  g_wet_receive.Count();
  switch (m->type) {
    case 59: finished = true; return true;
    case 22: Arrived(); return true;
    case 57: Step(); return true;
    case 60: Called(*m); return true;
    default: return ReceiveOther(m);
  }
}

}  // namespace vux::object
