#pragma once
// The world script in the running World: the host that owns the scenario's
// parsed world script and the object-script programs it asked for, the
// loader, the executor of one command (values, conditions and the world-only
// commands) and the state machine the World drives.
//
// Failures:
//  - WorldScriptLoad ends the game (vux::game::FatalError) with "Cannot load
//    scripts/world_vocabulary.json (<error>). Import the game data again"
//    without a vocabulary, and "<reason> (<path>)" for an unreadable script
//    or a parse error.
//  - The executor: "The world script ran an unrecognized command" (kind 26 or
//    above), "The world script asked to create an unrecognized kind of
//    object", and the catalog lookups' messages for unknown beer, building and
//    event keys. A Create key of 64 or more characters (a scenery key or name
//    of 32 or more) does not fit the placement record and is refused through
//    the kind's lookup message with the whole key.
//  - The state machine stops on input it cannot handle (vux::fatal::
//    UnhandledInput): "the current state is outside the state table" (run and
//    dispatch with a current state above 9), "the state is outside the state
//    table" (entering a state above 9), "the script has no states" (FindState),
//    "the script has no startup state" (starting without one).
#include <cstdint>
#include <string>
#include <vector>

#include "scripting/message.h"
#include "scripting/script_types.h"
#include "world/world.h"

namespace vux::script { struct ScriptProgram; }

namespace vux::world_script_host {

// One per World (its service 16). Registers itself in the game context's
// world-script host slot while alive.
struct WorldScriptHost {
  struct Entry {
    std::string name;
    script::ScriptProgram* program = nullptr;  // owned, freed by Release
  };
  std::vector<Entry> programs;  // in the order added; a name may repeat
  world_script::WorldScript* world_script = nullptr;  // owned; null until Load

  static WorldScriptHost* Create();
  static void Release(WorldScriptHost* host);
  // Replaces the world script by the one at `path`; returns the text's size.
  std::uint32_t Load(const char* path);
  // Appends a program under `name` and loads the object script at `path`.
  void AddScript(const char* name, const char* path);
  // The first program added under exactly this name, or null.
  script::ScriptProgram* Find(const char* name) const;
};

}  // namespace vux::world_script_host

namespace vux::world {

struct HostLinks;

// ---- loading ----
// Parses the pack's world script at `path` (a Mirtavale reference) into a
// constructed program with the process-wide vocabulary plus the running
// world's beers and desire slots; returns the text size. Failures are fatal.
std::uint32_t WorldScriptLoad(world_script::WorldScript& script, const char* path);
// The size of the last world script loaded; false when none was loaded yet.
bool GetLastWorldScriptLoadSize(unsigned& size);

// ---- the executor ----
// What the world script reaches above the World; a missing entry is skipped
// (without a GUI, camera, shell or sound nothing happens).
struct WorldScriptServices {
  void (*invalidate_dialog)(const char* name) = nullptr;  // "Objectives"
  void (*note_script_dialog)(const char* dialog) = nullptr;
  void (*show_dialog_with_text)(const char* dialog, const char* text) = nullptr;
  void (*scroll_to_world_point)(float x, float y, float duration) = nullptr;
  void (*play_sound)(const char* name) = nullptr;  // scaled 1.0, flag 1, offset 0
  bool (*sandbox)() = nullptr;
  // The repair manager's counts.
  std::int32_t (*breakdown_count)(World& world) = nullptr;
  std::int32_t (*vandalism_count)(World& world) = nullptr;
};
void SetWorldScriptServices(const WorldScriptServices& services);
const WorldScriptServices& GetWorldScriptServices();

// Runs one command on the game context's World.
void WorldScriptExecute(script::ScriptCommand& command);
void ExecuteWorldScriptCommand(World& world, script::ScriptCommand& command);
script::ScriptValue GetScriptValue(World& world, int kind, const int* payload);
void SetScriptValue(World& world, int kind, const void* payload, int type, int value);
bool EvalCondition(World& world, int left_kind, int* left_payload, int right_kind, int* right_payload, int op);

// ---- the state machine ----
void WorldScriptRunOnUpdate(world_script::WorldScript& script);
void WorldScriptRunOnExit(world_script::WorldScript& script);
void WorldScriptEnterState(world_script::WorldScript& script, unsigned index);
void WorldScriptSetState(world_script::WorldScript& script, unsigned index);
bool WorldScriptDispatch(world_script::WorldScript& script, messages::Message message);
int WorldScriptFindState(const world_script::WorldScript& script, const char* name);
// Enters "STATE_WORLD_STARTUP" moving the loading bar from 1 - share to 1.
void WorldScriptStartNewGame(world_script::WorldScript& script, float share);
void WorldScriptStartLoadedGame(world_script::WorldScript& script);
// Posts a change to the named state: its index, -1 for an unknown name, -2
// without a world script, -3 while the World is being loaded.
int ChangeWorldScriptState(World& world, const char* name);

// The highest state a save may name ("script_state"); states from the
// script's count up to it have empty lists.
inline constexpr std::uint32_t kMaxSavedScriptState = 9;

// Fills the World's world-script entries (host, loading, start, tick,
// messages) with the functions above.
void FillWorldScriptLinks(HostLinks& links);

// Installs the automation drivers of the script value writes and the
// conditions; true.
bool RegisterWorldScriptDrivers();

}  // namespace vux::world
