// Self-check drivers of the World queries and the random walk point.
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "world/construction.h"
#include "world/map.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_params.h"

namespace vux::world {
namespace {

// ---- the query fixture ----

// A private object store standing in for an object manager while the
// queries run on the fixture Worlds: the queries reach objects only through
// the object links, which the driver points at this store for the call.
struct FixtureObject {
  std::int32_t id = 0;
  int type = 0;
  std::string name;
  bool deleted = false;
  float happiness = 0.0f;
  std::int32_t def = -1;  // -1: found by name
};

struct FixtureStore {
  std::array<std::vector<FixtureObject>, 3> lists;  // building, other, guest lists
};

FixtureStore& StoreOf(const object::Manager& manager) {
  return *reinterpret_cast<FixtureStore*>(const_cast<object::Manager*>(&manager));
}
object::Manager* AsManager(FixtureStore& store) { return reinterpret_cast<object::Manager*>(&store); }

const FixtureObject* Find(const object::Manager& manager, std::int32_t id) {
  for (const auto& list : StoreOf(manager).lists) {
    for (const FixtureObject& o : list) {
      if (o.id == id) return &o;
    }
  }
  return nullptr;
}

ObjectLinks FixtureLinks() {
  ObjectLinks links;
  links.count = [](const object::Manager& m, int list) {
    return list >= 0 && list < 3 ? static_cast<std::uint32_t>(StoreOf(m).lists[static_cast<std::size_t>(list)].size())
                                 : 0u;
  };
  links.id_at = [](const object::Manager& m, int list, std::uint32_t index) -> std::int32_t {
    if (list < 0 || list >= 3) return -1;
    const auto& objects = StoreOf(m).lists[static_cast<std::size_t>(list)];
    return index < objects.size() ? objects[index].id : -1;
  };
  links.type_of = [](object::Manager& m, std::int32_t id) {
    const FixtureObject* o = Find(m, id);
    return o != nullptr ? o->type : 0;
  };
  links.name_of = [](object::Manager& m, std::int32_t id) -> const char* {
    const FixtureObject* o = Find(m, id);
    return o != nullptr ? o->name.c_str() : nullptr;
  };
  links.waiting_for_death = [](object::Manager& m, std::int32_t id) {
    const FixtureObject* o = Find(m, id);
    return o != nullptr && o->deleted;
  };
  links.guest_happiness = [](object::Manager& m, std::int32_t id) {
    const FixtureObject* o = Find(m, id);
    return o != nullptr ? o->happiness : 0.0f;
  };
  links.building_def = [](object::Manager& m, std::int32_t id) {
    const FixtureObject* o = Find(m, id);
    return o != nullptr ? o->def : -1;
  };
  return links;
}

constexpr int kBuildingType = 2;
constexpr int kGuestType = 3;
constexpr int kBrowsingCount = 32;
const char* const kBrowsingNames[8] = {"Z", "A", "A", "a", "", "\x80", "\xFF", "AB"};

// Everything the "world.hour" driver owns for one call.
struct QueryFixture {
  FixtureStore objects;   // World A's manager
  FixtureStore browsing;  // the browsing manager
  std::vector<FixtureObject> guests = std::vector<FixtureObject>(8);
  std::vector<FixtureObject> buildings = std::vector<FixtureObject>(4);
  std::vector<FixtureObject> browsing_buildings = std::vector<FixtureObject>(kBrowsingCount);
  std::vector<FixtureObject> browsing_staff = std::vector<FixtureObject>(kBrowsingCount);
  std::unique_ptr<tables::WorldParams> browsing_defs = std::make_unique<tables::WorldParams>();
  std::unique_ptr<World> a = std::make_unique<World>();
  construction::Manager* jobs = construction::runtime::Create();

  QueryFixture() {
    for (std::size_t i = 0; i < guests.size(); ++i) {
      guests[i].id = 200 + static_cast<std::int32_t>(i);
      guests[i].type = kGuestType;
    }
    for (std::size_t i = 0; i < buildings.size(); ++i) {
      buildings[i].id = 100 + static_cast<std::int32_t>(i);
      buildings[i].type = kBuildingType;
    }
    browsing_defs->buildings.resize(kBrowsingCount);
    for (int k = 0; k < kBrowsingCount; ++k) {
      FixtureObject& b = browsing_buildings[static_cast<std::size_t>(k)];
      b.id = 900 - 11 * k;
      b.type = kBuildingType;
      b.deleted = k % 2 != 0;
      b.name = "same-key";
      b.def = k;
      FixtureObject& s = browsing_staff[static_cast<std::size_t>(k)];
      s.id = 600 - 7 * k;
      s.type = 6 + k % 3;
      s.deleted = k % 2 != 0;
    }
    // A construction job on building 101 and a demolition job on 102.
    for (std::int32_t building : {101, 102}) {
      auto job = std::make_unique<construction::Job>();
      job->building = building;
      job->under_construction = building == 101;
      job->under_demolition = building == 102;
      jobs->jobs.push_back(std::move(job));
    }
    a->object_manager = AsManager(objects);
    a->construction = jobs;
  }
  ~QueryFixture() { construction::runtime::Destroy(jobs); }
  QueryFixture(const QueryFixture&) = delete;
  QueryFixture& operator=(const QueryFixture&) = delete;

  // A's lists hold the first n fixture guests or buildings.
  void Guests(std::size_t n) { objects.lists[kGuestList].assign(guests.begin(), guests.begin() + static_cast<long>(n)); }
  void Buildings(std::size_t n) {
    objects.lists[kBuildingList].assign(buildings.begin(), buildings.begin() + static_cast<long>(n));
  }
};

void HourPhase(World& a) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const float times[11] = {0.0f,       0.999f,      1.0f,          23.999f,   24.0f, -0.001f,
                           -1.0f,      2147483648.0f, 4294967296.0f, kInfinity, std::numeric_limits<float>::quiet_NaN()};
  for (float t : times) {
    a.day_time = t;
    a.Hour();
  }
  a.day_time = 8.0f;
}

void RatingPhase(QueryFixture& f) {
  const float happiness[9] = {0.0f, 0.01f, 0.95f, 0.96f, 0.959999f, 1.0f, -0.5f, 2.0f,
                              std::numeric_limits<float>::quiet_NaN()};
  for (float h : happiness) {
    for (FixtureObject& g : f.guests) g.happiness = h;
    for (std::size_t n = 0; n <= f.guests.size(); ++n) {
      f.Guests(n);
      f.a->ResortRating();
    }
  }
}

// 387 asks each with no, one and 128 available ids: every listed id, the
// ids between them and the ids past the last.
void ScenarioPhase(World& a) {
  constexpr int kAsks = 387;
  for (int setup = 0; setup < 3; ++setup) {
    a.available_building_count = setup == 0 ? 0 : setup == 1 ? 1 : kMaxAvailableBuildings;
    for (int i = 0; i < a.available_building_count; ++i) a.available_buildings[static_cast<std::size_t>(i)] = 3 * i;
    for (int id = 0; id < kAsks; ++id) a.BuildingInScenario(id);
  }
}

void CountPass(QueryFixture& f, const tables::WorldParams& params, std::int64_t k) {
  const std::size_t defs = params.buildings.size();
  const int d = static_cast<int>(static_cast<std::uint64_t>(k) % defs);
  const std::string& key = params.buildings[static_cast<std::size_t>(d)].key;
  for (int i = 0; i < 3; ++i) f.buildings[static_cast<std::size_t>(i)].name = key;
  f.buildings[3].name = "#" + (key.empty() ? std::string() : key.substr(1));
  f.Buildings(static_cast<std::size_t>(k % 5));
  f.a->CountBuildings(d);
  f.a->CountFinishedBuildings(d);
  f.Guests(static_cast<std::size_t>(k % 9));
  for (std::int64_t i = 0; i < 8; ++i) {
    f.guests[static_cast<std::size_t>(i)].happiness = static_cast<float>((17 * k + 13 * i) % 101) / 100.0f;
  }
  f.a->ResortRating();
}

// The live catalog's definition d with its single-instance flag and
// prerequisite edited for the pass, then put back.
void BuildTreePass(QueryFixture& f, tables::WorldParams& params, std::int64_t k) {
  const std::int64_t defs = static_cast<std::int64_t>(params.buildings.size());
  const int d = static_cast<int>(k % defs);
  tables::BuildingDef& def = params.buildings[static_cast<std::size_t>(d)];
  const std::int32_t max_instances = def.max_instances;
  const std::string prerequisite = def.prerequisite;
  if (k % 2 != 0) def.max_instances = 1;
  const std::int64_t tree = (k / defs) % 3;
  if (tree == 1) def.prerequisite = "none";
  if (tree == 2) def.prerequisite = params.buildings[static_cast<std::size_t>((d + 1) % defs)].key;
  std::int64_t w = (37 * k + 11) % 81;
  for (FixtureObject& b : f.buildings) {
    const std::int64_t digit = w % 3;
    w /= 3;
    b.name = digit == 0 ? std::string("#") : digit == 1 ? def.key : def.prerequisite;
  }
  f.Buildings(static_cast<std::size_t>(k % 5));
  f.a->available_buildings[0] = d;
  f.a->available_building_count = k % 5 == 4 ? 0 : 1;
  f.a->BuildingAllowed(d);
  f.a->BuildingLockedByTree(d);
  def.max_instances = max_instances;
  def.prerequisite = prerequisite;
}

void BrowsingPass(QueryFixture& f, std::int64_t p) {
  const std::size_t n = static_cast<std::size_t>(p % 33);
  f.browsing.lists[kBuildingList].clear();
  f.browsing.lists[kOtherList].clear();
  for (std::size_t l = 0; l < static_cast<std::size_t>(kBrowsingCount); ++l) {
    const auto li = static_cast<std::int64_t>(l);
    f.browsing_defs->buildings[l].name = kBrowsingNames[(3 * p + 5 * li) % 8];
    f.browsing_staff[l].name = kBrowsingNames[(7 * p + 3 * li) % 8];
  }
  f.browsing.lists[kBuildingList].assign(f.browsing_buildings.begin(), f.browsing_buildings.begin() + static_cast<long>(n));
  f.browsing.lists[kOtherList].assign(f.browsing_staff.begin(), f.browsing_staff.begin() + static_cast<long>(n));
  constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
  for (std::uint32_t r : {0u, 1u, 2u, 256u, 257u}) {
    f.a->AdjacentBuilding(kNone, r);
    for (const FixtureObject& b : f.browsing.lists[kBuildingList]) f.a->AdjacentBuilding(static_cast<std::uint32_t>(b.id), r);
    for (int c : {6, 7, 8, 9, -1, 262}) {
      f.a->AdjacentStaff(kNone, c, r);
      for (const FixtureObject& s : f.browsing.lists[kOtherList]) {
        f.a->AdjacentStaff(static_cast<std::uint32_t>(s.id), c, r);
      }
    }
  }
}

// A fresh World B whose two circuits take 40 points each, from the int
// range's ends and a walk in between.
void CircuitPass(std::int64_t p) {
  auto b = std::make_unique<World>();
  std::memset(static_cast<void*>(b->circuit_points.data()), 0xA5, sizeof b->circuit_points);
  for (int m = 0; m <= kMaxCircuitPoints; ++m) {
    for (int circuit = 0; circuit < 2; ++circuit) {
      b->CircuitPointCount(circuit);
      b->CircuitPoints(circuit);
    }
    if (m == kMaxCircuitPoints) break;
    std::int64_t x = 131 * p - 7 * m;
    std::int64_t y = -71 * p + 19 * m;
    if (m == 0) x = std::numeric_limits<std::int32_t>::min(), y = -71 * p;
    if (m == 39) x = 131 * p - 273, y = std::numeric_limits<std::int32_t>::max();
    for (int circuit = 0; circuit < 2; ++circuit) {
      b->AddCircuitPoint(circuit, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
  }
}

// Every query but the walk point on fixture Worlds, private objects and
// edited catalog entries, then the catalog's queries on the live World. The
// World's manager, the one the queries read, stands for the browsing manager.
void DriveQueries(int count) {
  game::Context& context = game::GetContext();
  tables::WorldParams* params = world_params::Current();
  if (context.world == nullptr || params == nullptr || params->buildings.empty()) return;
  World* const live = context.world;
  {
    // Puts the live World and the object links back however the phases end.
    struct Restore {
      game::Context& context;
      World* world;
      ObjectLinks links = GetObjectLinks();
      ~Restore() {
        context.world = world;
        SetObjectLinks(links);
      }
    } restore{context, live};
    QueryFixture f;
    f.a->world_params = params;
    context.world = f.a.get();
    SetObjectLinks(FixtureLinks());
    HourPhase(*f.a);
    RatingPhase(f);
    ScenarioPhase(*f.a);
    for (std::int64_t k = 0; k < count; ++k) CountPass(f, *params, k);
    for (std::int64_t k = 0; k < count; ++k) BuildTreePass(f, *params, k);
    f.a->object_manager = AsManager(f.browsing);
    f.a->world_params = f.browsing_defs.get();
    for (std::int64_t p = 0; p < count; ++p) BrowsingPass(f, p);
    f.a->object_manager = AsManager(f.objects);
    f.a->world_params = params;
    for (std::int64_t p = 0; p < count; ++p) CircuitPass(p);
  }
  for (int d = 0; d < static_cast<int>(params->buildings.size()); ++d) {
    live->CountBuildings(d);
    live->CountFinishedBuildings(d);
    live->BuildingInScenario(d);
    live->BuildingAllowed(d);
    live->BuildingLockedByTree(d);
  }
}

// Draws `count` walk points from whatever grid the World reads.
void DrawWalkPoints(World& caller, int count) {
  float point[3];
  for (int i = 0; i < count; ++i) caller.RandomWalkPoint(point);
}

// The live grid, then a grid of one cell under flag words with and without
// the walkable bits, then a 7 x 11 grid of mixed cells under three tile
// widths. The World reads its own grid before the context's: both are
// swapped for the fixture and put back.
void DriveWalkPoints(int count) {
  game::Context& context = game::GetContext();
  if (context.map_grid == nullptr) return;
  World spare;
  World& caller = context.world != nullptr ? *context.world : spare;
  DrawWalkPoints(caller, count);
  map::Grid* const live = context.map_grid;
  map::Grid* const world_grid = context.world != nullptr ? context.world->map_grid : nullptr;
  map::Grid fixture;
  fixture.tile_size = 64;
  fixture.width = fixture.height = 1;
  fixture.cells.resize(77);
  context.map_grid = &fixture;
  if (context.world != nullptr) context.world->map_grid = &fixture;
  for (std::uint32_t flags : {0x2u, 0x80u, 0x10000000u, 0xFFFF7FEFu}) {
    fixture.cells[0].flags = flags;
    DrawWalkPoints(caller, count);
  }
  constexpr std::uint32_t kMixed[10] = {0, 0x1, 0x10, 0x8000, 0x12, 0x8080, 0x10008010, 0x2, 0x80, 0x10000000};
  fixture.width = 7;
  fixture.height = 11;
  for (std::size_t i = 0; i < fixture.cells.size(); ++i) fixture.cells[i].flags = kMixed[i % 10];
  for (std::uint32_t width : {32u, 64u, 128u}) {
    fixture.tile_size = width;
    DrawWalkPoints(caller, count);
  }
  context.map_grid = live;
  if (context.world != nullptr) context.world->map_grid = world_grid;
}

}  // namespace

bool ConfigureWorldQueryDrivers() {
  test::SetCallDriver("world.hour", DriveQueries);
  test::SetCallDriver("world.random-walk-point", DriveWalkPoints);
  return true;
}

}  // namespace vux::world
