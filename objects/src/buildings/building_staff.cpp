// A building's people and things: the first staff, hire vehicles and
// restaurant tables it asks the World for when it opens, hiring and
// dismissing on the player's orders, and hiding its serving staff, waiters
// and performers while it is closed.
#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "building_internal.h"
#include "building_work.h"
#include "game/context.h"
#include "game/rand.h"
#include "objects/staff.h"
#include "objects/table.h"
#include "world/map.h"
#include "world/placement.h"

namespace vux::object {
namespace {

using namespace building_detail;

// Each counter goes up on entry to its function, except the "found" and "female" ones, which count
// branches inside a dismissal.
test::CallCounter g_spawn_vehicles("objects.building-spawn-vehicles");
test::CallCounter g_spawn_tables("objects.building-spawn-tables");
test::CallCounter g_spawn_staff("objects.building-spawn-initial-staff");
test::CallCounter g_hire("objects.building-hire-staff");
test::CallCounter g_dismiss("objects.building-dismiss-staff");
test::CallCounter g_dismiss_found("objects.building-dismiss-staff-found");
test::CallCounter g_dismiss_female("objects.building-dismiss-staff-female");
test::CallCounter g_hide("objects.building-hide-staff-and-events");
test::CallCounter g_show("objects.building-show-staff-and-events");

// Added to the serve point's x and y by builder number, so builder 0 stands on the point itself.
constexpr float kBuilderOffsets[10][2] = {{0, 0},     {30, 0},   {0, 30},   {-30, 0}, {30, 30},
                                          {-30, -30}, {-15, -25}, {-20, 25}, {25, 45}, {-50, -15}};

// Looks up slot i of the definition's staff list in the world's staff table. The result is null
// without world parameters, for a slot outside the list, or for an id the table does not hold.
const tables::StaffDef* StaffType(const Building& b, int i) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || i < 0 || i >= std::min<int>(b.def->staff_type_count, kMaxStaff)) return nullptr;
  const std::int32_t id = b.def->staff_types[static_cast<std::size_t>(i)];
  if (id < 0 || static_cast<std::size_t>(id) >= p->staff.size()) return nullptr;
  return &p->staff[static_cast<std::size_t>(id)];
}

int KindOf(const tables::StaffDef* s) { return s != nullptr ? StaffObjectTypeOfKind(s->script.c_str()) : 0; }

std::uint32_t Tile(const Building& b, int axis) {
  int tile[2];
  b.GetTilePosition(tile);
  return static_cast<std::uint32_t>(tile[axis]);
}

// Turns a point given relative to the footprint into a world position that follows the building's
// rotation. The mask brings the rotation into 0 to 3, so 5 counts as 1. The height is 0, and
// without a map the whole point is 0.
void FootprintPoint(const Building& b, float u, float v, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  const map::Grid* g = game::GetContext().map_grid;
  if (g == nullptr) return;
  const auto xy = g->GetFootprintOffsetPoint(Tile(b, 0), Tile(b, 1), b.def->width, b.def->height, u, v,
                                             static_cast<unsigned>(b.rotation & 3));
  out[0] = xy.first;
  out[1] = xy.second;
}

// 0 means no waiter: the object is not furniture, has no definition, or its definition has no
// waiter.
int TableWaiter(const Base* table_object) {
  const auto* t = dynamic_cast<const Furniture*>(table_object);
  return t != nullptr && t->def != nullptr && t->def->has_waiter ? t->waiter : 0;
}

// The range test needs the object types from kCabaret to kWetTShirt to stay next to each other; a
// type added between them would count as a performer.
bool PerformerOrServer(const Base* o) {
  return o != nullptr && (o->type == kServiceStaff || (o->type >= kCabaret && o->type <= kWetTShirt));
}

// Goes through three lists: the staff, the non-serving staff and the waiters of the tables.
// Members of other types in the two staff lists keep their visibility.
void SetPeopleVisible(Building* b, std::uint8_t visible) {
  const int n = StaffCount(*b);
  for (int i = 0; i < n; ++i) {
    Base* o = ObjectById(b->staff[i]);
    if (!PerformerOrServer(o)) continue;
    o->visible = visible;
    // Hiding also frees the member's slot. Showing does not set the flag again, so nobody comes
    // back busy.
    if (visible == 0) b->staff_busy[i] = false;
  }
  // This count and the table count are plain numbers that a load can fill, so they are clamped
  // before they index the arrays.
  for (int i = 0; i < std::clamp(b->non_serve_staff_count, 0, kMaxStaff); ++i) {
    Base* o = ObjectById(b->non_serve_staff[i]);
    if (PerformerOrServer(o)) o->visible = visible;
  }
  for (int i = 0; i < std::clamp(b->table_count, 0, kMaxTables); ++i) {
    if (Base* waiter = ObjectById(TableWaiter(ObjectById(b->tables[i])))) waiter->visible = visible;
  }
}

}  // namespace

// Letter case is ignored, so "serve" matches. Null or an unknown word gives 0, which the spawning
// and hiring code takes as a kind it cannot place.
int StaffObjectTypeOfKind(const char* word) {
  static constexpr std::pair<const char*, int> kKinds[] = {
      {"SERVE", kServiceStaff}, {"LIFEGUARD", kLifeguard}, {"MECHANIC", kMechanic},           {"REP", kRep},
      {"BUILDER", kBuilder},    {"CLEANER", kCleaner},     {"SECURITYGUARD", kSecurityGuard}};
  if (word == nullptr) return 0;
  for (const auto& [kind, type] : kKinds)
    if (ascii::EqualsNoCase(word, kind)) return type;
  return 0;
}

// A number outside 0 to 9 gets no offset, so that builder stands on the serve point. Number 3
// gives (-30, 0).
void BuilderOffset(int n, float out[2]) {
  const bool listed = n >= 0 && n < 10;
  out[0] = listed ? kBuilderOffsets[n][0] : 0.0f;
  out[1] = listed ? kBuilderOffsets[n][1] : 0.0f;
}

namespace building_detail {

int StaffCount(const Building& b) { return std::clamp(b.male_staff + b.female_staff, 0, kMaxStaff); }

// Posts a command and creates nothing itself, so the building's lists and counts are unchanged on
// return. The position and the two numbers travel as packed words, and a null key is sent as empty
// text.
void RequestPlace(int type, const char* key, const float xyz[3], std::int32_t owner, std::int32_t extra) {
  world::PlacementPayload payload;
  std::strncpy(payload.key, key != nullptr ? key : "", 63);
  payload.w0 = world::FloatWord(xyz[0]);
  payload.w1 = world::FloatWord(xyz[1]);
  payload.w2 = world::FloatWord(xyz[2]);
  payload.w3 = world::IntWord(owner);
  payload.w4 = world::IntWord(extra);
  messages::Message m;
  m.sender = -2;
  m.receiver = -2;
  m.data = type;
  world::PostPlaceCommand(m, &payload);
}

}  // namespace building_detail

// For each vehicle of the definition, walks from the building's tile to the parking tile and
// requests the vehicle at that tile's centre. Entries whose id is not in the vehicle table are
// skipped without stopping the rest.
void BuildingSpawnVehicles(Building* b) {
  g_spawn_vehicles.Count();
  const tables::WorldParams* p = Params();
  const map::Grid* g = game::GetContext().map_grid;
  if (p == nullptr || g == nullptr) return;
  const int n = std::clamp(b->def->vehicle_count, 0, kSpawnedVehicles);
  const int w = b->def->width, l = b->def->height, r = b->rotation;
  for (int i = 0; i < n; ++i) {
    const std::int32_t def = b->def->vehicles[static_cast<std::size_t>(i)];
    if (def < 0 || static_cast<std::size_t>(def) >= p->vehicles.size()) continue;
    const tables::IntPoint o = b->def->vehicle_place_offsets[static_cast<std::size_t>(i)];
    const int dir = b->def->vehicle_place_directions[static_cast<std::size_t>(i)];
    int steps[2] = {0, 0}, dirs[2] = {6, 0};
    // The rotation decides which offsets are mirrored across the footprint and which direction
    // each count walks. With rotation 1, width 4 and offset (1, 2), the first count is max(4 - 1,
    // 1) - 1 = 2 steps in direction 0, then 2 steps in direction 6. The max keeps a mirrored count
    // from going below 0 when the offset lies beyond the footprint.
    switch (r) {
      case 0: steps[0] = o.x, steps[1] = o.y; break;
      case 1: dirs[0] = 0, dirs[1] = 6, steps[0] = std::max(w - o.x, 1) - 1, steps[1] = o.y; break;
      case 2: steps[0] = std::max(w - o.x, 1) - 1, steps[1] = std::max(l - o.y, 1) - 1; break;
      case 3: dirs[0] = 0, dirs[1] = 6, steps[0] = o.x, steps[1] = std::max(l - o.y, 1) - 1; break;
      default: break;
    }
    map::Tile t{Tile(*b, 0), Tile(*b, 1)};
    // A catalog offset is outside input: the map wraps, so more than one lap is no further.
    const int lap = static_cast<int>(std::max(g->width, g->height));
    for (int k = 0; k < 2; ++k)
      for (int s = 0; s < std::clamp(steps[k], 0, lap); ++s) t = g->GetNeighbour(t.column, t.row, dirs[k]);
    const auto centre = g->TileToWorldCenter(t.column, t.row);
    const float xyz[3] = {centre.x, centre.y, 0.0f};
    // A quarter turn is two of the eight directions: direction 1 with rotation 2 gives (1 + 8 - 4)
    // % 8 = 5. The second round of adding and taking the remainder is for a negative first result,
    // such as -3, which becomes 5.
    const int facing = (((dir + 8 - 2 * r) % 8) + 8) % 8;
    RequestPlace(kVehicle, p->vehicles[static_cast<std::size_t>(def)].key.c_str(), xyz,
                 static_cast<std::int32_t>(b->id), facing);
  }
}

// Table positions are relative to the footprint, so they turn with the building, and the rotation
// is sent along as the extra number. Ids outside the table catalog are skipped.
void BuildingSpawnTables(Building* b) {
  g_spawn_tables.Count();
  const tables::WorldParams* p = Params();
  if (p == nullptr) return;
  const int n = std::clamp(b->def->table_count, 0, kMaxTables);
  for (int i = 0; i < n; ++i) {
    const std::int32_t def = b->def->tables[static_cast<std::size_t>(i)];
    if (def < 0 || static_cast<std::size_t>(def) >= p->tables.size()) continue;
    const tables::FloatPoint at = b->def->table_positions[static_cast<std::size_t>(i)];
    float xyz[3];
    FootprintPoint(*b, at.x, at.y, xyz);
    RequestPlace(kFurniture, p->tables[static_cast<std::size_t>(def)].key.c_str(), xyz,
                 static_cast<std::int32_t>(b->id), b->rotation);
  }
}

// Makes one request per entry in the definition's staff list. All start from the serve point; the
// kind then decides the key, the position and the extra number.
void BuildingSpawnInitialStaff(Building* b) {
  g_spawn_staff.Count();
  const auto owner = static_cast<std::int32_t>(b->id);
  for (int i = 0; i < std::min<int>(b->def->staff_type_count, kMaxStaff); ++i) {
    const tables::StaffDef* s = StaffType(*b, i);
    const int type = KindOf(s);
    float xyz[3] = {b->serve_point[0], b->serve_point[1], b->serve_point[2]};
    const char* key = s != nullptr ? s->key.c_str() : "";
    std::int32_t extra = 0;
    switch (type) {
      case kMechanic: case kCleaner: case kSecurityGuard: break;
      case kLifeguard: case kRep:
        // The random number is drawn for these two kinds alone, so moving or adding a draw shifts
        // the later results of the same generator.
        key = game::Rand() % 2 == 0 ? b->def->female_staff_file.c_str() : b->def->male_staff_file.c_str();
        break;
      case kBuilder: {
        float d[2];
        BuilderOffset(i, d);
        xyz[0] += d[0], xyz[1] += d[1];
        extra = i;
        break;
      }
      case kServiceStaff: FootprintPoint(*b, b->def->staff_point.x, b->def->staff_point.y, xyz); break;
      // A missing staff definition has kind 0 and ends here, so its empty key is never sent.
      default: continue;
    }
    RequestPlace(type, key, xyz, owner, extra);
  }
}

// True means that a request was posted, not that the new member is already listed. Only the first
// staff type of the definition counts, and serving staff cannot be hired this way.
bool BuildingHireStaff(Building* b) {
  g_hire.Count();
  const int total = b->male_staff + b->female_staff;
  // The catalog does not bound "max": the list holds 10, so hiring stops there too.
  if (total == b->def->staff_max || total >= kMaxStaff || total < 0) return false;
  const int type = KindOf(StaffType(*b, 0));
  if (type == 0 || type == kServiceStaff) return false;
  std::int32_t crew = total;
  // A builder takes the lowest free number, which also sets where he stands. If builders 0 and 2
  // are present, the total is 2 and the new one gets 1. If 0 and 1 are present, no gap is found
  // and the number stays 2.
  if (type == kBuilder && total > 0) {
    bool taken[50] = {};
    for (int i = 0; i < std::min(total, kMaxStaff); ++i) {
      const std::int32_t n = BuilderNumberOf(ObjectById(b->staff[i]));
      if (n >= 0 && n < 50) taken[n] = true;
    }
    for (int n = 0; n < std::min(total, 50); ++n)
      if (!taken[n]) {
        crew = n;
        break;
      }
  }
  const char* key = b->male_staff > b->female_staff ? b->def->male_staff_file.c_str()
                                                    : b->def->female_staff_file.c_str();
  float xyz[3] = {b->serve_point[0], b->serve_point[1], b->serve_point[2]};
  if (type == kBuilder) {
    float d[2];
    BuilderOffset(crew, d);
    xyz[0] += d[0], xyz[1] += d[1];
  }
  RequestPlace(type, key, xyz, static_cast<std::int32_t>(b->id), crew);
  return true;
}

// Finds the id among the counted staff, closes the gap, lowers the matching count and then sacks
// the member. An unknown id changes nothing.
void BuildingDismissStaff(Building* b, unsigned int staff_id) {
  g_dismiss.Count();
  const int n = StaffCount(*b);
  int at = -1;
  for (int i = 0; i < n && at < 0; ++i)
    if (static_cast<unsigned>(b->staff[i]) == staff_id) at = i;
  if (at < 0) return;
  // The id comes from replayed commands: a member that is gone or no staff stays listed.
  auto* member = dynamic_cast<Staff*>(ObjectById(static_cast<std::int32_t>(staff_id)));
  if (member == nullptr) return;
  g_dismiss_found.Count();
  // The busy flags move with the ids so that each stays with its member. Dismissing 12 from 11,
  // 12, 13 leaves 11, 13, 13, and the lowered count then excludes the last slot.
  for (int i = at; i + 1 < n; ++i) {
    b->staff[i] = b->staff[i + 1];
    b->staff_busy[i] = b->staff_busy[i + 1];
  }
  // A member without a definition is counted as male.
  const bool female = member->definition != nullptr && member->definition->gender == 1;
  if (female) {
    g_dismiss_female.Count();
    --b->female_staff;
  } else {
    --b->male_staff;
  }
  // Sacking comes last, when the building's list and counts no longer include the member.
  member->Sack();
}

// Events are touched only while active: their actors are hidden and the current event is
// cancelled.
void BuildingHideStaffAndEvents(Building* b) {
  g_hide.Count();
  SetPeopleVisible(b, 0);
  if (b->events != nullptr && b->events->active) {
    b->events->HideActors();
    b->events->CancelCurrent();
  }
}

// Actors are shown whether or not the events are active. A cancelled event is not started again
// here.
void BuildingShowStaffAndEvents(Building* b) {
  g_show.Count();
  SetPeopleVisible(b, 1);
  if (b->events != nullptr) b->events->ShowActors();
}

}  // namespace vux::object
