// The command loop in the running game on the demo island: commands queue
// until the frame's tick, apply in order, are dropped at world transitions,
// and the placing commands check in their fixed order before they buy.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "commands/command.h"
#include "commands/command_text.h"
#include "content/world_params.h"
#include "command_fixture.h"
#include "game/context.h"
#include "gui/placement.h"
#include "host/command_loop.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/startup_tables.h"
#include "testsupport/log_capture.h"
#include "world/map.h"
#include "world/world.h"

namespace {

using namespace vux::game;
namespace command = vux::command;
using vux::game::testing::CommandTest;
using vux::game::testing::Def;
using vux::game::testing::FreeTile;

// Expands the index pack into one default-built command per index. A new command type joins the
// test by itself once kCommandTypeCount covers it, as long as it can be built without arguments.
template <std::size_t... I>
std::vector<command::Command> OneOfEachType(std::index_sequence<I...>) {
  return {command::Command(std::in_place_index<I>)...};
}

// Writes each callback as one line of text, so a test can compare a whole run of calls, order
// included, with a single vector. The wording is part of the tests: "before 7 3" means tick 7 got
// three commands.
class Recorder : public TickListener {
 public:
  void OnSessionStart() override { events.push_back("start"); }
  void OnSessionEnd(std::uint32_t tick) override { events.push_back("end " + std::to_string(tick)); }
  // The size is taken on entry, so it counts what was queued, not what a derived listener makes of
  // the list afterwards.
  void OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) override {
    events.push_back("before " + std::to_string(tick) + " " + std::to_string(commands.size()));
  }
  void OnApplied(std::uint32_t tick, const command::Command& c, bool applied) override {
    events.push_back(std::to_string(tick) + " " + command::Format(c) + (applied ? " applied" : " rejected"));
  }
  std::vector<std::string> events;
};

class CommandLoopTest : public CommandTest {
 protected:
  // The listeners are locals of the test bodies and are gone by now. The pointer has to be cleared
  // before the base teardown, which could otherwise end a session through a dangling listener.
  void TearDown() override {
    SetTickListener(nullptr);
    CommandTest::TearDown();
  }
};

// Goes through both ways in: ApplyCommand answers at once with a reason, while SubmitCommand
// accepts the command and leaves it to the next frame to discard it.
TEST_F(CommandLoopTest, WithoutAWorldEveryCommandIsRejectedAndQueuedOnesAreDropped) {
  game_api::SetNextState(kMainMenu);
  Frames(2);
  ASSERT_TRUE(InState(kMainMenu));
  for (const command::Command& c : OneOfEachType(std::make_index_sequence<command::kCommandTypeCount>{})) {
    const ApplyResult result = ApplyCommand(c);
    EXPECT_FALSE(result.applied) << command::Format(c);
    EXPECT_STREQ(result.reason, "no world") << command::Format(c);
  }
  // Taken after the direct calls above, so the differences below belong to the two submitted
  // commands alone.
  const CommandLoopStats before = GetCommandLoopStats();
  SubmitCommand(command::Dozer{1, 2});
  SubmitCommand(command::ResumeGame{});
  EXPECT_EQ(GetCommandLoopStats().pending, 2u);
  Frames(1);  // the main menu: no session
  const CommandLoopStats after = GetCommandLoopStats();
  EXPECT_EQ(after.dropped, before.dropped + 2);
  EXPECT_EQ(after.pending, 0u);
  // A dropped command counts as neither applied nor rejected; it has a counter of its own.
  EXPECT_EQ(after.applied + after.rejected, before.applied + before.rejected);
  EXPECT_FALSE(after.in_world);
}

// Walks one PlaceBuilding through its refusals, then lets the same order succeed. The refusals
// must leave cash and building count alone, which is why both are read before the first of them.
TEST_F(CommandLoopTest, PlacingABuildingChecksInOrderThenPaysAndBuilds) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  vux::world::World& world = *GetContext().world;
  int index = -1;
  const vux::tables::BuildingDef& hotel = Def("HOTEL", index);
  // With a cost of zero the cash checks below would prove nothing.
  ASSERT_GT(hotel.build_cost, 0);
  std::int32_t x = 0, y = 0;
  // FreeTile tests the fit in direction 0, so the placements that are meant to pass the footprint
  // check use direction 0 as well.
  ASSERT_TRUE(FreeTile(hotel, x, y));
  // Columns run from 0 to width - 1, so width itself is the smallest x past the right edge.
  const std::int32_t width = static_cast<std::int32_t>(GetContext().map_grid->width);
  // Some rows break two rules to pin the order. The first has an unknown key and direction 4 and
  // must name the key; x = -1 cannot hold a footprint either, yet must be reported as off the map.
  const struct {
    command::PlaceBuilding place;
    const char* reason;
  } refused[] = {
      {{"NO_SUCH", x, y, 4}, "no such building key"},
      {{"HOTEL", x, y, 4}, "direction outside 0..3"},
      {{"HOTEL", -1, y, 0}, "origin off the map"},
      {{"HOTEL", width, y, 0}, "origin off the map"},
      {{"HOTEL", 0, 0, 0}, "footprint does not fit"},  // the sea
  };
  const float cash = world.player->cash;
  const int buildings = world.CountBuildings(index);
  for (const auto& c : refused) {
    const ApplyResult result = ApplyCommand(c.place);
    EXPECT_FALSE(result.applied) << command::Format(c.place);
    EXPECT_STREQ(result.reason, c.reason) << command::Format(c.place);
  }
  EXPECT_STREQ(ApplyCommand(command::Dozer{-1, 0}).reason, "tile off the map");
  // Cash equal to the cost is not enough.
  world.player->cash = static_cast<float>(hotel.build_cost);
  // Getting this reason shows that key, direction, origin and footprint had all passed, so cash is
  // what stops the order.
  EXPECT_STREQ(ApplyCommand(command::PlaceBuilding{"HOTEL", x, y, 0}).reason, "not enough cash");
  EXPECT_EQ(world.player->cash, static_cast<float>(hotel.build_cost));
  // Covers all the refusals so far, the table's rows as well as the one for cash.
  EXPECT_EQ(world.CountBuildings(index), buildings);

  // Puts back the starting amount, which has to be more than the hotel costs for the next order to
  // go through.
  world.player->cash = cash;
  const ApplyResult placed = ApplyCommand(command::PlaceBuilding{"hotel", x, y, 0});  // keys ignore case
  EXPECT_TRUE(placed.applied) << placed.reason;
  EXPECT_STREQ(placed.reason, "");
  // The price is gone as soon as ApplyCommand returns; the number of buildings is looked at after
  // a frame has run.
  EXPECT_EQ(world.player->cash, cash - static_cast<float>(hotel.build_cost));
  Frames(1);
  EXPECT_EQ(world.CountBuildings(index), buildings + 1);
}

// A placed building takes its tiles at once: a second building on the same
// anchor, of the same kind or another, no longer fits, at once or later.
TEST_F(CommandLoopTest, APlacedBuildingTakesItsTilesFromTheNextPlacement) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  vux::world::World& world = *GetContext().world;
  int index = -1;
  const vux::tables::BuildingDef& snack_bar = Def("FASTFOOD", index);
  std::int32_t x = 0, y = 0;
  ASSERT_TRUE(FreeTile(snack_bar, x, y));
  const int buildings = world.CountBuildings(index);
  // Ample cash, so that the refusals below come from the tiles and not from the price.
  world.player->cash = 100000.0f;
  const ApplyResult first = ApplyCommand(command::PlaceBuilding{"FASTFOOD", x, y, 0});
  ASSERT_TRUE(first.applied) << first.reason;
  // The anchor tile is the building's now, on the grid the fit test reads.
  const auto& grid = *GetContext().map_grid;
  // No frame has run since the placement, so the flag must have been set within ApplyCommand
  // itself.
  EXPECT_NE(grid.CellAt(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).flags & vux::map::cell::kBuilding, 0u);
  // Read after the first purchase, so that any charge for a refused placement would show up.
  const float cash = world.player->cash;
  for (const char* key : {"FASTFOOD", "LOO"}) {
    EXPECT_STREQ(ApplyCommand(command::PlaceBuilding{key, x, y, 0}).reason, "footprint does not fit") << key;
  }
  EXPECT_EQ(world.player->cash, cash);
  // Lets the new building live through two frames, to show that its tiles stay taken and are not
  // freed by an update.
  Frames(2);
  EXPECT_STREQ(ApplyCommand(command::PlaceBuilding{"FASTFOOD", x, y, 0}).reason, "footprint does not fit");
  EXPECT_EQ(world.CountBuildings(index), buildings + 1);
}

// Uses three commands that are bound to be refused, so the World stays as it is, while their
// different texts show the order in which the tick took them.
TEST_F(CommandLoopTest, ATickAppliesTheQueueInOrderAndASessionEndsWithItsWorld) {
  Recorder recorder;
  SetTickListener(&recorder);
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  // The counter holds the number of the next tick to run. If it reads 5, the coming frame reports
  // tick 5 and leaves the counter at 6.
  const std::uint32_t ticks = GetCommandLoopStats().tick;
  EXPECT_GT(ticks, 0u);
  EXPECT_TRUE(GetCommandLoopStats().in_world);
  // Entering the island has already recorded the session's start and its first ticks; the
  // comparison below needs an empty list.
  recorder.events.clear();
  const CommandLoopStats before = GetCommandLoopStats();
  SubmitCommand(command::Dozer{-5, 0});
  SubmitCommand(command::PlaceBuilding{"NO_SUCH", 1, 1, 0});
  SubmitCommand(command::Dozer{0, -5});
  Frames(1);
  const CommandLoopStats after = GetCommandLoopStats();
  EXPECT_EQ(after.tick, ticks + 1);
  EXPECT_EQ(after.rejected, before.rejected + 3);
  EXPECT_FALSE(after.last_applied);
  const std::string t = std::to_string(ticks);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"before " + t + " 3", t + " dozer x=-5 y=0 rejected",
                                                       t + " place-building key=NO_SUCH x=1 y=1 dir=0 rejected",
                                                       t + " dozer x=0 y=-5 rejected"}));
  // Leaving the World ends the session and drops what is still queued.
  SubmitCommand(command::Dozer{1, 1});
  game_api::SetNextState(kMainMenu);
  Frames(1);
  EXPECT_FALSE(GetCommandLoopStats().in_world);
  EXPECT_EQ(GetCommandLoopStats().dropped, after.dropped + 1);
  ASSERT_FALSE(recorder.events.empty());
  // The session ends with ticks + 1, the count left by the last tick, so the frame that leaves the
  // World runs no further tick.
  EXPECT_EQ(recorder.events.back(), "end " + std::to_string(ticks + 1));
  // A new session counts from 0 again.
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  EXPECT_TRUE(GetCommandLoopStats().in_world);
  // An upper bound and not 0, because entering the island may already have run a frame or two of
  // the new session.
  EXPECT_LE(GetCommandLoopStats().tick, 2u);
}

// A listener that may edit each tick's list and act after each command.
class Editor : public Recorder {
 public:
  // Records first and edits second, so the event shows the number of commands submitted even when
  // the edit empties or replaces the list.
  void OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) override {
    Recorder::OnBeforeApply(tick, commands);
    if (edit) edit(commands);
  }
  void OnApplied(std::uint32_t tick, const command::Command& c, bool applied) override {
    Recorder::OnApplied(tick, c, applied);
    if (after) after(c);
  }
  // Both hooks may stay empty; calling an empty std::function would throw, hence the tests before
  // each call.
  std::function<void(std::vector<command::Command>&)> edit;
  std::function<void(const command::Command&)> after;
};

TEST_F(CommandLoopTest, ARejectedCommandIsLoggedWithItsTickTextAndReason) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  while (GetCommandLoopStats().tick < 12) Frames(1);
  // Fails here if entering the island had already gone past tick 12, since the log texts below
  // spell out that number.
  ASSERT_EQ(GetCommandLoopStats().tick, 12u);
  vux::testsupport::LogCapture log;
  // The refused command comes first, to show that it does not keep the next one in the same tick
  // from being applied.
  SubmitCommand(command::Dozer{200, 5});
  SubmitCommand(command::SetGameSpeed{1});
  Frames(1);
  EXPECT_TRUE(log.Holds("command: @12 rejected dozer x=200 y=5 (tile off the map)"));
  EXPECT_TRUE(log.Holds("command: @12 applied set-game-speed level=1"));
}

// Two commands are dropped together and must give one log line with their number, not a line each.
TEST_F(CommandLoopTest, LeavingTheWorldDropsTheQueueWithOneLineAndEndsTheSession) {
  Recorder recorder;
  SetTickListener(&recorder);
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  const CommandLoopStats before = GetCommandLoopStats();
  vux::testsupport::LogCapture log;
  SubmitCommand(command::Dozer{1, 1});
  SubmitCommand(command::ResumeGame{});
  game_api::SetNextState(kMainMenu);
  Frames(1);
  EXPECT_TRUE(log.Holds("command: dropped 2 pending command(s) at a world transition"));
  const CommandLoopStats after = GetCommandLoopStats();
  EXPECT_EQ(after.dropped, before.dropped + 2);
  EXPECT_EQ(after.applied + after.rejected, before.applied + before.rejected);
  EXPECT_FALSE(after.in_world);
  // No tick has run since `before` was read, so the session ends on that same number.
  EXPECT_EQ(recorder.events.back(), "end " + std::to_string(before.tick));
  // Nothing queued: no line, and no second end.
  log.Clear();
  recorder.events.clear();
  // Another frame in the main menu: the transition is dealt with once, not again in each frame
  // without a World.
  Frames(1);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(CommandLoopTest, APendingLoadDropsTheQueueAndTheLoadedWorldStartsAtTickZero) {
  Recorder recorder;
  SetTickListener(&recorder);
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  const std::uint32_t ticks = GetCommandLoopStats().tick;
  const std::uint32_t dropped = GetCommandLoopStats().dropped;
  SubmitCommand(command::SetPaused{true});
  // A load requested from the load panel, its phase one not run yet.
  game_->pending_load_slot = 0;
  // Called directly instead of through a frame, so that the tick sees the pending load while the
  // load itself does not run.
  RunCommandTick(game_, false);
  // Back to no load pending before any frame runs.
  game_->pending_load_slot = -1;
  // The session is over although the old World is still there: its pause flag is read below and
  // shows that the queued SetPaused never reached it.
  EXPECT_FALSE(GetCommandLoopStats().in_world);
  EXPECT_EQ(GetCommandLoopStats().dropped, dropped + 1);
  EXPECT_EQ(GetCommandLoopStats().tick, ticks);
  EXPECT_EQ(recorder.events.back(), "end " + std::to_string(ticks));
  EXPECT_FALSE(GetContext().world->paused);
  // The load puts a fresh World in place; its first tick is tick 0 of a new session.
  recorder.events.clear();
  game_api::SetNextState(kInWorld);
  // Stops after the first frame that is in the World again, so exactly one tick of the new session
  // has run when the events are compared. Ten frames are the limit, so a failed entry ends in the
  // assertion and not in an endless loop.
  for (int i = 0; i < 10 && !GetCommandLoopStats().in_world; ++i) Frames(1);
  ASSERT_TRUE(GetCommandLoopStats().in_world);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "before 0 0"}));
  EXPECT_EQ(GetCommandLoopStats().tick, 1u);
}

TEST_F(CommandLoopTest, AListenerMayClearOrReplaceTheTicksCommands) {
  Editor editor;
  SetTickListener(&editor);
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  vux::world::World& world = *GetContext().world;
  const CommandLoopStats before = GetCommandLoopStats();
  // An emptied list is a valid result: the tick still runs and counts, but nothing is applied or
  // rejected.
  editor.edit = [](std::vector<command::Command>& commands) { commands.clear(); };
  SubmitCommand(command::SetPaused{true});
  Frames(1);
  EXPECT_FALSE(world.paused);
  EXPECT_EQ(GetCommandLoopStats().applied + GetCommandLoopStats().rejected, before.applied + before.rejected);

  editor.events.clear();
  // Commands put in by the listener are treated like submitted ones: they are checked, logged and
  // reported through OnApplied.
  editor.edit = [](std::vector<command::Command>& commands) {
    commands.assign({command::SetGameSpeed{1}, command::Dozer{-1, 0}});
  };
  vux::testsupport::LogCapture log;
  SubmitCommand(command::SetPaused{true});
  Frames(1);
  EXPECT_FALSE(world.paused);
  EXPECT_EQ(world.speed_level, 1);
  // The frame with the cleared list used up before.tick, so this one is the tick after it.
  const std::string t = std::to_string(before.tick + 1);
  EXPECT_EQ(editor.events, (std::vector<std::string>{"before " + t + " 1", t + " set-game-speed level=1 applied",
                                                     t + " dozer x=-1 y=0 rejected"}));
  EXPECT_TRUE(log.Holds("command: @" + t + " applied set-game-speed level=1"));
  EXPECT_TRUE(log.Holds("command: @" + t + " rejected dozer x=-1 y=0 (tile off the map)"));
}

TEST_F(CommandLoopTest, ACommandSubmittedFromOnAppliedWaitsForTheNextTick) {
  Editor editor;
  SetTickListener(&editor);
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  vux::world::World& world = *GetContext().world;
  bool submitted = false;
  // The flag makes the hook submit once; without it each applied command would queue another one.
  editor.after = [&](const command::Command&) {
    if (submitted) return;
    submitted = true;
    SubmitCommand(command::SetGameSpeed{2});
  };
  SubmitCommand(command::SetGameSpeed{1});
  Frames(1);
  // Had the new command joined the running tick, the level would already be 2.
  EXPECT_EQ(world.speed_level, 1);
  EXPECT_EQ(GetCommandLoopStats().pending, 0u);
  editor.after = nullptr;
  Frames(1);
  EXPECT_EQ(world.speed_level, 2);
}

}  // namespace

namespace {

// Pause and speed reach the World only through the command loop: from the
// GUI's game variable, the World's hotkeys and the pause box.
class SpeedAndPauseTest : public CommandLoopTest {
 protected:
  // The program sets the speed factors at start-up; put back what other
  // tests of this process saw.
  void SetUp() override {
    // One factor for each level 0..2, saved before InitStartupTables fills the table.
    std::copy_n(GameSpeedTable(), 3, saved_speeds_);
    InitStartupTables();
    CommandLoopTest::SetUp();
  }
  void TearDown() override {
    CommandLoopTest::TearDown();
    std::copy_n(saved_speeds_, 3, GameSpeedTable());
  }
  // The World's hotkeys see `code` pressed in the first frame that reads it
  // (the frame of the first read is known by the game clock's seconds).
  void PressKeyForOneFrame(int code) {
    // The lambda below captures nothing and so finds the key and the frame in static members. A
    // negative time means that no read has happened yet.
    g_key = code;
    g_frame_seconds = -1.0f;
    // Changes one entry in a copy of the current links, so the others, such as submit_paused and
    // submit_speed, keep working.
    vux::world::HostLinks links = vux::world::GetHostLinks();
    links.key_pressed = [](int c) {
      const float now = GetContext().game->clock.seconds;
      // The first read of any key fixes the frame. If the clock then says 5.0, reads at 5.0 see
      // the key down and reads at a later time see it up, so one call makes one press.
      if (g_frame_seconds < 0.0f) g_frame_seconds = now;
      return c == g_key && now == g_frame_seconds;
    };
    vux::world::SetHostLinks(links);
  }
  static inline int g_key = -1;
  static inline float g_frame_seconds = -1.0f;
  float saved_speeds_[3] = {};
};

TEST_F(SpeedAndPauseTest, TheGuiSpeedVariableSetsTheLevelAtTheNextTick) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  vux::world::World& world = *GetContext().world;
  ASSERT_EQ(world.speed_level, 0);
  const int fastest = 2;
  game_api::SetVariable("GAME_GAME_SPEED", &fastest);
  EXPECT_EQ(world.speed_level, 0);  // queued, not applied
  Frames(1);
  EXPECT_EQ(world.speed_level, 2);
  EXPECT_FLOAT_EQ(world.speed, 8.0f);
  char16_t text[32] = {};
  game_api::GetVariable("GAME_GAME_SPEED", text);
  EXPECT_EQ(std::u16string(text), u"2");

  // The rows build on each other: level 1 is applied, then 3 and -1 are refused and must leave
  // level 1 with its factor 2.0 in place.
  const struct {
    std::int32_t level;
    const char* reason;  // "" when applied
    std::int32_t after;
    float speed;
  } cases[] = {{1, "", 1, 2.0f}, {3, "speed level outside 0..2", 1, 2.0f}, {-1, "speed level outside 0..2", 1, 2.0f},
               {0, "", 0, 1.0f}};
  for (const auto& c : cases) {
    const ApplyResult result = ApplyCommand(command::SetGameSpeed{c.level});
    EXPECT_EQ(result.applied, *c.reason == '\0') << c.level;
    EXPECT_STREQ(result.reason, c.reason) << c.level;
    EXPECT_EQ(world.speed_level, c.after) << c.level;
    EXPECT_FLOAT_EQ(world.speed, c.speed) << c.level;
  }
}

TEST_F(SpeedAndPauseTest, PausingStopsTheClockAndOnlyResumeLiftsAForcedPause) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  vux::world::World& world = *GetContext().world;
  const auto& host = vux::world::GetHostLinks();
  ASSERT_NE(host.submit_paused, nullptr);
  ASSERT_NE(host.submit_speed, nullptr);
  // The link queues a command like any other submitter, so the World is not paused until the next
  // frame's tick.
  host.submit_paused(true);
  EXPECT_FALSE(world.paused);
  Frames(1);
  EXPECT_TRUE(world.paused);
  const float frozen = world.game_time;
  Frames(3);
  EXPECT_FLOAT_EQ(world.game_time, frozen);

  // The player's unpause leaves a forced pause in place; resuming clears both.
  world.forced_paused = true;
  SubmitCommand(command::SetPaused{false});
  Frames(1);
  EXPECT_FALSE(world.paused);
  EXPECT_TRUE(world.forced_paused);
  // Set directly, so that ResumeGame finds both flags up and has to clear the two of them.
  world.paused = true;
  SubmitCommand(command::ResumeGame{});
  Frames(1);
  EXPECT_FALSE(world.paused);
  EXPECT_FALSE(world.forced_paused);
  Frames(1);
  EXPECT_GT(world.game_time, frozen);
}

TEST_F(SpeedAndPauseTest, TheWorldsHotkeysPauseAndChangeSpeed) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  vux::world::World& world = *GetContext().world;
  // Each row starts from the state the row before it left. Key 13 raises the level and stops at 2,
  // key 12 lowers it and stops at 0, and key 25 toggles the pause. The fifth row shows that the
  // level can change while paused.
  const struct {
    int key;
    bool paused;
    std::int32_t level;
  } presses[] = {{13, false, 1}, {13, false, 2}, {13, false, 2}, {25, true, 2}, {12, true, 1}, {25, false, 1},
                 {12, false, 0}, {12, false, 0}};
  for (const auto& p : presses) {
    PressKeyForOneFrame(p.key);
    Frames(2);  // the hotkey submits in the World's update, the next tick applies it
    EXPECT_EQ(world.paused, p.paused) << p.key;
    EXPECT_EQ(world.speed_level, p.level) << p.key;
  }
}

TEST_F(SpeedAndPauseTest, ThePauseKeyOpensThePauseBoxUnlessTheScenarioHasEnded) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  vux::world::World& world = *GetContext().world;
  // Two empty dialogs are enough, as the test asks for them by name and looks at nothing but
  // whether they are open.
  const std::string layout =
      "DialogItem PauseBox(300,250,500,350,none,20,1) {\r\n}\r\n"
      "DialogItem ScenarioWon(0,0,800,600,none,21,1) {\r\n}\r\n";
  gui_->LoadScriptText(layout.c_str(), static_cast<unsigned>(layout.size()));
  PressKeyForOneFrame(25);
  Frames(2);
  EXPECT_TRUE(world.paused);
  EXPECT_TRUE(gui_->IsDialogOpen("PauseBox"));
  PressKeyForOneFrame(25);
  Frames(2);
  EXPECT_FALSE(world.paused);
  EXPECT_FALSE(gui_->IsDialogOpen("PauseBox"));
  // A won scenario keeps its dialog in front: the game pauses without the box.
  ASSERT_TRUE(gui_->ShowDialog("ScenarioWon", nullptr, true));
  PressKeyForOneFrame(25);
  Frames(2);
  EXPECT_TRUE(world.paused);
  EXPECT_FALSE(gui_->IsDialogOpen("PauseBox"));
  // A forced pause ignores the key.
  world.forced_paused = true;
  PressKeyForOneFrame(25);
  Frames(2);
  // The World was already paused, so a key that still toggled would have made this false.
  EXPECT_TRUE(world.paused);
}

}  // namespace
