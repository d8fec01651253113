#pragma once
// Commodity providers: per desire slot (26) the building commodity slots that
// sell a commodity of the slot's family, rebuilt when the set of buildings
// changes, and the scored search a guest runs when a desire wins. Every random
// draw goes through vux::game::Rand, and the lists follow the object
// manager's building list order, so searches repeat on every run and build.
#include <cstdint>
#include <vector>

namespace vux::object { class Building; }

namespace vux::commodity {

inline constexpr int kDesireSlots = 26;

struct ProviderEntry {
  std::int32_t building = 0;
  std::int32_t slot = 0;
  std::int32_t tile_x = 0, tile_y = 0;
  // What Rebuild learnt for the search: where the building stood in the
  // object manager's building list, the building itself and the kind of the
  // slot's commodity. The search trusts `object` only while that list still
  // holds it with the entry's id at `list_index`; otherwise it looks the id up.
  std::int32_t list_index = -1;
  object::Building* object = nullptr;
  std::uint8_t kind = 0;
};

struct Providers {
  std::int32_t building_count_stamp = 0;
  std::uint64_t id_hash = 0;
  bool built = false;
  std::vector<ProviderEntry> lists[kDesireSlots];
  std::int32_t failed_searches[kDesireSlots] = {};
};

}  // namespace vux::commodity

namespace vux::object {

struct ProviderSearch {
  std::int32_t sex = 0;  // 0 male, other female
  std::int32_t slot = 0;
  const std::int32_t* tile = nullptr;  // x, y
  std::int32_t skip_id = 0;
  std::int32_t guest_id = 0;
};

struct ProviderResult {
  std::int32_t building_id = 0;
  std::int32_t slot = 0;
  bool found = false;
  bool retry = false;
  std::int32_t other_count = 0;
};

struct ProviderSearchRecord {
  ProviderSearch search;
  std::int32_t tile_x = 0, tile_y = 0;
  std::int32_t closed_before = 0, beach_closed_before = 0;
  std::int32_t building_id = 0, slot = 0;
  std::int32_t closed_after = 0, beach_closed_after = 0;
  std::int32_t other_count = 0;
  bool found = false, retry = false;
};

using ThoughtCallback = void (*)(void* user, Building* building, const char16_t* text, std::int32_t guest);

// The desire slot's family key ("ACCOMDTN" ...); "" outside 0..25.
const char* DesireSlotFamily(int slot);
// A beach-hire slot is usable while the sea area of the building's beach area
// is open; without beach areas (or past the sea areas) it is unusable. Any
// other slot is usable; an unknown building is not.
bool IsSlotUsable(std::int32_t building_id, int slot);
double SlotPrice(const Building& building, int slot);
double SlotReferencePrice(const Building& building, int slot);
void Rebuild(commodity::Providers& providers);
// A null callback adds the thought to the building.
ProviderResult FindProvider(commodity::Providers& providers, const ProviderSearch& search, int& closed_count,
                            int& beach_closed_count, ThoughtCallback callback, void* user);
void SetProviderSearchObserver(void (*observer)(const ProviderSearchRecord&));

namespace commodity_providers {
commodity::Providers* Create();
void Destroy(commodity::Providers* providers);
void Rebuild(commodity::Providers* providers);
std::int32_t FindProvider(commodity::Providers* providers, int& building_slot, char& found, int& other_count,
                          int& closed_count, int& beach_closed_count, char& retry, int sex, int slot,
                          const std::int32_t* tile, int skip_id, int guest_id);
bool IsSlotUsable(commodity::Providers* providers, std::int32_t building_id, int slot);
double SlotPrice(Building* building, int slot);
double SlotReferencePrice(Building* building, int slot);
}  // namespace commodity_providers

bool RegisterCommodityProviderDrivers();

}  // namespace vux::object
