// Fights, vandalism and what the guests around notice: the walk to the
// ground near a bar, the choice of an opponent, the news of a fight or a
// topless guest, and the bin, bench or street lamp a vandal wrecks.
#include <cmath>
#include <vector>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "scripting/script_text.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace guest_detail;

test::CallCounter g_fight_point("objects.guest-find-fight-point");
test::CallCounter g_fight_person("objects.guest-find-fight-person");
test::CallCounter g_fighting_msgs("objects.guest-send-out-fighting-msgs");
test::CallCounter g_topless("objects.guest-send-out-topless-messages");
test::CallCounter g_vandal_item("objects.guest-look-for-vandal-item");
test::CallCounter g_vandalise_bin("objects.guest-vandalise-bin");

constexpr int kBarTileDraws = 1000;

// The offsets say where the vandal stands relative to the item, indexed by the item's sprite
// direction 0 to 7.
struct VandalKind {
  const char* name;
  int dx[8];
  int dy[8];
};
// The order matters: LookForVandalItem uses the index to pick both the offsets and the action
// state, so a kind moved here changes which script runs.
constexpr VandalKind kVandalKinds[3] = {
    {"Bin", {0, -15, -30, -15, 0, 15, 30, 15}, {20, 15, 0, -15, -20, -15, 0, 15}},
    {"Bench", {0, -15, -20, -15, 0, 15, 20, 15}, {20, 15, 0, -15, -20, -15, 0, 15}},
    {"STREET_LAMP", {0, -15, -20, -15, 0, 15, 20, 15}, {20, 15, 0, -15, -20, -15, 0, 15}},
};

// LookForVandalItem sets the states 2 to 5. For a state without a key the result is null, and
// VandaliseBin then posts no script message.
const char* VandalismKey(int action_state) {
  switch (action_state) {
    case 2: return "FULLBIN_VANDALISE";
    case 3: return "EMPTYBIN_VANDALISE";
    case 4: return "BENCH_VANDALISE";
    case 5: return "STREETLAMP_VANDALISE_1";
    case 6: return "STREETLAMP_VANDALISE_2";
    default: return nullptr;
  }
}

// Returns -1 when the tables or the family are missing. SellsFamily refuses a negative family, so
// no building then counts as a bar.
std::int32_t AlcoholFamily() {
  const tables::WorldParams* p = Params();
  if (p == nullptr) return -1;
  for (const tables::CommodityFamilyDef& f : p->commodity_families)
    if (ascii::EqualsNoCase(f.key, "ALCOHOL")) return f.id;
  return -1;
}

bool SellsFamily(const Building& b, std::int32_t family) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || b.def == nullptr || family < 0) return false;
  // Both the declared slot count and the real list size bound the loop, so a definition with fewer
  // entries than slots is not read past its end.
  for (int s = 0; s < b.def->commodity_slot_count && static_cast<std::size_t>(s) < b.def->slot_commodities.size(); ++s) {
    const std::int32_t c = b.def->slot_commodities[static_cast<std::size_t>(s)];
    if (c >= 0 && static_cast<std::size_t>(c) < p->commodities.size() &&
        p->commodities[static_cast<std::size_t>(c)].family == family)
      return true;
  }
  return false;
}

// Finds the nearest open building that sells alcohol. The result is null only if there is no
// manager, the list is empty, or its first entry is null.
Base* Bar(const GuestTile& g) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return nullptr;
  const std::vector<Base*> list = object_manager::GetListByClass(m, kBuilding);
  const std::int32_t family = AlcoholFamily();
  Base* bar = nullptr;
  float best = 50000.0f;
  for (Base* o : list) {
    auto* b = o != nullptr ? dynamic_cast<Building*>(o) : nullptr;
    if (b == nullptr || !building_api::IsOpen(b) || !SellsFamily(*b, family)) continue;
    const GuestTile t = TileOfPoint(b->position);
    const double dx = t.x - g.x, dy = t.y - g.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    // The strict comparison keeps the earlier building when two are equally near.
    if (d < best) {
      best = static_cast<float>(d);
      bar = b;
    }
  }
  // Falls back to the first building of any sort, open or not, so a guest still has somewhere to
  // head for.
  if (bar == nullptr && !list.empty()) bar = list.front();
  return bar;
}

// Must be tested before StandingTile, which casts to unsigned and would turn a negative tile into
// a huge one.
bool InMapSquare(std::int64_t tx, std::int64_t ty) { return tx >= 0 && tx <= 127 && ty >= 0 && ty <= 127; }

void PostTo(const Guest& g, const Base& to, int type, int data) {
  messages::Message m;
  m.sender = static_cast<std::int32_t>(g.id);
  m.receiver = static_cast<std::int32_t>(to.id);
  m.type = type;
  m.data = data;
  Post(m);
}

std::vector<Base*> PeopleNear(const Guest& g, int radius) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return {};
  const GuestTile t = TileOfPoint(g.position);
  return object_manager::GetObjectsNearTile(m, t.x, t.y, radius);
}

// A guest without a definition counts as gender 0, which is also the gender TellNearbyOfTopless
// writes to.
std::int32_t GenderOf(const Guest& g) { return g.def != nullptr ? g.def->gender : 0; }

// Whether a vandal may pick this item: scenery, not already being wrecked,
// not vandalised and not claimed by a cleaner or a mechanic.
bool VandalTarget(Base* o) {
  if (o == nullptr || o->type != kScenery || o->state == 4 || !o->sprite) return false;
  // Claims exist only on a Prop; scenery of another class passes this step and is judged by the
  // vandalised test alone.
  const auto* prop = dynamic_cast<Prop*>(o);
  if (prop != nullptr && (prop->cleaner_claimed || prop->mechanic_claimed)) return false;
  const GuestServices& s = GetGuestServices();
  return !(s.scenery_vandalised && s.scenery_vandalised(*o));
}

// Without both services the bin counts as not full, so the vandal gets the empty bin action.
bool BinIsFull(const Base& bin) {
  const GuestServices& s = GetGuestServices();
  if (!s.scenery_items || !s.scenery_capacity) return false;
  return s.scenery_items(bin) == s.scenery_capacity(bin);
}

}  // namespace

namespace guest_detail {

GuestTile TileOfPoint(const float* xyz) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr) return {};
  const map::Tile t = grid->WorldPointToTile(xyz[0], xyz[1]);
  return {static_cast<int>(t.column), static_cast<int>(t.row)};
}

bool IsStandingCell(std::uint32_t f) {
  // There are two ways to qualify. Bit 0x2 is enough while 0x10 and 0x8000 are clear; bit 0x80 or
  // 0x10000000 is enough while 0x8000 is clear, even with 0x10 set. So 0x12 fails, 0x92 passes,
  // and 0x8000 always fails.
  return (f & 0x8012u) == 2 || ((f & 0x10000080u) != 0 && (f & 0x8000u) == 0);
}

// Makes no range check of its own; callers must keep the tile inside the map.
bool StandingTile(std::int64_t tx, std::int64_t ty) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->cells.empty()) return false;
  return IsStandingCell(grid->CellAt(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)).flags);
}

bool StandingPoint(float x, float y) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->cells.empty()) return false;
  return IsStandingCell(grid->GetCellAtWorldPoint(x, y).flags);
}

}  // namespace guest_detail

// Draws tiles from the 15 by 15 square around the bar until one is standing ground. The outputs
// are set to the guest's own tile first, so they are valid on every way out.
void GuestPickBarTile(Guest& guest, int& tx, int& ty) {
  const GuestTile own = TileOfPoint(guest.position);
  tx = own.x;
  ty = own.y;
  Base* bar = Bar(own);
  // Without a bar, or with no standing ground near it after a bounded number
  // of draws, the guest stays on its own tile.
  if (bar == nullptr) return;
  const GuestTile b = TileOfPoint(bar->position);
  for (int i = 0; i < kBarTileDraws; ++i) {
    // Two separate statements fix which draw serves x and which serves y; inside one expression
    // the order could vary.
    const int r1 = game::Rand();
    const int r2 = game::Rand();
    // The offset runs from -7 to 7: with the bar in column 60 and a draw of 44, the remainder is
    // 14 and the column is 67.
    const std::int64_t x = std::int64_t{b.x} + r1 % 15 - 7;
    const std::int64_t y = std::int64_t{b.y} + r2 % 15 - 7;
    if (InMapSquare(x, y) && StandingTile(x, y)) {
      tx = static_cast<int>(x);
      ty = static_cast<int>(y);
      return;
    }
  }
}

// Checks all 225 tiles of the square GuestPickBarTile draws from, so false means that those draws
// cannot succeed around this object.
bool GuestBarGroundWalkable(Base* object) {
  if (object == nullptr) return false;
  const GuestTile t = TileOfPoint(object->position);
  for (int dy = -7; dy <= 7; ++dy)
    for (int dx = -7; dx <= 7; ++dx) {
      const std::int64_t x = std::int64_t{t.x} + dx, y = std::int64_t{t.y} + dy;
      if (InMapSquare(x, y) && StandingTile(x, y)) return true;
    }
  return false;
}

// Sends the guest to ground near a bar while it has any desire to fight, and otherwise to state
// 12.
void Guest::FindFightPoint() {
  g_fight_point.Count();
  if (!(desires[kDesireFight] > 0.0f)) {
    GuestStateChange(*this, 12);
    return;
  }
  int tx = 0, ty = 0;
  GuestPickBarTile(*this, tx, ty);
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr) return;
  const map::WorldPoint p = grid->TileToWorldOrigin(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
  PostMoveToSelf(*this, 8, p.x, p.y);
}

// Takes the first guest within 2 tiles that has the same gender, is in state 31 or 13 and has
// standing ground 20 units to its lower x side. If nobody fits, nothing changes and no message is
// posted.
void Guest::FindFightPerson() {
  g_fight_person.Count();
  for (Base* o : PeopleNear(*this, 2)) {
    if (o == this || o->type != kGuest) continue;
    auto* other = dynamic_cast<Guest*>(o);
    if (other == nullptr || GenderOf(*other) != GenderOf(*this) || (other->state != 31 && other->state != 13)) continue;
    const float px = other->position[0] - 20.0f, py = other->position[1];
    if (!StandingPoint(px, py)) continue;
    action_state = 1;
    fight_person = static_cast<std::int32_t>(other->id);
    PostTo(*this, *other, 21, 0);
    PostTo(*this, *other, 3, 32);
    if (other->sprite) other->sprite->FaceTowards(position, other->position);
    PostMoveToSelf(*this, 5, px, py);
    return;
  }
}

// Sends message 73 with data 3 to the guests within one tile, then message 84 to itself with a
// delay of 2.
void Guest::TellNearbyOfFight() {
  g_fighting_msgs.Count();
  for (Base* o : PeopleNear(*this, 1))
    if (o->type == kGuest) PostTo(*this, *o, 73, 3);
  PostDelayed(MessageToSelf(*this, 84, 0), 2.0f);
}

void Guest::TellNearbyOfTopless() {
  g_topless.Count();
  for (Base* o : PeopleNear(*this, 1)) {
    auto* other = o->type == kGuest ? dynamic_cast<Guest*>(o) : nullptr;
    if (other != nullptr && GenderOf(*other) == 0) PostTo(*this, *other, 73, 4);
  }
}

// Picks a bin, bench or street lamp, asks it to enter state 4 and walks to the side given by its
// direction. With no target in reach the urge to vandalise becomes an urge to fight.
void Guest::LookForVandalItem() {
  g_vandal_item.Count();
  Manager* m = game::GetContext().object_manager;
  const GuestTile t = TileOfPoint(position);
  Base* best = nullptr;
  int best_kind = 0;
  float m_best = 10.0f;
  // The three kinds' items in one walk of the objects, taken kind by kind.
  std::vector<Base*> items[3];
  const char* const names[3] = {kVandalKinds[0].name, kVandalKinds[1].name, kVandalKinds[2].name};
  if (m != nullptr) object_manager::FindObjectsByNames(m, names, 3, items);
  for (int k = 0; k < 3 && m != nullptr; ++k) {
    for (Base* item : items[k]) {
      if (!VandalTarget(item)) continue;
      const GuestTile u = TileOfPoint(item->position);
      const std::int64_t dy = std::int64_t{t.y} - u.y;
      // Columns count singly and rows squared: 4 columns and 2 rows give 4 + 4 = 8, within the
      // limit of 10, while 4 rows alone give 16 and are too far.
      const std::int64_t measure = std::llabs(std::int64_t{t.x} - u.x) + dy * dy;
      // On equal measures the later item wins, so a street lamp replaces a bin that scored the
      // same.
      if (static_cast<float>(measure) <= m_best) {
        best = item;
        best_kind = k;
        m_best = static_cast<float>(measure);
      }
    }
  }
  if (best == nullptr) {
    // The two desires are added and capped at 1: 0.7 and 0.6 give 1.0, not 1.3. The vandal desire
    // is then cleared so that it is not counted twice.
    const float fight = desires[kDesireFight] + desires[kDesireVandal];
    desires[kDesireFight] = fight < 1.0f ? fight : 1.0f;
    desires[kDesireVandal] = 0.0f;
    action_state = 1;
    activity_person = -1;
    return;
  }
  // Checked before anything is posted, because the offset tables have just eight entries.
  if (best->sprite->Direction() > 7 || best->sprite->Direction() < 0)
    fatal::UnhandledInput("objects.guest-look-for-vandal-item", "the sprite direction is past the offset tables");
  PostTo(*this, *best, 3, 4);
  // The item may turn on its change of state; the offset follows its new direction.
  const int d = best->sprite ? best->sprite->Direction() : 0;
  const int dir = d >= 0 && d <= 7 ? d : 0;
  const VandalKind& kind = kVandalKinds[best_kind];
  PostMoveToSelf(*this, 5, static_cast<float>(static_cast<double>(best->position[0]) + kind.dx[dir]),
                 static_cast<float>(static_cast<double>(best->position[1]) + kind.dy[dir]));
  activity_person = static_cast<std::int32_t>(best->id);
  // A bin gives 2 when full and 3 when not, a bench 4 and a street lamp 5, matching the cases in
  // VandalismKey.
  action_state = best_kind == 0 ? (BinIsFull(*best) ? 2 : 3) : best_kind + 3;
}

// Handles whichever item LookForVandalItem stored in activity_person, benches and lamps included.
// If that item has gone or is not scenery, no offence is recorded.
void Guest::VandaliseBin() {
  g_vandalise_bin.Count();
  Base* item = FindObjectById(activity_person);
  if (item == nullptr || item->type != kScenery) return;
  if (sprite) sprite->FaceTowards(position, item->position);
  if (GetGuestServices().set_vandal_claim) GetGuestServices().set_vandal_claim(*item, true);
  // The script key travels as a handle in the message data. The offence below is recorded even
  // when there is no key for the action state.
  if (const char* key = VandalismKey(action_state))
    PostTo(*this, *item, 60, static_cast<int>(script::text::ScriptStringHandle(key)));
  offence_state = 3;
  time_of_offence = GameTime();
}

}  // namespace vux::object
