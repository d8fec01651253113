#pragma once
// Repair jobs of a running world (World subsystem 9): inspections and
// breakdowns of buildings, vandalised scenery and thirsty plants, searched by
// mechanics by urgency and squared distance. Objects are given by id and
// reached through the World's object links; game thread only.
//
// The save code reads and writes the lists and counters directly.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vux::repair {

enum Type : std::int32_t { kInspection = 0, kScenery = 1, kBreakdown = 2, kWatering = 3 };

struct WaitingJob {
  std::int32_t object = -1;
  std::int32_t calls = 0;
  float distance = 0.0f;  // squared distance at the last scan that measured it
  float time_called = 0.0f;
  bool urgent = false;
  std::int32_t type = kInspection;
};

struct ActiveJob {
  std::int32_t object = -1;
  bool repairing = false;
  bool urgent = false;
  std::int32_t type = kInspection;
};

struct Manager {
  std::vector<WaitingJob> building_jobs;  // types 0 and 2
  std::vector<WaitingJob> scenery_jobs;   // types 1 and 3
  std::vector<ActiveJob> active_jobs;
  std::int32_t breakdowns = 0;  // carried through saves
  std::int32_t vandalisms = 0;
  std::int32_t active_count = 0;  // only ever raised
};

// Candidates of one scan: index into the list named beside it (null none).
struct Scan {
  bool urgent_found = false;
  bool normal_found = false;
  bool inspection_found = false;
  std::size_t urgent = 0;
  std::size_t normal = 0;
  std::size_t inspection = 0;
  std::vector<WaitingJob>* urgent_list = nullptr;
  std::vector<WaitingJob>* normal_list = nullptr;
  std::vector<WaitingJob>* inspection_list = nullptr;
};

namespace repair_facade {

Manager* Create();
void Destroy(Manager* manager);  // null is ignored
void AddJob(Manager* manager, std::int32_t object, std::int32_t type);
void AddUrgentJob(Manager* manager, std::int32_t object);
// Jobs queued more than 5 game seconds ago, nearest per slot.
void ScanJobs(Manager* manager, Scan& scan, const float point[3], int mode);
// mode 0 inspections, 1 scenery, 2 breakdowns, 3 watering; -1 none.
std::int32_t FindJob(Manager* manager, const float point[3], int mode, std::int32_t* out_type);
std::int32_t LookForBetterJob(Manager* manager, const float point[3], std::int32_t current, std::int32_t* out_type);
std::int32_t FindWateringJob(Manager* manager, const float point[3]);
std::int32_t FindPlantToWater(Manager* manager, const float point[3], float maximum);
void ClaimJob(Manager* manager, std::int32_t object, std::uint32_t urgent, std::int32_t type);
void ReleaseJob(Manager* manager, std::int32_t object);
void StartedJob(Manager* manager, std::int32_t object);
void ReturnJob(Manager* manager, std::int32_t object, std::int32_t type);
std::int32_t ClaimObject(Manager* manager, std::int32_t object, std::int32_t* out_type);
// 0 no mechanic, 6 being repaired, 5 claimed, 3 waiting breakdown, 4 other
// waiting, 2 none.
int GetJobStatus(Manager* manager, std::int32_t object);
std::int32_t GetJobType(Manager* manager, std::int32_t object);
void RemoveJob(Manager* manager, std::int32_t object);
int CountUrgentJobs(Manager* manager);

}  // namespace repair_facade

// A plant (vegetation scenery without an active repair job) by random tries:
// within `maximum`, or with 0 beyond 150 or 120 units.
std::int32_t PickPlantToWater(Manager* manager, const float point[3], float maximum);

// Installs the automation drivers of the facade; true.
bool RegisterRepairTestDrivers();

}  // namespace vux::repair
