// The object controls: a dialog's slider, switch or number set on the
// building or staff member it shows, by the control's keyword; and the debug
// break that any object takes.
#include <cstdint>
#include <type_traits>

#include "command_appliers.h"
#include "content/world_params.h"
#include "objects/building.h"
#include "objects/object.h"
#include "objects/staff.h"

namespace vux::game::appliers {
namespace {

// Sets a single dialog control on a building or staff member by handing its keyword and the
// address of the new value to SetVariable. Every command except BreakObject goes through
// SetControl, which checks that the object exists, has the type the control belongs to and passes
// the lookup for that type. Commands with a narrower range test it beforehand, so a bad value is
// reported ahead of a bad id.
constexpr std::int32_t kLifeguardPost = 5;  // the lifeguard tower's behaviour

// Only the outcome matters here; the typed pointer is dropped because SetControl works through the
// base object. Any type other than a building is looked up as staff.
ApplyResult LookupTarget(std::uint32_t id, std::uint8_t type) {
  if (type == object::kBuilding) {
    object::Building* building = nullptr;
    return LookupCommandBuilding(id, building);
  }
  object::Staff* staff = nullptr;
  return LookupCommandStaff(id, staff);
}

// The checks every control shares after its own value range: the object,
// its type, its lookup; then the cleaner's and mechanic's switches take a
// byte.
template <typename Value>
ApplyResult SetControl(std::uint32_t id, std::uint8_t type, const char* keyword, Value value, bool byte_value = false) {
  object::Base* object = ExistingObject(id);
  if (object == nullptr) return Reject("no such object id");
  // The match is exact, so a cleaner's control sent to a mechanic is rejected even though both are
  // staff.
  if (object->type != type) return Reject("control not allowed for this object");
  if (const ApplyResult r = LookupTarget(id, type); !r.applied) return r;
  // The byte test is compiled for 32-bit integers only; for another value type byte_value has no
  // effect. With it set, 255 passes and 256 is rejected.
  if constexpr (std::is_same_v<Value, std::int32_t>) {
    if (byte_value && !InRange(value, 0, 255)) return Reject("control takes 0..255");
  }
  // SetVariable receives a bare address, so the type of value must be the one the keyword expects.
  // The address is that of a local copy, which ends with this call.
  object->SetVariable(keyword, &value);
  return Accept();
}

}  // namespace

ApplyResult Apply(const command::BreakObject& c) {
  object::Base* object = ExistingObject(c.object);
  if (object == nullptr) return Reject("no such object id");
  // Existence is the only condition: the field belongs to the base object, so neither type nor
  // lookup is checked.
  object->debug_break = 1;
  return Accept();
}

ApplyResult Apply(const command::SetRepairInterval& c) {
  if (!InRange(c.value, 0, 999)) return Reject("value outside GUI range");
  return SetControl(c.object, object::kBuilding, "BUILDING_REPAIRINTERVAL", c.value);
}

ApplyResult Apply(const command::SetBeerStrength& c) {
  if (!InRange(c.value, 0.0f, 1.0f)) return Reject("value outside GUI range");
  return SetControl(c.object, object::kBuilding, "BEER_STRENGTH", c.value);
}

ApplyResult Apply(const command::SetBeerPrice& c) {
  if (!InRange(c.value, 0.0f, kMaxPrice)) return Reject("value outside GUI range");
  return SetControl(c.object, object::kBuilding, "BUILDING_BEERPRICE", c.value);
}

ApplyResult Apply(const command::SetBuildingOpenPolicy& c) {
  return SetControl(c.object, object::kBuilding, "BI_BUILDING_OPEN", c.value);
}

// The tower's own switch and its lifeguards' both set the beach of the tower.
ApplyResult Apply(const command::SetBeachOpenPolicy& c) {
  // A missing object falls through to the null test below, so only a building that is found can be
  // refused for its behaviour.
  object::Base* object = ExistingObject(c.object);
  if (object != nullptr && object->type == object::kBuilding) {
    const auto* building = dynamic_cast<const object::Building*>(object);
    if (building != nullptr && building->def != nullptr && building->def->behavior != kLifeguardPost)
      return Reject("building has no beach toggle");
  }
  if (object == nullptr) return Reject("no such object id");
  if (object->type != object::kBuilding && object->type != object::kLifeguard)
    return Reject("control not allowed for this object");
  // Passing the object's own type makes the type test in SetControl hold for tower and lifeguard
  // alike, while still choosing the matching lookup.
  return SetControl(c.object, object->type, "STAFF_BEACH_OPEN", c.value);
}

ApplyResult Apply(const command::SetCleanerToilets& c) {
  // The final argument turns on the 0 to 255 test, as it does for the other cleaner and mechanic
  // switches below.
  return SetControl(c.object, object::kCleaner, "CLEANER_TOILETS", c.value, true);
}
ApplyResult Apply(const command::SetCleanerBins& c) {
  return SetControl(c.object, object::kCleaner, "CLEANER_BINS", c.value, true);
}
ApplyResult Apply(const command::SetCleanerLitter& c) {
  return SetControl(c.object, object::kCleaner, "CLEANER_LITTER", c.value, true);
}
ApplyResult Apply(const command::SetMechanicRepair& c) {
  return SetControl(c.object, object::kMechanic, "MECHANIC_REPAIR", c.value, true);
}
ApplyResult Apply(const command::SetMechanicVandals& c) {
  return SetControl(c.object, object::kMechanic, "MECHANIC_VANDALS", c.value, true);
}
ApplyResult Apply(const command::SetMechanicWater& c) {
  return SetControl(c.object, object::kMechanic, "MECHANIC_WATER", c.value, true);
}

ApplyResult Apply(const command::SetRepGuestTime& c) {
  if (!InRange(c.value, 0.0f, 1.0f)) return Reject("value outside GUI range");
  return SetControl(c.object, object::kRep, "REP_GUEST_TIME", c.value);
}

ApplyResult Apply(const command::SetSecurityHarshness& c) {
  if (!InRange(c.value, 0.0f, 1.0f)) return Reject("value outside GUI range");
  return SetControl(c.object, object::kSecurityGuard, "SECURITY_HARSHNESS", c.value);
}

}  // namespace vux::game::appliers
