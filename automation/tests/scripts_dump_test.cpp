// "scripts-dump" over a small world record: the shape of its scripts as one
// JSON line, and nothing written for scripts that do not hang together.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "automation/families.h"
#include "game/context.h"
#include "harness_fixture.h"
#include "scripting/script_program.h"
#include "scripting/world_script.h"
#include "testsupport/temp_dir.h"
#include "world/world.h"
#include "world/world_script.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;

class ScriptsDumpTest : public HarnessTest {
 protected:
  // Builds a world with one world script state and one program of two states, linked the way the
  // dump expects: the world, its script host and the context all point at objects this fixture
  // owns.
  void SetUp() override {
    HarnessTest::SetUp();
    InitWorldDump(dir_.path().u16string());
    GameLinks links;
    // The dump needs a game to be present, so this gives a non-null address. It is the address of
    // an int, so nothing may read Game members through it.
    links.game = [] { return reinterpret_cast<game::Game*>(&GameStandIn()); };
    // Current and next state are equal, which makes the gameplay count as settled. The command
    // refuses to run otherwise.
    links.current_state = [] { return 0; };
    links.next_state = [] { return 0; };
    SetGameLinks(links);
    std::strcpy(world_.map_id, "isl\"and\xc3\xa9");
    script_ = std::make_unique<world_script::WorldScript>();
    script_->state_count = 1;
    script_->state_names[0] = "Start";
    script_->current_state = 0;
    world_script::WorldScriptState& state = script_->states[0];
    state.id = 4;
    state.handler_count = 7;  // more than the five a state can hold
    for (auto& handler : state.handlers) handler.message = 9;
    state.handlers[1].on_send = &nodes_[0];
    // Two linked nodes make a command list of length 2 for handler 1, and on_update below gets a
    // list of length 1.
    nodes_[0].next = &nodes_[1];
    state.on_update = &nodes_[2];
    program_ = std::make_unique<script::ScriptProgram>();
    script_program::SetStateCount(*program_, 2);
    script_program::SetStateId(*program_, 1, 12);
    host_.programs.push_back({"guest", program_.get()});
    host_.world_script = script_.get();
    world_.script_host = &host_;
    world_.world_script = script_.get();
    game::GetContext().world = &world_;
  }
  // Members are destroyed in reverse order, so program_ and script_ go before host_. Dropping the
  // host's raw pointers first keeps it from holding dead objects, and the context must let go of
  // world_ before the fixture ends.
  void TearDown() override {
    game::GetContext().world = nullptr;
    host_.programs.clear();
    host_.world_script = nullptr;
    HarnessTest::TearDown();
  }
  static int& GameStandIn() {
    static int stand_in = 0;
    return stand_in;
  }
  fs::path File() const { return dir_ / "scripts-dump.json"; }

  testsupport::TempDir dir_;
  world::World world_;
  world_script_host::WorldScriptHost host_;
  std::unique_ptr<world_script::WorldScript> script_;
  std::unique_ptr<script::ScriptProgram> program_;
  script::ScriptCommand nodes_[3] = {};
};

TEST_F(ScriptsDumpTest, WritesTheShapeOfEveryScriptAsOneJsonLine) {
  ASSERT_TRUE(ExecuteWorldDumpCommand("scripts-dump", {}));
  const std::string text = testsupport::ReadFile(File());
  ASSERT_TRUE(Logged("autotest: scripts-dump objects=1 bytes=" + std::to_string(text.size()))) << Lines().back();
  // The first line break is also the last character, so the file is a single line.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  const nlohmann::json doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["mapName"], "isl\"and\xc3\xa9");
  const nlohmann::json& state = doc["world"]["states"][0];
  EXPECT_EQ(state["name"], "Start");
  EXPECT_EQ(state["state"]["numHandlers"], 7);
  // The dump keeps the stored count of 7 but writes just the five handlers that exist, so a wrong
  // count cannot lead it past the array.
  EXPECT_EQ(state["state"]["handlers"].size(), 5u);
  // Command lists appear as their length: 2 for the linked pair, 0 for a list that is null.
  EXPECT_EQ(state["state"]["handlers"][1]["send"], 2);
  EXPECT_EQ(state["state"]["handlers"][1]["receipt"], 0);
  EXPECT_EQ(state["state"]["update"], 1);
  EXPECT_EQ(doc["objects"][0]["name"], "guest");
  EXPECT_EQ(doc["objects"][0]["states"].size(), 2u);
  EXPECT_EQ(doc["objects"][0]["states"][1]["id"], 12);
  // Parsing hides key order and escapes, so the start of the raw text is compared as well.
  EXPECT_EQ(text.rfind(R"({"mapName":"isl\"and\u00e9","world":{"current":0,"states":[{"name":"Start","state":{"id":4,)", 0),
            0u);
}

// Each bad count is put back before the next one is tried, so every one of the three failures has
// a single cause.
TEST_F(ScriptsDumpTest, InconsistentScriptsAndBadCallsWriteNothing) {
  script_->state_count = 11;
  EXPECT_TRUE(ExecuteWorldDumpCommand("scripts-dump", {}));
  script_->state_count = 1;
  script_program::SetStateCount(*program_, 61);
  EXPECT_TRUE(ExecuteWorldDumpCommand("scripts-dump", {}));
  script_program::SetStateCount(*program_, 2);
  // The world still points at the script while its host has none, and this disagreement alone is
  // enough to refuse.
  host_.world_script = nullptr;
  EXPECT_TRUE(ExecuteWorldDumpCommand("scripts-dump", {}));
  EXPECT_EQ(LinesStarting("autotest: FAILED scripts-dump: the world has no (consistent) scripts").size(), 3u);
  // The host's script is still null here, yet the line is about the arguments, so those are
  // checked before the scripts.
  EXPECT_TRUE(ExecuteWorldDumpCommand("scripts-dump", {"now"}));
  EXPECT_TRUE(Logged("autotest: FAILED scripts-dump needs settled gameplay and no arguments"));
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_FALSE(ExecuteWorldDumpCommand("scripts-dump2", {}));
}

}  // namespace
}  // namespace vux::test
