/*
 * Lets a test run script text against a World without a game pack. Parse adds states to one
 * script, Enter runs a state's entry list, and RunCommands does both for a list of commands. Host,
 * object and service links are shared by the whole program, so TearDown resets them for the next
 * test. The World only borrows the grid and the script.
 */
#pragma once
// A bare World with stand-in objects, a 128 x 128 grid on which every cell
// takes scripted objects, and a world script parsed from text with a small
// vocabulary (messages "MSG_0" to "MSG_107").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "scripting/script_program.h"
#include "scripting/world_script.h"
#include "scripting/world_vocabulary.h"
#include "world/world_links.h"
#include "world/world_script.h"
#include "world_fixtures.h"
#include "world_testsupport/fake_objects.h"

namespace vux::world_test {

inline std::string WorldVocabularyText() {
  std::string text = R"({"format": "vux.world_script_vocabulary", "version": 1, "messages": [)";
  for (int i = 0; i < 108; ++i) {
    text += (i ? ", " : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "name": "MSG_)" +
            std::to_string(i) + "\"}";
  }
  return text + "]}";
}

// Built once and shared by every Parse. The generated text holds message ids only, so the one beer
// is added by hand.
inline const world_script_parse::Vocabulary& TestVocabulary() {
  static const world_script_parse::Vocabulary vocabulary = [] {
    world_script_parse::Vocabulary v;
    std::string error;
    world::ParseWorldScriptIds(WorldVocabularyText(), v, error);
    v.beers = {{0, "lager"}};
    return v;
  }();
  return vocabulary;
}

// Collects what the loading_bar link reports. It is static because that link captures nothing, and
// SetUp empties it.
inline std::vector<float>& Bars() {
  static std::vector<float> bars;
  return bars;
}

class WorldScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::InstallFakeObjectLinks();
    world::HostLinks h;
    world::FillWorldScriptLinks(h);
    h.loading_bar = [](float f) { Bars().push_back(f); };
    world::SetHostLinks(h);
    Bars().clear();
    w = testsupport::CreateBareWorld(testsupport::SmallParams(), 600);
    grid = GridOf(Terrain(0));
    for (map::GridCell& cell : grid->cells) cell.flags = 2;
    w->map_grid = grid.get();
    script = new world_script::WorldScript{};
    world_script_parse::Construct(*script);
    w->world_script = script;
    // Seeded last, so whatever the set-up drew has no effect and each test starts from the same
    // random sequence.
    game::SeedGameRand(7);
  }
  void TearDown() override {
    // Frees what parsing allocated, with the same memory functions Parse used; the delete then
    // frees the script itself.
    world_script_parse::Destruct(*script, script_program::GameMemory());
    delete script;
    w->world_script = nullptr;
    w->map_grid = nullptr;
    world::Destroy(w);
    world::SetWorldScriptServices({});
    world::SetHostLinks({});
    world::SetObjectLinks({});
  }
  // States are appended to those already parsed, so a second call keeps the first one's states.
  void Parse(const std::string& text) {
    world_script_parse::Parse(*script, text.data(), text.size(), TestVocabulary(), script_program::GameMemory(),
                              nullptr, nullptr);
  }
  // Runs the on-entry list of state `index`.
  void Enter(unsigned index) { world::WorldScriptEnterState(*script, index); }
  // A script of one state "S" whose OnEntry holds `commands`.
  void RunCommands(const std::string& commands, const char* state = "S") {
    Parse(std::string("State ") + state + " OnEntry " + commands + " End End");
    // The new state is the last one, whatever was parsed before it.
    Enter(script->state_count - 1);
  }
  testsupport::FakeObjects& Fakes() { return testsupport::Fakes(*w); }

  world::World* w = nullptr;
  GridPtr grid;
  world_script::WorldScript* script = nullptr;
};

}  // namespace vux::world_test
