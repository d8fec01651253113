/*
 * Manages the memory of a script program: sets it up empty, frees its command lists, and keeps the
 * index from a state id to its states. Freeing is mutually recursive: FreeList passes a head to
 * FreeCommand, which calls FreePayload, which calls FreeList again for lists nested in If and
 * Switch. Recursion therefore follows nesting, not list length. The index is built from the state
 * ids and the count, so a change to either goes through IndexWriter and is followed by a rebuild.
 * Freeing visits unused handler slots too, so those must hold null, which Construct sees to.
 */
#include "scripting/script_program.h"

#include <new>

#include "base/call_counter.h"
#include "script_alloc.h"
#include "scripting/script_runtime.h"

namespace vux::script_program {

using namespace script;

namespace {

// Returns null when memory runs out instead of throwing, so code that allocates through GameMemory
// has to check the result.
void* GlobalAllocate(std::size_t bytes) { return ::operator new(bytes, std::nothrow); }
void GlobalRelease(void* storage) { ::operator delete(storage); }

bool HasLiteral(std::uint32_t kind) {
  return kind == kOperandText || kind == kOperandRandDword || kind == kOperandRandom || kind == kOperandNumber;
}

// Only the literal kinds own their payload; for the other kinds it is left alone.
void FreeOperand(const ScriptOperand& operand, const Memory& memory) {
  if (HasLiteral(operand.kind)) detail::ReleaseIf(memory, operand.payload);
}

// Frees what the payload points to before the payload itself, then nulls the pointer so that a
// second call returns early. A command kind that gains an owned pointer needs a case here, or that
// memory leaks.
void FreePayload(ScriptCommand& command, const Memory& memory) {
  void* payload = command.payload;
  if (payload == nullptr) return;
  switch (command.kind) {
    case kMessage: {
      auto* m = static_cast<MessageCommand*>(payload);
      for (const ScriptOperand* o : {&m->receiver, &m->data, &m->flags, &m->float_data, &m->state, &m->send_from}) {
        FreeOperand(*o, memory);
      }
      break;
    }
    case kPlayAnimation: {
      auto* a = static_cast<AnimationCommand*>(payload);
      detail::ReleaseIf(memory, a->name);
      detail::ReleaseIf(memory, a->finish_name);
      break;
    }
    case kIf: {
      auto* c = static_cast<IfCommand*>(payload);
      FreeOperand(c->left, memory);
      FreeOperand(c->right, memory);
      FreeList(c->then_list, memory);
      FreeList(c->else_list, memory);
      break;
    }
    case kSwitch: {
      auto* s = static_cast<SwitchCommand*>(payload);
      FreeOperand(s->value, memory);
      for (SwitchCase* c = s->first_case; c != nullptr;) {
        // Read before the release below, after which the case can no longer be touched.
        SwitchCase* next = c->next;
        FreeList(c->body, memory);
        FreeOperand(c->value, memory);
        memory.release(c);
        c = next;
      }
      break;
    }
    case kAdd:
    case kMinus:
    case kDivide:
    case kMultiply:
    case kSet: {
      auto* v = static_cast<ValueCommand*>(payload);
      FreeOperand(v->target, memory);
      FreeOperand(v->source, memory);
      break;
    }
    case kPlaySound:
      detail::ReleaseIf(memory, static_cast<SoundCommand*>(payload)->name);
      break;
    default:
      break;
  }
  memory.release(payload);
  command.payload = nullptr;
}

// Leaves the list pointers dangling, so a program that stays in use must have them cleared by the
// caller, as Destroy does.
void FreeStateLists(ScriptState& state, const Memory& memory) {
  FreeList(state.on_entry, memory);
  FreeList(state.on_exit, memory);
  FreeList(state.on_update, memory);
  for (std::uint32_t j = kMaxHandlers; j-- > 0;) {
    FreeList(state.handlers[j].on_receipt, memory);
    FreeList(state.handlers[j].on_send, memory);
  }
}

}  // namespace

class IndexWriter {
 public:
  template <class T>
  static void Set(IndexedValue<T>& field, T value) {
    field.value_ = value;
  }

  // Builds the program's state index from the ids of the states below the count.
  static void Reindex(ScriptProgram& program) {
    program.first_of_id.fill(0);
    program.next_of_id.fill(0);
    const std::uint32_t count = program.state_count < kMaxStates ? program.state_count : kMaxStates;
    // Walked from the last state down, so that each id's chain ends up in state order.
    for (std::uint32_t i = count; i-- > 0;) {
      // A negative id turns into a very large unsigned number, so it normally falls outside the
      // index and is skipped here.
      const auto id = static_cast<std::uint32_t>(program.states[i].id);
      if (id >= kIndexedStateIds) continue;
      program.next_of_id[i] = program.first_of_id[id];
      // Stored as index + 1 so that 0 can mean none. If states 0 and 2 share id 5, first_of_id[5]
      // ends as 1, next_of_id[0] as 3 and next_of_id[2] as 0.
      program.first_of_id[id] = static_cast<std::uint8_t>(i + 1);
    }
  }
};

const Memory& GameMemory() {
  static const Memory memory{GlobalAllocate, GlobalRelease};
  return memory;
}

// Overwrites the list pointers without freeing them, so a program that still owns lists must go
// through Destroy first.
void Construct(ScriptProgram& program) {
  for (ScriptState& state : program.states) {
    IndexWriter::Set(state.id, kUnset);
    for (ScriptHandler& handler : state.handlers) handler = ScriptHandler{kUnset, nullptr, nullptr};
    state.handler_count = 0;
    state.on_entry = state.on_exit = state.on_update = nullptr;
  }
  SetStateCount(program, 0);
}

void SetStateId(ScriptProgram& program, std::uint32_t index, std::int32_t id) {
  if (index >= kMaxStates) return;
  IndexWriter::Set(program.states[index].id, id);
  // A state at or past the count is in no chain.
  if (index < program.state_count) IndexWriter::Reindex(program);
}

void SetStateCount(ScriptProgram& program, std::uint32_t count) {
  // The count is stored as given, even above kMaxStates; Reindex and the lookups in
  // script_runtime.cpp clamp it when they read it.
  IndexWriter::Set(program.state_count, count);
  IndexWriter::Reindex(program);
}

// Frees this command's payload and all the commands after it, but not the command itself, whose
// storage stays with the caller.
void FreeCommand(ScriptCommand& command, const Memory& memory) {
  // Iterative over the rest of the list so a long list cannot exhaust the stack.
  ScriptCommand* rest = command.next;
  command.next = nullptr;
  while (rest != nullptr) {
    ScriptCommand* next = rest->next;
    rest->next = nullptr;
    FreePayload(*rest, memory);
    memory.release(rest);
    rest = next;
  }
  FreePayload(command, memory);
}

void FreeList(ScriptCommand* head, const Memory& memory) {
  if (head == nullptr) return;
  FreeCommand(*head, memory);
  memory.release(head);
}

// Leaves the program empty and reusable. The cleared pointers also make a second call harmless.
void Destroy(ScriptProgram& program, const Memory& memory) {
  for (ScriptState& state : program.states) {
    FreeStateLists(state, memory);
    state.on_entry = state.on_exit = state.on_update = nullptr;
    for (ScriptHandler& handler : state.handlers) handler.on_receipt = handler.on_send = nullptr;
    state.handler_count = 0;
  }
  SetStateCount(program, 0);
}

void DestructStates(ScriptProgram& program, const Memory& memory) {
  for (std::uint32_t i = kMaxStates; i-- > 0;) FreeStateLists(program.states[i], memory);
}

}  // namespace vux::script_program
