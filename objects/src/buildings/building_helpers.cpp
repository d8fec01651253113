/*
 * Gives the building code checked access to the catalog, the clock, the text table, the object
 * manager and the message handler. Catalog entries are reached by index, and an index out of range
 * or a missing catalog gives null, so callers test one pointer instead of repeating the checks.
 * Services that are not set have neutral answers, and a message without a handler is dropped.
 * KindOfSlot alone keeps state between calls, a table of commodity kinds shared by all buildings.
 */
#include <cstring>
#include <vector>

#include "base/ascii.h"

#include "building_internal.h"
#include "game/context.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "world/messages.h"

namespace vux::object::building_detail {

const tables::WorldParams* Params() {
  return Services().world_params ? Services().world_params() : nullptr;
}

int CommoditySlotCount(const Building& b) {
  if (b.def == nullptr) return 0;
  const int n = b.def->commodity_slot_count;
  const int stored = static_cast<int>(b.def->slot_commodities.size());
  return n < 0 ? 0 : (n > kCommoditySlots ? kCommoditySlots : (n > stored ? stored : n));
}

// Goes from the slot to a commodity id and from there to the catalog, checking both steps. The
// result points into the catalog's own array, which KindOfSlot needs for its index.
const tables::CommodityDef* CommodityOfSlot(const Building& b, int slot) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || slot < 0 || slot >= CommoditySlotCount(b)) return nullptr;
  const std::int32_t id = b.def->slot_commodities[static_cast<std::size_t>(slot)];
  if (id < 0 || static_cast<std::size_t>(id) >= p->commodities.size()) return nullptr;
  return &p->commodities[static_cast<std::size_t>(id)];
}

// Sorts the whole catalog once by key and afterwards answers from the table. The table is rebuilt
// when the catalog's address or its number of commodities changes, so these two are what mark a
// new catalog.
CommodityKind KindOfSlot(const Building& b, int slot) {
  static const tables::WorldParams* cached = nullptr;
  static std::size_t cached_count = 0;
  static std::vector<CommodityKind> kinds;
  const tables::CommodityDef* c = CommodityOfSlot(b, slot);
  if (c == nullptr) return kPlainCommodity;
  const tables::WorldParams* p = Params();
  if (p != cached || p->commodities.size() != cached_count) {
    static constexpr const char* kHire[] = {"LILOS", "SURFHIRE", "SURFBOARD", "BOATHIRE", "SNORKEL", "PEDHIRE"};
    kinds.assign(p->commodities.size(), kPlainCommodity);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const std::string& key = p->commodities[i].key;
      if (ascii::EqualsNoCase(key, "livevent")) kinds[i] = kLiveEvent;
      for (const char* hire : kHire)
        if (ascii::EqualsNoCase(key, hire)) kinds[i] = kBeachHire;
    }
    cached = p;
    cached_count = p->commodities.size();
  }
  // The distance from the start of the array is the commodity's index, as c points at an element
  // of it.
  const auto at = static_cast<std::size_t>(c - p->commodities.data());
  return at < kinds.size() ? kinds[at] : kPlainCommodity;
}

const tables::CommodityFamilyDef* FamilyOf(const tables::CommodityDef& commodity) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || commodity.family < 0 ||
      static_cast<std::size_t>(commodity.family) >= p->commodity_families.size())
    return nullptr;
  return &p->commodity_families[static_cast<std::size_t>(commodity.family)];
}

const tables::EventDef* EventAt(std::int32_t event) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || event < 0 || static_cast<std::size_t>(event) >= p->events.size()) return nullptr;
  return &p->events[static_cast<std::size_t>(event)];
}

// Null also stands for a building without a beer to serve; the serving code then leaves out the
// drink's effect.
const tables::BeerDef* BeerAt(std::int32_t beer) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || beer < 0 || static_cast<std::size_t>(beer) >= p->beers.size()) return nullptr;
  return &p->beers[static_cast<std::size_t>(beer)];
}

const tables::OpeningHoursDef* HoursOf(const Building& b) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || b.def == nullptr || b.def->opening_hours < 0 ||
      static_cast<std::size_t>(b.def->opening_hours) >= p->opening_hours.size())
    return nullptr;
  return &p->opening_hours[static_cast<std::size_t>(b.def->opening_hours)];
}

// Without a clock the time is 0, which lies before the first show and so selects slot 0.
float DayTime() { return Services().day_time ? Services().day_time() : 0.0f; }

Base* ObjectById(std::int32_t id) {
  const Manager* m = game::GetContext().object_manager;
  // Negative ids are turned away before the cast, since -1 would become 4294967295 and be looked
  // up as a real key.
  if (m == nullptr || id < 0) return nullptr;
  const auto it = m->by_id.find(static_cast<std::uint32_t>(id));
  return it != m->by_id.end() ? it->second : nullptr;
}

// The type tag is compared first, so the dynamic cast runs only for objects that call themselves
// buildings.
Building* BuildingById(std::int32_t id) {
  Base* o = ObjectById(id);
  return o != nullptr && o->type == kBuilding ? dynamic_cast<Building*>(o) : nullptr;
}

// The fallback is static, so the caller gets a pointer that is not null and stays valid after the
// call.
const char16_t* Text(const char* key) {
  static const char16_t kEmpty[1] = {0};
  const char16_t* t = Services().lookup_text ? Services().lookup_text(key) : nullptr;
  return t ? t : kEmpty;
}

void Post(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t flags, std::int32_t data) {
  const messages::Message m{sender, receiver, type, flags, data};
  if (messages::Handler* h = messages::message_facade::Current()) messages::message_facade::Post(*h, m);
}

void PostDelayed(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t flags,
                 std::int32_t data, float delay) {
  messages::Message m;
  m.sender = sender;
  m.receiver = receiver;
  m.type = type;
  m.flags = flags;
  m.data = data;
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::PostDelayed(*h, m, delay);
}

}  // namespace vux::object::building_detail
