/*
 * Runs a table with its chairs, seated guests and optional waiter as a state machine driven by
 * messages. SeatGuest gives a guest a chair; the guest's messages then move it along the chair's
 * walk points, seat it and later lead it back until the chair is free. The waiter has a walk of
 * its own and serves one chair at a time, and both walks share the chair's waiting_for_waiter
 * flag. Positions come from the table's definition and are turned with its rotation. Saved tables
 * are checked against the same definition before they are restored.
 */
#include "objects/table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "../things/things_internal.h"
#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "scripting/script_text.h"
#include "world/placement.h"

namespace vux::object {
namespace {

using namespace things;

test::CallCounter g_construct("objects.table-construct");
test::CallCounter g_destroy("objects.table-destroy");
test::CallCounter g_receive("objects.table-receive-message");
test::CallCounter g_update("objects.table-update");
test::CallCounter g_seat("objects.table-seat-guest");
test::CallCounter g_draw("objects.table-draw.calls");

// Default for the last argument of PlayOn and SendTo. Calls that address the waiter pass 0 in its
// place.
constexpr std::int32_t kAboutGuest = 46;

// Returns the first definition whose key matches without regard to case, or null when none does or
// no world parameters are available. The pointer leads into those parameters, so they must outlive
// the tables that keep it.
const tables::TableDef* LookUpDef(const char* key) {
  const tables::WorldParams* p = Services().world_params ? Services().world_params() : nullptr;
  if (p != nullptr)
    for (const tables::TableDef& d : p->tables)
      if (ascii::EqualsNoCase(d.key, key)) return &d;
  return nullptr;
}

// For callers that cannot go on without a definition; HasTableDef uses LookUpDef to ask without
// the fatal error.
const tables::TableDef* FindDef(const char* key) {
  if (const tables::TableDef* d = LookUpDef(key)) return d;
  game::FatalError("Unrecognized table type \"%s\" in the gameplay data", key);
}

std::int32_t Id(const Base& o) { return static_cast<std::int32_t>(o.id); }

std::int32_t Handle(const std::string& name) {
  return static_cast<std::int32_t>(script::text::ScriptStringHandle(name.c_str()));
}

void PlayOn(const Furniture& t, std::int32_t person, const std::string& anim, std::int32_t flags = 0,
            std::int32_t extra = kAboutGuest) {
  Post(Msg(Id(t), person, 60, Handle(anim), flags, extra));
}

// The y coordinate goes in ahead of x, and both lose their fraction: the point (12.7, 30.2) is
// posted as 30, 12.
void SendTo(const Furniture& t, std::int32_t person, const float p[2], std::int32_t extra = kAboutGuest) {
  Post(Msg(Id(t), person, 10, static_cast<std::int32_t>(p[1]), static_cast<std::int32_t>(p[0]), extra));
}

// There are eight directions, so a quarter turn of the table takes off two. Direction 1 at
// rotation 1 gives 7. The second + 8 and % 8 keep the result in 0 to 7 even if the first remainder
// is negative.
std::int32_t ChairDirection(const Furniture& t, const Chair& c) { return ((c.dir + 8 - 2 * t.rotation) % 8 + 8) % 8; }

void TurnToChair(const Furniture& t, const Chair& c, std::int32_t person) {
  if (Base* p = ObjectById(person)) TurnPerson(*p, ChairDirection(t, c));
}

// Does nothing for a table without chair sprites, so callers need not check whether it has them.
void PlayChair(Furniture& t, std::size_t i, const char* anim, std::int32_t type) {
  if (i < t.chair_sprites.size() && t.chair_sprites[i]) Select(t.chair_sprites[i].get(), anim, GameTime(), type);
}

void SetPlate(Furniture& t, std::size_t i, bool on) {
  if (i < t.plate_draw.size()) t.plate_draw[i] = on ? 1 : 0;
}

bool IsFishboat(const Furniture& t) { return t.def != nullptr && ascii::EqualsNoCase(t.def->key, "fishboat1"); }

// The chair whose occupier is the guest; -1 when it sits at none.
std::int32_t ChairOf(const Furniture& t, std::int32_t guest) {
  // Free chairs hold -1 as occupier, so without the second test a guest id of -1 would match the
  // first free chair.
  for (std::size_t i = 0; i < t.chairs.size(); ++i)
    if (t.chairs[i].occupier == guest && guest != -1) return static_cast<std::int32_t>(i);
  return -1;
}

// Puts the guest on the chair and starts the meal. t.def must be set and i must be a chair of the
// table.
void SitDown(Furniture& t, std::size_t i, Base& g) {
  Chair& c = t.chairs[i];
  // A chair that no waiter can reach gets its message 56 from here, after a delay of 30. With a
  // waiter it is Served that posts it, once the food has arrived.
  if (!t.HasWaiterFor(i)) PostDelayed(Msg(Id(t), Id(g), 56, 0, 0, kAboutGuest), 30.0f);
  if (i < t.def->chair_positions.size()) {
    float p[2];
    t.Transform(t.def->chair_positions[i].x, t.def->chair_positions[i].y, p);
    TeleportTo(g, p[0], p[1], g.position[2]);
  }
  TurnToChair(t, c, Id(g));
  PlayOn(t, Id(g), t.def->sit_down_anim);
  c.seated = true;
  // Set for chairs without a waiter too, which is why GuestAction also asks HasWaiterFor before it
  // calls one.
  c.waiting_for_waiter = true;
  PlayChair(t, i, "chair_stand_sit", 2);
}

// Ends a guest's visit: once occupier is -1, ChairOf no longer finds the guest and its later
// messages are ignored. The owner gets message 50 only for tables that are not serve tables.
void FreeChair(Furniture& t, std::size_t i, Base& g) {
  Chair& c = t.chairs[i];
  c.occupier = -1;
  c.seated = false;
  c.waiting_for_waiter = false;
  g.visible = 1;
  ++t.guests_removed;
  if (!t.serve_table) Post(Msg(Id(t), t.owner, 50, 0));
  SetActionState(g, 0);
  Post(Msg(Id(t), Id(g), 3, 28));
  c.position = 0;
}

// Moves the guest one step each time it arrives. A position from 1 to w is the next walk point and
// w + 1 is the chair. Action state 0 means coming in, another value means leaving. With w = 3 a
// guest is sent to points 1, 2 and 3, and sits down at position 4. Without walk points position 1
// is already the chair.
void GuestStep(Furniture& t, std::size_t i, Base& g) {
  Chair& c = t.chairs[i];
  const std::int32_t w = t.WalkPointCount(i);
  const std::int32_t action = ActionState(g);
  float p[2] = {};
  if (c.position == w + 1) {
    if (action != 0) {
      if (!t.serve_table) {
        SetPlate(t, i, false);
        PlayOn(t, Id(g), t.def->get_up_anim);
      }
    } else if (t.serve_table) {
      Post(Msg(Id(t), t.owner, 78, Id(g)));
    } else {
      SitDown(t, i, g);
    }
  } else if (c.position < w + 1 && action != 0) {
    // On the way out the target is the point before the current position: from 3 the guest goes to
    // point 2, from 2 to point 1, and at 1 the chair is freed.
    if (c.position > 1) {
      if (t.WalkPoint(i, c.position - 1, p)) SendTo(t, Id(g), p);
      --c.position;
    } else {
      FreeChair(t, i, g);
    }
  } else {
    if (t.WalkPoint(i, c.position, p)) SendTo(t, Id(g), p);
    // Advances even if no point was found and nothing was sent; the next step then goes on from
    // the following position.
    ++c.position;
  }
}

void CallWaiter(Furniture& t, std::size_t i, Base& g) {
  const Chair& c = t.chairs[i];
  TurnToChair(t, c, Id(g));
  // The waiter takes one call at a time. A guest turned away here keeps its waiting flag, so
  // WaiterStep can find it once the current chair is done.
  if (t.waiter_serving != -1 || !t.waiter_ready) {
    PlayOn(t, Id(g), t.def->waiter_wait_anim);
    return;
  }
  t.waiter_serving = static_cast<std::int32_t>(i);
  // Counts the points reached so far. WaiterStep adds one on arrival, so it must be 0 while the
  // waiter heads for point 1.
  t.waiter_pos = 0;
  PlayOn(t, Id(g), t.def->waiter_call_anim);
  float p[2] = {};
  if (Base* waiter = ObjectById(t.waiter)) PersonAnimation(*waiter, t.def->waiter_walk_anim.c_str(), GameTime(), 0);
  if (t.WalkPoint(i, 1, p)) SendTo(t, t.waiter, p, 0);
}

// Chooses what a seated guest does next from its action state: 4 does nothing, 3 sets it walking
// away, 2 makes it get up, and otherwise it calls the waiter or plays a seated animation.
void GuestAction(Furniture& t, std::size_t i, Base& g) {
  Chair& c = t.chairs[i];
  const std::int32_t action = ActionState(g);
  if (action == 4) return;
  if (action == 3) {
    float p[2] = {};
    // At the chair position is w + 1, so this is the last walk point. With w = 3 the guest appears
    // at point 3 and position drops to 3, which is where GuestStep continues outwards.
    if (t.WalkPoint(i, c.position - 1, p)) TeleportTo(g, p[0], p[1], g.position[2]);
    PlayOn(t, Id(g), "WalkAnimation");
    --c.position;
    c.seated = false;
    PlayChair(t, i, "chair", 0);
    // Sent in the guest's name to the table, because ReceiveMessage finds the chair by the sender.
    // It triggers the first GuestStep of the way out.
    messages::Message walk = Msg(Id(g), Id(t), 100, 0, 0, kAboutGuest);
    Post(walk);
    return;
  }
  if (action == 2) {
    // A serve table plays no animation for getting up; the guest moves on to state 3 and waits for
    // the next message 57.
    if (t.serve_table) {
      SetActionState(g, 3);
      return;
    }
    SetPlate(t, i, false);
    TurnToChair(t, c, Id(g));
    PlayOn(t, Id(g), t.def->get_up_anim);
    PlayChair(t, i, "chair_sit_stand", 2);
    return;
  }
  if (t.serve_table) return;
  if (t.HasWaiterFor(i) && c.waiting_for_waiter) {
    CallWaiter(t, i, g);
  } else if (!t.def->sat_down_anims.empty()) {
    TurnToChair(t, c, Id(g));
    const int r = game::Rand();
    // The test for an empty list above keeps the remainder from dividing by zero.
    PlayOn(t, Id(g), t.def->sat_down_anims[static_cast<std::size_t>(r) % t.def->sat_down_anims.size()]);
  }
  PlayChair(t, i, "chair_eat", 0);
}

std::int32_t FirstFreeChair(const Furniture& t) {
  for (std::size_t i = 0; i < t.chairs.size(); ++i)
    if (t.chairs[i].occupier == -1) return static_cast<std::int32_t>(i);
  return -1;
}

bool ServingChairInRange(const Furniture& t) {
  return t.waiter_serving >= 0 && static_cast<std::size_t>(t.waiter_serving) < t.chairs.size();
}

// Sends the waiter to the building's last walk point, the one where TableAttachToBuilding places
// it. It is not ready again until WaiterStep runs with no chair to serve, so calls made on the way
// have to wait.
void SendWaiterHome(Furniture& t) {
  float p[2] = {};
  const auto* b = dynamic_cast<const Building*>(ObjectById(t.owner));
  if (b != nullptr && building_api::GetWalkPoint(b, p, static_cast<int>(b->walk_point_count) - 1)) SendTo(t, t.waiter, p, 0);
  t.waiter_serving = -1;
  t.waiter_ready = false;
}

// Runs at each arrival of the waiter. With w = 3 it goes to walk points 1 and 2 and then to the
// serve point, and at the third arrival it serves. After Served it returns over points 2 and 1,
// and the next arrival looks for another waiting chair.
void WaiterStep(Furniture& t) {
  if (!ServingChairInRange(t)) {
    PlayOn(t, t.waiter, "d_stand_snooty", 1, 0);
    t.waiter_ready = true;
    return;
  }
  const auto c = static_cast<std::size_t>(t.waiter_serving);
  const std::int32_t w = t.WalkPointCount(c);
  float p[2] = {};
  if (t.chairs[c].waiting_for_waiter) {
    const std::int32_t k = ++t.waiter_pos;
    if (k == w) {
      Base* waiter = ObjectById(t.waiter);
      if (waiter != nullptr) {
        TurnToChair(t, t.chairs[c], t.waiter);
        // While serving, the waiter stands at the table's own position and is hidden as a person,
        // and Draw shows its sprite through draw_waiter. Served undoes this.
        TeleportTo(*waiter, t.position[0], t.position[1], t.position[2]);
        waiter->visible = 0;
      }
      t.draw_waiter = true;
      PlayOn(t, t.waiter, t.def->waiter_serve_anim, 0, 0);
      return;
    }
    // The last leg ends at the chair's serve point instead of walk point w.
    const bool target = k + 1 == w ? t.ServePoint(c, p) : t.WalkPoint(c, k + 1, p);
    if (target) SendTo(t, t.waiter, p, 0);
    return;
  }
  // Uses the old value and then lowers it. Served leaves w - 1 here, so 2 sends the waiter to
  // point 2, then 1 to point 1, and 0 means that it is back at the start.
  const std::int32_t k = t.waiter_pos--;
  if (k != 0) {
    if (t.WalkPoint(c, k, p)) SendTo(t, t.waiter, p, 0);
    return;
  }
  // Takes the lowest waiting chair. waiter_pos has just dropped to -1 and must go back to 0 before
  // a new walk begins.
  for (std::size_t i = 0; i < t.chairs.size(); ++i) {
    if (!t.chairs[i].waiting_for_waiter) continue;
    t.waiter_serving = static_cast<std::int32_t>(i);
    t.waiter_pos = 0;
    if (Base* waiter = ObjectById(t.waiter)) PersonAnimation(*waiter, t.def->waiter_walk_anim.c_str(), GameTime(), 0);
    if (t.WalkPoint(i, 1, p)) SendTo(t, t.waiter, p, 0);
    return;
  }
  SendWaiterHome(t);
}

// Ends the serving: clears the flag that makes WaiterStep walk inwards, so that its next step
// leads back out. Without a chair being served the message has no effect.
void Served(Furniture& t) {
  if (!ServingChairInRange(t)) return;
  const auto c = static_cast<std::size_t>(t.waiter_serving);
  Chair& chair = t.chairs[c];
  chair.waiting_for_waiter = false;
  SetPlate(t, c, true);
  t.waiter_pos = t.WalkPointCount(c) - 1;
  // ServePoint leaves p alone when it fails, so the table's position stands in for a missing serve
  // point.
  float p[2] = {t.position[0], t.position[1]};
  t.ServePoint(c, p);
  if (Base* waiter = ObjectById(t.waiter)) {
    TeleportTo(*waiter, p[0], p[1], waiter->position[2]);
    waiter->visible = 1;
    PersonAnimation(*waiter, t.def->waiter_walk_anim.c_str(), GameTime(), 0);
  }
  t.draw_waiter = false;
  SendTo(t, t.waiter, p, 0);
  // The guest may have left in the meantime, in which case nobody is left to tell.
  if (chair.occupier != -1) PostDelayed(Msg(Id(t), chair.occupier, 56, 0, 0, kAboutGuest), 20.0f);
}

std::unique_ptr<ThingSprite> NewChairSprite(const tables::TableDef& d, std::int32_t dir, const char* name,
                                            const char* anim) {
  std::unique_ptr<ThingSprite> s(NewSprite(name));
  if (!s) return s;
  if (anim != nullptr) s->SelectByName(anim, GameTime());
  // Chair directions count in eighths. A sprite whose first animation does not have eight
  // directions gets half of that, so direction 6 becomes 3; a sprite with a named animation keeps
  // the full value.
  const std::int32_t d8 = anim == nullptr && s->FirstAnimationDirectionCount() != 8 ? dir / 2 : dir;
  Turn(s.get(), d8);
  (void)d;
  return s;
}

}  // namespace

// The chairs must exist before the sprites, which are made from them one by one so that the
// indexes agree. Plates are made only if the chairs have sprites and the table has a waiter;
// otherwise both plate lists stay empty, which SetPlate and Draw allow for.
Furniture::Furniture(const char* key) : Prop(key) {
  ++g_construct.calls;
  def = FindDef(key);
  for (std::size_t i = 0; i < def->chair_directions.size(); ++i) chairs.push_back(Chair{def->chair_directions[i]});
  SetWorldPosition(0.0f, 0.0f, 0.0f);
  sprite.reset(NewSprite(def->table_sprite.c_str()));
  if (!ascii::EqualsNoCase(def->chair_sprite, "none")) {
    for (const Chair& c : chairs) {
      chair_sprites.push_back(NewChairSprite(*def, c.dir, def->chair_sprite.c_str(), nullptr));
      if (!def->has_waiter) continue;
      plate_sprites.push_back(NewChairSprite(*def, c.dir, "Waiter", "d_Static_plate"));
      plate_draw.push_back(0);
    }
  }
  serve_table = def->serve_table;
}

Furniture::~Furniture() {
  ++g_destroy.calls;
  // The waiter belongs to the table, so it is hidden and marked for death with it. The comparison
  // with this covers a waiter id that leads back to the table itself.
  if (def != nullptr && def->has_waiter) {
    if (Base* w = ObjectById(waiter); w != nullptr && w != this) {
      w->visible = 0;
      w->waiting_for_death = 1;
    }
  }
}

bool Furniture::HasState(unsigned s) { return s == 0 || s == 1; }

// State 1 is just a pulse: it posts message 80 to the owner and returns to state 0 at once.
bool Furniture::OnEnterState(unsigned s) {
  if (s == 1) {
    Post(Msg(Id(*this), owner, 80));
    ChangeState(*this, 0);
  }
  return true;
}

bool Furniture::Update() {
  ++g_update.calls;
  return Prop::Update();
}

// Message 30 makes its sender the waiter, 22 is a step of the waiter and 83 ends the serving.
// Messages 100 and 57 come from guests and are matched to a chair by sender. Types not listed go
// to Prop.
bool Furniture::ReceiveMessage(messages::Message* m) {
  ++g_receive.calls;
  switch (m->type) {
    case 30: waiter = m->sender; return true;
    case 40: case 42: case 95: return true;
    case 100:
    case 57: {
      const std::int32_t i = ChairOf(*this, m->sender);
      Base* g = i < 0 ? nullptr : ObjectById(m->sender);
      // A sender without a chair here, or whose object is gone, is ignored, but the message still
      // counts as handled.
      if (g == nullptr) return true;
      m->type == 100 ? GuestStep(*this, static_cast<std::size_t>(i), *g) : GuestAction(*this, static_cast<std::size_t>(i), *g);
      return true;
    }
    case 22: WaiterStep(*this); return true;
    case 83: Served(*this); return true;
    default: return Prop::ReceiveMessage(m);
  }
}

// Takes no capacity, so the buffer must hold the whole number, with its sign and terminator. The
// characters are ASCII and can be widened one by one.
void Furniture::GetVariableText(const char* name, char16_t* out) {
  if (name == nullptr || std::strcmp(name, "TABLE_TEST_VAR") != 0)
    game::FatalError("A script read unrecognized furniture variable \"%s\"", name ? name : "");
  const std::string text = std::to_string(table_test_var);
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char16_t>(text[i]);
  out[text.size()] = u'\0';
}

void Furniture::SetVariable(const char* name, const void* value) {
  if (name == nullptr || std::strcmp(name, "TABLE_TEST_VAR") != 0)
    game::FatalError("A script set unrecognized furniture variable \"%s\"", name ? name : "");
  // A null value leaves the variable as it is.
  if (value != nullptr) std::memcpy(&table_test_var, value, sizeof table_test_var);
}

// The first entry of a walk list is its count and the indexes follow. The count is held to what is
// there: {3, 7, 8, 9} gives 3, while {5, 7, 8} gives 2.
std::int32_t Furniture::WalkPointCount(std::size_t chair) const {
  if (def == nullptr || chair >= def->chair_walk_lists.size() || def->chair_walk_lists[chair].empty()) return 0;
  const auto& list = def->chair_walk_lists[chair];
  return std::clamp(list[0], 0, static_cast<std::int32_t>(list.size()) - 1);
}

// Turns an offset by quarter turns and adds the table's position. The offset (10, 0) ends at y -
// 10 for rotation 1 and at y + 10 for rotation 3. A rotation outside 0 to 3 gives (0, 0), not the
// table's position.
void Furniture::Transform(float x, float y, float out[2]) const {
  const float px = position[0], py = position[1];
  switch (rotation) {
    case 0: out[0] = px + x; out[1] = py + y; return;
    case 1: out[0] = px + y; out[1] = py - x; return;
    case 2: out[0] = px - x; out[1] = py - y; return;
    case 3: out[0] = px - y; out[1] = py + x; return;
    default: out[0] = 0.0f; out[1] = 0.0f; return;
  }
}

// k starts at 1 because entry 0 is the count: with {2, 5, 8}, k = 2 gives walk_points[8]. On false
// out is not written.
bool Furniture::WalkPoint(std::size_t chair, std::int32_t k, float out[2]) const {
  if (k < 1 || k > WalkPointCount(chair)) return false;
  const std::int32_t index = def->chair_walk_lists[chair][static_cast<std::size_t>(k)];
  if (index < 0 || static_cast<std::size_t>(index) >= def->walk_points.size()) return false;
  // This table measures from its owner's position with one offset per rotation, so each valid k
  // leads to the same spot.
  if (IsFishboat(*this)) {
    constexpr float kOffsets[4][2] = {{263, -408}, {-148, -522}, {-107, -265}, {-5, -154}};
    const Base* b = ObjectById(owner);
    const float bx = b ? b->position[0] : 0.0f, by = b ? b->position[1] : 0.0f;
    const bool known = rotation >= 0 && rotation <= 3;
    out[0] = bx + (known ? kOffsets[rotation][0] : 0.0f);
    out[1] = by + (known ? kOffsets[rotation][1] : 0.0f);
    return true;
  }
  const tables::FloatPoint& p = def->walk_points[static_cast<std::size_t>(index)];
  Transform(p.x, p.y, out);
  return true;
}

bool Furniture::ServePoint(std::size_t chair, float out[2]) const {
  // The definition's own count limits the points as well as the list's length. On false out is not
  // written, which Served relies on.
  if (def == nullptr || chair >= def->serve_points.size() || static_cast<std::int32_t>(chair) >= def->serve_point_count)
    return false;
  Transform(def->serve_points[chair].x, def->serve_points[chair].y, out);
  return true;
}

// Needs a waiter, at least one walk point and a serve point, because the waiter's walk uses all
// three. The point itself is thrown away.
bool Furniture::HasWaiterFor(std::size_t chair) const {
  float p[2];
  return def != nullptr && def->has_waiter && WalkPointCount(chair) >= 1 && ServePoint(chair, p);
}

void Furniture::Draw() {
  ++g_draw.calls;
  const float now = GameTime();
  const bool table_sprite = def != nullptr && !ascii::EqualsNoCase(def->table_sprite, "none");
  if (table_sprite && sprite) {
    float at[3] = {position[0], position[1], position[2]};
    // The offset is added as it stands and does not turn with the table.
    at[0] += static_cast<float>(def->table_offset.x);
    at[1] += static_cast<float>(def->table_offset.y);
    sprite->DrawInWorld(at, now);
  }
  // A serve table shows neither chairs, plates, guests nor waiter.
  if (serve_table) return;
  if (draw_waiter)
    if (Base* w = ObjectById(waiter); w != nullptr && w->sprite) w->sprite->DrawInWorld(position, now);
  for (std::size_t i = 0; i < chairs.size(); ++i) {
    // Chair and plate sprites are drawn at the table's position, not at the chair's own point.
    if (i < chair_sprites.size() && chair_sprites[i]) chair_sprites[i]->DrawInWorld(position, now);
    if (i < plate_sprites.size() && plate_sprites[i] && i < plate_draw.size() && plate_draw[i])
      plate_sprites[i]->DrawInWorld(position, now);
    // Guests are drawn here only while seated; on their way in or out they are not part of the
    // table.
    if (chairs[i].occupier == -1 || !chairs[i].seated) continue;
    if (Base* g = ObjectById(chairs[i].occupier); g != nullptr && Things().draw_guest_toned)
      Things().draw_guest_toned(*g, g->position);
  }
}

// Checks the saved values before it writes the first one, so a failed restore leaves the table
// unchanged and explains itself in error. t must already be built from the right definition, since
// chairs and plates are compared with it.
bool RestoreFurniture(Furniture& t, const FurnitureSaved& s, std::string& error) {
  const std::string where = std::string("table.") + (t.def ? t.def->key : std::string()) + ": ";
  const std::size_t n = t.chairs.size();
  if (s.chairs.size() != n) {
    error = where + "chairs do not match the table's definition";
    return false;
  }
  if (s.waiter_serving < -1 || s.waiter_serving >= static_cast<std::int32_t>(n)) {
    error = where + "waiter_serving is not a chair of the table";
    return false;
  }
  if (s.plate_draw.size() != t.plate_draw.size()) {
    error = where + "plates do not match the table's definition";
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t w = t.WalkPointCount(i);
    // w + 1 is allowed because it stands for the chair itself: with three walk points, 0 to 4
    // pass.
    if (s.chairs[i].position < 0 || s.chairs[i].position > w + 1) {
      error = where + "a chair's position is past its walk points";
      return false;
    }
  }
  if (s.rotation < 0 || s.rotation > 3) {
    error = where + "rotation outside 0..3";
    return false;
  }
  t.table_test_var = s.table_test_var;
  t.draw_waiter = s.draw_waiter;
  t.plate_draw = s.plate_draw;
  t.waiter_serving = s.waiter_serving;
  t.waiter_pos = s.waiter_pos;
  t.waiter = s.waiter;
  t.waiter_ready = s.waiter_ready;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t dir = t.chairs[i].dir;
    t.chairs[i] = s.chairs[i];
    // The chair's direction stays the one the table was built with; the saved one is dropped.
    t.chairs[i].dir = dir;
  }
  t.rotation = s.rotation;
  t.owner = s.owner;
  t.serve_table = s.serve_table;
  t.guests_removed = s.guests_removed;
  t.guests_added = s.guests_added;
  return true;
}

// Gives the guest the first free chair, or returns false if there is none. For a serve table, a
// second call with a guest who already has a chair starts its departure instead.
bool SeatGuest(Furniture& t, std::int32_t guest) {
  ++g_seat.calls;
  if (t.chairs.empty()) return false;
  const std::int32_t own = Id(t);
  if (t.serve_table && ChairOf(t, guest) >= 0) {
    // State 2 has to be set before the messages go out, since GuestAction picks the guest's next
    // move by it.
    if (Base* g = ObjectById(guest)) SetActionState(*g, 2);
    Post(Msg(own, guest, 3, 46));
    Post(Msg(own, guest, 57, 0, 0, kAboutGuest));
    Post(Msg(own, guest, 57, 0, 0, kAboutGuest));
    return true;
  }
  const std::int32_t free_chair = FirstFreeChair(t);
  if (free_chair < 0) return false;
  Chair& c = t.chairs[static_cast<std::size_t>(free_chair)];
  ++t.guests_added;
  c.occupier = guest;
  c.seated = false;
  // The first walk point comes next, and together with action state 0 this makes GuestStep lead
  // the guest inwards.
  c.position = 1;
  if (t.serve_table) ClearDelayedFor(guest);
  if (Base* g = ObjectById(guest)) SetActionState(*g, 0);
  Post(Msg(own, guest, 3, 46));
  return true;
}

namespace {
std::unique_ptr<Base> MakeFurniture(const char* key) { return std::make_unique<Furniture>(key); }
}  // namespace

// Lets a caller test a key first, as building a Furniture with an unknown one is fatal.
bool HasTableDef(const char* key) { return LookUpDef(key) != nullptr; }

void RegisterFurnitureFactory() { SetObjectFactory(kFurniture, MakeFurniture); }

namespace {

// Draws every table of the world's other objects, count times; the list is
// read afresh after each draw.
void DriveTableDraws(int count) {
  Manager* manager = game::GetContext().object_manager;
  if (manager == nullptr) return;
  for (int n = 0; n < count; ++n) {
    for (std::size_t i = 0; i < manager->active_others.size(); ++i) {
      Base* o = manager->active_others[i];
      // The type test is what makes the static_cast valid, since the list holds other kinds of
      // objects too.
      if (o != nullptr && o->type == kFurniture) static_cast<Furniture*>(o)->Draw();
    }
  }
}

}  // namespace

// The name must be the same as that of g_draw, the counter that Draw raises.
bool RegisterFurniture() { return test::SetCallDriver("objects.table-draw.calls", DriveTableDraws); }

}  // namespace vux::object

namespace vux::ui {

using object::Furniture;

// Sets the owner and, for a table with a waiter, posts a place command for one. The new person is
// to stand at the building's last walk point, or at (0, 0) if the building is not found. The
// table's id goes along in w3.
void TableAttachToBuilding(Furniture& t, int building) {
  t.owner = building;
  if (t.def == nullptr || !t.def->has_waiter) return;
  world::PlacementPayload payload;
  std::strncpy(payload.key, t.def->waiter_sprite.c_str(), 63);
  float p[2] = {};
  const auto* b = dynamic_cast<const object::Building*>(object::things::ObjectById(building));
  if (b != nullptr) object::building_api::GetWalkPoint(b, p, static_cast<int>(b->walk_point_count) - 1);
  payload.w0 = world::FloatWord(p[0]);
  payload.w1 = world::FloatWord(p[1]);
  payload.w3 = static_cast<std::uint32_t>(t.id);
  messages::Message m = object::things::Msg(-2, -2, 0, 19);
  world::PostPlaceCommand(m, &payload);
}

// Turns the sprites from their present direction, so a second call turns them further. The first
// chair sprite decides for the rest whether there are eight directions or four. For r = 1,
// direction 1 of eight becomes 7 and direction 0 of four becomes 3.
void TableSetOrientation(Furniture& t, int r) {
  t.rotation = r;
  if (r == 0 || t.chair_sprites.empty() || t.chairs.empty() || !t.chair_sprites[0]) return;
  const bool eight = t.chair_sprites[0]->FirstAnimationDirectionCount() == 8;
  auto turn = [&](object::ThingSprite* s) {
    if (s == nullptr) return;
    const std::int32_t d = s->Direction();
    object::things::Turn(s, eight ? ((d + 8 - 2 * r) % 8 + 8) % 8 : ((d - r + 4) % 4 + 4) % 4);
  };
  for (auto& s : t.chair_sprites) turn(s.get());
  // Plates turn with 8-direction chairs only; other plates keep their direction.
  if (eight)
    for (auto& s : t.plate_sprites) turn(s.get());
}

bool TableSeatGuest(Furniture& t, int guest) { return object::SeatGuest(t, guest); }

}  // namespace vux::ui
