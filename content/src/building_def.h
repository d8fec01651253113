#pragma once
// Reader of one building definition document (catalog/buildings/<key>.json),
// used by the catalog loader.
#include <nlohmann/json_fwd.hpp>

#include "catalog_readers.h"
#include "content/world_params.h"

namespace vux::catalog {

// The 31 service behaviours in value order ("none" is 0, "jetty" 30).
std::span<const char* const> BuildingBehaviors();

// Fills every field of `def` but id and key (the caller sets those) from
// `document`; references resolve against `state`. Throws the first failure
// (ReadError or the JSON library's error).
void ReadBuildingDef(const LoaderState& state, tables::BuildingDef& def, const nlohmann::json& document);

}  // namespace vux::catalog
