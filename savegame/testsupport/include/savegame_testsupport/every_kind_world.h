#pragma once
// The show fixtures' world with the things' catalog and factories as well,
// so that an object of every type can be made, and the name of one object of
// each type (the save fuzz targets make records of them). Needs
// vux_objects_testsupport.
#include <iterator>
#include <map>

#include "objects/manager.h"
#include "objects_testsupport/performer_fixtures.h"
#include "objects_testsupport/things_fixtures.h"

namespace vux::save_test {

struct EveryKindWorld : object_test::PerformerWorld {
  EveryKindWorld() {
    tables::WorldParams& p = *object_test::Day().params;
    object_test::AddSceneryDef(p, "bench", "bench");
    object_test::AddTables(p);
    object_test::AddVehicles(p);
    object::ThingServices t;
    t.create_sprite = [](const char* name) -> object::ThingSprite* { return new object_test::FakeThingSprite(name); };
    object::SetThingServices(t);
    for (unsigned char type : {object::kScenery, object::kVehicle, object::kFurniture, object::kShark})
      saved_[type] = object::GetObjectFactory(type);
    object::RegisterThingFactories();
  }
  ~EveryKindWorld() {
    object::DestroyManager(manager);
    manager = object::CreateManager();
    for (auto& [type, factory] : saved_) object::SetObjectFactory(type, factory);
    object::SetThingServices({});
  }
  EveryKindWorld(const EveryKindWorld&) = delete;
  EveryKindWorld& operator=(const EveryKindWorld&) = delete;

 private:
  std::map<unsigned char, object::ObjectFactory> saved_;
};

struct ObjectKind {
  unsigned char type;
  const char* name;
};
inline constexpr ObjectKind kEveryKind[] = {
    {object::kScenery, "bench"},        {object::kBuilding, "BAR"},         {object::kGuest, "tourist"},
    {object::kVehicle, "JETSKIVEHICLE"}, {object::kFurniture, "TABLE4"},    {object::kServiceStaff, "barman"},
    {object::kLifeguard, "lifeguard"},  {object::kMechanic, "mechanic"},   {object::kRep, "rep"},
    {object::kBuilder, "builder"},      {object::kCleaner, "cleaner"},     {object::kSecurityGuard, "security"},
    {object::kShark, "shark"},          {object::kCabaret, "Cabaret"},     {object::kSinger, "Singer"},
    {object::kWeightLifter, "WeightLifter"}, {object::kCatwalk, "Catwalk"}, {object::kWetTShirt, "WetTShirt"},
    {object::kSnootyStaff, "barman"},   {object::kAerobic, "Aerobic"},
};

}  // namespace vux::save_test
