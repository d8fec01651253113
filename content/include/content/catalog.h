#pragma once
// The pack's catalog: "catalog/index.json" lists the keys of every kind in id
// order, and each definition is one document catalog/<kind>/<key>.json.
// LoadPack validates every document, converts it to the engine's widths,
// code page and capacities, resolves references between kinds to ids and fills
// a WorldParams record.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "content/world_params.h"

namespace vux::catalog {

// The kinds in their fixed order (index, loading and conversion order).
enum Kind : int {
  kCommodityFamilies = 0,
  kCommodities,
  kOpeningHours,
  kDesires,
  kDesireSlots,
  kStaff,
  kEvents,
  kBeers,
  kFines,
  kVehicles,
  kTables,
  kScenery,
  kBuildings,
  kKindCount
};

struct KindInfo {
  const char* name;       // index member and folder, e.g. "commodity_families"
  const char* schema_id;  // e.g. "vux.commodity_family"
  std::uint32_t capacity;
};

std::span<const KindInfo, kKindCount> Kinds();

// Loads the catalog of the pack in `pack` into `params`. On failure returns
// false with "<context>: <finding>" in `error` and leaves `params` unchanged.
bool LoadPack(const std::filesystem::path& pack, tables::WorldParams& params, std::string& error);

}  // namespace vux::catalog
