// The guest's self-checks that the automation harness runs: selection,
// panel texts, appearance and placement on the first guest, each leaving the
// guest as it found it, and the probe that keeps class-wide selection clearing out of
// the selection check.
#include "base/call_counter.h"
#include "game/context.h"
#include "guest_internal.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "world/map.h"

namespace vux::object {
namespace {

// True only while ForceGuestSelection runs. The probe installed below reads it to tell whether the
// selection check is under way.
bool g_selectionCheck = false;

// Returns null when there is no manager or no active guest, and each check then ends without doing
// anything.
Guest* FirstGuest() {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return nullptr;
  for (Base* o : m->active_guests)
    if (o != nullptr && o->type == kGuest) return dynamic_cast<Guest*>(o);
  return nullptr;
}

constexpr const char* kPanelKeys[] = {
    "GUEST_NAME", "GUEST_CURRENTACTIVITY", "GUEST_DESIRE", "GUEST_DESIRE_0", "GUEST_THOUGHT_0", "GUEST_THOUGHT_1",
    "GUEST_THOUGHT_2", "GUEST_BEST_TODAY", "GUEST_WORST_TODAY", "GUEST_ILL", "GUEST_OPINION_OVERALL", "GUEST_DRUNK",
    "GUEST_DRUNK_LEVEL", "GUEST_SUNBURNT_LEVEL", "GUEST_OXYGEN_LEVEL", "GUEST_HAPPY_PERCENT", "GUEST_HAPPY_VALUE",
    "GUEST_CASH", "GUEST_ARRIVED", "GUEST_DEPART"};
// Appended to "GUEST_DESIRE_" exactly as written, so the spelling is part of the key that is asked
// for.
constexpr const char* kDesireNames[] = {
    "ACCOMDTN", "ALCOHOL", "AMUSEMENT", "FIRSTAID", "HEADACHE", "MEALS",   "PARTYFUN", "SHOWER",  "SNACKS",
    "SOFTDRNK", "SOUVENIR", "SPORTFUN", "SUNBATHE", "SWIMFUN", "RELEIF",  "WATERFUN", "STROLL",  "LEAVE",
    "VANDAL",   "FIGHT",    "FLIRT",    "UMBRELS",  "SUNTAN",  "HARDSEX", "SLEEP",    "SCARED"};
constexpr const char* kOpinionNames[] = {"BEAUTY", "CROWDING", "TOTTY", "PRICE", "VARIETY", "CLEANLINESS", "SAFETY"};

}  // namespace

bool GuestSelectionCheckRunning() { return g_selectionCheck; }

// The lambda reads the flag each time it is called, so installing it once is enough; it ignores
// both arguments.
void SetGuestClearSelectionProbe() {
  object_manager::g_clearSelectionProbe = [](Manager*, unsigned) { return g_selectionCheck; };
}

// Takes the first guest through two selections, a reduction to hover and a clear, then a hit test
// at a point far off the screen.
void ForceGuestSelection() {
  Guest* g = FirstGuest();
  if (g == nullptr || !g->sprite) return;
  // Restores the level, the outline and the flag on every way out.
  struct Restore {
    Guest& guest;
    std::uint32_t level;
    std::uint8_t keyline;
    ~Restore() {
      g_selectionCheck = false;
      if (guest.sprite) guest.sprite->SetKeyline(keyline);
      guest.select_level = level;
    }
  } restore{*g, g->select_level, g->sprite->Keyline()};
  // Raised only after the guard exists, so its destructor lowers the flag again however the
  // function ends.
  g_selectionCheck = true;
  g->select_level = 0;
  g->OnSelect(0, 0);
  g->OnSelect(1, 0);
  g->ReduceSelectionToHover();
  g->ClearSelection();
  int point[2] = {-100000, -100000};
  GuestTrySelectAtScreenPoint(*g, point);
}

// Asks for the panel texts one after another into the same buffer. The texts are thrown away; the
// point is that the lookups run.
void ForceGuestVariableText() {
  Guest* g = FirstGuest();
  if (g == nullptr) return;
  // The panel is asked in a known state; the guest's own values come back after.
  const std::uint32_t state = g->state;
  const std::uint8_t activity = g->activity;
  const std::int32_t best = g->best, worst = g->worst;
  std::int32_t thoughts[3] = {g->thoughts[0], g->thoughts[1], g->thoughts[2]};
  g->state = 12;
  g->activity = 0;
  g->best = g->worst = -2;
  g->thoughts[0] = g->thoughts[1] = g->thoughts[2] = -1;
  char16_t scratch[kGuestTextCapacity];
  for (const char* key : kPanelKeys) g->GetVariableText(key, scratch, kGuestTextCapacity);
  // The temporary string lives until the end of the full statement, so the pointer stays valid for
  // the whole call.
  for (const char* name : kDesireNames)
    g->GetVariableText((std::string("GUEST_DESIRE_") + name).c_str(), scratch, kGuestTextCapacity);
  for (const char* name : kOpinionNames)
    g->GetVariableText((std::string("GUEST_OPINION_") + name).c_str(), scratch, kGuestTextCapacity);
  // Restored by hand, without a guard, so an early return added above would leave the guest with
  // the test values.
  g->state = state;
  g->activity = activity;
  g->best = best;
  g->worst = worst;
  for (int i = 0; i < 3; ++i) g->thoughts[i] = thoughts[i];
}

// Runs the appearance helpers over chosen sunburn values and states and ignores their results.
// Sunburn, food illness and state are saved first because this function or the helpers change
// them.
void ForceGuestAppearance() {
  Guest* g = FirstGuest();
  if (g == nullptr) return;
  const float sunburn = g->sunburn, food_ill = g->food_ill;
  const std::uint32_t state = g->state;
  for (float s : {0.0f, -0.5f, -2.0f}) {
    g->sunburn = s;
    GuestSunburnSeverity(*g);
  }
  for (std::uint32_t s : {0u, 12u, 13u, 58u, 64u}) {
    g->state = s;
    GuestIsApproachable(*g);
  }
  GuestPaletteTone(*g);
  GuestFoodIllness(*g);
  // This call adds to the guest's food illness, which is why food_ill is put back below.
  GuestAddFoodIll(*g, 0.25f);
  g->sunburn = sunburn;
  g->food_ill = food_ill;
  g->state = state;
}

namespace {

Guest* SecondGuest(const Guest& first) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return nullptr;
  for (Base* o : m->active_guests)
    if (o != nullptr && o != &first && o->type == kGuest) return dynamic_cast<Guest*>(o);
  return nullptr;
}

// What the placement check changes of a guest and its sprite.
struct PlacementSnapshot {
  // Look() is dereferenced without a test, so the caller must make sure it is not null. The
  // snapshot holds a reference and must not outlive its guest.
  explicit PlacementSnapshot(Guest& g)
      : guest(g), activity_person(g.activity_person), dir(g.Look()->Dir()), frame(g.Look()->Frame()),
        anim_type(g.Look()->AnimType()) {
    for (int i = 0; i < 3; ++i) position[i] = g.position[i];
  }
  void RestorePosition() const { guest.Teleport(position[0], position[1], position[2]); }
  void RestoreSprite() const {
    guest.Look()->SetDir(dir);
    guest.Look()->SetFrame(frame);
    guest.Look()->SetAnimType(anim_type);
  }
  // The full restore is needed only for the first guest; the partner's activity_person is never
  // touched, so its position and sprite suffice.
  void Restore() const {
    RestorePosition();
    RestoreSprite();
    guest.activity_person = activity_person;
  }
  Guest& guest;
  std::int32_t activity_person;
  int dir, frame, anim_type;
  float position[3];
};

// The first water tile of every third row and column whose centre maps back
// to the tile itself.
bool FindSurfaceTile(const map::Grid& grid, map::WorldPoint& out) {
  // Steps of three look at about one tile in nine, so a small patch of water between the steps can
  // be missed and false returned.
  for (std::uint32_t row = 0; row < grid.height; row += 3)
    for (std::uint32_t column = 0; column < grid.width; column += 3) {
      if ((grid.CellAt(column, row).flags & 0x4u) == 0) continue;
      const map::WorldPoint c = grid.TileToWorldCenter(column, row);
      const map::Tile back = grid.WorldPointToTile(c.x, c.y);
      if (back.column == column && back.row == row) {
        out = c;
        return true;
      }
    }
  return false;
}

}  // namespace

// Runs the two-guest placement steps in all eight directions, then the entry point test and the
// surfacing step. It needs two guests that both have a Look(), and puts both back afterwards.
void ForceGuestPlacement() {
  Guest* first = FirstGuest();
  Guest* second = first != nullptr ? SecondGuest(*first) : nullptr;
  if (first == nullptr || second == nullptr || first->Look() == nullptr || second->Look() == nullptr) return;
  const PlacementSnapshot saved(*first), partner(*second);
  // SetupSnogOffset and FaceEachOther find the partner through this id and end in a fatal error
  // without one.
  first->activity_person = static_cast<std::int32_t>(second->id);
  for (int dir = 0; dir < 8; ++dir) {
    first->Look()->SetDir(dir);
    first->SetupSnogOffset();
    // Puts the partner back before the turn, so the facing is worked out from its real position
    // and not from the offset.
    partner.RestorePosition();
    first->FaceEachOther();
  }
  saved.RestoreSprite();
  partner.RestoreSprite();
  GuestIsEntryPointClear(*first);
  map::Grid* grid = game::GetContext().map_grid;
  map::WorldPoint water{};
  if (grid != nullptr && !grid->cells.empty() && FindSurfaceTile(*grid, water)) {
    // Starts the guest on water so that the random search has cells with flag 0x4 around it; the
    // saved position is restored straight after.
    first->Teleport(water.x, water.y, water.z);
    first->SetSurfacePoint();
    saved.RestorePosition();
  }
  saved.Restore();
}

// Installing the probe is all the registration does, and the result is always true.
bool RegisterGuestTestDrivers() {
  SetGuestClearSelectionProbe();
  return true;
}

}  // namespace vux::object
