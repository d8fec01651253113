#pragma once
// Cleaning jobs of a running world (World subsystem 10): litter, full bins and
// dirty toilets wait in a queue until a cleaner claims one by urgency or by
// score (distance in tiles less a bonus per kind). Objects are given by id and
// reached through the World's object links; game thread only.
//
// The save code reads and writes `jobs`, `cleanings`, `active_jobs` and
// `active_count` directly.
#include <cstdint>
#include <vector>

namespace vux::cleaning {

struct WaitingJob {
  std::int32_t object = -1;
  std::int32_t calls = 0;  // further calls after the first
  float time_called = 0.0f;
  bool urgent = false;
};

struct ActiveJob {
  std::int32_t object = -1;
  bool cleaning = false;  // the cleaner has started
  bool urgent = false;
};

struct Manager {
  std::vector<WaitingJob> jobs;  // in queueing order
  std::int32_t cleanings = 0;    // carried through saves only
  std::vector<ActiveJob> active_jobs;
  std::int32_t active_count = 0;
};

// Job kinds handed to cleaners.
enum Kind : int { kNone = -1, kLitter = 0, kBin = 1, kToilet = 2 };

namespace cleaning_facade {

Manager* Create();
void Destroy(Manager* manager);  // null is ignored
void AddJob(Manager* manager, std::int32_t object);
void AddUrgentJob(Manager* manager, std::int32_t object);
void ReleaseJob(Manager* manager, std::int32_t object);
void CancelJob(Manager* manager, std::int32_t object);
void RemoveJob(Manager* manager, std::int32_t object);
void StartedCleaning(Manager* manager, std::int32_t object);
void DidNotClean(Manager* manager, std::int32_t object);
void ClaimJob(Manager* manager, std::int32_t object, std::uint32_t urgent);
// 1 no cleaner in the world, 5 being cleaned, 4 claimed, 3 waiting, 2 none.
int GetJobStatus(Manager* manager, std::int32_t object);
// The object's kind, or -1 when it cannot be claimed.
int ClaimObject(Manager* manager, std::int32_t object);
// The most recent qualifying urgent job (queued at a game time other than 0).
std::int32_t FindUrgentJob(Manager* manager, int* out_kind, bool bins, bool litter, bool toilets);
// The lowest score: tiles away less 50 (litter), 70 (bin) or 100 (toilet).
std::int32_t FindBestScoredJob(Manager* manager, const float point[3], int* out_kind, bool bins, bool litter,
                               bool toilets);

}  // namespace cleaning_facade

// The kind of an object: toilet building, "litter", "bin" or -1.
int JobKindOf(std::int32_t object);

// Installs the self-check driver on the counter "cleaning.manager-add-job":
// n random operations on the current World's cleaning jobs. It logs
// "autotest: FAILED call-drive cleaning.manager-add-job: no world" or "...:
// no bins, litter or toilets in the world" when it cannot run. True.
bool RegisterCleaningTestDriver();

}  // namespace vux::cleaning
