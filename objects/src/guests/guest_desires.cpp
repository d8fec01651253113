// Desires: the per-tick growth and decay, the weather's shift, the settling
// of a desire after a visit, and the table of replaceable decision steps.
#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "guest_internal.h"
#include "objects/building.h"

namespace vux::object {
namespace {

using namespace guest_detail;

test::CallCounter g_update_desires("objects.guest-update-desires");
test::CallCounter g_weather("objects.guest-apply-weather-modifiers");
test::CallCounter g_alter("objects.guest-alter-desires");
test::CallCounter g_missed("objects.guest-missed-desire");

// Position is the desire slot: a family key found here at index d settles desires[d], so
// reordering the names would settle the wrong desire.
constexpr const char* kSlotKeys[kDesireCount] = {
    "ACCOMDTN", "ALCOHOL", "AMUSEMNT", "FIRSTAID", "PILLS",    "MEALS",   "PARTYFUN", "SHOWER",  "SNACKS",
    "SOFTDRNK", "SOUVENIR", "SPORTFUN", "SUNBATHE", "SWIMFUN", "RELIEF",  "WATERFUN", "STROLL",  "LEAVE",
    "VANDAL",   "FIGHT",    "FLIRT",    "UMBRELS",  "LOTION",  "HARDSEX", "SLEEP",    "SCARED"};

// The twelve slots that grow at the guest's own rates, with the index of
// their rate in `person` (the sleep rate is not applied here).
constexpr int kRatedSlots[12][2] = {{kDesireAlcohol, 0},  {kDesireAmusement, 1}, {kDesireMeals, 2},
                                    {kDesirePartyFun, 3}, {kDesireSnacks, 4},    {kDesireSoftDrinks, 5},
                                    {kDesireSouvenir, 6}, {kDesireSportFun, 7},  {kDesireSunbathe, 8},
                                    {kDesireSwimFun, 9},  {kDesireWaterFun, 10}, {kDesireStroll, 11}};

// Works in double and stops at 0: 0.5 at rate 0.25 is 0.25 after one unit of dt and 0, not -0.25,
// after three.
void DecayToZero(float& value, float rate, float dt) {
  value = static_cast<float>(static_cast<double>(value) - static_cast<double>(dt) * rate);
  if (value < 0.0f) value = 0.0f;
}

// The desire slot of the commodity the guest's target building sells in
// its desired slot; -1 when there is none.
int DesireOfDestination(const Guest& g, const char* counter) {
  // No destination is an ordinary case and gives -1, while an id that finds no object is fatal.
  // The code after each fatal call uses the value just rejected, so it relies on that call not
  // returning.
  if (g.destination_object == -1) return -1;
  Base* o = FindObjectById(g.destination_object);
  if (o == nullptr) fatal::UnhandledInput(counter, "an index outside the tables");
  if (o->type != kBuilding) return -1;
  const auto* b = dynamic_cast<const Building*>(o);
  const tables::WorldParams* p = Params();
  const int slot = g.desired_commodity_slot;
  if (b == nullptr || b->def == nullptr || p == nullptr || slot < 0 || slot >= b->def->commodity_slot_count ||
      static_cast<std::size_t>(slot) >= b->def->slot_commodities.size())
    fatal::UnhandledInput(counter, "an index outside the tables");
  const std::int32_t commodity = b->def->slot_commodities[static_cast<std::size_t>(slot)];
  // The fixed limits apply on top of the table sizes, so commodity 41 or family 24 is fatal even
  // when the tables hold it.
  if (commodity < 0 || commodity > 40 || static_cast<std::size_t>(commodity) >= p->commodities.size())
    fatal::UnhandledInput(counter, "an index outside the tables");
  const std::int32_t family = p->commodities[static_cast<std::size_t>(commodity)].family;
  if (family < 0 || family >= 24 || static_cast<std::size_t>(family) >= p->commodity_families.size())
    fatal::UnhandledInput(counter, "an index outside the tables");
  const std::string& key = p->commodity_families[static_cast<std::size_t>(family)].key;
  // A family whose key is not a desire slot is no error: it gives -1 and the callers leave the
  // desires alone.
  for (int d = 0; d < kDesireCount; ++d)
    if (ascii::EqualsNoCase(key, kSlotKeys[d])) return d;
  return -1;
}

// Settling one of these also clears the guest's activity, and missing one costs no variety
// opinion.
bool IsPointActivity(int d) { return d == kDesireSunbathe || d == kDesireSwimFun || d == kDesireStroll; }

void RunUpdateDesires(Guest& g) {
  g_update_desires.Count();
  if (g.def != nullptr) DecayDesires(g, *g.def, DeltaTime());
}

}  // namespace

const char* DesireSlotKey(int slot) { return slot >= 0 && slot < kDesireCount ? kSlotKeys[slot] : ""; }

void DecayDesires(Guest& g, const tables::GuestTypeDef& t, float dt) {
  DecayToZero(g.drunk, t.decay_drunk, dt);
  DecayToZero(g.desires[kDesireFlirt], t.decay_flirt, dt);
  DecayToZero(g.desires[kDesireFight], t.decay_fight, dt);
  DecayToZero(g.desires[kDesireVandal], t.decay_vandalise, dt);
  // The second number is an index into person, not a rate. Growth is rate times dt: 0.95 at rate
  // 0.05 reaches 1.05 after two units of dt and is cut to 1 below.
  for (const auto& [slot, rate] : kRatedSlots)
    g.desires[slot] = static_cast<float>(static_cast<double>(g.desires[slot]) + static_cast<double>(dt) * g.person[rate]);
  // Written as a select, not a conditional store, so the compiler clamps
  // the whole array a vector at a time (a NaN stays as it was either way).
  for (float& d : g.desires) d = d > 1.0f ? 1.0f : d;
  if (g.ill == 0) {
    // Crossing 0.99 starts the illness and pins the value at 1, so 0.995 becomes 1 while 0.9
    // decays. Once ill is set, this function leaves food_ill alone.
    if (g.food_ill > 0.99f) {
      g.ill = 1;
      g.food_ill = 1.0f;
    } else {
      DecayToZero(g.food_ill, t.decay_illness, dt);
    }
  }
}

void Guest::UpdateDesires() { RunUpdateDesires(*this); }

void ApplyWeatherModifiers(Guest& g) {
  g_weather.Count();
  const float* m = GetGuestServices().weather_desire_modifiers ? GetGuestServices().weather_desire_modifiers() : nullptr;
  // The service is optional and may also return null; either way the desires stay unchanged,
  // though the call is counted.
  if (m == nullptr) return;
  // No clamp here: 0.9 plus 0.3 stays at 1.2 until the next DecayDesires cuts it to 1.
  for (int i = 0; i < kDesireCount; ++i) g.desires[i] += m[i];
}

void GuestApplyWeatherModifiers(Guest* g) {
  // Goes through the table, so a replaced step takes effect; an empty entry does nothing.
  if (g != nullptr && g_guestSeams.applyWeatherModifiers) g_guestSeams.applyWeatherModifiers(*g);
}

void Guest::AlterDesires() {
  const int d = DesireOfDestination(*this, "objects.guest-alter-desires");
  if (d >= 0) {
    desires[d] = 0.0f;
    if (d == kDesireRelief) {
      CopyAnimationName(walk_animation, "D_WALK_NORMAL");
      CopyAnimationName(stand_animation, "D_STAND_NORMAL");
    }
    const bool food = d == kDesireAlcohol || d == kDesireMeals || d == kDesireSnacks || d == kDesireSoftDrinks;
    // Food and drink raise relief by 0.1, capped at 1, so 0.95 becomes 1 and not 1.05. State 14 is
    // exempt.
    if (food && state != 14) {
      const double relief = static_cast<double>(desires[kDesireRelief]) + static_cast<double>(0.1f);
      desires[kDesireRelief] = relief < 1.0 ? static_cast<float>(relief) : 1.0f;
    }
    if (IsPointActivity(d)) activity = 0;
  }
  // Reset even when no desire was settled.
  times_blocked = 0;
  g_alter.Count();
}

void Guest::MissedDesire() {
  const int d = DesireOfDestination(*this, "objects.guest-missed-desire");
  if (d >= 0) {
    // A miss without an active retry only marks one as pending and keeps the desire; the desire is
    // given up when the retry is missed too.
    if (missed_retry_active) {
      desires[d] = 0.0f;
      if (IsPointActivity(d)) {
        activity = 0;
      } else if (d != kDesireRelief) {
        // The loss stops at 0: an opinion of 0.05 with a loss of 0.1 ends at 0, not -0.05.
        const double v = static_cast<double>(opinion[kVariety]) - Loss(*this, kVariety);
        opinion[kVariety] = v > 0.0 ? static_cast<float>(v) : 0.0f;
      }
    } else {
      missed_retry_pending = 1;
    }
  }
  g_missed.Count();
}

// Entries are matched to the fields of GuestSeams by position, so a new step must go at the same
// place in both. Replacing an entry affects only callers that go through the table;
// Guest::UpdateDesires calls RunUpdateDesires directly.
GuestSeams g_guestSeams = {
    RunUpdateDesires,
    [](Guest& g) { g.UpdateOpinions(); },
    [](Guest& g) { g.AlterQueueOpinion(); },
    [](Guest& g) { g.AlterSafetyOpinion(); },
    [](Guest& g) { g.UpdatePriceScore(); },
    [](Guest& g) { g.AlterPriceOpinion(); },
    [](Guest& g) { g.UpdatePurchaseOpinion(); },
    [](Guest& g) { g.ReactToSpottedEvent(); },
    [](Guest& g) { return g.CheckBedTime(); },
    [](Guest& g) { return g.CheckLeaveResort(); },
    [](Guest& g) { g.UpdateDrowning(); },
    [](Guest& g) { g.DecideSwimAction(); },
    [](Guest& g) { return g.StartStomachIllness(); },
    [](Guest& g) { g.LookForVandalItem(); },
    [](Guest& g) { g.VandaliseBin(); },
    [](Guest& g) { g.FindFightPoint(); },
    [](Guest& g) { g.FindFightPerson(); },
    [](Guest& g) { g.TellNearbyOfFight(); },
    [](Guest& g, int slot, float strength) { g.SetRepeatAction(slot, strength); },
    [](Guest& g) { return g.FindSunbathePoint(); },
    GuestFindSwimPoint,
    ApplyWeatherModifiers,
};

}  // namespace vux::object
