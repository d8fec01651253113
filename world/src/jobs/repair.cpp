// Repair jobs: inspections, breakdowns, vandalised scenery and watering.
#include "world/repair.h"

#include <algorithm>
#include <cmath>

#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/rand.h"
#include "jobs_common.h"

namespace vux::repair {
namespace {

// Each facade function raises its own counter on entry, before any null check. The internal
// helpers do not count, so a scan made by FindJob does not show up under g_scan.
test::CallCounter g_add("repair.manager-add-job");
test::CallCounter g_add_urgent("repair.manager-add-urgent-job");
test::CallCounter g_scan("repair.manager-scan-jobs");
test::CallCounter g_find("repair.manager-find-job");
test::CallCounter g_better("repair.manager-look-for-better-job");
test::CallCounter g_watering("repair.manager-find-watering-job");
test::CallCounter g_claim_job("repair.manager-claim-job");
test::CallCounter g_release("repair.manager-release-job");
test::CallCounter g_started("repair.manager-started-job");
test::CallCounter g_return("repair.manager-return-job");
test::CallCounter g_plant("repair.manager-find-plant-to-water");
test::CallCounter g_claim_object("repair.manager-claim-object");
test::CallCounter g_status("repair.manager-get-job-status");
test::CallCounter g_type("repair.manager-get-job-type");
test::CallCounter g_remove("repair.manager-remove-job");
test::CallCounter g_count_urgent("repair.manager-count-urgent-jobs");
test::CallCounter g_create("repair.manager-create");
test::CallCounter g_destroy("repair.manager-destroy");

constexpr float kMinimumAge = 5.0f;
// The distance limit that FindJob uses in mode 3, compared with a true distance and not a squared
// one.
constexpr float kWateringReach = 200.0f;

using List = std::vector<WaitingJob>;

// The pointer goes into the vector, so adding or erasing an active job makes it invalid. Copy what
// is needed before such a call, as GiveBack and LookForBetterJob do.
ActiveJob* Active(Manager& m, std::int32_t object) {
  const auto it = jobs::FindJobOf(m.active_jobs, object);
  return it == m.active_jobs.end() ? nullptr : &*it;
}

WaitingJob* Waiting(List& list, std::int32_t object) {
  const auto it = jobs::FindJobOf(list, object);
  return it == list.end() ? nullptr : &*it;
}

// Chooses by the job's type, while ListOfObject below chooses by what the object is. Normal calls
// use this one, urgent calls and status queries the other.
List& ListOfType(Manager& m, std::int32_t type) {
  return type == kInspection || type == kBreakdown ? m.building_jobs : m.scenery_jobs;
}

List& ListOfObject(Manager& m, std::int32_t object) {
  return jobs::TypeOf(object) == jobs::kBuildingType ? m.building_jobs : m.scenery_jobs;
}

// An object has at most one active entry through here. A second call changes nothing, neither
// urgency nor type nor the counter.
void Activate(Manager& m, std::int32_t object, bool urgent, std::int32_t type) {
  if (Active(m, object) != nullptr) return;
  ++m.active_count;
  m.active_jobs.push_back({object, false, urgent, type});
}

void DropActive(Manager& m, std::int32_t object) {
  if (const auto it = jobs::FindJobOf(m.active_jobs, object); it != m.active_jobs.end()) m.active_jobs.erase(it);
}

// Registers a normal call. If the object is already being handled, its active job just takes the
// higher type; if it is waiting, the call is counted and an inspection may become a breakdown.
// Otherwise a new job starts with 0 calls, so the field counts the repeats. The time of the first
// call is kept, so repeated calls do not delay the job.
void Queue(Manager& m, std::int32_t object, std::int32_t type) {
  if (!jobs::Exists(object)) return;
  if (ActiveJob* active = Active(m, object)) {
    active->type = std::max(active->type, type);
    return;
  }
  List& list = ListOfType(m, type);
  if (WaitingJob* job = Waiting(list, object)) {
    if (type == kBreakdown && job->type == kInspection) job->type = kBreakdown;
    ++job->calls;
    return;
  }
  list.push_back({object, 0, 0.0f, jobs::GameTime(), false, type});
}

// As Queue, but the type follows from the object and the job is marked urgent. A waiting job that
// becomes urgent keeps its time, so it need not age again; one that is already urgent keeps its
// type too.
void QueueUrgent(Manager& m, std::int32_t object) {
  if (!jobs::Exists(object)) return;
  const std::int32_t urgent_type = jobs::TypeOf(object) == jobs::kBuildingType ? kBreakdown : kScenery;
  if (ActiveJob* active = Active(m, object)) {
    active->urgent = true;
    active->type = std::max(active->type, urgent_type);
    return;
  }
  List& list = ListOfObject(m, object);
  if (WaitingJob* job = Waiting(list, object)) {
    if (!job->urgent) {
      job->urgent = true;
      job->type = urgent_type;
    }
    ++job->calls;
    return;
  }
  list.push_back({object, 0, 0.0f, jobs::GameTime(), true, urgent_type});
}

// The sum is made in double and narrowed at the end. An object without a position is taken to be
// at the origin. The root is left out because comparisons do not need it: an offset of (3, 4, 0)
// gives 25.
float SquaredDistance(std::int32_t object, const float point[3]) {
  float p[3] = {};
  jobs::ObjectPosition(object, p);
  const double dx = static_cast<double>(p[0]) - point[0];
  const double dy = static_cast<double>(p[1]) - point[1];
  const double dz = static_cast<double>(p[2]) - point[2];
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

// Offers job i of the list to a slot: nearer wins, ties keep the earlier job.
void Offer(List& list, std::size_t i, bool& found, std::size_t& slot, List*& slot_list) {
  if (found && !(list[i].distance < (*slot_list)[slot].distance)) return;
  found = true;
  slot = i;
  slot_list = &list;
}

// Fills up to three slots with the nearest job of each kind. Urgent jobs count in any mode; of the
// others, mode 0 takes inspections, mode 1 scenery and mode 2 breakdowns. The slots hold an index
// and a list, so they are good until that list changes.
void RunScan(Manager& m, repair::Scan& scan, const float point[3], int mode) {
  scan = repair::Scan{};
  const float now = jobs::GameTime();
  // Also stores the distance that Offer compares. It stands last in the conditions below, so that
  // it runs just for jobs that have passed the other tests.
  const auto eligible = [&](WaitingJob& job) {
    if (!(now - job.time_called > kMinimumAge) || !jobs::Exists(job.object)) return false;
    job.distance = SquaredDistance(job.object, point);
    return true;
  };
  for (std::size_t i = 0; i < m.building_jobs.size(); ++i) {
    WaitingJob& job = m.building_jobs[i];
    const bool urgent = job.urgent;
    // An urgent building job is held back by a mechanic's claim; the other branches test the
    // cleaner's claim.
    if (urgent && !jobs::IsMechanicClaimed(job.object) && eligible(job)) {
      Offer(m.building_jobs, i, scan.urgent_found, scan.urgent, scan.urgent_list);
    } else if (!urgent && job.type == kBreakdown && mode == 2 && !jobs::IsCleanerClaimed(job.object) && eligible(job)) {
      Offer(m.building_jobs, i, scan.normal_found, scan.normal, scan.normal_list);
    } else if (!urgent && job.type == kInspection && mode == 0 && !jobs::IsCleanerClaimed(job.object) && eligible(job)) {
      Offer(m.building_jobs, i, scan.inspection_found, scan.inspection, scan.inspection_list);
    }
  }
  // An urgent building job ends the scan, so scenery is not considered even if an urgent job there
  // is nearer.
  if (scan.urgent_found) return;
  for (std::size_t i = 0; i < m.scenery_jobs.size(); ++i) {
    WaitingJob& job = m.scenery_jobs[i];
    // Watering is not handed out from the waiting list; plants are picked by PickPlantToWater.
    if (job.type == kWatering) continue;
    if (job.urgent && !jobs::IsCleanerClaimed(job.object) && eligible(job)) {
      Offer(m.scenery_jobs, i, scan.urgent_found, scan.urgent, scan.urgent_list);
    } else if (!job.urgent && job.type == kScenery && mode == 1 && !jobs::IsCleanerClaimed(job.object) && eligible(job)) {
      Offer(m.scenery_jobs, i, scan.normal_found, scan.normal, scan.normal_list);
    }
  }
}

// Moves a waiting job to the active list and marks the object as claimed. The job is copied
// because the erase destroys the list's element, and the index must be valid at the time of the
// call.
std::int32_t ClaimCandidate(Manager& m, List& list, std::size_t index, bool urgent, std::int32_t* out_type) {
  const WaitingJob job = list[index];
  Activate(m, job.object, urgent, job.type);
  if (out_type) *out_type = job.type;
  jobs::SetPropFlag(job.object, world::kMechanicClaimed, true);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return job.object;
}

// Ends an active job and queues it again, except for watering, which is dropped. The urgency is
// read before the entry goes, and the entry goes before queuing, since Queue would otherwise find
// the object active and add nothing. A newly queued job gets the current time and must age again
// before a scan offers it. An urgent one takes its type from the object, not from the argument.
void GiveBack(Manager& m, std::int32_t object, std::int32_t type) {
  const ActiveJob* job = Active(m, object);
  const bool urgent = job && job->urgent;
  DropActive(m, object);
  if (type != kWatering) {
    if (urgent) {
      QueueUrgent(m, object);
    } else {
      Queue(m, object, type);
    }
  }
  if (jobs::Exists(object)) jobs::SetPropFlag(object, world::kMechanicClaimed, false);
}

// Plants go straight to the active list, without a waiting job.
std::int32_t ClaimPlant(Manager& m, std::int32_t plant, bool urgent) {
  Activate(m, plant, urgent, kWatering);
  jobs::SetPropFlag(plant, world::kMechanicClaimed, true);
  return plant;
}

bool IsVegetation(std::int32_t object) {
  const tables::SceneryDef* def = jobs::SceneryDefinition(object);
  return def && def->vegetation;
}

}  // namespace

// Makes as many random draws as the list has items. The same item can come up twice and another
// not at all, so -1 does not prove that no plant would do. With a maximum the plant must be nearer
// than that; a maximum of 0 asks for a distant one instead.
std::int32_t PickPlantToWater(Manager* m, const float point[3], float maximum) {
  world::World* w = jobs::CurrentWorld();
  const auto& l = world::GetObjectLinks();
  if (m == nullptr || w == nullptr || w->object_manager == nullptr || !l.count || !l.id_at) return -1;
  const std::uint32_t n = l.count(*w->object_manager, world::kOtherList);
  for (std::uint32_t t = 0; t < n; ++t) {
    // The division is reached with n above 0, as an empty list skips the loop.
    const auto index = static_cast<std::uint32_t>(game::Rand()) % n;
    const std::int32_t item = l.id_at(*w->object_manager, world::kOtherList, index);
    if (item < 0 || jobs::TypeOf(item) != jobs::kSceneryType || !IsVegetation(item) || jobs::IsDeleted(item)) continue;
    if (Active(*m, item) != nullptr) continue;
    const float c = std::sqrt(SquaredDistance(item, point));
    if (maximum != 0.0f) {
      if (c < maximum) return item;
      continue;
    }
    const int r = game::Rand();
    // The limit is drawn anew for each plant. At a distance of 130, a draw of 7 gives the limit
    // 120 and the plant is taken; a draw of 6 gives 150 and the search goes on.
    if (c > (r % 3 == 0 ? 150.0f : 120.0f)) return item;
  }
  return -1;
}

namespace repair_facade {

// The caller owns the manager and returns it through Destroy, which also accepts null.
Manager* Create() {
  g_create.Count();
  return new Manager();
}

void Destroy(Manager* m) {
  g_destroy.Count();
  delete m;
}

void AddJob(Manager* m, std::int32_t object, std::int32_t type) {
  g_add.Count();
  if (m) Queue(*m, object, type);
}

void AddUrgentJob(Manager* m, std::int32_t object) {
  g_add_urgent.Count();
  if (m) QueueUrgent(*m, object);
}

void ScanJobs(Manager* m, repair::Scan& scan, const float point[3], int mode) {
  g_scan.Count();
  // Reset here as well, so that a call without a manager does not leave an earlier result in the
  // scan.
  scan = repair::Scan{};
  if (m) RunScan(*m, scan, point, mode);
}

// Finds a job and claims it in one step: urgent first, then normal, then inspection. On -1 nothing
// is claimed and out_type is not written. Mode 3 skips the lists and looks for a plant within
// reach, which is claimed as urgent.
std::int32_t FindJob(Manager* m, const float point[3], int mode, std::int32_t* out_type) {
  g_find.Count();
  if (m == nullptr) return -1;
  if (mode == 3) {
    const std::int32_t plant = PickPlantToWater(m, point, kWateringReach);
    if (plant < 0) return -1;
    if (out_type) *out_type = kWatering;
    return ClaimPlant(*m, plant, true);
  }
  repair::Scan scan;
  RunScan(*m, scan, point, mode);
  if (scan.urgent_found) return ClaimCandidate(*m, *scan.urgent_list, scan.urgent, true, out_type);
  if (scan.normal_found) return ClaimCandidate(*m, *scan.normal_list, scan.normal, false, out_type);
  if (scan.inspection_found) return ClaimCandidate(*m, *scan.inspection_list, scan.inspection, false, out_type);
  return -1;
}

// Swaps the held job for a better one and returns the new object. A result of -1 from the checks
// before GiveBack means that the current job stays as it is. The held job's type serves as the
// scan mode.
std::int32_t LookForBetterJob(Manager* m, const float point[3], std::int32_t current, std::int32_t* out_type) {
  g_better.Count();
  const ActiveJob* held = m ? Active(*m, current) : nullptr;
  if (held == nullptr) return -1;
  // Type and urgency are copied now, because GiveBack erases the entry that held points to.
  const std::int32_t type = held->type;
  if (type == kWatering && held->urgent) return -1;
  const bool urgent = held->urgent && type != kWatering;
  repair::Scan scan;
  RunScan(*m, scan, point, type);
  const float c = SquaredDistance(current, point);
  if (scan.urgent_found) {
    const WaitingJob candidate = (*scan.urgent_list)[scan.urgent];
    // An urgent job is given up for another urgent one just when that is strictly nearer: with
    // squared distances 400 and 400 the mechanic stays, with 399 he changes. A job that is not
    // urgent yields to an urgent one at any distance.
    if (urgent && !(candidate.distance < c)) return -1;
    GiveBack(*m, current, type);
    // Giving back may have queued again into the list: find the candidate anew.
    const auto it = jobs::FindJobOf(*scan.urgent_list, candidate.object);
    if (it == scan.urgent_list->end()) return -1;
    return ClaimCandidate(*m, *scan.urgent_list, static_cast<std::size_t>(it - scan.urgent_list->begin()), true, out_type);
  }
  if (urgent || (!scan.normal_found && !scan.inspection_found)) return -1;
  List& list = scan.normal_found ? *scan.normal_list : *scan.inspection_list;
  const WaitingJob candidate = list[scan.normal_found ? scan.normal : scan.inspection];
  // A lower type is refused. An equal type has to be nearer than the held job, while a higher type
  // wins whatever its distance.
  if (candidate.type < type || candidate.object == current) return -1;
  if (!(candidate.distance < c) && candidate.type <= type) return -1;
  GiveBack(*m, current, type);
  const auto it = jobs::FindJobOf(list, candidate.object);
  if (it == list.end()) return -1;
  return ClaimCandidate(*m, list, static_cast<std::size_t>(it - list.begin()), false, out_type);
}

// Passes 0 as maximum, so it takes a distant plant, and claims it without urgency. A null manager
// yields -1 from the pick and is not dereferenced.
std::int32_t FindWateringJob(Manager* m, const float point[3]) {
  g_watering.Count();
  const std::int32_t plant = PickPlantToWater(m, point, 0.0f);
  return plant < 0 ? -1 : ClaimPlant(*m, plant, false);
}

// Picks without claiming: no active job is added and no flag is set.
std::int32_t FindPlantToWater(Manager* m, const float point[3], float maximum) {
  g_plant.Count();
  return PickPlantToWater(m, point, maximum);
}

void ClaimJob(Manager* m, std::int32_t object, std::uint32_t urgent, std::int32_t type) {
  g_claim_job.Count();
  // Just the low byte decides, so 0x100 counts as not urgent. Neither the claim flag nor a waiting
  // job is touched here.
  if (m) Activate(*m, object, (urgent & 0xFF) != 0, type);
}

// Drops the active job without queuing it again or clearing the claim flag; ReturnJob does both.
void ReleaseJob(Manager* m, std::int32_t object) {
  g_release.Count();
  if (m) DropActive(*m, object);
}

// Needs an active job and otherwise does nothing. It moves the status from 5 to 6 in GetJobStatus.
void StartedJob(Manager* m, std::int32_t object) {
  g_started.Count();
  if (ActiveJob* job = m ? Active(*m, object) : nullptr) job->repairing = true;
}

void ReturnJob(Manager* m, std::int32_t object, std::int32_t type) {
  g_return.Count();
  if (m) GiveBack(*m, object, type);
}

// Claims a given object at once, whether or not a job was waiting for it. It has to be scenery or
// a building that neither trade has claimed. A waiting job is taken off its list and its type is
// reported; vegetation becomes a watering job and leaves the lists alone.
std::int32_t ClaimObject(Manager* m, std::int32_t object, std::int32_t* out_type) {
  g_claim_object.Count();
  const int kind = jobs::TypeOf(object);
  if (m == nullptr || (kind != jobs::kSceneryType && kind != jobs::kBuildingType)) return -1;
  if (jobs::IsCleanerClaimed(object) || jobs::IsMechanicClaimed(object)) return -1;
  std::int32_t type = kWatering;
  if (kind == jobs::kSceneryType && IsVegetation(object)) {
    Activate(*m, object, true, kWatering);
  } else {
    const std::int32_t t = kind == jobs::kSceneryType ? kScenery : kBreakdown;
    Activate(*m, object, true, t);
    List& list = kind == jobs::kSceneryType ? m->scenery_jobs : m->building_jobs;
    type = t;
    if (const auto it = jobs::FindJobOf(list, object); it != list.end()) {
      type = it->type;
      list.erase(it);
    }
  }
  if (out_type) *out_type = type;
  jobs::SetPropFlag(object, world::kUrgentRepairing, true);
  jobs::SetPropFlag(object, world::kMechanicClaimed, true);
  return object;
}

// Gives 0 without any mechanic, even if jobs exist, as that test comes first. Otherwise 2 means no
// job, 3 a waiting breakdown, 4 another waiting job, 5 a claimed job and 6 one being repaired.
int GetJobStatus(Manager* m, std::int32_t object) {
  g_status.Count();
  if (jobs::ClassCount(jobs::kMechanicType) == 0) return 0;
  if (m == nullptr) return 2;
  if (const ActiveJob* job = Active(*m, object)) return job->repairing ? 6 : 5;
  if (const WaitingJob* job = Waiting(ListOfObject(*m, object), object)) return job->type == kBreakdown ? 3 : 4;
  return 2;
}

std::int32_t GetJobType(Manager* m, std::int32_t object) {
  g_type.Count();
  const ActiveJob* job = m ? Active(*m, object) : nullptr;
  return job ? job->type : -1;
}

// Takes the object's job off the first waiting list that has one, buildings before scenery. An
// active job stays.
void RemoveJob(Manager* m, std::int32_t object) {
  g_remove.Count();
  if (m == nullptr) return;
  if (const auto it = jobs::FindJobOf(m->building_jobs, object); it != m->building_jobs.end()) {
    m->building_jobs.erase(it);
  } else if (const auto s = jobs::FindJobOf(m->scenery_jobs, object); s != m->scenery_jobs.end()) {
    m->scenery_jobs.erase(s);
  }
}

// Goes by type and list, not by the urgent flag: each waiting breakdown and each waiting scenery
// job counts. Two breakdowns, three inspections and four scenery jobs give 6.
int CountUrgentJobs(Manager* m) {
  g_count_urgent.Count();
  if (m == nullptr) return 0;
  const auto breakdowns = std::count_if(m->building_jobs.begin(), m->building_jobs.end(),
                                        [](const WaitingJob& j) { return j.type == kBreakdown; });
  return static_cast<int>(breakdowns + static_cast<std::ptrdiff_t>(m->scenery_jobs.size()));
}

}  // namespace repair_facade
}  // namespace vux::repair
