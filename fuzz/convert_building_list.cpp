// Building list parser: any text must parse or fail with a message, and a
// parsed list must only hold indices that name records of their lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/building_list.h"

namespace {

template <typename T>
void CheckIndex(std::int32_t index, const std::vector<T>& list) {
  // The sign is tested before the cast, since a negative index cast to size_t would become a huge
  // number. An empty list refuses every index, 0 included.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) __builtin_trap();
}

void CheckList(const vux::convert::BuildingList& l) {
  for (const auto& c : l.commodities) CheckIndex(c.family, l.families);
  for (const auto& d : l.desires) {
    if (d.families.size() > 24) __builtin_trap();
    for (const std::int32_t f : d.families) CheckIndex(f, l.families);
  }
  for (const auto& v : l.vehicles) {
    if (v.staff.size() > 2) __builtin_trap();
    for (const std::int32_t s : v.staff) CheckIndex(s, l.staff);
  }
  for (const auto& b : l.buildings) {
    // The limits are inclusive: 5 commodities pass, 6 trap. For anims and vehicle_places only the
    // count is checked, not what the elements hold.
    if (b.commodities.size() > 5 || b.anims.size() > 8 || b.staff.size() > 10 || b.vehicles.size() > 5 ||
        b.events.size() > 5 || b.vehicle_places.size() > 5 || b.tables.size() > 10) {
      __builtin_trap();
    }
    for (const auto& c : b.commodities) CheckIndex(c.commodity, l.commodities);
    for (const std::int32_t s : b.staff) CheckIndex(s, l.staff);
    for (const std::int32_t v : b.vehicles) CheckIndex(v, l.vehicles);
    for (const std::int32_t e : b.events) CheckIndex(e, l.events);
    for (const auto& t : b.tables) CheckIndex(t.table, l.tables);
    // This index and the attractor are held to their lists only when those have records; with an
    // empty list any value passes. The loops above make no such exception, so one staff index with
    // no staff records traps.
    if (!l.opening_hours.empty()) CheckIndex(b.opening_hours, l.opening_hours);
    if (!l.families.empty()) CheckIndex(b.attractor, l.families);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vux::convert::BuildingList list;
  std::string error;
  if (vux::convert::ParseBuildingList(text, list, error)) {
    // The string starts empty, so a successful parse must not leave a message in it.
    if (!error.empty()) __builtin_trap();
    CheckList(list);
  } else if (!error.starts_with("BuildingList.mvx: ")) {
    // An empty message lacks the prefix and traps here too. After a refused parse the list is not
    // examined, whatever it holds.
    __builtin_trap();
  }
  return 0;
}
