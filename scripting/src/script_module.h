#pragma once
// Process-wide state of the object-script engine: the vocabulary and where
// the selected pack lives.
#include <filesystem>
#include <string>

#include "scripting/script_runtime.h"
#include "scripting/script_vocabulary.h"

namespace vux::object::detail {

struct ScriptModule {
  script_program::Vocabulary vocabulary;
  bool loaded = false;
  std::string error = "not loaded";
  std::filesystem::path pack_directory;
  script::RuntimeServices services;
};

// Inline: every script run and receipt asks for it.
inline ScriptModule& Module() {
  static ScriptModule module;
  return module;
}
// The game generator through the services, 0 without one.
int GameRand();

}  // namespace vux::object::detail
