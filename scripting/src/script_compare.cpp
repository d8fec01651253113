/*
 * Compares two script programs and counts the commands of one, without changing either. The
 * comparison goes depth first from states to lists to payloads, and If and Switch payloads lead
 * back into lists. Each step adds its place to a path; the first difference found is returned at
 * once with that path in front, and an empty optional means equal. Diff turns this into a string
 * that is empty for equal programs. Counting walks the same nested lists.
 */
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "scripting/script_program.h"

namespace vux::script_program {

using namespace script;

namespace {

using Difference = std::optional<std::string>;

// The wide parameter holds signed and unsigned 32-bit values alike without changing them.
std::string N(long long value) { return std::to_string(value); }

// Compares representation, not value: a NaN equals the same NaN, while 0.0 and -0.0 differ.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameText(const char* a, const char* b) {
  // Null equals only null, so an absent text and an empty one count as different.
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Operands of kinds other than the number and text kinds below are settled by the kind alone;
// their payload isn't looked at.
Difference CompareOperand(const ScriptOperand& a, const ScriptOperand& b, const std::string& path) {
  if (a.kind != b.kind) {
    char text[80];
    std::snprintf(text, sizeof text, ": value kind 0x%llx vs 0x%llx", static_cast<unsigned long long>(a.kind),
                  static_cast<unsigned long long>(b.kind));
    return path + text;
  }
  // These three kinds keep four bytes behind the payload pointer. Comparing them raw works
  // whatever type they hold, and a null payload never counts as a match.
  if (a.kind == kOperandRandDword || a.kind == kOperandRandom || a.kind == kOperandNumber) {
    if (a.payload == nullptr || b.payload == nullptr ||
        std::memcmp(a.payload, b.payload, sizeof(std::uint32_t)) != 0) {
      return path + ": number differs";
    }
  } else if (a.kind == kOperandText) {
    if (!SameText(static_cast<const char*>(a.payload), static_cast<const char*>(b.payload))) {
      return path + ": text differs";
    }
  }
  return std::nullopt;
}

// Declared early because If branches and Switch cases contain lists themselves.
Difference CompareList(const ScriptCommand* a, const ScriptCommand* b, const std::string& path);

Difference CompareMessage(const MessageCommand& a, const MessageCommand& b, const std::string& path) {
  if (a.message != b.message) return path + ": message " + N(a.message) + " vs " + N(b.message);
  if (!SameBits(a.time, b.time) || !SameBits(a.max_time, b.max_time)) return path + ": Time/MaxTime differ";
  // Pairs each operand with its label in the path, giving results such as "state 0 (id
  // 5)/OnEntry[2] data: number differs". The order here decides which of several differences is
  // reported.
  const std::pair<const ScriptOperand MessageCommand::*, const char*> operands[] = {
      {&MessageCommand::receiver, " receiver"},    {&MessageCommand::data, " data"},
      {&MessageCommand::flags, " flags"},          {&MessageCommand::float_data, " FloatData"},
      {&MessageCommand::state, " State"},          {&MessageCommand::send_from, " SendFrom"}};
  for (const auto& [member, name] : operands) {
    if (auto d = CompareOperand(a.*member, b.*member, path + name)) return d;
  }
  return std::nullopt;
}

Difference CompareAnimation(const AnimationCommand& a, const AnimationCommand& b, const std::string& path) {
  if (!SameText(a.name, b.name) || !SameText(a.finish_name, b.finish_name)) return path + ": animation names differ";
  if (a.end_message != b.end_message || a.exit_state != b.exit_state || a.reverse != b.reverse ||
      a.not_looped != b.not_looped || !SameBits(a.max_time, b.max_time)) {
    return path + ": animation options differ";
  }
  return std::nullopt;
}

Difference CompareIf(const IfCommand& a, const IfCommand& b, const std::string& path) {
  if (auto d = CompareOperand(a.left, b.left, path + " left")) return d;
  if (auto d = CompareOperand(a.right, b.right, path + " right")) return d;
  // The operator matters only when there is a right operand. Testing one side is enough, since the
  // right kinds have just been found equal.
  if (a.right.kind != kOperandNone && a.op != b.op) return path + ": operator " + N(a.op) + " vs " + N(b.op);
  // Checked apart from the lists, so two Ifs with empty else lists still differ when only one has
  // the flag.
  if (a.else_flag != b.else_flag) return path + ": else flag differs";
  if (auto d = CompareList(a.then_list, b.then_list, path + "/then")) return d;
  return CompareList(a.else_list, b.else_list, path + "/else");
}

Difference CompareSwitch(const SwitchCommand& a, const SwitchCommand& b, const std::string& path) {
  if (auto d = CompareOperand(a.value, b.value, path + " value")) return d;
  const SwitchCase* ca = a.first_case;
  const SwitchCase* cb = b.first_case;
  // Runs until both chains end. The step can read both next pointers because the check below has
  // already returned if either was null.
  for (long long j = 0; ca != nullptr || cb != nullptr; ++j, ca = ca->next, cb = cb->next) {
    if (ca == nullptr || cb == nullptr) return path + ": case count differs";
    const std::string case_path = path + "/Case[" + N(j) + "]";
    if (auto d = CompareOperand(ca->value, cb->value, case_path)) return d;
    if (auto d = CompareList(ca->body, cb->body, case_path)) return d;
  }
  return std::nullopt;
}

// Expects equal kinds and two non-null payloads, both ensured by CompareList, because the kind of
// the first command selects the cast for both.
Difference ComparePayload(const ScriptCommand& a, const ScriptCommand& b, const std::string& path) {
  const void* pa = a.payload;
  const void* pb = b.payload;
  switch (a.kind) {
    case kFunction: {
      const int fa = static_cast<const FunctionCommand*>(pa)->function;
      const int fb = static_cast<const FunctionCommand*>(pb)->function;
      if (fa != fb) return path + ": function " + N(fa) + " vs " + N(fb);
      return std::nullopt;
    }
    case kMessage:
      return CompareMessage(*static_cast<const MessageCommand*>(pa), *static_cast<const MessageCommand*>(pb), path);
    case kChangeState: {
      const auto& ca = *static_cast<const ChangeStateCommand*>(pa);
      const auto& cb = *static_cast<const ChangeStateCommand*>(pb);
      if (ca.state != cb.state || !SameBits(ca.time, cb.time)) {
        // Equal numbers in this text, as in "ChangeState 4 vs 4", mean that the times differ.
        return path + ": ChangeState " + N(ca.state) + " vs " + N(cb.state);
      }
      return std::nullopt;
    }
    case kPlayAnimation:
      return CompareAnimation(*static_cast<const AnimationCommand*>(pa), *static_cast<const AnimationCommand*>(pb),
                              path);
    case kIf: return CompareIf(*static_cast<const IfCommand*>(pa), *static_cast<const IfCommand*>(pb), path);
    case kSwitch:
      return CompareSwitch(*static_cast<const SwitchCommand*>(pa), *static_cast<const SwitchCommand*>(pb), path);
    // These five kinds share one payload type, and the operation itself was already compared as
    // the kind.
    case kAdd:
    case kMinus:
    case kDivide:
    case kMultiply:
    case kSet: {
      const auto& va = *static_cast<const ValueCommand*>(pa);
      const auto& vb = *static_cast<const ValueCommand*>(pb);
      if (auto d = CompareOperand(va.target, vb.target, path + " target")) return d;
      return CompareOperand(va.source, vb.source, path + " source");
    }
    case kPlaySound:
      if (!SameText(static_cast<const SoundCommand*>(pa)->name, static_cast<const SoundCommand*>(pb)->name)) {
        return path + ": sound name differs";
      }
      return std::nullopt;
    // The layout of such a payload is unknown here, so it is reported even when both sides hold
    // the same kind.
    default:
      return path + ": unsupported opcode " + N(a.kind);
  }
}

Difference CompareList(const ScriptCommand* a, const ScriptCommand* b, const std::string& path) {
  for (long long k = 0; a != nullptr || b != nullptr; ++k, a = a->next, b = b->next) {
    if (a == nullptr || b == nullptr) return path + ": list length differs";
    const std::string node = path + "[" + N(k) + "]";
    // The kind comes first because it decides how the payload is read. If both payloads are null,
    // equal kinds are enough and the walk goes on.
    if (a->kind != b->kind) return node + ": opcode " + N(a->kind) + " vs " + N(b->kind);
    if ((a->payload == nullptr) != (b->payload == nullptr)) return node + ": payload missing";
    if (a->payload == nullptr) continue;
    if (auto d = ComparePayload(*a, *b, node)) return d;
  }
  return std::nullopt;
}

Difference CompareState(const ScriptState& a, const ScriptState& b, const std::string& path) {
  if (a.handler_count != b.handler_count) {
    return path + ": handler count " + N(a.handler_count) + " vs " + N(b.handler_count);
  }
  if (auto d = CompareList(a.on_entry, b.on_entry, path + "/OnEntry")) return d;
  if (auto d = CompareList(a.on_exit, b.on_exit, path + "/OnExit")) return d;
  if (auto d = CompareList(a.on_update, b.on_update, path + "/OnUpdate")) return d;
  // Keeps the index within kMaxHandlers even if the stored count is larger.
  const std::uint32_t handlers = a.handler_count < kMaxHandlers ? a.handler_count : kMaxHandlers;
  for (std::uint32_t j = 0; j < handlers; ++j) {
    const ScriptHandler& ha = a.handlers[j];
    const ScriptHandler& hb = b.handlers[j];
    const std::string handler = path + "/Message[" + N(j) + "]";
    // Handlers are matched by position, so the same handlers in another order count as different.
    if (ha.message != hb.message) return handler + ": message " + N(ha.message) + " vs " + N(hb.message);
    if (auto d = CompareList(ha.on_receipt, hb.on_receipt, handler + "/OnReceipt")) return d;
    if (auto d = CompareList(ha.on_send, hb.on_send, handler + "/OnSend")) return d;
  }
  return std::nullopt;
}

// Counts a command and then everything nested in it: an If with two plain commands in its then
// list and one in its else list adds 4 to the total.
void CountList(const ScriptCommand* list, Counts& counts) {
  for (const ScriptCommand* c = list; c != nullptr; c = c->next) {
    ++counts.total;
    // A kind beyond the array is counted in the total only, so the total can exceed the sum of
    // by_kind.
    if (c->kind < counts.by_kind.size()) ++counts.by_kind[c->kind];
    if (c->payload == nullptr) continue;
    if (c->kind == kIf) {
      const auto* i = static_cast<const IfCommand*>(c->payload);
      CountList(i->then_list, counts);
      CountList(i->else_list, counts);
    } else if (c->kind == kSwitch) {
      for (const SwitchCase* s = static_cast<const SwitchCommand*>(c->payload)->first_case; s != nullptr; s = s->next) {
        CountList(s->body, counts);
      }
    }
  }
}

}  // namespace

std::string Diff(const ScriptProgram& a, const ScriptProgram& b) {
  // The full counts are compared before the limit below is applied, so a surplus on one side is
  // still reported.
  if (a.state_count != b.state_count) return "state count " + N(a.state_count) + " vs " + N(b.state_count);
  const std::uint32_t states = a.state_count < kMaxStates ? a.state_count : kMaxStates;
  for (std::uint32_t i = 0; i < states; ++i) {
    const ScriptState& sa = a.states[i];
    const ScriptState& sb = b.states[i];
    if (sa.id != sb.id) return "state " + N(i) + ": id " + N(sa.id) + " vs " + N(sb.id);
    if (auto d = CompareState(sa, sb, "state " + N(i) + " (id " + N(sa.id) + ")")) return *d;
  }
  return {};
}

Counts Count(const ScriptProgram& program) {
  Counts counts;
  // Limits the walk to kMaxStates, as Diff does.
  const std::uint32_t states = program.state_count < kMaxStates ? program.state_count : kMaxStates;
  for (std::uint32_t i = 0; i < states; ++i) {
    const ScriptState& s = program.states[i];
    CountList(s.on_entry, counts);
    CountList(s.on_exit, counts);
    CountList(s.on_update, counts);
    const std::uint32_t handlers = s.handler_count < kMaxHandlers ? s.handler_count : kMaxHandlers;
    for (std::uint32_t j = 0; j < handlers; ++j) {
      CountList(s.handlers[j].on_receipt, counts);
      CountList(s.handlers[j].on_send, counts);
    }
  }
  return counts;
}

}  // namespace vux::script_program
