// Self-exercising drivers of the world script's value writes and conditions,
// started by the harness's "call-drive": hostile operands (arguments that
// must not be read, NaN, infinities, tags that name no type, operators out of
// range) on the running World, which is put back afterwards.
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "scripting/script_text.h"
#include "scripting/script_types.h"
#include "scripting/world_script.h"
#include "world/events.h"
#include "world/weather.h"
#include "world/world_script.h"
#include "world_internal.h"

namespace vux::world {
namespace {

// The drivers' own counters: nothing counts on them; the work shows on
// "world.get-script-value", "world.set-script-value" and
// "world.script-eval-condition".
test::CallCounter g_get_drive("world.get-script-value.drive");
test::CallCounter g_set_drive("world.set-script-value.drive");
test::CallCounter g_condition_fixture("world.script-eval-condition-fixture");
test::CallCounter g_command_fixture("world.script-execute-command-fixture");

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// An argument that must never be read: no value id but those that take one
// may touch it.
int* Poison(std::uintptr_t value) { return reinterpret_cast<int*>(value); }

std::int32_t Bits(float f) {
  std::int32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Every field SetScriptValue writes, saved before the writes and written back
// field by field afterwards.
struct ScriptFields {
  std::int32_t flags = 0;
  std::array<std::int32_t, script::kScriptVariables> variables{};
  float result = 0.0f;
  bool result_set = false;
  std::array<std::int32_t, script::kObjectives> objectives{};
  float game_time = 0.0f, day_time = 0.0f, last_day_time = 0.0f, previous_day_time = 0.0f;
  float cash = 0.0f;
  std::int32_t weather_days = 0, event_days = 0;
  std::vector<bool> beers, events;
  std::vector<std::int32_t> default_beers;

  explicit ScriptFields(const World& w) {
    flags = w.script_flags;
    for (std::size_t i = 0; i < variables.size(); ++i) variables[i] = w.script_variables[i];
    result = w.script_result;
    result_set = w.script_result_set;
    for (std::size_t i = 0; i < objectives.size(); ++i) objectives[i] = w.objective_status[i];
    game_time = w.game_time;
    day_time = w.day_time;
    last_day_time = w.last_day_time;
    previous_day_time = w.previous_day_time;
    if (w.player != nullptr) cash = w.player->cash;
    if (w.weather != nullptr) weather_days = w.weather->day_offset;
    if (w.events != nullptr) event_days = w.events->day_offset;
    if (w.world_params != nullptr) {
      for (const tables::BeerDef& b : w.world_params->beers) beers.push_back(b.available);
      for (const tables::EventDef& e : w.world_params->events) events.push_back(e.available);
      for (const tables::BuildingDef& d : w.world_params->buildings) default_beers.push_back(d.default_beer);
    }
  }
  void Restore(World& w) const {
    w.script_flags = flags;
    for (std::size_t i = 0; i < variables.size(); ++i) w.script_variables[i] = variables[i];
    w.script_result = result;
    w.script_result_set = result_set;
    for (std::size_t i = 0; i < objectives.size(); ++i) w.objective_status[i] = objectives[i];
    w.game_time = game_time;
    w.day_time = day_time;
    w.last_day_time = last_day_time;
    w.previous_day_time = previous_day_time;
    if (w.player != nullptr) w.player->cash = cash;
    if (w.weather != nullptr) w.weather->day_offset = weather_days;
    if (w.events != nullptr) w.events->day_offset = event_days;
    if (w.world_params != nullptr) {
      tables::WorldParams& p = *w.world_params;
      for (std::size_t i = 0; i < p.beers.size() && i < beers.size(); ++i) p.beers[i].available = beers[i];
      for (std::size_t i = 0; i < p.events.size() && i < events.size(); ++i) p.events[i].available = events[i];
      for (std::size_t i = 0; i < p.buildings.size() && i < default_beers.size(); ++i)
        p.buildings[i].default_beer = default_beers[i];
    }
  }
};

// What GetScriptValue stores back into the World while it computes it.
struct Statistics {
  std::int32_t different = 0, bars = 0, left = 0, parties = 0, drunk = 0;
  float attractiveness = 0.0f, beauty = 0.0f, safety = 0.0f;

  explicit Statistics(const World& w)
      : different(w.different_buildings_constructed),
        bars(w.bars_constructed),
        left(w.buildings_left_to_build),
        parties(w.party_count),
        drunk(w.drunk_count),
        attractiveness(w.average_attractiveness),
        beauty(w.average_beauty),
        safety(w.average_safety) {}
  void Restore(World& w) const {
    w.different_buildings_constructed = different;
    w.bars_constructed = bars;
    w.buildings_left_to_build = left;
    w.party_count = parties;
    w.drunk_count = drunk;
    w.average_attractiveness = attractiveness;
    w.average_beauty = beauty;
    w.average_safety = safety;
  }
};

struct Written {
  int tag;
  std::int32_t payload;
};

void Write(World& w, int id, const void* argument, const Written& v) {
  detail::CountedSetScriptValue(w, id, argument, v.tag, v.payload);
}

// Bytes, ints, floats beyond the int range, NaN, -0, the smallest denormal,
// a text and a tag that names no type.
void DriveWrites(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr || w->world_script == nullptr || w->weather == nullptr || w->events == nullptr ||
      w->world_params == nullptr) {
    log::Write("autotest: FAILED call-drive world.set-script-value: no world");
    return;
  }
  const ScriptFields saved(*w);
  world_script::WorldScript& script = *w->world_script;
  const std::uint32_t state = script.current_state;
  const int startup = WorldScriptFindState(script, "STATE_WORLD_STARTUP");
  const Written values[] = {{0, 511},
                            {0, 0},
                            {2, -5},
                            {2, 7},
                            {2, 0},
                            {3, Bits(2.5f)},
                            {3, Bits(0.0f)},
                            {3, Bits(-0.0f)},
                            {3, Bits(kNaN)},
                            {3, 1},
                            {3, Bits(-3.7f)},
                            {3, Bits(1e10f)},
                            {3, Bits(9.0f)},
                            {3, Bits(20.5f)},
                            {1, static_cast<std::int32_t>(script::text::ScriptStringHandle("text"))},
                            {9, 5}};
  const tables::WorldParams& params = *w->world_params;
  for (int pass = 0; pass < count; ++pass) {
    for (const Written& v : values) {
      for (int n = 0; n <= 32; ++n) {
        Write(*w, 188, &n, v);
        if (n < 32) Write(*w, 194, &n, v);
        if (n <= 3) Write(*w, 198, &n, v);
      }
      for (int id : {197, 238, 219, 223, 234, 185, 195, 227, 54, 0}) Write(*w, id, nullptr, v);
      for (const tables::BeerDef& beer : params.beers) Write(*w, 210, beer.key.c_str(), v);
      for (const tables::EventDef& event : params.events) Write(*w, 213, event.key.c_str(), v);
    }
    // The time of day is honoured only in the startup state.
    if (startup >= 0) script.current_state = static_cast<std::uint32_t>(startup);
    for (float hour : {0.0f, 6.5f, 9.0f, 18.99f, 19.0f, 23.5f, 100.0f, -2.0f}) Write(*w, 234, nullptr, {3, Bits(hour)});
    for (int i = 0; i < 480; ++i) Write(*w, 234, nullptr, {3, Bits(static_cast<float>(i) * 0.0517f - 1.3f)});
    script.current_state = state;
    for (const tables::BuildingDef& def : params.buildings) {
      for (const tables::BeerDef& beer : params.beers) {
        const auto handle = static_cast<std::int32_t>(script::text::ScriptStringHandle(beer.key.c_str()));
        Write(*w, 211, def.key.c_str(), {1, handle});
      }
    }
  }
  script.current_state = state;
  saved.Restore(*w);
}

// One operand of a condition, its argument kept alive by the driver.
struct Operand {
  int id;
  int* argument;
};

void DriveConditions(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr || w->object_manager == nullptr || w->world_script == nullptr) {
    log::Write("autotest: FAILED call-drive world.script-eval-condition-fixture: no world");
    return;
  }
  const std::int32_t flags = w->script_flags;
  const Statistics statistics(*w);
  const std::array<std::int32_t, 4> variables = {w->script_variables[0], w->script_variables[1],
                                                 w->script_variables[2], w->script_variables[3]};
  w->script_flags = 5;
  w->script_variables[0] = 16777217;
  w->script_variables[1] = -1;
  w->script_variables[2] = 2147483647;
  w->script_variables[3] = 0;

  int indexes[4] = {0, 1, 2, 3};
  int floats[10];
  const float kFloats[10] = {0.0f, -0.0f, 1.0f, 1.5f, -3.25f, 16777216.0f, 100000.0f, 4294967296.0f, kNaN, kInfinity};
  for (int i = 0; i < 10; ++i) floats[i] = Bits(kFloats[i]);
  int seven = 7, zero = 0;
  std::vector<std::string> names = {"NO_SUCH_BUILDING"};
  for (std::size_t i = 0; w->world_params != nullptr && i < 3 && i < w->world_params->buildings.size(); ++i)
    names.push_back(w->world_params->buildings[i].key);
  std::vector<Operand> operands;
  for (int id : {185, 186, 197, 199, 200, 202, 203, 204, 205, 206, 208, 209, 216, 220, 222, 226, 234, 236, 237, 238,
                 4096})
    operands.push_back({id, Poison(0x12345678)});
  for (int id : {188, 194, 198})
    for (int& index : indexes) operands.push_back({id, &index});
  for (int& f : floats) operands.push_back({static_cast<int>(script::kOperandNumber), &f});
  for (std::string& name : names) operands.push_back({212, reinterpret_cast<int*>(name.data())});
  operands.push_back({static_cast<int>(script::kOperandRandDword), &seven});
  operands.push_back({static_cast<int>(script::kOperandRandom), &zero});
  std::string texts[] = {"Hello", "hello", "HELLO ", "", "Hellp", "hello world"};
  const auto text = static_cast<int>(script::kOperandText);
  const auto none = static_cast<int>(script::kOperandNone);

  for (int pass = 0; pass < count; ++pass) {
    for (const Operand& left : operands) {
      for (const Operand& right : operands)
        for (int op = -1; op <= 8; ++op) EvalCondition(*w, left.id, left.argument, right.id, right.argument, op);
      // A single value, a text and the value that matches anything.
      EvalCondition(*w, left.id, left.argument, none, nullptr, script::kEqual);
      EvalCondition(*w, left.id, left.argument, text, reinterpret_cast<int*>(texts[0].data()), script::kEqual);
      EvalCondition(*w, left.id, left.argument, static_cast<int>(script::kValueDefault), Poison(0x12345678),
                    script::kEqual);
    }
    for (std::string& t : texts)
      for (std::string& u : texts)
        for (int op = -1; op <= 8; ++op)
          EvalCondition(*w, text, reinterpret_cast<int*>(t.data()), text, reinterpret_cast<int*>(u.data()), op);
    for (std::string& t : texts)
      for (int& f : floats)
        for (int op = 0; op <= 7; ++op)
          EvalCondition(*w, text, reinterpret_cast<int*>(t.data()), static_cast<int>(script::kOperandNumber), &f, op);
  }
  w->script_flags = flags;
  for (std::size_t i = 0; i < variables.size(); ++i) w->script_variables[i] = variables[i];
  statistics.Restore(*w);
}

}  // namespace

bool RegisterWorldScriptDrivers() {
  test::SetCallDriver("world.set-script-value.drive", DriveWrites);
  test::SetCallDriver("world.script-eval-condition-fixture", DriveConditions);
  return true;
}

}  // namespace vux::world
