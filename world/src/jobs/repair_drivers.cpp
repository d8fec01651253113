// The repair manager's self-exercising drivers, started by the harness's
// "call-drive" on the live World with seeded inputs: watering searches, job
// scans, a random mix of every facade operation, and removals. The jobs and
// object flags they change stay (their counts are the point); the game time
// that the mix advances is put back, as every timed system reads it.
#include <cstdint>
#include <iterator>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "jobs_common.h"
#include "world/repair.h"

namespace vux::repair {
namespace {

namespace rf = repair_facade;

// These two caps apply in DriveMix only, which takes the building list whole but at most 400 ids
// from the other list and 3 guests.
constexpr std::size_t kMaxOthers = 400;
constexpr std::size_t kMaxGuests = 3;
// Zero stands twice on purpose of weighting: a uniform draw over the seven entries picks it two
// times in seven.
constexpr float kWateringRanges[] = {0.0f, 0.0f, 60.0f, 120.0f, 150.0f, 200.0f, 400.0f};

// Each driver makes its own Lcg from the same fixed seed, so a run replays the same draws as long
// as the order of the calls stays the same. The state wraps modulo 2^32, and Step drops the low 8
// bits because the low bits of such a generator repeat with short periods.
struct Lcg {
  std::uint32_t state = 625341585u;
  std::uint32_t Step() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // Dividing by 65535 rather than 65536 makes both ends reachable: a remainder of 0 gives 0.0 and
  // 65535 gives 1.0, so Spread covers -width to +width inclusive.
  float Unit() { return static_cast<float>(Step() % 65536u) / 65535.0f; }
  float Spread(float width) { return (2.0f * Unit() - 1.0f) * width; }
  // A step is consumed even for n == 0, and the 0 returned then is no valid index, so callers must
  // rule out an empty list first.
  std::size_t Index(std::size_t n) {
    const std::uint32_t draw = Step();
    return n == 0 ? 0 : draw % n;
  }
};

// Returns null after logging, and the caller must then stop. Drivers that only need the repair
// manager pass false, and ListIds copes with a missing object manager by itself.
world::World* RepairWorld(const char* driver, bool needs_objects) {
  world::World* w = jobs::CurrentWorld();
  if (w == nullptr || w->repair == nullptr || (needs_objects && w->object_manager == nullptr)) {
    log::Write("autotest: FAILED call-drive %s: no world", driver);
    return nullptr;
  }
  return w;
}

// The ids are copied out, so a driver can go on using them while its operations change the live
// lists. The result is empty when the object manager or a link function is missing.
std::vector<std::int32_t> ListIds(const world::World& w, int list, std::size_t at_most) {
  std::vector<std::int32_t> out;
  const auto& l = world::GetObjectLinks();
  if (w.object_manager == nullptr || l.count == nullptr || l.id_at == nullptr) return out;
  const std::uint32_t n = l.count(*w.object_manager, list);
  for (std::uint32_t i = 0; i < n && out.size() < at_most; ++i) out.push_back(l.id_at(*w.object_manager, list, i));
  return out;
}

// The object's position with a spread of `flat` in x and y and `height` in z;
// the spread alone around the origin when the object is gone.
void PointNear(std::int32_t object, Lcg& lcg, float flat, float height, float out[3]) {
  float at[3] = {};
  if (!jobs::ObjectPosition(object, at)) at[0] = at[1] = at[2] = 0.0f;
  out[0] = at[0] + lcg.Spread(flat);
  out[1] = at[1] + lcg.Spread(flat);
  out[2] = at[2] + lcg.Spread(height);
}

void DriveWatering(int count) {
  world::World* w = RepairWorld("repair.manager-find-plant-to-water", false);
  if (w == nullptr) return;
  std::vector<std::int32_t> scenery;
  // The other list mixes object types, so it is filtered once up front and each pass can draw
  // straight from scenery.
  for (std::int32_t id : ListIds(*w, world::kOtherList, SIZE_MAX))
    if (jobs::TypeOf(id) == jobs::kSceneryType) scenery.push_back(id);
  if (scenery.empty()) {
    log::Write("autotest: FAILED call-drive repair.manager-find-plant-to-water: no scenery objects");
    return;
  }
  Lcg lcg;
  for (int pass = 0; pass < count; ++pass) {
    // A pass takes five steps of the generator: one for the object, three for the point and one
    // for the range. Adding a draw shifts everything after it.
    const std::int32_t object = scenery[lcg.Index(scenery.size())];
    float point[3];
    PointNear(object, lcg, 260.0f, 60.0f, point);
    rf::FindPlantToWater(w->repair, point, kWateringRanges[lcg.Index(std::size(kWateringRanges))]);
  }
}

void DriveScan(int count) {
  world::World* w = RepairWorld("repair.manager-scan-jobs", false);
  if (w == nullptr) return;
  Lcg lcg;
  for (int pass = 0; pass < count; ++pass) {
    // This point, up to 900 from the origin, stands when nothing is queued or the drawn object is
    // gone. A braced list is evaluated left to right, so the order of the draws is fixed.
    float point[3] = {lcg.Spread(900.0f), lcg.Spread(900.0f), lcg.Spread(60.0f)};
    std::vector<std::int32_t> queued;
    for (const auto* list : {&w->repair->building_jobs, &w->repair->scenery_jobs})
      for (const WaitingJob& job : *list) queued.push_back(job.object);
    if (!queued.empty()) {
      const std::int32_t object = queued[lcg.Index(queued.size())];
      // PointNear would fall back to a tight spread around the origin for a missing object; the
      // check keeps the wider random point instead.
      if (jobs::Exists(object)) PointNear(object, lcg, 300.0f, 20.0f, point);
    }
    Scan scan;
    rf::ScanJobs(w->repair, scan, point, static_cast<int>(lcg.Index(5)));
  }
}

// The object of an active job drawn over the list, -1 when none is active.
std::int32_t AnyActive(const Manager& m, Lcg& lcg) {
  // An empty list returns before drawing, so the later sequence also depends on whether jobs were
  // active.
  if (m.active_jobs.empty()) return -1;
  return m.active_jobs[lcg.Index(m.active_jobs.size())].object;
}

// Time, object and point are drawn before the operation, whichever one follows. Index(15) gives 0
// to 13 for the named cases, and 14 lands in the default, a scan.
void MixStep(world::World& w, const std::vector<std::int32_t>& candidates, Lcg& lcg) {
  Manager* m = w.repair;
  w.game_time += 2.0f * lcg.Unit();
  const std::int32_t object = candidates[lcg.Index(candidates.size())];
  float point[3];
  PointNear(object, lcg, 250.0f, 20.0f, point);
  std::int32_t type = 0;
  switch (lcg.Index(15)) {
    case 0: rf::AddJob(m, object, static_cast<std::int32_t>(lcg.Index(3))); break;
    case 1: rf::AddUrgentJob(m, object); break;
    case 2: rf::FindJob(m, point, static_cast<int>(lcg.Step() & 3u), &type); break;
    case 3:
      if (const std::int32_t active = AnyActive(*m, lcg); active != -1) rf::LookForBetterJob(m, point, active, &type);
      break;
    case 4: rf::FindWateringJob(m, point); break;
    case 5: rf::ClaimObject(m, object, &type); break;
    case 6:
      if (const std::int32_t active = AnyActive(*m, lcg); active != -1) rf::StartedJob(m, active);
      break;
    case 7:
      if (const std::int32_t active = AnyActive(*m, lcg); active != -1) rf::ReleaseJob(m, active);
      break;
    case 8:
      if (const std::int32_t active = AnyActive(*m, lcg); active != -1)
        rf::ReturnJob(m, active, static_cast<std::int32_t>(lcg.Step() & 3u));
      break;
    case 9: {
      // This draw has its own statement because C++ leaves the order of evaluating arguments open:
      // with both draws inside the call, compilers could swap them and change the replayed
      // sequence.
      const std::uint32_t urgent = lcg.Step() & 1u;
      rf::ClaimJob(m, object, urgent, static_cast<std::int32_t>(lcg.Step() & 3u));
      break;
    }
    // The cleaner flag is set about one time in three and cleared otherwise, while the mechanic
    // flag below is only ever cleared.
    case 10: jobs::SetPropFlag(object, world::kCleanerClaimed, lcg.Index(3) == 0); break;
    case 11: jobs::SetPropFlag(object, world::kMechanicClaimed, false); break;
    case 12:
      // This case alone checks that the object exists; the others pass on the drawn id, although
      // it may have gone since DriveMix listed it.
      if (jobs::Exists(object)) rf::GetJobStatus(m, object);
      break;
    case 13: rf::GetJobType(m, object); break;
    default: {
      Scan scan;
      rf::ScanJobs(m, scan, point, static_cast<int>(lcg.Step() & 3u));
      break;
    }
  }
}

// The candidates are listed once, before the first step, and MixStep needs at least one of them
// because it indexes without a check.
void DriveMix(int count) {
  world::World* w = RepairWorld("repair.manager-find-job", true);
  if (w == nullptr) return;
  std::vector<std::int32_t> candidates = ListIds(*w, world::kBuildingList, SIZE_MAX);
  for (std::int32_t id : ListIds(*w, world::kOtherList, kMaxOthers)) candidates.push_back(id);
  for (std::int32_t id : ListIds(*w, world::kGuestList, kMaxGuests)) candidates.push_back(id);
  if (candidates.empty()) return;
  const float game_time = w->game_time;
  Lcg lcg;
  for (int pass = 0; pass < count; ++pass) MixStep(*w, candidates, lcg);
  w->game_time = game_time;
}

// First and last jobs of either list, and every fifth pass an id no job has.
void DriveRemove(int count) {
  world::World* w = RepairWorld("repair.manager-remove-job", false);
  if (w == nullptr) return;
  for (int pass = 0; pass < count; ++pass) {
    const std::vector<WaitingJob>& list = pass % 2 == 1 ? w->repair->scenery_jobs : w->repair->building_jobs;
    // The complement of a pass number is negative, for example pass 4 gives -5. It is kept on
    // every fifth pass and whenever the chosen list is empty.
    std::int32_t object = ~pass;
    // Bit 1 of the pass picks the end and bit 0 picks the list: passes 0 and 1 take the front of
    // buildings and scenery, 2 takes the back of buildings, 3 the back of scenery. The id is
    // copied out first, as list refers to the live vector that the removal works on.
    if (pass % 5 != 4 && !list.empty()) object = (pass & 2) == 0 ? list.front().object : list.back().object;
    rf::RemoveJob(w->repair, object);
    rf::CountUrgentJobs(w->repair);
  }
}

}  // namespace

// Each name is also the one its driver hands to RepairWorld, so a failure line in the log leads
// back to its entry here; change both together.
bool RegisterRepairTestDrivers() {
  test::SetCallDriver("repair.manager-scan-jobs", DriveScan);
  test::SetCallDriver("repair.manager-find-job", DriveMix);
  test::SetCallDriver("repair.manager-find-plant-to-water", DriveWatering);
  test::SetCallDriver("repair.manager-remove-job", DriveRemove);
  return true;
}

}  // namespace vux::repair
