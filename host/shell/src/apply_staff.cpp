// The staff commands: hiring into a home building, dismissing, wages,
// shifts and sending a member to a point or an object.
#include <cmath>

#include "command_appliers.h"
#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "objects/staff.h"
#include "world/feedback_vocabulary.h"
#include "world/map.h"
#include "world/world_params.h"

namespace vux::game::appliers {
namespace {

// The building that houses each hire type of the professions.
constexpr const char* kProfessionHomeKeys[] = {"CLEANERSHACK", "BUILDERYARD", "HANDYMAN",
                                               "REP",          "BAYWATCH",    "SECURITY_POST"};
constexpr std::int32_t kHireTypes = static_cast<std::int32_t>(std::size(kProfessionHomeKeys));

// The hire type of the last profession named exactly `name`; -1 none.
std::int32_t HireTypeOf(const std::string& name) {
  std::int32_t hire_type = -1;
  for (const feedback::Profession& profession : feedback::CurrentVocabulary().professions)
    if (profession.name == name) hire_type = profession.hire_type;
  return hire_type >= 0 && hire_type < kHireTypes ? hire_type : -1;
}

bool IsStaffClass(const std::string& file) {
  return world_params_queries::FindStaffId(&Params(), file.c_str()) != -1;
}

bool HasRoom(const object::Building& home, const tables::BuildingDef& def) {
  return home.male_staff + home.female_staff < def.staff_max && !object::building_api::HasBuildJob(&home) &&
         !object::building_api::HasDemolishJob(&home);
}

}  // namespace

ApplyResult Apply(const command::HireStaff& c) {
  const std::int32_t hire_type = HireTypeOf(c.profession);
  if (hire_type < 0) return Reject("no such profession");
  const char* home_key = kProfessionHomeKeys[hire_type];
  int index = -1;
  const tables::BuildingDef* home_def = DefinitionByKey(Params().buildings, home_key, index);
  if (home_def == nullptr) return Reject("no home building in this world");
  if (!IsStaffClass(home_def->male_staff_file) || !IsStaffClass(home_def->female_staff_file))
    return Reject("pack has no such staff class");
  const std::vector<object::Base*> homes = object::object_manager::FindObjectsByName(GetContext().object_manager, home_key);
  for (object::Base* object : homes) {
    auto* home = dynamic_cast<object::Building*>(object);
    if (home == nullptr || !HasRoom(*home, *home_def)) continue;
    // A home whose staff kind is not placed this way takes on no one.
    if (!object::BuildingHireStaff(home)) return Reject("no free place in a home building");
    return Accept();
  }
  return Reject(homes.empty() ? "no home building" : "no free place in a home building");
}

ApplyResult Apply(const command::DismissStaff& c) {
  object::Staff* staff = nullptr;
  if (const ApplyResult r = LookupCommandStaff(c.staff, staff); !r.applied) return r;
  // The home id is saved data: it must name a building to be dismissed from.
  auto* home = dynamic_cast<object::Building*>(ExistingObject(static_cast<std::uint32_t>(staff->home)));
  if (home == nullptr) return Reject("staff member has no home");
  object::BuildingDismissStaff(home, staff->id);
  return Accept();
}

ApplyResult Apply(const command::SetStaffWage& c) {
  if (!InRange(c.wage, 0, 999)) return Reject("value outside GUI range");
  object::Staff* staff = nullptr;
  if (const ApplyResult r = LookupCommandStaff(c.staff, staff); !r.applied) return r;
  staff->SetVariable("STAFF_WAGES", &c.wage);
  return Accept();
}

ApplyResult Apply(const command::CopyStaffWage& c) {
  if (!InRange(c.wage, 5, 999)) return Reject("value outside GUI range");
  object::Staff* staff = nullptr;
  if (const ApplyResult r = LookupCommandStaff(c.staff, staff); !r.applied) return r;
  staff->wage = c.wage;
  object::StaffRecalculateHappinessTarget(*staff);
  return Accept();
}

ApplyResult Apply(const command::SetStaffShift& c) {
  object::Staff* staff = nullptr;
  if (const ApplyResult r = LookupCommandStaff(c.staff, staff); !r.applied) return r;
  if (!InRange(c.start, 0, 23) || !InRange(c.end, 0, 23)) return Reject("shift hours outside 0..23");
  staff->SetShift(c.start, c.end);
  return Accept();
}

ApplyResult Apply(const command::SendStaff& c) {
  object::Staff* staff = nullptr;
  if (const ApplyResult r = LookupCommandStaff(c.staff, staff); !r.applied) return r;
  // The tile lookup wraps every number onto the map; a point that is no
  // finite number is on no tile at all.
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return Reject("point off the map");
  const map::Grid& grid = Grid();
  const map::Tile tile = grid.WorldPointToTile(c.x, c.y);
  if (tile.column >= grid.width || tile.row >= grid.height) return Reject("point off the map");
  const std::uint32_t flags = grid.CellAt(tile.column, tile.row).flags;
  if ((flags & map::cell::kFreeLand) == 0 || (flags & map::cell::kBuilding) != 0)
    return Reject("tile cannot take the order");
  const float point[3] = {c.x, c.y, c.z};
  object::StaffDirectToPoint(*staff, point);
  return Accept();
}

ApplyResult Apply(const command::SendStaffTo& c) {
  object::Staff* staff = nullptr;
  if (const ApplyResult r = LookupCommandStaff(c.staff, staff); !r.applied) return r;
  if (ExistingObject(c.target) == nullptr) return Reject("no such target id");
  object::StaffDirectToTarget(*staff, static_cast<int>(c.target));
  return Accept();
}

}  // namespace vux::game::appliers
