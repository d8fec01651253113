#pragma once
// What the command families share: numbers read from a whole script token
// (a token with anything else in it is no number, and nothing throws), the
// live buildings of the running world, and ASCII-case name tests.
#include <cstdint>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "game/context.h"
#include "harness/arguments.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object.h"

namespace vux::test::families {

using vux::test::WholeNumber;

// The argument at `index` read as above; `fallback` when it is missing or no
// number.
template <class T>
T NumberOr(const std::vector<std::string>& args, std::size_t index, T fallback) {
  T value = fallback;
  if (index >= args.size() || !WholeNumber(args[index], value)) return fallback;
  return value;
}

// Every non-null building of the object manager's list, in list order.
inline std::vector<object::Building*> LiveBuildings() {
  std::vector<object::Building*> out;
  const object::Manager* manager = game::GetObjectManager();
  if (manager == nullptr) return out;
  for (object::Base* base : manager->active_buildings) {
    if (auto* building = dynamic_cast<object::Building*>(base)) out.push_back(building);
  }
  return out;
}

}  // namespace vux::test::families
