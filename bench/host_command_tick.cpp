// One command tick on the demo resort with its 1,500 guests: 200 player
// commands submitted and applied in one tick, every other one refused, each
// written to the game's log as the loop writes it. The accepted ones set
// prices, opening, wages, shifts, controls, speed and pause; the refused
// ones fail a key, id, range or map check. Target: a tick within 2 ms.
// Run it on one core: `taskset -c 2 build/bench/bench_host_command_tick`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "commands/command.h"
#include "content/world_params.h"
#include "game/context.h"
#include "host/command_loop.h"
#include "host_testsupport/demo_resort.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "world/world.h"

namespace {

namespace command = vux::command;
namespace object = vux::object;
using vux::host::testing::DemoResort;
using vux::host::testing::FullDemoResort;

constexpr std::size_t kCommands = 200;

// The objects the commands name: buildings with a dialog and something for
// sale, staff members of each kind, a guest.
struct Targets {
  std::vector<std::uint32_t> shops;
  std::vector<std::uint32_t> staff;
  std::uint32_t cleaner = object::kNoObject, mechanic = object::kNoObject, guest = object::kNoObject;
};

Targets FindTargets(const object::Manager& manager) {
  Targets t;
  for (const object::Base* o : manager.active_buildings) {
    const auto* b = dynamic_cast<const object::Building*>(o);
    if (b != nullptr && b->state == 0 && b->def->commodity_slot_count > 0) t.shops.push_back(b->id);
  }
  for (const object::Base* o : manager.active_others) {
    if (o->type < object::kLifeguard || o->type > object::kSecurityGuard) continue;
    t.staff.push_back(o->id);
    if (o->type == object::kCleaner) t.cleaner = o->id;
    if (o->type == object::kMechanic) t.mechanic = o->id;
  }
  if (!manager.active_guests.empty()) t.guest = manager.active_guests.front()->id;
  return t;
}

// Accepted and refused commands in turn, 100 each; the accepted ones leave
// the World as the previous tick left it, so every tick does the same work.
std::vector<command::Command> MixedCommands(const Targets& t) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const std::uint32_t none = object::kNoObject;
  std::vector<command::Command> out;
  for (std::size_t i = 0; out.size() < kCommands; ++i) {
    const std::uint32_t shop = t.shops[i % t.shops.size()];
    const std::uint32_t member = t.staff[i % t.staff.size()];
    switch (i % 10) {
      case 0: out.push_back(command::SetPrice{shop, 0, 2.5f}); break;
      case 1: out.push_back(command::SetBuildingOpen{shop, true}); break;
      case 2: out.push_back(command::CopyStaffWage{member, 110}); break;
      case 3: out.push_back(command::SetStaffShift{member, 7, 19}); break;
      case 4: out.push_back(command::SetRepairInterval{shop, 8}); break;
      case 5: out.push_back(command::SetCleanerToilets{t.cleaner, 1}); break;
      case 6: out.push_back(command::SetMechanicRepair{t.mechanic, 1}); break;
      case 7: out.push_back(command::SetGameSpeed{2}); break;
      case 8: out.push_back(command::SetPaused{false}); break;
      default: out.push_back(command::BreakObject{t.guest}); break;
    }
    switch (i % 10) {
      case 0: out.push_back(command::Dozer{200, 5}); break;
      case 1: out.push_back(command::PlaceBuilding{"NO_SUCH", 60, 60, 0}); break;
      case 2: out.push_back(command::HireStaff{"cleaner"}); break;
      case 3: out.push_back(command::SetPrice{none, 0, kNaN}); break;
      case 4: out.push_back(command::CallRepair{none}); break;
      case 5: out.push_back(command::SetStaffWage{t.guest, 100}); break;
      case 6: out.push_back(command::SendStaff{member, kNaN, 0.0f, 0.0f}); break;
      case 7: out.push_back(command::SetPrice{shop, 5, 1.0f}); break;
      case 8: out.push_back(command::SetGameSpeed{3}); break;
      default: out.push_back(command::SetCleanerToilets{t.mechanic, 1}); break;
    }
  }
  return out;
}

void BM_CommandTick(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  const Targets targets = FindTargets(*resort.world()->object_manager);
  if (targets.shops.empty() || targets.staff.empty() || targets.cleaner == object::kNoObject ||
      targets.mechanic == object::kNoObject || targets.guest == object::kNoObject) {
    state.SkipWithError("the demo resort lacks the commands' targets");
    return;
  }
  const std::vector<command::Command> commands = MixedCommands(targets);
  const vux::game::CommandLoopStats before = vux::game::GetCommandLoopStats();
  for (auto _ : state) {
    for (const command::Command& c : commands) vux::game::SubmitCommand(c);
    vux::game::RunCommandTick(resort.game(), false);
  }
  const vux::game::CommandLoopStats after = vux::game::GetCommandLoopStats();
  const double ticks = static_cast<double>(state.iterations());
  state.counters["applied_per_tick"] = static_cast<double>(after.applied - before.applied) / ticks;
  state.counters["rejected_per_tick"] = static_cast<double>(after.rejected - before.rejected) / ticks;
  state.counters["guests"] = static_cast<double>(resort.world()->guests);
}
BENCHMARK(BM_CommandTick)->Unit(benchmark::kMillisecond);

}  // namespace
