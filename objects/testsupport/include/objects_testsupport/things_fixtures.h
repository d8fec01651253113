/*
 * Runs thing code against fakes held in memory: ThingWorld installs ThingServices callbacks that
 * write to, or answer from, the one ThingRecord behind Things(), and hands out FakeThingSprite
 * objects that remember the calls made on them. The callbacks capture nothing and look the record
 * up each time, so a test can set the answers before or between steps. A test constructs the
 * world, makes objects with Place or Guest, sends messages with Deliver, and then reads Things(),
 * SpriteOf and To.
 */
#pragma once
// Shared pieces of the tests of scenery, tables, vehicles and sharks: a
// thing sprite that records what it was asked, a catalog with a few items of
// each kind, guest fields kept in maps, and every posted message recorded
// while it is still delivered.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects/things.h"
#include "objects_testsupport/building_fixtures.h"

namespace vux::object_test {

class FakeThingSprite : public object::ThingSprite, public FakeSpriteState {
 public:
  explicit FakeThingSprite(const char* sprite_name = "") : sprite_name(sprite_name) {}
  std::int32_t Direction() const override { return direction; }
  void SetDirectionFromVector(float, float) override {}
  void FaceTowards(const float*, const float*) override {}
  void SetKeyline(std::uint8_t) override {}
  std::uint8_t Keyline() const override { return 0; }
  std::int32_t DrawOffsetX() const override { return 0; }
  // Only the name is filled in. It points into current, so it is good only until the next
  // selection.
  bool CurrentAnimation(Animation& out) const override {
    out.name = current.c_str();
    return true;
  }
  // Changes current alone: selected, started and index stay as they were, unlike after
  // SelectByName.
  bool SelectAnimationExact(const char* name) override {
    current = name;
    return true;
  }
  void SetAnchor(std::int32_t, std::int32_t) override {}
  void DrawInWorld(const float*, float) override {
    ++draws;
    // Copied at draw time, so a later turn does not hide which way the sprite faced when it was
    // drawn; -1 means it was not drawn yet.
    drawn_direction = direction;
  }
  bool HitTest(std::int32_t, std::int32_t) const override { return false; }
  bool FindFirstOpaque(std::int32_t&, std::int32_t&) const override { return false; }
  std::int32_t DirectionCount() const override { return directions; }
  std::int32_t FirstAnimationDirectionCount() const override { return directions; }
  void SetDirection(std::int32_t d) override { direction = d; }
  // Logs each request, repeats included, and moves index on by one, so restarting the same
  // animation still leaves a trace. A null name is recorded as an empty string.
  float SelectByName(const char* name, float start) override {
    current = name ? name : "";
    started = start;
    selected.push_back(current);
    ++index;
    return length;
  }
  void SetAnimationType(std::int32_t type) override { animation_type = type; }
  std::int32_t AnimationIndex() const override { return index; }
  void SetAnimationIndex(std::int32_t i) override { index = i; }
  std::int32_t PaletteCount() const override { return palettes; }
  void SetPalette(std::int32_t p) override { palette = p; }
  const char* SpriteName() const override { return sprite_name.c_str(); }
  std::int32_t SpriteType() const override { return 0; }

  std::string sprite_name;
  std::string current;
  std::vector<std::string> selected;
  std::int32_t direction = 0;
  std::int32_t directions = 8;
  std::int32_t animation_type = 0;
  std::int32_t index = 0;
  std::int32_t palettes = 4;
  std::int32_t palette = 0;
  float started = 0.0f;
  float length = 1.0f;
  int draws = 0;
  std::int32_t drawn_direction = -1;
};

// The state, direction and cleaning status maps are read with operator[], so an id that was not
// set answers 0 and gains an entry.
struct ThingRecord {
  std::map<std::int32_t, std::int32_t> action_state;
  std::map<std::int32_t, std::int32_t> person_direction;
  std::map<std::int32_t, std::vector<std::string>> person_animations;
  std::vector<std::int32_t> repair_jobs, cleaning_jobs;
  std::map<std::int32_t, std::int32_t> cleaning_status;
  float cash = 0.0f;
  std::vector<std::string> feedback;
  std::vector<std::int32_t> circuit;  // tile x, y pairs of circuit 0 and 1
  int restores = 0;
  std::vector<std::vector<std::int32_t>> baked_buildings;
  std::int32_t building_rect[4] = {0, 0, 100, 100};
  float person_animation_length = 2.0f;
  std::vector<std::pair<std::int32_t, float>> drawn_guests;  // id and y of each toned draw
  std::int32_t zoom = 0;
};
// One record for the whole program, because the service callbacks are plain functions without a
// world to refer to. ThingWorld's constructor resets it.
inline ThingRecord& Things() {
  static ThingRecord record;
  return record;
}

// "TABLE4": four chairs with two walk points each, a waiter and serve points
// on the first three chairs; "SERVE": a serve table of two chairs.
inline void AddTables(tables::WorldParams& p) {
  tables::TableDef t;
  t.key = "TABLE4";
  t.table_sprite = "table";
  t.chair_sprite = "chair";
  t.sit_down_anim = "sit";
  t.get_up_anim = "getup";
  t.sat_down_anims = {"eat"};
  t.walk_points = {{10, 0}, {20, 0}, {0, 10}, {0, 20}};
  // The counts are separate fields, so they have to be changed together with the lists they
  // describe.
  t.walk_point_count = 4;
  t.has_waiter = true;
  t.waiter_sprite = "SnootyWaiter";
  t.waiter_walk_anim = "wwalk";
  t.waiter_serve_anim = "wserve";
  t.waiter_call_anim = "call";
  t.waiter_wait_anim = "wait_anim";
  for (int i = 0; i < 4; ++i) {
    t.chair_positions.push_back({static_cast<float>(i), 5});
    // Chairs 0 to 3 get directions 0, 2, 4 and 6, which fit the eight directions of the fake
    // sprite.
    t.chair_directions.push_back(2 * i);
    // Each list starts with its number of walk points, followed by indices into walk_points: even
    // chairs use points 0 and 1, odd chairs 2 and 3.
    t.chair_walk_lists.push_back(i % 2 == 0 ? std::vector<std::int32_t>{2, 0, 1} : std::vector<std::int32_t>{2, 2, 3});
  }
  t.serve_points = {{1, 1}, {2, 2}, {3, 3}};
  t.serve_point_count = 3;
  t.chair_count = 4;
  p.tables.push_back(t);
  // The copy keeps the waiter names, walk points and serve points; has_waiter alone turns the
  // waiter off. The three lists per chair and chair_count are cut to two together, which leaves
  // the first two chairs of TABLE4.
  tables::TableDef serve = t;
  serve.key = "SERVE";
  serve.serve_table = true;
  serve.has_waiter = false;
  serve.chair_positions.resize(2);
  serve.chair_directions.resize(2);
  serve.chair_walk_lists.resize(2);
  serve.chair_count = 2;
  p.tables.push_back(serve);
}

inline void AddVehicles(tables::WorldParams& p) {
  auto add = [&](const char* key, int move_type) {
    tables::VehicleDef d;
    // Read before the push, so the id equals the entry's index: starting from an empty list,
    // JETSKIVEHICLE is 0 and FISHBOAT is 6.
    d.id = static_cast<std::int32_t>(p.vehicles.size());
    d.key = key;
    d.name = std::string("The ") + key;
    d.sprite = key;
    d.force = 20.0f;
    d.max_speed = 50.0f;
    d.mass = 5.0f;
    d.move_type = move_type;
    d.capacity = 2;
    p.vehicles.push_back(d);
  };
  add("JETSKIVEHICLE", 1);
  add("SPDBOAT", 1);
  add("BOAT", 1);
  add("BANANA", 2);
  add("pedaloe", 2);
  add("BUS", 1);
  add("FISHBOAT", 2);
}

// Appends the entry with its index as id. Callers set further fields through p.scenery.back(),
// which must happen before the next entry is added.
inline void AddSceneryDef(tables::WorldParams& p, const char* key, const char* sprite, int w = 1, int h = 1) {
  tables::SceneryDef d;
  d.id = static_cast<std::int32_t>(p.scenery.size());
  d.key = key;
  d.name = key;
  d.sprite = sprite;
  d.width = w;
  d.height = h;
  d.cost = 100;
  d.menu = "none";
  p.scenery.push_back(d);
}

// A guest that takes every state it is sent and otherwise moves as a Person.
class TestGuest : public object::Person {
 public:
  using Person::Person;
  bool HasState(unsigned) override { return true; }
  bool OnEnterState(unsigned) override { return true; }
  bool OnExitState() override { return true; }
};

// BuildingWorld with the thing services, a few catalog entries of each kind
// and a recorder that still delivers every message.
class ThingWorld : public BuildingWorld {
 public:
  explicit ThingWorld(std::uint32_t fill = kLandWord) : BuildingWorld(fill) {
    // Drops what an earlier test recorded, before the callbacks that use the record are installed.
    Things() = ThingRecord{};
    tables::WorldParams& p = *Day().params;
    AddSceneryDef(p, "bench", "bench");
    AddSceneryDef(p, "lounger", "lounger");
    AddSceneryDef(p, "bin", "bin");
    p.scenery.back().capacity = 10;
    p.scenery.back().clean = true;
    AddSceneryDef(p, "STREET_LAMP", "street_lamp");
    p.scenery.back().repair = true;
    AddSceneryDef(p, "wall", "wall", 2, 1);
    p.scenery.back().collide = true;
    AddSceneryDef(p, "litter", "litter");
    AddSceneryDef(p, "statue", "statue");
    p.scenery.back().burn = true;
    // Returning false lets the message go on to its delivery. The delay of -1 marks a message
    // posted without one, to tell it from those recorded by the delayed probe below.
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      Day().posted.push_back({m, -1.0f});
      return false;
    };
    messages::message_facade::g_postDelayedProbe = [](messages::Handler*, const messages::Message& m, float d) {
      Day().posted.push_back({m, d});
      return false;
    };
    object::ThingServices t;
    // The new sprite is handed over and not remembered here; SpriteOf finds it again through the
    // object.
    t.create_sprite = [](const char* name) -> object::ThingSprite* { return new FakeThingSprite(name); };
    t.action_state = [](const object::Base& g) { return Things().action_state[static_cast<std::int32_t>(g.id)]; };
    t.set_action_state = [](object::Base& g, std::int32_t v) { Things().action_state[static_cast<std::int32_t>(g.id)] = v; };
    t.turn_person = [](object::Base& g, std::int32_t d) { Things().person_direction[static_cast<std::int32_t>(g.id)] = d; };
    t.person_direction = [](const object::Base& g) { return Things().person_direction[static_cast<std::int32_t>(g.id)]; };
    // Every animation reports the same length, 2.0 unless the test changes it, so the test decides
    // how long a person's action lasts.
    t.person_animation = [](object::Base& g, const char* name, float, std::int32_t) {
      Things().person_animations[static_cast<std::int32_t>(g.id)].push_back(name ? name : "");
      return Things().person_animation_length;
    };
    t.add_cash = [](float a) { Things().cash += a; };
    // Only the first argument is kept, here and in feedback below, so a test cannot see the
    // others.
    t.add_repair_job = [](std::int32_t o, std::int32_t) { Things().repair_jobs.push_back(o); };
    t.add_cleaning_job = [](std::int32_t o) { Things().cleaning_jobs.push_back(o); };
    t.cleaning_status = [](std::int32_t o) { return Things().cleaning_status[o]; };
    t.feedback = [](const char* key, const char*, std::int32_t, std::int32_t) { Things().feedback.push_back(key); };
    // Gives the same points whichever circuit is asked for. x and y alternate in the vector, so
    // eight numbers make four points. The pointer goes stale once circuit is resized or replaced.
    t.circuit = [](std::int32_t, const std::int32_t** points) {
      *points = Things().circuit.data();
      return static_cast<std::int32_t>(Things().circuit.size() / 2);
    };
    t.restore_background = [](const std::int32_t*) { ++Things().restores; };
    t.building_screen_rect = [](const object::Base&, std::int32_t out[4]) {
      // The parameter out is really a pointer, so the size must come from the record's array: four
      // 32-bit numbers, 16 bytes.
      std::memcpy(out, Things().building_rect, sizeof(Things().building_rect));
      return true;
    };
    t.bake_building = [](const object::Base&, const std::int32_t clip[4]) {
      // The four numbers are copied, so the entry does not depend on the caller's array after the
      // call.
      Things().baked_buildings.push_back({clip[0], clip[1], clip[2], clip[3]});
    };
    t.draw_guest_toned = [](object::Base& g, const float xyz[3]) {
      Things().drawn_guests.push_back({static_cast<std::int32_t>(g.id), xyz[1]});
    };
    t.zoom_level = [] { return Things().zoom; };
    object::SetThingServices(t);
    // Saved before anything is replaced. A type whose factory is changed below has to be in this
    // list, or the destructor cannot put it back.
    for (unsigned char type :
         {object::kScenery, object::kGuest, object::kVehicle, object::kFurniture, object::kShark, object::kSnootyStaff})
      previous_[type] = object::GetObjectFactory(type);
    object::RegisterThingFactories();
    auto guest = [](const char* name) -> std::unique_ptr<object::Base> { return std::make_unique<TestGuest>(name); };
    // Set after RegisterThingFactories, so both types produce a TestGuest whatever that call
    // installs for them.
    object::SetObjectFactory(object::kGuest, guest);
    object::SetObjectFactory(object::kSnootyStaff, guest);
    AddTables(p);
    AddVehicles(p);
  }
  // Runs before BuildingWorld's destructor, so the base world is torn down with the old factories
  // back and the thing services empty.
  ~ThingWorld() {
    for (auto& [type, factory] : previous_) object::SetObjectFactory(type, factory);
    object::SetThingServices({});
  }

  // A new object entered into state 1 at a point, as the World's creation does.
  template <typename T>
  T* Place(const char* key, unsigned char type, float x, float y) {
    auto* o = static_cast<T*>(Create(key, type));
    const float xyz[3] = {x, y, 0.0f};
    // The position goes in before the message, so the code that enters the state already finds the
    // object in its place.
    o->SetPosition(xyz);
    messages::Message m;
    // The object is its own sender; type 3 asks for a state change and data names the state.
    m.sender = m.receiver = static_cast<std::int32_t>(o->id);
    m.type = 3;
    m.data = 1;
    o->ReceiveMessage(&m);
    return o;
  }
  // The state is written straight into the guest without a message, so no entry code runs for it.
  // Use Deliver with type 3 where entering matters.
  object::Base* Guest(float x = 100.0f, float y = 100.0f, unsigned state = 0) {
    object::Base* g = Create("guest", object::kGuest);
    const float xyz[3] = {x, y, 0.0f};
    g->SetPosition(xyz);
    g->state = state;
    return g;
  }
  // Null when the object has no sprite or one of another class.
  static FakeThingSprite* SpriteOf(const object::Base& o) { return dynamic_cast<FakeThingSprite*>(o.sprite.get()); }
  // Delivers a message now, as the handler would.
  bool Deliver(object::Base& to, std::int32_t sender, std::int32_t type, std::int32_t data = 0,
               std::int32_t flags = 0) {
    messages::Message m;
    m.sender = sender;
    m.receiver = static_cast<std::int32_t>(to.id);
    m.type = type;
    m.data = data;
    m.flags = flags;
    // Calls the object directly instead of posting, so the result is the object's own answer and
    // this message does not pass through the recording probes.
    return to.ReceiveMessage(&m);
  }
  // Returns copies in posting order, delayed or not. It searches the whole log, so messages posted
  // while the objects were being placed count too.
  std::vector<Posted> To(std::int32_t receiver) const {
    std::vector<Posted> out;
    for (const Posted& p : Day().posted)
      if (p.message.receiver == receiver) out.push_back(p);
    return out;
  }

 private:
  std::map<unsigned char, object::ObjectFactory> previous_;
};

}  // namespace vux::object_test
