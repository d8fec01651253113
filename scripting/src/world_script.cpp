/*
 * Sets up, empties and tears down world scripts, and holds the engine's single module state.
 * Releasing goes through each command list node by node, freeing what a payload owns before the
 * payload and its node; an If leads back into the list release for its branches. A script must be
 * constructed before anything else, because releasing visits every state and handler slot whatever
 * the counts say. The last functions wrap construction and destruction with call counters.
 */
#include "scripting/world_script.h"

#include "base/call_counter.h"
#include "script_alloc.h"
#include "world_module.h"

namespace vux::world_script_parse {

using namespace script;
using world_script::WorldScript;
using world_script::WorldScriptState;

namespace {

void FreeOperand(const ScriptOperand& operand, const Memory& memory) {
  script_program::detail::ReleaseIf(memory, operand.payload);
}

// Everything a payload owns, by kind; then the payload itself.
void FreePayload(std::uint32_t kind, void* payload, const Memory& memory) {
  if (payload == nullptr) return;
  using script_program::detail::ReleaseIf;
  switch (kind) {
    case kMessage: {
      auto* m = static_cast<MessageCommand*>(payload);
      for (const ScriptOperand* o : {&m->receiver, &m->data, &m->flags, &m->float_data, &m->state, &m->send_from}) {
        FreeOperand(*o, memory);
      }
      break;
    }
    case kChangeState: ReleaseIf(memory, static_cast<StateNameCommand*>(payload)->state); break;
    case kIf: {
      auto* c = static_cast<IfCommand*>(payload);
      FreeOperand(c->left, memory);
      FreeOperand(c->right, memory);
      // The branch heads are stored in the payload, so both lists go before it is released at the
      // end.
      ReleaseList(c->then_list, memory);
      ReleaseList(c->else_list, memory);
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
    case kPlaySound: ReleaseIf(memory, static_cast<SoundCommand*>(payload)->name); break;
    case kCreate: {
      auto* c = static_cast<CreateCommand*>(payload);
      ReleaseIf(memory, c->key);
      ReleaseIf(memory, c->name);
      break;
    }
    case kLoadScript:
    case kShowMenu: {
      auto* t = static_cast<TextPairCommand*>(payload);
      ReleaseIf(memory, t->first);
      ReleaseIf(memory, t->second);
      break;
    }
    case kArea: ReleaseIf(memory, static_cast<AreaCommand*>(payload)->points); break;
    case kDisaster: ReleaseIf(memory, static_cast<DisasterCommand*>(payload)->target); break;
    default: break;
  }
  memory.release(payload);
}

// The heads are passed by value, so the state's own pointers still hold the old addresses
// afterwards. A caller that keeps using the script must null them, as Destroy does.
void FreeStateLists(WorldScriptState& state, const Memory& memory) {
  ReleaseList(state.on_entry, memory);
  ReleaseList(state.on_exit, memory);
  ReleaseList(state.on_update, memory);
  for (std::uint32_t j = world_script::kMaxHandlers; j-- > 0;) {
    ReleaseList(state.handlers[j].on_receipt, memory);
    ReleaseList(state.handlers[j].on_send, memory);
  }
}

}  // namespace

void ReleaseList(ScriptCommand* head, const Memory& memory) {
  while (head != nullptr) {
    // Read before the node is released, since its memory is gone afterwards.
    ScriptCommand* next = head->next;
    head->next = nullptr;
    FreePayload(head->kind, head->payload, memory);
    memory.release(head);
    head = next;
  }
}

// Overwrites the list pointers without releasing anything, so it is meant for storage that owns no
// lists yet; on a filled script the commands would leak.
void Construct(WorldScript& script) {
  for (WorldScriptState& state : script.states) {
    state.id = kUnset;
    for (ScriptHandler& handler : state.handlers) handler = ScriptHandler{kUnset, nullptr, nullptr};
    state.handler_count = 0;
    state.on_entry = state.on_exit = state.on_update = nullptr;
  }
  script.state_count = 0;
  for (std::string& name : script.state_names) name.clear();
  script.block_selector = 0;
  script.current_state = 0;
}

// Empties the script for further use: the nulled lists make a second call harmless, and the zero
// count makes the next parse start at the first slot.
void Destroy(WorldScript& script, const Memory& memory) {
  for (std::uint32_t i = 0; i < world_script::kMaxStates; ++i) {
    WorldScriptState& state = script.states[i];
    FreeStateLists(state, memory);
    state.on_entry = state.on_exit = state.on_update = nullptr;
    for (ScriptHandler& handler : state.handlers) handler.on_receipt = handler.on_send = nullptr;
    state.handler_count = 0;
    script.state_names[i].clear();
  }
  script.state_count = 0;
  script.current_state = 0;
}

// Releases the lists but leaves the pointers as they are, so it must be the last use of the script
// and run only once.
void Destruct(WorldScript& script, const Memory& memory) {
  for (WorldScriptState& state : script.states) FreeStateLists(state, memory);
}

}  // namespace vux::world_script_parse

namespace vux::world {

namespace detail {

WorldModule& Module() {
  // Built on the first call and shared by all callers afterwards; until something changes it, it
  // reports "not loaded".
  static WorldModule module;
  return module;
}

}  // namespace detail

namespace {
test::CallCounter g_construct("world.script-construct");
test::CallCounter g_destruct("world.script-destruct");
}  // namespace

void WorldScriptConstruct(world_script::WorldScript& script) {
  // Relaxed order is enough, as the counter is a plain tally and orders no other memory.
  g_construct.calls.fetch_add(1, std::memory_order_relaxed);
  world_script_parse::Construct(script);
}

void WorldScriptDestruct(world_script::WorldScript& script) {
  g_destruct.calls.fetch_add(1, std::memory_order_relaxed);
  // Releases with the game's memory functions, so the script's blocks must have been allocated
  // through the same ones.
  world_script_parse::Destruct(script, script_program::GameMemory());
}

}  // namespace vux::world
