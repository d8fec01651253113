// Cleaning jobs: the waiting queue and the jobs that cleaners hold.
#include "world/cleaning.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "jobs_common.h"

namespace vux::cleaning {
namespace {

// Moves cleaning work between two lists of a Manager: jobs, which wait for a cleaner, and
// active_jobs, which one has taken. AddJob and AddUrgentJob queue an object, the two searches pick
// one and shift it to the active list, and ReleaseJob ends the hold while DidNotClean sends it
// back to waiting. The prop flag kCleanerClaimed is separate state: the searches skip an object by
// that flag, while GetJobStatus goes by the lists, so code that changes one has to think of the
// other.
test::CallCounter g_add("cleaning.manager-add-job");
test::CallCounter g_add_urgent("cleaning.manager-add-urgent-job");
test::CallCounter g_claim_job("cleaning.manager-claim-job");
test::CallCounter g_release("cleaning.manager-release-job");
test::CallCounter g_remove("cleaning.manager-remove-job");
test::CallCounter g_status("cleaning.manager-get-job-status");
test::CallCounter g_started("cleaning.manager-started-cleaning");
test::CallCounter g_did_not_clean("cleaning.manager-did-not-clean");
test::CallCounter g_find_urgent("cleaning.manager-find-urgent-job");
test::CallCounter g_find_best("cleaning.manager-find-best-scored-job");
test::CallCounter g_claim_object("cleaning.manager-claim-object");
test::CallCounter g_cancel("cleaning.manager-cancel-job");
test::CallCounter g_create("cleaning.manager-create");
test::CallCounter g_destroy("cleaning.manager-destroy");

// Starting value of the scored search. A job is picked only with a score below it.
constexpr int kNoScore = 99999;

WaitingJob* Waiting(Manager& m, std::int32_t object) {
  const auto it = jobs::FindJobOf(m.jobs, object);
  return it == m.jobs.end() ? nullptr : &*it;
}

ActiveJob* Active(Manager& m, std::int32_t object) {
  const auto it = jobs::FindJobOf(m.active_jobs, object);
  return it == m.active_jobs.end() ? nullptr : &*it;
}

void DropWaiting(Manager& m, std::int32_t object) {
  if (const auto it = jobs::FindJobOf(m.jobs, object); it != m.jobs.end()) m.jobs.erase(it);
}

void DropActive(Manager& m, std::int32_t object) {
  if (const auto it = jobs::FindJobOf(m.active_jobs, object); it != m.active_jobs.end()) {
    m.active_jobs.erase(it);
    // Lowered only when an entry was really erased, which keeps the count in step with the list.
    --m.active_count;
  }
}

void Activate(Manager& m, std::int32_t object, bool urgent) {
  // An object that is already held keeps its entry as it is, so a second claim changes neither its
  // urgent nor its cleaning mark.
  if (Active(m, object) != nullptr) return;
  m.active_jobs.push_back({object, false, urgent});
  ++m.active_count;
}

void Queue(Manager& m, std::int32_t object) {
  if (WaitingJob* job = Waiting(m, object)) {
    // A repeated call keeps the job's place, time and urgency and just raises its count. The
    // active list is not looked at here.
    ++job->calls;
    return;
  }
  m.jobs.push_back({object, 0, jobs::GameTime(), false});
}

void QueueUrgent(Manager& m, std::int32_t object) {
  if (WaitingJob* job = Waiting(m, object)) {
    if (job->urgent) {
      ++job->calls;
      return;
    }
    // An ordinary job that becomes urgent is queued afresh: it moves to the back with a new time
    // and a call count of 0. The position matters because FindUrgentJob takes the last match.
    DropWaiting(m, object);
  } else if (ActiveJob* active = Active(m, object)) {
    active->urgent = true;
    return;
  }
  m.jobs.push_back({object, 0, jobs::GameTime(), true});
}

// The last step of both searches.
std::int32_t Claim(Manager& m, std::int32_t object, bool urgent) {
  Activate(m, object, urgent);
  jobs::SetPropFlag(object, world::kCleanerClaimed, true);
  DropWaiting(m, object);
  return object;
}

bool BinUsable(std::int32_t object) {
  return (jobs::PropFlags(object) & world::kVandalised) == 0 && !jobs::IsMechanicClaimed(object);
}

bool ToiletUsable(std::int32_t object) { return !jobs::HasBuildOrDemolishJob(object); }

bool UrgentQualifies(const WaitingJob& job, bool bins, bool litter, bool toilets) {
  // A call time of 0 or NaN counts as no call at all.
  if (!job.urgent || job.time_called == 0.0f || std::isnan(job.time_called)) return false;
  if (!jobs::Exists(job.object) || jobs::IsCleanerClaimed(job.object)) return false;
  if (jobs::NameIs(job.object, "bin")) return bins && BinUsable(job.object);
  // After the bin test the object's type decides alone: a building is judged as a toilet and the
  // rest as litter. The scored search goes by KindOfType instead, which also checks names and
  // behavior.
  if (jobs::TypeOf(job.object) != jobs::kBuildingType) return litter;
  return toilets && ToiletUsable(job.object);
}

bool ScoredQualifies(std::int32_t object, int kind, bool bins, bool litter, bool toilets) {
  if (jobs::IsCleanerClaimed(object)) return false;
  switch (kind) {
    case kLitter: return litter;
    case kBin: return bins && BinUsable(object);
    case kToilet: return toilets && ToiletUsable(object) && !jobs::IsMechanicClaimed(object);
    default: return false;
  }
}

int KindOfType(std::int32_t object, int type) {
  if (type == jobs::kBuildingType) {
    const tables::BuildingDef* def = jobs::BuildingDefinition(object);
    return def && def->behavior == jobs::kToiletBehavior ? kToilet : kNone;
  }
  if (type == 0) return kNone;
  const char* name = jobs::NameOf(object);
  if (ascii::EqualsNoCase(name, "litter")) return kLitter;
  return ascii::EqualsNoCase(name, "bin") ? kBin : kNone;
}

}  // namespace

int JobKindOf(std::int32_t object) { return KindOfType(object, jobs::TypeOf(object)); }

namespace cleaning_facade {

Manager* Create() {
  g_create.Count();
  return new Manager();
}

void Destroy(Manager* m) {
  g_destroy.Count();
  delete m;
}

void AddJob(Manager* m, std::int32_t object) {
  g_add.Count();
  if (m) Queue(*m, object);
}

void AddUrgentJob(Manager* m, std::int32_t object) {
  g_add_urgent.Count();
  if (m) QueueUrgent(*m, object);
}

void ReleaseJob(Manager* m, std::int32_t object) {
  g_release.Count();
  if (m) DropActive(*m, object);
}

void CancelJob(Manager* m, std::int32_t object) {
  // Does the same as ReleaseJob and counts as a release too. Both leave kCleanerClaimed set, so
  // the searches keep skipping the object until something clears the flag.
  g_release.Count();
  g_cancel.Count();
  if (m) DropActive(*m, object);
}

void RemoveJob(Manager* m, std::int32_t object) {
  g_remove.Count();
  if (m) DropWaiting(*m, object);
}

void StartedCleaning(Manager* m, std::int32_t object) {
  g_started.Count();
  if (m == nullptr || !jobs::Exists(object)) return;
  if (ActiveJob* job = Active(*m, object)) job->cleaning = true;
}

void DidNotClean(Manager* m, std::int32_t object) {
  g_did_not_clean.Count();
  if (m == nullptr) return;
  const ActiveJob* job = Active(*m, object);
  // Copied before DropActive, since job points into the list entry that is about to be erased. An
  // object that was not held goes back as an ordinary job.
  const bool urgent = job && job->urgent;
  DropActive(*m, object);
  if (jobs::Exists(object)) jobs::SetPropFlag(object, world::kCleanerClaimed, false);
  if (urgent) {
    QueueUrgent(*m, object);
  } else {
    Queue(*m, object);
  }
}

void ClaimJob(Manager* m, std::int32_t object, std::uint32_t urgent) {
  g_claim_job.Count();
  // Only the low byte of urgent counts: 1 means urgent, 0x100 does not. Unlike the searches, this
  // leaves a waiting entry and the prop flag alone.
  if (m) Activate(*m, object, (urgent & 0xFF) != 0);
}

int GetJobStatus(Manager* m, std::int32_t object) {
  g_status.Count();
  // The answers are 1 without cleaners, 2 without a job or manager, 3 waiting, 4 held and 5 being
  // cleaned. The active list is asked first, so a held object that also waits reads as held.
  if (jobs::ClassCount(jobs::kCleanerType) == 0) return 1;
  if (m == nullptr) return 2;
  if (const ActiveJob* job = Active(*m, object)) return job->cleaning ? 5 : 4;
  return Waiting(*m, object) ? 3 : 2;
}

int ClaimObject(Manager* m, std::int32_t object) {
  g_claim_object.Count();
  const int type = jobs::TypeOf(object);
  if (m == nullptr || (type != jobs::kSceneryType && type != jobs::kBuildingType)) return kNone;
  if (jobs::IsCleanerClaimed(object) || jobs::IsMechanicClaimed(object)) return kNone;
  // The object need not be waiting: the claim is made directly and always as urgent, and a waiting
  // entry is dropped if there is one.
  Activate(*m, object, true);
  DropWaiting(*m, object);
  jobs::SetPropFlag(object, world::kUrgentCleaning, true);
  jobs::SetPropFlag(object, world::kCleanerClaimed, true);
  return JobKindOf(object);
}

std::int32_t FindUrgentJob(Manager* m, int* out_kind, bool bins, bool litter, bool toilets) {
  g_find_urgent.Count();
  if (m == nullptr || m->jobs.empty()) return -1;
  std::int32_t found = -1;
  for (const WaitingJob& job : m->jobs) {
    // There is no break, so the last match wins. New jobs go to the back, which makes it the
    // urgent job queued latest.
    if (UrgentQualifies(job, bins, litter, toilets)) found = job.object;
  }
  if (found < 0) return -1;
  if (out_kind) *out_kind = JobKindOf(found);
  return Claim(*m, found, true);
}

std::int32_t FindBestScoredJob(Manager* m, const float point[3], int* out_kind, bool bins, bool litter,
                               bool toilets) {
  g_find_best.Count();
  if (m == nullptr || m->jobs.empty()) return -1;
  const map::Tile at = jobs::PointTile(point);
  std::int32_t best = -1;
  std::int64_t best_score = kNoScore;
  int best_kind = kNone;
  for (std::size_t i = 0; i < m->jobs.size();) {
    const std::int32_t object = m->jobs[i].object;
    const int type = jobs::TypeOf(object);
    if (type == 0) {
      // Jobs whose object has type 0 are purged during the search. The next entry slides into
      // position i, so i must not advance here.
      m->jobs.erase(m->jobs.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
    const int kind = KindOfType(object, type);
    static constexpr int kBonus[] = {50, 70, 100};
    // Must come before the score, because kind indexes kBonus.
    if (kind == kNone) continue;
    map::Tile tile;
    jobs::ObjectTile(object, tile);
    // The lowest score wins and may be negative. A job 40 away with bonus 100 scores -60 and beats
    // one at distance 0 with bonus 50, which scores -50. On a tie the earlier job stays.
    const std::int64_t score = static_cast<std::int64_t>(jobs::TileDistance(at, tile)) - kBonus[kind];
    if (score < best_score && ScoredQualifies(object, kind, bins, litter, toilets)) {
      best = object;
      best_score = score;
      best_kind = kind;
    }
  }
  if (best < 0) return -1;
  if (out_kind) *out_kind = best_kind;
  return Claim(*m, best, false);
}

}  // namespace cleaning_facade
}  // namespace vux::cleaning
