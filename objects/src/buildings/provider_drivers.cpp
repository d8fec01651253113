// Self-exercising drivers of the commodity providers, started by the
// harness's "call-drive" on the running World: each rewrites every building's
// definition slots, beach areas, events record, beer and slot prices in turn,
// calls the provider rebuild, the slot usability test or the slot prices, and
// writes everything back per building. They check no result.
#include <array>
#include <cstdint>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "building_internal.h"
#include "game/context.h"
#include "objects/manager.h"
#include "objects/providers.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::object {
namespace {

using namespace building_detail;

constexpr int kSlots = 5;

std::vector<Building*> Buildings() {
  std::vector<Building*> out;
  for (Base* o : game::GetContext().object_manager->active_buildings)
    if (auto* b = dynamic_cast<Building*>(o)) out.push_back(b);
  return out;
}

commodity::Providers* WorldProviders(const char* driver, bool needs_building) {
  const world::World* w = game::GetContext().world;
  const Manager* m = game::GetContext().object_manager;
  if (w == nullptr || m == nullptr || w->providers == nullptr || (needs_building && Buildings().empty())) {
    log::Write("autotest: FAILED call-drive %s: no world", driver);
    return nullptr;
  }
  return w->providers;
}

// The definition is shared by every building of its kind; the drivers edit
// it in place and write it back before the next building.
tables::BuildingDef& DefOf(Building& b) { return const_cast<tables::BuildingDef&>(*b.def); }

std::vector<map::Area>* Areas(bool sea) {
  map::Grid* g = game::GetContext().map_grid;
  if (g == nullptr) return nullptr;
  return sea ? &g->sea_areas : &g->beach_areas;
}

// What a driver edits of one building and the grid, written back field by
// field. The open flag of a beach area is kept with its sea area's, which the
// hire slots read.
struct CommoditySnapshot {
  Building* building = nullptr;
  std::array<std::int32_t, kSlots> commodities{};
  std::int32_t count = 0;
  BuildingEvents* events = nullptr;
  std::int32_t beer = -1;
  std::array<float, kSlots> prices{};
  std::array<std::array<float, 2>, kSlots> intensities{};
  std::vector<std::uint8_t> beach_closed, sea_closed;

  explicit CommoditySnapshot(Building& b) : building(&b) {
    const tables::BuildingDef& d = *b.def;
    for (std::size_t s = 0; s < kSlots && s < d.slot_commodities.size(); ++s) commodities[s] = d.slot_commodities[s];
    count = d.commodity_slot_count;
    events = b.events;
    beer = b.beer;
    for (int s = 0; s < kSlots; ++s) {
      prices[static_cast<std::size_t>(s)] = b.commodity_price[s];
      intensities[static_cast<std::size_t>(s)] = {b.commodity_intensity[s][0], b.commodity_intensity[s][1]};
    }
    for (bool sea : {false, true}) {
      std::vector<std::uint8_t>& out = sea ? sea_closed : beach_closed;
      if (std::vector<map::Area>* areas = Areas(sea))
        for (const map::Area& a : *areas) out.push_back(a.closed);
    }
  }
  void Restore() const {
    Building& b = *building;
    tables::BuildingDef& d = DefOf(b);
    for (std::size_t s = 0; s < kSlots && s < d.slot_commodities.size(); ++s) d.slot_commodities[s] = commodities[s];
    d.commodity_slot_count = count;
    b.events = events;
    b.beer = beer;
    for (int s = 0; s < kSlots; ++s) {
      b.commodity_price[s] = prices[static_cast<std::size_t>(s)];
      b.commodity_intensity[s][0] = intensities[static_cast<std::size_t>(s)][0];
      b.commodity_intensity[s][1] = intensities[static_cast<std::size_t>(s)][1];
    }
    for (bool sea : {false, true}) {
      const std::vector<std::uint8_t>& saved = sea ? sea_closed : beach_closed;
      if (std::vector<map::Area>* areas = Areas(sea))
        for (std::size_t i = 0; i < areas->size() && i < saved.size(); ++i) (*areas)[i].closed = saved[i];
    }
  }
};

void SetSlot(Building& b, std::size_t slot, std::int32_t commodity) {
  tables::BuildingDef& d = DefOf(b);
  if (slot < d.slot_commodities.size()) d.slot_commodities[slot] = commodity;
}

std::int32_t CommodityCount() {
  const tables::WorldParams* p = Params();
  return p != nullptr ? static_cast<std::int32_t>(p->commodities.size()) : 0;
}

// The stamp -1 makes the rebuild run whatever it saw last.
void StampAndRebuild(commodity::Providers* p) {
  p->building_count_stamp = -1;
  commodity_providers::Rebuild(p);
}

void DriveRebuild(int count) {
  commodity::Providers* p = WorldProviders("commodity-providers-rebuild", false);
  if (p == nullptr) return;
  for (int pass = 0; pass < count; ++pass) {
    StampAndRebuild(p);
    for (Building* b : Buildings()) {
      const CommoditySnapshot saved(*b);
      for (std::int32_t k = 0; k < CommodityCount(); ++k) {
        SetSlot(*b, 0, k);
        DefOf(*b).commodity_slot_count = k % 6;
        StampAndRebuild(p);
      }
      saved.Restore();
    }
    StampAndRebuild(p);  // the table matches the restored definitions
  }
}

// Every area closed, then open, then each by the next bit of a small
// generator.
struct AreaBits {
  std::uint32_t state = 35534;
  std::uint8_t Next() {
    const std::uint32_t f = state * 26125u + 62303u;
    state = f % 65536u;
    return static_cast<std::uint8_t>((f >> 8) & 1u);
  }
};

void SetAreasClosed(std::uint8_t closed) {
  for (bool sea : {false, true})
    if (std::vector<map::Area>* areas = Areas(sea))
      for (map::Area& a : *areas) a.closed = closed;
}

void DriveUsable(int count) {
  commodity::Providers* p = WorldProviders("commodity-providers-is-slot-usable", true);
  if (p == nullptr) return;
  AreaBits bits;
  for (int pass = 0; pass < count; ++pass) {
    for (Building* b : Buildings()) {
      const auto id = static_cast<std::int32_t>(b->id);
      const CommoditySnapshot saved(*b);
      for (int s = 0; s < b->def->commodity_slot_count; ++s) commodity_providers::IsSlotUsable(p, id, s);
      for (std::int32_t k = 0; k < CommodityCount(); ++k) {
        SetSlot(*b, 0, k);
        SetAreasClosed(1);
        commodity_providers::IsSlotUsable(p, id, 0);
        SetAreasClosed(0);
        commodity_providers::IsSlotUsable(p, id, 0);
        if (std::vector<map::Area>* beach = Areas(false)) {
          std::vector<map::Area>* sea = Areas(true);
          for (std::size_t i = 0; i < beach->size(); ++i) {
            const auto open = bits.Next();  // an open area is not closed
            (*beach)[i].closed = static_cast<std::uint8_t>(open ^ 1u);
            if (i < sea->size()) (*sea)[i].closed = (*beach)[i].closed;
          }
        }
        commodity_providers::IsSlotUsable(p, id, 0);
      }
      saved.Restore();
    }
  }
}

struct PriceDraws {
  std::uint32_t state = 20281789u;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Beer-priced slots under every beer and none, the live event's price from a
// fixture show record, and prices and intensities far from the catalog's.
void DrivePrice(int count) {
  if (WorldProviders("building-get-slot-price", true) == nullptr) return;
  const tables::WorldParams* params = Params();
  const auto events = static_cast<std::uint32_t>(params != nullptr ? params->events.size() : 0);
  const auto beers = static_cast<std::int32_t>(params != nullptr ? params->beers.size() : 0);
  PriceDraws draws;
  for (int pass = 0; pass < count; ++pass) {
    for (Building* b : Buildings()) {
      const CommoditySnapshot saved(*b);
      for (int s = 0; s < b->def->commodity_slot_count; ++s) {
        commodity_providers::SlotPrice(b, s);
        commodity_providers::SlotReferencePrice(b, s);
      }
      BuildingEvents show;
      constexpr float kShowPrices[3] = {1.5f, 3.75f, 6.0f};
      for (int i = 0; i < 3; ++i) {
        const std::uint32_t draw = draws.Next();  // taken even without events to choose from
        show.slots[i].event = events != 0 ? static_cast<std::int32_t>(draw % events) : -1;
        show.slots[i].price = kShowPrices[i];
      }
      b->events = &show;
      for (int s = 0; s < kSlots; ++s) {
        b->commodity_price[s] = static_cast<float>(draws.Next() % 65536u) / 64.0f;
        const float intensity = static_cast<float>(draws.Next() % 256u) / 7.0f;
        b->commodity_intensity[s][0] = b->commodity_intensity[s][1] = intensity;
      }
      for (std::int32_t k = 0; k < CommodityCount(); ++k) {
        for (int s = 0; s < kSlots; ++s) {
          SetSlot(*b, static_cast<std::size_t>(s), k);
          show.current = static_cast<std::int32_t>(draws.Next() % 3u);
          for (std::int32_t beer = -1; beer < beers; ++beer) {
            b->beer = beer;
            commodity_providers::SlotPrice(b, s);
            commodity_providers::SlotReferencePrice(b, s);
          }
        }
      }
      saved.Restore();
    }
  }
}

}  // namespace

bool RegisterCommodityProviderDrivers() {
  test::SetCallDriver("objects.providers-rebuild", DriveRebuild);
  test::SetCallDriver("objects.providers-is-slot-usable", DriveUsable);
  test::SetCallDriver("objects.building-get-slot-price", DrivePrice);
  return true;
}

}  // namespace vux::object
