// The staff services that the running World answers: its feedback, the
// player's cash and the day's accounts, and the construction, cleaning and
// repair managers. Without a World every call does nothing and finds no job.
#include "game/context.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/staff.h"
#include "staff_internal.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/feedback.h"
#include "world/repair.h"
#include "world/world.h"

namespace vux::object {
namespace {

// Reads the context on each call instead of keeping the pointer. The services below capture
// nothing, so they follow a World that is created, replaced or removed after they were linked.
world::World* W() { return game::GetContext().world; }
// Null when there is no World or when the World has no such manager; the callers below test for
// both at once.
construction::Manager* Cm() { return W() ? W()->construction : nullptr; }
cleaning::Manager* Cl() { return W() ? W()->cleaning : nullptr; }
repair::Manager* Rp() { return W() ? W()->repair : nullptr; }
// Builds a short-lived wrapper for each call. It is made even without a World, then around a null
// pointer.
feedback::Feedback Fb() { return feedback::Feedback(W() ? W()->feedback : nullptr); }

namespace rt = construction::runtime;
namespace cf = cleaning::cleaning_facade;
namespace rf = repair::repair_facade;

void FillFeedbackAndCash(StaffServices& s) {
  s.add_feedback = [](const char* key, std::int32_t object, unsigned type) { Fb().AddKey(key, object, type); };
  s.remove_feedback_text = [](const char* key) { Fb().RemoveByText(key); };
  s.remove_feedback_object = [](std::int32_t object) { Fb().RemoveByObject(static_cast<unsigned>(object)); };
  s.staff_messages = [](int c) { return Fb().StaffMessages(c); };
  // The two arguments change places: the service takes c first, MarkStaffMessage takes the bits
  // first.
  s.mark_staff_message = [](int c, std::uint32_t bits) { Fb().MarkStaffMessage(bits, c); };
  s.clear_staff_messages = [](int c) { Fb().ClearStaffMessages(c); };
  // Books the wage against the player and the day. An amount of 50 takes 50 from the cash and adds
  // 50 to both costs_today and wages_cost_today. The day's figures grow even when there is no
  // player.
  s.pay_wage = [](std::int32_t amount) {
    world::World* w = W();
    if (w == nullptr) return;
    const float a = static_cast<float>(amount);
    if (w->player) w->player->cash -= a;
    w->costs_today += a;
    w->wages_cost_today += a;
  };
  // The counterpart of pay_wage: the fine goes to the cash, to the day's income and its share from
  // fines, and to total_fines.
  s.collect_fine = [](float amount) {
    world::World* w = W();
    if (w == nullptr) return;
    if (w->player) w->player->cash += amount;
    w->income_today += amount;
    w->fine_income_today += amount;
    w->total_fines += amount;
  };
  // An id that does not lead to a building counts as closed.
  s.building_open = [](std::int32_t id) {
    const Building* b = staff_detail::BuildingById(id);
    return b != nullptr && building_api::IsOpen(b);
  };
  // Takes any object; one that is not a Guest answers false and never reaches GuestIsApproachable.
  s.guest_is_approachable = [](Base& o) {
    auto* g = dynamic_cast<Guest*>(&o);
    return g != nullptr && GuestIsApproachable(*g);
  };
}

// Forwards to the construction manager with a fixed answer when there is none: -1 where a job is
// looked for, 0 for directions, counts and locations. Callers must therefore treat -1 as no job.
void FillConstruction(StaffServices& s) {
  s.add_builder = [](std::int32_t id) { if (Cm()) rt::AddBuilder(Cm(), id); };
  s.remove_builder = [](std::int32_t id) { if (Cm()) rt::RemoveBuilder(Cm(), id); };
  s.free_builder_of_job = [](std::int32_t id) { if (Cm()) rt::FreeBuilderOfJob(Cm(), id); };
  s.reallocate_builders = [] { if (Cm()) rt::ReallocateBuilders(Cm()); };
  s.assign_builder_to_job = [](std::int32_t id, std::int32_t target) {
    return Cm() ? rt::AssignBuilderToJob(Cm(), id, target) : -1;
  };
  s.work_direction = [](std::int32_t building, std::int32_t number) {
    return Cm() ? rt::GetWorkDirection(Cm(), building, number) : 0;
  };
  // This service, the next one and build_entry_point take no manager, so they are forwarded
  // without a test for one.
  s.find_nearest_valid_tile = [](std::int32_t id) { construction::FindNearestValidTile(id); };
  s.check_for_female_guests = [](std::int32_t id) { construction::CheckForFemaleGuests(id); };
  s.remove_cost_point = [](std::int32_t building) { if (Cm()) rt::RemoveCostPoint(Cm(), building); };
  s.clear_builder_job_entries = [](std::int32_t id) { if (Cm()) rt::ClearBuilderJobEntries(Cm(), id); };
  s.count_jobs = [](int kind) { return Cm() ? static_cast<std::int32_t>(rt::CountJobs(Cm(), kind)) : 0; };
  // Without a manager *type is not written, so the caller has to check the result for -1 before it
  // reads the type.
  s.assign_builder_to_nearest_job = [](std::int32_t id, const float point[3], int kind, std::int32_t* type) {
    return Cm() ? rt::AssignBuilderToNearestJob(Cm(), id, point, kind, type) : -1;
  };
  s.build_entry_point = [](std::int32_t building, std::int32_t number, const float in[3], float out[3]) {
    rt::BuildEntryPoint(building, number, in, out);
  };
  s.builder_location = [](std::int32_t id) { return Cm() ? rt::GetBuilderLocation(Cm(), id) : std::int64_t{0}; };
  s.set_builder_location = [](std::int32_t id, std::uint32_t v) { if (Cm()) rt::SetBuilderLocation(Cm(), id, v); };
}

// Follows the same pattern for two managers: searches, claims and the job type answer -1 without
// one, and the urgent count answers 0. The kind and type outputs then keep what the caller had in
// them.
void FillCleaningAndRepair(StaffServices& s) {
  s.claim_cleaning = [](std::int32_t target) { return Cl() ? cf::ClaimObject(Cl(), target) : -1; };
  s.find_urgent_clean = [](int* kind, bool bins, bool litter, bool toilets) {
    return Cl() ? cf::FindUrgentJob(Cl(), kind, bins, litter, toilets) : -1;
  };
  s.find_best_clean = [](const float point[3], int* kind, bool bins, bool litter, bool toilets) {
    return Cl() ? cf::FindBestScoredJob(Cl(), point, kind, bins, litter, toilets) : -1;
  };
  s.cancel_cleaning = [](std::int32_t o) { if (Cl()) cf::CancelJob(Cl(), o); };
  s.did_not_clean = [](std::int32_t o) { if (Cl()) cf::DidNotClean(Cl(), o); };
  s.started_cleaning = [](std::int32_t o) { if (Cl()) cf::StartedCleaning(Cl(), o); };
  s.claim_repair = [](std::int32_t target, std::int32_t* type) { return Rp() ? rf::ClaimObject(Rp(), target, type) : -1; };
  s.find_repair = [](const float point[3], int mode, std::int32_t* type) {
    return Rp() ? rf::FindJob(Rp(), point, mode, type) : -1;
  };
  s.look_for_better_repair = [](const float point[3], std::int32_t current, std::int32_t* type) {
    return Rp() ? rf::LookForBetterJob(Rp(), point, current, type) : -1;
  };
  s.find_watering = [](const float point[3]) { return Rp() ? rf::FindWateringJob(Rp(), point) : -1; };
  s.return_repair = [](std::int32_t o, std::int32_t type) { if (Rp()) rf::ReturnJob(Rp(), o, type); };
  s.release_repair = [](std::int32_t o) { if (Rp()) rf::ReleaseJob(Rp(), o); };
  s.started_repair = [](std::int32_t o) { if (Rp()) rf::StartedJob(Rp(), o); };
  s.repair_job_type = [](std::int32_t o) { return Rp() ? rf::GetJobType(Rp(), o) : -1; };
  s.count_urgent_repairs = [] { return Rp() ? rf::CountUrgentJobs(Rp()) : 0; };
}

}  // namespace

// Starts from a copy of the current services and puts the changed set back, so services that are
// not filled here, such as building_point, keep their setting. Linking again just assigns the same
// functions.
void LinkStaffToWorld() {
  StaffServices s = GetStaffServices();
  FillFeedbackAndCash(s);
  FillConstruction(s);
  FillCleaningAndRepair(s);
  SetStaffServices(s);
}

}  // namespace vux::object
