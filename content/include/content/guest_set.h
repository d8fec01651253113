#pragma once
// Guest sets: the guest types that visit a scenario's resort and the pools of
// first names and surnames, one document guests/<set>.json.
#include <filesystem>
#include <string>

#include "content/world_params.h"

namespace vux::guest_set {

// Loads the set `set` of the pack in `pack` into `params`, replacing only its
// guest types and name pools. On failure returns false with "<path>: <finding>"
// in `error` and leaves `params` unchanged. `set` is used as given: the caller
// has checked it.
bool LoadPack(const std::filesystem::path& pack, const char* set, tables::WorldParams& params, std::string& error);

}  // namespace vux::guest_set
