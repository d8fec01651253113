// The repair, cleaning and construction services as snapshot entries.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "world/cleaning.h"
#include "world/construction.h"
#include "world/repair.h"
#include "world/world_snapshot.h"

namespace vux::world_snapshot {
namespace {

namespace st = snapshot_type;

// Serves both repair lists, with the list's name given by the caller. The count comes before the
// entries, so an empty list still leaves a 0. The job's distance is left out; a scan works it out
// again for the jobs it considers.
void EmitWaitingRepairs(WorldSnapshot& s, const char* name, const std::vector<repair::WaitingJob>& jobs) {
  s.AddCount(name, jobs.size());
  for (const repair::WaitingJob& job : jobs) {
    s.AddValue("object", st::kInt32, job.object);
    s.AddValue("calls", st::kCount, job.calls);
    s.AddValue("time_called", st::kFloat, job.time_called);
    s.AddValue("urgent", st::kByte, job.urgent);
    s.AddValue("type", st::kInt32, job.type);
  }
}

// The order of these calls is the order of the entries, so moving a line changes the snapshot.
void EmitConstructionJob(WorldSnapshot& s, const construction::Job& job) {
  s.AddValue("building", st::kInt32, job.building);
  s.AddValue("builders", st::kInt32, job.builders);
  // This count is given an explicit type, while the job lists use the default one of AddCount.
  s.AddCount("hoardings", job.hoardings.size(), st::kInt32);
  for (const construction::Hoarding& h : job.hoardings) {
    s.AddValue("dir", st::kInt32, h.dir);
    s.AddValue("x", st::kInt32, h.x);
    s.AddValue("y", st::kInt32, h.y);
    s.AddValue("extra", st::kInt32, h.extra);
  }
  s.AddValue("construction_start", st::kFloat, job.construction_start);
  s.AddValue("demolition_start", st::kFloat, job.demolition_start);
  s.AddValue("construction_done", st::kFloat, job.construction_done);
  s.AddValue("demolition_done", st::kFloat, job.demolition_done);
  s.AddValue("construction_progress", st::kFloat, job.construction_progress);
  s.AddValue("demolition_progress", st::kFloat, job.demolition_progress);
  s.AddValue("under_construction", st::kByte, job.under_construction);
  s.AddValue("under_demolition", st::kByte, job.under_demolition);
  s.AddValue("started", st::kByte, job.started);
  s.AddValue("finished", st::kByte, job.finished);
  // No count goes before the work points, unlike the hoardings above; their entries simply follow
  // the finished flag.
  for (const construction::WorkPoint& point : job.work_points) {
    s.AddValue("work_points[].x", st::kCount, point.x);
    s.AddValue("work_points[].y", st::kCount, point.y);
    s.AddValue("work_points[].dir", st::kInt32, point.dir);
  }
}

// A count read as negative lists nobody; past the roster's places only those
// places are read.
void EmitRoster(WorldSnapshot& s, const construction::Manager& m) {
  // The stored count is written as it is, even when fewer entries follow.
  s.AddValue("builders", st::kInt32, m.count);
  const auto count = static_cast<std::int32_t>(m.count);
  // The sign has to be tested before the comparison. As an unsigned number -1 would be huge, and
  // min would then list every place; here it lists none. A count one above kMaxBuilders lists
  // kMaxBuilders entries.
  const std::uint32_t listed = count <= 0 ? 0 : std::min(static_cast<std::uint32_t>(count), construction::kMaxBuilders);
  for (std::uint32_t i = 0; i < listed; ++i) {
    const construction::BuilderEntry& entry = m.builders[i];
    s.AddValue("staff", st::kInt32, entry.staff);
    s.AddValue("status", st::kInt32, entry.status);
    s.AddValue("location", st::kCount, entry.location);
    s.AddValue("building", st::kInt32, entry.building);
    s.AddValue("manual", st::kByte, entry.manual);
  }
}

}  // namespace

// Writes the two waiting lists, the active jobs and the counters, in that order. Active jobs have
// a flag for work in progress in place of the call count and time of the waiting ones.
void EmitRepair(WorldSnapshot& s, const repair::Manager& repair) {
  s.Class("RepairManager");
  EmitWaitingRepairs(s, "building_jobs", repair.building_jobs);
  EmitWaitingRepairs(s, "scenery_jobs", repair.scenery_jobs);
  s.AddCount("active_jobs", repair.active_jobs.size());
  for (const repair::ActiveJob& job : repair.active_jobs) {
    s.AddValue("object", st::kInt32, job.object);
    s.AddValue("repairing", st::kByte, job.repairing);
    s.AddValue("urgent", st::kByte, job.urgent);
    s.AddValue("type", st::kInt32, job.type);
  }
  s.AddValue("breakdowns", st::kInt32, repair.breakdowns);
  s.AddValue("vandalisms", st::kInt32, repair.vandalisms);
  // The manager's own counter, written as a value of its own besides the size of the active list
  // above.
  s.AddValue("active_count", st::kInt32, repair.active_count);
}

// Laid out like the repair snapshot, but with a single waiting list and without job types, which
// cleaning jobs are not given here.
void EmitCleaning(WorldSnapshot& s, const cleaning::Manager& cleaning) {
  s.Class("CleaningManager");
  s.AddCount("jobs", cleaning.jobs.size());
  for (const cleaning::WaitingJob& job : cleaning.jobs) {
    s.AddValue("object", st::kInt32, job.object);
    s.AddValue("calls", st::kCount, job.calls);
    s.AddValue("time_called", st::kFloat, job.time_called);
    s.AddValue("urgent", st::kByte, job.urgent);
  }
  s.AddCount("active_jobs", cleaning.active_jobs.size());
  for (const cleaning::ActiveJob& job : cleaning.active_jobs) {
    s.AddValue("object", st::kInt32, job.object);
    s.AddValue("cleaning", st::kByte, job.cleaning);
    s.AddValue("urgent", st::kByte, job.urgent);
  }
  s.AddValue("cleanings", st::kInt32, cleaning.cleanings);
  s.AddValue("active_count", st::kInt32, cleaning.active_count);
}

void EmitConstruction(WorldSnapshot& s, const construction::Manager& construction) {
  s.Class("ConstructionManager");
  // This is the size of the list with its null entries, which write no fields in the loop below.
  s.AddCount("jobs", construction.jobs.size());
  for (const auto& job : construction.jobs) {
    if (job != nullptr) EmitConstructionJob(s, *job);
  }
  s.AddValue("constructions", st::kInt32, construction.constructions);
  // The roster comes last, after the counter, and writes its own count.
  EmitRoster(s, construction);
}

}  // namespace vux::world_snapshot
