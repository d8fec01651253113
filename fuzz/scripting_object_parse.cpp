// The object-script vocabulary reader and the object-script parser on
// arbitrary text. Every block the parser obtains must be released by Destroy.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "scripting/script_parse.h"

namespace {

std::int64_t g_live = 0;

void* Allocate(std::size_t bytes) {
  ++g_live;
  return std::malloc(bytes);
}

void Release(void* storage) {
  --g_live;
  std::free(storage);
}

const vux::script_program::Vocabulary& FixedVocabulary() {
  static const vux::script_program::Vocabulary vocabulary = [] {
    vux::script_program::Vocabulary v;
    v.states = {{0, "Idle"}, {1, "Walk"}, {2, "STATE_GO"}, {-1, "Gone"}};
    for (int i = 0; i < 108; ++i) v.messages.push_back({i, "MSG_" + std::to_string(i)});
    v.functions = vux::script_program::EngineFunctions();
    v.values = vux::script_program::EngineValues();
    return v;
  }();
  return vocabulary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vux::script_program::Vocabulary parsed;
  std::string error;
  vux::object::ParseScriptIds(text, parsed, error);

  static const vux::script_program::Memory memory{Allocate, Release};
  auto program = std::make_unique<vux::script::ScriptProgram>();
  vux::script_program::Construct(*program);
  g_live = 0;
  try {
    vux::script_program::Parse(*program, text.data(), text.size(), FixedVocabulary(), memory);
    if (!vux::script_program::Diff(*program, *program).empty()) std::abort();
    vux::script_program::Count(*program);
  } catch (const vux::script_program::ParseError&) {
  }
  vux::script_program::Destroy(*program, memory);
  if (g_live != 0) std::abort();
  return 0;
}
