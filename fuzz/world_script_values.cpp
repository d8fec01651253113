// The world script's values on a small World: fuzzed value ids, arguments,
// tags, payloads and operators through GetScriptValue, SetScriptValue,
// EvalCondition and ExecuteWorldScriptCommand (arithmetic, If, Message and
// ChangeState). Ids that take an argument get a valid one filled from the
// input; every other id gets a pointer to a guard page's neighbour that must
// never be read. The game's fatal paths end an input cleanly; nothing else
// may crash or read out of bounds.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/fatal.h"
#include "content/world_params.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "scripting/script_program.h"
#include "scripting/script_types.h"
#include "scripting/world_script.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/fuzz_input.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_script.h"
#include "world_testsupport/fake_objects.h"
#include "scripting_testsupport/vocabularies.h"

namespace {

namespace script = vux::script;

struct Stopped : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Value ids worth reaching: those with arguments, the handled ranges and
// their neighbours; a raw id follows the table in the input's choice.
constexpr int kIds[] = {0,   12,  53,  54,  55,  184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195,
                        196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212,
                        213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 226, 227, 228, 230, 231, 232,
                        233, 234, 235, 236, 237, 238, 239, 272, 4096, -1};

// A page that may not be touched: poison arguments point into it.
void* Poison() {
  static void* page = [] {
    void* p = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }();
  return page;
}

// One operand with its argument, kept alive for the input.
struct Operand {
  int id = 0;
  std::int32_t number = 0;  // index, bound or float bits
  char text[24] = {};
  void* Argument() {
    switch (id) {
      case 188: case 194: case 198: case 227: case 228: case 232: return &number;
      case 54: case 210: case 211: case 212: case 213: return text;
      default: return Poison();
    }
  }
  script::ScriptOperand AsScript() { return {static_cast<std::uint32_t>(id), Argument()}; }
};

const char* const kNames[] = {"bar", "lager", "NO_SUCH", "", "STATE_WORLD_STARTUP", "Other", "other", "Hello"};

void Take(vux::testsupport::FuzzInput& in, Operand& o) {
  const auto pick = in.Take<std::uint8_t>();
  o.id = pick < std::size(kIds) ? kIds[pick] : static_cast<int>(in.Take<std::int16_t>());
  o.number = in.Take<std::int32_t>();
  const auto name = in.Take<std::uint8_t>();
  if (name < std::size(kNames)) {
    std::strncpy(o.text, kNames[name], sizeof o.text - 1);
  } else {
    for (std::size_t i = 0; i + 1 < sizeof o.text && i < name % 8; ++i) o.text[i] = static_cast<char>(in.Take<std::uint8_t>());
  }
}

const vux::world_script_parse::Vocabulary& Vocabulary() {
  static const vux::world_script_parse::Vocabulary vocabulary = vux::testsupport::WorldScriptVocabulary({{0, "lager"}});
  return vocabulary;
}

void Setup() {
  static const bool done = [] {
    vux::game::SetFatalErrorTrap([](const char* message) { throw Stopped(message); });
    vux::fatal::SetReportHandlers({nullptr, [](const char* place, const char*) { throw Stopped(place); }});
    vux::testsupport::InstallFakeObjectLinks();
    vux::world::HostLinks host;
    vux::world::FillWorldScriptLinks(host);
    vux::world::SetHostLinks(host);
    return true;
  }();
  (void)done;
}

void Step(vux::world::World& w, vux::testsupport::FuzzInput& in) {
  Operand a, b;
  Take(in, a);
  Take(in, b);
  const auto op = static_cast<int>(in.Take<std::int8_t>()) % 12;
  switch (in.Take<std::uint8_t>() % 6) {
    case 0: vux::world::GetScriptValue(w, a.id, static_cast<const int*>(a.Argument())); break;
    case 1: {
      const auto tag = static_cast<int>(in.Take<std::uint8_t>() % 11);
      vux::world::SetScriptValue(w, a.id, a.Argument(), tag, b.number);
      break;
    }
    case 2:
      vux::world::EvalCondition(w, a.id, static_cast<int*>(a.Argument()), b.id, static_cast<int*>(b.Argument()), op);
      break;
    case 3: {  // arithmetic or Set: kinds 6 to 10
      script::ValueCommand value{a.AsScript(), b.AsScript()};
      script::ScriptCommand c{nullptr, static_cast<std::uint32_t>(script::kAdd + (in.Take<std::uint8_t>() % 5)), &value};
      vux::world::ExecuteWorldScriptCommand(w, c);
      break;
    }
    case 4: {  // an If whose lists add to a variable
      Operand var{194, in.Take<std::int32_t>() & 3};
      Operand one{232, 0x3F800000};
      script::ValueCommand add{var.AsScript(), one.AsScript()};
      script::ScriptCommand body{nullptr, script::kAdd, &add};
      script::IfCommand test{&body, in.Take<std::uint8_t>() & 1 ? &body : nullptr, a.AsScript(), b.AsScript(), op, 0};
      script::ScriptCommand c{nullptr, script::kIf, &test};
      vux::world::ExecuteWorldScriptCommand(w, c);
      break;
    }
    default: {  // a ChangeState by name or a Message to the id a variable holds
      if (in.Take<std::uint8_t>() & 1) {
        script::StateNameCommand change{a.text, in.Take<float>()};
        script::ScriptCommand c{nullptr, script::kChangeState, &change};
        vux::world::ExecuteWorldScriptCommand(w, c);
      } else {
        Operand none{static_cast<int>(script::kOperandNone)};
        Operand delay{232, in.Take<std::int32_t>()};
        Operand upper{232, in.Take<std::int32_t>()};
        script::MessageCommand message{static_cast<std::int32_t>(in.Take<std::uint8_t>() % 110), b.AsScript(),
                                       a.AsScript(), none.AsScript(), none.AsScript(), none.AsScript(),
                                       none.AsScript(), 0.0f, 0.0f};
        message.time = static_cast<float>(delay.number % 100);
        message.max_time = static_cast<float>(upper.number % 100);
        script::ScriptCommand c{nullptr, script::kMessage, &message};
        vux::world::ExecuteWorldScriptCommand(w, c);
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  vux::game::SeedGameRand(1);
  vux::world::World* w = vux::testsupport::CreateBareWorld(vux::testsupport::SmallParams(), 600);
  auto ws = std::make_unique<vux::world_script::WorldScript>();
  vux::world_script_parse::Construct(*ws);
  const std::string text = "State Other End State STATE_WORLD_STARTUP OnEntry Add Var0 1 ; End End";
  vux::world_script_parse::Parse(*ws, text.data(), text.size(), Vocabulary(), vux::script_program::GameMemory(),
                                 nullptr, nullptr);
  w->world_script = ws.get();
  vux::testsupport::FuzzInput in(data, size);
  ws->current_state = in.Take<std::uint8_t>() & 1;
  for (int step = 0; step < 64 && in.More(); ++step) {
    try {
      Step(*w, in);
    } catch (const Stopped&) {
    }
  }
  w->world_script = nullptr;
  vux::world::Destroy(w);
  vux::world_script_parse::Destroy(*ws, vux::script_program::GameMemory());
  return 0;
}
