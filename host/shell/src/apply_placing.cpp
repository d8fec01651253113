// The placing commands: buildings and scenery bought through the GUI's
// placement rules, surfaces painted, tiles cleared by the dozer.
#include "command_appliers.h"
#include "content/world_params.h"
#include "gui/placement.h"
#include "world/world.h"

namespace vux::game::appliers {

// Checks a placing order in full before anything is bought, painted or removed. Keys are resolved
// to a definition first, then come the rules for that definition, the direction and the map
// bounds, and last the GUI's own fit test. Coordinates become unsigned only after OnMap has
// accepted them, since a negative one would turn into a huge number. A purchase that returns false
// is reported as a lack of cash.
ApplyResult Apply(const command::PlaceBuilding& c) {
  int index = -1;
  const tables::BuildingDef* def = DefinitionByKey(Params().buildings, c.key, index);
  if (def == nullptr) return Reject("no such building key");
  if (def->footprint == nullptr) return Reject("building has no footprint");
  world::World& world = CurrentWorld();
  if (world.BuildingLockedByTree(index)) return Reject("building locked by the tree");
  if (!world.BuildingAllowed(index)) return Reject("building not allowed");
  if (!InRange(c.dir, 0, 3)) return Reject("direction outside 0..3");
  if (!OnMap(c.x, c.y)) return Reject("origin off the map");
  const auto x = static_cast<std::uint32_t>(c.x), y = static_cast<std::uint32_t>(c.y);
  if (!gui::BuildingFits(world, *def, x, y, c.dir)) return Reject("footprint does not fit");
  if (!gui::BuyBuilding(world, *def, x, y, c.dir)) return Reject("not enough cash");
  return Accept();
}

ApplyResult Apply(const command::PlaceScenery& c) {
  int index = -1;
  const tables::SceneryDef* def = DefinitionByKey(Params().scenery, c.key, index);
  if (def == nullptr) return Reject("no such scenery key");
  // The path flag divides the scenery list between two commands: entries with 1 belong to
  // PaintSurface, which refuses all others, so no key is accepted by both.
  if (def->path_flag == 1) return Reject("paths and grass are painted, not placed");
  // Scenery takes eight directions where buildings take four, so direction 5 is valid here and
  // rejected for a building.
  if (!InRange(c.dir, 0, 7)) return Reject("direction outside 0..7");
  if (!OnMap(c.x, c.y)) return Reject("origin off the map");
  world::World& world = CurrentWorld();
  const auto x = static_cast<std::uint32_t>(c.x), y = static_cast<std::uint32_t>(c.y);
  if (!gui::SceneryFits(world, *def, x, y, c.dir)) return Reject("footprint does not fit");
  if (!gui::BuyScenery(world, *def, x, y, c.dir)) return Reject("not enough cash");
  return Accept();
}

ApplyResult Apply(const command::PaintSurface& c) {
  int index = -1;
  const tables::SceneryDef* def = DefinitionByKey(Params().scenery, c.key, index);
  if (def == nullptr) return Reject("no such scenery key");
  if (def->path_flag != 1) return Reject("not a path or grass");
  if (!OnMap(c.x, c.y)) return Reject("tile off the map");
  world::World& world = CurrentWorld();
  const auto x = static_cast<std::uint32_t>(c.x), y = static_cast<std::uint32_t>(c.y);
  if (!gui::SurfaceFits(world, *def, x, y)) return Reject("tile cannot take the surface");
  // Without a player the cash counts as zero, so only a surface that costs nothing can be painted.
  // Cash equal to the cost is enough.
  const double cash = world.player != nullptr ? static_cast<double>(world.player->cash) : 0.0;
  if (cash < static_cast<double>(def->cost)) return Reject("not enough cash");
  // No result is read from the painting call, unlike the Buy calls, which is why the cash is
  // compared beforehand.
  gui::PaintSurfaceTile(world, *def, x, y);
  return Accept();
}

ApplyResult Apply(const command::Dozer& c) {
  if (!OnMap(c.x, c.y)) return Reject("tile off the map");
  world::World& world = CurrentWorld();
  const auto x = static_cast<std::uint32_t>(c.x), y = static_cast<std::uint32_t>(c.y);
  // The query comes first because the removal reports nothing back here; an empty tile would
  // otherwise be accepted as cleared.
  if (!gui::DozerCanRemoveAt(world, x, y)) return Reject("nothing the dozer can remove");
  gui::DozerRemoveAt(world, x, y);
  return Accept();
}

}  // namespace vux::game::appliers
