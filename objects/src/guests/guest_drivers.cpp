// The guest's self-checks that the automation harness runs: selection,
// panel texts and appearance on the first guest, each leaving the guest as
// it found it, and the probe that keeps class-wide selection clearing out of
// the selection check.
#include "base/call_counter.h"
#include "game/context.h"
#include "guest_internal.h"
#include "objects/manager.h"
#include "objects/object_queries.h"

namespace vux::object {
namespace {

bool g_selectionCheck = false;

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
constexpr const char* kDesireNames[] = {
    "ACCOMDTN", "ALCOHOL", "AMUSEMENT", "FIRSTAID", "HEADACHE", "MEALS",   "PARTYFUN", "SHOWER",  "SNACKS",
    "SOFTDRNK", "SOUVENIR", "SPORTFUN", "SUNBATHE", "SWIMFUN", "RELEIF",  "WATERFUN", "STROLL",  "LEAVE",
    "VANDAL",   "FIGHT",    "FLIRT",    "UMBRELS",  "SUNTAN",  "HARDSEX", "SLEEP",    "SCARED"};
constexpr const char* kOpinionNames[] = {"BEAUTY", "CROWDING", "TOTTY", "PRICE", "VARIETY", "CLEANLINESS", "SAFETY"};

}  // namespace

bool GuestSelectionCheckRunning() { return g_selectionCheck; }

void SetGuestClearSelectionProbe() {
  object_manager::g_clearSelectionProbe = [](Manager*, unsigned) { return g_selectionCheck; };
}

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
  g_selectionCheck = true;
  g->select_level = 0;
  g->OnSelect(0, 0);
  g->OnSelect(1, 0);
  g->ReduceSelectionToHover();
  g->ClearSelection();
  int point[2] = {-100000, -100000};
  GuestTrySelectAtScreenPoint(*g, point);
}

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
  for (const char* name : kDesireNames)
    g->GetVariableText((std::string("GUEST_DESIRE_") + name).c_str(), scratch, kGuestTextCapacity);
  for (const char* name : kOpinionNames)
    g->GetVariableText((std::string("GUEST_OPINION_") + name).c_str(), scratch, kGuestTextCapacity);
  g->state = state;
  g->activity = activity;
  g->best = best;
  g->worst = worst;
  for (int i = 0; i < 3; ++i) g->thoughts[i] = thoughts[i];
}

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
  GuestAddFoodIll(*g, 0.25f);
  g->sunburn = sunburn;
  g->food_ill = food_ill;
  g->state = state;
}

bool RegisterGuestTestDrivers() {
  SetGuestClearSelectionProbe();
  return true;
}

}  // namespace vux::object
