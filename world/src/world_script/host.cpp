// The world-script host and the world-script loader.
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "base/call_counter.h"
#include "base/file_message.h"
#include "content/script_pack.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "scripting/script_runtime.h"
#include "scripting/world_script.h"
#include "scripting/world_vocabulary.h"
#include "world/world_params.h"
#include "world/world_script.h"

namespace vux::world_script_host {
namespace {

test::CallCounter g_construct("world-script-host.construct");
test::CallCounter g_destruct("world-script-host.destruct");
test::CallCounter g_load("world-script-host.load-script");
test::CallCounter g_add("world-script-host.add-object-script");
test::CallCounter g_find("world-script-host.find-object-script");

// The script is destructed before its memory is deleted, and the pointer is then cleared. A second
// call therefore does nothing, which lets Load and Release both call it without knowing whether a
// script was ever loaded.
void FreeWorldScript(WorldScriptHost& host) {
  if (host.world_script == nullptr) return;
  world::WorldScriptDestruct(*host.world_script);
  delete host.world_script;
  host.world_script = nullptr;
}

}  // namespace

WorldScriptHost* WorldScriptHost::Create() {
  g_construct.Count();
  auto* host = new WorldScriptHost();
  // The context only borrows this pointer. The host lives until it is passed to Release, which
  // also takes it out of the context.
  game::GetContext().world_script_host = host;
  return host;
}

void WorldScriptHost::Release(WorldScriptHost* host) {
  if (host != nullptr) {
    // Two passes: every program has its states destructed while all the program objects still
    // exist, and only then is the memory freed.
    for (Entry& entry : host->programs) object::ScriptProgramDestructStates(*entry.program);
    for (Entry& entry : host->programs) delete entry.program;
    host->programs.clear();
    FreeWorldScript(*host);
    // Another host may have been created since and taken this place in the context, so the pointer
    // is cleared only if it still names this one.
    if (game::GetContext().world_script_host == host) game::GetContext().world_script_host = nullptr;
    delete host;
  }
  g_destruct.Count();
}

std::uint32_t WorldScriptHost::Load(const char* path) {
  g_load.Count();
  // The old script goes first, so pointers into it, including one read earlier from world_script,
  // dangle after a reload. The result is the size of the script text in bytes.
  FreeWorldScript(*this);
  world_script = new world_script::WorldScript{};
  world::WorldScriptConstruct(*world_script);
  return world::WorldScriptLoad(*world_script, path);
}

void WorldScriptHost::AddScript(const char* name, const char* path) {
  g_add.Count();
  Entry entry;
  entry.name = name ? name : "";
  entry.program = new script::ScriptProgram{};
  // The program joins the list before it is loaded, so Release frees it even if loading throws.
  // Names are not checked for duplicates; Find returns the earliest entry.
  programs.push_back(std::move(entry));
  script::ScriptProgram& program = *programs.back().program;
  object::ScriptProgramConstruct(program);
  object::ScriptProgramLoad(program, path ? path : "");
}

script::ScriptProgram* WorldScriptHost::Find(const char* name) const {
  g_find.Count();
  if (name == nullptr) return nullptr;
  for (const Entry& entry : programs) {
    if (entry.name == name) return entry.program;
  }
  return nullptr;
}

}  // namespace vux::world_script_host

namespace vux::world {
namespace {

test::CallCounter g_script_load("world.script-load");

struct LoadRecord {
  unsigned size = 0;
  bool loaded = false;
};

// The record is built on first use and shared by WorldScriptLoad, which fills it, and
// GetLastWorldScriptLoadSize, which reads it.
LoadRecord& LastLoad() {
  static LoadRecord record;
  return record;
}

// An unknown beer stops the game inside the catalog lookup.
int ResolveBeer(const char* key) { return world_params::GetBeerId(world_params::Current(), key ? key : ""); }

world_script_parse::Vocabulary WorkingVocabulary() {
  // A local copy, so beers and modifiers of the current catalog are added afresh for each load and
  // do not pile up in the shared vocabulary. Without a catalog just the base words remain.
  world_script_parse::Vocabulary vocabulary = WorldScriptVocabulary();
  if (const tables::WorldParams* params = world_params::Current()) {
    for (const tables::BeerDef& beer : params->beers) vocabulary.beers.push_back({beer.id, beer.key});
    AddCatalogModifiers(*params, vocabulary);
  }
  return vocabulary;
}

}  // namespace

std::uint32_t WorldScriptLoad(world_script::WorldScript& script, const char* path) {
  g_script_load.Count();
  if (!WorldScriptVocabularyLoaded()) {
    game::FatalError("Cannot load scripts/world_vocabulary.json (%s). Import the game data again",
                     WorldScriptVocabularyError().c_str());
  }
  const char* reference = path ? path : "";
  std::string text;
  std::string error;
  std::filesystem::path file;
  if (!script_pack::ReadPackScript(WorldScriptPackRoot(), reference, script_pack::kWorld, text, error, file)) {
    game::FatalError("%s (%s)", error.c_str(), reference);
  }
  const world_script_parse::Vocabulary vocabulary = WorkingVocabulary();
  bool failed = false;
  std::string failure;
  // A ParseError carries an offset that can be turned into a line of the file; other exceptions
  // can name only the file.
  try {
    world_script_parse::Parse(script, text.data(), text.size(), vocabulary, script_program::GameMemory(), ResolveBeer,
                              nullptr);
  } catch (const world_script_parse::ParseError& e) {
    // The pack file and its line, where the player can look.
    failed = true;
    failure = file_message::AtLine(file, script_pack::FileLine(text, e.offset()), e.what());
  } catch (const std::exception& e) {
    failed = true;
    failure = file_message::Value(file, e.what());
  }
  // Outside the handler: the fatal path may itself throw (tests trap it).
  if (failed) game::FatalError("%s", failure.c_str());
  // Reached only after a successful parse, so a trapped failure leaves the previous load's size in
  // the record.
  LastLoad().size = static_cast<unsigned>(text.size());
  LastLoad().loaded = true;
  return static_cast<std::uint32_t>(text.size());
}

// Before the first successful load this gives size 0 and returns false.
bool GetLastWorldScriptLoadSize(unsigned& size) {
  size = LastLoad().size;
  return LastLoad().loaded;
}

}  // namespace vux::world
