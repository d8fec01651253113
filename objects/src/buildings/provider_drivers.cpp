// Self-check drivers of the commodity providers, run by the automation harness
// on the running World: each driven count checks the lists, the slot
// usability and the slot prices against the buildings themselves and records
// one check per subject on the driven counter.
#include <cmath>
#include <cstdint>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "building_internal.h"
#include "game/context.h"
#include "objects/manager.h"
#include "objects/providers.h"
#include "world/world.h"

namespace vux::object {
namespace {

using namespace building_detail;

constexpr const char* kRebuild = "objects.providers-rebuild";
constexpr const char* kUsable = "objects.providers-is-slot-usable";
constexpr const char* kPrice = "objects.building-get-slot-price";

commodity::Providers* WorldProviders(const char* counter) {
  const world::World* w = game::GetContext().world;
  if (w == nullptr || w->providers == nullptr || game::GetContext().object_manager == nullptr) {
    log::Write("autotest: FAILED call-drive %s: no world", counter);
    return nullptr;
  }
  return w->providers;
}

std::vector<Building*> Buildings() {
  std::vector<Building*> out;
  for (Base* o : game::GetContext().object_manager->active_buildings)
    if (auto* b = dynamic_cast<Building*>(o)) out.push_back(b);
  return out;
}

// Slots of the building whose commodity belongs to the family.
std::size_t SlotsOfFamily(const Building& b, std::int32_t family) {
  std::size_t n = 0;
  for (int s = 0; s < CommoditySlotCount(b); ++s) {
    const tables::CommodityDef* c = CommodityOfSlot(b, s);
    n += c != nullptr && c->family == family ? 1 : 0;
  }
  return n;
}

std::int32_t FamilyIdOf(const char* key) {
  const tables::WorldParams* p = Params();
  for (std::size_t i = 0; p != nullptr && i < p->commodity_families.size(); ++i)
    if (p->commodity_families[i].key == key) return static_cast<std::int32_t>(i);
  return -1;
}

// Every desire list names living buildings selling its family, each such
// slot once.
std::string CheckLists(const commodity::Providers& p, const std::vector<Building*>& buildings) {
  for (int d = 0; d < commodity::kDesireSlots; ++d) {
    const std::int32_t family = FamilyIdOf(DesireSlotFamily(d));
    std::size_t expected = 0;
    for (const Building* b : buildings) expected += family < 0 ? 0 : SlotsOfFamily(*b, family);
    if (p.lists[d].size() != expected)
      return "desire " + std::to_string(d) + " lists " + std::to_string(p.lists[d].size()) + " of " +
             std::to_string(expected) + " slots";
    for (const commodity::ProviderEntry& e : p.lists[d]) {
      const Building* b = BuildingById(e.building);
      const tables::CommodityDef* c = b != nullptr ? CommodityOfSlot(*b, e.slot) : nullptr;
      if (c == nullptr || c->family != family)
        return "desire " + std::to_string(d) + " lists building " + std::to_string(e.building) + " slot " +
               std::to_string(e.slot);
    }
  }
  return {};
}

void DriveRebuild(int count) {
  commodity::Providers* p = WorldProviders(kRebuild);
  if (p == nullptr) return;
  test::CallCounter& counter = ProviderCounter(kRebuild);
  for (int run = 0; run < count; ++run) {
    commodity_providers::Rebuild(p);
    const std::string why = CheckLists(*p, Buildings());
    counter.Record(why.empty(), why);
  }
}

// A slot that sells no beach-hire commodity is always usable, a missing
// building never, and asking twice gives the same answer.
void DriveUsable(int count) {
  commodity::Providers* p = WorldProviders(kUsable);
  if (p == nullptr) return;
  test::CallCounter& counter = ProviderCounter(kUsable);
  for (int run = 0; run < count; ++run) {
    for (Building* b : Buildings()) {
      const auto id = static_cast<std::int32_t>(b->id);
      for (int s = 0; s < CommoditySlotCount(*b); ++s) {
        const bool usable = commodity_providers::IsSlotUsable(p, id, s);
        const bool ok = usable == commodity_providers::IsSlotUsable(p, id, s) &&
                        (usable || KindOfSlot(*b, s) == kBeachHire);
        counter.Record(ok, "building " + std::to_string(id) + " slot " + std::to_string(s));
      }
    }
    counter.Record(!commodity_providers::IsSlotUsable(p, -1, 0), "missing building usable");
  }
}

// Sale prices follow the slot (or the running show); reference prices are
// finite.
void DrivePrice(int count) {
  if (WorldProviders(kPrice) == nullptr) return;
  test::CallCounter& counter = ProviderCounter(kPrice);
  for (int run = 0; run < count; ++run) {
    for (Building* b : Buildings()) {
      for (int s = 0; s < CommoditySlotCount(*b); ++s) {
        const double price = commodity_providers::SlotPrice(b, s);
        const double reference = commodity_providers::SlotReferencePrice(b, s);
        const double expected = KindOfSlot(*b, s) == kLiveEvent
                                    ? (b->events != nullptr ? b->events->Current().price : 0.0)
                                    : static_cast<double>(b->commodity_price[s]);
        const bool ok = (price == expected || (std::isnan(price) && std::isnan(expected))) && std::isfinite(reference);
        counter.Record(ok, "building " + std::to_string(b->id) + " slot " + std::to_string(s) + " price " +
                               std::to_string(price) + " reference " + std::to_string(reference));
      }
    }
  }
}

}  // namespace

bool RegisterCommodityProviderDrivers() {
  test::SetCallDriver(kRebuild, DriveRebuild);
  test::SetCallDriver(kUsable, DriveUsable);
  test::SetCallDriver(kPrice, DrivePrice);
  return true;
}

}  // namespace vux::object
