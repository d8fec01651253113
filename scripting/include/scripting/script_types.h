#pragma once
// The parsed form shared by the object-script and world-script engines:
// typed values, operands, command nodes and the payload records of the
// commands both languages know. Every record is plain data, allocated
// zero-filled through a Memory (script_program.h) and owned by its command.
#include <cstdint>

namespace vux::script {

// A value an object answers or accepts.
enum ValueType : std::int32_t {
  kTruth = 0,    // only the low 8 bits of the payload count
  kText = 1,     // payload: a script text handle (script_text.h)
  kInteger = 2,  // 32 bits, compared and converted as unsigned
  kFloat = 3,    // IEEE single
};

struct ScriptValue {
  std::int32_t type = 0;
  std::uint32_t payload = 0;
};

// Operand kinds besides the engine value ids of the vocabularies.
inline constexpr std::uint32_t kOperandText = 54;        // payload: NUL-terminated text
inline constexpr std::uint32_t kOperandRandDword = 227;  // payload: int32 bound
inline constexpr std::uint32_t kOperandRandom = 228;     // payload: int32 one-in-n
inline constexpr std::uint32_t kOperandNumber = 232;     // payload: float32
inline constexpr std::uint32_t kOperandNone = 272;       // optional operand not given
// Engine values with a meaning of their own in the runtime.
inline constexpr std::uint32_t kValueTrue = 230;
inline constexpr std::uint32_t kValueFalse = 231;
inline constexpr std::uint32_t kValueDefault = 235;  // matches anything in a condition

struct ScriptOperand {
  std::uint32_t kind;
  void* payload;  // owned literal, null for value ids
};

enum CommandKind : std::uint32_t {
  kFunction = 0,
  kMessage = 1,
  kChangeState = 2,
  kPlayAnimation = 3,  // object scripts only
  kIf = 4,
  kSwitch = 5,  // object scripts only
  kAdd = 6,
  kMinus = 7,
  kDivide = 8,
  kMultiply = 9,
  kSet = 10,
  kPlaySound = 11,
  // 12 to 25: world scripts only (world_script.h).
  kCreate = 12,
  kPath = 13,
  kGrass = 14,
  kLoadScript = 15,
  kArea = 16,
  kBoatPoint = 17,
  kBoatEntry = 18,
  kBoatExit = 19,
  kBoatEvent = 20,
  kCircuitPoint = 21,
  kDisaster = 22,
  kWeather = 23,
  kMoveCamera = 24,
  kShowMenu = 25,
  kUnrecognized = 26,  // both interpreters stop the game on it
};

enum ConditionOp : std::int32_t {
  kAnd = 0,
  kOr = 1,
  kGreater = 2,
  kLess = 3,
  kEqual = 4,
  kLessEqual = 5,
  kGreaterEqual = 6,
  kNotEqual = 7,
};

struct ScriptCommand {
  ScriptCommand* next;
  std::uint32_t kind;  // CommandKind
  void* payload;       // the record of the kind
};

struct FunctionCommand {
  std::int32_t function;
};

struct MessageCommand {
  std::int32_t message;
  ScriptOperand receiver;
  ScriptOperand data;
  ScriptOperand flags;
  ScriptOperand float_data;  // kOperandNone when not given
  ScriptOperand state;
  ScriptOperand send_from;
  float time;
  float max_time;
};

struct ChangeStateCommand {
  std::int32_t state;
  float time;
};

inline constexpr std::int32_t kNoEndMessage = 108;

struct AnimationCommand {
  char* name;
  char* finish_name;         // null when not given
  std::int32_t end_message;  // kNoEndMessage: none
  std::int32_t exit_state;   // 0: none
  float max_time;
  std::uint8_t reverse;
  std::uint8_t not_looped;
};

struct IfCommand {
  ScriptCommand* then_list;
  ScriptCommand* else_list;
  ScriptOperand left;
  ScriptOperand right;  // kOperandNone for a single-value condition
  std::int32_t op;      // ConditionOp
  std::int32_t else_flag;
};

struct SwitchCase {
  ScriptOperand value;
  ScriptCommand* body;
  SwitchCase* next;
};

struct SwitchCommand {
  SwitchCase* first_case;
  ScriptOperand value;
};

struct ValueCommand {
  ScriptOperand target;
  ScriptOperand source;
};

struct SoundCommand {
  char* name;
};

inline constexpr std::int32_t kUnset = 0x0FFFFFFF;

// One "Message" block of a state.
struct ScriptHandler {
  std::int32_t message;  // kUnset while unused
  ScriptCommand* on_receipt;
  ScriptCommand* on_send;
};

}  // namespace vux::script
