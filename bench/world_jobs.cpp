// The staff-job calls that up to 50 builders, cleaners and mechanics make
// from their scripts every few ticks: ReallocateBuilders with 50 builders
// over 40 open jobs (budget 20 us), FindBestScoredJob over 500 waiting jobs
// (20 us) and ApplyFootprint of a 23 x 23 footprint (30 us). The objects are
// stand-ins in a table indexed by id, as the object manager's are.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/footprint.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/world.h"
#include "world/world_links.h"

namespace {

using namespace vux;

// One fake object. A type of 0 marks a slot that At reports as missing, and -1 in `def` or `home`
// means there is none.
struct StandIn {
  int type = 0;
  std::string name;
  std::int32_t def = -1;
  std::uint32_t tile[2] = {};
  std::int32_t home = -1;
  std::int32_t number = 0;
  std::uint32_t flags = 0;
};

// The link functions capture nothing, so they reach the objects through this one static table. It
// outlives each Resort, whose constructor therefore empties it.
std::vector<StandIn>& Table() {
  static std::vector<StandIn> table;
  return table;
}

// Gives nullptr for a negative id, an id past the end and a slot of type 0. The pointer is good
// only until the next Add, because growing the vector can move its elements.
StandIn* At(std::int32_t id) {
  auto& t = Table();
  return id >= 0 && static_cast<std::size_t>(id) < t.size() && t[static_cast<std::size_t>(id)].type != 0
             ? &t[static_cast<std::size_t>(id)]
             : nullptr;
}

// Builds the answers the world code gets about objects. Every link ignores the manager it is
// passed and asks At instead, and those that look an object up have a fixed answer for a missing
// id, such as type 0, an empty name or definition -1.
world::ObjectLinks StandInLinks() {
  world::ObjectLinks l;
  l.type_of = [](object::Manager&, std::int32_t id) { const StandIn* o = At(id); return o ? o->type : 0; };
  // The returned text belongs to the table entry, so it must not be kept across an Add or a clear
  // of the table.
  l.name_of = [](object::Manager&, std::int32_t id) { const StandIn* o = At(id); return o ? o->name.c_str() : ""; };
  l.state_of = [](object::Manager&, std::int32_t) { return 1u; };
  l.building_def = [](object::Manager&, std::int32_t id) { const StandIn* o = At(id); return o ? o->def : -1; };
  // Leaves `out` untouched and returns false when the id is missing, so a caller has to test the
  // result before it reads the tile.
  l.object_tile = [](object::Manager&, std::int32_t id, std::uint32_t out[2]) {
    const StandIn* o = At(id);
    if (o) {
      out[0] = o->tile[0];
      out[1] = o->tile[1];
    }
    return o != nullptr;
  };
  l.building_rotation = [](object::Manager&, std::int32_t id) { return At(id) ? 1 : -1; };
  l.building_open = [](object::Manager&, std::int32_t) { return true; };
  l.staff_on_shift = [](object::Manager&, std::int32_t) { return true; };
  l.staff_home = [](object::Manager&, std::int32_t id) { const StandIn* o = At(id); return o ? o->home : -1; };
  l.builder_number = [](object::Manager&, std::int32_t id) { const StandIn* o = At(id); return o ? o->number : 0; };
  l.builder_in_hut = [](object::Manager&, std::int32_t) { return false; };
  l.prop_flags = [](object::Manager&, std::int32_t id) { const StandIn* o = At(id); return o ? o->flags : 0u; };
  l.set_prop_flag = [](object::Manager&, std::int32_t id, std::uint32_t flag, bool on) {
    // Changes only the given bits: with flags 5, switching flag 4 off leaves 1, and switching it
    // on again gives 5. A missing id is ignored.
    if (StandIn* o = At(id)) o->flags = on ? (o->flags | flag) : (o->flags & ~flag);
  };
  return l;
}

// The id returned is the object's index in the table, so the first Add after a clear gives 0.
// Nothing is ever erased singly, which keeps earlier ids valid.
std::int32_t Add(int type, const char* name, std::int32_t def, std::uint32_t x, std::uint32_t y) {
  StandIn o;
  o.type = type;
  o.name = name;
  o.def = def;
  o.tile[0] = x;
  o.tile[1] = y;
  Table().push_back(o);
  return static_cast<std::int32_t>(Table().size() - 1);
}

// Sets up a small world with its map, job managers and four building definitions, and installs it
// in the global game context and link tables. Because those and the object table are shared, only
// one Resort may exist at a time.
struct Resort {
  world::World world;
  tables::WorldParams params;
  // Lends its address to world.object_manager, which makes that pointer non-null. The links above
  // never read through it.
  char manager_stand_in = 0;

  Resort() {
    // Drops the objects of the previous benchmark, so ids start from 0 again.
    Table().clear();
    world::SetObjectLinks(StandInLinks());
    world::SetHostLinks({});
    game::GetContext().world = &world;
    world.world_params = &params;
    world.object_manager = reinterpret_cast<object::Manager*>(&manager_stand_in);
    world.message_handler = messages::message_facade::Create();
    const std::vector<std::uint32_t> land(map::kMapTiles * map::kMapTiles, 0x80000001u);
    world.map_grid = map::CreateGridFromTerrain(map::kMapTiles, map::kMapTiles, 64, land, "bench", nullptr);
    world.construction = construction::runtime::Create();
    world.cleaning = cleaning::cleaning_facade::Create();
    tables::BuildingDef hut;
    hut.width = hut.height = 1;
    hut.key = "hut";
    // Each later definition starts as a copy of the hut, so whatever is not set again, such as the
    // 1 x 1 size, is the hut's.
    tables::BuildingDef site = hut;
    site.id = 1;
    site.key = "site";
    site.build_time = 100;
    site.max_builders = 4.0f;
    tables::BuildingDef toilet = hut;
    toilet.id = 2;
    toilet.key = "toilet";
    toilet.behavior = 18;
    tables::BuildingDef plaza = hut;
    plaza.id = 3;
    plaza.key = "plaza";
    plaza.width = plaza.height = 23;
    plaza.baseplates = {1, 2};
    auto fp = std::make_shared<tables::BuildingFootprint>();
    fp->width = fp->height = 23;
    // The cell arrays cover the 23 x 23 footprint plus a border one cell wide, hence 25 x 25. Rows
    // and columns 1 to 23 are inside; 0 and 24 are the border and get values of their own.
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 25; ++c) {
        const bool inside = r > 0 && r < 24 && c > 0 && c < 24;
        fp->cells[0][r][c] = inside ? 1u : 0x200u;
        fp->cells[1][r][c] = inside ? 0x800u : 0x80000000u;
        fp->cells[2][r][c] = inside ? static_cast<std::uint32_t>(r) : 0u;
        // Mixes two values along diagonals: r = 2, c = 3 sums to 5 and gets 0x2000000, while r =
        // 2, c = 4 gets 1.
        fp->cells[3][r][c] = inside ? ((r + c) % 5 == 0 ? 0x2000000u : 1u) : 0u;
      }
    }
    plaza.footprint = fp;
    // The position here is the definition number the benchmarks pass to Add: hut 0, site 1, toilet
    // 2, plaza 3. Keep the order, the ids and building_count in step.
    params.buildings = {hut, site, toilet, plaza};
    params.building_count = 4;
  }
  ~Resort() {
    construction::runtime::Destroy(world.construction);
    cleaning::cleaning_facade::Destroy(world.cleaning);
    map::DestroyGrid(world.map_grid);
    messages::message_facade::Destroy(world.message_handler);
    // The world is a member and is about to end, so the global context must not go on pointing at
    // it.
    game::GetContext().world = nullptr;
    world::SetObjectLinks({});
  }
};

void BM_ReallocateBuilders(benchmark::State& state) {
  Resort r;
  construction::Manager* m = r.world.construction;
  // Puts the 40 sites on row 50 at columns 10, 12 and so on up to 88, leaving one free column
  // between neighbours.
  for (std::uint32_t j = 0; j < 40; ++j) construction::runtime::StartBuild(m, Add(2, "site", 1, 10 + 2 * j, 50));
  const std::int32_t hut = Add(2, "hut", 0, 5, 5);
  for (std::int32_t b = 0; b < 50; ++b) {
    const std::int32_t id = Add(6, "builder", -1, 6, 6);
    // The builder's home and number are filled in before AddBuilder, so they are already in place
    // if it asks the links for them.
    Table()[static_cast<std::size_t>(id)].home = hut;
    Table()[static_cast<std::size_t>(id)].number = b;
    construction::runtime::AddBuilder(m, id);
  }
  for (auto _ : state) {
    // Nothing is undone between iterations: each call starts from the assignments the one before
    // it left.
    construction::runtime::ReallocateBuilders(m);
    benchmark::DoNotOptimize(m->builders[0].building);
  }
}
BENCHMARK(BM_ReallocateBuilders)->Unit(benchmark::kMicrosecond);

// The fixed seed gives the same job positions in every run. The kinds take turns, so the 500 jobs
// are 167 litter, 167 bins and 166 toilets, on tiles with coordinates 0 to 127.
void BM_FindBestScoredJob(benchmark::State& state) {
  Resort r;
  cleaning::Manager* m = r.world.cleaning;
  static const char* kNames[3] = {"litter", "bin", "toilet"};
  game::SeedGameRand(5);
  for (int i = 0; i < 500; ++i) {
    const int kind = i % 3;
    // The two draws are separate statements because the order in which function arguments are
    // evaluated is not fixed, and swapped draws would change the layout.
    const auto x = static_cast<std::uint32_t>(game::Rand() % 128);
    const auto y = static_cast<std::uint32_t>(game::Rand() % 128);
    cleaning::cleaning_facade::AddJob(m, Add(kind == 2 ? 2 : 1, kNames[kind], kind == 2 ? 2 : -1, x, y));
  }
  const float point[3] = {2000.0f, 3000.0f, 0.0f};
  for (auto _ : state) {
    int kind = -1;
    const std::int32_t found = cleaning::cleaning_facade::FindBestScoredJob(m, point, &kind, true, true, true);
    // Give the job back so that every search sees 500 jobs.
    m->active_jobs.clear();
    m->active_count = 0;
    // The job goes back at the end of the list, so the order of the list can shift between
    // iterations while its length stays the same.
    m->jobs.push_back({found, 0, 1.0f, false});
    // Returns the object to the 0 flags it was added with, clearing any bits set through the
    // set_prop_flag link.
    At(found)->flags = 0;
    benchmark::DoNotOptimize(kind);
  }
}
BENCHMARK(BM_FindBestScoredJob)->Unit(benchmark::kMicrosecond);

void BM_ApplyFootprint23(benchmark::State& state) {
  Resort r;
  const std::int32_t plaza = Add(2, "plaza", 3, 40, 40);
  for (auto _ : state) {
    // The footprint always lands on the same place, so from the second iteration on it is applied
    // over its own result.
    construction::runtime::ApplyFootprint(r.world.construction, 40, 40, 0, 2, plaza);
    benchmark::DoNotOptimize(r.world.map_grid->cells[0].flags);
  }
}
BENCHMARK(BM_ApplyFootprint23)->Unit(benchmark::kMicrosecond);

}  // namespace
