// The object-script interpreter: every tick runs the current state's update
// list for each scripted object. A guest-sized program (40 states with
// conditions, a Switch, arithmetic, function calls and messages) runs for
// 1,500 objects per tick; the "commands" counter is commands per second.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scripting/script_parse.h"
#include "scripting/script_runtime.h"
#include "scripting_testsupport/vocabularies.h"

namespace {

using namespace vux::script;

// GuestSizedScript writes this many states and the vocabulary names the same number, so both must
// come from this constant.
constexpr int kStates = 40;
constexpr int kObjects = 1500;

// Stands in for a game object and does next to no work in its callbacks, so the time measured is
// mostly the interpreter's own. Messages and function calls are only counted.
class BenchObject : public ScriptObject {
 public:
  std::int32_t id = 0;
  std::int32_t state = 0;
  // Indexed directly by the script's value number with no range check, so each value number that
  // the vocabulary hands out and the script uses must be below 272.
  std::array<ScriptValue, 272> values{};
  std::uint64_t calls = 0;

  std::int32_t ScriptObjectId() const override { return id; }
  std::int32_t ScriptCurrentState() const override { return state; }
  void ScriptPosition(float out[3]) const override { out[0] = out[1] = out[2] = 0.0f; }
  void Send(vux::messages::Message) override { ++calls; }
  void SendDelayed(vux::messages::Message, float) override { ++calls; }
  float PlayAnimation(const char*, unsigned, int, unsigned, const char*) override { return 1.0f; }
  void GetValue(ScriptValue* out, int value, long payload) override {
    // Literal operands are answered first because their value number need not be a slot in the
    // table; only what AnswerLiteralOperand declines is looked up.
    if (!AnswerLiteralOperand(*out, value, payload)) *out = values[static_cast<std::size_t>(value)];
  }
  void SetValue(int value, long, int type, int payload) override {
    // The payload is stored as raw bits beside its type, so a float and an integer share the same
    // 32-bit field.
    values[static_cast<std::size_t>(value)] = ScriptValue{type, static_cast<std::uint32_t>(payload)};
  }
  void CallFunction(int) override { ++calls; }
};

// Writes the same body for every state and varies only the name, S0 to S39, so each object does
// comparable work whichever state it is in.
std::string GuestSizedScript() {
  std::string text;
  for (int s = 0; s < kStates; ++s) {
    text += "State S" + std::to_string(s) + "\n OnEntry Set Happiness 1.0 ; Set Cash 50 ; Function SetupStartValues ; End\n";
    text += R"( OnUpdate
  Function UpdateDesires ;
  Add Cash 1 ;
  If ( Cash > 100 )
   Set Cash 0 ;
  Else
   Multiply Happiness 1.01 ;
  End
  If ( DesireToilet >= 0.5 )
   Function SearchDesire ;
  Else
   Add DesireToilet 0.01 ;
  End
  Switch ( RandDWORD4 )
   Case 0:
    Function FindWalkPoint ;
   Case 1:
    Set WalkSpeed 20 ;
   Case Default:
    Minus Oxygen 0.1 ;
  End
  If ( Drunk )
   Message MSG_5 Me 0 0 ;
  Else
   Set Fidget Random3 ;
  End
  Set OpinionBeauty Happiness ;
  Divide OpinionCost 2 ;
  If ( MessData == "none" )
   PlaySound none ;
  Else
   Add Activity 1 ;
  End
  Function UpdateOpinions ;
 End
 Message MSG_22 OnReceipt Set Fidget 1 ; End End
 Message MSG_3 OnReceipt Function FaceSender ; End End
End
)";
  }
  return text;
}

// Each branch of the script holds one command, so an update runs its
// top-level commands plus one more per If and Switch.
std::uint64_t CommandsPerUpdate(const ScriptProgram& program) {
  std::uint64_t count = 0;
  // State 0 can speak for all, since the states share one text. Its list has 10 top-level
  // commands, of which four are If and one is Switch, so the count is 10 + 5 = 15.
  for (const ScriptCommand* c = program.states[0].on_update; c != nullptr; c = c->next) {
    count += (c->kind == kIf || c->kind == kSwitch) ? 2 : 1;
  }
  return count;
}

int g_seed = 1;
int BenchRand() {
  g_seed = g_seed * 1103515245 + 12345;
  // The mask keeps the result within 0 to 32767, even when the shifted seed is negative.
  return (g_seed >> 16) & 0x7FFF;
}

void BM_UpdateListsForGuests(benchmark::State& state) {
  std::vector<vux::script_program::VocabularyEntry> states;
  // State number s must carry the name "S" + s that the script text uses, or Parse could not match
  // the two.
  for (int s = 0; s < kStates; ++s) states.push_back({s, "S" + std::to_string(s)});
  const vux::script_program::Vocabulary vocabulary = vux::testsupport::ObjectScriptVocabulary(std::move(states));
  auto program = std::make_unique<ScriptProgram>();
  vux::script_program::Construct(*program);
  const std::string text = GuestSizedScript();
  vux::script_program::Parse(*program, text.data(), text.size(), vocabulary, vux::script_program::GameMemory());
  RuntimeServices services;
  services.rand = BenchRand;
  SetRuntimeServices(services);

  std::vector<BenchObject> objects(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    objects[i].id = i;
    // Spreads the objects over all states: 1500 over 40 puts 38 objects in each of states 0 to 19
    // and 37 in each of the rest.
    objects[i].state = i % kStates;
    objects[i].values[10] = ScriptValue{kInteger, static_cast<std::uint32_t>(i % 120)};
    objects[i].values[44] = ScriptValue{kFloat, FloatPayload(0.5f)};
  }
  for (auto _ : state) {
    for (BenchObject& object : objects) vux::object::ScriptProgramRunOnUpdate(*program, &object, object.state);
  }
  benchmark::DoNotOptimize(objects[0].calls);
  // With 15 commands per update and 1500 objects, one iteration adds 22,500 commands; kIsRate
  // divides the total by the elapsed time.
  state.counters["commands"] = benchmark::Counter(
      static_cast<double>(CommandsPerUpdate(*program) * kObjects * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ticks"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  vux::script_program::Destroy(*program, vux::script_program::GameMemory());
  // Takes BenchRand out again, so that code run later in this process does not draw from it.
  SetRuntimeServices({});
}
BENCHMARK(BM_UpdateListsForGuests)->Unit(benchmark::kMicrosecond);

}  // namespace
