/*
 * Answers which building can serve a guest's desire, and at what price. Rebuild groups the
 * commodity slots of the active buildings into one list per desire slot; FindProvider then scores
 * the entries of one list by distance, the provider score and a small random term, and reports
 * buildings that are shut. FindProvider does not refresh the lists, so Rebuild has to run first,
 * and again after the buildings change. The commodity_providers functions wrap these with call
 * counters and, for searches, an observer.
 */
#include "objects/providers.h"

#include <cstdlib>
#include <string>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "building_internal.h"
#include "game/context.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace building_detail;

test::CallCounter g_construct("objects.providers-construct");
test::CallCounter g_destruct("objects.providers-destruct");
test::CallCounter g_rebuild("objects.providers-rebuild");
test::CallCounter g_find("objects.providers-find-provider");
test::CallCounter g_usable("objects.providers-is-slot-usable");
test::CallCounter g_price("objects.building-get-slot-price");
test::CallCounter g_reference("objects.building-get-slot-reference-price");

void (*g_observer)(const ProviderSearchRecord&) = nullptr;

// Indexed by desire slot, so the order is fixed: Rebuild fills list d from the family named at d,
// and the list stays empty when no family has that key.
constexpr const char* kFamilies[commodity::kDesireSlots] = {
    "ACCOMDTN", "ALCOHOL",  "AMUSEMNT", "FIRSTAID", "PILLS",  "MEALS", "PARTYFUN", "SHOWER", "SNACKS",
    "SOFTDRNK", "SOUVENIR", "SPORTFUN", "SUNBATHE", "SWIMFUN", "RELIEF", "WATERFUN", "STROLL", "LEAVE",
    "VANDAL",   "FIGHT",    "FLIRT",    "NONE",     "LOTION", "NONE",  "NONE",     "NONE"};

std::int32_t FamilyId(const char* key) {
  const tables::WorldParams* p = Params();
  for (std::size_t i = 0; p != nullptr && i < p->commodity_families.size(); ++i)
    if (ascii::EqualsNoCase(p->commodity_families[i].key, key)) return static_cast<std::int32_t>(i);
  return -1;
}

// The ids list runs beside the building list (a saved object of the wrong
// type leaves a null building but keeps its id), so hashing it reads no object.
std::uint64_t HashIds(const Manager& m) {
  // Order matters as well as content: each id is xored in before the next multiplication, so two
  // ids that trade places normally give a different hash. Entries store list positions, which such
  // a swap would make stale.
  std::uint64_t h = 0xcbf29ce484222325ull;
  if (m.building_ids.size() == m.active_buildings.size()) {
    for (const std::uint32_t id : m.building_ids) h = (h ^ id) * 0x100000001b3ull;
    return h;
  }
  for (const Base* b : m.active_buildings)
    h = (h ^ (b != nullptr ? static_cast<std::uint32_t>(b->id) : 0u)) * 0x100000001b3ull;
  return h;
}

bool SouvenirShopAllowed() {
  const tables::WorldParams* p = Params();
  if (p == nullptr) return false;
  for (const tables::BuildingDef& d : p->buildings)
    if (ascii::EqualsNoCase(d.key, "SOUVSHOP")) return d.max_instances != 0;
  return false;
}

void Report(Building* b, const std::string& key, std::int32_t guest, ThoughtCallback callback, void* user) {
  const char16_t* text = Text(key.c_str());
  // A callback takes the place of the building's own thought list; only without one is the thought
  // stored on the building.
  if (callback != nullptr) callback(user, b, text, guest);
  else BuildingAddThought(b, text, guest);
}

// Picks text variant 1 to 3; a draw of 7 gives 1 + 7 % 3 = 2. It consumes a draw from the game's
// generator, so each reported closure shifts the draws that follow.
std::string Variant() { return std::to_string(1 + game::Rand() % 3); }

bool HireSlotUsable(const Building& b) {
  const map::Grid* g = game::GetContext().map_grid;
  // Without beach areas no hire slot is usable (the grid's own search would stop).
  if (g == nullptr || g->beach_areas.empty()) return false;
  const unsigned area = g->GetBeachAreaOfPoint(b.position[0], b.position[1], b.position[2]);
  // Beach and sea areas share one index here: a point in beach area 2 depends on the closed flag
  // of sea area 2. The size test also turns away an index beyond the sea list.
  return area < g->sea_areas.size() && g->sea_areas[area].closed == 0;
}

bool SlotUsable(const Building* b, int slot) {
  return b != nullptr && (KindOfSlot(*b, slot) != kBeachHire || HireSlotUsable(*b));
}

// The entry's building: the one Rebuild saw while the building list still
// holds it at the same place, else a look-up by id (the list changed since).
Building* EntryBuilding(const Manager* m, const commodity::ProviderEntry& e) {
  // The stored pointer is compared, not followed, until id and position both match, because the
  // building may be gone since Rebuild.
  if (m != nullptr && e.object != nullptr && e.list_index >= 0) {
    const auto at = static_cast<std::size_t>(e.list_index);
    if (at < m->active_buildings.size() && at < m->building_ids.size() &&
        m->building_ids[at] == static_cast<std::uint32_t>(e.building) &&
        m->active_buildings[at] == static_cast<Base*>(e.object))
      return e.object;
  }
  return BuildingById(e.building);
}


}  // namespace

bool IsSlotUsable(std::int32_t building_id, int slot) { return SlotUsable(BuildingById(building_id), slot); }

const char* DesireSlotFamily(int slot) {
  return slot >= 0 && slot < commodity::kDesireSlots ? kFamilies[slot] : "";
}

double SlotPrice(const Building& b, int slot) {
  const tables::CommodityDef* c = CommodityOfSlot(b, slot);
  // A live event is priced by the current entry of the events record; the slot's own price is
  // ignored, and without a record the price is 0.
  if (c != nullptr && ascii::EqualsNoCase(c->key, "livevent"))
    return b.events != nullptr ? b.events->Current().price : 0.0;
  return slot >= 0 && slot < kCommoditySlots ? b.commodity_price[slot] : 0.0;
}

double SlotReferencePrice(const Building& b, int slot) {
  const tables::CommodityDef* c = CommodityOfSlot(b, slot);
  if (c == nullptr) return 0.0;
  double base = 0.0;
  const tables::CommodityFamilyDef* f = FamilyOf(*c);
  // The alcohol family is tested first, so its base comes from the building's current beer, not
  // the definition's slot price. With no beer found the base is 0.
  if (f != nullptr && ascii::EqualsNoCase(f->key, "alcohol")) {
    const tables::BeerDef* beer = BeerAt(b.beer);
    base = beer != nullptr ? beer->price : 0.0;
  } else if (ascii::EqualsNoCase(c->key, "livevent")) {
    const tables::EventDef* e = b.events != nullptr ? EventAt(b.events->Current().event) : nullptr;
    base = e != nullptr ? e->price : 0.0;
  } else {
    base = b.def->slot_prices[static_cast<std::size_t>(slot)];
  }
  // The building's factor scales the base: factor 1.5 on a base of 4.0 gives 6.0.
  return static_cast<double>(b.commodity_price_factor[slot]) * base;
}

void Rebuild(commodity::Providers& providers) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return;
  const auto count = static_cast<std::int32_t>(m->active_buildings.size());
  const std::uint64_t h = HashIds(*m);
  // Only the count and ids are compared, so a changed slot in a definition goes unnoticed; setting
  // the stamp to -1 forces the work, as no list size equals it.
  if (providers.built && providers.building_count_stamp == count && providers.id_hash == h) return;
  providers.built = true;
  providers.id_hash = h;
  for (int d = 0; d < commodity::kDesireSlots; ++d) {
    const std::int32_t family = FamilyId(kFamilies[d]);
    std::vector<commodity::ProviderEntry>& list = providers.lists[d];
    list.clear();
    if (family < 0) continue;
    for (std::size_t at = 0; at < m->active_buildings.size(); ++at) {
      auto* b = dynamic_cast<Building*>(m->active_buildings[at]);
      if (b == nullptr) continue;
      int tile[2];
      b->GetTilePosition(tile);
      // A building gets an entry for each matching slot, so one with two slots of the family
      // competes twice.
      for (int s = 0; s < CommoditySlotCount(*b); ++s) {
        const tables::CommodityDef* c = CommodityOfSlot(*b, s);
        if (c != nullptr && c->family == family)
          list.push_back({static_cast<std::int32_t>(b->id), s, tile[0], tile[1], static_cast<std::int32_t>(at), b,
                          KindOfSlot(*b, s)});
      }
    }
  }
  providers.building_count_stamp = count;
}

ProviderResult FindProvider(commodity::Providers& providers, const ProviderSearch& search, int& closed_count,
                            int& beach_closed_count, ThoughtCallback callback, void* user) {
  ProviderResult result;
  if (search.slot < 0 || search.slot >= commodity::kDesireSlots || search.tile == nullptr) return result;
  const std::vector<commodity::ProviderEntry>& list = providers.lists[search.slot];
  if (list.empty()) {
    // With no provider listed the caller's counters are zeroed, while the search below only adds
    // to them.
    closed_count = beach_closed_count = 0;
    // Slot 10 is SOUVENIR in kFamilies; an empty list there counts as a failed search only where
    // the definitions allow a shop.
    if (search.slot != 10 || SouvenirShopAllowed()) ++providers.failed_searches[search.slot];
    return result;
  }
  constexpr double kJitter = -32769.0 / 1073741824.0;
  const double m = static_cast<double>(0.0009f), n = static_cast<double>(0.001f);
  float best = -1.0f;
  bool chosen = false;
  const Manager* manager = game::GetContext().object_manager;
  const bool female = search.sex != 0;
  std::uint64_t scores = 0;
  for (const commodity::ProviderEntry& e : list) {
    Building* b = EntryBuilding(manager, e);
    if (b == nullptr) continue;
    if (e.building == search.skip_id) {
      if (!chosen) result.retry = true;
      continue;
    }
    const auto kind = static_cast<CommodityKind>(e.kind);
    const bool usable = kind != kBeachHire || HireSlotUsable(*b);
    if (b->open_status == 0 && usable) {
      const float d = static_cast<float>(std::abs(search.tile[0] - e.tile_x) + std::abs(search.tile[1] - e.tile_y));
      const float p = ProviderScoreOf(*b, e.slot, female ? 1 : 0, kind);
      ++scores;
      const double r = game::Rand();
      // At 64 tiles away, a provider score of 0.2 and a draw of 0 give 0.75 + 0.2 + 0.001 = 0.951.
      // A draw of 16384 takes off about 0.00045, far less than the 0.0039 that one tile costs, so
      // the random term mainly separates near-equal buildings.
      const double score = (((1.0 - static_cast<double>(d) / 256.0) + (r * kJitter) * m) + p) + n;
      if (score > best) {
        best = static_cast<float>(score);
        result.building_id = e.building;
        result.slot = e.slot;
        result.found = chosen = true;
      }
    } else if (BuildingIsUserOrPowerClosedDuringHours(b)) {
      // While nothing is chosen, the last such building's id is returned with found still false.
      if (!chosen) result.building_id = e.building;
      ++closed_count;
      Report(b, "GUEST_THOUGHT_CLOSED_" + b->def->key + Variant(), search.guest_id, callback, user);
    } else if (usable) {
      result.retry = true;
    } else {
      // A beach closure is the weaker fallback: once closed_count is above 0 it no longer sets the
      // id.
      if (!chosen && closed_count == 0) {
        result.building_id = e.building;
        result.slot = e.slot;
      }
      ++beach_closed_count;
      const tables::CommodityDef* c = CommodityOfSlot(*b, e.slot);
      Report(b, "GUEST_THOUGHT_BEACH_CLOSED_" + (c ? c->key : std::string()) + Variant(), search.guest_id, callback,
             user);
    }
  }
  CountProviderScores(scores);
  // Entries passed over may have set retry before or after the choice; a found provider cancels
  // it.
  if (chosen) result.retry = false;
  return result;
}

void SetProviderSearchObserver(void (*observer)(const ProviderSearchRecord&)) { g_observer = observer; }

namespace commodity_providers {

commodity::Providers* Create() {
  g_construct.Count();
  return new commodity::Providers();
}

void Destroy(commodity::Providers* providers) {
  if (providers == nullptr) return;
  g_destruct.Count();
  delete providers;
}

void Rebuild(commodity::Providers* providers) {
  const std::int32_t stamp = providers->building_count_stamp;
  object::Rebuild(*providers);
  if (providers->building_count_stamp != stamp) g_rebuild.Count();
}

std::int32_t FindProvider(commodity::Providers* providers, int& building_slot, char& found, int& other_count,
                          int& closed_count, int& beach_closed_count, char& retry, int sex, int slot,
                          const std::int32_t* tile, int skip_id, int guest_id) {
  g_find.Count();
  const ProviderSearch search{sex, slot, tile, skip_id, guest_id};
  ProviderSearchRecord record;
  record.search = search;
  if (tile != nullptr) record.tile_x = tile[0], record.tile_y = tile[1];
  record.closed_before = closed_count;
  record.beach_closed_before = beach_closed_count;
  // No callback is passed, so closure thoughts land in the buildings' own lists.
  const ProviderResult r = object::FindProvider(*providers, search, closed_count, beach_closed_count, nullptr, nullptr);
  // With an empty list or a slot out of range the caller's building_slot is left as it was.
  if (slot >= 0 && slot < commodity::kDesireSlots && !providers->lists[slot].empty()) building_slot = r.slot;
  found = r.found ? 1 : 0;
  other_count = r.other_count;
  retry = r.retry ? 1 : 0;
  if (g_observer != nullptr) {
    record.building_id = r.building_id;
    record.slot = r.slot;
    record.closed_after = closed_count;
    record.beach_closed_after = beach_closed_count;
    record.other_count = r.other_count;
    record.found = r.found;
    record.retry = r.retry;
    g_observer(record);
  }
  return r.building_id;
}

bool IsSlotUsable(commodity::Providers*, std::int32_t building_id, int slot) {
  g_usable.Count();
  return object::IsSlotUsable(building_id, slot);
}

double SlotPrice(Building* building, int slot) {
  g_price.Count();
  return object::SlotPrice(*building, slot);
}

double SlotReferencePrice(Building* building, int slot) {
  g_reference.Count();
  return object::SlotReferencePrice(*building, slot);
}

}  // namespace commodity_providers

}  // namespace vux::object
