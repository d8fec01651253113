// Comparison and counting of parsed world scripts.
#include <cstring>
#include <string>

#include "scripting/world_script.h"

namespace vux::world_script_parse {
namespace {

using namespace script;
using world_script::WorldScript;
using world_script::WorldScriptState;

// Compares bit patterns rather than values: a NaN equals a NaN with the same bits, while 0.0 and
// -0.0 differ.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Null equals only null, so a missing string and an empty one count as different.
bool SameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool TextOperand(std::uint32_t kind) { return kind == kOperandText || (kind >= 210 && kind <= 213); }
bool WordOperand(std::uint32_t kind) {
  return kind == kOperandFlag || kind == kOperandVar || kind == kOperandScenarioObj || kind == kOperandRandDword ||
         kind == kOperandRandom || kind == kOperandNumber;
}

// The kind decides how the payload is read: text kinds as a terminated string, word kinds as four
// raw bytes. For any other kind, equal kinds are enough and the payload is not looked at, so a new
// operand kind that carries data must be added to TextOperand or WordOperand.
bool SameOperand(const ScriptOperand& a, const ScriptOperand& b) {
  if (a.kind != b.kind) return false;
  if (!TextOperand(a.kind) && !WordOperand(a.kind)) return true;
  // Both comparisons below dereference the payloads, so a null on either side is settled here:
  // equal only if both are null.
  if (a.payload == nullptr || b.payload == nullptr) return a.payload == b.payload;
  if (TextOperand(a.kind)) return SameText(static_cast<const char*>(a.payload), static_cast<const char*>(b.payload));
  return std::memcmp(a.payload, b.payload, sizeof(std::uint32_t)) == 0;
}

// Compares every byte of the struct, padding included. It suits only payloads without pointers,
// since a pointer member would be compared by address and two separate parses would then differ.
template <typename T>
bool SameWords(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Which optional parts of `b`'s command take part: the parse's flags when it
// recorded them, else `fallback`.
std::uint32_t Selected(const ParseDetails* details, const void* b, std::uint32_t fallback) {
  // The flags are keyed by the address of the payload, so the details must come from the parse
  // that built the second script. A payload not found there gets the fallback.
  if (details == nullptr) return fallback;
  const auto it = details->flags.find(b);
  return it == details->flags.end() ? fallback : it->second;
}

bool SameMessage(const MessageCommand& a, const MessageCommand& b) {
  // The operands go through SameOperand because each payload is a block of its own, at a different
  // address in each script.
  return a.message == b.message && SameBits(a.time, b.time) && SameBits(a.max_time, b.max_time) &&
         SameOperand(a.receiver, b.receiver) && SameOperand(a.data, b.data) && SameOperand(a.flags, b.flags) &&
         SameOperand(a.float_data, b.float_data) && SameOperand(a.state, b.state) &&
         SameOperand(a.send_from, b.send_from);
}

bool SameCondition(const IfCommand& a, const IfCommand& b) {
  if (!SameOperand(a.left, b.left) || !SameOperand(a.right, b.right)) return false;
  // A condition of one word has no right operand and its operator carries no meaning, so the
  // operator counts only when there is something on the right.
  if (a.right.kind != kOperandNone && a.op != b.op) return false;
  return a.else_flag == b.else_flag;
}

bool SameCreate(const CreateCommand& a, const CreateCommand& b) {
  if (a.object_kind != b.object_kind || !SameText(a.key, b.key) || !SameText(a.name, b.name)) return false;
  if (a.x != b.x || a.y != b.y || a.number != b.number) return false;
  // For object kind 3 the direction is left out of the comparison.
  if (a.object_kind != 3 && a.direction != b.direction) return false;
  for (int i = 0; i < 5; ++i) {
    if (!SameBits(a.prices[i], b.prices[i])) return false;
  }
  // The beer must match in any case, but its price counts only when the beer is zero or above.
  // With -1 on both sides, differing prices are still equal.
  if (a.beer != b.beer || (a.beer >= 0 && !SameBits(a.beer_price, b.beer_price))) return false;
  return a.age == b.age && a.broken == b.broken;
}

bool SameArea(const AreaCommand& a, const AreaCommand& b) {
  if (a.area_kind != b.area_kind || a.point_count != b.point_count) return false;
  if (std::memcmp(a.corners, b.corners, sizeof a.corners) != 0) return false;
  // Without points the pointers say nothing, so they are not compared. This also keeps a negative
  // count from turning into a huge size below.
  if (a.point_count <= 0) return true;
  if (a.points == nullptr || b.points == nullptr) return a.points == b.points;
  // Each point is two 32-bit integers, so three points compare 24 bytes.
  return std::memcmp(a.points, b.points, sizeof(std::int32_t) * 2 * static_cast<std::size_t>(a.point_count)) == 0;
}

bool SameBoatEvent(const BoatEventCommand& a, const BoatEventCommand& b, const ParseDetails* details) {
  if (a.timing != b.timing || a.count != b.count) return false;
  // Every guest slot is compared, not just the first count entries, so unused slots must hold the
  // same values too.
  for (int i = 0; i < kBoatGuestTypes; ++i) {
    // The comparison stops at the terminator, so leftover bytes after a short name do not matter,
    // and a name that fills its whole field needs no terminator.
    if (std::strncmp(a.guest_types[i], b.guest_types[i], kBoatGuestNameBytes) != 0) return false;
    if (a.guest_counts[i] != b.guest_counts[i] || a.random_flags[i] != b.random_flags[i]) return false;
  }
  // Bit 1 selects the day, 2 the hour and 4 the arrival kind. Timing 0 or 2 gives 7, so all three
  // count; timing 1 gives 6, which drops the day; timing 3 gives 4, the arrival kind alone.
  const std::uint32_t fallback = (b.timing == 0 || b.timing == 2 ? 1u : 0u) | (b.timing != 3 ? 2u : 0u) | 4u;
  const std::uint32_t parts = Selected(details, &b, fallback);
  if ((parts & 1u) && a.day != b.day) return false;
  if ((parts & 2u) && !SameBits(a.hour, b.hour)) return false;
  return !(parts & 4u) || a.arrival_kind == b.arrival_kind;
}

std::uint32_t DisasterParts(std::int32_t kind) {
  // 1 day, 2 hour, 4 duration, 8 scale, 0x10 rectangle, 0x20 value, 0x40 beer, 0x80 replacement beer.
  switch (kind) {
    // 0x1F is 1 + 2 + 4 + 8 + 0x10: day, hour, duration, scale and rectangle. In the same way 0x27
    // below is day, hour, duration and value, and 0xC7 is day, hour, duration and both beers.
    case 0: case 3: return 0x1F;
    case 1: return 0x27;
    case 2: return 0xC7;
    case 4: return 0x03;
    default: return 0;
  }
}

bool SameDisaster(const DisasterCommand& a, const DisasterCommand& b, const ParseDetails* details) {
  // These three fields count for every disaster kind; the rest depend on the mask below. A kind
  // that DisasterParts does not know has mask 0, so without recorded flags these fields alone
  // decide.
  if (a.disaster_kind != b.disaster_kind || !SameBits(a.replacement_strength, b.replacement_strength) ||
      !SameText(a.target, b.target)) {
    return false;
  }
  const std::uint32_t parts = Selected(details, &b, DisasterParts(b.disaster_kind));
  if ((parts & 0x01u) && a.day != b.day) return false;
  if ((parts & 0x02u) && !SameBits(a.hour, b.hour)) return false;
  if ((parts & 0x04u) && !SameBits(a.duration, b.duration)) return false;
  if ((parts & 0x08u) && a.scale != b.scale) return false;
  if ((parts & 0x10u) && std::memcmp(a.rect, b.rect, sizeof a.rect) != 0) return false;
  if ((parts & 0x20u) && !SameBits(a.value, b.value)) return false;
  if ((parts & 0x40u) && a.beer != b.beer) return false;
  return !(parts & 0x80u) || a.replacement_beer == b.replacement_beer;
}

bool SameWeather(const WeatherCommand& a, const WeatherCommand& b, const ParseDetails* details) {
  if (a.weather_state != b.weather_state || std::memcmp(a.modifiers, b.modifiers, sizeof a.modifiers) != 0) return false;
  // With no recorded flags both the day (1) and the hour (2) take part.
  const std::uint32_t parts = Selected(details, &b, 3u);
  if ((parts & 1u) && a.day != b.day) return false;
  return !(parts & 2u) || SameBits(a.hour, b.hour);
}

template <typename T>
const T& As(const void* payload) {
  return *static_cast<const T*>(payload);
}

// Whether two payloads of one kind (not If) are equal; false for kinds
// without a comparison is never asked (the caller reports them first).
bool SamePayload(std::uint32_t kind, const void* a, const void* b, const ParseDetails* details) {
  // The kind picks the struct that both untyped payloads are cast to, so the caller must already
  // have checked that the kinds are equal and that neither payload is null. A new command kind
  // needs a case here, or it always compares as different.
  switch (kind) {
    case kFunction: return As<FunctionCommand>(a).function == As<FunctionCommand>(b).function;
    case kMessage: return SameMessage(As<MessageCommand>(a), As<MessageCommand>(b));
    case kChangeState: {
      const auto& x = As<StateNameCommand>(a);
      const auto& y = As<StateNameCommand>(b);
      return SameText(x.state, y.state) && SameBits(x.time, y.time);
    }
    case kAdd: case kMinus: case kDivide: case kMultiply: case kSet: {
      const auto& x = As<ValueCommand>(a);
      const auto& y = As<ValueCommand>(b);
      return SameOperand(x.target, y.target) && SameOperand(x.source, y.source);
    }
    case kPlaySound: return SameText(As<SoundCommand>(a).name, As<SoundCommand>(b).name);
    case kCreate: return SameCreate(As<CreateCommand>(a), As<CreateCommand>(b));
    case kPath: case kGrass: return SameWords(As<TileLineCommand>(a), As<TileLineCommand>(b));
    case kBoatPoint: return SameWords(As<BoatPointCommand>(a), As<BoatPointCommand>(b));
    case kMoveCamera: return SameWords(As<CameraCommand>(a), As<CameraCommand>(b));
    case kLoadScript: case kShowMenu: {
      const auto& x = As<TextPairCommand>(a);
      const auto& y = As<TextPairCommand>(b);
      return SameText(x.first, y.first) && SameText(x.second, y.second);
    }
    case kArea: return SameArea(As<AreaCommand>(a), As<AreaCommand>(b));
    case kBoatEntry: case kBoatExit: return SameWords(As<BoatGateCommand>(a), As<BoatGateCommand>(b));
    case kCircuitPoint: return SameWords(As<CircuitPointCommand>(a), As<CircuitPointCommand>(b));
    case kBoatEvent: return SameBoatEvent(As<BoatEventCommand>(a), As<BoatEventCommand>(b), details);
    case kDisaster: return SameDisaster(As<DisasterCommand>(a), As<DisasterCommand>(b), details);
    case kWeather: return SameWeather(As<WeatherCommand>(a), As<WeatherCommand>(b), details);
    default: return false;
  }
}

// Kinds refused here are reported as unsupported by CompareList, even when both scripts hold the
// same command, so a result of no difference never hides a command that was not compared.
bool Comparable(std::uint32_t kind) { return kind < kUnrecognized && kind != kPlayAnimation && kind != kSwitch; }

// Walks both lists in step and returns the first difference as a path, or an empty string when
// they match. An If recurses into its branches, giving paths such as "state 0/list 1/2/then/0:
// opcode" for the first command in the then branch of the third command.
std::string CompareList(const ScriptCommand* a, const ScriptCommand* b, const std::string& path,
                        const ParseDetails* details) {
  // The loop goes on while either list has a node, so a shorter list is noticed. The length check
  // in the body returns before a null pointer could be advanced.
  for (int n = 0; a != nullptr || b != nullptr; ++n, a = a->next, b = b->next) {
    const std::string node = path + "/" + std::to_string(n);
    if (a == nullptr || b == nullptr) return node + ": list length";
    // The kinds must be known to match before any payload is cast, because a single kind is used
    // for both.
    if (a->kind != b->kind) return node + ": opcode";
    if (a->payload == nullptr || b->payload == nullptr) return node + ": null payload";
    if (!Comparable(a->kind)) return node + ": unsupported opcode";
    const std::string differs = node + ": payload of opcode " + std::to_string(a->kind);
    if (a->kind == kIf) {
      const auto& x = As<IfCommand>(a->payload);
      const auto& y = As<IfCommand>(b->payload);
      // The branches come before the condition, so when both differ the report names the deeper
      // spot inside the branch.
      std::string d = CompareList(x.then_list, y.then_list, node + "/then", details);
      if (d.empty()) d = CompareList(x.else_list, y.else_list, node + "/else", details);
      if (!d.empty()) return d;
      if (!SameCondition(x, y)) return differs;
    } else if (!SamePayload(a->kind, a->payload, b->payload, details)) {
      return differs;
    }
  }
  return {};
}

std::string CompareState(const WorldScript& a, const WorldScript& b, std::uint32_t i, const ParseDetails* details) {
  const std::string prefix = "state " + std::to_string(i);
  const WorldScriptState& x = a.states[i];
  const WorldScriptState& y = b.states[i];
  if (a.state_names[i] != b.state_names[i]) return prefix + ": name";
  if (x.handler_count != y.handler_count || x.id != y.id) return prefix + ": handler count or state id";
  // The index j appears in the path: 0 is entry, 1 is exit and 2 is update, the same numbers the
  // parser uses as list selectors.
  const ScriptCommand* const lists[3][2] = {{x.on_entry, y.on_entry}, {x.on_exit, y.on_exit}, {x.on_update, y.on_update}};
  for (int j = 0; j < 3; ++j) {
    std::string d = CompareList(lists[j][0], lists[j][1], prefix + "/list " + std::to_string(j), details);
    if (!d.empty()) return d;
  }
  // The counts are equal by now; the limit keeps a count beyond the array from reading past its
  // end.
  const std::uint32_t handlers = std::min(x.handler_count, world_script::kMaxHandlers);
  for (std::uint32_t k = 0; k < handlers; ++k) {
    const ScriptHandler& p = x.handlers[k];
    const ScriptHandler& q = y.handlers[k];
    if (p.message != q.message) return prefix + ": message id";
    std::string d = CompareList(p.on_receipt, q.on_receipt, prefix + "/receipt " + std::to_string(k), details);
    if (d.empty()) d = CompareList(p.on_send, q.on_send, prefix + "/send " + std::to_string(k), details);
    if (!d.empty()) return d;
  }
  return {};
}

void CountList(const ScriptCommand* list, Counts& counts) {
  for (const ScriptCommand* c = list; c != nullptr; c = c->next) {
    ++counts.total;
    // A kind outside the table still counts towards the total, so the total can exceed the sum of
    // the table.
    if (c->kind < counts.by_kind.size()) ++counts.by_kind[c->kind];
    // The If itself has been counted above; the commands in both branches are added to the same
    // totals.
    if (c->kind == kIf && c->payload != nullptr) {
      CountList(As<IfCommand>(c->payload).then_list, counts);
      CountList(As<IfCommand>(c->payload).else_list, counts);
    }
  }
}

}  // namespace

// An empty result means equal; otherwise only the first difference is described. The order of the
// scripts matters when details are given: they must belong to the second one, whose payload
// addresses are looked up in them.
std::string Diff(const WorldScript& a, const WorldScript& b, const ParseDetails* details) {
  if (a.state_count != b.state_count) return "state count";
  const std::uint32_t states = std::min(a.state_count, world_script::kMaxStates);
  for (std::uint32_t i = 0; i < states; ++i) {
    std::string d = CompareState(a, b, i, details);
    if (!d.empty()) return d;
  }
  return {};
}

Counts Count(const WorldScript& script) {
  Counts counts;
  // Visits every state and handler slot, whatever the script's own counts say, so unused slots
  // must hold null lists, as Construct leaves them.
  for (const WorldScriptState& s : script.states) {
    CountList(s.on_entry, counts);
    CountList(s.on_exit, counts);
    CountList(s.on_update, counts);
    for (const ScriptHandler& h : s.handlers) {
      CountList(h.on_receipt, counts);
      CountList(h.on_send, counts);
    }
  }
  return counts;
}

}  // namespace vux::world_script_parse
