#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/rand.h"
#include "world/messages.h"
#include "world/placement.h"
#include "world_script_fixture.h"

namespace vux::world_test {
namespace {

// Static because the probes below capture nothing and need a place they can reach. It outlives a
// single test, so PostRecorder empties it first.
std::vector<std::pair<messages::Message, float>>& Posted() {
  static std::vector<std::pair<messages::Message, float>> posted;
  return posted;
}

// Keeps every message the script posts (at once: delay -1) instead of delivering it.
class PostRecorder {
 public:
  PostRecorder() {
    Posted().clear();
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      Posted().push_back({m, -1.0f});
      return true;
    };
    messages::message_facade::g_postDelayedProbe = [](messages::Handler*, const messages::Message& m, float delay) {
      Posted().push_back({m, delay});
      return true;
    };
  }
  // The probes are global. Left in place, they would go on swallowing the messages of later tests.
  ~PostRecorder() {
    messages::message_facade::g_postProbe = nullptr;
    messages::message_facade::g_postDelayedProbe = nullptr;
  }
};

// Variables work on whole numbers: 12 plus 0.5 stays 12, and 12 times 2.9 becomes 12 * 2 = 24.
// Dividing a variable by 0 stores 0. PlayerCash keeps its fraction, and DemoTime ends up in
// script_result as 7 + 2 = 9.
TEST_F(WorldScriptTest, ValuesAndArithmetic) {
  w->guests = 12;
  RunCommands(
      "Set Var0 GuestCount ; Add Var0 0.5 ; Set DemoTime 7 ; Add DemoTime 2 ; Set Var1 5 ; Divide Var1 0 ;"
      "Set Var4 7 ; Minus Var4 9 ; Set Var5 GuestCount ; Multiply Var5 2.9 ; Set PlayerCash 100 ;"
      "Add PlayerCash 0.5 ;");
  EXPECT_EQ(w->script_variables[0], 12);
  EXPECT_FLOAT_EQ(w->script_result, 9.0f);
  EXPECT_TRUE(w->script_result_set);
  EXPECT_EQ(w->script_variables[1], 0);
  EXPECT_EQ(w->script_variables[4], -2);  // unsigned wrap, read back as int32
  EXPECT_EQ(w->script_variables[5], 24);  // the integer path truncates the source
  EXPECT_FLOAT_EQ(w->player->cash, 100.5f);
}

// A set flag reads as the value of its bit and not as 1: Flag5 gives 32. So the bare test of Flag5
// is true while Flag5 == 1 is false and takes the Else branch. Flag numbers wrap at 32, so
// clearing Flag37 clears Flag5 (37 - 32 = 5).
TEST_F(WorldScriptTest, FlagsReadTheirBitAndConditionsCompareNumbers) {
  // A text operand starts with a quote and has no closing one. Variables whose condition fails
  // keep the 0 they started with, which is how the false cases are seen.
  RunCommands(
      "Set Flag5 1 ; Set Var0 Flag5 ; If ( Flag5 ) Set Var1 1 ; End If ( Flag5 == 1 ) Set Var2 1 ; Else Set Var2 2 ; "
      "End Set Flag37 0 ; Set Var3 Flag5 ; If ( Var0 >= 32 ) Set Var6 1 ; End If ( Var0 && GuestCount ) Set Var7 1 ; "
      "End If ( Var0 || GuestCount ) Set Var8 1 ; End If ( \"Hello != \"HELLO ) Set Var9 1 ; End "
      "If ( \"Hello == \"hELLO ) Set Var10 1 ; End");
  EXPECT_EQ(w->script_variables[0], 32);
  EXPECT_EQ(w->script_variables[1], 1);
  EXPECT_EQ(w->script_variables[2], 2);
  EXPECT_EQ(w->script_variables[3], 0) << "Flag37 is bit 5";
  EXPECT_EQ(w->script_variables[6], 1);
  EXPECT_EQ(w->script_variables[7], 0) << "no guests";
  EXPECT_EQ(w->script_variables[8], 1);
  EXPECT_EQ(w->script_variables[9], 0) << "texts compare without letter case";
  EXPECT_EQ(w->script_variables[10], 1);
}

// Dividing DemoTime 0 by 0 gives NaN, which here passes >, == and >= and fails <, <= and !=. Plain
// C++ comparisons would answer four of the six differently, so they cannot simply replace the
// evaluator's own.
TEST_F(WorldScriptTest, NumberConditionsOnNaNRoundingSignAndTruth) {
  // 16777216 is 2 to the power 24, above which a float no longer holds each integer. Var11 stores
  // 16777217 exactly but rounds to 16777216 when compared. Var12 is -1, read as unsigned and hence
  // greater than 0.
  RunCommands(
      "Set DemoTime 0 ; Divide DemoTime 0 ; If ( DemoTime > 1 ) Set Var0 1 ; End If ( DemoTime < 1 ) Set Var1 1 ; End "
      "If ( DemoTime == 1 ) Set Var2 1 ; End If ( DemoTime <= 1 ) Set Var3 1 ; End "
      "If ( DemoTime >= 1 ) Set Var4 1 ; End If ( DemoTime != 1 ) Set Var5 1 ; End "
      "Set Var11 16777216 ; Add Var11 1 ; If ( Var11 == 16777216 ) Set Var6 1 ; End "
      "Set Var12 0 ; Minus Var12 1 ; If ( Var12 > 0 ) Set Var7 1 ; End "
      "Set DemoTime 0 ; Minus DemoTime 1 ; If ( DemoTime ) Set Var8 1 ; End");
  const struct {
    int var;
    int value;
    const char* why;
  } cases[] = {{0, 1, "NaN > 1"},  {1, 0, "NaN < 1"},  {2, 1, "NaN == 1"}, {3, 0, "NaN <= 1"}, {4, 1, "NaN >= 1"},
               {5, 0, "NaN != 1"}, {6, 1, "the left 16777217 rounds to single precision"},
               {7, 1, "an integer -1 compares as 4294967295"}, {8, 1, "a negative float is true"}};
  for (const auto& c : cases) EXPECT_EQ(w->script_variables[static_cast<std::size_t>(c.var)], c.value) << c.why;
}

TEST_F(WorldScriptTest, GameTimeOfNineteenSwitchesToNightMusic) {
  static std::vector<int> music;
  music.clear();
  // Starts from the links SetUp installed and changes one, so the rest of the script's links keep
  // working.
  world::HostLinks h = world::GetHostLinks();
  h.set_night_music = [](int night) { music.push_back(night); };
  world::SetHostLinks(h);
  // The state needs this name because GameTime is ignored in other states. 19 asks for night music
  // and 18.5, just before it, for day music.
  Parse("State STATE_WORLD_STARTUP OnEntry Set GameTime 19 ; Set GameTime 18.5 ; End End");
  Enter(0);
  EXPECT_EQ(music, (std::vector<int>{1, 0}));
}

TEST_F(WorldScriptTest, GameTimeIsSetOnlyInTheStartupState) {
  Parse("State STATE_WORLD_STARTUP OnEntry Set GameTime 9 ; End End State Later OnEntry Set GameTime 20 ; End End");
  w->game_time = 1.0f;
  // The later state is entered first, while game_time still holds the marker 1, so an ignored
  // write can be told from one that happened.
  Enter(1);
  EXPECT_EQ(w->game_time, 1.0f);
  Enter(0);
  // 225 is 9 / 24 of the 600 that SetUp passes to CreateBareWorld.
  EXPECT_FLOAT_EQ(w->game_time, 225.0f);
  EXPECT_FLOAT_EQ(w->day_time, 9.0f);
  EXPECT_FLOAT_EQ(w->previous_day_time, 9.0f);
}

// Only the message with a MaxTime draws a random number, once, for a delay between 2 and 6. A
// fixed Time is used as it is, and a message without a time is posted at once, which the recorder
// notes as -1.
TEST_F(WorldScriptTest, MessagesWaitTheirTimeAndDrawOnceForAMaximum) {
  PostRecorder posts;
  const std::uint64_t before = game::RandCalls();
  RunCommands("Message MSG_5 Me 3 Flag1 Time 2 ; Message MSG_6 Me 3 4 Time 2 MaxTime 6 ; Message MSG_7 Me 1 1 ;");
  EXPECT_EQ(game::RandCalls() - before, 1u);
  ASSERT_EQ(Posted().size(), 3u);
  EXPECT_EQ(Posted()[0].second, 2.0f);
  EXPECT_EQ(Posted()[0].first.type, 5);
  EXPECT_EQ(Posted()[0].first.receiver, -2);
  EXPECT_EQ(Posted()[0].first.sender, -1);
  EXPECT_EQ(Posted()[0].first.data, 3);
  EXPECT_GE(Posted()[1].second, 2.0f);
  EXPECT_LE(Posted()[1].second, 6.0f);
  EXPECT_EQ(Posted()[1].first.flags, 4);
  EXPECT_EQ(Posted()[2].second, -1.0f) << "no time: at once";
}

TEST_F(WorldScriptTest, ChangeStatePostsTheIndexExceptWhileLoading) {
  PostRecorder posts;
  // State names are looked up when the command runs. B is parsed only afterwards, so it resolves
  // to -1 just like Nowhere.
  RunCommands("ChangeState B ; ChangeState Nowhere Time 3 ;", "A");
  Parse("State B End");
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[0].first.type, 3);
  EXPECT_EQ(Posted()[0].first.data, -1) << "B did not exist when the list ran";
  EXPECT_EQ(Posted()[1].second, 3.0f);
  Posted().clear();
  w->loading = true;
  // B exists by now and would resolve, so the empty list shows that the loading flag alone holds
  // back both posts.
  Enter(0);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(WorldScriptTest, CreateGuestsDrawSpotsAndPostOneRequestEach) {
  const std::uint64_t before = game::RandCalls();
  RunCommands("Create Guest man random Number 3 ;");
  // Each guest's random spot takes at least two draws, hence 6 for three guests.
  EXPECT_GE(game::RandCalls() - before, 6u);
  EXPECT_EQ(Fakes().lists[2].size(), 3u);
  for (std::int32_t id : Fakes().lists[2]) {
    const testsupport::FakeObject* guest = Fakes().Find(id);
    EXPECT_GE(guest->position[0], 1.0f);
    EXPECT_LE(guest->position[1], 7999.0f);
  }
}

// Loading must not repeat what the script did when the state was first entered. The draws are
// checked too, since using any would shift the random sequence that follows.
TEST_F(WorldScriptTest, NothingIsCreatedOrPavedWhileLoading) {
  w->loading = true;
  const std::uint64_t before = game::RandCalls();
  RunCommands("Create Guest man random Number 3 ; Create Building bar 4 4 0 ; Path 3 3 5 E ; Grass 3 3 5 E ;");
  EXPECT_EQ(game::RandCalls(), before);
  EXPECT_TRUE(Fakes().lists[0].empty());
  EXPECT_TRUE(Fakes().lists[2].empty());
  EXPECT_EQ(grid->CellAt(3, 3).flags, 2u);
}

TEST_F(WorldScriptTest, CreateStopsAtTheFirstRefusedPlacement) {
  world::ObjectLinks links = world::GetObjectLinks();
  // A refusal returns -1, and Create must then give up the rest of its Number. Without that stop,
  // each of the two commands would loop two billion times. The two draws belong to the single
  // guest spot; the bench has a given place and draws nothing.
  links.create = [](object::Manager&, const char*, int) -> std::int32_t { return -1; };  // every list full
  world::SetObjectLinks(links);
  const std::uint64_t before = game::RandCalls();
  RunCommands("Create Guest man random Number 2000000000 ; Create Scenery bench 5 5 0 Number 2000000000 ;");
  EXPECT_EQ(game::RandCalls() - before, 2u) << "one spot, one refusal";
}

TEST_F(WorldScriptTest, CreateOnAMapWithoutASpotEnds) {
  // No cell qualifies, so a search that drew until it found a spot would never end. The unchanged
  // draw count shows that the lack is noticed before the first draw.
  for (map::GridCell& cell : grid->cells) cell.flags = 0x12;  // spot bit, but blocked
  const std::uint64_t before = game::RandCalls();
  RunCommands("Create Guest man random Number 5 ;");
  EXPECT_EQ(game::RandCalls(), before);
  EXPECT_TRUE(Fakes().lists[2].empty());
}

TEST_F(WorldScriptTest, CreateFillsThePlacementRecord) {
  // The doubled semicolon closes the Prices list and then the command, so the following Create is
  // read as a command of its own.
  RunCommands("Create Building bar 7 9 3 Age 4 Broken Prices 1.5 2 ; ; Create Scenery bench 11 12 5 Seat ;");
  ASSERT_EQ(Fakes().lists[0].size(), 1u);
  const testsupport::FakeObject* bar = Fakes().Find(Fakes().lists[0][0]);
  EXPECT_EQ(bar->building.rotation, 3);
  EXPECT_EQ(bar->building.age, 4);
  EXPECT_TRUE(bar->building.broken);
  EXPECT_FLOAT_EQ(bar->building.prices[0], 1.5f);
  ASSERT_EQ(Fakes().lists[1].size(), 1u);
  EXPECT_EQ(Fakes().Find(Fakes().lists[1][0])->name, "Seat");
}

TEST_F(WorldScriptTest, OversizedCreateKeysAreRefusedWithTheWholeKey) {
  // Turns a fatal error into a FatalErrorSeen exception, which lets the loop check the message and
  // go on with the next case.
  TrapFatalErrors trap;
  const std::string key64(64, 'k');
  const std::string name32(32, 'n');
  // The message has to quote the key in full, not a shortened copy. In the last case bench is a
  // known type, but the overlong name after it is refused, and the message quotes that name.
  const struct {
    std::string command;
    std::string message;
  } cases[] = {
      {"Create Building " + key64 + " 1 1 0 ;", "Unrecognized building type \"" + key64 + "\" in the gameplay data"},
      {"Create Guest " + key64 + " random ;", "Unrecognized guest type \"" + key64 + "\" in the gameplay data"},
      {"Create Scenery " + std::string(32, 's') + " 1 1 0 ;",
       "Unrecognized scenery type \"" + std::string(32, 's') + "\" in the gameplay data"},
      {"Create Scenery bench 1 1 0 " + name32 + " ;", "Unrecognized scenery type \"" + name32 + "\" in the gameplay data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The case before left RunCommands by an exception, so the script is emptied before new text
    // is parsed into it.
    world_script_parse::Destroy(*script, script_program::GameMemory());
    try {
      RunCommands(c.command);
      ADD_FAILURE() << "not refused";
    } catch (const FatalErrorSeen& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_TRUE(Fakes().lists[1].empty());
}

TEST_F(WorldScriptTest, HugePathCountsEndAfterTwoRounds) {
  // What a full walk leaves: one round over every tile the direction reaches.
  std::vector<std::uint32_t> expected(grid->cells.size(), 2u);
  map::Tile t{5, 6};
  // 128 * 128 steps are as many as the grid has cells, so a walk in one direction is sure to have
  // come round. Further rounds set the same bits again and change nothing, which is why Path may
  // stop early despite its huge count.
  for (int i = 0; i < 128 * 128; ++i) {
    expected[grid->CellIndex(t.column, t.row)] |= 0x10000080u;
    t = grid->GetNeighbour(t.column, t.row, 2);
  }
  RunCommands("Path 5 6 2147483647 E ;");
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(grid->cells[i].flags, expected[i]) << i;
  world_script_parse::Destroy(*script, script_program::GameMemory());
  RunCommands("Grass -1 9 1 S ;");
  // Column -1 becomes 127, the last of the 128 columns.
  EXPECT_EQ(grid->CellAt(127, 9).flags & 0x7000u, 0x7000u) << "a negative column wraps";
}

TEST_F(WorldScriptTest, GuestAndBuildingFiguresComeThroughTheLinks) {
  world::ObjectLinks links = world::GetObjectLinks();
  // Answers with a guest's happiness for opinion 1 alone, so the beauty level comes out right only
  // if the script asks for that one. The average is (0.2 + 0.5) / 2 = 0.35, which passes the > 0.3
  // test.
  links.guest_opinion = [](object::Manager&, std::int32_t id, int opinion) {
    return opinion == 1 ? testsupport::Fakes(*game::GetContext().world).Find(id)->happiness : 0.0f;
  };
  // Reports 3 for any building, which counts as not operating. The first run has no building, so
  // AllBuildingsOperating is true; once the bar is added it turns false and the Else branch runs.
  links.building_repair_state = [](object::Manager&, std::int32_t) -> std::int32_t { return 3; };
  world::SetObjectLinks(links);
  for (float h : {0.2f, 0.5f}) Fakes().Add(3, "man").happiness = h;
  RunCommands("If ( GuestBeautyLevel > 0.3 ) Set Var0 1 ; End If ( AllBuildingsOperating ) Set Var1 1 ; End "
              "Set Var2 ResortRating ;");
  EXPECT_EQ(w->script_variables[0], 1);
  EXPECT_FLOAT_EQ(w->average_beauty, 0.35f);
  EXPECT_EQ(w->script_variables[1], 1) << "no building";
  Fakes().Add(2, "bar");
  world_script_parse::Destroy(*script, script_program::GameMemory());
  RunCommands("If ( AllBuildingsOperating ) Else Set Var1 2 ; End");
  EXPECT_EQ(w->script_variables[1], 2);
}

TEST_F(WorldScriptTest, ScriptServicesAreOptional) {
  static std::vector<std::string> seen;
  seen.clear();
  // No services are set yet, so these commands must pass without calling anything. This run also
  // sets objective 2 to 1, which matters for the next one.
  RunCommands("ShowMenu Intro ; MoveCamera 1 2 3 ; PlaySound Horn ; Set ScenarioObj2 1 ;");
  EXPECT_TRUE(seen.empty());
  world::WorldScriptServices s;
  s.note_script_dialog = [](const char* d) { seen.push_back(std::string("note ") + d); };
  s.show_dialog_with_text = [](const char* d, const char* t) { seen.push_back(std::string(d) + (t ? t : "-")); };
  s.scroll_to_world_point = [](float x, float, float) { seen.push_back("scroll " + std::to_string(int(x))); };
  s.play_sound = [](const char* n) { seen.push_back(n); };
  s.invalidate_dialog = [](const char* d) { seen.push_back(d); };
  world::SetWorldScriptServices(s);
  // Enters the same state again with the services in place. Objective 2 is already 1, so no dialog
  // is invalidated; that happens only after it is put back to 0 below.
  Enter(0);
  const std::vector<std::string> expected = {"note Intro", "Intro-", "scroll 1", "Horn"};
  EXPECT_EQ(seen, expected) << "the objective did not change";
  w->objective_status[2] = 0;
  Enter(0);
  EXPECT_EQ(seen.back(), "Objectives");
}

}  // namespace
}  // namespace vux::world_test
