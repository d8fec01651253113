#pragma once
// A World record that reaches one of every kind of record the world snapshot
// reads: the performer world's grid, object manager and message handler (with
// buildings, guests, staff and performers) plus the scenery, table, vehicle
// and shark kinds, and the player and the world services owned here. For the
// snapshot tests and the snapshot fuzz target.
#include <map>
#include <memory>
#include <vector>

#include "objects/building.h"
#include "objects/manager.h"
#include "objects/performers.h"
#include "objects/service_staff.h"
#include "objects/staff.h"
#include "objects/table.h"
#include "objects/things.h"
#include "objects_testsupport/performer_fixtures.h"
#include "objects_testsupport/things_fixtures.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/repair.h"
#include "world/weather.h"
#include "world/world.h"

namespace vux::object_test {

class SnapshotWorld : public PerformerWorld {
 public:
  SnapshotWorld() {
    tables::WorldParams& p = *Day().params;
    AddSceneryDef(p, "bench", "bench");
    AddSceneryDef(p, "litter", "litter");
    AddTables(p);
    AddVehicles(p);
    for (unsigned char type : {object::kScenery, object::kVehicle, object::kFurniture, object::kShark})
      previous_things_[type] = object::GetObjectFactory(type);
    object::RegisterThingFactories();
    world.map_grid = grid;
    world.object_manager = manager;
    world.message_handler = handler;
    world.player = &player;
    world.ferry = &ferry;
    world.events = &events;
    world.repair = &repair;
    world.feedback = &feedback;
    world.cleaning = &cleaning;
    world.construction = &construction;
    world.weather = weather.get();
  }
  ~SnapshotWorld() {
    object::DestroyManager(manager);
    manager = object::CreateManager();
    for (auto& [type, factory] : previous_things_) object::SetObjectFactory(type, factory);
  }

  // One object of each type 1 to 20, in type order, in the lists their types
  // go to; the bar has its queue.
  std::vector<object::Base*> AddEveryKind() {
    std::vector<object::Base*> made;
    made.push_back(Create("bench", object::kScenery));
    made.push_back(Working(Build("BAR")));
    made.push_back(AddGuest());
    made.push_back(Create("JETSKIVEHICLE", object::kVehicle));
    auto* table = static_cast<object::Furniture*>(Create("TABLE4", object::kFurniture));
    table->waiter = -1;  // no waiter yet: the table's teardown would look up object 0
    made.push_back(table);
    made.push_back(Create("barman", object::kServiceStaff));
    const char* staff[] = {"lifeguard", "mechanic", "rep", "builder", "cleaner", "security"};
    for (unsigned char type = object::kLifeguard; type <= object::kSecurityGuard; ++type)
      made.push_back(Create(staff[type - object::kLifeguard], type));
    made.push_back(Create("shark", object::kShark));
    for (unsigned char type = object::kCabaret; type <= object::kAerobic; ++type)
      made.push_back(Create(type == object::kSnootyStaff ? "waiter" : KindName(type), type));
    return made;
  }

  world::World world;
  player::Player player;
  ferry::Manager ferry;
  disaster::Manager events;
  repair::Manager repair;
  feedback::Manager feedback;
  cleaning::Manager cleaning;
  construction::Manager construction;
  std::unique_ptr<weather::Weather> weather = std::make_unique<weather::Weather>();

 private:
  std::map<unsigned char, object::ObjectFactory> previous_things_;
};

}  // namespace vux::object_test
