// The world-script vocabulary reader and the transactional world-script
// parser on arbitrary text: a failed parse must leave the program as it was
// and release every block it obtained.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "scripting/world_script.h"
#include "scripting_testsupport/vocabularies.h"

namespace {

// Counts the blocks still held in this run; a release too many makes it negative, which the checks
// against 0 catch too.
std::int64_t g_live = 0;

void* Allocate(std::size_t bytes) {
  ++g_live;
  return std::malloc(bytes);
}

void Release(void* storage) {
  --g_live;
  std::free(storage);
}

// Takes the length of the name as the beer's number, so every name is known: "Lager" gives 5.
int Beer(const char* name) { return static_cast<int>(std::strlen(name)); }

const vux::world_script_parse::Vocabulary& FixedVocabulary() {
  static const vux::world_script_parse::Vocabulary vocabulary = vux::testsupport::WorldScriptVocabulary(
      {{0, "Lager"}, {1, "Stout"}}, {{0, "Stroll"}, {25, "Scared"}, {40, "Beyond"}});
  return vocabulary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vux::world_script_parse::Vocabulary parsed;
  std::string error;
  // The result is not used: the parse below works with the fixed vocabulary whatever this reader
  // makes of the text.
  vux::world::ParseWorldScriptIds(text, parsed, error);

  static const vux::world_script_parse::Memory memory{Allocate, Release};
  auto script = std::make_unique<vux::world_script::WorldScript>();
  vux::world_script_parse::Construct(*script);
  g_live = 0;
  vux::world_script_parse::ParseDetails details;
  try {
    vux::world_script_parse::Parse(*script, text.data(), text.size(), FixedVocabulary(), memory, Beer, &details);
  } catch (const vux::world_script_parse::ParseError&) {
    // Checked before Destroy runs, because Destroy could release leftovers and hide them. The
    // state count is compared with the 0 of a program that was just constructed, and the details
    // have to be empty too.
    if (g_live != 0 || script->state_count != 0 || !details.flags.empty()) std::abort();
  }
  // Runs after success and failure alike, so it also has to cope with the empty program a failed
  // parse leaves.
  vux::world_script_parse::Destroy(*script, memory);
  if (g_live != 0) std::abort();
  return 0;
}
