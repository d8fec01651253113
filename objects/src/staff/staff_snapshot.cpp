// The staff group and the staff kinds' own snapshot entries.
#include "object_snapshot.h"
#include "objects/staff.h"

namespace vux::world_snapshot::detail {
namespace {

namespace st = snapshot_type;

// Returns null when the object is not of the asked kind. The cast goes through a pointer because a
// failed cast to a reference would throw.
template <class Kind>
const Kind* As(const object::Base& o) {
  return dynamic_cast<const Kind*>(&o);
}

}  // namespace

// Adds the values common to all staff.
void WriteStaffGroup(WorldSnapshot& s, const object::Base& o) {
  const auto* staff = As<object::Staff>(o);
  // An object that is not staff adds nothing, so a caller may pass any object without testing its
  // kind.
  if (staff == nullptr) return;
  s.AddValue("staff.home", st::kInt32, staff->home);
  s.AddValue("staff.wage", st::kInt32, staff->wage);
  s.AddValue("staff.happiness", st::kFloat, staff->happiness);
  s.AddValue("staff.salary_expectation", st::kFloat, staff->salary_expectation);
  s.AddValue("staff.start_time", st::kInt32, staff->start_time);
  s.AddValue("staff.end_time", st::kInt32, staff->end_time);
  s.AddValue("staff.hired_on", st::kInt32, staff->hired_on);
  // The two flags are tagged as bytes, while the whole numbers above use the 32-bit tag.
  s.AddValue("staff.sacked", st::kByte, staff->sacked);
  s.AddValue("staff.ended_shift", st::kByte, staff->ended_shift);
}

// Adds nothing unless the object is a lifeguard; the other writers below follow the same pattern
// for their kinds.
void WriteLifeguardFields(WorldSnapshot& s, const object::Base& o) {
  if (const auto* lifeguard = As<object::Lifeguard>(o)) {
    s.AddValue("lifeguard.action_state", st::kInt32, lifeguard->action_state);
    s.AddValue("lifeguard.influence_area", st::kInt32, lifeguard->influence_area);
  }
}

void WriteRepFields(WorldSnapshot& s, const object::Base& o) {
  if (const auto* rep = As<object::Rep>(o)) s.AddValue("rep.action_state", st::kInt32, rep->action_state);
}

void WriteBuilderFields(WorldSnapshot& s, const object::Base& o) {
  if (const auto* builder = As<object::Builder>(o)) {
    s.AddValue("builder.action_state", st::kInt32, builder->action_state);
    // The job type goes with the action state, so both are present or both absent.
    s.AddValue("builder.job_type", st::kInt32, builder->job_type);
  }
}

void WriteCleanerFields(WorldSnapshot& s, const object::Base& o) {
  if (const auto* cleaner = As<object::Cleaner>(o))
    s.AddValue("cleaner.action_state", st::kInt32, cleaner->action_state);
}

// Only the action state is added for a guard; fines and offender are not part of the snapshot.
void WriteSecurityFields(WorldSnapshot& s, const object::Base& o) {
  if (const auto* guard = As<object::SecurityGuard>(o))
    s.AddValue("security.action_state", st::kInt32, guard->action_state);
}

}  // namespace vux::world_snapshot::detail
