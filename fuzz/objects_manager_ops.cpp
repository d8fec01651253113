// Random sequences of object creation, movement, immediate and delayed
// messages, queries, ticks and deletion on a small land-and-sea grid, checking
// after every step that ids are unique, every object stands in exactly the
// cell under it, the building list is in draw order and the lookups agree.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/path.h"

namespace {

using namespace vux;

constexpr unsigned kSide = 32;
// Tick advances this clock and each input sets it back to zero; the route finder keeps its
// address, while the object services read it through a function.
float g_time = 0.0f;
float g_delta = 0.0f;

// Reading past the end gives zeros instead of failing, so a step that runs out of input still
// completes, with zero for the operands it lacks.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The result lies between 0 and 65535 and is never negative, so a remainder taken from it is a
  // usable coordinate or index.
  std::int32_t Word() { return static_cast<std::int32_t>(Byte() | (Byte() << 8)); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Checks the match from both sides: each listed object is looked up in the maps and cells, then
// the totals are compared, which exposes entries that belong to no listed object.
void CheckInvariants(object::Manager& m, map::Grid& grid) {
  std::map<std::int32_t, int> in_cells;
  for (const map::GridCell& c : grid.cells)
    for (std::int32_t id : c.object_ids) ++in_cells[id];
  std::vector<std::uint32_t> ids;
  const std::pair<std::vector<object::Base*>*, std::vector<std::uint32_t>*> lists[] = {
      {&m.active_buildings, &m.building_ids}, {&m.active_guests, &m.guest_ids}, {&m.active_others, &m.other_ids}};
  for (const auto& [objects, list_ids] : lists) {
    if (objects->size() != list_ids->size()) Fail("list sizes differ");
    for (std::size_t i = 0; i < objects->size(); ++i) {
      object::Base* o = (*objects)[i];
      if (o == nullptr || o->id != (*list_ids)[i]) Fail("id list out of step");
      if (object::object_manager::ObjectById(&m, o->id) != o) Fail("lookup by id");
      if (m.by_id.at(o->id) != o) Fail("id map");
      const auto& here = grid.GetCellAtWorldPoint(o->position[0], o->position[1]).object_ids;
      if (std::count(here.begin(), here.end(), static_cast<std::int32_t>(o->id)) != 1) Fail("not in its cell");
      // Once in its own cell and once on the whole grid together rule out a second cell. Looking
      // up an absent id adds a zero count, which leaves the later sum unchanged.
      if (in_cells[static_cast<std::int32_t>(o->id)] != 1) Fail("in another cell too");
      ids.push_back(o->id);
    }
  }
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) Fail("duplicate id");
  // Each id in the lists was found in by_id and the ids are distinct, so equal sizes mean that map
  // holds nothing else.
  if (m.by_id.size() != ids.size() || m.owner.size() != ids.size()) Fail("maps out of step");
  // Each live object accounts for one entry by now, so a surplus comes from an id in no list:
  // three objects with four cell entries fail here.
  std::size_t listed = 0;
  for (const auto& [id, count] : in_cells) listed += static_cast<std::size_t>(count);
  if (listed != ids.size()) Fail("a cell lists a deleted object");
  for (std::size_t i = 1; i < m.active_buildings.size(); ++i)
    if (m.active_buildings[i - 1]->position[1] > m.active_buildings[i]->position[1]) Fail("buildings out of order");
}

// Treats the three lists as one long list. With 2 buildings, 3 guests and 1 other, a byte of 10
// gives 10 % 6 = 4, passes the buildings with 2 left and returns the third guest. Null means that
// no objects exist.
object::Base* Pick(object::Manager& m, std::uint8_t b) {
  const std::size_t total = m.active_buildings.size() + m.active_guests.size() + m.active_others.size();
  if (total == 0) return nullptr;
  std::size_t k = b % total;
  for (auto* list : {&m.active_buildings, &m.active_guests, &m.active_others}) {
    if (k < list->size()) return (*list)[k];
    k -= list->size();
  }
  return nullptr;
}

// The clock moves before the updates, so that objects and messages handled in this tick see the
// same new time.
void Tick(object::Manager& m, messages::Handler& h, float delta) {
  g_delta = delta;
  g_time += delta;
  for (auto* list : {&m.active_buildings, &m.active_guests, &m.active_others})
    for (std::size_t i = list->size(); i-- > 0;)
      if ((*list)[i]) (*list)[i]->Update();
  messages::message_facade::Update(h);
}

constexpr std::int32_t kTypes[] = {5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22, 24, 26, 28, 29, 63, 64, 83};

void Step(Bytes& in, object::Manager& m, messages::Handler& h) {
  std::string error;
  switch (in.Byte() % 8) {
    case 0: {
      const auto type = static_cast<unsigned char>(in.Byte() % 20 + 1);
      object::Base* o = m.CreateObject("fuzz", type, error);
      if (o == nullptr) return;
      o->SetType(type);
      const float at[3] = {static_cast<float>(in.Word() % 2048), static_cast<float>(in.Word() % 2048), 0.0f};
      if (o->IsMover()) static_cast<object::Mover*>(o)->Teleport(at[0], at[1], 0.0f);
      else o->SetPosition(at);
      // Placement has to come first, because the order of the building list depends on the y just
      // set.
      if (type == object::kBuilding) m.InsertLastBuildingByY();
      return;
    }
    case 1: {
      object::Base* o = Pick(m, in.Byte());
      // Moving a building could change its y without changing its place in the list, which would
      // break the draw order that CheckInvariants tests.
      if (o == nullptr || o->type == object::kBuilding) return;
      const float at[3] = {static_cast<float>(in.Word()), static_cast<float>(in.Word()), 0.0f};
      o->SetPosition(at);
      return;
    }
    case 2:
    case 3: {
      const bool delayed = in.Byte() & 1;
      object::Base* to = Pick(m, in.Byte());
      object::Base* from = Pick(m, in.Byte());
      messages::Message msg;
      msg.type = kTypes[in.Byte() % std::size(kTypes)];
      msg.receiver = to ? static_cast<std::int32_t>(to->id) : -2;
      msg.sender = from ? static_cast<std::int32_t>(from->id) : -3;
      msg.flags = in.Word() % 2100;
      msg.data = (in.Byte() & 1) ? static_cast<std::int32_t>(in.Byte()) : in.Word() % 2100;
      // A delay byte of 8 gives 0.5 and the largest, 255, gives just under 16, while one tick adds
      // 0.05.
      if (delayed) messages::message_facade::PostDelayed(h, msg, static_cast<float>(in.Byte()) / 16.0f);
      else messages::message_facade::Post(h, msg);
      return;
    }
    case 4: {
      using namespace object::object_manager;
      ObjectById(&m, static_cast<unsigned>(in.Word()));
      GetObjectsNearTile(&m, in.Byte() % 40, in.Byte() % 40, in.Byte() % 4);
      const float low[2] = {static_cast<float>(in.Word()), static_cast<float>(in.Word())};
      const float high[2] = {low[0] + static_cast<float>(in.Word()), low[1] + static_cast<float>(in.Word())};
      GetObjectsInRectangle(&m, in.Byte() % 21, low, high);
      FindObjectsByName(&m, "FUZZ");
      return;
    }
    case 5: {
      object::Base* o = Pick(m, in.Byte());
      // Pick takes from the live lists, so a refused deletion means that the lists and the
      // manager's lookup disagree.
      if (o != nullptr && !m.DeleteObject(o->id)) Fail("delete of a listed object failed");
      return;
    }
    case 6: {
      const int ticks = in.Byte() % 8 + 1;
      for (int i = 0; i < ticks; ++i) Tick(m, h, 0.05f);
      return;
    }
    default:
      messages::message_facade::ClearDelayedForReceiver(h, static_cast<std::int32_t>(in.Byte() % 32));
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Turns a fatal error into an abort, so the fuzzer records it as a crash rather than as a normal
  // end.
  game::SetFatalErrorTrap([](const char* message) {
    std::fprintf(stderr, "fatal error: %s\n", message);
    std::abort();
  });
  game::SeedGameRand(7);
  g_time = 0.0f;
  // Terrain words are laid out x * 128 + y whatever the grid's size.
  std::vector<std::uint32_t> words(128 * 128, 0x80000001u);  // land
  // Column 20, row 3 lands at 20 * 128 + 3 = 2563; using kSide as the stride would paint other
  // cells.
  for (unsigned x = 20; x < kSide; ++x)
    for (unsigned y = 0; y < kSide; ++y) words[x * 128 + y] = 0x20000008u;  // sea in the east
  map::Grid* grid = map::CreateGridFromTerrain(kSide, kSide, 64, words, "fuzz.dat", nullptr);
  game::GetContext().map_grid = grid;
  path::Path* route_finder = path::CreatePath(grid);
  route_finder->game_time = &g_time;
  game::GetContext().path = route_finder;
  messages::Handler* handler = messages::message_facade::Create();
  object::Manager* manager = object::CreateManager();
  object::LinkMessageHandler(*handler, *manager);
  object::ObjectServices services;
  services.game_time = [] { return g_time; };
  services.delta_time = [] { return g_delta; };
  object::SetObjectServices(services);

  Bytes in(data, size);
  for (int steps = 0; !in.Empty() && steps < 400; ++steps) {
    Step(in, *manager, *handler);
    CheckInvariants(*manager, *grid);
  }

  // The manager goes first while the grid is still there to be examined, and the route finder goes
  // before the grid it was built on.
  object::DestroyManager(manager);
  for (const map::GridCell& c : grid->cells)
    if (!c.object_ids.empty()) Fail("a cell keeps an id after the manager is gone");
  messages::message_facade::Destroy(handler);
  path::DestroyPath(route_finder);
  game::GetContext().path = nullptr;
  map::DestroyGrid(grid);
  game::GetContext().map_grid = nullptr;
  return 0;
}
