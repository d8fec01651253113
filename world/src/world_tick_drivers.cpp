// Self-exercising drivers of the World's engine functions, missing-staff
// check and daily statistics roll, started by the harness's "call-drive".
// Each saves what it changes and puts it back afterwards.
#include <array>
#include <cstdint>
#include <limits>

#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "render/map_view.h"
#include "world/world.h"

namespace vux::world {
namespace {

// The drivers' own counters: nothing counts on them, so "call-drive" reports
// the work on the exercised functions' counters only.
test::CallCounter g_script_function_drive("world.call-script-function.drive");
test::CallCounter g_missing_staff_drive("world.check-missing-staff-feedback.drive");

// Pause, resume, lock and unlock the map, breakdowns off and on, no litter;
// never the scenario's completion (6) nor the fatal 7.
constexpr int kEngineFunctions[] = {0, 1, 2, 3, 4, 5, 8};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

World* RunningWorld(const char* driver, bool needs_objects) {
  World* w = game::GetContext().world;
  if (w == nullptr || (needs_objects && w->object_manager == nullptr) || (!needs_objects && w->map_view == nullptr)) {
    log::Write("autotest: FAILED call-drive %s: no world", driver);
    return nullptr;
  }
  return w;
}

void DriveScriptFunctions(int count) {
  World* w = RunningWorld("world.call-script-function", false);
  if (w == nullptr) return;
  const std::uint8_t paused = w->paused, forced = w->forced_paused;
  const std::uint8_t breakdowns = w->breakdowns_allowed, litter = w->litter_allowed;
  const std::uint8_t locked = w->map_view->camera_locked;
  for (int pass = 0; pass < count; ++pass) {
    for (int a : kEngineFunctions) {
      for (int b : kEngineFunctions) {
        CallScriptFunction(*w, a);
        CallScriptFunction(*w, b);
      }
    }
  }
  w->paused = paused;
  w->forced_paused = forced;
  w->breakdowns_allowed = breakdowns;
  w->litter_allowed = litter;
  w->map_view->camera_locked = locked;
}

// Game times and feedback times on both sides of the check, and the values
// that compare false with everything.
void DriveMissingStaff(int count) {
  World* w = RunningWorld("world.check-missing-staff-feedback", true);
  if (w == nullptr) return;
  const float t = w->game_time, next = w->next_staff_feedback_time;
  const float game_times[] = {t, 0.0f, 1e9f, kNaN, kInfinity, -5.0f};
  const float feedback_times[] = {t - 1.0f, t, t + 1.0f, -kInfinity, kNaN, 0.0f, 1e9f};
  for (int pass = 0; pass < count; ++pass) {
    for (float g : game_times) {
      for (float s : feedback_times) {
        w->game_time = g;
        w->next_staff_feedback_time = s;
        CheckMissingStaffFeedback(*w);
      }
    }
  }
  w->game_time = t;
  w->next_staff_feedback_time = next;
}

// What the roll and the driver change: the day, its fifteen money fields and
// the three histories. Pointers the World owns are never copied.
struct DayFields {
  std::int32_t game_day = 0;
  std::array<float, 15> money{};
  std::array<float, kHistoryDays> profit{}, income{}, cost{};
};

std::array<float*, 15> MoneyFields(World& w) {
  return {&w.income_today,     &w.demolition_income_today,  &w.fine_income_today,  &w.accommodation_income_today,
          &w.attraction_income_today, &w.retail_income_today, &w.total_fines,     &w.costs_today,
          &w.construction_cost_today, &w.scenery_cost_today,  &w.wages_cost_today, &w.stock_cost_today,
          &w.average_profit,   &w.average_cost,             &w.average_income};
}

DayFields SaveDay(World& w) {
  DayFields d;
  d.game_day = w.game_day;
  const std::array<float*, 15> fields = MoneyFields(w);
  for (std::size_t i = 0; i < fields.size(); ++i) d.money[i] = *fields[i];
  d.profit = w.profit_history;
  d.income = w.income_history;
  d.cost = w.cost_history;
  return d;
}

void RestoreDay(World& w, const DayFields& d) {
  w.game_day = d.game_day;
  const std::array<float*, 15> fields = MoneyFields(w);
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = d.money[i];
  w.profit_history = d.profit;
  w.income_history = d.income;
  w.cost_history = d.cost;
}

struct Lcg {
  std::uint32_t state;
  std::uint32_t Step() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

float Signed(std::uint32_t draw) { return static_cast<float>(static_cast<int>(draw % 20001u) - 10000); }

// Days around the history length and the int range, with histories of
// signed money, large values, zeros, NaNs and small fractions.
void DriveDailyRoll(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr) {
    log::Write("autotest: FAILED call-drive world.roll-daily-stats: no world");
    return;
  }
  constexpr std::int32_t kDays[] = {0, 1, 2, 3, 7, 100, 127, 128, 129, 200, 2147483647, -2147483647 - 1, -1};
  const DayFields saved = SaveDay(*w);
  Lcg lcg{38177486u};
  for (int pass = 0; pass < count; ++pass) {
    const std::uint32_t modes = pass % 4 == 3 ? 5u : 2u;
    for (std::int32_t day : kDays) {
      w->game_day = day;
      const std::uint32_t mode = lcg.Step() % modes;
      for (auto* history : {&w->profit_history, &w->income_history, &w->cost_history}) {
        for (float& entry : *history) {
          switch (mode) {
            case 0: entry = Signed(lcg.Step()); break;
            case 1: entry = static_cast<float>(lcg.Step()) / 7.0f; break;
            case 2: entry = 0.0f; break;
            case 3: entry = kNaN; break;
            default: entry = static_cast<float>(lcg.Step() % 256u) * 0.001f; break;
          }
        }
      }
      for (float* field : MoneyFields(*w)) {
        if (mode == 3) {
          *field = kNaN;
          continue;
        }
        lcg.Step();
        const std::uint32_t first = lcg.state;
        const std::uint32_t draw = lcg.Step();
        *field = (first & 0x100u) != 0 ? static_cast<float>(draw) / 7.0f : Signed(draw);
      }
      RollDailyStats(*w);
    }
  }
  RestoreDay(*w, saved);
}

}  // namespace

bool RegisterWorldControlDrivers() {
  test::SetCallDriver("world.call-script-function.drive", DriveScriptFunctions);
  test::SetCallDriver("world.check-missing-staff-feedback.drive", DriveMissingStaff);
  return true;
}

bool RegisterWorldUpdateDriver() {
  test::SetCallDriver("world.roll-daily-stats", DriveDailyRoll);
  return true;
}

}  // namespace vux::world
