// The construction save section on arbitrary JSON, followed by reallocation,
// work and the fences it owes: errors are named, the roster stays usable or
// refused, counts never go below 0, and nothing reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "game/fatal_error.h"
#include "world/construction.h"
#include "world/world.h"
#include "world_testsupport/jobs_world.h"

namespace {

namespace rt = vux::construction::runtime;

// Nothing below catches this, so a fatal error raised during a run leaves the entry point as an
// exception.
struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Buildings with ids 0..7 so that saved jobs find them.
void Furnish(vux::world::World& w) {
  using namespace vux::testsupport;
  const std::int32_t defs[] = {kHut, kKiosk, kSquare, kPier, kToilet, kLine, kSquare, kPier};
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::uint32_t x = defs[i] == kPier ? 104 : 20 + 8 * i;
    AddJobBuilding(w, defs[i], x, 30, static_cast<int>(i % 4));
  }
  for (std::int32_t i = 0; i < 4; ++i) AddStandInBuilder(w, 0, i + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool trapped = [] {
    vux::game::SetFatalErrorTrap([](const char* m) { throw Fatal(m); });
    return true;
  }();
  (void)trapped;
  // With exceptions turned off, text that is no JSON comes back as a discarded value and the run
  // ends before a world is made.
  const nlohmann::json section = nlohmann::json::parse(data, data + size, nullptr, false);
  if (section.is_discarded()) return 0;
  vux::world::World* w = vux::testsupport::CreateJobsWorld();
  Furnish(*w);
  vux::construction::Manager* m = w->construction;
  // The old text shows whether a successful load clears the error; if it stayed, the first check
  // below would trap.
  std::string error = "stale";
  const bool ok = rt::LoadJson(m, section, error);
  Check(ok == error.empty());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  Check(ok || error.rfind("ConstructionManager.", 0) == 0);
  Check(!ok || m->count <= vux::construction::kMaxBuilders);
  const vux::construction::LoadedFences& fences = rt::LastLoadedFences();
  Check(fences.count >= 0);
  for (const auto& job : m->jobs) Check(job->builders >= 0);
  w->delta_time = 0.5f;
  for (int tick = 0; tick < 16; ++tick) {
    w->game_time += 0.25f;
    rt::ReallocateBuilders(m);
    for (std::size_t j = 0; j < m->jobs.size(); ++j) {
      // The number is copied first, so the calls below do not depend on the job's entry staying in
      // place.
      const std::int32_t building = m->jobs[j]->building;
      rt::TickHoarding(m, building);
      rt::RemoveCostPoint(m, building);
      const float progress = rt::BuildProgress(m, building) + rt::DemolishProgress(m, building);
      // The upper bound leaves room for 1 from each of the two parts. A NaN fails the comparison,
      // so it traps too.
      Check(progress >= 0.0f && progress <= 2.0f);
    }
    for (const auto& job : m->jobs) Check(job->builders >= 0);
  }
  vux::world::Destroy(w);
  return 0;
}
