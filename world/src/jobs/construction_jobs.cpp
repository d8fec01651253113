// The construction manager: jobs from opening to finishing, the fences a
// loaded save still owes, and the queries of buildings, builders and the GUI.
#include <cmath>
#include <cstring>

#include "base/call_counter.h"
#include "construction_internal.h"
#include "world/footprint.h"
#include "world/cleaning.h"
#include "world/placement.h"
#include "world/repair.h"

namespace vux::construction {
namespace {

// Takes a building's job from opening to removal. StartBuild and StartDemolish add a Job, repeated
// RemoveCostPoint calls work it off and post a message to the building when the work runs out, and
// FinishBuild or FinishDemolish settles the footprint and deletes the job. The steps find the job
// by building id through detail::FirstJob, so they share no handle. ReallocateBuilders runs after
// the job list has changed, so that builders can be spread over the current jobs. TickHoarding
// places a job's stored fence pieces one at a time.
test::CallCounter g_manager("construction.manager");
test::CallCounter g_queries("construction.queries");

constexpr std::uint32_t kWaterTerrain = map::cell::kShallowWater | map::cell::kDeepSea;
constexpr float kHoardingInterval = 0.1f;

std::unique_ptr<Job> NewJob(std::int32_t building, const tables::BuildingDef& def) {
  auto job = std::make_unique<Job>();
  job->building = building;
  // Despite their names, construction_done and demolition_done hold the work still left. They
  // start at the full time and ConsumeWork counts them down.
  job->construction_done = static_cast<float>(def.build_time);
  job->demolition_done = static_cast<float>(def.demolish_time);
  job->has_footprint = def.footprint != nullptr;
  return job;
}

map::Tile TileOf(std::int32_t building) {
  map::Tile tile;
  jobs::ObjectTile(building, tile);
  return tile;
}

void QueueRebuildOfBuilding(std::int32_t building) {
  world::World* w = jobs::CurrentWorld();
  const auto& host = world::GetHostLinks();
  const auto& links = world::GetObjectLinks();
  std::int32_t rect[4] = {};
  if (w == nullptr || w->map_view == nullptr || !host.queue_block_rebuild || !links.building_screen_rect ||
      !links.building_screen_rect(*w->object_manager, building, rect)) {
    return;
  }
  // The rectangle arrives as two corners and is passed on as a corner with width and height: 10,
  // 20, 50, 80 becomes 10, 20, 40, 60.
  host.queue_block_rebuild(*w->map_view, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
}

float Clamp01(float progress) {
  // NaN fails both comparisons and would come out unchanged, so it is tested by itself. It can
  // arise from 0 / 0 in ConsumeWork when the total time is 0.
  if (std::isnan(progress) || progress < 0.0f) return 0.0f;
  return progress > 1.0f ? 1.0f : progress;
}

// Works off one tick on the remaining work; true when it just ran out.
bool ConsumeWork(float& remaining, float& progress, float total, float delta_time) {
  // With 5 of 5 left and a delta_time of 100, 1 is taken off, 4 remain and progress becomes 0.2.
  // The amount does not depend on the number of builders. The remainder can fall below 0 and
  // progress rise above 1, which is why the progress queries clamp.
  remaining = static_cast<float>(static_cast<double>(remaining) - static_cast<double>(delta_time) * 0.01);
  progress = static_cast<float>(1.0 - static_cast<double>(remaining) / static_cast<double>(total));
  return remaining <= 0.0f;
}

void TellBuildersWorkIsDone(Manager& m, std::int32_t building) {
  for (std::uint32_t i = 0; i < detail::RosterSize(m); ++i) {
    const std::int32_t staff = m.builders[i].staff;
    if (m.builders[i].building == building) jobs::Post(staff, staff, kMsgWorkDone, 0);
  }
}

float BuildingPlaced(std::int32_t building) {
  const auto& l = world::GetObjectLinks();
  object::Manager* objects = jobs::Objects();
  return objects && l.building_placed ? l.building_placed(*objects, building) : 0.0f;
}

void SetBuildingPlaced(std::int32_t building, float time) {
  const auto& l = world::GetObjectLinks();
  if (object::Manager* objects = jobs::Objects(); objects && l.set_building_placed) {
    l.set_building_placed(*objects, building, time);
  }
}

void PlaceFence(std::int32_t building, const Hoarding& h) {
  world::PlacementPayload payload;
  // The key holds two names of 32 bytes each, the piece at 0 and the building's fence name at 32.
  // Copying at most 31 characters keeps the last byte of each half untouched.
  std::strncpy(payload.key, "singlecell", 31);
  std::strncpy(payload.key + 32, runtime::HoardingName(building).c_str(), 31);
  payload.w0 = static_cast<std::uint32_t>(h.x);
  payload.w1 = static_cast<std::uint32_t>(h.y);
  // Byte 0: use the given direction; byte 1: the fence's sprite direction.
  payload.w2 = 1u | (static_cast<std::uint32_t>(h.dir & 0xFF) << 8);
  payload.w3 = world::IntWord(-2);  // no owner building
  messages::Message m;
  m.sender = messages::kWorldReceiver;
  m.receiver = messages::kWorldReceiver;
  m.type = 0;
  m.data = jobs::kSceneryType;
  world::PostPlaceCommand(m, &payload);
}

}  // namespace

namespace detail {

Job* FirstJob(Manager* manager, std::int32_t building) {
  if (manager == nullptr) return nullptr;
  for (const auto& job : manager->jobs) {
    // Returns the earliest job of the building. The list owns each Job through its own pointer, so
    // the address survives growth of the list but not the erasing of that job.
    if (job->building == building) return job.get();
  }
  return nullptr;
}

Job* JobAt(Manager* manager, std::size_t index) {
  return manager && index < manager->jobs.size() ? manager->jobs[index].get() : nullptr;
}

std::uint32_t RosterSize(const Manager& manager) { return manager.count < kMaxBuilders ? manager.count : kMaxBuilders; }

void Uncount(Job& job) {
  if (job.builders > 0) --job.builders;
}

float MaxBuilders(std::int32_t building) {
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  return def ? def->max_builders : 0.0f;
}

}  // namespace detail

namespace runtime {

Manager* Create() {
  g_manager.Count();
  return new Manager();
}

void Destroy(Manager* manager) {
  g_manager.Count();
  delete manager;
}

void StartBuild(Manager* m, std::int32_t building) {
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  world::World* w = jobs::CurrentWorld();
  if (m == nullptr || def == nullptr) return;
  // A current world is required from here on; only the manager and the definition are checked.
  const bool startup = w->startup;
  const bool jetty = def->behavior == jobs::kJettyBehavior;
  if (!startup) ++m->constructions;
  m->jobs.push_back(NewJob(building, *def));
  Job* job = m->jobs.back().get();
  detail::FirstJob(m, building)->started = true;
  // Read now because the job may be gone after ApplyBuildingToGrid. From there on the pointer is
  // only compared with listed jobs before it is used.
  const bool has_footprint = job->has_footprint;
  ApplyBuildingToGrid(m, building);
  if (has_footprint) CollectWorkPoints(m, building);
  // Placement may post messages; the job is flagged only while it is listed.
  for (const auto& listed : m->jobs) {
    if (listed.get() == job) job->under_construction = true;
  }
  // While the world starts up, and for jetties, no builders are called; the building is told to
  // change state at once.
  if (!startup && !jetty) {
    ReallocateBuilders(m);
  } else {
    jobs::Post(building, building, kMsgChangeState, 0);
  }
}

void StartDemolish(Manager* m, std::int32_t building) {
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  world::World* w = jobs::CurrentWorld();
  if (m == nullptr || def == nullptr) return;
  m->jobs.push_back(NewJob(building, *def));
  Job* job = m->jobs.back().get();
  ++m->constructions;
  if (job->has_footprint) CollectWorkPoints(m, building);
  job->under_demolition = true;
  // Copied before the message goes out to the humans, so that nothing below has to read the job
  // again.
  const bool has_footprint = job->has_footprint;
  messages::Message leave;
  leave.sender = building;
  leave.type = kMsgLeaveBuilding;
  world::PostMessageToHumans(*w, leave);
  repair::repair_facade::RemoveJob(w->repair, building);
  // Drops the waiting cleaning job only. A cleaner who already holds the building keeps the active
  // entry.
  cleaning::cleaning_facade::RemoveJob(w->cleaning, building);
  if (has_footprint) {
    const map::Tile tile = TileOf(building);
    ApplyFootprint(m, tile.column, tile.row, 0, 3, building);
  }
  QueueRebuildOfBuilding(building);
  ReallocateBuilders(m);
}

void RemoveCostPoint(Manager* m, std::int32_t building) {
  world::World* w = jobs::CurrentWorld();
  if (m == nullptr || !jobs::Exists(building)) return;
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  if (def == nullptr) return;
  // Only the end of a demolition uses this delay, and only for buildings whose build_on includes
  // shallow water or deep sea.
  const float delay = (static_cast<std::uint32_t>(def->build_on) & kWaterTerrain) != 0 ? kWaterFinishDelay : 0.0f;
  Job* job = detail::FirstJob(m, building);
  if (job == nullptr || !job->started) return;
  const bool construction = job->under_construction;
  const bool ran_out = construction ? ConsumeWork(job->construction_done, job->construction_progress,
                                                  static_cast<float>(def->build_time), w->delta_time)
                                    : ConsumeWork(job->demolition_done, job->demolition_progress,
                                                  static_cast<float>(def->demolish_time), w->delta_time);
  // The countdown goes on below 0 if calls continue, so the finished mark makes sure that the
  // builders and the building are told just once.
  if (job->finished || !ran_out) return;
  job->finished = true;
  TellBuildersWorkIsDone(*m, building);
  --m->constructions;
  if (construction) {
    jobs::Post(building, building, kMsgJobFinished, kMsgGoBuild);
  } else {
    jobs::PostDelayed(building, building, kMsgJobFinished, kMsgGoDemolish, delay);
  }
}

void FinishBuild(Manager* m, std::int32_t building) {
  if (m == nullptr || jobs::BuildingDefinition(building) == nullptr) return;
  const map::Tile tile = TileOf(building);
  ApplyFootprint(m, tile.column, tile.row, 1, 2, building);
  // The job leaves the list before ReallocateBuilders runs, so builders are not spread over a
  // finished one.
  DeleteJob(m, building);
  ReallocateBuilders(m);
}

void FinishDemolish(Manager* m, std::int32_t building) {
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  world::World* w = jobs::CurrentWorld();
  if (m == nullptr || def == nullptr) return;
  const std::int32_t refund = def->refund;
  ClearFootprint(m, building);
  const map::Tile tile = TileOf(building);
  ApplyFootprint(m, tile.column, tile.row, 1, 3, building);
  if (w->player) w->player->cash += static_cast<float>(refund);
  // The refund is booked as today's income even when there is no player to receive the cash.
  w->demolition_income_today += static_cast<float>(refund);
  // Comes after the footprint steps, which still need the building's tile and data.
  jobs::MarkDeleted(building);
  DeleteJob(m, building);
  ReallocateBuilders(m);
}

std::string HoardingName(std::int32_t building) {
  static constexpr char kDigits[] = "0123456789abcdefghij";
  std::uint32_t value = static_cast<std::uint32_t>(building);
  std::string digits;
  // Writes the id in base 20, lowest digit first and each new one put in front: 45 gives "25" and
  // 39 gives "1j". The loop body runs at least once, so 0 gives "0". A 32-bit id needs at most 8
  // digits, so the name fits the 31 characters that PlaceFence copies.
  do {
    digits.insert(digits.begin(), kDigits[value % 20]);
    value /= 20;
  } while (value != 0);
  return "HOARDING_" + digits;
}

void SpawnHoarding(Manager* m, std::int32_t building) {
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  world::World* w = jobs::CurrentWorld();
  if (def == nullptr) return;
  Job* job = detail::FirstJob(m, building);
  if (job == nullptr || def->footprint == nullptr || job->hoardings.empty()) return;
  // The building's placed time doubles as the time of its last fence piece, which spaces the
  // pieces more than 0.1 of game time apart.
  if (w->game_time - BuildingPlaced(building) <= kHoardingInterval) return;
  const Hoarding h = job->hoardings.back();
  job->hoardings.pop_back();
  if (w->map_grid != nullptr) {
    const std::uint32_t flags = w->map_grid->CellAt(static_cast<std::uint32_t>(h.x), static_cast<std::uint32_t>(h.y)).flags;
    // A piece on such a cell is dropped for good, as it has already left the list. The placed time
    // stays as it was, so the next call can try another piece without waiting.
    if ((flags & (map::cell::kLand | map::cell::kBeachTerrain)) != 0) return;
  }
  PlaceFence(building, h);
  SetBuildingPlaced(building, w->game_time);
}

void TickHoarding(Manager* m, std::int32_t building) {
  g_manager.Count();
  SpawnHoarding(m, building);
}

Job* FindJob(Manager* m, std::int32_t building) {
  g_queries.Count();
  return detail::FirstJob(m, building);
}

int CountJobs(Manager* m, int kind) {
  g_queries.Count();
  if (m == nullptr) return 0;
  int n = 0;
  for (const auto& job : m->jobs) {
    // kAnyJobs also counts a job that has neither mark set.
    if (kind == kAnyJobs || (kind == kConstructionJobs && job->under_construction) ||
        (kind == kDemolitionJobs && job->under_demolition)) {
      ++n;
    }
  }
  return n;
}

float BuildProgress(Manager* m, std::int32_t building) {
  g_queries.Count();
  const Job* job = detail::FirstJob(m, building);
  // Without a job the answer is 1, so a completed building reads as fully built. DemolishProgress
  // does the same, so 1 there does not prove that a demolition took place.
  return job ? Clamp01(job->construction_progress) : 1.0f;
}

float DemolishProgress(Manager* m, std::int32_t building) {
  g_queries.Count();
  const Job* job = detail::FirstJob(m, building);
  return job ? Clamp01(job->demolition_progress) : 1.0f;
}

bool IsBuilding(Manager* m, std::int32_t building) {
  g_queries.Count();
  // A job whose building no longer exists does not count, even if it is still listed.
  const Job* job = jobs::Exists(building) ? detail::FirstJob(m, building) : nullptr;
  return job && job->under_construction;
}

bool IsDemolishing(Manager* m, std::int32_t building) {
  g_queries.Count();
  const Job* job = jobs::Exists(building) ? detail::FirstJob(m, building) : nullptr;
  return job && job->under_demolition;
}

bool IsStarted(Manager* m, std::int32_t building) {
  g_queries.Count();
  const Job* job = detail::FirstJob(m, building);
  return job && job->started;
}

void SetStarted(Manager* m, std::int32_t building, bool value) {
  g_manager.Count();
  if (Job* job = detail::FirstJob(m, building)) job->started = value;
}

void DeleteJob(Manager* m, std::int32_t building) {
  g_manager.Count();
  if (m == nullptr) return;
  for (auto it = m->jobs.begin(); it != m->jobs.end(); ++it) {
    if ((*it)->building == building) {
      // Erasing frees the Job, so pointers from FindJob to it become invalid. The loop has to end
      // here because its iterator does too.
      m->jobs.erase(it);
      return;
    }
  }
}

}  // namespace runtime
}  // namespace vux::construction
