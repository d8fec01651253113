#pragma once
// Process-wide state of the world-script engine.
#include <filesystem>
#include <string>

#include "scripting/world_vocabulary.h"

namespace vux::world::detail {

struct WorldModule {
  world_script_parse::Vocabulary vocabulary;
  bool loaded = false;
  std::string error = "not loaded";
  std::filesystem::path pack_root;
};

WorldModule& Module();

}  // namespace vux::world::detail
