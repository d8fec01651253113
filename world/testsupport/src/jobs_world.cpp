/*
 * Builds a World with a terrain grid and the job managers over the fake objects, and reduces its
 * job state to one number so that runs can be compared. CreateJobsWorld does the whole set-up. The
 * Add helpers then write objects straight into the fake store, and AddSceneryAt also enters its
 * object in the grid. JobsDigest reads the managers and the grid back. The recorded re-bake
 * rectangles are one process-wide list, emptied for each new jobs world.
 */
#include "world_testsupport/jobs_world.h"

#include <array>
#include <cstring>
#include <vector>

#include "content/world_params.h"
#include "game/context.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/map.h"
#include "world/repair.h"
#include "world_testsupport/empty_map_view.h"

namespace vux::testsupport {
namespace {

constexpr std::uint32_t kLandWord = 0x80000001;
constexpr std::uint32_t kShallowWord = 0x40000004;
constexpr std::uint32_t kDeepWord = 0x20000008;

// Supplies common values for the job buildings; JobParams overrides those that differ. The key
// doubles as the display name.
tables::BuildingDef JobDef(std::int32_t id, const char* key, int w, int h) {
  tables::BuildingDef d;
  d.id = id;
  d.key = key;
  d.name = key;
  d.width = w;
  d.height = h;
  d.build_on = 1;
  d.build_time = 10;
  d.demolish_time = 5;
  d.max_builders = 4.0f;
  d.refund = 100;
  return d;
}

// The cells form a 5 x 5 block: the 3 x 3 building sits at rows and columns 1 to 3, with a margin
// one cell wide around it.
std::shared_ptr<tables::BuildingFootprint> SquareFootprint() {
  auto fp = std::make_shared<tables::BuildingFootprint>();
  fp->width = fp->height = 3;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      const bool inside = r >= 1 && r <= 3 && c >= 1 && c <= 3;
      fp->cells[0][r][c] = inside ? 0x1u : 0x200u;           // placement: building, margin around
      fp->cells[1][r][c] = inside ? 0x800u : 0x80000000u;    // work: built inside, walkable around
      // Each inside cell gets its own number, from 1 * 5 + 1 = 6 to 3 * 5 + 3 = 18. Cell (1, 2)
      // holds 7 and (2, 1) holds 11, so swapped rows and columns would show.
      fp->cells[2][r][c] = inside ? static_cast<std::uint32_t>(r * 5 + c) : 0u;
      fp->cells[3][r][c] = inside ? (r == 2 && c == 2 ? 0x1000000u : 1u) : 0u;
    }
  }
  // Work points on the margin: three cells facing the building.
  fp->cells[1][0][1] = 0x80000004u;
  // The loop has already filled these margin cells, so the work points must be written after it.
  // They keep the margin's 0x80000000 bit.
  fp->cells[1][0][2] = 0x80000004u;
  fp->cells[1][4][2] = 0x80000002u;
  return fp;
}

// Sets only the building's own cells, in layers 0 and 3; the margin and the other layers keep
// their defaults, so it adds no work points.
std::shared_ptr<tables::BuildingFootprint> PierFootprint() {
  auto fp = std::make_shared<tables::BuildingFootprint>();
  fp->width = fp->height = 2;
  for (int r = 1; r <= 2; ++r) {
    for (int c = 1; c <= 2; ++c) {
      fp->cells[0][r][c] = 0x1u;
      fp->cells[3][r][c] = 1u;
    }
  }
  return fp;
}

std::shared_ptr<tables::BuildingFootprint> LineFootprint() {
  auto fp = std::make_shared<tables::BuildingFootprint>();
  fp->width = 2;
  fp->height = 1;
  // Four columns are the width of 2 plus a margin cell on each side. Row 0 is the margin row, and
  // the building's own row 1 is not set.
  for (int c = 0; c < 4; ++c) fp->cells[0][0][c] = 0x1u;
  return fp;
}

}  // namespace

// Definitions are looked up by index, so they must be appended in the order of JobBuilding. kHut
// is 4 because SmallParams supplies four buildings; one more there would shift all the ids here.
std::unique_ptr<tables::WorldParams> JobParams() {
  auto p = SmallParams();
  p->buildings.push_back(JobDef(kHut, "builder_hut", 1, 1));
  p->buildings.back().behavior = 7;
  p->buildings.push_back(JobDef(kKiosk, "kiosk", 2, 3));
  tables::BuildingDef square = JobDef(kSquare, "square", 3, 3);
  square.build_time = 4;
  square.demolish_time = 2;
  square.max_builders = 6.0f;
  square.baseplates = {3, 5, 7};
  square.baseplate_count = 3;
  square.footprint = SquareFootprint();
  p->buildings.push_back(square);
  tables::BuildingDef pier = JobDef(kPier, "pier", 2, 2);
  pier.build_on = 4;
  pier.demolish_time = 1;
  pier.footprint = PierFootprint();
  p->buildings.push_back(pier);
  tables::BuildingDef toilet = JobDef(kToilet, "toilet", 1, 1);
  toilet.behavior = 18;
  p->buildings.push_back(toilet);
  tables::BuildingDef line = JobDef(kLine, "line", 2, 1);
  line.footprint = LineFootprint();
  p->buildings.push_back(line);
  p->building_count = static_cast<std::uint32_t>(p->buildings.size());
  tables::SceneryDef tree;
  // SmallParams has already used scenery ids 0 and 1, so the tree lands at its own index, 2.
  tree.id = kTreeScenery;
  tree.key = "tree";
  tree.vegetation = true;
  p->scenery.push_back(tree);
  tables::SceneryDef bin;
  bin.id = 3;
  bin.key = "bin";
  p->scenery.push_back(bin);
  p->scenery_count = static_cast<std::uint32_t>(p->scenery.size());
  return p;
}

std::vector<std::array<std::int32_t, 4>>& RebakedRects() {
  static std::vector<std::array<std::int32_t, 4>> rects;
  return rects;
}

world::World* CreateJobsWorld() {
  InstallFakeObjectLinks();
  world::HostLinks host;
  construction::FillHostLinks(host);
  // Replaces whatever FillHostLinks put in this entry, so it has to follow that call and precede
  // SetHostLinks.
  host.queue_block_rebuild = [](ui::MapView&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    RebakedRects().push_back({x, y, w, h});
  };
  world::SetHostLinks(host);
  // Drops rectangles recorded for an earlier world in the same process.
  RebakedRects().clear();
  game::GetContext().builder_check = 0;
  world::World* w = CreateBareWorld(JobParams(), 1200);
  std::vector<std::uint32_t> words(map::kMapTiles * map::kMapTiles, kLandWord);
  for (std::uint32_t x = 100; x < map::kMapTiles; ++x) {
    // Words are stored column by column: tile (105, 7) is word 105 * 128 + 7 = 13447, and it is
    // shallow because 105 is below 110.
    for (std::uint32_t y = 0; y < map::kMapTiles; ++y) words[x * map::kMapTiles + y] = x < 110 ? kShallowWord : kDeepWord;
  }
  w->map_grid = map::CreateGridFromTerrain(map::kMapTiles, map::kMapTiles, static_cast<int>(map::kTileSize), words,
                                           "jobs.grid", nullptr);
  // An empty view lets the re-bake requests through to the recorder and
  // answers ground height 0.
  w->map_view = EmptyMapView();
  w->repair = repair::repair_facade::Create();
  w->cleaning = cleaning::cleaning_facade::Create();
  w->construction = construction::runtime::Create();
  return w;
}

// `def` must be a valid index into the building definitions, whose key becomes the object's name.
// The grid is not changed, so the building's cells stay as they were.
FakeObject& AddJobBuilding(world::World& world, std::int32_t def, std::uint32_t x, std::uint32_t y, int rotation) {
  FakeObject& o = Fakes(world).Add(2, world.world_params->buildings[static_cast<std::size_t>(def)].key);
  o.def = def;
  o.tile[0] = x;
  o.tile[1] = y;
  o.rotation = rotation;
  o.screen_rect[0] = static_cast<std::int32_t>(x) * 32;
  o.screen_rect[1] = static_cast<std::int32_t>(y) * 32;
  // The rectangle is 96 x 64 whatever the building's size: tile (10, 4) gives 320, 128, 416, 192.
  o.screen_rect[2] = o.screen_rect[0] + 96;
  o.screen_rect[3] = o.screen_rect[1] + 64;
  return o;
}

// `home` is stored unchecked, and being on shift comes from the FakeObject default.
FakeObject& AddStandInBuilder(world::World& world, std::int32_t home, std::int32_t number) {
  FakeObject& o = Fakes(world).Add(6, "builder");
  o.home = home;
  o.number = number;
  return o;
}

// The tile, the world position and the cell's object list must agree, since services may find
// scenery through any of them. The tile must lie within the grid.
FakeObject& AddSceneryAt(world::World& world, const char* name, std::uint32_t x, std::uint32_t y, std::int32_t def) {
  FakeObject& o = Fakes(world).Add(1, name);
  o.tile[0] = x;
  o.tile[1] = y;
  o.scenery_def = def;
  const map::WorldPoint p = world.map_grid->TileToWorldPoint(x, y, 4);
  o.position[0] = p.x;
  o.position[1] = p.y;
  world.map_grid->CellAt(x, y).object_ids.push_back(o.id);
  return o;
}

namespace {

class Fnv {
 public:
  // Hashes the raw bytes of the value, so T must have no padding, whose contents could differ
  // between equal values.
  template <typename T>
  void Add(const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    // FNV-1a: xor first, then multiply, wrapping at 64 bits. The result depends on the order of
    // the bytes, not only on their sum.
    for (std::size_t i = 0; i < sizeof value; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001B3ull;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

// The order of the Add calls is part of the result, so moving or adding a field changes the digest
// of an unchanged world.
std::uint64_t JobsDigest(world::World& world) {
  Fnv d;
  const construction::Manager& c = *world.construction;
  d.Add(c.constructions);
  d.Add(c.count);
  for (const auto& j : c.jobs) {
    // A braced list needs one common type, which is why fields are grouped by type here and below.
    for (auto v : {j->building, j->builders}) d.Add(v);
    for (auto v : {j->construction_done, j->demolition_done, j->construction_progress, j->demolition_progress}) d.Add(v);
    for (bool v : {j->under_construction, j->under_demolition, j->started, j->finished, j->has_footprint}) d.Add(v);
    for (const auto& p : j->work_points) {
      d.Add(p.x);
      d.Add(p.y);
      d.Add(p.dir);
    }
    for (std::int32_t o : j->work_point_owners) d.Add(o);
    // Only the number of hoardings counts, not what they are.
    d.Add(j->hoardings.size());
  }
  // Covers every builder slot, so a leftover value in an unused one also changes the digest.
  for (std::uint32_t i = 0; i < construction::kMaxBuilders; ++i) {
    const auto& e = c.builders[i];
    for (auto v : {e.staff, e.status, e.building}) d.Add(v);
    d.Add(e.location);
    d.Add(e.manual);
  }
  for (const auto& j : world.cleaning->jobs) {
    for (auto v : {j.object, j.calls}) d.Add(v);
    d.Add(j.time_called);
    d.Add(j.urgent);
  }
  for (const auto& j : world.cleaning->active_jobs) {
    d.Add(j.object);
    d.Add(j.cleaning);
    d.Add(j.urgent);
  }
  d.Add(world.cleaning->active_count);
  for (const auto* list : {&world.repair->building_jobs, &world.repair->scenery_jobs}) {
    for (const auto& j : *list) {
      for (auto v : {j.object, j.calls, j.type}) d.Add(v);
      for (auto v : {j.distance, j.time_called}) d.Add(v);
      d.Add(j.urgent);
    }
  }
  for (const auto& j : world.repair->active_jobs) {
    for (auto v : {j.object, j.type}) d.Add(v);
    d.Add(j.repairing);
    d.Add(j.urgent);
  }
  d.Add(world.repair->active_count);
  // A cell adds its flags and height but not its object ids, so scenery listed in a cell does not
  // show here.
  for (const auto& cell : world.map_grid->cells) {
    d.Add(cell.flags);
    d.Add(cell.height);
  }
  // A missing player hashes like one with no cash.
  d.Add(world.player ? world.player->cash : 0.0f);
  return d.value();
}

}  // namespace vux::testsupport
