// Self-exercising drivers of the world script's value reads and writes,
// conditions and commands, started by the harness's "call-drive": hostile
// operands (arguments that must not be read, NaN, infinities, tags that name
// no type, operators out of range, absent receivers, unknown states) on the
// running World, which is put back afterwards.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "scripting/script_runtime.h"
#include "scripting/script_text.h"
#include "scripting/script_types.h"
#include "scripting/world_script.h"
#include "world/events.h"
#include "world/messages.h"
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

// Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3F800000, and NaN and
// negative zero survive in an integer payload.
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
  // These lists run parallel to the catalog tables: entry i belongs to row i, so the tables must
  // keep their order between saving and restoring.
  std::vector<bool> beers, events;
  std::vector<std::int32_t> default_beers;

  // Parts of the World that are absent are skipped and keep their zero or empty defaults. The
  // script's current state is not among the fields, so the drivers that change it put it back
  // themselves.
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
      // Each loop stops at the shorter of the table and its saved list, so a catalog that was
      // absent when saving, or has changed size, is never indexed past either end.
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

// The value-read driver's generator: a 32-bit linear congruential one,
// seeded once per call, whose draws are 16-bit fractions.
struct Lcg32 {
  std::uint32_t state;
  std::uint32_t Step() {
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. The fixed seed
    // makes a run with the same world and pass count draw the same sequence.
    state = state * 1664525u + 1013904223u;
    return state;
  }
  // The lowest 8 bits are dropped because the low bits of such a generator repeat after short
  // periods. The next 16 bits give 0 to 65535, so both 0.0 and 1.0 can come out.
  float Fraction() { return static_cast<float>((Step() >> 8) % 65536u) / 65535.0f; }
};

// The guest and building fields the value reads depend on, saved before the
// scrambles and put back afterwards.
struct ObjectFields {
  struct Guest {
    std::int32_t id;
    GuestScriptFields fields;
  };
  struct Building {
    std::int32_t id;
    std::int32_t repair_state;
    bool user_built;
  };
  std::vector<Guest> guests;
  std::vector<Building> buildings;

  // Needs an object manager, which DriveReads checks before it builds this.
  explicit ObjectFields(const World& w) {
    object::Manager& m = *w.object_manager;
    const ObjectLinks& links = GetObjectLinks();
    for (std::int32_t id : detail::ListIds(w, kGuestList)) {
      Guest g{id, {}};
      // A guest whose fields cannot be read is left out, so it is neither scrambled nor written
      // back with made-up values.
      if (links.guest_script_fields != nullptr && links.guest_script_fields(m, id, g.fields)) guests.push_back(g);
    }
    for (std::int32_t id : detail::ListIds(w, kBuildingList))
      buildings.push_back({id, links.building_repair_state ? links.building_repair_state(m, id) : 0,
                           links.building_user_built != nullptr && links.building_user_built(m, id)});
  }
  void Restore(const World& w) const {
    object::Manager& m = *w.object_manager;
    const ObjectLinks& links = GetObjectLinks();
    if (links.set_guest_script_fields != nullptr)
      for (const Guest& g : guests) links.set_guest_script_fields(m, g.id, g.fields);
    if (links.set_building_script_fields != nullptr)
      for (const Building& b : buildings) links.set_building_script_fields(m, b.id, b.repair_state, b.user_built);
  }
};

// Guests with random moods, opinions and now and then a party or dance
// state; buildings built by the user or not and the first one broken every
// fourth pass.
void Scramble(const World& w, const ObjectFields& saved, Lcg32& random, int pass) {
  object::Manager& m = *w.object_manager;
  const ObjectLinks& links = GetObjectLinks();
  for (const ObjectFields::Guest& g : saved.guests) {
    // Starts from the saved fields, not the current ones, so passes do not build on each other and
    // fields not scrambled here keep their real values.
    GuestScriptFields f = g.fields;
    f.happiness = random.Fraction();
    // On passes 1, 4, 7 and so on the range 0 to 1 is stretched to about -0.1 to 1.1, so that some
    // guests fall outside the normal limits.
    if (pass % 3 == 1) f.happiness = f.happiness * 1.2f - 0.1f;
    f.drunkenness = random.Fraction();
    for (float& opinion : f.opinions) opinion = random.Fraction();
    const std::uint32_t pick = (random.Step() >> 8) % 4u;
    // Of the four possible picks, 0 gives state 30, 1 gives state 63, and 2 and 3 keep the guest's
    // saved state.
    f.state = pick == 0 ? 30u : pick == 1 ? 63u : g.fields.state;
    if (links.set_guest_script_fields != nullptr) links.set_guest_script_fields(m, g.id, f);
  }
  for (std::size_t k = 0; k < saved.buildings.size(); ++k) {
    const ObjectFields::Building& b = saved.buildings[k];
    // On even passes every building counts as user built and no number is drawn; on odd passes a
    // random bit decides. The short circuit thus affects the sequence of later draws.
    const bool user_built = pass % 2 == 0 || ((random.Step() >> 8) & 1u) != 0;
    // Only the first building is broken, on passes divisible by 4; the others, and the first one
    // on other passes, get their saved repair state back. Pass 0 is not scrambled, so this first
    // happens on pass 4.
    const std::int32_t repair = k == 0 && pass % 4 == 0 ? 3 : b.repair_state;
    if (links.set_building_script_fields != nullptr) links.set_building_script_fields(m, b.id, repair, user_built);
  }
}

// Goes through the counting wrapper so that the reads show on the real counter. The value itself
// is thrown away: the driver exercises the read and does not check its result.
void Read(World& w, int id, const void* argument) {
  detail::CountedGetScriptValue(w, id, static_cast<const int*>(argument));
}

// Every value id the World answers and the ids around them, over scrambled
// guests and buildings; the ids that take no argument get one that must not
// be read.
void DriveReads(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr || w->object_manager == nullptr) {
    log::Write("autotest: FAILED call-drive world.get-script-value: no world");
    return;
  }
  // Both snapshots are taken before the first read, because the reads themselves store statistics
  // in the World.
  const ObjectFields saved(*w);
  const Statistics statistics(*w);
  std::vector<std::string> names = {"NO_SUCH_BUILDING", ""};
  if (w->world_params != nullptr)
    for (const tables::BuildingDef& d : w->world_params->buildings) names.push_back(d.key);
  for (const char* name : {"BEACHBAR", "POOLBAR", "BAR1", "BAR2", "COCKTAIL"}) names.emplace_back(name);
  std::string quoted = "a quoted text";
  Lcg32 random{0x01234567u};
  for (int pass = 0; pass < count; ++pass) {
    // Pass 0 reads the World as it stands; scrambling starts with pass 1.
    if (pass > 0) Scramble(*w, saved, random, pass);
    for (int id : {185, 186, 187, 189, 190, 191, 192, 193, 197, 199, 200, 201, 202, 203, 204, 205, 206,
                   207, 208, 209, 214, 215, 216, 217, 218, 220, 221, 222, 226, 234, 236, 237, 238})
      Read(*w, id, Poison(0x12345678));
    // The invalid address changes with the pass: 0xCAFE0000 on pass 0, 0xCAFE0001 on pass 1.
    for (int id : {0, 53, 55, 184, 195, 196, 210, 211, 213, 219, 223, 227, 228, 233, 235, 239, 4096, -1})
      Read(*w, id, Poison(0xCAFE0000u + static_cast<std::uint32_t>(pass)));
    // The indexed values: in range, then past their tables (flag bits wrap,
    // variables and objectives past the end read 0).
    for (int id : {188, 194, 198})
      for (int n = 0; n < 4; ++n) Read(*w, id, &n);
    for (int n = 4; n <= 33; ++n) {
      Read(*w, 188, &n);
      if (n <= 31) Read(*w, 194, &n);
    }
    // Besides indexes past the table, this tries -1 and the smallest int, which a check of the
    // upper bound alone would let through.
    for (int n : {4, 32, -1, std::numeric_limits<int>::min()}) Read(*w, 198, &n);
    Read(*w, 54, quoted.data());
    // Building names are tried with an unknown name, an empty one, each catalog key and a few
    // fixed names, which may or may not be in the catalog.
    for (const std::string& name : names) Read(*w, 212, name.c_str());
  }
  // The rating's happiness thresholds, from both sides.
  if (count > 0) {
    // Skipped for a count of zero, so such a call reads nothing.
    object::Manager& m = *w->object_manager;
    const ObjectLinks& links = GetObjectLinks();
    for (float h : {-0.5f, 0.0f, 0.5f, 0.9499f, 0.9599f, 0.96f, 0.9601f, 0.9699f, 0.97f, 1.0f, 1.5f, 100.0f}) {
      for (const ObjectFields::Guest& g : saved.guests) {
        GuestScriptFields f = g.fields;
        // The guest's present fields replace the saved copy when they can be read, so apart from
        // happiness each guest stays as the last pass left it. All guests get the same happiness
        // before the single read below.
        if (links.guest_script_fields != nullptr) links.guest_script_fields(m, g.id, f);
        f.happiness = h;
        if (links.set_guest_script_fields != nullptr) links.set_guest_script_fields(m, g.id, f);
      }
      Read(*w, 236, Poison(0x12345678));
    }
  }
  // Guests and buildings are put back only after the threshold reads, which change the guests once
  // more.
  saved.Restore(*w);
  statistics.Restore(*w);
}

struct Written {
  // The type tag of the value. The payload holds its raw 32 bits, so a float is passed as its bit
  // pattern and a text as its handle.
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
  // Is -1 if the script has no state of that name; the time writes below then run in whatever
  // state is current.
  const int startup = WorldScriptFindState(script, "STATE_WORLD_STARTUP");
  // 511 does not fit into a byte, and a float payload of 1 is the smallest denormal, about
  // 1.4e-45. The tag 9 comes last, as the one that names no type.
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
      // Value 188 is written with indexes 0 to 32, one past the bits of a 32-bit word, while 194
      // stops at 31 and 198 at 3.
      for (int n = 0; n <= 32; ++n) {
        Write(*w, 188, &n, v);
        if (n < 32) Write(*w, 194, &n, v);
        if (n <= 3) Write(*w, 198, &n, v);
      }
      // These writes get a null argument, so none of these ids may follow it.
      for (int id : {197, 238, 219, 223, 234, 185, 195, 227, 54, 0}) Write(*w, id, nullptr, v);
      for (const tables::BeerDef& beer : params.beers) Write(*w, 210, beer.key.c_str(), v);
      for (const tables::EventDef& event : params.events) Write(*w, 213, event.key.c_str(), v);
    }
    // The time of day is honoured only in the startup state.
    if (startup >= 0) script.current_state = static_cast<std::uint32_t>(startup);
    for (float hour : {0.0f, 6.5f, 9.0f, 18.99f, 19.0f, 23.5f, 100.0f, -2.0f}) Write(*w, 234, nullptr, {3, Bits(hour)});
    // A fine sweep of 480 steps from -1.3 to about 23.46, so the hours cross their boundaries at
    // uneven fractions as well as at the round values above.
    for (int i = 0; i < 480; ++i) Write(*w, 234, nullptr, {3, Bits(static_cast<float>(i) * 0.0517f - 1.3f)});
    // The running state comes back before the building writes, which do not need the startup
    // state.
    script.current_state = state;
    for (const tables::BuildingDef& def : params.buildings) {
      for (const tables::BeerDef& beer : params.beers) {
        const auto handle = static_cast<std::int32_t>(script::text::ScriptStringHandle(beer.key.c_str()));
        // Each building is given each beer in turn, with the key as a text handle. The original
        // default beers return through the saved fields.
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
  // Just the flags, four variables and the statistics are saved, as these are what the driver sets
  // itself or what evaluating values may store.
  const std::int32_t flags = w->script_flags;
  const Statistics statistics(*w);
  const std::array<std::int32_t, 4> variables = {w->script_variables[0], w->script_variables[1],
                                                 w->script_variables[2], w->script_variables[3]};
  // 5 sets bits 0 and 2, so indexes 0 to 3 meet set and clear flags alternately.
  w->script_flags = 5;
  // 16777217 is 2^24 + 1, the first positive integer a float cannot hold. Converted to float it
  // becomes 16777216, which is also among the number operands, so a comparison shows whether it
  // was made as int or as float.
  w->script_variables[0] = 16777217;
  w->script_variables[1] = -1;
  w->script_variables[2] = 2147483647;
  w->script_variables[3] = 0;

  // The operands keep pointers into these arrays and strings, so they must outlive the loops and
  // must not move.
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
  // The pointers are taken only once the list of names is complete; adding a name later could move
  // the strings and leave the operands dangling.
  for (std::string& name : names) operands.push_back({212, reinterpret_cast<int*>(name.data())});
  operands.push_back({static_cast<int>(script::kOperandRandDword), &seven});
  operands.push_back({static_cast<int>(script::kOperandRandom), &zero});
  std::string texts[] = {"Hello", "hello", "HELLO ", "", "Hellp", "hello world"};
  const auto text = static_cast<int>(script::kOperandText);
  const auto none = static_cast<int>(script::kOperandNone);

  for (int pass = 0; pass < count; ++pass) {
    for (const Operand& left : operands) {
      // Each operand meets each operand, itself included, under ten operators. With three building
      // names there are 49 operands, so this makes 49 * 49 * 10 = 24010 evaluations a pass.
      for (const Operand& right : operands)
        for (int op = -1; op <= 8; ++op) EvalCondition(*w, left.id, left.argument, right.id, right.argument, op);
      // A single value, a text and the value that matches anything.
      EvalCondition(*w, left.id, left.argument, none, nullptr, script::kEqual);
      EvalCondition(*w, left.id, left.argument, text, reinterpret_cast<int*>(texts[0].data()), script::kEqual);
      EvalCondition(*w, left.id, left.argument, static_cast<int>(script::kValueDefault), Poison(0x12345678),
                    script::kEqual);
    }
    // The texts differ by case, by a trailing space, by the last letter or by length, and one is
    // empty, so equality and ordering both meet near misses. This gives 6 * 6 * 10 = 360
    // evaluations.
    for (std::string& t : texts)
      for (std::string& u : texts)
        for (int op = -1; op <= 8; ++op)
          EvalCondition(*w, text, reinterpret_cast<int*>(t.data()), text, reinterpret_cast<int*>(u.data()), op);
    // A text against a number: the two sides have different types, and the numbers include NaN and
    // infinity.
    for (std::string& t : texts)
      for (int& f : floats)
        for (int op = 0; op <= 7; ++op)
          EvalCondition(*w, text, reinterpret_cast<int*>(t.data()), static_cast<int>(script::kOperandNumber), &f, op);
  }
  w->script_flags = flags;
  for (std::size_t i = 0; i < variables.size(); ++i) w->script_variables[i] = variables[i];
  statistics.Restore(*w);
}

// ---- commands ----

// Commands built on the stack: each holds its record and its links.
struct Command {
  // The record is made to point at one of the other members of the same object, so a Command must
  // not be copied or moved once it is filled.
  script::ScriptCommand command{};
  script::ValueCommand value{};
  script::IfCommand condition{};
  script::FunctionCommand function{};
  script::MessageCommand message{};
  script::StateNameCommand state{};
};

script::ScriptOperand Op(int id, void* argument) {
  return {static_cast<std::uint32_t>(id), argument};
}

script::ScriptCommand& ValueOp(Command& c, std::uint32_t kind, const script::ScriptOperand& target,
                               const script::ScriptOperand& source) {
  // The operands are copied, but their payloads still point to the caller's data, which must live
  // until the command has run.
  c.value = {target, source};
  // The next link is reset to null, so a command must be filled before its list is linked, or the
  // chain breaks at this point.
  c.command = {nullptr, kind, &c.value};
  return c.command;
}

// A list of commands linked in order.
struct CommandList {
  // Sized once by the constructor. Growing it after Link would move the commands and break both
  // the links and each command's pointer to its own data.
  std::vector<Command> items;
  explicit CommandList(std::size_t n) : items(n) {}
  script::ScriptCommand* Link() {
    // The last command keeps the null link it was filled with, which ends the list. An empty list
    // links to null, which runs nothing.
    for (std::size_t i = 0; i + 1 < items.size(); ++i) items[i].command.next = &items[i + 1].command;
    return items.empty() ? nullptr : &items.front().command;
  }
};

// Holds the values the operands point to. The lists of operands keep addresses of its own members,
// so a fixture must stay where it was built.
struct CommandFixture {
  World& w;
  world_script::WorldScript& script;
  std::uint32_t state;
  int startup;
  int indexes[4] = {0, 1, 2, 3};
  int seven = 7, zero = 0;
  int floats[12] = {};
  std::string text = "text";
  std::string texts[6] = {"Hello", "hello", "HELLO ", "", "Hellp", "hello world"};
  std::vector<script::ScriptOperand> targets, sources;

  CommandFixture(World& world, world_script::WorldScript& s)
      : w(world), script(s), state(s.current_state), startup(WorldScriptFindState(s, "STATE_WORLD_STARTUP")) {
    const float kFloats[12] = {0.0f, -0.0f, 1.0f, -1.5f, 3.25f, 0.1f, 1e10f, 16777216.0f, 4294967296.0f, -7.0f,
                               kNaN, kInfinity};
    for (int i = 0; i < 12; ++i) floats[i] = Bits(kFloats[i]);
    // Conditions picks operands by position, so the order here matters. Targets 0 to 11 are 194,
    // 188 and 198 in turn for each index, 12 to 15 the four ids below, and 16 and 17 the random
    // ones.
    for (int& i : indexes) {
      targets.push_back(Op(194, &i));
      targets.push_back(Op(188, &i));
      targets.push_back(Op(198, &i));
    }
    for (int id : {238, 197, 219, 4096}) targets.push_back(Op(id, Poison(0x12345678)));
    targets.push_back(Op(static_cast<int>(script::kOperandRandDword), &seven));
    targets.push_back(Op(static_cast<int>(script::kOperandRandom), &zero));
    for (int& i : indexes) sources.push_back(Op(194, &i));
    sources.push_back(Op(188, &indexes[0]));
    sources.push_back(Op(188, &indexes[2]));
    for (int id : {238, 197, 234, 185, 199, 204, 237, 4096}) sources.push_back(Op(id, Poison(0x12345678)));
    // The twelve numbers become sources 14 to 25, after six indexed values and eight plain ids.
    // The text is therefore source 26, and the random ones are 27 and 28.
    for (int& f : floats) sources.push_back(Op(static_cast<int>(script::kOperandNumber), &f));
    sources.push_back(Op(static_cast<int>(script::kOperandText), text.data()));
    sources.push_back(Op(static_cast<int>(script::kOperandRandDword), &seven));
    sources.push_back(Op(static_cast<int>(script::kOperandRandom), &zero));
  }

  // Puts known values into everything the commands work on, so results do not depend on the
  // running game or on the group of commands before. The player must exist.
  void Reset() {
    w.script_variables[0] = 7;
    w.script_variables[1] = -1;
    w.script_variables[2] = 16777217;
    w.script_variables[3] = 100;
    w.script_flags = 5;
    w.player->cash = 1234.5f;
    w.script_result = 2.5f;
  }
  void Execute(script::ScriptCommand& c) { ExecuteWorldScriptCommand(w, c); }

  // No integer division by zero is asked; a float one is.
  bool IntegerDivisionByZero(const script::ScriptOperand& t, const script::ScriptOperand& s) {
    if (GetScriptValue(w, static_cast<int>(t.kind), static_cast<const int*>(t.payload)).type != script::kInteger)
      return false;
    const script::ScriptValue v = GetScriptValue(w, static_cast<int>(s.kind), static_cast<const int*>(s.payload));
    if (v.type != script::kFloat) return v.payload == 0;
    const float f = script::PayloadFloat(v.payload);
    // Written as negated comparisons so that NaN also counts as unusable. A divisor of 0.1 would
    // truncate to 0 and infinity has no integer value, so both are skipped; 3.25 and -7 are
    // divided by.
    return !(std::fabs(f) >= 1.0f) || !(std::fabs(f) < 9.2233720368547758e18f);
  }

  void Arithmetic() {
    for (const script::ScriptOperand& t : targets) {
      // Results carry over from source to source, because Reset runs only after a target is
      // finished. The 18 targets, 29 sources and 5 kinds give 2610 commands, less the divisions
      // left out.
      for (const script::ScriptOperand& src : sources) {
        for (std::uint32_t kind : {script::kAdd, script::kMinus, script::kDivide, script::kMultiply, script::kSet}) {
          if (kind == script::kDivide && IntegerDivisionByZero(t, src)) continue;
          Command c;
          Execute(ValueOp(c, kind, t, src));
        }
      }
      Reset();
    }
  }

  // The time of day, honoured only in the startup state.
  void Time() {
    // The running state returns after the loop. As with the write driver, the index is changed
    // directly so that no state lists run.
    if (startup >= 0) script.current_state = static_cast<std::uint32_t>(startup);
    for (int& f : floats) {
      for (std::uint32_t kind : {script::kAdd, script::kMinus, script::kMultiply, script::kSet}) {
        Command c;
        Execute(ValueOp(c, kind, Op(234, nullptr), Op(static_cast<int>(script::kOperandNumber), &f)));
      }
    }
    script.current_state = state;
    Reset();
  }

  // Arithmetic on the variables and the cash, an If nested on variable 1
  // and an engine function that does nothing.
  script::ScriptCommand* Body(CommandList& list, CommandList& nested) {
    const script::ScriptOperand cash = Op(238, Poison(0x12345678));
    const script::ScriptOperand one = Op(194, &indexes[1]), two = Op(194, &indexes[2]);
    ValueOp(list.items[0], script::kAdd, Op(194, &indexes[0]), one);
    ValueOp(list.items[1], script::kMinus, cash, two);
    // Number 3 of the fixture's floats is -1.5, so variable 2 changes sign and may become
    // fractional.
    ValueOp(list.items[2], script::kMultiply, two, Op(static_cast<int>(script::kOperandNumber), &floats[3]));
    ValueOp(list.items[3], script::kSet, Op(194, &indexes[3]), cash);
    ValueOp(nested.items[0], script::kAdd, Op(194, &indexes[3]), Op(194, &indexes[0]));
    Command& inner = list.items[4];
    // The nested command is already filled, so it can be linked here. With no right operand,
    // variable 1 is tested alone, and the final 0 goes with the missing else branch.
    inner.condition = {nested.Link(), nullptr, one, Op(static_cast<int>(script::kOperandNone), nullptr), script::kAnd, 0};
    inner.command = {nullptr, script::kIf, &inner.condition};
    list.items[5].function = {7};
    list.items[5].command = {nullptr, script::kFunction, &list.items[5].function};
    return list.Link();
  }

  void If(const script::ScriptOperand& left, const script::ScriptOperand& right, int op) {
    // Each branch has commands of its own, because a command has a single next link and can stand
    // in only one list.
    CommandList then_list(6), else_list(6), then_nested(1), else_nested(1);
    script::ScriptCommand* then_body = Body(then_list, then_nested);
    script::ScriptCommand* else_body = Body(else_list, else_nested);
    // Three shapes: both branches, only a then branch, and only an else branch. The bodies change
    // variables, so later shapes can see different operands from the first.
    const std::pair<script::ScriptCommand*, script::ScriptCommand*> shapes[] = {
        {then_body, else_body}, {then_body, nullptr}, {nullptr, else_body}};
    for (const auto& [yes, no] : shapes) {
      Command c;
      c.condition = {yes, no, left, right, op, no != nullptr ? 1 : 0};
      c.command = {nullptr, script::kIf, &c.condition};
      Execute(c.command);
    }
  }

  void Conditions() {
    const script::ScriptOperand none = Op(static_cast<int>(script::kOperandNone), nullptr);
    // By position these are variables 0 and 1, then 188 and 198 at index 0, then 238 and 197, the
    // numbers 0.0 and 1.0, and the text. Adding an operand earlier in either list would shift this
    // choice.
    const script::ScriptOperand operands[] = {sources[0], sources[1], targets[1], targets[2], targets[12],
                                              targets[13], sources[14], sources[16], sources[26]};
    for (const script::ScriptOperand& left : operands) {
      // Nine right operands with ten operators and three lone tests make 93 conditions for each
      // left operand. With three shapes each, that is 279 If commands between two resets.
      for (const script::ScriptOperand& right : operands)
        for (int op = -1; op <= 8; ++op) If(left, right, op);
      for (int op : {script::kAnd, script::kLess, script::kNotEqual}) If(left, none, op);
      Reset();
    }
    const script::ScriptOperand random[] = {Op(static_cast<int>(script::kOperandRandDword), &seven),
                                            Op(static_cast<int>(script::kOperandRandom), &zero)};
    for (const script::ScriptOperand& left : random)
      for (std::size_t r = 0; r < 4; ++r)
        for (int op = -1; op <= 8; ++op) If(left, operands[r], op);
    Reset();
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int op = script::kEqual; op <= script::kNotEqual; ++op)
          If(Op(static_cast<int>(script::kOperandText), texts[i].data()),
             Op(static_cast<int>(script::kOperandText), texts[j].data()), op);
    Reset();
    // The engine function is also run as a single command, outside any If.
    Command lone;
    lone.function = {7};
    lone.command = {nullptr, script::kFunction, &lone.function};
    Execute(lone.command);
  }
};

constexpr std::int32_t kNoReceiver = 0x7FFFFFF0;

// Messages to a receiver no object has, with delays and upper delays that
// are NaN, negative, reversed or huge; state changes to names no state has
// while state changes are locked.
void MessagesAndStates(CommandFixture& f, int count) {
  World& w = f.w;
  const bool lock = w.loading;
  const std::uint32_t state_count = f.script.state_count;
  const std::int32_t variable2 = w.script_variables[2], variable3 = w.script_variables[3];
  std::vector<std::string> names = {"NO_SUCH_STATE", ""};
  for (std::uint32_t i = 0; i < std::min(state_count, world_script::kMaxStates); ++i) {
    // Each real state name is tried as written and in lower case. Only the letters A to Z are
    // changed, whatever the locale.
    const std::string& name = f.script.state_names[i];
    names.push_back(name);
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    names.push_back(lower);
  }
  const script::ScriptOperand none = Op(static_cast<int>(script::kOperandNone), nullptr);
  // The command is filled in place and its address returned, so the caller's Command must outlive
  // the execution.
  const auto message = [&](Command& c, float delay, float upper) {
    c.message = {38, Op(194, &f.indexes[3]), none, none, none, none, none, delay, upper};
    c.command = {nullptr, script::kMessage, &c.message};
    return &c.command;
  };
  std::string no_such = "NO_SUCH_STATE";
  for (int pass = 0; pass < count; ++pass) {
    w.script_flags = 5;
    w.script_variables[0] = 7;
    w.script_variables[1] = -1;
    w.script_variables[2] = 100;
    // The messages take their receiver from variable 3, so this must be set before any of them is
    // executed.
    w.script_variables[3] = kNoReceiver;
    const std::pair<float, float> delays[] = {{0.0f, 0.0f},  {1.5f, 0.0f},   {-2.0f, 0.0f}, {kNaN, 0.0f},
                                              {-0.0f, 0.0f}, {0.0f, kNaN},   {0.0f, 0.25f}, {1.0f, 3.0f},
                                              {3.0f, 1.0f},  {2.5f, 2.5f},   {0.0f, 1e10f}, {kNaN, 2.0f},
                                              {0.5f, 0.0f}};
    for (const auto& [delay, upper] : delays) {
      Command c;
      f.Execute(*message(c, delay, upper));
    }
    // Real state names are tried below, so the World is marked as loading: ChangeWorldScriptState
    // then answers -3 and posts nothing, and the running game keeps its state.
    w.loading = true;
    for (std::string& name : names) {
      for (float delay : {0.0f, 1.5f, kNaN, -0.0f, 3.0f, -1.0f}) {
        Command c;
        c.state = {name.data(), delay};
        c.command = {nullptr, script::kChangeState, &c.state};
        f.Execute(c.command);
      }
    }
    // Both branches share one body, so it runs either way. The first round compares 7 > -1 and
    // takes the then branch; the body adds -1 to variable 0, so the swapped round compares -1 > 6
    // and takes the else branch.
    for (bool swapped : {false, true}) {
      CommandList list(3);
      message(list.items[0], 0.0f, 0.0f);
      list.items[1].state = {no_such.data(), 0.0f};
      list.items[1].command = {nullptr, script::kChangeState, &list.items[1].state};
      ValueOp(list.items[2], script::kAdd, Op(194, &f.indexes[0]), Op(194, &f.indexes[1]));
      // Linked only after all three commands are filled, since ValueOp clears the next link.
      script::ScriptCommand* body = list.Link();
      const script::ScriptOperand a = Op(194, &f.indexes[0]), b = Op(194, &f.indexes[1]);
      Command c;
      c.condition = {body, body, swapped ? b : a, swapped ? a : b, script::kGreater, 1};
      c.command = {nullptr, script::kIf, &c.condition};
      f.Execute(c.command);
    }
    w.loading = lock;
  }
  // Delayed messages would otherwise stay queued after the driver has finished and come due in the
  // running game.
  messages::message_facade::ClearDelayedForReceiver(messages::message_facade::Current(), kNoReceiver);
  w.loading = lock;
  f.script.state_count = state_count;
  // Variables 0 and 1 and the flags are left as the passes set them; DriveCommands puts them back
  // with the saved fields.
  w.script_variables[2] = variable2;
  w.script_variables[3] = variable3;
}

void DriveCommands(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr || w->object_manager == nullptr || w->world_script == nullptr || w->player == nullptr) {
    log::Write("autotest: FAILED call-drive world.script-execute-command-fixture: no world");
    return;
  }
  // Saved before the fixture is built, because its Reset overwrites variables, flags, cash and
  // result.
  const ScriptFields saved(*w);
  const Statistics statistics(*w);
  CommandFixture f(*w, *w->world_script);
  for (int pass = 0; pass < count; ++pass) {
    f.Reset();
    f.Arithmetic();
    f.Time();
    f.Conditions();
  }
  MessagesAndStates(f, count);
  // The state is restored separately because the saved fields do not include it.
  w->world_script->current_state = f.state;
  saved.Restore(*w);
  statistics.Restore(*w);
}

}  // namespace

bool RegisterWorldScriptDrivers() {
  // Each driver is registered under the same name as its counter at the top, and the two must be
  // changed together.
  test::SetCallDriver("world.get-script-value.drive", DriveReads);
  test::SetCallDriver("world.set-script-value.drive", DriveWrites);
  test::SetCallDriver("world.script-eval-condition-fixture", DriveConditions);
  test::SetCallDriver("world.script-execute-command-fixture", DriveCommands);
  return true;
}

}  // namespace vux::world
