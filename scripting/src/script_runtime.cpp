/*
 * Runs object scripts: loads a program from the content pack, finds the states that match an
 * object's current state id, and hands their command lists to ExecuteScriptCommands. Entry, exit,
 * update and send use the first state with the id, while receipt goes through all states that
 * share it until one handles the message. Game functions such as rand, post and world_paused come
 * from the services in the shared module. They may be null, and each call checks for that. The
 * vocabulary must be loaded into the same module before ScriptProgramLoad is called.
 */
#include "scripting/script_runtime.h"

#include <exception>
#include <filesystem>
#include <string>

#include "base/call_counter.h"
#include "base/file_message.h"
#include "content/script_pack.h"
#include "game/fatal_error.h"
#include "script_module.h"
#include "scripting/script_parse.h"

namespace vux::object {

using namespace script;

namespace detail {

// Without a rand service the result is a constant 0, so random choices in scripts become
// predictable.
int GameRand() {
  auto rand = Module().services.rand;
  return rand != nullptr ? rand() : 0;
}

}  // namespace detail

namespace {

// Each counter is raised at the top of its function, so calls that find no state, or that stop
// because the world is paused, are counted too.
test::CallCounter g_load("objects.script-load");
test::CallCounter g_construct("objects.script-construct");
test::CallCounter g_destruct("objects.script-destruct-states");
test::CallCounter g_entry("objects.script-run-on-entry");
test::CallCounter g_exit("objects.script-run-on-exit");
test::CallCounter g_update("objects.script-run-on-update");
test::CallCounter g_receipt("objects.script-run-on-receipt");
test::CallCounter g_send("objects.script-send-message");
test::CallCounter g_send_delayed("objects.script-send-message-delayed");


// The first state of the id below the count, from a plain scan from `from`.
const ScriptState* ScanStates(const ScriptProgram& program, int id, std::uint32_t from) {
  const std::uint32_t count = program.state_count < kMaxStates ? program.state_count : kMaxStates;
  for (std::uint32_t i = from; i < count; ++i) {
    if (program.states[i].id == id) return &program.states[i];
  }
  return nullptr;
}

// The next state of `state`'s id after it (index + 1 in the chains; 0: none),
// or the first state of the id for a null `state`.
const ScriptState* IndexedState(const ScriptProgram& program, int id, const ScriptState* state) {
  const std::uint32_t count = program.state_count < kMaxStates ? program.state_count : kMaxStates;
  // Ids outside the index, including negative ones after the cast, have no chain and are found by
  // scanning. The scan starts just after `state`, so both ways return the same order.
  if (static_cast<std::uint32_t>(id) >= kIndexedStateIds) {
    return ScanStates(program, id, state == nullptr ? 0 : static_cast<std::uint32_t>(state - program.states.data()) + 1);
  }
  // `state` must point into program.states, since its position in the array is what selects the
  // chain entry.
  const std::uint32_t next = state == nullptr ? program.first_of_id[static_cast<std::uint32_t>(id)]
                                              : program.next_of_id[static_cast<std::size_t>(state - program.states.data())];
  // A chain runs in state order, so a state at or past the count ends it.
  return next != 0 && next <= count ? &program.states[next - 1] : nullptr;
}

// The states of `id` in order: NextState(program, id, nullptr) is the first.
const ScriptState* NextState(const ScriptProgram& program, int id, const ScriptState* state) {
  const ScriptState* found = IndexedState(program, id, state);
#ifndef NDEBUG
  // The net for an index that disagrees with its states (only
  // script_program's writers change them, and they rebuild it).
  const std::uint32_t from = state == nullptr ? 0 : static_cast<std::uint32_t>(state - program.states.data()) + 1;
  if (found != ScanStates(program, id, from)) {
    game::FatalError("An object script's state index disagrees with its states");
  }
#endif
  return found;
}

const ScriptState* FindState(const ScriptProgram& program, int id) { return NextState(program, id, nullptr); }

// With needs_send_list set, a handler for the message that has no send list is passed over. If
// handlers 0 and 2 both match and only 2 has a send list, the result is 2 with the flag and 0
// without it.
const ScriptHandler* FindHandler(const ScriptState& state, int message, bool needs_send_list) {
  const std::uint32_t count = state.handler_count < kMaxHandlers ? state.handler_count : kMaxHandlers;
  for (std::uint32_t j = 0; j < count; ++j) {
    const ScriptHandler& handler = state.handlers[j];
    if (handler.message == message && (!needs_send_list || handler.on_send != nullptr)) return &handler;
  }
  return nullptr;
}

// Runs the sender's send list for the message type in its current state.
void RunSendList(const ScriptProgram& program, ScriptObject* sender, const messages::Message& message) {
  const ScriptState* state = FindState(program, sender->ScriptCurrentState());
  if (state == nullptr) return;
  if (const ScriptHandler* handler = FindHandler(*state, message.type, true)) {
    ExecuteScriptCommands(sender, handler->on_send);
  }
}

}  // namespace

// Also clears the scratch data through the service, when one is set.
void ScriptProgramConstruct(ScriptProgram& program) {
  g_construct.Count();
  script_program::Construct(program);
  if (auto clear = detail::Module().services.clear_scratch) clear();
}

void ScriptProgramDestructStates(ScriptProgram& program) {
  g_destruct.Count();
  script_program::DestructStates(program, script_program::GameMemory());
}

// A missing vocabulary, an unreadable script and a parse failure all end in FatalError; only a
// successful parse returns from inside the try block.
void ScriptProgramLoad(ScriptProgram& program, const char* path) {
  g_load.Count();
  const detail::ScriptModule& module = detail::Module();
  if (!module.loaded) {
    game::FatalError("Cannot load scripts/object_vocabulary.json (%s).\r\nImport the game data again",
                     module.error.c_str());
  }
  std::string text;
  std::string error;
  std::filesystem::path file;
  if (!script_pack::ReadPackScript(module.pack_directory, path, script_pack::kObject, text, error, file)) {
    game::FatalError("%s (%s)", error.c_str(), path);
  }
  // Taken before the '.' is added, so the parser is told the real length while the character just
  // past it is still readable and is a '.'.
  const unsigned long length = text.size();
  text += '.';
  std::string reason;
  try {
    script_program::Parse(program, text.data(), length, module.vocabulary, script_program::GameMemory());
    return;
  } catch (const script_program::ParseError& e) {
    // The pack file and its line, where the player can look.
    reason = file_message::AtLine(file, script_pack::FileLine(text, e.offset()), e.what());
  } catch (const std::exception& e) {
    // Other exceptions carry no text offset, so the message names the file without a line.
    reason = file_message::Value(file, e.what());
  }
  game::FatalError("%s", reason.c_str());
}

void ScriptProgramRunOnEntry(ScriptProgram& program, ScriptObject* object, int state) {
  g_entry.Count();
  if (const ScriptState* s = FindState(program, state)) ExecuteScriptCommands(object, s->on_entry);
}

void ScriptProgramRunOnExit(ScriptProgram& program, ScriptObject* object, int state) {
  g_exit.Count();
  if (const ScriptState* s = FindState(program, state)) ExecuteScriptCommands(object, s->on_exit);
}

void ScriptProgramRunOnUpdate(ScriptProgram& program, ScriptObject* object, int state) {
  g_update.Count();
  // Only updates stop while the world is paused; entry, exit and message lists still run.
  if (auto paused = detail::Module().services.world_paused; paused != nullptr && paused()) return;
  if (const ScriptState* s = FindState(program, state)) ExecuteScriptCommands(object, s->on_update);
}

// Returns true once a handler for the message type is found, even if its receipt list is empty;
// later states with the same id are then not tried.
bool ScriptProgramRunOnReceipt(ScriptProgram& program, ScriptObject* object, const messages::Message& message) {
  g_receipt.Count();
  // Read once, so the search keeps to the state the object was in when the message arrived.
  const int state = object->ScriptCurrentState();
  for (const ScriptState* s = NextState(program, state, nullptr); s != nullptr; s = NextState(program, state, s)) {
    if (const ScriptHandler* handler = FindHandler(*s, message.type, false)) {
      ExecuteScriptCommands(object, handler->on_receipt);
      return true;
    }
  }
  return false;
}

void ScriptProgramSendMessage(ScriptProgram& program, ScriptObject* sender, const messages::Message& message) {
  g_send.Count();
  // The send list can run commands that change the object behind the reference, so the copy keeps
  // what is posted equal to what was passed in.
  const messages::Message copy = message;
  // The sender's own list runs before the message is posted, and it runs even when no post service
  // is set.
  RunSendList(program, sender, copy);
  if (auto post = detail::Module().services.post) post(copy);
}

void ScriptProgramSendMessageDelayed(ScriptProgram& program, ScriptObject* sender, const messages::Message& message,
                                     float delay) {
  g_send_delayed.Count();
  const messages::Message copy = message;
  // Runs now; the delay applies only to the posted message.
  RunSendList(program, sender, copy);
  if (auto post = detail::Module().services.post_delayed) post(copy, delay);
}

}  // namespace vux::object

namespace vux::script {

// Replaces the whole set, so a service left null in the new one is switched off.
void SetRuntimeServices(const RuntimeServices& services) { object::detail::Module().services = services; }

}  // namespace vux::script
