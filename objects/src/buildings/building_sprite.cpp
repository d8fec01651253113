/*
 * Derives the sprite's facing from the building's rotation and carries that rotation to and from a
 * sprite record. DirectionCount limits Direction: rotation 3 with 2 directions gives 1, but with a
 * count of 0 it stays 3. LoadState keeps the record without its name and direction, and SaveState
 * starts from that copy and fills both in afresh.
 */
#include "building_sprite.h"

#include "content/world_params.h"
#include "objects/building.h"

namespace vux::object {

std::int32_t BuildingSprite::DirectionCount() const {
  const BuildingView& view = GetBuildingView();
  return view.main_directions != nullptr ? view.main_directions(building_) : 0;
}

std::int32_t BuildingSprite::Direction() const {
  const std::int32_t count = DirectionCount();
  const std::int32_t rotation = building_.rotation;
  return count > 0 && rotation >= count ? count - 1 : rotation;
}

const char* BuildingSprite::SpriteName() const {
  return building_.def != nullptr ? building_.def->sprite.c_str() : nullptr;
}

void BuildingSprite::SaveState(world_save::SavedSprite& out) const {
  out = kept_;
  const char* name = SpriteName();
  out.name = name != nullptr ? name : "";
  out.dir = static_cast<std::uint32_t>(building_.rotation);
}

void BuildingSprite::LoadState(const world_save::SavedSprite& in) {
  kept_ = in;
  kept_.name.clear();
  kept_.dir = 0;
  if (in.dir <= 3) building_.rotation = static_cast<std::int32_t>(in.dir);
}

}  // namespace vux::object
