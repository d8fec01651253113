// What the six performer classes share: the services, the look and its
// palette, the stage geometry, messages, leaving and handing on the turn.
#include <cmath>
#include <vector>

#include "base/call_counter.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "performers_internal.h"
#include "world/messages.h"

namespace vux::object {
namespace {

using namespace show_detail;

test::CallCounter g_get_value("objects.performer-get-value");
test::CallCounter g_set_value("objects.performer-set-value-no-op");
test::CallCounter g_play("objects.performer-play-animation");

// An entry left empty is handled where it is used: CreateSprite then gives null, while PlaceOf,
// FootprintPoint, AddActor and PostToAudience turn to the real building.
PerformerServices g_services;

// Troupe places by variant (footprint offsets).
constexpr float kPlaces[4][2] = {{-58.0f, -290.0f}, {-30.0f, -320.0f}, {-3.0f, -348.0f}, {-28.0f, -266.0f}};

}  // namespace

void SetPerformerServices(const PerformerServices& services) { g_services = services; }
const PerformerServices& GetPerformerServices() { return g_services; }

namespace show_detail {

float GameTime() { return Services().game_time ? Services().game_time() : 0.0f; }

// Negative ids stop here, before the cast: -1 as an unsigned value would ask the manager for
// object 4294967295. Callers must be ready for null, which also comes back when there is no
// manager.
Base* ObjectById(std::int32_t id) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr || id < 0) return nullptr;
  return object_manager::ObjectById(m, static_cast<unsigned>(id));
}

void Deliver(const messages::Message& message) {
  if (messages::Handler* h = messages::message_facade::Current()) messages::message_facade::Post(*h, message);
}

void DeliverAfter(const messages::Message& message, float delay) {
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::PostDelayed(*h, message, delay < 0.0f ? 0.0f : delay);
}

messages::Message MessageOf(std::int32_t sender, std::int32_t receiver, int type, int flags, int data) {
  return {sender, receiver, type, flags, data};
}

ShowSprite* CreateSprite(const char* key) { return g_services.create_sprite ? g_services.create_sprite(key) : nullptr; }

// The range test comes before the cast because converting a float that does not fit an int is
// undefined in C++. The cast drops the fraction towards zero: 12.9 gives 12 and -12.9 gives -12.
std::int32_t Coordinate(float value) {
  if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f) return 0;
  return static_cast<std::int32_t>(value);
}

// The % operator keeps the sign of a, so a negative remainder is lifted by m: Mod(-1, 8) is -1 + 8
// = 7. m must be positive.
int Mod(int a, int m) {
  const int r = a % m;
  return r < 0 ? r + m : r;
}

void FaceClipped(ShowSprite& sprite, int r) {
  const int count = sprite.AnimationDirections();
  int d = r;
  // The upper clip runs before the lower one: a sprite with no directions makes d -1 here, and the
  // next test brings it back to 0.
  if (count <= d) d = count - 1;
  if (d < 0) d = 0;
  sprite.SetDir(d);
}

}  // namespace show_detail

Performer::Performer(const char* name, const char* kind) : Mover(name), kind_(kind) {}

Performer::~Performer() = default;

bool Performer::Update() {
  if (!Mover::Update()) game::FatalError("Update of %s \"%s\" failed", kind_, name);
  // A stage demolished under the show takes its performers with it.
  PlaceView stage;
  // Called for its side effect: Stage sets waiting_for_death when the owner is no longer a
  // building. The view it fills is not used.
  if (!waiting_for_death) Stage(stage);
  return true;
}

// Plays the animation and returns its length. The sprite mode is 1 for reverse, else 0 for a loop,
// else 2. A next_state other than -1 comes back to this performer as a type 3 message once the
// length has passed; a looping animation has no end to wait for, so it schedules none.
float Performer::PlayAnimation(const char* anim, unsigned reverse, int next_state, unsigned loop, const char*) {
  g_play.Count();
  if (look) look->SetAnimType(reverse != 0 ? 1 : (loop != 0 ? 0 : 2));
  float d = look && anim != nullptr ? look->SetAnimByName(anim, GameTime(), position) : 0.0f;
  // A length of zero or NaN becomes 1, so the state message below has a usable delay and the
  // caller gets a usable length.
  if (d == 0.0f || std::isnan(d)) d = 1.0f;
  if (next_state != -1 && loop == 0) {
    messages::Message m = MessageOf(static_cast<std::int32_t>(id), static_cast<std::int32_t>(id), 3, 0, next_state);
    SendDelayed(m, d);  // the mover's: performers schedule nothing here
  }
  return d;
}

void Performer::GetValue(script::ScriptValue* out, int value_id, long operand) {
  g_get_value.Count();
  Mover::GetValue(out, value_id, operand);
}

// Writing a value changes nothing on a performer; the call is only counted.
void Performer::SetValue(int, long, int, int) { g_set_value.Count(); }

void Performer::Draw() {
  if (look) look->DrawInWorld(position, GameTime());
}

void Performer::AttachToBuilding(int building) {
  // The owner must be set before Stage is asked, since Stage looks up that very id. If it names no
  // building, the performer is marked for death and never joins the stage's actors.
  owner = building;
  PlaceView stage;
  if (!Stage(stage)) return;
  AddActor(owner, static_cast<std::int32_t>(id));
}

// The gate that the stage-dependent methods pass through. It is more than a query: when the owner
// is gone or is not a building, it sets waiting_for_death, so any caller that gets false can
// simply return. On success the direction is masked to 0..3.
bool Performer::Stage(PlaceView& out) {
  if (PlaceOf(owner, out) && out.building) {
    out.direction &= 3;
    return true;
  }
  waiting_for_death = 1;
  return false;
}

// Handles the two walking states of a solo act: 1 walks to a fixed offset on the stage, 6 walks
// back to the spawn point. Other states do nothing here.
void Performer::EnterSoloWalk(unsigned s, const char* walk) {
  if (s == 1) {
    ChangeState(0);
    int d = 0;
    // The state change to 0 has already been made when this returns; the lost stage has marked the
    // performer for death.
    if (!StageDir(d)) return;
    if (d == 1 || d == 2) Hide();
    Play(walk);
    float spot[3];
    if (OffsetPoint(6.0f, -286.0f, spot)) WalkTo(spot);
  } else if (s == 6) {
    Mode(0);
    Play(walk);
    float spawn[3];
    if (SpawnPoint(spawn)) WalkTo(spawn);
  }
}

bool Performer::StageDir(int& d) {
  PlaceView stage;
  if (!Stage(stage)) return false;
  d = stage.direction;
  return true;
}

// Turns a footprint offset of the stage into a world point. FootprintPoint writes only the first
// two coordinates, so the third is set here. Failure marks the performer for death and may leave
// out unfilled.
bool Performer::OffsetPoint(float a, float b, float out[3]) {
  PlaceView stage;
  if (!Stage(stage) || !FootprintPoint(owner, a, b, out)) {
    waiting_for_death = 1;
    return false;
  }
  out[2] = 0.0f;
  return true;
}

bool Performer::TroupePlace(float out[3]) {
  // Only WetTShirt uses the fourth place. Variant 3 stands at offset (-28, -266) there, while in
  // another troupe it falls through to offset (0, 0).
  const std::uint32_t places = dynamic_cast<const WetTShirt*>(this) != nullptr ? 4 : 3;
  if (performer_type < places) return OffsetPoint(kPlaces[performer_type][0], kPlaces[performer_type][1], out);
  return OffsetPoint(0.0f, 0.0f, out);
}

float Performer::Play(const char* animation) {
  // Without a sprite the length is 1, so a caller using it as a delay still waits. A sprite's own
  // length is passed on as it is, even when zero.
  if (!look) return 1.0f;
  return look->SetAnimByName(animation, GameTime(), position);
}

void Performer::Mode(int anim_type) {
  if (look) look->SetAnimType(anim_type);
}

void Performer::Face(int r) {
  if (look) FaceClipped(*look, r);
}

// The new sprite is made before the old one is released. If none can be made, look becomes null,
// which the drawing and playing methods here accept.
void Performer::NewLook(const char* key) { look.reset(CreateSprite(key)); }

void Performer::SetPalette(long value) {
  if (!look) return;
  const int count = look->PaletteCount();
  long p = value;
  // With 8 palettes, 12 becomes 7 and -3 becomes 0. The upper clip goes first so that a count of
  // 0, giving -1, still ends at 0.
  if (p >= count) p = count - 1;
  if (p < 0) p = 0;
  look->SetPalette(static_cast<int>(p));
}

// Picks one of m groups of ten palettes, then one of the entries 2 to 8 in it. With m = 3, r1 = 5
// and r2 = 9 the result is 2 + 2 * 10 + 2 = 24, which SetPalette then clips to the sprite's count.
// m must not be 0.
void Performer::DrawPalette(unsigned m) {
  const auto r1 = static_cast<unsigned>(game::Rand());
  const auto r2 = static_cast<unsigned>(game::Rand());
  SetPalette(static_cast<long>(r2 % 7 + (r1 % m) * 10 + 2));
}

void Performer::DrawPaletteOfCount() {
  // Drawn before the sprite is looked at, so the random sequence advances by one even when there
  // is no look.
  const auto r = static_cast<unsigned>(game::Rand());
  const int count = look ? look->PaletteCount() : 0;
  SetPalette(count > 0 ? static_cast<long>(r % static_cast<unsigned>(count)) : 0);
}

void Performer::PostSelf(int type, int flags, int data) {
  Deliver(MessageOf(static_cast<std::int32_t>(id), static_cast<std::int32_t>(id), type, flags, data));
}

void Performer::PostTo(std::int32_t receiver, int type, int flags, int data) {
  Deliver(MessageOf(static_cast<std::int32_t>(id), receiver, type, flags, data));
}

void Performer::PostAfter(std::int32_t receiver, int type, int flags, int data, float delay) {
  DeliverAfter(MessageOf(static_cast<std::int32_t>(id), receiver, type, flags, data), delay);
}

// The walk order is itself the message type, and the whole parts of x and y travel in flags and
// data. The point's third coordinate is not sent.
void Performer::WalkTo(const float point[3], int order) { PostSelf(order, Coordinate(point[0]), Coordinate(point[1])); }

void Performer::Cue(int type, int data, int extra, float delay) {
  PlaceView stage;
  if (!Stage(stage)) return;
  messages::Message m = MessageOf(static_cast<std::int32_t>(id), 0, type, 0, data);
  m.extra = extra;
  PostToAudience(owner, m, delay);
}

// Only the leader sends message 59 to the owner, and only while the stage still stands; leader or
// not, the performer is marked for death.
void Performer::Leave(bool leader) {
  PlaceView stage;
  if (Stage(stage) && leader) PostTo(owner, 59, 0, 0);
  waiting_for_death = 1;
}

// Passes the act on within the troupe, meaning the performers of the same class and owner. A
// finished show sends state 6 to the whole troupe; otherwise this performer gets state 0 and the
// next variant gets state 4.
void Performer::HandOnTurn() {
  std::vector<Performer*> troupe;
  for (Base* o : object_manager::GetListByClass(game::GetContext().object_manager, type)) {
    auto* p = dynamic_cast<Performer*>(o);
    if (p != nullptr && p->owner == owner) troupe.push_back(p);
  }
  if (finished) {
    for (Performer* p : troupe) PostTo(static_cast<std::int32_t>(p->id), 3, 0, 6);
    return;
  }
  PostSelf(3, 0, 0);
  // The turn goes round variants 0, 1 and 2: after 2 comes (2 + 1) % 3 = 0.
  const std::uint32_t next = (performer_type + 1) % 3;
  for (Performer* p : troupe) {
    if (p->performer_type == next) {
      PostTo(static_cast<std::int32_t>(p->id), 3, 0, 4);
      return;
    }
  }
  PostSelf(3, 0, 0);
}

}  // namespace vux::object
