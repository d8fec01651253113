// The cleaning manager's self-check driver: random operations on the current
// World's cleaning jobs from a fixed-seed generator of its own. It checks no
// result; the harness judges the run by the counters and the log.
#include <vector>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "jobs_common.h"
#include "world/cleaning.h"

namespace vux::cleaning {
namespace {

// Puts the cleaning facade under load with pseudo-random calls on the live world. Drive checks
// that a world is there, gathers object ids once and then runs Step as often as asked, with one
// generator passed through all of them. The steps change real state: game time moves on and prop
// flags are set and cleared. The id lists are not refreshed between steps.
constexpr std::size_t kMaxCleanables = 300;
constexpr std::size_t kMaxOthers = 40;
constexpr std::uint32_t kPointSpread = 300;

struct Lcg {
  std::uint32_t state = 0x2545F491u;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    // The state wraps at 32 bits. The low bits of such a generator repeat after short periods, so
    // they are dropped, which leaves values from 0 to 16777215.
    return state >> 8;
  }
  // Gives 0 to n - 1. For n of 0 it returns 0 without drawing a number.
  std::uint32_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(Next() % n); }
  bool Flip() { return (Next() & 1) != 0; }
};

struct Material {
  std::vector<std::int32_t> cleanables;  // scenery named "litter" or "bin"
  std::vector<std::int32_t> others;      // every building, then some other scenery
};

Material Gather(const world::World& w) {
  Material m;
  const auto& l = world::GetObjectLinks();
  const auto list = [&](int which, auto&& take) {
    const std::uint32_t n = l.count ? l.count(*w.object_manager, which) : 0;
    for (std::uint32_t i = 0; i < n; ++i) take(l.id_at ? l.id_at(*w.object_manager, which, i) : -1);
  };
  list(world::kBuildingList, [&](std::int32_t id) {
    // Buildings are taken without a limit and come first, so kMaxOthers only caps the scenery
    // added after them: 10 buildings leave room for 30 more objects, 45 leave none.
    if (id >= 0) m.others.push_back(id);
  });
  list(world::kOtherList, [&](std::int32_t id) {
    if (id < 0 || jobs::TypeOf(id) != jobs::kSceneryType) return;
    const char* name = jobs::NameOf(id);
    if (ascii::EqualsNoCase(name, "litter") || ascii::EqualsNoCase(name, "bin")) {
      if (m.cleanables.size() < kMaxCleanables) m.cleanables.push_back(id);
    } else if (m.others.size() < kMaxOthers) {
      m.others.push_back(id);
    }
  });
  return m;
}

std::int32_t AnyObject(const Material& m, Lcg& rng) {
  const std::size_t n = m.cleanables.size() + m.others.size();
  // Treats the two lists as one. With 3 cleanables and 2 others, index 4 gives others[1]. At least
  // one object must exist, which Drive ensures.
  const std::size_t i = rng.Below(n);
  return i < m.cleanables.size() ? m.cleanables[i] : m.others[i - m.cleanables.size()];
}

// A claimed litter or bin, -1 when none is.
std::int32_t ClaimedCleanable(const Manager& manager, const Material& m, Lcg& rng) {
  std::vector<std::int32_t> claimed;
  for (const ActiveJob& job : manager.active_jobs) {
    for (std::int32_t id : m.cleanables) {
      if (id == job.object) claimed.push_back(id);
    }
  }
  return claimed.empty() ? -1 : claimed[rng.Below(claimed.size())];
}

void Step(world::World& w, const Material& m, Lcg& rng, int step) {
  namespace cf = cleaning_facade;
  Manager* manager = w.cleaning;
  // Moves the clock on by 0 to 2 in steps of 0.001, so that queued jobs get different call times.
  w.game_time += static_cast<float>(rng.Below(2001)) * 0.001f;
  const std::int32_t object = m.cleanables[rng.Below(m.cleanables.size())];
  float point[3] = {};
  jobs::ObjectPosition(object, point);
  // Below(601) gives 0 to 600, so the search point lies up to 300 to either side of the object on
  // each axis.
  point[0] += static_cast<float>(rng.Below(2 * kPointSpread + 1)) - static_cast<float>(kPointSpread);
  point[1] += static_cast<float>(rng.Below(2 * kPointSpread + 1)) - static_cast<float>(kPointSpread);
  int kind = -1;
  // Of the 14 outcomes, 9 and 10 both run the scored search, which gives it double weight, and 13
  // falls to the default.
  switch (rng.Below(14)) {
    case 0: cf::AddJob(manager, object); break;
    case 1: cf::AddUrgentJob(manager, object); break;
    case 2: cf::ClaimJob(manager, object, rng.Flip() ? 1u : 0u); break;
    case 3: {
      const std::int32_t target = rng.Below(3) == 0 ? AnyObject(m, rng) : object;
      // Odd steps release and even steps cancel, so both entry points get used.
      if (step % 2 == 1) {
        cf::ReleaseJob(manager, target);
      } else {
        cf::CancelJob(manager, target);
      }
      break;
    }
    case 4: cf::RemoveJob(manager, object); break;
    case 5: cf::GetJobStatus(manager, AnyObject(m, rng)); break;
    case 6:
      if (const std::int32_t claimed = ClaimedCleanable(*manager, m, rng); claimed >= 0) cf::StartedCleaning(manager, claimed);
      break;
    case 7:
      if (const std::int32_t claimed = ClaimedCleanable(*manager, m, rng); claimed >= 0) cf::DidNotClean(manager, claimed);
      break;
    case 8: cf::FindUrgentJob(manager, &kind, rng.Flip(), rng.Flip(), rng.Flip()); break;
    case 9:
    case 10: cf::FindBestScoredJob(manager, point, &kind, rng.Flip(), rng.Flip(), rng.Flip()); break;
    case 11: cf::ClaimObject(manager, AnyObject(m, rng)); break;
    case 12: jobs::SetPropFlag(AnyObject(m, rng), world::kMechanicClaimed, rng.Below(3) == 0); break;
    default:
      // Release and cancel leave this flag set. Clearing it now and then lets the searches find
      // such objects again.
      jobs::SetPropFlag(object, world::kCleanerClaimed, false);
      if (jobs::TypeOf(object) == jobs::kSceneryType) jobs::SetPropFlag(object, world::kVandalised, rng.Below(4) == 0);
      break;
  }
}

void Drive(int count) {
  world::World* w = jobs::CurrentWorld();
  if (w == nullptr || w->object_manager == nullptr || w->cleaning == nullptr) {
    log::Write("autotest: FAILED call-drive cleaning.manager-add-job: no world");
    return;
  }
  const Material m = Gather(*w);
  // Step indexes cleanables without a check of its own, so an empty list has to stop the run here.
  if (m.cleanables.empty()) {
    log::Write("autotest: FAILED call-drive cleaning.manager-add-job: no bins, litter or toilets in the world");
    return;
  }
  Lcg rng;
  for (int i = 0; i < count; ++i) Step(*w, m, rng, i);
}

}  // namespace

bool RegisterCleaningTestDriver() {
  test::SetCallDriver("cleaning.manager-add-job", Drive);
  return true;
}

}  // namespace vux::cleaning
