#pragma once
// A small resort for the staff-job services (construction, footprints,
// cleaning, repair) over the fake objects: a 128 x 128 grid of land with a
// strip of shallow water (columns 100-109) and deep sea beyond (110-127),
// the three managers, and a catalog of job buildings.
#include <cstdint>

#include "world_testsupport/fake_objects.h"

namespace vux::testsupport {

// SmallParams plus the buildings (ids from 4 on):
//   kHut     "builder_hut": size 1 x 1, no footprint (builders' home)
//   kKiosk   "kiosk": size 2 x 3, no footprint, build 10, demolish 5, 4 builders
//   kSquare  "square": size 3 x 3 footprint (work points, depth, body surface,
//            margin), base plates {3, 5, 7}, build 4, demolish 2, 6 builders
//   kPier    "pier": size 2 x 2 footprint, builds on shallow water, demolish 1
//   kToilet  "toilet": behaviour 18, size 1 x 1, no footprint
//   kLine    "line": size 2 x 1 footprint whose first row is all placement
// and the scenery "tree" (vegetation, id 2) and "bin" (id 3).
enum JobBuilding : std::int32_t { kHut = 4, kKiosk = 5, kSquare = 6, kPier = 7, kToilet = 8, kLine = 9 };
inline constexpr std::int32_t kTreeScenery = 2;
std::unique_ptr<tables::WorldParams> JobParams();

// A bare world (CreateBareWorld with JobParams) with the grid, the repair,
// cleaning and construction managers and the World's host slots filled by
// construction::FillHostLinks (plus a recorder of re-baked rectangles).
world::World* CreateJobsWorld();
// Rectangles the map view was asked to re-bake (x, y, width, height).
std::vector<std::array<std::int32_t, 4>>& RebakedRects();

FakeObject& AddJobBuilding(world::World& world, std::int32_t def, std::uint32_t x, std::uint32_t y, int rotation = 0);
// A builder (type 6) living in `home`, on shift, with crew number `number`.
FakeObject& AddStandInBuilder(world::World& world, std::int32_t home, std::int32_t number);
// Scenery of the name on a tile (also listed in the cell's objects).
FakeObject& AddSceneryAt(world::World& world, const char* name, std::uint32_t x, std::uint32_t y,
                         std::int32_t def = -1);

// Jobs, roster, cleaning and repair lists and every grid cell, hashed.
std::uint64_t JobsDigest(world::World& world);

}  // namespace vux::testsupport
