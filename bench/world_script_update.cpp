// A scenario's objective checks as a world-script update list, run every
// tick over 1,500 guests and 500 buildings: each value walks the guest or
// building list on every read (means of opinions, parties, drunks, bars,
// different buildings, broken buildings, the build tree, a building count).
// The budget is 0.3 ms a tick on one core.
#include <benchmark/benchmark.h>

#include <string>

#include "game/context.h"
#include "scripting/script_program.h"
#include "scripting/world_script.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_script.h"
#include "world_testsupport/fake_objects.h"
#include "scripting_testsupport/vocabularies.h"

namespace {

// One state whose update list holds all the checks. The pieces are joined into a single string, so
// each must end in a space to keep its last word apart from the next piece's first.
constexpr const char* kObjectives =
    "State STATE_WORLD_STARTUP OnUpdate "
    "If ( GuestTottyLevel > 0.5 ) Set ScenarioObj0 1 ; End "
    "If ( GuestBeautyLevel > 0.5 ) Set ScenarioObj1 1 ; End "
    "If ( GuestSafetyLevel < 0.2 ) Set ScenarioObj2 2 ; End "
    "If ( ResortRating >= 60 ) If ( GuestCount > 1000 ) Set Flag3 1 ; End End "
    "If ( GuestPartyCount > 100 ) Add Var0 1 ; End "
    "If ( GuestPissedCount > 100 ) Add Var1 1 ; End "
    "If ( BarsBuilt >= 3 ) Set Var2 BarsBuilt ; End "
    "If ( DiffConstructCount >= 3 ) Set ScenarioObj3 1 ; End "
    "If ( AllBuildingsOperating ) Else Add Var3 1 ; End "
    "If ( BuildTreeExist ) Set Flag4 1 ; End "
    "If ( BuildingCountbar > 5 ) Set Flag5 1 ; End "
    "If ( LifeGuardCount < 2 ) Set Flag6 1 ; End "
    "End End";

// Built on the first call and kept until the program ends, so the reference stays valid for every
// caller.
const vux::world_script_parse::Vocabulary& Vocabulary() {
  static const vux::world_script_parse::Vocabulary v = vux::testsupport::WorldScriptVocabulary();
  return v;
}

// Copies the installed links, replaces four of them and installs the result. It must run after
// InstallFakeObjectLinks, whose other answers it keeps.
void FillScriptAnswers() {
  vux::world::ObjectLinks links = vux::world::GetObjectLinks();
  links.guest_opinion = [](vux::object::Manager&, std::int32_t id, int opinion) {
    // Gives steps of 0.1 from 0.0 to 0.9: id 3 with opinion 2 is 23, which leaves 3 and so answers
    // 0.3.
    return static_cast<float>((id * 7 + opinion) % 10) * 0.1f;
  };
  // Cycles through 0, 0.25, 0.5 and 0.75 by id.
  links.guest_drunkenness = [](vux::object::Manager&, std::int32_t id) { return static_cast<float>(id % 4) * 0.25f; };
  // Only ids divisible by 97 answer 3, so a check over all buildings meets few that differ.
  links.building_repair_state = [](vux::object::Manager&, std::int32_t id) -> std::int32_t { return id % 97 == 0 ? 3 : 0; };
  links.building_user_built = [](vux::object::Manager&, std::int32_t id) { return id % 2 == 0; };
  vux::world::SetObjectLinks(links);
}

void BM_WorldScriptObjectives(benchmark::State& state) {
  vux::testsupport::InstallFakeObjectLinks();
  FillScriptAnswers();
  vux::world::SetHostLinks({});
  vux::world::World* w = vux::testsupport::CreateBareWorld(vux::testsupport::SmallParams(), 600);
  vux::testsupport::PopulateStandIns(*w, 500, 1500, 0);
  // The counter is set by hand to the number of guests passed to PopulateStandIns; the two must
  // agree.
  w->guests = 1500;
  w->available_building_count = 4;
  for (int i = 0; i < 4; ++i) w->available_buildings[static_cast<std::size_t>(i)] = i;
  auto script = std::make_unique<vux::world_script::WorldScript>();
  vux::world_script_parse::Construct(*script);
  const std::string text = kObjectives;
  vux::world_script_parse::Parse(*script, text.data(), text.size(), Vocabulary(), vux::script_program::GameMemory(),
                                 nullptr, nullptr);
  // The world only borrows the script, which the unique_ptr still owns.
  w->world_script = script.get();
  // Nothing is reset between iterations, so script variables and flags carry over from one run of
  // the list to the next.
  for (auto _ : state) vux::world::WorldScriptRunOnUpdate(*script);
  benchmark::DoNotOptimize(w->script_variables);
  // Detached before the world is destroyed, so that the world holds no pointer to a script that is
  // released separately below.
  w->world_script = nullptr;
  vux::world::Destroy(w);
  // Releases what Parse allocated, with the same memory functions, while the unique_ptr still
  // holds the object itself.
  vux::world_script_parse::Destroy(*script, vux::script_program::GameMemory());
}
BENCHMARK(BM_WorldScriptObjectives)->Unit(benchmark::kMicrosecond);

}  // namespace
