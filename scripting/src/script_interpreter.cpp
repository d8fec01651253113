/*
 * Runs the command lists of an object script against one ScriptObject. ExecuteScriptCommands walks
 * a list and passes commands to RunCommand, which picks a runner; If and Switch call
 * ExecuteScriptCommands again for the chosen body, so nesting becomes recursion. Values travel as
 * ScriptValue, a type tag with a 32-bit payload: Read fetches one for an operand, the conversions
 * at the top interpret it, and Write hands a result back to the object. Random operands draw from
 * GameRand, so the order and number of reads affect later draws.
 */
#include <cmath>
#include <cstring>

#include "base/ascii.h"
#include "game/fatal_error.h"
#include "script_module.h"
#include "script_numbers.h"
#include "scripting/script_runtime.h"
#include "scripting/script_text.h"

namespace vux::script {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

float PayloadFloat(std::uint32_t payload) {
  float value;
  std::memcpy(&value, &payload, sizeof value);
  return value;
}

std::uint32_t FloatPayload(float value) {
  std::uint32_t payload;
  std::memcpy(&payload, &value, sizeof payload);
  return payload;
}

namespace {

// A float truncated toward zero, low 32 bits kept; 0 when it has no integer.
std::uint32_t FloatAsInteger(float value) {
  if (std::isnan(value) || std::fabs(static_cast<double>(value)) >= kTwoTo63) return 0;
  // The step through int64 keeps negative values defined: -1.5 becomes -1 and then 0xFFFFFFFF.
  // Without the check above, a float too large for int64 would make this cast undefined.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

}  // namespace

std::uint32_t AsInteger(const ScriptValue& value) {
  switch (value.type) {
    case kFloat: return FloatAsInteger(PayloadFloat(value.payload));
    case kInteger: return value.payload;
    case kTruth: return value.payload & 0xFFu;
    default: return 0;
  }
}

// Integers are widened as unsigned, so a payload of 0xFFFFFFFF reads as 4294967295, not -1.
double AsNumber(const ScriptValue& value) {
  switch (value.type) {
    case kFloat: return PayloadFloat(value.payload);
    case kInteger: return static_cast<double>(value.payload);
    case kTruth: return static_cast<double>(value.payload & 0xFFu);
    default: return 0.0;
  }
}

// NaN fails both float comparisons and counts as false. A fraction such as 0.5 is true here,
// although AsInteger would turn it into 0.
bool AsTruth(const ScriptValue& value) {
  switch (value.type) {
    case kFloat: {
      const float f = PayloadFloat(value.payload);
      return f < 0.0f || f > 0.0f;
    }
    case kInteger: return value.payload != 0;
    case kTruth: return (value.payload & 0xFFu) != 0;
    default: return false;
  }
}

// payload is a pointer carried in a long, and id fixes the type behind it: characters, a
// std::int32_t or a float. The parser's Literal has to store the same types. On false, out is left
// as it was.
bool AnswerLiteralOperand(ScriptValue& out, int id, long payload) {
  const void* literal = reinterpret_cast<const void*>(payload);
  switch (id) {
    case kOperandText:
      out = ScriptValue{kText, text::ScriptStringHandle(static_cast<const char*>(literal))};
      return true;
    case kOperandRandDword: {
      const auto bound = static_cast<std::uint32_t>(*static_cast<const std::int32_t*>(literal));
      // The result lies between 0 and bound - 1: bound 6 with a draw of 20 gives 2. A zero bound
      // gives 0 without a draw, which keeps the modulo from dividing by zero.
      out = ScriptValue{kInteger, bound == 0 ? 0u : static_cast<std::uint32_t>(object::detail::GameRand()) % bound};
      return true;
    }
    case kOperandRandom: {
      const auto bound = static_cast<std::uint32_t>(*static_cast<const std::int32_t*>(literal));
      // True when the draw is a multiple of bound: with bound 4, a draw of 8 hits and 5 does not.
      // A zero bound hits without drawing.
      const bool hit = bound == 0 || static_cast<std::uint32_t>(object::detail::GameRand()) % bound == 0;
      out = ScriptValue{kTruth, hit ? 1u : 0u};
      return true;
    }
    case kOperandNumber:
      out = ScriptValue{kFloat, FloatPayload(*static_cast<const float*>(literal))};
      return true;
    default:
      return false;
  }
}

}  // namespace vux::script

namespace vux::object {

using namespace script;

namespace {

constexpr double kEqualTolerance = 9.999999747378752e-06;  // 0.00001 in single precision

ScriptValue Read(ScriptObject* object, const ScriptOperand& operand) {
  // A number literal reads alike for every object (AnswerLiteralOperand's
  // 232), and it is the commonest operand of all: answered here rather than
  // through the object's chain of value tables.
  if (operand.kind == kOperandNumber && operand.payload != nullptr) {
    std::uint32_t bits;
    std::memcpy(&bits, operand.payload, sizeof bits);
    return ScriptValue{kFloat, bits};
  }
  ScriptValue value{};
  object->GetValue(&value, static_cast<int>(operand.kind), reinterpret_cast<long>(operand.payload));
  return value;
}

void Write(ScriptObject* object, const ScriptOperand& operand, std::int32_t type, std::uint32_t payload) {
  object->SetValue(static_cast<int>(operand.kind), reinterpret_cast<long>(operand.payload), type,
                   static_cast<int>(payload));
}

bool Usable(double a) { return !std::isnan(a); }

// A valid text handle's text, or null (a tag or index out of range).
const char* HandleText(std::uint32_t payload) { return text::TextOfHandle(payload); }

bool TextsEqual(const char* a, const char* b) {
  return a != nullptr && b != nullptr && ascii::EqualsNoCase(a, b);
}

// A text literal supports only equality tests; under another operator the condition is false. The
// literal is compared directly as characters, without becoming a handle.
bool CompareWithLiteral(ScriptObject* object, const ScriptOperand& left, const ScriptOperand& right, int op) {
  if (op != kEqual && op != kNotEqual) return false;
  const ScriptValue l = Read(object, left);
  // A value that is no valid handle has no text: it equals no literal.
  const bool equal = TextsEqual(HandleText(l.payload), static_cast<const char*>(right.payload));
  return op == kEqual ? equal : !equal;
}

bool LeftIntegerUsable(const ScriptValue& v) {
  if (v.type == kFloat) {
    const float f = PayloadFloat(v.payload);
    return !std::isnan(f) && std::fabs(static_cast<double>(f)) < 9223372036854775808.0;
  }
  return v.type == kTruth || v.type == kInteger;
}

// The left type alone picks the comparison. Integer 3 equals float 3.7 because the right side is
// truncated to 3, but float 3.7 on the left does not equal integer 3. When numbers are compared as
// doubles, NaN on either side counts as equal.
bool Equal(const ScriptValue& l, const ScriptValue& r) {
  if (l.type == kInteger) return AsInteger(l) == AsInteger(r);
  if (l.type == kText) return TextsEqual(HandleText(l.payload), HandleText(r.payload));
  const double a = AsNumber(l);
  const double b = AsNumber(r);
  if (!Usable(a) || !Usable(b)) return true;
  return std::fabs(a - b) <= kEqualTolerance;
}

bool Compare(const ScriptValue& l, const ScriptValue& r, int op) {
  const double a = static_cast<double>(static_cast<float>(AsNumber(l)));
  const double b = AsNumber(r);
  const bool nan = !Usable(a) || !Usable(b);
  switch (op) {
    // Both sides are truncated first, so 0.5 && 1 is false, although a lone 0.5 is true through
    // AsTruth.
    case kAnd: return LeftIntegerUsable(l) && AsInteger(l) != 0 && AsInteger(r) != 0;
    case kOr: return (LeftIntegerUsable(l) && AsInteger(l) != 0) || AsInteger(r) != 0;
    // Outside the integer branches below, NaN makes kGreater and kGreaterEqual true but kLess and
    // kLessEqual false.
    case kGreater: return nan || b < a;
    case kLess: return !nan && b > a;
    case kEqual: return Equal(l, r);
    case kLessEqual:
      // An integer on the left truncates the right side and compares unsigned: 3 <= 2.9 is tested
      // as 3 <= 2 and fails.
      if (l.type == kInteger) return AsInteger(l) <= AsInteger(r);
      return !nan && a <= b;
    case kGreaterEqual:
      if (l.type == kInteger) return AsInteger(l) >= AsInteger(r);
      return nan || a >= b;
    case kNotEqual: {
      if (l.type == kInteger) return AsInteger(l) != AsInteger(r);
      // Unlike Equal, this comparison has no tolerance, and NaN on either side gives false. The
      // two are therefore not exact opposites, and one cannot be replaced by negating the other.
      const double left = l.type == kFloat || l.type == kTruth ? AsNumber(l) : 0.0;
      return Usable(left) && Usable(b) && left != b;
    }
    default: return false;
  }
}

// The 32-bit word a Message command takes from receiver, data and flags.
std::int32_t MessageWord(const ScriptValue& v) {
  if (v.type == kInteger) return static_cast<std::int32_t>(v.payload);
  if (v.type == kTruth) return static_cast<std::int32_t>(v.payload & 0xFFu);
  // Types other than integer and truth have their bits read as a float: payload 0x40A00000 gives
  // 5.
  return static_cast<std::int32_t>(AsInteger(ScriptValue{kFloat, v.payload}));
}

// State and send-from: floats converted, truth masked, anything else raw.
std::int32_t StateWord(const ScriptValue& v) {
  if (v.type == kFloat) return static_cast<std::int32_t>(AsInteger(v));
  if (v.type == kTruth) return static_cast<std::int32_t>(v.payload & 0xFFu);
  return static_cast<std::int32_t>(v.payload);
}

float MessageFloat(const ScriptValue& v) {
  if (v.type == kInteger) return static_cast<float>(static_cast<double>(v.payload));
  if (v.type == kTruth) return static_cast<float>(v.payload & 0xFFu);
  return PayloadFloat(v.payload);
}

// Zero and NaN both mean that no time was given; a negative value still counts as a time.
bool IsTime(float t) { return t != 0.0f && !std::isnan(t); }

// The parser marks absent options with kOperandNone, and they fall back to 0, the object's current
// state and its own id. Keep the order of the reads: a random operand draws when it is read, so
// another order would give the fields different draws.
void RunMessage(ScriptObject* object, const MessageCommand& c) {
  messages::Message m;
  m.receiver = MessageWord(Read(object, c.receiver));
  m.data = MessageWord(Read(object, c.data));
  m.flags = MessageWord(Read(object, c.flags));
  m.float_data = c.float_data.kind == kOperandNone ? 0.0f : MessageFloat(Read(object, c.float_data));
  m.extra = c.state.kind == kOperandNone ? object->ScriptCurrentState() : StateWord(Read(object, c.state));
  m.sender = c.send_from.kind == kOperandNone ? object->ScriptObjectId() : StateWord(Read(object, c.send_from));
  m.type = c.message;
  if (IsTime(c.max_time)) {
    // The factor is very close to 1/32767, so a draw of 32767 gives 1 - 2^-30. With time 2 and
    // max_time 4, a draw of 0 delays by 2 and one of 32767 by practically 4.
    const double r = static_cast<double>(detail::GameRand()) * (1.0 / 32768.0 + 1.0 / 1073741824.0);
    const double delay = static_cast<double>(c.time) + (static_cast<double>(c.max_time) - c.time) * r;
    object->SendDelayed(m, script_program::detail::ToFloat(delay));
  } else if (IsTime(c.time)) {
    object->SendDelayed(m, c.time);
  } else {
    object->Send(m);
  }
}

// The state is not switched here. The object sends itself message 3 with the wanted state in data,
// at once or after c.time.
void RunChangeState(ScriptObject* object, const ChangeStateCommand& c) {
  messages::Message m;
  m.sender = m.receiver = object->ScriptObjectId();
  m.type = 3;
  m.data = c.state;
  if (IsTime(c.time)) {
    object->SendDelayed(m, c.time);
  } else {
    object->Send(m);
  }
}

void RunAnimation(ScriptObject* object, const AnimationCommand& a) {
  float duration;
  // finish_name takes precedence and carries the exit state along; an exit state alone comes next.
  // Only the last case looks at not_looped, and it passes -1 as the exit state.
  if (a.finish_name != nullptr) {
    duration = object->PlayAnimation(a.name, a.reverse, a.exit_state, 0, a.finish_name);
  } else if (a.exit_state != 0) {
    duration = object->PlayAnimation(a.name, a.reverse, a.exit_state, 0, nullptr);
  } else {
    duration = object->PlayAnimation(a.name, a.reverse, -1, a.not_looped != 0 ? 0u : 1u, nullptr);
  }
  // The end message goes to the object itself, delayed by the duration PlayAnimation returned, so
  // the animation has to be started first.
  if (a.end_message == kNoEndMessage) return;
  messages::Message m;
  m.sender = m.receiver = object->ScriptObjectId();
  m.type = a.end_message;
  m.extra = object->ScriptCurrentState();
  object->SendDelayed(m, duration);
}

// The first matching Case runs and ends the Switch; there is no fall-through, and without a match
// nothing runs. kValueDefault matches whatever the value is, so a Case holding it hides the cases
// after it.
void RunSwitch(ScriptObject* object, const SwitchCommand& s) {
  if (s.value.kind != kOperandRandDword && s.value.kind != kOperandRandom) {
    for (const SwitchCase* c = s.first_case; c != nullptr; c = c->next) {
      if (EvaluateScriptCondition(object, s.value, c->value, kEqual)) return ExecuteScriptCommands(object, c->body);
    }
    return;
  }
  // A random value is drawn once and held for the whole loop; evaluating it per Case would draw
  // again each time. RandDWORD3 yielding 2 becomes the number 2.0 and matches Case 2. number must
  // outlive the loop because right points to it.
  const ScriptValue v = Read(object, s.value);
  float number = 0.0f;
  ScriptOperand right{};
  if (s.value.kind == kOperandRandDword) {
    number = v.type == kFloat ? PayloadFloat(v.payload) : static_cast<float>(static_cast<double>(v.payload));
    right = ScriptOperand{kOperandNumber, &number};
  } else {
    right = ScriptOperand{(v.payload & 0xFFu) != 0 ? kValueTrue : kValueFalse, nullptr};
  }
  for (const SwitchCase* c = s.first_case; c != nullptr; c = c->next) {
    if (EvaluateScriptCondition(object, c->value, right, kEqual)) return ExecuteScriptCommands(object, c->body);
  }
}

void RunSound(ScriptObject* object, const SoundCommand& s) {
  auto play = detail::Module().services.play_sound_3d;
  if (play == nullptr) return;
  float position[3];
  object->ScriptPosition(position);
  play(s.name, position, 1, -1);
}

void RunCommand(ScriptObject* object, const ScriptCommand& command) {
  const void* p = command.payload;
  switch (command.kind) {
    case kFunction: {
      const int id = static_cast<const FunctionCommand*>(p)->function;
      if (id != 180) object->CallFunction(id);  // 180 "Debug" does nothing
      return;
    }
    case kMessage: return RunMessage(object, *static_cast<const MessageCommand*>(p));
    case kChangeState: return RunChangeState(object, *static_cast<const ChangeStateCommand*>(p));
    case kPlayAnimation: return RunAnimation(object, *static_cast<const AnimationCommand*>(p));
    case kIf: {
      const auto& c = *static_cast<const IfCommand*>(p);
      return ExecuteScriptCommands(object, EvaluateScriptCondition(object, c.left, c.right, c.op) ? c.then_list
                                                                                                    : c.else_list);
    }
    case kSwitch: return RunSwitch(object, *static_cast<const SwitchCommand*>(p));
    case kAdd:
    case kMinus:
    case kDivide:
    case kMultiply: {
      const auto& v = *static_cast<const ValueCommand*>(p);
      // The operation is the distance from kAdd, so kAdd, kMinus, kDivide and kMultiply must stay
      // consecutive in this order to match 0 to 3 in IntegerResult and FloatResult.
      return ApplyScriptArithmetic(object, static_cast<int>(command.kind - kAdd), v.target, v.source);
    }
    case kSet: {
      const auto& v = *static_cast<const ValueCommand*>(p);
      const ScriptValue source = Read(object, v.source);
      return Write(object, v.target, source.type, source.payload);
    }
    case kPlaySound: return RunSound(object, *static_cast<const SoundCommand*>(p));
    case kUnrecognized: game::FatalError("An object script ran an unrecognized command");
    default: return;  // world-script commands and unknown kinds
  }
}

// Unsigned arithmetic wraps at 32 bits: 3 - 5 gives 4294967294. Division is unsigned too and gives
// 0 for a zero divisor.
std::uint32_t IntegerResult(int op, std::uint32_t t, std::uint32_t s) {
  switch (op) {
    case 0: return t + s;
    case 1: return t - s;
    case 2: return s == 0 ? 0u : t / s;
    default: return t * s;
  }
}

double FloatResult(int op, double t, double s) {
  switch (op) {
    case 0: return s + t;
    case 1: return t - s;
    case 2: return t / s;
    default: return s * t;
  }
}

}  // namespace

// A null list is an empty one. RunCommand dereferences the payload of the kinds it runs, so a
// command without one is skipped and the list goes on.
void ExecuteScriptCommands(ScriptObject* object, const ScriptCommand* list) {
  for (const ScriptCommand* c = list; c != nullptr; c = c->next) {
    if (c->payload == nullptr && c->kind <= kPlaySound) continue;
    RunCommand(object, *c);
  }
}

// Special cases come first. A default operand makes the condition true before anything is read, a
// text literal on the right is compared as text, and a missing right operand tests the truth of
// the left one, ignoring op.
bool EvaluateScriptCondition(ScriptObject* object, const ScriptOperand& left, const ScriptOperand& right, int op) {
  if (left.kind == kValueDefault || right.kind == kValueDefault) return true;
  if (right.kind == kOperandText) return CompareWithLiteral(object, left, right, op);
  if (right.kind == kOperandNone) return AsTruth(Read(object, left));
  const ScriptValue l = Read(object, left);
  const ScriptValue r = Read(object, right);
  return Compare(l, r, op);
}

// The target's type decides the arithmetic. Integer 10 plus 2.9 truncates the source and writes
// integer 12; float 1.5 plus integer 2 writes float 3.5.
void ApplyScriptArithmetic(ScriptObject* object, int op, const ScriptOperand& target, const ScriptOperand& source) {
  const ScriptValue t = Read(object, target);
  const ScriptValue s = Read(object, source);
  if (t.type == kInteger) {
    const std::uint32_t value = s.type == kFloat ? AsInteger(s) : s.payload;
    return Write(object, target, kInteger, IntegerResult(op, t.payload, value));
  }
  const double tv = PayloadFloat(t.payload);
  const double sv = s.type == kFloat ? static_cast<double>(PayloadFloat(s.payload)) : static_cast<double>(s.payload);
  Write(object, target, kFloat, FloatPayload(script_program::detail::ToFloat(FloatResult(op, tv, sv))));
}

}  // namespace vux::object
