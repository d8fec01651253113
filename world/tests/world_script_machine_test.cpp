/*
 * Parses small world scripts and runs them through the state machine, reading each outcome from
 * the script variables, the current state index and the recorded loading bar values. States are
 * entered by a game start, by a direct call or by a message of type 3 to receiver -2, whose data
 * is the index of the target state. Later tests feed state indexes outside the table, which end
 * the process with code 222, and restore saved states. The last ones write scripts into a
 * temporary pack and load them by their installation path, so the pack files must exist before the
 * load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content_testsupport/fixture_pack.h"
#include "scripting/script_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/events.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/placement.h"
#include "world/weather.h"
#include "world/world.h"
#include "world_script_fixture.h"

namespace vux::world_test {
namespace {

// The copies are joined with nothing between them, so the command has to bring its own trailing
// space. A count of zero or less gives an empty string.
std::string Repeat(const std::string& command, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += command;
  return text;
}

TEST_F(WorldScriptTest, StartNewGameMovesTheLoadingBarOverTheStartupList) {
  // The startup state stands second, so index 1 below shows that it is found by its name and not
  // by its place.
  Parse("State Other End State STATE_WORLD_STARTUP OnEntry " + Repeat("Add Var0 1 ; ", 130) + "End End");
  world::WorldScriptStartNewGame(*script, 0.2f);
  EXPECT_EQ(script->current_state, 1u);
  EXPECT_EQ(w->script_variables[0], 130);
  // The bar begins at 1 - 0.2 = 0.8, and the middle values fit 0.8 + 0.2 * n / 130: n = 64 gives
  // 0.8985 and n = 128 gives 0.9969. The last value is exactly 1.
  ASSERT_EQ(Bars().size(), 4u);
  EXPECT_FLOAT_EQ(Bars()[0], 0.8f);
  EXPECT_NEAR(Bars()[1], 0.8985, 1e-4);
  EXPECT_NEAR(Bars()[2], 0.9969, 1e-4);
  EXPECT_EQ(Bars()[3], 1.0f);
}

TEST_F(WorldScriptTest, StartsWithoutTheBarAndWithAnEmptyStartupList) {
  // This startup state has an exit list but no entry list, so there is nothing to move the bar
  // over, even with a share of 0.5.
  Parse("State STATE_WORLD_STARTUP OnExit Set Var1 1 ; End End");
  world::WorldScriptStartNewGame(*script, 0.5f);
  EXPECT_TRUE(Bars().empty());
  // The first script's contents are released before the second Parse gives the test another
  // script.
  world_script_parse::Destroy(*script, script_program::GameMemory());
  Parse("State A End State STATE_WORLD_STARTUP OnEntry Add Var0 1 ; End End");
  world::WorldScriptStartLoadedGame(*script);
  EXPECT_EQ(script->current_state, 1u);
  EXPECT_EQ(w->script_variables[0], 1);
  EXPECT_EQ(w->script_variables[1], 0) << "no exit list runs";
  EXPECT_TRUE(Bars().empty());
}

TEST_F(WorldScriptTest, ChangeStateMessageRunsExitThenEntry) {
  // C's entry list copies Var0, which A's exit list raises, so Var1 tells whether the exit list
  // ran before the entry list. Var2 counts the entries into C.
  Parse("State A OnExit Add Var0 1 ; End End State B End "
        "State C OnEntry Set Var1 Var0 ; Add Var2 1 ; End OnExit Add Var0 10 ; End End");
  world::WorldScriptSetState(*script, 0);
  messages::Message change;
  // Receiver -2 brings the message to the world script, where type 3 asks for a state change and
  // data 2 means the third state, C.
  change.sender = change.receiver = -2;
  change.type = 3;
  change.data = 2;
  world::ReceiveMessage(*w, change, nullptr);
  EXPECT_EQ(script->current_state, 2u);
  EXPECT_EQ(w->script_variables[1], 1) << "the exit list ran first";
  world::ReceiveMessage(*w, change, nullptr);
  EXPECT_EQ(w->script_variables[2], 2) << "the same state is entered again";
  // Changing from C to C runs C's own exit list first: Var0 goes from 1 to 11, and the entry list
  // then copies 11 into Var1.
  EXPECT_EQ(w->script_variables[1], 11);
}

// Post delivers at once: the change happens where the command stands and the
// list goes on in the new state's world.
TEST_F(WorldScriptTest, ScriptedChangeDoesNotInterruptTheList) {
  // Next copies Var0 while it is still 0 and adds 5, so Var1 ends at 5. Had the change waited for
  // the end of the startup list, Var0 would already be 1 and Var1 would be 6. Var2 shows that the
  // startup state's exit list ran as part of the change.
  Parse("State STATE_WORLD_STARTUP OnEntry ChangeState Next ; Add Var0 1 ; End OnExit Add Var2 1 ; End End "
        "State Next OnEntry Set Var1 Var0 ; Add Var1 5 ; End End");
  world::WorldScriptStartNewGame(*script, 0.0f);
  EXPECT_EQ(script->current_state, 1u);
  EXPECT_EQ(w->script_variables[0], 1);
  EXPECT_EQ(w->script_variables[1], 5);
  EXPECT_EQ(w->script_variables[2], 1);
}

// The island after the startup list has run: each list must be as one run
// left it, or a save made afterwards no longer matches the island it loads into.
std::vector<std::size_t> IslandListSizes(world::World& w, const weather::Weather& weather,
                                         const disaster::Manager& events) {
  // The order of these sizes is the order of the literal list in the test below. The counters kept
  // beside the event and weather lists are included, so a counter that drifts from its list shows
  // up too.
  return {testsupport::Fakes(w).lists[0].size(),
          w.map_grid->beach_areas.size(),
          w.map_grid->sea_areas.size(),
          w.map_grid->boat_point_count,
          w.ferry->timetable.size(),
          static_cast<std::size_t>(w.circuit_point_counts[1]),
          events.events.size(),
          static_cast<std::size_t>(events.event_count),
          weather.schedule.size(),
          weather.event_count};
}

TEST_F(WorldScriptTest, EnteringTheStartupStateAgainAddsNoEntryTwice) {
  weather::Weather weather;
  disaster::Manager events;
  // The world and the game context get plain pointers to the two locals, so both pointers are
  // cleared at the end of the test, before the locals go out of scope.
  w->weather = &weather;
  game::GetContext().events_manager = &events;
  // Var0 is raised first, so the If holds on the first run (1) and on the second (2). The Weather
  // command inside it is therefore reached both times, which checks that nested commands add no
  // second entry either.
  Parse("State STATE_WORLD_STARTUP OnEntry Add Var0 1 ; Create Building bar 4 4 0 ; Path 3 3 1 E ; "
        "Area sea 4 56 98 72 98 72 104 56 104 56 98 0 0 0 0 72 104 ; "
        "Area beach 4 50 92 78 92 78 97 50 97 50 92 0 0 0 0 78 97 ; "
        "BoatPoint 7 8 ; BoatPoint 9 8 Unload ; BoatEvent Day+ 0 Time 9 20 ; BoatEvent Now 12 ; "
        "CircuitPoint PowerBoat 3 4 ; Disaster Sharks Day 3 Time 11 Duration 2 Rect 56 98 72 104 ; "
        "If ( Var0 > 0 ) Weather Normal Day 1 Time 6 ; End End End "
        "State Other OnEntry Weather HeatWave Day 3 Time 8 ; End End");
  world::WorldScriptStartNewGame(*script, 0.0f);
  const std::vector<std::size_t> once = IslandListSizes(*w, weather, events);
  // The single 2 is the boat points, since the script names two of them; the other places hold one
  // entry each.
  EXPECT_EQ(once, (std::vector<std::size_t>{1, 1, 1, 2, 1, 1, 1, 1, 1, 1}));
  grid->CellAt(3, 3).flags = 2;  // the player took the path up
  messages::Message change;
  change.sender = change.receiver = -2;
  change.type = 3;
  change.data = 0;
  world::ReceiveMessage(*w, change, nullptr);
  EXPECT_EQ(IslandListSizes(*w, weather, events), once);
  EXPECT_EQ(w->script_variables[0], 2) << "the list's other commands run again";
  // BoatEvent Now shows up in the performances and not in the timetable, whose size stays at 1. It
  // is an action and not a kept entry, so it happens on both runs.
  EXPECT_EQ(w->ferry->performances.size(), 2u) << "a boat due at once comes again";
  EXPECT_EQ(grid->CellAt(3, 3).flags, 2u) << "the tiles are the player's since the start";
  // The mark has to be down again once the list has ended, because the next state's Weather
  // command must add its entry.
  EXPECT_FALSE(w->startup_entered_again);
  change.data = 1;
  world::ReceiveMessage(*w, change, nullptr);
  EXPECT_EQ(weather.schedule.size(), 2u) << "another state's entry list adds as it always did";
  // Coming back from Other is also a second entry into the startup state, so the schedule keeps
  // its two entries: one from the first run and one from Other.
  change.data = 0;
  world::ReceiveMessage(*w, change, nullptr);
  EXPECT_EQ(weather.schedule.size(), 2u);
  EXPECT_EQ(w->map_grid->beach_areas.size(), 1u);
  game::GetContext().events_manager = nullptr;
  w->weather = nullptr;
}

// A state entered from the startup list's own commands is not a re-entry of
// the startup state, and the startup list entered again from another state's
// list still adds nothing.
TEST_F(WorldScriptTest, AChangeFromTheStartupListAddsInTheStateItEnters) {
  // On the first run Var0 is 0, so the If is skipped and only the beach is added. On the second
  // run the change to Next comes before the Area beach command, which still runs once Next's list
  // has ended. So Next's sea area must be added, while the beach after it must not be added again.
  Parse("State STATE_WORLD_STARTUP OnEntry If ( Var0 > 0 ) ChangeState Next ; End "
        "Area beach 4 50 92 78 92 78 97 50 97 50 92 0 0 0 0 78 97 ; End End "
        "State Next OnEntry Area sea 4 56 98 72 98 72 104 56 104 56 98 0 0 0 0 72 104 ; End End");
  world::WorldScriptStartNewGame(*script, 0.0f);
  w->script_variables[0] = 1;
  world::WorldScriptEnterState(*script, 0);
  EXPECT_EQ(script->current_state, 1u);
  EXPECT_EQ(w->map_grid->beach_areas.size(), 1u);
  EXPECT_EQ(w->map_grid->sea_areas.size(), 1u) << "Next's list ran in full";
}

TEST_F(WorldScriptTest, DispatchRunsTheFirstMatchingHandlerOnly) {
  // All three handlers belong to state A, and two of them answer MSG_9. Var0 would be 11 if both
  // ran and 10 if the later one won.
  Parse("State A Message MSG_9 OnReceipt Add Var0 1 ; End End Message MSG_9 OnReceipt Add Var0 10 ; End End "
        "Message MSG_4 OnSend Add Var1 1 ; End End End");
  messages::Message m;
  m.type = 9;
  EXPECT_TRUE(world::WorldScriptDispatch(*script, m));
  EXPECT_EQ(w->script_variables[0], 1);
  m.type = 5;
  EXPECT_FALSE(world::WorldScriptDispatch(*script, m));
  m.type = 4;
  EXPECT_TRUE(world::WorldScriptDispatch(*script, m)) << "a handler without a receipt list still answers";
  // Dispatch answers true for MSG_4 because a handler exists, but its OnSend list is not run on
  // receipt.
  EXPECT_EQ(w->script_variables[1], 0);
  m.type = 9;
  m.receiver = -2;
  world::ReceiveMessage(*w, m, nullptr);
  EXPECT_EQ(w->script_variables[0], 2);
  // The script has one state, so 7 lies past its count yet inside the table. Such a state merely
  // holds no handlers and no update list, whereas an index of 10 or more stops the process, as a
  // later test shows.
  world::WorldScriptSetState(*script, 7);
  EXPECT_FALSE(world::WorldScriptDispatch(*script, m)) << "a state past the count holds nothing";
  world::WorldScriptRunOnUpdate(*script);
}

TEST_F(WorldScriptTest, ChangeWorldScriptStateAnswers) {
  // The answers are 1 for a change made, -3 while the world is loading, -2 without a script and -1
  // for an unknown name. The -3 and -2 cases ask for the valid state B, so the world's condition
  // alone decides them.
  Parse("State A End State B OnEntry Set Var0 1 ; End End");
  EXPECT_EQ(world::ChangeWorldScriptState(*w, "B"), 1);
  EXPECT_EQ(w->script_variables[0], 1);
  w->loading = true;
  EXPECT_EQ(world::ChangeWorldScriptState(*w, "B"), -3);
  w->loading = false;
  w->world_script = nullptr;
  EXPECT_EQ(world::ChangeWorldScriptState(*w, "B"), -2);
  w->world_script = script;
  w->paused = true;  // the change waits in the queue
  // An unknown name still posts the change, with -1 as its data. The pause keeps that message in
  // the queue, where it can be inspected.
  EXPECT_EQ(world::ChangeWorldScriptState(*w, "Nowhere"), -1);
  ASSERT_EQ(w->message_handler->pending.size(), 1u);
  EXPECT_EQ(w->message_handler->pending[0].data, -1);
  EXPECT_EQ(w->message_handler->pending[0].type, 3);
  w->paused = false;
  // The clock moves on so that the waiting message is due when Update runs.
  w->game_time += 100.0f;
  // The comma expression runs in the child process of the death test: it installs the exit there,
  // then delivers the message. The test's own process is not ended.
  EXPECT_EXIT((InstallRuntimeExit(), messages::message_facade::Update(*w->message_handler)),
              ::testing::ExitedWithCode(222),
              "autotest: FAILED unsupported input reached: world.script-enter-state \\(the state is outside the "
              "state table\\)");
}

TEST_F(WorldScriptTest, InputOutsideTheTableStops) {
  Parse("State A End");
  // Each case spoils the script inside its own lambda, which runs in a child process, so the
  // script here stays intact for the next case. The startup and loaded cases need no spoiling, as
  // the script has only state A.
  const struct {
    const char* what;
    void (*run)(world_script::WorldScript&);
    // This is a regular expression matched against the error output, hence the escaped
    // parentheses.
    const char* line;
  } cases[] = {
      {"update", [](world_script::WorldScript& s) { world::WorldScriptSetState(s, 10); world::WorldScriptRunOnUpdate(s); },
       "world.script-run-on-update-list \\(the current state is outside the state table\\)"},
      {"exit", [](world_script::WorldScript& s) { world::WorldScriptSetState(s, 0xFFFFFFFFu); world::WorldScriptRunOnExit(s); },
       "world.script-run-on-exit-list \\(the current state is outside the state table\\)"},
      {"dispatch", [](world_script::WorldScript& s) { world::WorldScriptSetState(s, 12); world::WorldScriptDispatch(s, {}); },
       "world.script-dispatch-message \\(the current state is outside the state table\\)"},
      {"startup", [](world_script::WorldScript& s) { world::WorldScriptStartNewGame(s, 1.0f); },
       "world.script-start-new-game \\(the script has no startup state\\)"},
      {"loaded", [](world_script::WorldScript& s) { world::WorldScriptStartLoadedGame(s); },
       "world.script-start-loaded-game \\(the script has no startup state\\)"},
      {"find", [](world_script::WorldScript& s) { s.state_count = 0; world::WorldScriptFindState(s, "A"); },
       "world.script-find-state \\(the script has no states\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT((InstallRuntimeExit(), c.run(*script)), ::testing::ExitedWithCode(222), c.line);
  }
  // State A is still found because the zero state count was set only in a child process. Names are
  // compared with their case, so "a" is unknown.
  EXPECT_EQ(world::WorldScriptFindState(*script, "A"), 0);
  EXPECT_EQ(world::WorldScriptFindState(*script, "a"), -1);
}

TEST_F(WorldScriptTest, AScriptAnsweringItselfWaitsForTheNextTick) {
  // Every receipt of MSG_9 sends another MSG_9 to the script itself, which would nest without end
  // if each were delivered at once. Var0 above 1 shows that some are nested, and the pending queue
  // shows that the chain is then cut off.
  Parse("State A Message MSG_9 OnReceipt Add Var0 1 ; Message MSG_9 Me 0 0 ; End End End");
  world::WorldScriptSetState(*script, 0);
  messages::Message m;
  m.type = 9;
  EXPECT_TRUE(world::WorldScriptDispatch(*script, m));
  EXPECT_GT(w->script_variables[0], 1);
  EXPECT_FALSE(w->message_handler->pending.empty()) << "the handler defers what nests too deeply";
}

// The lambda placed in the host links captures nothing, so the value it returns is kept here.
// Returning a reference lets the test set it before each load.
std::uint32_t& SavedState() {
  static std::uint32_t state = 0;
  return state;
}

TEST_F(WorldScriptTest, ASavedStateAboveNineIsRefused) {
  TrapFatalErrors trap;
  world::HostLinks h = world::GetHostLinks();
  h.read_world = [](world::World&) { return SavedState(); };
  world::SetHostLinks(h);
  Parse("State A End State B End");
  // The limit is the table's ten places and not the script's two states, so 9 and 2 are accepted.
  // The last good load leaves state 0, which the refused loads below must not change.
  for (std::uint32_t state : {9u, 2u, 0u}) {
    SavedState() = state;
    world::LoadFromSave(*w);
    EXPECT_EQ(script->current_state, state);
  }
  for (std::uint32_t state : {10u, 0xFFFFFFFFu}) {
    SavedState() = state;
    try {
      world::LoadFromSave(*w);
      ADD_FAILURE() << state;
    } catch (const FatalErrorSeen& e) {
      // The value is printed as a signed number, so 0xFFFFFFFF appears as -1.
      EXPECT_EQ(std::string(e.what()), "vux.save load: world.script_state: " +
                                           std::to_string(static_cast<std::int32_t>(state)) +
                                           " is outside the world script's states (0 to 9)");
    }
    EXPECT_EQ(script->current_state, 0u);
  }
}

// The host reads the pack under a temporary game directory.
class WorldScriptHostTest : public WorldScriptTest {
 protected:
  // The object vocabulary and both object scripts are written before the vocabulary is loaded,
  // because the load reads them from the directory.
  void SetUp() override {
    WorldScriptTest::SetUp();
    pack_.Write("scripts/world_vocabulary.json", WorldVocabularyText());
    pack_.Write("scripts/object/guestlogic.obs", "#vux-script 1 object\nState Idle End\n");
    pack_.Write("scripts/object/shoplogic.obs", "#vux-script 1 object\nState Idle End\n");
    pack_.Write("scripts/object_vocabulary.json",
                R"({"format": "vux.object_script_vocabulary", "version": 1, "states": [{"id": 0, "name": "Idle"}],)"
                R"( "messages": [)" + ObjectMessages() + "]}");
    object::LoadScriptProgramVocabulary(dir_.path().u16string());
  }
  // Builds 108 rows, MSG_0 to MSG_107. The comma goes before each row but the first, so the JSON
  // array has no trailing comma.
  static std::string ObjectMessages() {
    std::string rows;
    for (int i = 0; i < 108; ++i) rows += (i ? ", " : "") + std::string(R"({"id": )") + std::to_string(i) +
                                          R"(, "name": "MSG_)" + std::to_string(i) + "\"}";
    return rows;
  }
  void WriteWorld(const std::string& text) {
    pack_.Write("scenarios/s12/world.wsc", "#vux-script 1 world\n" + text);
  }
  static constexpr const char* kPath = "data/Scenario/Scenario12/Scenario12.lgc";
  // The directory is declared before the pack because the pack is initialised from its path.
  testsupport::TempDir dir_;
  testsupport::FixturePack pack_{dir_.path()};
};

TEST(WorldScriptLoad, NoSizeBeforeTheFirstLoad) {
  // A fresh process: earlier tests of this program may have loaded a script.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The size starts at 7 so that the call can be seen to set it to 0 when it answers false. The
  // child reports through its exit code.
  EXPECT_EXIT(
      {
        unsigned size = 7;
        const bool loaded = world::GetLastWorldScriptLoadSize(size);
        std::_Exit(!loaded && size == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WorldScriptHostTest, LoadsReplacesAndKeepsPrograms) {
  TrapFatalErrors trap;
  unsigned size = 0;
  world::LoadWorldScriptVocabulary(dir_.path().u16string());
  const std::string text = "State A OnEntry LoadScript GuestLogic data\\Script\\Object\\GuestLogic.lgc ; End End";
  WriteWorld(text);
  auto* host = world_script_host::WorldScriptHost::Create();
  EXPECT_EQ(game::GetContext().world_script_host, host);
  // The size is that of the script text alone, without the header line that WriteWorld puts before
  // it.
  EXPECT_EQ(host->Load(kPath), text.size());
  ASSERT_TRUE(world::GetLastWorldScriptLoadSize(size));
  EXPECT_EQ(size, text.size());
  ASSERT_NE(host->world_script, nullptr);
  EXPECT_EQ(host->world_script->state_names[0], "A");
  WriteWorld("State B End State C End");
  host->Load(kPath);
  // The second load replaces the script: two states, not A followed by B and C.
  EXPECT_EQ(host->world_script->state_count, 2u);
  host->AddScript("Shop", "data\\Script\\Object\\GuestLogic.lgc");
  host->AddScript("Shop", "data\\Script\\Object\\ShopLogic.lgc");
  // A second program under the same name is kept beside the first, and Find answers with the
  // first. The count of 2 also shows that loading a script does not run the LoadScript in its
  // entry list.
  ASSERT_EQ(host->programs.size(), 2u);
  EXPECT_EQ(host->Find("Shop"), host->programs[0].program);
  EXPECT_EQ(host->Find("shop"), nullptr);
  world_script_host::WorldScriptHost::Release(host);
  EXPECT_EQ(game::GetContext().world_script_host, nullptr);
}

TEST_F(WorldScriptHostTest, LoadFailuresAreFatal) {
  TrapFatalErrors trap;
  // Loading the vocabulary from a missing directory does not fail here; the error comes out at the
  // first script load.
  world::LoadWorldScriptVocabulary(u"/nonexistent/");
  world_script::WorldScript fresh{};
  world_script_parse::Construct(fresh);
  // Returns the text of the fatal error, or "(loaded)" if there was none, so an unexpected success
  // shows up in the comparison.
  const auto fatal_of = [&] {
    try {
      world::WorldScriptLoad(fresh, kPath);
    } catch (const FatalErrorSeen& e) {
      return std::string(e.what());
    }
    return std::string("(loaded)");
  };
  EXPECT_EQ(fatal_of(),
            "Cannot load scripts/world_vocabulary.json (/nonexistent/packs/base/scripts/world_vocabulary.json: cannot "
            "open (No such file or directory)). Import the game data again");
  world::LoadWorldScriptVocabulary(dir_.path().u16string());
  // The pack file and its line, not the installation's name of the script.
  const std::string world = (pack_ / "scenarios/s12/world.wsc").string();
  WriteWorld("State A OnEntry Wobble End");
  EXPECT_EQ(fatal_of(), world + ", line 2: script ends inside a command");
  WriteWorld("State A\nOnEntry\n\nWobble\nEnd");
  EXPECT_EQ(fatal_of(), world + ", line 6: script ends inside a command");
  std::filesystem::remove(pack_ / "scenarios/s12/world.wsc");
  EXPECT_NE(fatal_of().find(world + ": cannot open (No such file or directory)"), std::string::npos) << fatal_of();
  // The script was constructed by hand, so it is destructed by hand, even though no load
  // succeeded.
  world_script_parse::Destruct(fresh, script_program::GameMemory());
}

}  // namespace
}  // namespace vux::world_test
