// The object-script vocabulary reader, the object-script parser and the
// interpreter on arbitrary text: every parsed list runs for an object whose
// values come from the input bytes, and every block the parser obtains must
// be released by Destroy.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "scripting/script_parse.h"
#include "scripting/script_runtime.h"
#include "scripting/script_text.h"
#include "scripting_testsupport/vocabularies.h"

namespace {

// Blocks obtained minus blocks released in the current run. It is signed, so one release too many
// shows as -1 and fails the same check against 0 as a leak does.
std::int64_t g_live = 0;

void* Allocate(std::size_t bytes) {
  ++g_live;
  return std::malloc(bytes);
}

void Release(void* storage) {
  --g_live;
  std::free(storage);
}

// Answers every value from the input bytes; texts only from static strings,
// so no handle outlives its text.
class InputObject : public vux::script::ScriptObject {
 public:
  // Only a view is kept, so the input bytes have to outlive the object.
  explicit InputObject(std::string_view bytes) : bytes_(bytes) {}
  std::int32_t ScriptObjectId() const override { return 7; }
  std::int32_t ScriptCurrentState() const override { return 0; }
  void ScriptPosition(float out[3]) const override { out[0] = out[1] = out[2] = 0.0f; }
  void Send(vux::messages::Message) override {}
  void SendDelayed(vux::messages::Message, float) override {}
  // Gives a duration from 0 to about 4.3 million and never a negative one; a drawn 1500 becomes
  // 1.5.
  float PlayAnimation(const char*, unsigned, int, unsigned, const char*) override { return Next() * 1e-3f; }
  void GetValue(vux::script::ScriptValue* out, int id, long payload) override {
    static const char kText[] = "bar";
    // A text operand gets the static string, a literal is answered by the shared helper, and
    // whatever is left gets a type from 0 to 4 with any 32-bit payload. The type need not suit the
    // operand, so the interpreter meets mismatched values.
    if (id == vux::script::kOperandText) {
      *out = {vux::script::kText, vux::script::text::ScriptStringHandle(kText)};
    } else if (!vux::script::AnswerLiteralOperand(*out, id, payload)) {
      *out = {static_cast<std::int32_t>(Next() % 5), Next()};
    }
  }
  void SetValue(int, long, int, int) override {}
  void CallFunction(int) override {}

 private:
  // Joins four bytes, highest first, and starts over at the end of the input, so a script can ask
  // for any number of values: the input "ab" gives 0x61626162. Empty input gives 0.
  std::uint32_t Next() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes_.empty() ? 0 : bytes_[(at_++) % bytes_.size()]);
    return value;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// A fixed number keeps a run repeatable for the same input.
int InputRand() { return 12345; }

// Runs each list of each state directly, without following state changes, so lists that no
// transition would reach are run too.
void RunAll(const vux::script::ScriptProgram& program, InputObject& object) {
  for (std::uint32_t i = 0; i < program.state_count; ++i) {
    const vux::script::ScriptState& state = program.states[i];
    vux::object::ExecuteScriptCommands(&object, state.on_entry);
    vux::object::ExecuteScriptCommands(&object, state.on_exit);
    vux::object::ExecuteScriptCommands(&object, state.on_update);
    for (std::uint32_t j = 0; j < state.handler_count; ++j) {
      vux::object::ExecuteScriptCommands(&object, state.handlers[j].on_receipt);
      vux::object::ExecuteScriptCommands(&object, state.handlers[j].on_send);
    }
  }
}

// The parser gets these names rather than the vocabulary read from the input, so a script can
// parse even when the same text is no valid vocabulary.
const vux::script_program::Vocabulary& FixedVocabulary() {
  static const vux::script_program::Vocabulary vocabulary =
      vux::testsupport::ObjectScriptVocabulary({{0, "Idle"}, {1, "Walk"}, {2, "STATE_GO"}, {-1, "Gone"}});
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
    // A program compared with itself must show no difference.
    if (!vux::script_program::Diff(*program, *program).empty()) std::abort();
    vux::script_program::Count(*program);
    // Set once, before the first program runs, so that the interpreter has its random source.
    static const bool services = [] {
      vux::script::RuntimeServices s;
      s.rand = InputRand;
      vux::script::SetRuntimeServices(s);
      return true;
    }();
    (void)services;
    InputObject object(text);
    RunAll(*program, object);
  } catch (const vux::script_program::ParseError&) {
  }
  // Outside the try block, so a program left half built by a ParseError is released as well.
  vux::script_program::Destroy(*program, memory);
  if (g_live != 0) std::abort();
  return 0;
}
