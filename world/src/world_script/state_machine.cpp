// The world-script state machine the World drives, and the World's links to it.
#include <cmath>

#include "base/call_counter.h"
#include "base/fatal.h"
#include "game/context.h"
#include "scripting/world_script.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_script.h"

namespace vux::world {
namespace {

using world_script::WorldScript;
using world_script::WorldScriptState;

test::CallCounter g_update("world.script-run-on-update-list");
test::CallCounter g_exit("world.script-run-on-exit-list");
test::CallCounter g_enter("world.script-enter-state");
test::CallCounter g_set("world.script-set-state");
test::CallCounter g_dispatch("world.script-dispatch-message");
test::CallCounter g_find("world.script-find-state");
test::CallCounter g_start_new("world.script-start-new-game");
test::CallCounter g_start_loaded("world.script-start-loaded-game");

constexpr const char* kStartupState = "STATE_WORLD_STARTUP";
constexpr std::uint32_t kBarStride = 64;

// The next link is read after the command has run, so a command must not free its own record. A
// command that changes the state does not stop the walk: the rest of this list still runs.
void RunList(script::ScriptCommand* list) {
  for (script::ScriptCommand* c = list; c != nullptr; c = c->next) WorldScriptExecute(*c);
}

// The current state; states at or past the count hold nothing.
WorldScriptState& Current(WorldScript& script, const char* place) {
  // The bound is tested on use because WorldScriptSetState stores an index without looking at it.
  if (script.current_state >= world_script::kMaxStates) {
    fatal::UnhandledInput(place, "the current state is outside the state table");
  }
  return script.states[script.current_state];
}

bool IsStartupState(const WorldScript& script, std::uint32_t index) {
  const std::uint32_t count = std::min(script.state_count, world_script::kMaxStates);
  // The first state with the startup name decides, as in StartupState, so both agree if the name
  // occurs twice. Here a missing startup state just means false, while StartupState treats it as
  // fatal.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (script.state_names[i] == kStartupState) return i == index;
  }
  return false;
}

std::uint32_t StartupState(const WorldScript& script, const char* place) {
  const std::uint32_t count = std::min(script.state_count, world_script::kMaxStates);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (script.state_names[i] == kStartupState) return i;
  }
  fatal::UnhandledInput(place, "the script has no startup state");
}

void SetLoadingBar(float fraction) {
  if (GetHostLinks().loading_bar) GetHostLinks().loading_bar(fraction);
}

// Host entries in the World's link record.
world_script_host::WorldScriptHost* CreateHost() { return world_script_host::WorldScriptHost::Create(); }
void ReleaseHost(world_script_host::WorldScriptHost* host) { world_script_host::WorldScriptHost::Release(host); }
std::uint32_t LoadScript(world_script_host::WorldScriptHost& host, const char* path) { return host.Load(path); }
// The host keeps ownership, and its next Load replaces the script behind this pointer.
WorldScript* ScriptOf(world_script_host::WorldScriptHost& host) { return host.world_script; }
// The link has no result, so whether a handler was found is dropped here.
void DispatchLink(WorldScript& script, const messages::Message& message) { WorldScriptDispatch(script, message); }

}  // namespace

void WorldScriptRunOnUpdate(WorldScript& script) {
  g_update.Count();
  // The list is chosen once, from the state current at the call. If one of its commands enters
  // another state, that state's update list waits for the next call.
  RunList(Current(script, g_update.name).on_update);
}

void WorldScriptRunOnExit(WorldScript& script) {
  g_exit.Count();
  // Running the exit list leaves current_state alone; entering the next state is a separate call.
  RunList(Current(script, g_exit.name).on_exit);
}

void WorldScriptEnterState(WorldScript& script, unsigned index) {
  g_enter.Count();
  if (index >= world_script::kMaxStates) fatal::UnhandledInput(g_enter.name, "the state is outside the state table");
  // Set before the entry list runs, so its commands already see the new state as the current one.
  // The old state's exit list is not run here.
  script.current_state = index;
  // A state entered from this list's commands decides for itself, and a trapped
  // fatal error leaving the list must not leave the mark behind.
  struct Mark {
    World* world;
    bool outer;
    ~Mark() {
      if (world != nullptr) world->startup_entered_again = outer;
    }
  } mark{game::GetContext().world, false};
  if (mark.world != nullptr) {
    // The outer value is kept for nested entries. If the startup list enters another state, the
    // mark goes from true to false for that inner list and returns to true when it ends, then to
    // its original value when the startup list ends.
    mark.outer = mark.world->startup_entered_again;
    mark.world->startup_entered_again = IsStartupState(script, index);
  }
  RunList(script.states[index].on_entry);
}

// Changes the index only: neither the exit list nor the entry list runs, and startup_entered_again
// is untouched.
void WorldScriptSetState(WorldScript& script, unsigned index) {
  g_set.Count();
  script.current_state = index;
}

bool WorldScriptDispatch(WorldScript& script, messages::Message message) {
  g_dispatch.Count();
  WorldScriptState& state = Current(script, g_dispatch.name);
  const std::uint32_t count = std::min(state.handler_count, world_script::kMaxHandlers);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (state.handlers[i].message != message.type) continue;
    // The first handler for the message type is the only one run. True means that a handler
    // exists, even if its list is empty.
    RunList(state.handlers[i].on_receipt);
    return true;
  }
  return false;
}

// A null or unknown name gives -1, but a script without states is fatal. Callers must test for -1
// before using the result as an index.
int WorldScriptFindState(const WorldScript& script, const char* name) {
  g_find.Count();
  if (script.state_count == 0) fatal::UnhandledInput(g_find.name, "the script has no states");
  const std::uint32_t count = std::min(script.state_count, world_script::kMaxStates);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (name != nullptr && script.state_names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

void WorldScriptStartNewGame(WorldScript& script, float share) {
  g_start_new.Count();
  const std::uint32_t startup = StartupState(script, g_start_new.name);
  script.current_state = startup;
  script::ScriptCommand* list = script.states[startup].on_entry;
  std::uint32_t n = 0;
  // The commands are counted beforehand because the bar needs the total. An empty list returns at
  // once and leaves the bar where it was.
  for (script::ScriptCommand* c = list; c != nullptr; c = c->next) ++n;
  if (n == 0) return;
  std::uint32_t k = 0;
  for (script::ScriptCommand* c = list; c != nullptr; c = c->next, ++k) {
    if (k % kBarStride == 0) {
      // The script fills the last share of the bar. With a share of 0.25 and 128 commands, the bar
      // is set to 0.75 before command 0, to 0.875 before command 64, and to 1 after the last.
      SetLoadingBar(1.0f - share + static_cast<float>(k) / static_cast<float>(n) * share);
    }
    WorldScriptExecute(*c);  // one list: the loading bar is set between its commands
  }
  SetLoadingBar(1.0f);
}

// Runs the same startup entry list as a new game but leaves the loading bar alone. Like the
// new-game start, it does not touch startup_entered_again.
void WorldScriptStartLoadedGame(WorldScript& script) {
  g_start_loaded.Count();
  const std::uint32_t startup = StartupState(script, g_start_loaded.name);
  script.current_state = startup;
  RunList(script.states[startup].on_entry);
}

// Asks for a state change without making it: the index is posted to the World as a message. It
// returns -2 without a script and -3 while loading, both before anything is posted, and -1 for an
// unknown name.
int ChangeWorldScriptState(World& world, const char* name) {
  if (world.world_script == nullptr) return -2;
  if (world.loading) return -3;
  const WorldScript& script = *world.world_script;
  int index = -1;
  const std::uint32_t count = std::min(script.state_count, world_script::kMaxStates);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (name != nullptr && script.state_names[i] == name) {
      index = static_cast<int>(i);
      break;
    }
  }
  messages::Message m;
  m.sender = kWorldObject;
  m.receiver = kWorldObject;
  m.type = 3;
  m.data = index;
  // Without a current message handler nothing is posted, yet the index is still returned, so a
  // valid index does not prove that a request is waiting.
  if (messages::Handler* handler = messages::message_facade::Current()) messages::message_facade::Post(*handler, m);
  return index;
}

void FillWorldScriptLinks(HostLinks& links) {
  links.create_script_host = CreateHost;
  links.release_script_host = ReleaseHost;
  links.load_world_script = LoadScript;
  links.world_script = ScriptOf;
  links.script_start_new = WorldScriptStartNewGame;
  links.script_start_loaded = WorldScriptStartLoadedGame;
  links.script_run_on_update = WorldScriptRunOnUpdate;
  links.script_run_on_exit = WorldScriptRunOnExit;
  // The lambdas give the links a std::uint32_t parameter whatever type the functions spell.
  links.script_enter_state = [](WorldScript& script, std::uint32_t state) { WorldScriptEnterState(script, state); };
  links.script_set_state = [](WorldScript& script, std::uint32_t state) { WorldScriptSetState(script, state); };
  links.script_dispatch = DispatchLink;
}

}  // namespace vux::world
