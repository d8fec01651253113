#pragma once
// Loading object scripts from the pack and running them for one object at a
// time. Objects forward their state entry, state exit, tick, received and
// sent messages here; the interpreter calls back into the object through
// ScriptObject. The interpreter is re-entrant: a message it sends can run
// handlers of other objects, and of the same object, before it returns.
#include <cstdint>

#include "scripting/message.h"
#include "scripting/script_program.h"
#include "scripting/script_types.h"

namespace vux::script {

// What the runtime needs of an object that carries a script.
class ScriptObject {
 public:
  virtual ~ScriptObject() = default;
  virtual std::int32_t ScriptObjectId() const = 0;
  virtual std::int32_t ScriptCurrentState() const = 0;
  // World position x, y, z.
  virtual void ScriptPosition(float out[3]) const = 0;

  virtual void Send(messages::Message message) = 0;
  virtual void SendDelayed(messages::Message message, float delay) = 0;
  // Starts an animation; returns its duration in game seconds.
  virtual float PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop,
                              const char* finish_name) = 0;
  // `id` is an engine value id or a literal operand kind (54, 227, 228, 232),
  // `payload` the operand's payload pointer (AnswerLiteralOperand decodes it).
  // The interpreter answers number literals (232) of script operands itself;
  // other callers may still ask the object for them.
  virtual void GetValue(ScriptValue* out, int id, long payload) = 0;
  virtual void SetValue(int id, long payload, int type, int value) = 0;
  virtual void CallFunction(int id) = 0;
};

// The game services the runtime reaches; the game fills them once at start-up.
// Missing ones do nothing (rand gives 0, world_paused false).
struct RuntimeServices {
  void (*post)(const messages::Message& message) = nullptr;
  void (*post_delayed)(const messages::Message& message, float delay) = nullptr;
  int (*rand)() = nullptr;  // the game generator, 0 to 32767
  // The current sound's Play3D at a world position (flag byte 1, integer -1).
  void (*play_sound_3d)(const char* name, const float position[3], unsigned char flag, int value) = nullptr;
  bool (*world_paused)() = nullptr;  // true while a World exists and is paused
  void (*clear_scratch)() = nullptr;  // clears the game's object-script scratch fields
};
void SetRuntimeServices(const RuntimeServices& services);

// Answers the literal operand kinds every object answers alike: 54 the text
// handle of the literal (type 1), 227 Rand() modulo the number (0 for 0;
// type 2), 228 true when the number is 0 or Rand() modulo it is 0 (type 0),
// 232 the float (type 3). False for any other id.
bool AnswerLiteralOperand(ScriptValue& out, int id, long payload);

// Conversions: as integer (a float truncated toward zero to 64 bits, low 32
// bits kept, 0 for NaN or magnitude 2^63 or more; truth: low 8 bits; other
// types 0), as number (integer unsigned), and truth.
std::uint32_t AsInteger(const ScriptValue& value);
double AsNumber(const ScriptValue& value);
bool AsTruth(const ScriptValue& value);
// The float of `value`'s payload bits, and back.
float PayloadFloat(std::uint32_t payload);
std::uint32_t FloatPayload(float value);

}  // namespace vux::script

namespace vux::object {

using script::ScriptObject;
using script::ScriptProgram;

// Counts "objects.script-construct", runs Construct and clears the scratch fields.
void ScriptProgramConstruct(ScriptProgram& program);
// Counts "objects.script-destruct-states" and runs DestructStates with the game's Memory.
void ScriptProgramDestructStates(ScriptProgram& program);

// Loads the pack's converted script for `path` (Mirtavale's name of it, such
// as data\Script\Object\GuestLogic.lgc) into a constructed program. Failures
// end the game: "Cannot load scripts/object_vocabulary.json (%s).\r\nImport
// the game data again" without a vocabulary, "%s (%s)" (reason, path) for an
// unreadable script or a parse error.
void ScriptProgramLoad(ScriptProgram& program, const char* path);

// Run the entry, exit or update list of the first state with that id.
// RunOnUpdate does nothing while the world is paused.
void ScriptProgramRunOnEntry(ScriptProgram& program, ScriptObject* object, int state);
void ScriptProgramRunOnExit(ScriptProgram& program, ScriptObject* object, int state);
void ScriptProgramRunOnUpdate(ScriptProgram& program, ScriptObject* object, int state);
// Runs the receipt list of the handler for the message type in the object's
// current state; true when a state with that id has such a handler.
bool ScriptProgramRunOnReceipt(ScriptProgram& program, ScriptObject* object, const messages::Message& message);
// Run the sender's send list for the message type, then post the message
// (at once, or after `delay`).
void ScriptProgramSendMessage(ScriptProgram& program, ScriptObject* sender, const messages::Message& message);
void ScriptProgramSendMessageDelayed(ScriptProgram& program, ScriptObject* sender, const messages::Message& message,
                                     float delay);

// The interpreter: runs a command list front to back for `object`.
void ExecuteScriptCommands(ScriptObject* object, const script::ScriptCommand* list);
// A condition of an If or Switch case (left read before right).
bool EvaluateScriptCondition(ScriptObject* object, const script::ScriptOperand& left,
                             const script::ScriptOperand& right, int op);
// op 0 Add, 1 Minus, 2 Divide, 3 Multiply on the target; integer division
// by 0 gives 0.
void ApplyScriptArithmetic(ScriptObject* object, int op, const script::ScriptOperand& target,
                           const script::ScriptOperand& source);

}  // namespace vux::object
