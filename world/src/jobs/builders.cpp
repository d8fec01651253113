// The builder roster: registration, the even sharing of the free builders
// over the open jobs, player and script assignments, and the work points.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/call_counter.h"
#include "construction_internal.h"
#include "game/context.h"
#include "world/footprint.h"

namespace vux::construction {
namespace {

// Some entry points raise two counters: FreeBuilderOfJob adds to g_free and g_assign, AddBuilder
// and RemoveBuilder to their own and g_manager. detail::ReleaseBuilder raises none, so releases
// made inside a reallocation do not show up as calls.
test::CallCounter g_free("construction.builder-free-builder-of-job.calls");
test::CallCounter g_assign("construction.assign");
test::CallCounter g_add("construction.add-builder.calls");
test::CallCounter g_remove("construction.remove-builder.calls");
test::CallCounter g_manager("construction.manager");
test::CallCounter g_queries("construction.queries");
test::CallCounter g_work_points("construction.work-points");

constexpr std::uint32_t kUnavailableState = 131;
constexpr std::int32_t kWhistleExtra = 103;

// Links to the object system are optional. The manager is fetched only when the wanted link is
// set, so each wrapper below needs just one null test before falling back to a neutral answer.
object::Manager* ObjectsOr(bool present) { return present ? jobs::Objects() : nullptr; }

std::int32_t HomeOf(std::int32_t staff) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = ObjectsOr(l.staff_home != nullptr);
  return m ? l.staff_home(*m, staff) : -1;
}

// Without the link nobody is on shift, so RefreshStatuses finds no available builder.
bool OnShift(std::int32_t staff) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = ObjectsOr(l.staff_on_shift != nullptr);
  return m && l.staff_on_shift(*m, staff);
}

bool IsOpen(std::int32_t building) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = ObjectsOr(l.building_open != nullptr);
  return m && l.building_open(*m, building);
}

// The fallback is false, so a missing link does not keep a builder from being available.
bool InHut(std::int32_t builder) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = ObjectsOr(l.builder_in_hut != nullptr);
  return m && l.builder_in_hut(*m, builder);
}

std::int32_t NumberOf(std::int32_t builder) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = ObjectsOr(l.builder_number != nullptr);
  return m ? l.builder_number(*m, builder) : 0;
}

int RotationOf(std::int32_t building) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = ObjectsOr(l.building_rotation != nullptr);
  return m ? l.building_rotation(*m, building) : -1;
}

// The pointer goes into the roster array. RemoveBuilder shifts entries down, so it must not be
// kept across a removal.
BuilderEntry* EntryOf(Manager& m, std::int32_t builder) {
  for (std::uint32_t i = 0; i < detail::RosterSize(m); ++i) {
    if (m.builders[i].staff == builder) return &m.builders[i];
  }
  return nullptr;
}

// The limit is a float and is compared before the new builder is counted. A limit of 2.5 admits a
// third builder, since 2 < 2.5, but not a fourth.
bool HasRoom(const Job& job, float max_builders) { return static_cast<float>(job.builders) < max_builders; }

// Refreshes every entry's status; false when the reallocation must stop (a
// builder object or a home building is missing). Counts the available ones.
bool RefreshStatuses(Manager& m, std::int32_t& available) {
  const std::uint32_t n = m.count;
  bool home_missing = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    BuilderEntry& e = m.builders[i];
    // A missing builder ends the refresh at once, so later entries keep their old status. A
    // missing home only skips its own entry and makes the final answer false.
    if (!jobs::Exists(e.staff)) return false;
    const std::int32_t home = HomeOf(e.staff);
    if (!jobs::Exists(home)) {
      home_missing = true;
      if (i + 1 == n) return false;
      continue;
    }
    e.status = kUnavailable;
    // Builders assigned by hand are never marked available, which keeps them out of the share
    // computed from `available` and out of TrimPass.
    if (OnShift(e.staff) && IsOpen(home) && !InHut(e.staff) && !e.manual && jobs::StateOf(e.staff) != kUnavailableState) {
      e.status = kAvailable;
      ++available;
    }
  }
  return !home_missing;
}

bool IsFree(const BuilderEntry& e) { return e.status == kAvailable && e.building == -1; }

// Books the builder on both sides, in the entry and in the job's count, before posting. The two
// must change together, because ReleaseBuilder later finds the job through the entry and uncounts
// it.
void SendToJob(BuilderEntry& e, Job& job, std::int32_t type) {
  e.building = job.building;
  ++job.builders;
  jobs::Post(e.staff, e.staff, type, job.building);
}

// Releases builders from jobs above the share, but no more in total than `need`, which runs down
// across all jobs. With a share of 2 and a need of 1, a job holding 5 keeps 4.
void TrimPass(Manager& m, std::int32_t share, std::int32_t& need) {
  for (std::size_t j = 0; j < m.jobs.size(); ++j) {
    Job* job = m.jobs[j].get();
    if (job->finished || job->builders <= share) continue;
    std::int32_t excess = job->builders - share;
    const std::int32_t building = job->building;
    for (std::uint32_t i = 0; i < detail::RosterSize(m) && excess > 0 && need > 0; ++i) {
      const BuilderEntry& e = m.builders[i];
      if (e.building != building || e.status != kAvailable || e.manual) continue;
      // The release leaves the status at kAvailable and clears the building, so the entry passes
      // IsFree when FillPass runs next.
      detail::ReleaseBuilder(m, e.staff);
      --excess;
      --need;
    }
  }
}

// False when a job's building or definition is missing: the call stops.
bool FillPass(Manager& m, std::int32_t share) {
  for (std::size_t j = 0; j < m.jobs.size(); ++j) {
    if (m.jobs[j]->finished || m.jobs[j]->builders >= share) continue;
    std::int32_t lack = share - m.jobs[j]->builders;
    for (std::uint32_t i = 0; i < detail::RosterSize(m) && lack > 0; ++i) {
      // The job is looked up by index again on each turn, so no pointer obtained before a post is
      // used after it.
      Job* job = detail::JobAt(&m, j);
      if (job == nullptr) return false;
      BuilderEntry& e = m.builders[i];
      if (!IsFree(e) || e.manual) continue;
      const tables::BuildingDef* def = jobs::BuildingDefinition(job->building);
      if (def == nullptr) return false;
      if (!HasRoom(*job, def->max_builders)) continue;
      const std::int32_t type = job->under_construction ? kMsgGoBuild : job->under_demolition ? kMsgGoDemolish : 0;
      // A job under neither construction nor demolition gets nobody here, and `lack` stays as it
      // was.
      if (type == 0) continue;
      --lack;
      SendToJob(e, *job, type);
    }
  }
  return true;
}

// Hands out the builders left over after each job was brought towards the share. `jobs_open` is a
// divisor and must be positive.
void SpreadPass(Manager& m, std::int32_t share, std::int32_t jobs_open) {
  std::int32_t free_count = 0;
  for (std::uint32_t i = 0; i < detail::RosterSize(m); ++i) free_count += IsFree(m.builders[i]) ? 1 : 0;
  // Rounds up, so 5 free builders over 2 open jobs give 3 extra each. The result is 0 only when
  // nobody is free.
  const std::int32_t extra = (free_count + jobs_open - 1) / jobs_open;
  if (extra == 0) return;
  const std::int32_t cap = share + extra;
  for (std::size_t j = 0; j < m.jobs.size(); ++j) {
    Job* job = m.jobs[j].get();
    if (job->finished || job->builders >= cap) continue;
    const tables::BuildingDef* def = jobs::BuildingDefinition(job->building);
    if (def == nullptr) return;
    // Once the free builders have run out, the extra is dropped and `room` may be zero or
    // negative. A negative value simply keeps the inner loop from running.
    std::int32_t room = (free_count > 0 ? extra : 0) + share - job->builders;
    if (!HasRoom(*job, def->max_builders) || room == 0) continue;
    for (std::uint32_t i = 0; i < detail::RosterSize(m) && room > 0; ++i) {
      job = detail::JobAt(&m, j);
      if (job == nullptr) return;
      BuilderEntry& e = m.builders[i];
      if (!IsFree(e)) continue;
      --room;
      --free_count;
      SendToJob(e, *job, job->under_construction ? kMsgGoBuild : kMsgGoDemolish);
    }
  }
}

// A world coordinate as the saved unsigned integer: 0 out of integer range.
std::uint32_t TruncatedCoordinate(float v) {
  // Written as a negated range test so that NaN also gives 0. Negative values in range wrap when
  // made unsigned: -32 is stored as 4294967264.
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

// A value that does not fit becomes 0; it is not cut down to its low bits.
std::int32_t TruncatedInt(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

namespace detail {

// Works in two passes because the job can be found only while the entry still names its building.
// The first pass uncounts the builder and frees one work point, the second clears the entries. A
// builder whose object is gone is still uncounted, but its work point stays taken, since its
// number cannot be read.
void ReleaseBuilder(Manager& m, std::int32_t builder) {
  const bool exists = jobs::Exists(builder);
  const std::int32_t number = exists ? NumberOf(builder) : 0;
  for (std::uint32_t i = 0; i < RosterSize(m); ++i) {
    if (m.builders[i].staff != builder) continue;
    Job* job = FirstJob(&m, m.builders[i].building);
    if (job == nullptr) continue;
    Uncount(*job);
    if (!exists) continue;
    for (std::int32_t& owner : job->work_point_owners) {
      if (owner == number) {
        owner = -1;
        break;
      }
    }
  }
  for (std::uint32_t i = 0; i < RosterSize(m); ++i) {
    if (m.builders[i].staff != builder) continue;
    m.builders[i].building = -1;
    m.builders[i].manual = false;
  }
}

}  // namespace detail

namespace runtime {

// Evens out the builders in three passes. For example, 8 available builders on three open jobs
// holding 6, 1 and 1 give a share of 2 and a need of 3. Trimming leaves 3, 1, 1, filling makes it
// 3, 2, 2, and spreading the last one gives 3, 3, 2, as long as the jobs have room.
void ReallocateBuilders(Manager* manager) {
  if (manager == nullptr || manager->count > kMaxBuilders) return;
  Manager& m = *manager;
  std::int32_t available = 0;
  if (m.count > 0 && !RefreshStatuses(m, available)) return;
  // A negative count (from a save) shares like no open job.
  const std::int32_t jobs_open = m.constructions;
  // This guards the divisions below. Only the building of each entry is reset; the manual flags
  // and the jobs' own counts stay.
  if (jobs_open <= 0) {
    for (std::uint32_t i = 0; i < m.count; ++i) m.builders[i].building = -1;
    return;
  }
  // With fewer builders than jobs the share is still 1, so the first jobs in the list are served
  // and the rest may get nobody.
  const std::int32_t share = available >= jobs_open ? available / jobs_open : 1;
  // Starts at 1 when the division leaves two or more builders over: 8 over 3 jobs leaves 2 and
  // starts at 1, 7 over 3 leaves 1 and starts at 0. The shortage of each open job is then added.
  std::int32_t need = available % jobs_open > 1 ? 1 : 0;
  for (const auto& job : m.jobs) {
    if (!job->finished && share > job->builders) need += share - job->builders;
  }
  // Trimming has to come first, because FillPass takes only free builders and the released ones
  // are among them.
  TrimPass(m, share, need);
  if (!FillPass(m, share)) return;
  SpreadPass(m, share, jobs_open);
}

// Picks the closest job of the wanted kind that has room. The builder's former job is not
// uncounted here, so a builder still booked elsewhere must be released first. No message is
// posted, and on failure `out` is left untouched.
std::int32_t AssignBuilderToNearestJob(Manager* m, std::int32_t builder, const float point[3], int kind,
                                       std::int32_t* out) {
  g_assign.Count();
  if (m == nullptr) return -1;
  const map::Tile at = jobs::PointTile(point);
  Job* best = nullptr;
  std::uint32_t best_distance = 999999;
  for (const auto& job : m->jobs) {
    const tables::BuildingDef* def = jobs::BuildingDefinition(job->building);
    if (def == nullptr) continue;
    map::Tile tile;
    jobs::ObjectTile(job->building, tile);
    const std::uint32_t d = jobs::TileDistance(at, tile);
    const bool fits = kind == kAnyJobs || (kind == kConstructionJobs && job->under_construction) ||
                      (kind == kDemolitionJobs && job->under_demolition);
    // The strict comparison makes the earlier job in the list win a tie.
    if (fits && HasRoom(*job, def->max_builders) && d < best_distance) {
      best = job.get();
      best_distance = d;
    }
  }
  BuilderEntry* e = EntryOf(*m, builder);
  if (best == nullptr || e == nullptr) return -1;
  e->building = best->building;
  // Clearing the flag lets a later ReallocateBuilders move this builder again.
  e->manual = false;
  ++best->builders;
  if (out) *out = best->under_construction ? 0 : 1;
  return best->building;
}

// Returns 0 for construction, 1 for other work and -1 on refusal. As in AssignBuilderToNearestJob,
// a former job is not uncounted.
std::int32_t AssignBuilderToJob(Manager* m, std::int32_t builder, std::int32_t building) {
  g_assign.Count();
  Job* job = detail::FirstJob(m, building);
  if (job == nullptr || job->finished) return -1;
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  if (def == nullptr || !HasRoom(*job, def->max_builders)) return -1;
  BuilderEntry* e = EntryOf(*m, builder);
  if (e == nullptr) return -1;
  e->building = job->building;
  // The flag makes RefreshStatuses treat the builder as unavailable, so the automatic sharing
  // leaves the assignment alone until the builder is released.
  e->manual = true;
  ++job->builders;
  return job->under_construction ? 0 : 1;
}

// Does not reallocate, so the builder stays without a job until a later assignment or
// ReallocateBuilders.
void FreeBuilderOfJob(Manager* m, std::int32_t builder) {
  g_free.Count();
  g_assign.Count();
  if (m == nullptr || m->count > kMaxBuilders) return;
  detail::ReleaseBuilder(*m, builder);
}

// Touches the roster only. Unlike ReleaseBuilder, it leaves the job's builder count and its work
// point owners as they were.
void ClearBuilderJobEntries(Manager* m, std::int32_t builder) {
  g_assign.Count();
  if (m == nullptr || m->count == 0 || m->count > kMaxBuilders) return;
  for (std::uint32_t i = 0; i < m->count; ++i) {
    if (m->builders[i].staff != builder) continue;
    m->builders[i].building = -1;
    m->builders[i].manual = false;
  }
}

// A full roster drops the request silently. There is no check for duplicates, so adding the same
// id twice takes two entries. The initial status is provisional, as the reallocation refreshes it.
void AddBuilder(Manager* m, std::int32_t builder) {
  g_add.Count();
  g_manager.Count();
  if (m == nullptr || m->count >= kMaxBuilders) return;
  m->builders[m->count++] = BuilderEntry{builder, kAvailable, 0, -1, false};
  ReallocateBuilders(m);
}

void RemoveBuilder(Manager* m, std::int32_t builder) {
  g_remove.Count();
  g_manager.Count();
  if (m == nullptr || m->count == 0 || m->count > kMaxBuilders) return;
  for (std::uint32_t i = 0; i < m->count; ++i) {
    if (m->builders[i].staff != builder) continue;
    // Must run before the shift, because ReleaseBuilder needs the roster entry to find the job.
    detail::ReleaseBuilder(*m, builder);
    // Closes the gap while keeping the order, which decides who is picked first in the passes.
    // Removing the second of four entries moves the third and fourth down, and the last slot is
    // blanked.
    for (std::uint32_t k = i + 1; k < m->count; ++k) m->builders[k - 1] = m->builders[k];
    --m->count;
    m->builders[m->count] = BuilderEntry{};
    break;
  }
  // Runs even when the builder was not in the roster.
  ReallocateBuilders(m);
}

// Broader than the availability used for sharing: builders in the hut, assigned by hand or in the
// unavailable state are counted too.
int CountUsableBuilders(Manager* m) {
  g_queries.Count();
  if (m == nullptr) return 0;
  int n = 0;
  for (std::uint32_t i = 0; i < detail::RosterSize(*m); ++i) {
    const std::int32_t staff = m->builders[i].staff;
    if (!jobs::Exists(staff)) continue;
    const std::int32_t home = HomeOf(staff);
    if (jobs::Exists(home) && OnShift(staff) && IsOpen(home)) ++n;
  }
  return n;
}

// The 64-bit result keeps -1, for an unknown builder, apart from every unsigned 32-bit location.
std::int64_t GetBuilderLocation(Manager* m, std::int32_t builder) {
  g_queries.Count();
  const BuilderEntry* e = m ? EntryOf(*m, builder) : nullptr;
  return e ? static_cast<std::int64_t>(e->location) : -1;
}

void SetBuilderLocation(Manager* m, std::int32_t builder, std::uint32_t value) {
  g_manager.Count();
  if (BuilderEntry* e = m ? EntryOf(*m, builder) : nullptr) e->location = value;
}

void CollectWorkPoints(Manager* m, std::int32_t building) {
  g_work_points.Count();
  Job* job = detail::FirstJob(m, building);
  detail::FootprintView view;
  const map::Grid* grid = jobs::Grid();
  if (job == nullptr || grid == nullptr || !detail::GetFootprintView(building, view) || view.footprint == nullptr) return;
  const auto& work = view.footprint->cells[tables::BuildingFootprint::kWork];
  int n = 0;
  detail::WalkFootprint(*grid, view, view.tile, [&](map::Tile tile, int row, int column) {
    const std::uint32_t v = work[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // The top bit alone does not make a work cell, and either bit of the second mask rules a cell
    // out.
    if ((v & 0x7FFFFFFFu) == 0 || (v & 0x40000800u) != 0) return;
    if (n < kWorkPoints && job->has_footprint) {
      const map::WorldPoint p = grid->TileToWorldPoint(tile.column, tile.row, 4);
      // Mode 4 stores the tile's centre. The skipped bits are already clear here, so the mask only
      // drops the top bit: 0x80000003 gives direction 3.
      job->work_points[n] = {TruncatedCoordinate(p.x), TruncatedCoordinate(p.y),
                             static_cast<std::int32_t>(v & 0x3FFFF7FFu)};
    }
    // Counts cells beyond kWorkPoints without storing them, so the first ones in walking order
    // win.
    ++n;
  });
}

// `out` is cleared before `in` is read, so the two must be different arrays. If the definition,
// grid or tile is missing, the result stays at zero.
void BuildEntryPoint(std::int32_t building, std::int32_t number, const float in[3], float out[3]) {
  g_work_points.Count();
  out[0] = out[1] = out[2] = 0.0f;
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  if (def == nullptr) return;
  if (def->footprint == nullptr) {
    // The centre of the building's tile.
    map::Tile tile;
    const map::Grid* grid = jobs::Grid();
    if (grid == nullptr || !jobs::ObjectTile(building, tile)) return;
    const map::WorldPoint p = grid->TileToWorldPoint(tile.column, tile.row, 4);
    out[0] = p.x;
    out[1] = p.y;
    return;
  }
  // From here on a current world is required, as it is used without a null test.
  world::World* w = jobs::CurrentWorld();
  Job* job = detail::FirstJob(w->construction, building);
  float cx = 0.0f, cy = 0.0f;
  if (job != nullptr && job->has_footprint) {
    for (int i = 0; i < kWorkPoints && static_cast<float>(i) < def->max_builders; ++i) {
      std::int32_t& owner = job->work_point_owners[i];
      // Takes the first slot that already belongs to this number or is free, and claims it. While
      // the owners stay unchanged, asking again gives the same point.
      if (owner != number && owner != -1) continue;
      owner = number;
      cx = static_cast<float>(job->work_points[i].x);
      cy = static_cast<float>(job->work_points[i].y);
      break;
    }
  }
  constexpr float kTiny = 1.0f / 8388608.0f;
  // Both coordinates near zero stand for "no point found", and the caller's own point is used
  // instead. A work point at exactly (0, 0) is treated the same way.
  if (std::fabs(cx) > kTiny || std::fabs(cy) > kTiny) {
    out[0] = cx;
    out[1] = cy;
  } else {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
}

int GetWorkDirection(Manager* m, std::int32_t building, std::int32_t number) {
  g_queries.Count();
  const Job* job = detail::FirstJob(m, building);
  if (job == nullptr || !job->has_footprint) return 0;
  const int r = std::max(0, RotationOf(building));
  // A number that owns no work point gets the direction of slot 0.
  int slot = 0;
  for (int i = 0; i < kWorkPoints; ++i) {
    if (job->work_point_owners[i] == number) {
      slot = i;
      break;
    }
  }
  // Each building rotation takes off two of the eight directions. Direction 1 at rotation 3 gives
  // -5, then 3. One addition of 8 is enough for rotations 0 to 3.
  int dir = job->work_points[slot].dir - 2 * r;
  if (dir < 0) dir += 8;
  return dir;
}

}  // namespace runtime

void CheckForFemaleGuests(std::int32_t builder) {
  world::World* w = jobs::CurrentWorld();
  map::Tile at;
  if (w == nullptr || !jobs::ObjectTile(builder, at)) return;
  const auto& l = world::GetObjectLinks();
  // A reference into the game context, so the count outlasts this call. It is not reset here.
  std::int32_t& whistling = game::GetContext().builder_check;
  bool whistled = false;
  const std::uint32_t n = w->object_manager && l.count ? l.count(*w->object_manager, world::kGuestList) : 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t guest = l.id_at ? l.id_at(*w->object_manager, world::kGuestList, i) : -1;
    map::Tile tile;
    if (guest < 0 || !jobs::ObjectTile(guest, tile)) continue;
    const std::int64_t dx = static_cast<std::int64_t>(tile.column) - at.column;
    const std::int64_t dy = static_cast<std::int64_t>(tile.row) - at.row;
    // Keeps guests up to two tiles away in column and row, a 5 by 5 block around the builder.
    // Distances do not wrap at the map edge.
    if (std::llabs(dx) >= 3 || std::llabs(dy) >= 3) continue;
    const std::int32_t type = l.guest_type ? l.guest_type(*w->object_manager, guest) : -1;
    const auto& types = w->world_params ? w->world_params->guest_types : std::vector<tables::GuestTypeDef>{};
    if (type < 0 || static_cast<std::size_t>(type) >= types.size() || types[static_cast<std::size_t>(type)].gender != 1) continue;
    // Starting from 0, two matching guests each cause a whistle and further ones are passed over.
    // Once the count is at 2, a later call posts the no-whistle message even with a matching guest
    // nearby.
    if (whistling > 1) continue;
    ++whistling;
    whistled = true;
    jobs::Post(builder, builder, kMsgWhistle, 0, kWhistleExtra);
  }
  if (!whistled) jobs::Post(builder, builder, kMsgNoWhistle, 0, kWhistleExtra);
}

// Searches down the builder's own column, starting with the tile underfoot and wrapping from the
// last row to the first. Each row is tried once, and if none fits nothing is reported.
void FindNearestValidTile(std::int32_t builder) {
  const map::Grid* grid = jobs::Grid();
  map::Tile tile;
  if (grid == nullptr || grid->height == 0 || !jobs::ObjectTile(builder, tile)) return;
  for (std::uint32_t tries = 0; tries < grid->height; ++tries) {
    const std::uint32_t flags = grid->CellAt(tile.column, tile.row).flags;
    if ((flags & map::cell::kFreeLand) != 0 && (flags & map::cell::kBuilding) == 0) {
      const std::int64_t t = grid->tile_size;
      const std::int64_t x = (t / 2) * static_cast<std::int64_t>(tile.column);
      // The same origin formula as Grid::TileToWorldOrigin, kept in integers. With a tile size of
      // 64, column 2 row 5 gives (64, 288).
      const std::int64_t y = t * static_cast<std::int64_t>(tile.row) - ((tile.column & 1) == 0 ? t / 2 : 0);
      const auto& l = world::GetObjectLinks();
      if (object::Manager* m = jobs::Objects(); m && l.set_builder_nearest_tile) {
        l.set_builder_nearest_tile(*m, builder, TruncatedInt(x), TruncatedInt(y));
      }
      return;
    }
    tile.row = (tile.row + 1) % grid->height;
  }
}

}  // namespace vux::construction
