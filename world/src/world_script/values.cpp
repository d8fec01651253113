// World-script values: what a script reads out of the World and its services,
// the few values it may write, and If conditions.
#include <cmath>
#include <cstring>
#include <set>

#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_parameters.h"
#include "scripting/script_runtime.h"
#include "scripting/script_text.h"
#include "scripting/world_script.h"
#include "world/events.h"
#include "world/weather.h"
#include "world/world_links.h"
#include "world/world_params.h"
#include "world/world_script.h"
#include "world_internal.h"

namespace vux::world {
namespace {

using script::ScriptValue;

// Counted on entry to EvalCondition, before any branch, so text comparisons and conditions without
// a right side are included.
test::CallCounter g_condition("world.script-eval-condition");

// A guest in either this state or kDancingState counts toward party_count when value 205 is read.
constexpr std::uint32_t kPartyState = 63;
constexpr std::uint32_t kDancingState = 30;
constexpr std::int32_t kBroken = 3;
constexpr std::int32_t kBarBehaviour = 22;
constexpr std::int32_t kCocktailBarBehaviour = 23;
constexpr const char* kStartupState = "STATE_WORLD_STARTUP";

// Keeps the low 32 bits. A negative number survives as its two's complement pattern, so -1 is
// stored as 0xFFFFFFFF, and ConditionNumber reads that back as 4294967295.
ScriptValue Integer(std::int64_t value) { return {script::kInteger, static_cast<std::uint32_t>(value)}; }
ScriptValue Float(float value) { return {script::kFloat, script::FloatPayload(value)}; }
ScriptValue Truth(bool value) { return {script::kTruth, value ? 1u : 0u}; }

// One instance for the whole process, built on first use and shared by all Worlds. Each hook in it
// may be unset, so callers test a hook before calling it.
WorldScriptServices& Services() {
  static WorldScriptServices services;
  return services;
}

// Calls `visit(manager, id)` for every live entry of one object list.
template <typename Visit>
void ForEach(const World& w, int list, Visit visit) {
  const ObjectLinks& links = GetObjectLinks();
  // Without a manager or the list links nothing is visited, so counts come out as 0 and
  // AllBuildingsOperating stays true.
  if (w.object_manager == nullptr || links.count == nullptr || links.id_at == nullptr) return;
  // The length is read once before the loop, so a visitor must not add or remove entries of the
  // list it walks.
  const std::uint32_t n = links.count(*w.object_manager, list);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t id = links.id_at(*w.object_manager, list, i);
    if (id >= 0) visit(*w.object_manager, id);
  }
}

std::int32_t CountOfType(const World& w, int type) {
  std::int32_t n = 0;
  ForEach(w, kOtherList, [&](object::Manager&, std::int32_t id) { n += detail::TypeOf(w, id) == type ? 1 : 0; });
  return n;
}

// Mean of one opinion over the guests, 0 without guests.
float MeanOpinion(const World& w, int opinion) {
  const ObjectLinks& links = GetObjectLinks();
  double sum = 0.0;
  std::uint32_t guests = 0;
  ForEach(w, kGuestList, [&](object::Manager& m, std::int32_t id) {
    // Without the opinion link a guest adds 0 but is still counted, so the mean becomes 0 and not
    // a division by zero.
    sum += links.guest_opinion ? links.guest_opinion(m, id, opinion) : 0.0f;
    ++guests;
  });
  return guests == 0 ? 0.0f : static_cast<float>(sum / guests);
}

// The test is a plain function pointer, so a lambda passed here cannot capture anything; the
// callers fetch the object links again inside theirs.
std::int32_t CountGuests(const World& w, bool (*test)(object::Manager&, std::int32_t)) {
  std::int32_t n = 0;
  ForEach(w, kGuestList, [&](object::Manager& m, std::int32_t id) { n += test(m, id) ? 1 : 0; });
  return n;
}

// Without the link no building counts as user built, which makes both DifferentBuildingsBuilt and
// BarsBuilt return 0.
bool UserBuilt(object::Manager& m, std::int32_t id) {
  const ObjectLinks& links = GetObjectLinks();
  return links.building_user_built != nullptr && links.building_user_built(m, id);
}

// True until a broken building is found, so a world without buildings, or without the repair link,
// also reports true. ForEach cannot be stopped early, so the walk goes on after the first hit.
bool AllBuildingsOperating(const World& w) {
  const ObjectLinks& links = GetObjectLinks();
  bool operating = true;
  ForEach(w, kBuildingList, [&](object::Manager& m, std::int32_t id) {
    if (links.building_repair_state && links.building_repair_state(m, id) == kBroken) operating = false;
  });
  return operating;
}

std::int32_t DifferentBuildingsBuilt(const World& w) {
  // The set drops repeats of a definition: three buildings of definition 4 and one of definition 9
  // give 2. Buildings still under construction are included here, unlike in BarsBuilt.
  std::set<std::int32_t> defs;
  ForEach(w, kBuildingList, [&](object::Manager& m, std::int32_t id) {
    if (UserBuilt(m, id)) defs.insert(detail::BuildingDefOf(w, id));
  });
  return static_cast<std::int32_t>(defs.size());
}

std::int32_t BarsBuilt(World& w) {
  std::int32_t n = 0;
  const tables::WorldParams* params = w.world_params;
  ForEach(w, kBuildingList, [&](object::Manager& m, std::int32_t id) {
    const std::int32_t def = detail::BuildingDefOf(w, id);
    // The definition id indexes the parameter table below, so a negative id or one past the end is
    // skipped first.
    if (params == nullptr || def < 0 || static_cast<std::size_t>(def) >= params->buildings.size()) return;
    const std::int32_t behaviour = params->buildings[static_cast<std::size_t>(def)].behavior;
    if (behaviour != kBarBehaviour && behaviour != kCocktailBarBehaviour) return;
    // A bar with a construction job still open does not count until that job is gone.
    if (UserBuilt(m, id) && !detail::HasConstructionJob(w, id)) ++n;
  });
  return n;
}

// Whether every offered building stands at least once; stores how many do not.
bool BuildTreeExists(World& w) {
  // The count is capped at kMaxAvailableBuildings because it bounds the index into
  // available_buildings.
  const std::int32_t offered = std::min(w.available_building_count, kMaxAvailableBuildings);
  std::int32_t standing = 0;
  for (std::int32_t i = 0; i < offered; ++i) {
    if (w.CountFinishedBuildings(w.available_buildings[static_cast<std::size_t>(i)]) > 0) ++standing;
  }
  // Refreshed on each call, so reading value 209 also updates this field. With 12 offered and 9
  // standing it becomes 3 and the result is false; with none offered it becomes 0 and the result
  // is true.
  w.buildings_left_to_build = offered - standing;
  return standing == offered;
}

// A name the catalog lacks counts no building: the count is a question, not
// game data to be trusted.
std::int32_t BuildingCount(World& w, const char* key) {
  const std::int32_t id = world_params_queries::FindBuildingId(w.world_params, key ? key : "");
  return id < 0 ? 0 : w.CountFinishedBuildings(id);
}

// The kind decides whether a payload pointer leads to an int or to text, and this pair must be
// used accordingly. A null pointer reads as 0 here and as an empty text below.
std::int32_t IntPayload(const int* payload) { return payload ? *payload : 0; }
const char* TextPayload(const void* payload) { return payload ? static_cast<const char*>(payload) : ""; }

bool InStartupState(const World& w) {
  const world_script::WorldScript* script = w.world_script;
  // The state number indexes state_names next, so it is checked against the limit first.
  if (script == nullptr || script->current_state >= world_script::kMaxStates) return false;
  return script->state_names[script->current_state] == kStartupState;
}

// Takes effect in the startup state alone; in any other state the write is dropped silently.
void SetGameTime(World& w, float hour) {
  if (!InStartupState(w)) return;
  int length = 0;
  const game::GameParameters* store = game::game_parameters::Current();
  if (store == nullptr || !game::game_parameters::GetInt(store, &length, "iDAY_LENGTH_IN_SECONDS")) length = 0;
  const float day_length = static_cast<float>(length);
  // Converts an hour of the day into seconds of game time. With a day of 600 seconds, hour 18
  // gives 600 / 24 * 18 = 450, and the next step turns 450 back into 18.
  w.game_time = day_length * (1.0f / 24.0f) * hour;
  const float day_time = 24.0f / day_length * w.game_time;
  // All three get the same value, so comparing them right after the jump shows no time passed.
  w.day_time = w.last_day_time = w.previous_day_time = day_time;
  // Night music begins at hour 19 inclusive: 18.5 passes 0 and 19 passes 1. The choice is made
  // here because the jump can land on either side of that hour.
  if (GetHostLinks().set_night_music) GetHostLinks().set_night_music(day_time >= 19.0f ? 1 : 0);
}

// Turns an id into a pointer to its table entry, or null when the id is negative or past the end.
// The pointer leads into the table itself, so writing through it changes the definition, and it
// must not be kept across a resize.
template <typename Defs>
auto* DefOf(Defs& defs, std::int32_t id) {
  return id >= 0 && static_cast<std::size_t>(id) < defs.size() ? &defs[static_cast<std::size_t>(id)] : nullptr;
}

void SetBeerActive(World& w, const char* key, bool active) {
  const std::int32_t id = world_params::GetBeerId(w.world_params, key);
  if (auto* beer = DefOf(w.world_params->beers, id)) beer->available = active;
}

void SetDefaultBeer(World& w, const char* building, int type, std::uint32_t value) {
  const std::int32_t id = world_params::GetBuildingId(w.world_params, building);
  // The value is a text handle only when the type says text; a number must not be looked up as a
  // handle.
  const char* beer_key = type == script::kText ? script::text::TextOfHandle(value) : nullptr;
  if (beer_key == nullptr) return;  // only a text names a beer
  const std::int32_t beer = world_params::GetBeerId(w.world_params, beer_key);
  if (auto* def = DefOf(w.world_params->buildings, id)) def->default_beer = beer;
}

void SetEventActive(World& w, const char* key, bool active) {
  const std::int32_t id = world_params::GetEventId(w.world_params, key);
  if (auto* event = DefOf(w.world_params->events, id)) event->available = active;
}

void SetObjective(World& w, std::int32_t index, std::uint32_t status) {
  if (index < 0 || index >= script::kObjectives) return;
  std::int32_t& entry = w.objective_status[static_cast<std::size_t>(index)];
  // Compared before the overwrite, since the dialog is refreshed only for a real change. A script
  // that writes the same status repeatedly causes no redraw requests.
  const bool changed = static_cast<std::uint32_t>(entry) != status;
  entry = static_cast<std::int32_t>(status);
  if (changed && Services().invalidate_dialog) Services().invalidate_dialog("Objectives");
}

// Integers are taken as unsigned and truths by their low byte, so a truth payload of 0x100 counts
// as 0. Text and other types become 0.
double ConditionNumber(const ScriptValue& v) {
  switch (v.type) {
    case script::kFloat: return script::PayloadFloat(v.payload);
    case script::kInteger: return static_cast<double>(v.payload);
    case script::kTruth: return static_cast<double>(v.payload & 0xFFu);
    default: return 0.0;
  }
}

// As integer for && and ||; false when the value has none.
bool ConditionInteger(const ScriptValue& v, std::uint32_t& out) {
  switch (v.type) {
    case script::kInteger: out = v.payload; return true;
    case script::kTruth: out = v.payload & 0xFFu; return true;
    case script::kFloat: {
      const float f = script::PayloadFloat(v.payload);
      // Written as a negated "less than" so that NaN is rejected too. The limit is 2^63, beyond
      // which the conversion to a 64-bit integer is undefined.
      if (!(std::fabs(f) < 9.2233720368547758e18f)) return false;
      // Truncates toward zero, then keeps the low 32 bits: 0.5 becomes 0 and counts as false in &&
      // and ||, while -1.5 becomes 0xFFFFFFFF and counts as true.
      out = static_cast<std::uint32_t>(static_cast<std::int64_t>(f));
      return true;
    }
    default: return false;
  }
}

// Decides conditions without a right side. Floats are not truncated here, so 0.5 is true, unlike
// in ConditionInteger. NaN fails both comparisons and is false.
bool Truthy(const ScriptValue& v) {
  switch (v.type) {
    case script::kFloat: {
      const float f = script::PayloadFloat(v.payload);
      return f < 0.0f || f > 0.0f;
    }
    case script::kInteger: return v.payload != 0;
    case script::kTruth: return (v.payload & 0xFFu) != 0;
    default: return false;
  }
}

bool SameTextIgnoringCase(const char* a, const char* b) {
  const std::size_t n = std::strlen(a);
  // Equal lengths are required first, which also keeps the loop inside both texts.
  if (n != std::strlen(b)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // Folds the letters A to Z alone and ignores the locale; accented letters must match byte for
    // byte.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool CompareText(World& w, int left_kind, int* left_payload, const char* right, int op) {
  // Texts have no order here, so any operator other than equal and not equal yields false.
  if (op != script::kEqual && op != script::kNotEqual) return false;
  const ScriptValue left = GetScriptValue(w, left_kind, left_payload);
  // A left value that is not text leaves a null pointer and counts as different from any text:
  // equal gives false, not equal gives true.
  const char* text = left.type == script::kText ? script::text::TextOfHandle(left.payload) : nullptr;
  const bool equal = text != nullptr && SameTextIgnoringCase(text, right ? right : "");
  return op == script::kEqual ? equal : !equal;
}

bool Compare(double left, double right, int op) {
  // Must come before the switch, because ordinary comparisons with NaN would give the opposite
  // answers. With NaN on either side, greater, equal and greater-or-equal hold, while less,
  // less-or-equal and not equal fail.
  if (std::isnan(left) || std::isnan(right)) return op == script::kGreater || op == script::kEqual ||
                                                     op == script::kGreaterEqual;
  switch (op) {
    case script::kGreater: return left > right;
    case script::kLess: return left < right;
    case script::kEqual: return left == right;
    case script::kLessEqual: return left <= right;
    case script::kGreaterEqual: return left >= right;
    case script::kNotEqual: return left != right;
    default: return false;
  }
}

}  // namespace

// Replaces the whole set at once, so a hook left unset in the argument is unset afterwards even if
// it was set before.
void SetWorldScriptServices(const WorldScriptServices& services) { Services() = services; }
const WorldScriptServices& GetWorldScriptServices() { return Services(); }

// Not a pure read: several kinds recompute a statistic by walking the objects and store it in the
// World before returning it, which is why the World is not const.
ScriptValue GetScriptValue(World& w, int kind, const int* payload) {
  switch (kind) {
    case 185: return Integer(w.guests);
    case 186: return Integer(Services().breakdown_count ? Services().breakdown_count(w) : 0);
    case 187: return Integer(Services().vandalism_count ? Services().vandalism_count(w) : 0);
    // Returns the masked bit itself, not 1: flag 3 reads as 8 when set. The number wraps at 32, so
    // 35 addresses flag 3 as well.
    case 188: return Integer(w.script_flags & static_cast<std::int32_t>(1u << (IntPayload(payload) & 31)));
    case 189: return Integer(CountOfType(w, 11));
    case 190: return Integer(CountOfType(w, 8));
    case 191: return Integer(CountOfType(w, 12));
    case 192: return Integer(CountOfType(w, 7));
    case 193: return Integer(CountOfType(w, 9));
    case 194: {
      const std::int32_t n = IntPayload(payload);
      // A variable number outside the array reads as 0, just as SetScriptValue ignores a write to
      // it.
      return Integer(n >= 0 && n < script::kScriptVariables ? w.script_variables[static_cast<std::size_t>(n)] : 0);
    }
    case 197: return Float(w.script_result);
    case 198: {
      const std::int32_t n = IntPayload(payload);
      return Integer(n >= 0 && n < script::kObjectives ? w.objective_status[static_cast<std::size_t>(n)] : 0);
    }
    case 199: return Truth(Services().sandbox && Services().sandbox());
    case 200: return Integer(w.litter);
    // Widened to 64 bits before adding, so the sum of the two counters cannot overflow a signed
    // 32-bit integer.
    case 201: return Integer(static_cast<std::int64_t>(w.total_unhappy_departures[0]) + w.total_unhappy_departures[1]);
    case 202: return Float(w.income_today - w.costs_today);
    case 203: return Integer(w.buildings_constructed);
    case 204: return Truth(AllBuildingsOperating(w));
    case 205:
      w.party_count = CountGuests(w, [](object::Manager& m, std::int32_t id) {
        const ObjectLinks& l = GetObjectLinks();
        const std::uint32_t state = l.state_of ? l.state_of(m, id) : 0;
        return state == kPartyState || state == kDancingState;
      });
      return Integer(w.party_count);
    // The assignment stores the fresh mean and passes it on as the result. The opinion numbers 0,
    // 1 and 2 feed average_attractiveness, average_beauty and average_safety.
    case 206: return Float(w.average_attractiveness = MeanOpinion(w, 0));
    case 207: return Float(w.average_beauty = MeanOpinion(w, 1));
    case 208: return Integer(w.different_buildings_constructed = DifferentBuildingsBuilt(w));
    case 209: return Truth(BuildTreeExists(w));
    case 212: return Integer(BuildingCount(w, TextPayload(payload)));
    case 214: return Integer(w.guests_eaten);
    case 215: return Integer(w.guests_drowned);
    case 216: return Float(w.total_fines);
    case 217: return Integer(w.romance_count);
    case 218:
      w.drunk_count = CountGuests(w, [](object::Manager& m, std::int32_t id) {
        const ObjectLinks& l = GetObjectLinks();
        // Strictly above one half: a guest at exactly 0.5 is not counted.
        return l.guest_drunkenness != nullptr && l.guest_drunkenness(m, id) > 0.5f;
      });
      return Integer(w.drunk_count);
    case 220: return Float(w.income_today);
    case 221: return Float(w.average_safety = MeanOpinion(w, 2));
    case 222: return Integer(w.bars_constructed = BarsBuilt(w));
    case 226: return Integer(kWorldObject);
    // The int already holds the bits of a float and is passed on without conversion: 0x3F800000
    // means 1.0, not 1065353216.
    case 232: return {script::kFloat, payload ? static_cast<std::uint32_t>(*payload) : 0u};
    case 234: return Float(w.day_time);
    case 236: return Integer(w.ResortRating());
    case 237: return Integer(w.game_day);
    case 238: return Float(w.player ? w.player->cash : 0.0f);
    // Text travels as a handle in the payload; CompareText turns it back into characters with
    // TextOfHandle.
    case 54: return {script::kText, script::text::ScriptStringHandle(TextPayload(payload))};
    default: break;
  }
  return {kind, 0};  // values without a reader: the kind as type, no usable number
}

// The value arrives as raw 32 bits and the type says how to read them. Far fewer kinds can be
// written than read, and the others are ignored.
void SetScriptValue(World& w, int kind, const void* payload, int type, int value) {
  const ScriptValue v{type, static_cast<std::uint32_t>(value)};
  const int* number = static_cast<const int*>(payload);
  switch (kind) {
    case 188: {
      // The bits are read as a float whatever the type. Zero of either sign and NaN clear the
      // flag; integer 1 reads as a tiny nonzero float and sets it.
      const float f = script::PayloadFloat(v.payload);
      const std::int32_t bit = static_cast<std::int32_t>(1u << (IntPayload(number) & 31));
      if (f != 0.0f && !std::isnan(f)) {
        w.script_flags |= bit;
      } else {
        w.script_flags &= ~bit;
      }
      break;
    }
    case 194: {
      const std::int32_t n = IntPayload(number);
      if (n >= 0 && n < script::kScriptVariables) {
        w.script_variables[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(script::AsInteger(v));
      }
      break;
    }
    case 197:
      w.script_result = static_cast<float>(script::AsNumber(v));
      // Lets a written result of 0 be told apart from no result at all.
      w.script_result_set = true;
      break;
    case 198: SetObjective(w, IntPayload(number), script::AsInteger(v)); break;
    case 210: SetBeerActive(w, TextPayload(payload), script::AsInteger(v) != 0); break;
    case 211: SetDefaultBeer(w, TextPayload(payload), type, v.payload); break;
    case 213: SetEventActive(w, TextPayload(payload), script::AsInteger(v) != 0); break;
    case 219:
      if (w.weather) w.weather->day_offset = static_cast<std::int32_t>(script::AsInteger(v));
      break;
    case 223:
      if (w.events) w.events->day_offset = static_cast<std::int32_t>(script::AsInteger(v));
      break;
    // The bits are taken as a float hour without looking at the type.
    case 234: SetGameTime(w, script::PayloadFloat(v.payload)); break;
    case 238:
      if (w.player) w.player->cash = static_cast<float>(script::AsNumber(v));
      break;
    default: break;
  }
}

bool EvalCondition(World& w, int left_kind, int* left_payload, int right_kind, int* right_payload, int op) {
  g_condition.Count();
  if (right_kind == static_cast<int>(script::kOperandText)) {
    // For a text operand the right payload pointer is itself the address of the characters, not of
    // an int.
    return CompareText(w, left_kind, left_payload, reinterpret_cast<const char*>(right_payload), op);
  }
  // Without a right side the operator is not looked at.
  if (right_kind == static_cast<int>(script::kOperandNone)) return Truthy(GetScriptValue(w, left_kind, left_payload));
  const ScriptValue left = GetScriptValue(w, left_kind, left_payload);
  // Both sides are read before the operator is examined, so && and || do not skip the right side,
  // and statistics that a read stores are updated either way.
  const ScriptValue right = GetScriptValue(w, right_kind, right_payload);
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  switch (op) {
    // A value with no integer form, such as text or NaN, makes && false; in the || below it merely
    // leaves the decision to the other side.
    case script::kAnd: return ConditionInteger(left, a) && a != 0 && ConditionInteger(right, b) && b != 0;
    case script::kOr:
      if (ConditionInteger(left, a) && a != 0) return true;
      return ConditionInteger(right, b) && b != 0;
    default: break;
  }
  if (op < 0 || op > 7) return false;
  // The left side is rounded to float while the right side keeps double precision. Whole numbers
  // up to 16777216 are unaffected, but 16777217 on the left becomes 16777216 and no longer equals
  // 16777217 on the right.
  const double l = static_cast<float>(ConditionNumber(left));
  return Compare(l, ConditionNumber(right), op);
}

}  // namespace vux::world
