/*
 * Checks what the two registered bots decide from a hand-made WorldView. Each test builds a view,
 * lets the bot think once or several times and compares the full list of commands; FakeQueries
 * supplies the placement answers and keeps the questions for tests of the search order. Bots
 * remember earlier calls, so the order of the Think calls and their ticks matters, and a fresh bot
 * is made where that memory would get in the way.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "automation/bot.h"

namespace vux::bot {
namespace {

using Tile = std::pair<int, int>;

// Records every placement question; answers true only for the tiles given.
class FakeQueries final : public Queries {
 public:
  std::set<Tile> fits;
  // Mutable because the query methods are const. A vector keeps order and repeats, both of which
  // the ring test compares.
  mutable std::vector<Tile> asked;
  bool CanPlaceBuilding(std::string_view, int x, int y, int dir) const override {
    asked.emplace_back(x, y);
    // Only direction 0 can fit, so a bot that tried another direction would place nothing.
    return dir == 0 && fits.count({x, y}) > 0;
  }
  bool CanPlaceScenery(std::string_view, int, int, int) const override { return false; }
  int BeachAreaOf(int, int) const override { return -1; }
};

// The map of 11 x 11 tiles has its middle at (5, 5), the tile on which the build tests rely.
WorldView View(std::uint32_t tick, int speed, float cash) {
  WorldView view;
  view.tick = tick;
  view.speed_level = speed;
  view.cash = cash;
  view.map_width = 11;
  view.map_height = 11;
  return view;
}

BuildingType Type(const char* key, int cost) {
  BuildingType type;
  type.key = key;
  type.cost = cost;
  type.allowed = true;
  return type;
}

// Collects into a new vector, so the result shows what this one call added and nothing from
// earlier calls.
std::vector<command::Command> Think(Bot& bot, const WorldView& view, const Queries& queries) {
  std::vector<command::Command> commands;
  bot.Think(view, queries, commands);
  return commands;
}

TEST(Bots, RegistryFindsExactNames) {
  ASSERT_EQ(Bots().size(), 2u);
  EXPECT_EQ(Bots()[0].name, "wait");
  // Compares addresses: the lookup must return the registry entry itself.
  EXPECT_EQ(FindBot("build-tree-s1"), &Bots()[1]);
  EXPECT_EQ(FindBot("Wait"), nullptr);
  EXPECT_EQ(FindBot("wait")->factory(BotPlan{})->ThinkInterval(), 25);
}

TEST(Bots, WaitSetsTheFastestSpeedOnceAtTickZero) {
  const FakeQueries queries;
  auto bot = FindBot("wait")->factory(BotPlan{});
  EXPECT_EQ(Think(*bot, View(0, 0, 0), queries), (std::vector<command::Command>{command::SetGameSpeed{2}}));
  EXPECT_TRUE(Think(*bot, View(0, 2, 0), queries).empty());
  // The speed is back at 0 one think interval later, and the bot must not raise it again.
  EXPECT_TRUE(Think(*bot, View(25, 0, 0), queries).empty());
}

TEST(Bots, BuildTreeSearchesRingsAroundTheMiddle) {
  FakeQueries queries;
  auto bot = MakeBuildTreeBot(BotPlan{});
  WorldView view = View(0, 2, 1000);
  view.types = {Type("HUT", 100)};
  // Around (5, 5) on the empty 11 x 11 map, ring 1 in row order.
  queries.fits = {{6, 6}};
  // The fitting tile is the last of ring 1, so the bot has to ask about the middle and all eight
  // neighbours, nine questions in this exact order.
  EXPECT_EQ(Think(*bot, view, queries), (std::vector<command::Command>{command::PlaceBuilding{"HUT", 6, 6, 0}}));
  EXPECT_EQ(queries.asked,
            (std::vector<Tile>{{5, 5}, {4, 4}, {5, 4}, {6, 4}, {4, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}));

  // Buildings at (10, 10) and (13, 11) centre the search on (11, 10); tiles off the map are skipped.
  auto second = MakeBuildTreeBot(BotPlan{});
  // The averages are 11.5 and 10.5, cut to 11 and 10. On a map 12 wide and 11 high that is the
  // last corner, so most of each ring falls outside and must not be asked about.
  view.map_width = 12;
  view.buildings.resize(2);
  view.buildings[0].x = 10;
  view.buildings[0].y = 10;
  view.buildings[1].x = 13;
  view.buildings[1].y = 11;
  queries.asked.clear();
  queries.fits = {};
  EXPECT_TRUE(Think(*second, view, queries).empty());
  ASSERT_FALSE(queries.asked.empty());
  EXPECT_EQ(queries.asked.front(), (Tile{11, 10}));
  for (const Tile& tile : queries.asked) {
    EXPECT_TRUE(tile.first >= 0 && tile.first < 12 && tile.second >= 0 && tile.second < 11);
  }
}

TEST(Bots, BuildTreeRetriesAfterAHundredTicksAndNeedsMoreCashThanTheCost) {
  FakeQueries queries;
  queries.fits = {{5, 5}};
  auto bot = MakeBuildTreeBot(BotPlan{});
  WorldView view = View(100, 0, 1000);
  BuildingType locked = Type("LOCKED", 1);
  locked.locked = true;
  BuildingType built = Type("BUILT", 1);
  built.count = 1;
  BuildingType refused = Type("REFUSED", 1);
  refused.allowed = false;
  // The three cheap types come first and would win if their locked, built or refused state were
  // ignored.
  view.types = {locked, built, refused, Type("HUT", 100)};
  EXPECT_EQ(Think(*bot, view, queries),
            (std::vector<command::Command>{command::SetGameSpeed{2}, command::PlaceBuilding{"HUT", 5, 5, 0}}));
  // The order at tick 100 blocks another for the same type until 100 ticks have passed: 199 is
  // still too early, 200 is due. The view keeps speed 0 throughout, which shows that the speed
  // command is not repeated either.
  for (std::uint32_t tick : {125u, 150u, 175u, 199u}) {
    view.tick = tick;
    EXPECT_TRUE(Think(*bot, view, queries).empty()) << tick;
  }
  view.tick = 200;
  EXPECT_EQ(Think(*bot, view, queries), (std::vector<command::Command>{command::PlaceBuilding{"HUT", 5, 5, 0}}));

  // Cash equal to the cost is not enough; one unit more is; the speed is set only once.
  auto poor = MakeBuildTreeBot(BotPlan{});
  WorldView cheap = View(0, 2, 100);
  // HUT comes first but costs exactly the 100 in hand, so the bot moves on to BAR at 99.
  cheap.types = {Type("HUT", 100), Type("BAR", 99)};
  EXPECT_EQ(Think(*poor, cheap, queries), (std::vector<command::Command>{command::PlaceBuilding{"BAR", 5, 5, 0}}));
  cheap.speed_level = 0;
  cheap.tick = 1;
  // One tick after the BAR order, HUT is affordable and ordered at once, so the wait of a hundred
  // ticks applies to each type separately.
  cheap.cash = 101;
  EXPECT_EQ(Think(*poor, cheap, queries),
            (std::vector<command::Command>{command::SetGameSpeed{2}, command::PlaceBuilding{"HUT", 5, 5, 0}}));
  cheap.tick = 500;
  cheap.types = {};
  EXPECT_TRUE(Think(*poor, cheap, queries).empty());
}

TEST(Bots, BuildTreePassesOverATypeWithoutATile) {
  FakeQueries queries;
  auto bot = MakeBuildTreeBot(BotPlan{});
  WorldView view = View(0, 2, 1000);
  // A map without tiles leaves nothing to ask about. Cash is ample, so the missing tile is the
  // only thing that stops the order.
  view.map_width = 0;
  view.map_height = 0;
  view.types = {Type("HUT", 1)};
  EXPECT_TRUE(Think(*bot, view, queries).empty());
  EXPECT_TRUE(queries.asked.empty());
}

}  // namespace
}  // namespace vux::bot
