// World-script text run on a small World: the parse with the world's
// vocabulary and catalog beers, Diff and Count against a second parse of the
// text's second half, the startup state and a few ticks with their update
// lists and delayed messages. The game's fatal paths (unknown catalog keys, a
// change to an unknown state) end an input cleanly; nothing else may crash,
// loop or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "scripting/script_program.h"
#include "scripting/world_script.h"
#include "scripting/world_vocabulary.h"
#include "world/map.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_params.h"
#include "world/world_script.h"
#include "world_testsupport/fake_objects.h"
#include "scripting_testsupport/vocabularies.h"

namespace {

struct Stopped : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr std::size_t kMaxObjects = 3000;
float g_frame = 0.5f;
std::int32_t (*g_fake_create)(vux::object::Manager&, const char*, int) = nullptr;

const vux::world_script_parse::Vocabulary& FuzzVocabulary() {
  static const vux::world_script_parse::Vocabulary vocabulary =
      vux::testsupport::WorldScriptVocabulary({{0, "lager"}}, {{0, "Stroll"}, {25, "Scared"}});
  return vocabulary;
}

// The world's beer lookup without its fatal stop: -1 for an unknown beer.
int Beer(const char* key) { return vux::world_params_queries::FindBeerId(vux::world::world_params::Current(), key); }

void Setup() {
  static const bool done = [] {
    vux::game::SetFatalErrorTrap([](const char* message) { throw Stopped(message); });
    vux::fatal::SetReportHandlers({nullptr, [](const char* place, const char*) { throw Stopped(place); }});
    return true;
  }();
  (void)done;
  vux::testsupport::InstallFakeObjectLinks();
  vux::world::ObjectLinks links = vux::world::GetObjectLinks();
  g_fake_create = links.create;
  // The game's lists are bounded; so are the stand-ins here.
  links.create = [](vux::object::Manager& m, const char* name, int type) -> std::int32_t {
    const vux::world::World* w = vux::game::GetContext().world;
    if (w && vux::testsupport::Fakes(*const_cast<vux::world::World*>(w)).objects.size() >= kMaxObjects) return -1;
    return g_fake_create(m, name, type);
  };
  vux::world::SetObjectLinks(links);
  vux::world::HostLinks host;
  vux::world::FillWorldScriptLinks(host);
  host.frame_delta = [] { return g_frame; };
  vux::world::SetHostLinks(host);
}

void Parse(vux::world_script::WorldScript& script, std::string_view text, vux::world_script_parse::ParseDetails* details) {
  try {
    vux::world_script_parse::Parse(script, text.data(), text.size(), FuzzVocabulary(),
                                   vux::script_program::GameMemory(), Beer, details);
  } catch (const vux::world_script_parse::ParseError&) {
  }
}

void Run(vux::world::World& w) {
  vux::world_script::WorldScript& script = *w.world_script;
  vux::world::WorldScriptStartNewGame(script, 0.5f);
  for (int tick = 0; tick < 6; ++tick) vux::world::Update(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Setup();
  vux::game::SeedGameRand(1);
  // The world first: the beer lookup reads its catalog.
  vux::world::World* w = vux::testsupport::CreateBareWorld(vux::testsupport::SmallParams(), 600);
  std::vector<std::uint32_t> terrain(32 * 32, 0);
  w->map_grid = vux::map::CreateGridFromTerrain(32, 32, 64, terrain, "fuzz", nullptr);
  for (std::size_t i = 0; i < w->map_grid->cells.size(); ++i) w->map_grid->cells[i].flags = i % 3 == 0 ? 2u : 0x10u;
  auto script = std::make_unique<vux::world_script::WorldScript>();
  auto other = std::make_unique<vux::world_script::WorldScript>();
  vux::world_script_parse::Construct(*script);
  vux::world_script_parse::Construct(*other);
  vux::world_script_parse::ParseDetails details;
  Parse(*script, text, nullptr);
  Parse(*other, text.substr(size / 2), &details);
  vux::world_script_parse::Diff(*script, *other, &details);
  vux::world_script_parse::Diff(*other, *script, nullptr);
  vux::world_script_parse::Count(*script);

  w->world_script = script.get();
  try {
    if (script->state_count > 0 && vux::world::WorldScriptFindState(*script, "STATE_WORLD_STARTUP") >= 0) Run(*w);
  } catch (const Stopped&) {
  }
  w->world_script = nullptr;
  vux::world::Destroy(w);
  vux::world_script_parse::Destroy(*script, vux::script_program::GameMemory());
  vux::world_script_parse::Destroy(*other, vux::script_program::GameMemory());
  return 0;
}
