// The solo shows: the aerobics instructor, the cabaret dancer and the
// singer with her microphone stand.
#include "base/call_counter.h"
#include "game/rand.h"
#include "performers_internal.h"

namespace vux::object {
namespace {

using namespace show_detail;

// Runs three one-performer acts as small message-driven machines. A 22 starts the act or closes
// it, a 57 takes the next step, and a 59 merely raises finished, which is looked at when the act
// reaches a suitable step. state holds the coarse phase and action_state the place within the act,
// so each step sets action_state for the message that follows it. Aerobic and Singer close in
// state 6, while Cabaret does its whole round of walking on, dancing and walking off within state
// 1.
test::CallCounter g_aerobic_construct("objects.aerobic-construct");
test::CallCounter g_aerobic_receive("objects.aerobic-receive-message");
test::CallCounter g_cabaret_construct("objects.cabaret-construct");
test::CallCounter g_cabaret_receive("objects.cabaret-receive-message");
test::CallCounter g_cabaret_set_value("objects.cabaret-set-value");
test::CallCounter g_singer_construct("objects.singer-construct");
test::CallCounter g_singer_receive("objects.singer-receive-message");
test::CallCounter g_singer_draw("objects.singer-draw");

// The facing towards the audience of a stage direction d.
int Front(int d) { return Mod(11 - 2 * d, 8); }
// One eighth turn further than Front: d from 0 to 3 gives 4, 2, 0 and 6, where Front gives 3, 1, 7
// and 5.
int CabaretArrival(int d) { return Mod(12 - 2 * d, 8); }

// Leaving a solo show is allowed only from states 0 and 1.
bool SoloExit(const Base& b) { return b.state <= 1; }

}  // namespace

// ---- aerobics instructor ----

Aerobic::Aerobic(const char* name) : Performer(name, "aerobics instructor") { g_aerobic_construct.Count(); }

bool Aerobic::HasState(unsigned s) { return s == 0 || s == 1 || s == 6; }
bool Aerobic::OnExitState() { return SoloExit(*this); }

void Aerobic::SetVariant(int variant) {
  performer_type = static_cast<std::uint32_t>(variant);
  NewLook(variant == 0 ? "Gail" : "Shaz");
  DrawPalette(6);
}

void Aerobic::AttachToBuilding(int building) {
  Performer::AttachToBuilding(building);
  OffsetPoint(6.0f, -286.0f, action_point);
}

bool Aerobic::OnEnterState(unsigned s) {
  EnterSoloWalk(s, "d_walk_normal");
  return true;
}

bool Aerobic::ReceiveMessage(messages::Message* m) {
  g_aerobic_receive.Count();
  switch (m->type) {
    case 59:
      finished = true;
      return true;
    case 22:
      if (state == 0) {
        int d = 0;
        // Without a stage direction the message still counts as handled, but no timer is started
        // here, so the routines do not begin.
        if (!StageDir(d)) return true;
        Mode(2);
        const float t = Play("stand_to_aerobic");
        // The 57 branch reads this once finished is set: 0 means the closing animation has yet to
        // be played.
        action_state = 0;
        Face(Front(d));
        After(t);
      } else if (state == 6) {
        Leave(true);
      }
      return true;
    case 57:
      // A 59 does not cut a routine short. If it comes during Aerobic2, the next 57 plays
      // Aerobic_To_Stand and sets action_state to 1, and the 57 after that enters state 6.
      if (!finished) {
        static const char* const kMoves[3] = {"Aerobic1", "Aerobic2", "Aerobic3"};
        // The cast comes before the remainder, so k stays within 0 to 2 even for a negative draw.
        // The cue below carries the same k; the closing animation's cue carries 4.
        const int k = static_cast<int>(static_cast<unsigned>(game::Rand()) % 3);
        Mode(1);
        After(Play(kMoves[k]));
        Cue(60, k, 64, 0.0f);
      } else if (action_state == 0) {
        Mode(1);
        const float t = Play("Aerobic_To_Stand");
        action_state = 1;
        After(t);
        Cue(60, 4, 64, 0.0f);
      } else {
        ChangeState(6);
      }
      return true;
    default:
      return ReceiveOther(m);
  }
}

// ---- cabaret dancer ----

Cabaret::Cabaret(const char* name) : Performer(name, "cabaret dancer") {
  g_cabaret_construct.Count();
  max_force = 20.0f;
  max_velocity = 60.0f;
}

bool Cabaret::HasState(unsigned s) { return s <= 1; }
bool Cabaret::OnExitState() { return SoloExit(*this); }

void Cabaret::SetValue(int value_id, long operand, int tag, int payload) {
  g_cabaret_set_value.Count();
  Mover::SetValue(value_id, operand, tag, payload);
}

void Cabaret::SetVariant(int variant) {
  static const char* const kLooks[4] = {"GAIL", "SHAZ", "FAT_BLOKE", "FIT_BLOKE"};
  performer_type = static_cast<std::uint32_t>(variant);
  // An unknown variant leaves the dancer without a look, so code that uses look has to test it, as
  // Step does.
  if (variant < 0 || variant > 3) {
    look.reset();
    return;
  }
  NewLook(kLooks[variant]);
  if (variant <= 1) {
    DrawPalette(4);
  } else {
    DrawPaletteOfCount();
  }
}

// Gives the dancing place with z at 0, or false when it can't be found. Directions 0 and 3 have
// offsets of their own from the stage: a stage at (1000, 1000) gives (979, 678) for 0 and (1033,
// 692) for 3.
bool Cabaret::StageSpot(int d, float out[3]) {
  PlaceView stage;
  if (d == 0 || d == 3) {
    if (!Stage(stage)) return false;
    out[0] = stage.position[0] + (d == 3 ? 33.0f : -21.0f);
    out[1] = stage.position[1] + (d == 3 ? -308.0f : -322.0f);
    out[2] = 0.0f;
    return true;
  }
  return OffsetPoint(-25.0f, -282.0f, out);
}

// The counterpart of StageSpot for the walk off; the same stage gives (1005, 636) for direction 0
// and (1102, 714) for 3.
bool Cabaret::ExitSpot(int d, float out[3]) {
  PlaceView stage;
  if (d == 0 || d == 3) {
    if (!Stage(stage)) return false;
    out[0] = stage.position[0] + (d == 3 ? 102.0f : 5.0f);
    out[1] = stage.position[1] + (d == 3 ? -286.0f : -364.0f);
    out[2] = 0.0f;
    return true;
  }
  return OffsetPoint(5.0f, -364.0f, out);
}

bool Cabaret::OnEnterState(unsigned s) {
  if (s == 0) return true;
  if (s != 1) return false;
  Mode(0);
  Play("D_CABARET_WALK_CYCLE");
  // Marks the walk on, so that the next 22 is taken as the arrival at the dancing place. AtExit
  // relies on this when it enters state 1 again for the next dancer.
  action_state = 0;
  float spawn[3], spot[3];
  int d = 0;
  if (!SpawnPoint(spawn) || !StageDir(d)) return true;
  Teleport(spawn[0], spawn[1], 0.0f);
  if (!StageSpot(d, spot)) return true;
  if (d == 1 || d == 2) Hide();
  Face(d == 3 || d == 1 ? 6 : 4);
  WalkTo(spot, 10);
  return true;
}

// Takes one step for action_state 0 to 2: dance, get ready to walk, walk off. The spot is found
// first, so a failure leaves action_state unchanged and starts no animation or timer.
void Cabaret::Step(int d) {
  float spot[3];
  if (action_state == 0 || action_state == 1) {
    if (!StageSpot(d, spot)) return;
  } else if (!ExitSpot(d, spot)) {
    return;
  }
  if (action_state == 0) {
    // Directions 1 and 2 turn the look back by one eighth: adding 7 modulo 8 takes a facing of 2
    // to 1, and 0 to 7. A missing look gives 0.
    Face(d == 0 ? 4 : d == 3 ? 6 : (look ? Mod(look->Dir() + 7, 8) : 0));
    Mode(2);
    const float t = Play("D_CABARET");
    Teleport(spot[0], spot[1], 0.0f);
    action_state = 1;
    After(t);
  } else if (action_state == 1) {
    Face(d == 0 || d == 2 ? 4 : 6);
    Mode(2);
    const float t = Play("D_CABARET_TO_WALK");
    Teleport(spot[0], spot[1], 0.0f);
    action_state = 2;
    After(t);
  } else {
    Play("D_CABARET_WALK_CYCLE");
    Face(d == 0 ? 1 : 3);
    Mode(0);
    action_state = 3;
    // No timer here: the round goes on with the 22 that finds action_state at 3.
    WalkTo(spot, 10);
  }
}

// At the exit spot: a new dancer walks on, or the show ends.
void Cabaret::AtExit() {
  if (finished) {
    Leave(true);
    return;
  }
  look.reset();
  // Later dancers are drawn from variants 0 and 1, which is why DrawPalette(4) below matches the
  // first branch of SetVariant.
  performer_type = static_cast<std::uint32_t>(game::Rand()) % 2;
  NewLook(performer_type == 0 ? "GAIL" : "SHAZ");
  DrawPalette(4);
  ChangeState(1);
}

bool Cabaret::ReceiveMessage(messages::Message* m) {
  g_cabaret_receive.Count();
  switch (m->type) {
    case 59:
      finished = true;
      return true;
    case 22:
      // action_state tells the two arrivals apart: 0 is the dancing place and 3 the exit spot. A
      // 22 during the steps between them is swallowed.
      if (action_state == 0) {
        int d = 0;
        if (!StageDir(d)) return true;
        Mode(1);
        const float t = Play("D_CABARET_TO_WALK");
        Face(CabaretArrival(d));
        After(t);
      } else if (action_state == 3) {
        AtExit();
      }
      return true;
    case 57:
      if (action_state >= 0 && action_state <= 2) {
        int d = 0;
        if (StageDir(d)) Step(d);
      }
      return true;
    default:
      return ReceiveOther(m);
  }
}

// ---- singer ----

Singer::Singer(const char* name) : Performer(name, "singer") {
  g_singer_construct.Count();
  NewLook("Stage_Events");
  attached.reset(CreateSprite("Stage_Mic"));
  if (attached) attached->SetAnimByName("SINGMIC_STILL", GameTime(), position);
}

Singer::~Singer() = default;

bool Singer::HasState(unsigned s) { return s == 0 || s == 1 || s == 6; }
bool Singer::OnExitState() { return SoloExit(*this); }

void Singer::SetVariant(int variant) {
  performer_type = static_cast<std::uint32_t>(variant);
  DrawPalette(6);
}

void Singer::AttachToBuilding(int building) {
  Performer::AttachToBuilding(building);
  int d = 0;
  if (!OffsetPoint(6.0f, -286.0f, action_point) || !StageDir(d)) return;
  if (attached) FaceClipped(*attached, Front(d));
}

void Singer::Draw() {
  g_singer_draw.Count();
  // The stand is drawn at action_point rather than at the singer's position, so it keeps its place
  // while she walks.
  if (attached) attached->DrawInWorld(action_point, GameTime());
  Performer::Draw();
}

bool Singer::OnEnterState(unsigned s) {
  EnterSoloWalk(s, "SING_WALK");
  return true;
}

// One step of the song: the singer's and the stand's animation, the next
// step, and the timer by the singer's animation only.
void Singer::Sing() {
  struct Line {
    const char* singer;
    const char* stand;
    int next;
  };
  Line line{};
  switch (action_state) {
    case 0:
      // finished is tested at this step alone, so a crouch, lift or knee sequence plays to its end
      // before the bow.
      line = finished ? Line{"SING_NORM_BOW", "SINGMIC_STILL", 8} : Line{"SING_NORM", "SINGMIC_STILL", 1};
      break;
    case 1: {
      static const Line kMoves[4] = {{"SING_NORM", "SINGMIC_STILL", 1},
                                     {"SING_NORM_CROUCH", "SINGMIC_NORM_CROUCH", 2},
                                     {"SING_NORM_LIFT", "SINGMIC_STILL", 4},
                                     {"SING_NORM_KNEE", "SINGMIC_STILL", 6}};
      // A draw of 6 picks entry 2, the lift: steps 4 and 5 follow, then 0. Entry 0 comes back to
      // this choice, so a pending bow can wait through several SING_NORM rounds.
      line = kMoves[static_cast<unsigned>(game::Rand()) % 4];
      break;
    }
    case 2: line = {"SING_CROUCH", "SINGMIC_CROUCH", 3}; break;
    case 3: line = {"SING_CROUCH_NORM", "SINGMIC_CROUCH_NORM", 0}; break;
    case 4: line = {"SING_LIFT", "SINGMIC_LIFT", 5}; break;
    case 5: line = {"SING_LIFT_NORM", "SINGMIC_LIFT_NORM", 0}; break;
    case 6:
      line = (game::Rand() & 1) != 0 ? Line{"SING_KNEE_LEAN", "SINGMIC_KNEE_LEAN", 7}
                                     : Line{"SING_KNEE_POINT", "SINGMIC_KNEE_POINT", 7};
      break;
    case 7: line = {"SING_KNEE_NORM", "SINGMIC_KNEE_NORM", 0}; break;
    case 8:
      action_state = 0;
      ChangeState(6);
      return;
    default: return;
  }
  const float t = Play(line.singer);
  if (attached) attached->SetAnimByName(line.stand, GameTime(), position);
  action_state = line.next;
  After(t);
}

bool Singer::ReceiveMessage(messages::Message* m) {
  g_singer_receive.Count();
  switch (m->type) {
    case 59:
      finished = true;
      return true;
    case 22:
      if (state == 0) {
        int d = 0;
        if (!StageDir(d)) return true;
        const float t = Play("SING_WAVE");
        if (attached) attached->SetAnimType(2);
        Mode(2);
        // The song has to start from step 0, since Sing goes by action_state and doesn't look at
        // state.
        action_state = 0;
        Face(Front(d));
        After(t);
      } else if (state == 6) {
        Leave(true);
      }
      return true;
    case 57:
      Sing();
      return true;
    default:
      return ReceiveOther(m);
  }
}

}  // namespace vux::object
