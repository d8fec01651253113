/*
 * Builds a crowded world that can be repeated exactly and reduces its state to one number for
 * comparing runs. BuildScene paints the map, places everything and returns the pointers in a
 * ThingsScene; DriveScene then runs once per step, and SceneDigest can be taken after any step.
 * Equal digests need the same generator state, counts and deltas, because the number of draws in a
 * step depends on the state reached: a vehicle, for instance, costs a draw only in state 67 with
 * someone aboard.
 */
#pragma once
// A resort full of things for the digest test, the fuzz target and the
// benchmark: scenery, tables, vehicles, sharks and guests on a half-land,
// half-sea map, a driver that makes guests use them (every choice through the
// game's generator), and a digest of every thing's fields.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/rand.h"
#include "objects/scenery.h"
#include "objects/shark.h"
#include "objects/table.h"
#include "objects/vehicle.h"
#include "objects_testsupport/things_fixtures.h"
#include "world/map.h"

namespace vux::object_test {

// Borrowed pointers. DriveScene and SceneDigest follow them unchecked, so the objects must live as
// long as the scene is used.
struct ThingsScene {
  std::vector<object::Scenery*> scenery;
  std::vector<object::Furniture*> tables;
  std::vector<object::Vehicle*> vehicles;
  std::vector<object::Shark*> sharks;
  std::vector<object::Base*> guests;
};

// Land on rows below 64, shallow water on row 64, deep sea below.
inline std::uint32_t HalfSeaWord(std::size_t row) {
  if (row < 64) return kLandWord;
  return row == 64 ? (map::cell::kShallowWater | map::cell::kFreeShallow) : (map::cell::kDeepSea | map::cell::kFreeDeep);
}

// Row by row over the cells in their order (a fuzz input pays for it every time).
inline void MakeHalfSea(ThingWorld& world) {
  map::Grid& grid = *world.grid;
  // The index at runs on from row to row: with a width of 128, row 1 fills cells 128 to 255.
  for (std::size_t row = 0, at = 0; row < grid.height; ++row) {
    const std::uint32_t word = HalfSeaWord(row);
    for (std::size_t end = at + grid.width; at < end; ++at) grid.cells[at].flags = word;
  }
  // Four points, (20,80), (30,90), (40,80) and (30,70), whose rows all lie in the deep sea.
  Things().circuit = {20, 80, 30, 90, 40, 80, 30, 70};
}

inline map::WorldPoint TileCentre(ThingWorld& world, std::uint32_t column, std::uint32_t row) {
  return world.grid->TileToWorldPoint(column, row, 4);
}

inline ThingsScene BuildScene(ThingWorld& world, int scenery, int tables, int vehicles, int sharks, int guests) {
  // The terrain comes first, so everything is placed on the final map.
  MakeHalfSea(world);
  ThingsScene s;
  static const char* const kScenery[] = {"bench", "lounger", "bin", "STREET_LAMP", "wall", "statue", "litter"};
  for (int i = 0; i < scenery; ++i) {
    // Fills 120 columns by 60 rows: item 125 goes to column 7, row 3. Rows stay within 2 to 61, on
    // land, and from item 7200 on the tiles repeat.
    const map::WorldPoint p = TileCentre(world, static_cast<std::uint32_t>(2 + i % 120), static_cast<std::uint32_t>(2 + (i / 120) % 60));
    s.scenery.push_back(world.Place<object::Scenery>(kScenery[i % 7], object::kScenery, p.x, p.y));
  }
  // Built even without tables or vehicles; its id becomes the owner of both.
  object::Building* bar = world.Working(world.Build("BAR", TileCentre(world, 60, 30).x, TileCentre(world, 60, 30).y));
  for (int i = 0; i < tables; ++i) {
    // Table 104 lands on column 14, row 41, and as every fifth one it is a SERVE. The row does not
    // wrap, so only the first 2400 tables stay on land.
    const map::WorldPoint p = TileCentre(world, static_cast<std::uint32_t>(10 + i % 100), static_cast<std::uint32_t>(40 + i / 100));
    auto* t = world.Place<object::Furniture>(i % 5 == 4 ? "SERVE" : "TABLE4", object::kFurniture, p.x, p.y);
    t->owner = static_cast<std::int32_t>(bar->id);
    s.tables.push_back(t);
  }
  static const char* const kVehicles[] = {"JETSKIVEHICLE", "SPDBOAT", "pedaloe", "FISHBOAT", "BANANA", "BOAT", "BUS"};
  for (int i = 0; i < vehicles; ++i) {
    // Vehicle 15 starts on column 15, row 81. Rows run from 66 to 115, so every start is in the
    // deep sea.
    const map::WorldPoint p = TileCentre(world, static_cast<std::uint32_t>(10 + (i * 7) % 100), static_cast<std::uint32_t>(66 + i % 50));
    auto* v = world.Place<object::Vehicle>(kVehicles[i % 7], object::kVehicle, p.x, p.y);
    v->owner = static_cast<std::int32_t>(bar->id);
    // Cycles through 1, 3, 5 and 7.
    v->unload_dir = static_cast<std::uint32_t>(1 + 2 * (i % 4));
    v->AddRouteStop(p.x, p.y, 0.0f);
    // The second stop is on row 100 of the same column. Vehicle 34 starts on that row, so its two
    // stops coincide.
    const map::WorldPoint q = TileCentre(world, static_cast<std::uint32_t>(10 + (i * 7) % 100), 100);
    v->AddRouteStop(q.x, q.y, 0.0f);
    s.vehicles.push_back(v);
  }
  for (int i = 0; i < sharks; ++i) {
    // Columns go 20, 30, 40 and on without wrapping, so the number of sharks has to suit the
    // grid's width.
    const map::WorldPoint p = TileCentre(world, static_cast<std::uint32_t>(20 + 10 * i), 90);
    auto* sh = world.Place<object::Shark>("Shark", object::kShark, p.x, p.y);
    sh->SetBounds(static_cast<int>(p.x) - 400, static_cast<int>(p.y) - 400, static_cast<int>(p.x) + 400,
                  static_cast<int>(p.y) + 400);
    s.sharks.push_back(sh);
  }
  for (int i = 0; i < guests; ++i) {
    // For the first 7200 this is the scenery's formula, so guest i stands on the tile of item i.
    // Guest 7440 is the first on the water, at row 64.
    const map::WorldPoint p = TileCentre(world, static_cast<std::uint32_t>(2 + i % 120), static_cast<std::uint32_t>(2 + (i / 120) % 100));
    s.guests.push_back(world.Guest(p.x, p.y, static_cast<unsigned>(i % 3 == 0 ? 22 : 53)));
  }
  return s;
}

// One driven step: a few guests use things, sharks decide, then the tick.
inline void DriveScene(ThingWorld& world, ThingsScene& s, float delta) {
  if (!s.guests.empty()) {
    for (int k = 0; k < 4; ++k) {
      object::Base* g = s.guests[static_cast<std::size_t>(game::Rand()) % s.guests.size()];
      const auto gid = static_cast<std::int32_t>(g->id);
      // Values 5 to 7 do nothing, and neither does an action whose list is empty.
      const int action = game::Rand() % 8;
      // Each draw in its own statement: argument order differs between compilers.
      if (action == 0 && !s.scenery.empty()) {
        object::Scenery* item = s.scenery[static_cast<std::size_t>(game::Rand()) % s.scenery.size()];
        const int data = game::Rand() % 2 ? 4 : 0;
        world.Deliver(*item, gid, 3, data);
      } else if (action == 1 && !s.tables.empty()) {
        object::Furniture* t = s.tables[static_cast<std::size_t>(game::Rand()) % s.tables.size()];
        ui::TableSeatGuest(*t, gid);
        // Sends message 100 or 57. It is handled while the guest still has its earlier action
        // state; the new one, 0 to 4, is set afterwards.
        world.Deliver(*t, gid, 100 - 43 * (game::Rand() % 2));
        Things().action_state[gid] = game::Rand() % 5;
      } else if (action == 2 && !s.vehicles.empty()) {
        object::Vehicle* v = s.vehicles[static_cast<std::size_t>(game::Rand()) % s.vehicles.size()];
        // Gives 36 or 51.
        const int type = 36 + 15 * (game::Rand() % 2);
        world.Deliver(*v, gid, type, gid);
      } else if (action == 3 && !s.scenery.empty()) {
        object::Scenery* item = s.scenery[static_cast<std::size_t>(game::Rand()) % s.scenery.size()];
        if (game::Rand() % 2) item->Vandalise(); else world.Deliver(*item, gid, 39);
      } else if (action == 4) {
        g->state = static_cast<unsigned>(game::Rand() % 2 ? 22 : 53);
      }
    }
  }
  // Riders told to get off (message 79) answer that they left.
  for (object::Vehicle* v : s.vehicles)
    if (v->state == 67 && v->current_capacity > 0 && game::Rand() % 4 == 0)
      world.Deliver(*v, static_cast<std::int32_t>(v->guests[v->current_capacity - 1]), 52);
  // About one shark in ten acts per step, and the second draw is made only for those.
  for (object::Shark* sh : s.sharks)
    if (game::Rand() % 10 == 0) sh->CallFunction(game::Rand() % 2 ? 4 : 179);
  // Comes last, so the tick sees all the choices of this step.
  world.Tick(delta);
}

class Digest {
 public:
  // Mixes in the raw bytes one by one, so order matters and even 0.0 and -0.0 differ. T must be
  // trivially copyable; pass single fields, since a struct's padding bytes would count too. An
  // array keeps its type here, so all its elements are hashed.
  template <typename T>
  void Add(const T& v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 1099511628211ull;
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 1469598103934665603ull;
};

inline void AddBase(Digest& d, const object::Base& o) {
  d.Add(o.id);
  d.Add(o.state);
  d.Add(o.waiting_for_death);
  d.Add(o.visible);
  for (float f : o.position) d.Add(f);
  // Without a FakeThingSprite the object adds only the fields above.
  if (auto* s = dynamic_cast<const FakeThingSprite*>(o.sprite.get())) {
    d.Add(s->direction);
    d.Add(s->index);
    d.Add(s->animation_type);
  }
}

// The order of lists and fields is part of the value, so moving or adding a line changes every
// digest. Guests count only through the ids that things hold, not through their own fields.
inline std::uint64_t SceneDigest(const ThingsScene& s) {
  Digest d;
  for (const object::Scenery* x : s.scenery) {
    AddBase(d, *x);
    d.Add(x->attached_guests);
    d.Add(x->items);
    d.Add(x->attached_count);
    d.Add(x->free_seat);
    d.Add(x->vandalised);
    d.Add(x->repair_state);
    d.Add(x->flash_light);
    d.Add(x->lights_on);
    d.Add(x->lights_off);
    d.Add(x->called_cleaning);
    d.Add(x->called_repairing);
  }
  for (const object::Furniture* t : s.tables) {
    AddBase(d, *t);
    for (const object::Chair& c : t->chairs) {
      d.Add(c.occupier);
      d.Add(c.seated);
      d.Add(c.waiting_for_waiter);
      d.Add(c.position);
    }
    d.Add(t->waiter_serving);
    d.Add(t->waiter_pos);
    d.Add(t->guests_added);
    d.Add(t->guests_removed);
  }
  for (const object::Vehicle* v : s.vehicles) {
    AddBase(d, *v);
    d.Add(v->current_capacity);
    // Only the slots in use are hashed, so an id left behind in a later slot cannot change the
    // result.
    for (std::int32_t i = 0; i < v->current_capacity; ++i) d.Add(v->guests[i]);
    d.Add(v->ride_time);
    d.Add(v->current_way_point);
    d.Add(v->current_circuit_point);
    d.Add(v->start_circuit_point);
    d.Add(v->turns);
    d.Add(v->turn_anim);
    d.Add(v->turn_cw);
    d.Add(v->roam_point);
    d.Add(v->velocity);
    d.Add(v->pos);
    d.Add(v->max_velocity);
    d.Add(v->wait_for_guest_to_board);
    d.Add(v->grid);
  }
  for (const object::Shark* sh : s.sharks) {
    AddBase(d, *sh);
    d.Add(sh->action_state);
    d.Add(sh->victim);
    d.Add(sh->velocity);
  }
  return d.Value();
}

}  // namespace vux::object_test
