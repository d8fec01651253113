// Where a guest goes for a purpose its script has decided: first aid, a
// bench, the complaints hut, the wharf, a place to eat, a partner, a
// lodging, a point to surface. Each posts the move; the script and the
// Mover walk it. Every random search here is bounded: after its draws run
// out the guest keeps its own point.
#include <cmath>
#include <cstring>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "world/map.h"
#include "world/path.h"

namespace vux::object {
namespace {

using namespace guest_detail;

// Each method below bumps its own counter as its first statement, so calls that return early are
// counted too. g_wharf_missing differs: it counts just the calls that found no wharf.
test::CallCounter g_ill_point("objects.guest-look-for-ill-point");
test::CallCounter g_bench("objects.guest-look-for-bench");
test::CallCounter g_complaints("objects.guest-huddle-complaints-office");
test::CallCounter g_wharf("objects.guest-huddle-wharf");
test::CallCounter g_wharf_missing("objects.guest-huddle-wharf-missing");
test::CallCounter g_litter("objects.guest-create-litter");
test::CallCounter g_consume("objects.guest-get-consume-point");
test::CallCounter g_totty("objects.guest-look-for-totty");
test::CallCounter g_move_partner("objects.guest-move-action-person");
test::CallCounter g_snog("objects.guest-setup-snog-offset");
test::CallCounter g_face("objects.guest-face-each-other");
test::CallCounter g_lodging("objects.guest-find-some-where-to-stay");
test::CallCounter g_surface("objects.guest-set-surface-point");
test::CallCounter g_entry_clear("objects.guest-is-entry-point-clear");

// Bounds the random point searches. A draw takes two random numbers, so a search that fails uses
// 2000 of them.
constexpr int kDraws = 1000;

// Where the partner stands relative to the guest, in world units as {x, y}, indexed by the guest's
// sprite direction 0 to 7. Direction 2, for example, puts the partner 15 units along positive x.
constexpr int kSnogOffsets[8][2] = {{0, -14}, {11, -12}, {15, 0}, {11, 10}, {0, 16}, {-10, 10}, {-15, 0}, {-10, -10}};

// The partner's offset from the guest while they hold hands. `swapped` decides which of the two
// hand animations the guest must not be playing in that direction.
struct HandOffset {
  int dx, dy;
  bool swapped;
};
// Directions four apart share an offset and differ in `swapped`: 0 and 4 both use {18, 0}. When
// the guest turns right round, the partner stays on the same side in the world and the hands
// change instead.
constexpr HandOffset kHandOffsets[8] = {{18, 0, true},  {12, 10, true}, {0, 18, false},  {12, -12, false},
                                        {18, 0, false}, {12, 10, false}, {0, 18, true}, {12, -12, true}};

// Either context pointer may be null, so the code that calls these two helpers tests the result
// before using it.
Manager* Objects() { return game::GetContext().object_manager; }
map::Grid* Grid() { return game::GetContext().map_grid; }

void PostTo(const Guest& g, std::int32_t receiver, int type, int flags, int data) {
  messages::Message m;
  m.sender = static_cast<std::int32_t>(g.id);
  m.receiver = receiver;
  m.type = type;
  m.flags = flags;
  m.data = data;
  Post(m);
}

// Requests a state for another object through message type 3, with the state as data; the object's
// own field is not written here.
void StateOf(const Guest& g, const Base& o, int state) { PostTo(g, static_cast<std::int32_t>(o.id), 3, 0, state); }

// The guest is both sender and receiver: it tells itself to go to the object whose id travels as
// data. Benches are sent with flags 0, buildings with flags 1.
void GoToObject(Guest& g, std::int32_t id, int flags) { PostTo(g, static_cast<std::int32_t>(g.id), 9, flags, id); }

// Returns the first match in list order, not the nearest, and does not ask whether it is open or
// finished. The result is -1 when there is no manager or no match.
std::int32_t FirstBuildingOf(std::int32_t behavior) {
  Manager* m = Objects();
  if (m == nullptr) return -1;
  for (Base* o : object_manager::GetListByClass(m, kBuilding)) {
    auto* b = o != nullptr ? dynamic_cast<Building*>(o) : nullptr;
    if (b != nullptr && b->def != nullptr && b->def->behavior == behavior) return static_cast<std::int32_t>(b->id);
  }
  return -1;
}

// With neither service installed the test is 0 >= 0, so the bench counts as full and nobody is
// sent to it.
bool BenchFull(const Base& bench) {
  const GuestServices& s = GetGuestServices();
  const std::int32_t items = s.scenery_items ? s.scenery_items(bench) : 0;
  const std::int32_t capacity = s.scenery_capacity ? s.scenery_capacity(bench) : 0;
  return items >= capacity;
}

// Without the service the answer is 0, which NearestBench reads as no seat, so no bench is then
// offered.
std::int32_t FreeSeat(Base& bench) {
  return GetGuestServices().free_seat ? GetGuestServices().free_seat(bench) : 0;
}

bool Vandalised(const Base& o) {
  return GetGuestServices().scenery_vandalised && GetGuestServices().scenery_vandalised(o);
}

// The nearest usable bench within 5 tiles (a later bench at the same
// distance wins); `second_check` asks a bench in state 4 for a seat again,
// otherwise such a bench is skipped.
Base* NearestBench(const Guest& g, bool second_check) {
  Manager* m = Objects();
  if (m == nullptr) return nullptr;
  const GuestTile t = TileOfPoint(g.position);
  Base* best = nullptr;
  // The starting value is also the range limit, measured in tiles.
  double best_distance = 5.0;
  for (Base* bench : object_manager::FindObjectsByName(m, "BENCH")) {
    if (bench->type != kScenery || Vandalised(*bench) || FreeSeat(*bench) == 0) continue;
    if (bench->state == 4 && (!second_check || FreeSeat(*bench) == 0)) continue;
    const GuestTile u = TileOfPoint(bench->position);
    const double dx = u.x - t.x, dy = u.y - t.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    // The equality lets in a bench at exactly 5 tiles, for example 3 columns and 4 rows away, and
    // lets a later bench replace an equal one.
    if (d <= best_distance) {
      best_distance = d;
      best = bench;
    }
  }
  return best;
}

// The upper bounds are exclusive: x = 4096 or y = 8192 is already outside.
bool InWorld(float x, float y) { return x >= 0.0f && x < 4096.0f && y >= 0.0f && y < 8192.0f; }

// Without a grid the flags are 0, which can never satisfy Huddle's required mask, so Huddle then
// ends at the serve position.
std::uint32_t CellFlagsAt(float x, float y) {
  map::Grid* grid = Grid();
  return grid != nullptr && !grid->cells.empty() ? grid->GetCellAtWorldPoint(x, y).flags : 0u;
}

// Sends the guest to a random point around a building's serve position. One bit of `required` is
// enough, while a single bit of `forbidden` rejects the cell. If no draw fits, the target is the
// serve position itself.
void Huddle(Guest& g, std::int32_t building, float spread, float offset, std::uint32_t required,
            std::uint32_t forbidden) {
  float serve[3] = {};
  building_api::GetServePosition(BuildingById(building), serve);
  float point[2] = {serve[0], serve[1]};
  for (int i = 0; i < kDraws; ++i) {
    // The callers pass an offset of half the spread, which centres the square on the serve
    // position: with 100 and 50, a random value of 0 gives -50 and 32767 gives +50.
    const double dx = spread * static_cast<double>(game::Rand()) / 32767.0 - offset;
    const double dy = spread * static_cast<double>(game::Rand()) / 32767.0 - offset;
    const float x = static_cast<float>(serve[0] + dx), y = static_cast<float>(serve[1] + dy);
    const std::uint32_t f = CellFlagsAt(x, y);
    if ((f & required) != 0 && (f & forbidden) == 0 && InWorld(x, y)) {
      point[0] = x;
      point[1] = y;
      break;
    }
  }
  // The target also goes into walk point slot 0, the slot GuestIsEntryPointClear reads, and the
  // walk restarts from that slot.
  g.walk_points_xyz[0][0] = point[0];
  g.walk_points_xyz[0][1] = point[1];
  g.walk_point = 0;
  PostMoveToSelf(g, 8, point[0], point[1]);
}

// The animation being played decides what is dropped, and null means nothing is. Only the drink
// case draws a random number, to choose between two kinds of can.
const char* LitterKind(const char* animation) {
  if (ascii::EqualsNoCase(animation, "D_STAND_DROPBURGER") || ascii::EqualsNoCase(animation, "D_WALK_BURGER"))
    return "Litterburger";
  if (ascii::EqualsNoCase(animation, "D_STAND_DROPICE")) return "Littericesplat";
  if (ascii::EqualsNoCase(animation, "D_STAND_DROPDRINK") || ascii::EqualsNoCase(animation, "D_WALK_DRINK"))
    return game::Rand() % 2 != 0 ? "Littercancrush" : "Littercanstand";
  if (ascii::EqualsNoCase(animation, "D_STAND_VOMIT")) return "LitterPuke";
  return nullptr;
}

Guest* GuestOf(Base* o) { return o != nullptr && o->type == kGuest ? dynamic_cast<Guest*>(o) : nullptr; }

// The list can hold objects of other types, so callers pass entries through GuestOf and rule out
// the guest itself.
std::vector<Base*> PeopleNear(const Guest& g, int radius) {
  Manager* m = Objects();
  if (m == nullptr) return {};
  const GuestTile t = TileOfPoint(g.position);
  return object_manager::GetObjectsNearTile(m, t.x, t.y, radius);
}

// A random standing point within 250 units of `base`, inside the map.
bool ConsumeDraw(const float base[3], float out[3]) {
  for (int i = 0; i < kDraws; ++i) {
    // The remainder runs from 0 to 499, so the offset runs from -250 to 249.
    const float x = base[0] + static_cast<float>(game::Rand() % 500 - 250);
    const float y = base[1] + static_cast<float>(game::Rand() % 500 - 250);
    if (StandingPoint(x, y) && InWorld(x, y)) {
      out[0] = x;
      out[1] = y;
      out[2] = base[2];
      return true;
    }
  }
  return false;
}

}  // namespace

// Picks one first aid building at random and tries only that one. If it is closed, or there is
// none, the guest returns to its lodging, or leaves early in state 41 when it has none.
void Guest::LookForIllPoint() {
  g_ill_point.Count();
  std::vector<Building*> aid;
  if (Manager* m = Objects())
    for (Base* o : object_manager::FindObjectsByName(m, "FIRSTAID"))
      if (Building* b = BuildingById(static_cast<std::int32_t>(o->id))) aid.push_back(b);
  if (!aid.empty()) {
    // The cast to unsigned keeps the index from going negative, and the test for an empty list
    // above prevents a remainder by zero.
    Building* b = aid[static_cast<unsigned>(game::Rand()) % aid.size()];
    if (building_api::IsOpen(b)) {
      GoToObject(*this, static_cast<std::int32_t>(b->id), 1);
      return;
    }
  }
  if (staying_at == -1) {
    leaving_early = 1;
    GuestStateChange(*this, 41);
  } else {
    GoToObject(*this, staying_at, 1);
  }
}

// A guest sits down this way only while has_sat_down is clear. The flag is set at the very end, so
// a search that finds no bench, or a full one, can be repeated later.
void Guest::LookForBench() {
  g_bench.Count();
  if (has_sat_down) return;
  Base* bench = NearestBench(*this, true);
  if (bench == nullptr || BenchFull(*bench)) return;
  StateOf(*this, *bench, 4);
  // The guest's destination_object is kept in activity_person before the guest is sent off.
  // fight_person holds the bench's id here, not a person's.
  activity_person = destination_object;
  fight_person = static_cast<std::int32_t>(bench->id);
  GuestStateChange(*this, 53);
  GoToObject(*this, static_cast<std::int32_t>(bench->id), 0);
  has_sat_down = 1;
}

// Huddles within 50 units of the first building of behavior 14. Its absence is fatal, unlike in
// QueueAtWharf, so a hut must exist before this is called.
void Guest::QueueAtComplaints() {
  g_complaints.Count();
  const std::int32_t hut = FirstBuildingOf(14);
  if (hut == -1) fatal::UnhandledInput("objects.guest-huddle-complaints-office", "no complaints hut");
  Huddle(*this, hut, 100.0f, 50.0f, 0x10000080u, 0x8010u);
}

void Guest::QueueAtWharf() {
  g_wharf.Count();
  // A building of behavior 12 is preferred, and 13 is looked up only when there is none.
  std::int32_t wharf = FirstBuildingOf(12);
  if (wharf == -1) wharf = FirstBuildingOf(13);
  // The player may have demolished every stop: the guest waits where it
  // stands until one is built again and it is sent on.
  if (wharf == -1) {
    g_wharf_missing.Count();
    return;
  }
  // The square reaches 100 units each way. Compared with the complaints queue, cells with bit 0x2
  // also qualify and bit 0x10 no longer rules a cell out.
  Huddle(*this, wharf, 200.0f, 100.0f, 0x10000082u, 0x8000u);
}

// Drops the litter that matches the current animation and records the offence. Nothing is recorded
// when the animation drops nothing or the services do not allow litter; a missing litter_allowed
// service counts as a refusal.
void Guest::CreateLitter() {
  g_litter.Count();
  const char* kind = LitterKind(current_animation);
  if (kind == nullptr) return;
  const GuestServices& s = GetGuestServices();
  if (!s.litter_allowed || !s.litter_allowed()) return;
  const GuestTile t = TileOfPoint(position);
  // Drawn before the service is tested, so the random sequence advances equally whether or not
  // place_litter is installed.
  const int direction = game::Rand() % 8;
  if (s.place_litter) s.place_litter(kind, t.x, t.y, direction);
  just_littered = 1;
  time_littered = GameTime();
  offence_state = 1;
  time_of_offence = GameTime();
}

// In state 45 the guest tries to join another consumer; in other states it may take a nearby
// bench. When neither works out, it moves to a random standing point within 250 units.
void Guest::GetConsumePoint() {
  g_consume.Count();
  const bool consuming = state == 45;
  const Guest* tried = nullptr;
  if (consuming) {
    for (Base* o : PeopleNear(*this, 5)) {
      Guest* other = GuestOf(o);
      if (other == nullptr || other == this || other->state != 45 || other->action_state != 2) continue;
      // Set before the ground is tested, so a candidate whose neighbouring spot is unusable still
      // leaves its mark. The loop then goes on, and the last one tried becomes the centre of the
      // random search below.
      action_state = 1;
      activity_person = static_cast<std::int32_t>(other->id);
      tried = other;
      const float x = other->position[0] - 20.0f, y = other->position[1];
      if (StandingPoint(x, y)) {
        PostMoveToSelf(*this, 8, x, y);
        return;
      }
    }
  } else if (Base* bench = NearestBench(*this, false)) {
    // The random number is drawn only when a bench was found, and one value in ten sends the guest
    // there.
    if (game::Rand() % 10 == 0 && !BenchFull(*bench)) {
      action_state = 20;
      StateOf(*this, *bench, 4);
      GoToObject(*this, static_cast<std::int32_t>(bench->id), 0);
      return;
    }
  }
  float point[3] = {position[0], position[1], position[2]};
  float base[3] = {position[0], position[1], position[2]};
  // Centres the search 20 units to the lower x side of the last consumer tried; otherwise it stays
  // centred on the guest.
  if (tried != nullptr) base[0] = tried->position[0] - 20.0f, base[1] = tried->position[1], base[2] = tried->position[2];
  if (!ConsumeDraw(base, point)) {
    point[0] = position[0];
    point[1] = position[1];
  }
  // Undoes the 1 set in the loop, since the guest is no longer walking up to another consumer.
  if (consuming) action_state = 0;
  PostMoveToSelf(*this, 8, point[0], point[1]);
}

// Judges a single random object within 2 tiles instead of scanning for the best. If it does not
// fit, a guest with some flirt desire left walks to ground near a bar, and one with none goes to
// state 12.
void Guest::FindFlirtTarget() {
  g_totty.Count();
  const std::vector<Base*> near = PeopleNear(*this, 2);
  Guest* target = nullptr;
  if (!near.empty()) {
    Guest* o = GuestOf(near[static_cast<unsigned>(game::Rand()) % near.size()]);
    // The null tests come first because the later terms dereference both definitions. The match
    // runs one way: the target's attractiveness must equal this guest's preference, and the
    // target's own preference is not asked.
    const bool fits = o != nullptr && o != this && o->def != nullptr && def != nullptr && o->IsFemale() &&
                      !IsFemale() && (o->state == 34 || o->state == 13) &&
                      o->def->attractive == def->attractive_preference &&
                      StandingPoint(o->position[0] - 20.0f, o->position[1]);
    if (fits) target = o;
  }
  if (target != nullptr) {
    action_state = 1;
    activity_person = static_cast<std::int32_t>(target->id);
    PostTo(*this, static_cast<std::int32_t>(target->id), 21, 0, 0);
    if (target->sprite) target->sprite->FaceTowards(target->position, position);
    // Storing the returned value keeps the target's path from still pointing at the cursor just
    // released.
    if (target->path != nullptr) target->path = path::ReleaseCursor(target->path);
    StateOf(*this, *target, 35);
    PostMoveToSelf(*this, 8, target->position[0] - 20.0f, target->position[1]);
    return;
  }
  if (desires[kDesireFlirt] > 0.0f) {
    // GuestPickBarTile falls back to the guest's own tile, so the move posted below is valid even
    // without a bar.
    int tx = 0, ty = 0;
    GuestPickBarTile(*this, tx, ty);
    if (map::Grid* grid = Grid()) {
      const map::WorldPoint p = grid->TileToWorldPoint(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 4);
      PostMoveToSelf(*this, 8, p.x, p.y);
    }
  } else {
    GuestStateChange(*this, 12);
  }
}

// Places the partner beside the guest, turns it the same way and swaps the hand animations when
// the guest's direction calls for it. A missing partner is simply ignored, where SetupSnogOffset
// treats it as fatal.
void Guest::MoveActionPerson() {
  g_move_partner.Count();
  Base* partner = FindObjectById(activity_person);
  if (partner == nullptr) return;
  Guest* other = GuestOf(partner);
  const int dir = Look() != nullptr ? Look()->Dir() : 0;
  if (other != nullptr && other->Look() != nullptr && Look() != nullptr) {
    // The partner's animation may have fewer directions, so the index is capped: with 4
    // directions, 6 becomes 3. With none, `last` is -1 and the result is 0.
    const int last = other->Look()->AnimationDirections() - 1;
    other->Look()->SetDir(dir > last ? (last > 0 ? last : 0) : dir);
  }
  HandOffset offset{0, 0, false};
  // In state 39 the offset stays zero, so the partner is put on the guest's own position and the
  // animations are left alone.
  if (state != 39) {
    if (dir >= 0 && dir < 8) offset = kHandOffsets[dir];
    // `a` is wrong for the guest in this direction and `b` is right. After a turn from 0 to 4 the
    // guest still plays RIGHT, which is now `a`, so it switches to LEFT and the partner takes
    // RIGHT. Once the guest plays `b` nothing is restarted.
    const char* a = offset.swapped ? "D_WALK_HOLDHAND_LEFT" : "D_WALK_HOLDHAND_RIGHT";
    const char* b = offset.swapped ? "D_WALK_HOLDHAND_RIGHT" : "D_WALK_HOLDHAND_LEFT";
    if (std::strcmp(current_animation, a) == 0) {
      PlayAnimation(b, 0, -1, 1, nullptr);
      if (other != nullptr) other->PlayAnimation(a, 0, -1, 1, nullptr);
    }
  }
  const float xyz[3] = {static_cast<float>(static_cast<double>(position[0]) + offset.dx),
                        static_cast<float>(static_cast<double>(position[1]) + offset.dy), position[2]};
  partner->SetPosition(xyz);
}

void Guest::SetupSnogOffset() {
  g_snog.Count();
  Base* partner = FindObjectById(activity_person);
  // The -1 for a missing sprite falls into the range test below, which also guards the eight-entry
  // table.
  const int dir = Look() != nullptr ? Look()->Dir() : -1;
  if (dir < 0 || dir > 7 || partner == nullptr)
    fatal::UnhandledInput("objects.guest-setup-snog-offset", "no sprite, step or partner");
  // Only x and y come from the guest; the partner keeps its own height. A guest at (100, 200)
  // facing direction 0 puts the partner at (100, 186).
  const float xyz[3] = {position[0] + static_cast<float>(kSnogOffsets[dir][0]),
                        position[1] + static_cast<float>(kSnogOffsets[dir][1]), partner->position[2]};
  partner->SetPosition(xyz);
}

// Turns both sprites from their current positions, so a partner that has to be moved must be moved
// first.
void Guest::FaceEachOther() {
  g_face.Count();
  Base* partner = FindObjectById(activity_person);
  if (partner == nullptr || !partner->sprite || !sprite)
    fatal::UnhandledInput("objects.guest-face-each-other", "no partner or sprite");
  partner->sprite->FaceTowards(partner->position, position);
  sprite->FaceTowards(position, partner->position);
}

// Tries the first building of behavior 1, then those of behavior 2 in list order. A guest with no
// nights to stay, or for whom nothing is free, becomes a day visitor.
void Guest::FindLodging() {
  g_lodging.Count();
  const std::int32_t hotel = FirstBuildingOf(1);
  // Fatal for an overnight guest even if a building of behavior 2 exists. A guest with zero nights
  // never gets here.
  if (nights_to_stay != 0 && hotel == -1)
    fatal::UnhandledInput("objects.guest-find-some-where-to-stay", "no hotel: the old code read a stale list entry");
  staying_at = -1;
  Building* taken = nullptr;
  if (nights_to_stay != 0) {
    Building* h = BuildingById(hotel);
    // A hotel still being built (or pulled down) has no rooms: a guest who
    // lodged there would end the game when leaving a building without a queue.
    if (h != nullptr && h->def != nullptr && h->guests != h->def->guest_capacity &&
        !building_api::HasBuildJob(h) && !building_api::HasDemolishJob(h)) {
      taken = h;
    } else if (Manager* m = Objects()) {
      for (Base* o : object_manager::GetListByClass(m, kBuilding)) {
        auto* b = o != nullptr ? dynamic_cast<Building*>(o) : nullptr;
        if (b == nullptr || b->def == nullptr || b->def->behavior != 2) continue;
        if (b->guests != b->def->guest_capacity && !building_api::HasBuildJob(b) &&
            !building_api::HasDemolishJob(b) && building_api::IsOpen(b)) {
          taken = b;
          break;
        }
      }
    }
  }
  if (taken != nullptr) {
    staying_at = static_cast<std::int32_t>(taken->id);
    // The place is taken at once, not on arrival, so the next guest to search already sees the
    // higher count.
    ++taken->guests;
    return;
  }
  // Also reached by a guest who wanted to stay but found everything full: its nights are dropped
  // and its leaving time becomes 21.
  nights_to_stay = 0;
  time_to_leave = 21.0f;
}

// Teleports the guest to a random cell with flag 0x4 inside a square of swim_distance each way. It
// posts no walk, and if every draw misses the guest stays put.
void Guest::SetSurfacePoint() {
  g_surface.Count();
  map::Grid* grid = Grid();
  if (grid == nullptr || grid->cells.empty()) return;
  const double d = def != nullptr ? def->swim_distance : 0.0f;
  for (int i = 0; i < kDraws; ++i) {
    // With a distance of 100, a random value of 0 gives -100 and 32767 gives +100. Without a
    // definition the distance is 0 and each draw is the guest's own position, subject to the
    // limits.
    float x = static_cast<float>(position[0] + (2.0 * d * game::Rand() / 32767.0 - d));
    // The limits keep the cell lookup inside the map. The negated comparison also turns a NaN into
    // 10.
    x = !(x >= 10.0f) ? 10.0f : (x > 4000.0f ? 4000.0f : x);
    float y = static_cast<float>(position[1] + (2.0 * d * game::Rand() / 32767.0 - d));
    y = !(y >= 10.0f) ? 10.0f : (y > 8000.0f ? 8000.0f : y);
    const map::Tile t = grid->WorldPointToTile(x, y);
    if ((grid->CellAt(t.column, t.row).flags & 0x4u) != 0) {
      Teleport(x, y, position[2]);
      return;
    }
  }
}

// The entry point is clear when neither its own tile nor the four neighbours looked at carry flag
// 0x10. It reads walk point slot 0, so that slot must be filled first. Without a grid the answer
// is true.
bool GuestIsEntryPointClear(Guest& guest) {
  g_entry_clear.Count();
  map::Grid* grid = Grid();
  if (grid == nullptr || grid->cells.empty()) return true;
  const map::Tile t = grid->WorldPointToTile(guest.walk_points_xyz[0][0], guest.walk_points_xyz[0][1]);
  if ((grid->CellAt(t.column, t.row).flags & 0x10u) != 0) return false;
  for (int dir : {0, 2, 4, 6}) {
    const map::Tile n = grid->GetNeighbour(t.column, t.row, dir);
    if ((grid->CellAt(n.column, n.row).flags & 0x10u) != 0) return false;
  }
  return true;
}

}  // namespace vux::object
