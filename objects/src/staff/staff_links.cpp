// The professions in the object factory and the staff entries of the
// World's links record.
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/staff.h"
#include "world/placement.h"
#include "world/world_links.h"

namespace vux::object {
namespace {

// One instantiation per class gives the object factory a plain function of the same signature for
// each type; the caller owns the new object.
template <typename T>
std::unique_ptr<Base> Make(const char* name) {
  return std::make_unique<T>(name);
}

// A negative id is turned away before the cast, because -1 as unsigned would become a huge id. The
// dynamic_cast then gives null for an object that is not staff, so callers have just the one null
// case to test.
Staff* StaffOf(Manager& manager, std::int32_t id) {
  if (id < 0) return nullptr;
  return dynamic_cast<Staff*>(object_manager::ObjectById(&manager, static_cast<unsigned>(id)));
}

Builder* BuilderOf(Manager& manager, std::int32_t id) {
  if (id < 0) return nullptr;
  return dynamic_cast<Builder*>(object_manager::ObjectById(&manager, static_cast<unsigned>(id)));
}

// A new member's home building from the placement's word 3; a builder also
// keeps the placement's point as its home point and takes its crew number
// from word 4.
void SetUpMember(Manager& manager, std::int32_t id, const world::ObjectSetUp& set_up) {
  Staff* s = StaffOf(manager, id);
  // With no payload, or an id that is not staff, the member stays as its constructor left it.
  if (s == nullptr || set_up.payload == nullptr) return;
  const auto& p = *static_cast<const world::PlacementPayload*>(set_up.payload);
  Builder* builder = dynamic_cast<Builder*>(s);
  if (builder != nullptr) {
    builder->home_point[0] = world::WordFloat(p.w0);
    builder->home_point[1] = world::WordFloat(p.w1);
    builder->home_point[2] = world::WordFloat(p.w2);
  }
  s->SetHome(world::WordInt(p.w3));
  if (builder != nullptr) builder->SetNumber(world::WordInt(p.w4));
}

}  // namespace

void RegisterStaffClasses() {
  SetObjectFactory(kLifeguard, Make<Lifeguard>);
  SetObjectFactory(kMechanic, Make<Mechanic>);
  SetObjectFactory(kRep, Make<Rep>);
  SetObjectFactory(kBuilder, Make<Builder>);
  SetObjectFactory(kCleaner, Make<Cleaner>);
  SetObjectFactory(kSecurityGuard, Make<SecurityGuard>);
  // The record is copied, filled and stored again at the end, so entries this function does not
  // touch keep their values. Nothing takes effect until SetObjectLinks.
  world::ObjectLinks links = world::GetObjectLinks();
  // All six types share one set-up function; the cast to Builder inside it decides who takes the
  // extra words.
  for (int type : {kLifeguard, kMechanic, kRep, kBuilder, kCleaner, kSecurityGuard}) links.set_up[type] = SetUpMember;
  links.staff_on_shift = [](Manager& m, std::int32_t id) {
    Staff* s = StaffOf(m, id);
    return s != nullptr && s->IsOnShift();
  };
  links.staff_home = [](Manager& m, std::int32_t id) {
    Staff* s = StaffOf(m, id);
    return s != nullptr ? s->home : -1;
  };
  // The 0 for an id that is not a builder is also a number the crew tables accept, so it does not
  // prove the lookup failed.
  links.builder_number = [](Manager& m, std::int32_t id) {
    Builder* b = BuilderOf(m, id);
    return b != nullptr ? b->number : 0;
  };
  links.builder_in_hut = [](Manager& m, std::int32_t id) {
    Builder* b = BuilderOf(m, id);
    return b != nullptr && b->in_hut != 0;
  };
  links.set_builder_nearest_tile = [](Manager& m, std::int32_t id, std::int32_t x, std::int32_t y) {
    if (Builder* b = BuilderOf(m, id)) {
      b->nearest_valid_tile_x = x;
      b->nearest_valid_tile_y = y;
    }
  };
  world::SetObjectLinks(links);
}

}  // namespace vux::object
