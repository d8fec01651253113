// The breakdown family: spawns a set of buildings of one kind, arms their
// failure counters, strikes or breaks them, switches breakdowns on or off and
// judges how their wear advanced, by counts against the failure chance and by
// the invariants of a broken building. The fixture list keeps object ids and
// looks each one up: a building demolished or replaced by a load is gone
// (a broken invariant for the report; skipped by every other command).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/world_state.h"
#include "base/log.h"
#include "content/world_params.h"
#include "family_support.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "world/world.h"

namespace vux::test {
namespace {

using Args = std::vector<std::string>;

struct Fixture {
  std::uint32_t id = 0;
  std::string name;  // a load may give the id to another building
  std::int32_t armed_state = 0;
};

std::vector<Fixture> g_fixtures;

// The fixture's building while it is alive in the running world.
object::Building* Live(const Fixture& fixture) {
  object::Manager* manager = game::GetObjectManager();
  if (manager == nullptr) return nullptr;
  object::Base* base = object::object_manager::ObjectById(manager, fixture.id);
  if (base == nullptr || base->type != object::kBuilding) return nullptr;
  auto* building = static_cast<object::Building*>(base);
  return fixture.name == building->name ? building : nullptr;
}

int HourStamp(const world::World& world) {
  const double hours = static_cast<double>(world.game_day) * 24.0 + std::floor(double{world.day_time});
  // Held where the arming's "100 hours ago" stays an int.
  return static_cast<int>(std::clamp(hours, double{std::numeric_limits<int>::min() + 100},
                                     double{std::numeric_limits<int>::max()}));
}

double FailureChance(const object::Building& b) {
  if (b.def == nullptr) return 0.0;
  const double percent = static_cast<double>(b.def->failure_percent) +
                         static_cast<double>(b.def->failure_age) * static_cast<double>(b.age);
  return std::min(90.0, percent) / 100.0;
}

// The chance of the last fixture building still alive; 0 with none.
double LastChance() {
  for (auto it = g_fixtures.rbegin(); it != g_fixtures.rend(); ++it) {
    if (const object::Building* b = Live(*it)) return FailureChance(*b);
  }
  return 0.0;
}

// A whole-number argument at `index`, `fallback` when absent; false when
// present and no number.
bool Optional(const Args& args, std::size_t index, int fallback, int& out) {
  out = fallback;
  return index >= args.size() || WholeNumber(args[index], out);
}

void WrongArguments(const std::string& name) { log::Write("autotest: FAILED %s: wrong arguments", name.c_str()); }

// Tile coordinate base + step, or -1 (off every map) past the int range.
int Offset(int base, int step) {
  const long long sum = static_cast<long long>(base) + step;
  return sum > std::numeric_limits<int>::max() ? -1 : static_cast<int>(sum);
}

void Create(world::World& world, const Args& args) {
  int x = 0, y = 0, count = 0, age = 0;
  if (!WholeNumber(args[1], x) || !WholeNumber(args[2], y) || !WholeNumber(args[3], count) ||
      !WholeNumber(args[4], age)) {
    WrongArguments("fail-create");
    return;
  }
  for (int i = 0; i < count; ++i) {
    object::Building* b = SpawnBuilding(args[0], Offset(x, i % 10), Offset(y, i / 10), age);
    if (b == nullptr) return;  // the spawn logged its own failure
    object::CompleteBuildingStartup(*b);
    g_fixtures.push_back({b->id, b->name, 0});
  }
  log::Write("autotest: fail-create %s x%d age=%s chance=%.2f allowed=%d hours=%d", args[0].c_str(), count,
             args[4].c_str(), LastChance(), world.breakdowns_allowed != 0 ? 1 : 0, HourStamp(world));
}

struct StateCounts {
  int states[4] = {};
  int closed = 0;
  int bad = 0;
};

void CountState(const object::Building& b, StateCounts& counts) {
  if (b.repair_state < 0 || b.repair_state > 3) return;
  ++counts.states[b.repair_state];
  if (b.repair_state != 3) return;
  if (b.was_broken && b.open_status == 1) ++counts.closed;
  if (!b.called_for_repair || b.faults < 1) ++counts.bad;
}

void State(const Args& args) {
  StateCounts counts;
  for (const Fixture& fixture : g_fixtures) {
    if (const object::Building* b = Live(fixture)) CountState(*b, counts);
  }
  log::Write("autotest: fail-state %s n=%zu s0=%d s1=%d s2=%d s3=%d closed=%d bad=%d",
             args.empty() ? "" : args[0].c_str(), g_fixtures.size(), counts.states[0], counts.states[1],
             counts.states[2], counts.states[3], counts.closed, counts.bad);
}

bool InvariantHolds(const object::Building& b, std::int32_t armed) {
  if (b.repair_state != 3) return b.repair_state == armed || b.repair_state == armed + 1;
  return b.was_broken && b.open_status == 1 && b.called_for_repair && b.faults >= 1;
}

void Report(const world::World& world, const Args& args) {
  const int now = HourStamp(world);
  StateCounts counts;
  int eligible = 0, advanced = 0, inspection = 0, stamped = 0, bad = 0;
  for (const Fixture& fixture : g_fixtures) {
    const object::Building* b = Live(fixture);
    if (b == nullptr) {
      ++bad;
      continue;
    }
    CountState(*b, counts);
    eligible += fixture.armed_state < 3 ? 1 : 0;
    advanced += b->repair_state == fixture.armed_state + 1 ? 1 : 0;
    inspection += b->called_for_inspection ? 1 : 0;
    stamped += b->last_fail_time >= now - 1 ? 1 : 0;
    bad += InvariantHolds(*b, fixture.armed_state) ? 0 : 1;
  }
  const double p = LastChance();
  const double expected = p * eligible;
  const double sigma = std::sqrt(expected * (1.0 - p));
  const bool allowed = world.breakdowns_allowed != 0;
  const std::string label = args.empty() ? "" : args[0];
  bool pass = false;
  if (bad > 0) {
    pass = false;
  } else if (label == "inspection") {
    pass = static_cast<std::size_t>(inspection) == g_fixtures.size();
  } else if (allowed) {
    pass = std::fabs(advanced - expected) <= 4.0 * sigma + 1.0;
  } else {
    pass = advanced == 0;
  }
  log::Write(
      "autotest: %s fail-report %s n=%zu eligible=%d allowed=%d states=[%d %d %d %d] advanced=%d "
      "expected=%.1f+-%.1f stamped=%d inspection=%d badInvariant=%d",
      pass ? "PASS" : "FAILED", label.c_str(), g_fixtures.size(), eligible, allowed ? 1 : 0, counts.states[0],
      counts.states[1], counts.states[2], counts.states[3], advanced, expected, sigma, stamped, inspection, bad);
}

// A breakdown as the harness asks for one: the building's own SetBroken
// (repair state 3, the fault, the repair job) leaves the building open and
// its was-broken flag clear, as a building read from a save is broken; a
// building that breaks down in play is also closed and marked was-broken,
// which the report's invariant checks and the repair's end reopens.
void SetBroken(object::Building& b) {
  object::BuildingSetBroken(&b);
  b.was_broken = true;
  b.open_status = 1;
}

bool IsOwnName(const std::string& name) {
  for (const char* own : {"fail-create", "fail-allowed", "fail-arm", "fail-arm-all", "fail-hold", "fail-lightning",
                          "fail-lightning-all", "fail-setbroken", "fail-state", "fail-report"}) {
    if (name == own) return true;
  }
  return false;
}

// Runs a command whose name and argument count are this family's.
void Run(world::World& world, const std::string& name, const Args& args) {
  if (name == "fail-create") return Create(world, args);
  if (name == "fail-state") return State(args);
  if (name == "fail-report") return Report(world, args);
  if (name == "fail-allowed") {
    int value = 0;
    if (!WholeNumber(args[0], value)) return WrongArguments(name);
    world::SetBreakdownsAllowed(world, value != 0);
    log::Write("autotest: fail-allowed %s", args[0].c_str());
    return;
  }
  if (name == "fail-hold") {
    for (Fixture& fixture : g_fixtures) {
      if (object::Building* b = Live(fixture)) {
        object::ResetBuildingWear(*b);
        fixture.armed_state = 0;
      }
    }
    return;
  }
  if (name == "fail-setbroken") {
    std::size_t broken = 0;
    if (!args.empty() && args[0] == "all") {
      for (object::Building* b : families::LiveBuildings()) {
        SetBroken(*b);
        ++broken;
      }
    } else {
      for (const Fixture& fixture : g_fixtures) {
        object::Building* b = Live(fixture);
        if (b == nullptr) continue;
        SetBroken(*b);
        ++broken;
      }
    }
    log::Write("autotest: fail-setbroken on %zu buildings", broken);
    return;
  }
  const bool lightning = name == "fail-lightning" || name == "fail-lightning-all";
  int value = 0;
  if (!Optional(args, 0, lightning ? 1 : 0, value)) return WrongArguments(name);
  const int now = HourStamp(world);
  if (name == "fail-arm") {
    for (Fixture& fixture : g_fixtures) {
      if (object::Building* b = Live(fixture)) {
        fixture.armed_state = b->repair_state;
        object::ArmBuildingFailure(*b, now, value);
      }
    }
    log::Write("autotest: fail-arm hours=%d interval=%d", now, value);
  } else if (name == "fail-arm-all") {
    const std::vector<object::Building*> all = families::LiveBuildings();
    for (object::Building* b : all) object::ArmBuildingFailure(*b, now, value);
    log::Write("autotest: fail-arm-all hours=%d interval=%d buildings=%d", now, value, static_cast<int>(all.size()));
  } else if (name == "fail-lightning") {
    for (int round = 0; round < value; ++round) {
      for (const Fixture& fixture : g_fixtures) {
        if (object::Building* b = Live(fixture)) object::BuildingApplyLightningDamage(b);
      }
    }
    log::Write("autotest: fail-lightning x%d on %zu buildings", value, g_fixtures.size());
  } else {
    int strikes = 0;
    for (int round = 0; round < value; ++round) {
      for (object::Building* b : families::LiveBuildings()) {
        object::BuildingApplyLightningDamage(b);
        ++strikes;
      }
    }
    log::Write("autotest: fail-lightning-all x%d: %d strikes", value, strikes);
  }
}

bool ArgumentsFit(const std::string& name, std::size_t count) {
  if (name == "fail-create") return count == 5;
  if (name == "fail-allowed") return count == 1;
  return true;
}

}  // namespace

bool ExecuteBreakdownCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name.rfind("fail-", 0) != 0) return false;
  world::World* world = game::GetWorld();
  if (world == nullptr) {
    log::Write("autotest: FAILED %s requires a world", name.c_str());
    return true;
  }
  if (!IsOwnName(name) || !ArgumentsFit(name, args.size())) return false;
  Run(*world, name, args);
  return true;
}

bool ReadBreakdownProbe(const std::string& name, double& value) {
  const world::World* world = game::GetWorld();
  if (world == nullptr || (name != "fail-stamped" && name != "fail-inspected")) return false;
  const int now = HourStamp(*world);
  int count = 0;
  for (const Fixture& fixture : g_fixtures) {
    const object::Building* b = Live(fixture);
    if (b == nullptr) continue;
    count += name == "fail-stamped" ? (b->last_fail_time >= now - 1 ? 1 : 0) : (b->called_for_inspection ? 1 : 0);
  }
  value = count;
  return true;
}

void ResetBreakdowns() { g_fixtures.clear(); }

}  // namespace vux::test
