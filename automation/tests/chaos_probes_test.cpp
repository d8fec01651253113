#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "automation/chaos.h"
#include "chaos/tricky_probes.h"
#include "chaos_fixture.h"
#include "commands/command_text.h"

namespace vux::chaos {
namespace {

using testing::Building;
using testing::FakeQueries;
using testing::Think;
using testing::Type;

std::vector<std::string> TakeLines(TrickyProbe& probe) {
  std::vector<std::string> lines;
  lines.swap(probe.lines);
  return lines;
}

TEST(ChaosProbes, FamiliesAreExactTexts) {
  struct Case {
    const char* name;
    bool known;
  };
  const Case cases[] = {{"accommodation-asleep", true}, {"accommodation-away", true}, {"construction", true},
                        {"scenery-sale", true},         {"Construction", false},      {"", false},
                        {"tricky", false},              {"scenery-sale ", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsTrickyFamily(c.name), c.known) << c.name;
    const auto probe = MakeTrickyProbe(c.name);
    EXPECT_EQ(probe != nullptr, c.known) << c.name;
    if (probe) {
      EXPECT_EQ(probe->ThinkInterval(), 10);
    }
  }
}

bot::WorldView Site(std::uint32_t tick, float cash) {
  bot::WorldView view;
  view.tick = tick;
  view.cash = cash;
  view.map_width = 6;
  view.map_height = 5;
  return view;
}

bot::WorldView Night(std::int32_t day, float hour) {
  bot::WorldView view = Site(0, 0);
  view.day = day;
  view.hour = hour;
  return view;
}

TEST(ChaosProbes, AccommodationWithoutHotelOrBlockIsSkippedOnce) {
  for (const char* family : {"accommodation-asleep", "accommodation-away"}) {
    for (const char* only : {"hotel", "accomblk"}) {
      const FakeQueries queries;
      auto probe = MakeTrickyProbe(family);
      bot::WorldView view = Night(1, 0);
      view.buildings = {Building(5, only, 3), Building(6, "bar")};
      EXPECT_TRUE(Think(*probe, view, queries).empty());
      EXPECT_EQ(TakeLines(*probe), std::vector<std::string>{"tricky-accommodation skipped=no-hotel-and-accommodation-block"});
      for (std::int32_t day = 1; day < 6; ++day) {
        EXPECT_TRUE(Think(*probe, Night(day, 23), queries).empty());
        EXPECT_TRUE(probe->lines.empty());
      }
    }
  }
}

// The demo catalog writes its keys in capitals; a hotel is found in any case.
// Asleep mode: the second demolition follows the first "+1h" at the next think.
TEST(ChaosProbes, AccommodationAsleepFollowsItsSchedule) {
  const FakeQueries queries;
  auto probe = MakeTrickyProbe("accommodation-asleep");
  auto resort = [](std::int32_t day, float hour) {
    bot::WorldView view = Night(day, hour);
    view.guests = 41;
    view.buildings = {Building(12, "HOTEL", 5), Building(17, "AccomBlk", 9), Building(18, "accomblk", 11)};
    view.buildings[0].closed = true;
    view.buildings[2].building = true;  // under construction: never the one demolished
    return view;
  };
  EXPECT_EQ(Think(*probe, resort(3, 9.5f), queries), (std::vector<command::Command>{command::SetGameSpeed{2}}));
  EXPECT_EQ(TakeLines(*probe), std::vector<std::string>{"tricky-accommodation stage=start day=3 hour=9.50 guests=41 "
                                                        "HOTEL#12=closed/5 AccomBlk#17=open/9 accomblk#18=building/11"});
  struct Step {
    std::int32_t day;
    float hour;
    std::vector<command::Command> commands;
    std::string stage;  // empty: not yet
  };
  const command::Demolish block{17};
  const std::vector<Step> steps = {
      {3, 23.9f, {}, ""},
      {4, 1.0f, {block, block}, "block-demolished-asleep"},
      {4, 1.5f, {}, ""},
      {4, 2.0f, {}, "+1h"},
      {4, 2.0f, {block}, "block-demolished-asleep"},
      {4, 11.0f, {}, ""},
      {5, 0.5f, {}, "+1h"},
      {5, 1.0f, {command::SetBuildingOpen{12, false}}, "hotel-closed-asleep"},
      {5, 2.0f, {}, "hotel-closed-asleep+1h"},
      {5, 6.0f, {command::SetBuildingOpen{12, true}}, "hotel-reopened-morning"},
      {5, 10.0f, {command::SetBuildingOpen{12, false}}, "hotel-closed-away"},
      {5, 11.0f, {}, "hotel-closed-away+1h"},
      {5, 14.0f, {command::SetBuildingOpen{12, true}}, "hotel-reopened"},
      {6, 7.9f, {}, ""},
      {6, 8.0f, {}, "next-morning"},
      {9, 8.0f, {}, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.day) + " " + std::to_string(step.hour));
    EXPECT_EQ(Think(*probe, resort(step.day, step.hour), queries), step.commands);
    const auto lines = TakeLines(*probe);
    if (step.stage.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rfind("tricky-accommodation stage=" + step.stage + " day=", 0), 0u) << lines[0];
    }
  }
}

// Away mode: the "+1h" after the second demolition comes at the next think,
// its hour having long passed; no block left gives a line instead of commands.
TEST(ChaosProbes, AccommodationAwayDemolishesByDay) {
  const FakeQueries queries;
  auto probe = MakeTrickyProbe("accommodation-away");
  bot::WorldView view = Night(1, 8);
  view.buildings = {Building(12, "hotel"), Building(17, "accomblk", 2), Building(19, "accomblk", 4)};
  Think(*probe, view, queries);
  TakeLines(*probe);
  view.hour = 10;
  EXPECT_EQ(Think(*probe, view, queries), (std::vector<command::Command>{command::Demolish{19}, command::Demolish{19}}));
  view.hour = 11;
  view.buildings[2].demolishing = true;
  Think(*probe, view, queries);
  view.day = 2;
  view.buildings.pop_back();
  view.buildings[1].demolishing = true;
  EXPECT_TRUE(Think(*probe, view, queries).empty());
  EXPECT_TRUE(Think(*probe, view, queries).empty());
  EXPECT_EQ(TakeLines(*probe),
            (std::vector<std::string>{"tricky-accommodation stage=block-demolished-away day=1 hour=10.00 guests=0 "
                                      "hotel#12=open/0 accomblk#17=open/2 accomblk#19=open/4",
                                      "tricky-accommodation stage=+1h day=1 hour=11.00 guests=0 hotel#12=open/0 "
                                      "accomblk#17=open/2 accomblk#19=demolishing/4",
                                      "tricky-accommodation no-block-left",
                                      "tricky-accommodation stage=block-demolished-away day=2 hour=11.00 guests=0 "
                                      "hotel#12=open/0 accomblk#17=demolishing/2",
                                      "tricky-accommodation stage=+1h day=2 hour=11.00 guests=0 hotel#12=open/0 "
                                      "accomblk#17=demolishing/2"}));
}

TEST(ChaosProbes, ConstructionWithoutAnAffordableRepeatableTypeIsSkipped) {
  FakeQueries queries;
  queries.buildings.insert({1, 1, -1});
  auto probe = MakeTrickyProbe("construction");
  bot::WorldView view = Site(0, 1000);
  view.types = {Type("hotel", 100, 1), Type("bar", 5000, 4)};
  bot::BuildingType locked = Type("pub", 10, 4);
  locked.locked = true;
  view.types.push_back(locked);
  EXPECT_TRUE(Think(*probe, view, queries).empty());
  EXPECT_EQ(TakeLines(*probe), std::vector<std::string>{"tricky-construction skipped=no-fitting-building"});
  EXPECT_TRUE(Think(*probe, Site(10, 1000), queries).empty());
  EXPECT_TRUE(probe->lines.empty());
}

// Stage 0 places a decoy direction and a valid one per direction, each
// direction's search starting at another type (so that the turns meet
// several footprints), then the first valid placement a second time; a new
// building is tied to the earlier of two equal attempts.
TEST(ChaosProbes, ConstructionPlacesTwiceAndTiesBuildingsToAttempts) {
  FakeQueries queries;
  queries.buildings = {{2, 1, 0}, {4, 3, 1}, {5, 4, 2}};
  queries.refused = {"pub"};
  TrickyConstruction probe;
  bot::WorldView view = Site(40, 1000);
  view.buildings = {Building(3, "bar")};  // there before the probe: never matched
  view.types = {Type("bar", 400, 3), Type("cafe", 500, 2), Type("shop", 200, 2)};
  bot::BuildingType pub = Type("pub", 10, 4);
  pub.locked = true;
  pub.requires_key = "cafe";
  view.types.push_back(pub);
  const std::vector<command::Command> expected = {
      command::PlaceBuilding{"bar", 2, 1, 4},  command::PlaceBuilding{"bar", 2, 1, 0},
      command::PlaceBuilding{"cafe", 4, 3, 5}, command::PlaceBuilding{"cafe", 4, 3, 1},
      command::PlaceBuilding{"bar", 2, 1, 0},  command::SetGameSpeed{2}};
  // "shop" costs 200 but only 100 is left for direction 2.
  EXPECT_EQ(Think(probe, view, queries), expected);
  EXPECT_TRUE(probe.lines.empty());

  // A new bar and a cafe; the pub is still locked and fits nowhere; the last attempt with an id is demolished.
  view.tick = 50;
  view.buildings = {Building(3, "bar"), Building(31, "bar"), Building(32, "cafe")};
  EXPECT_EQ(Think(probe, view, queries), (std::vector<command::Command>{command::Demolish{32}}));
  EXPECT_EQ(TakeLines(probe), (std::vector<std::string>{
                                  "tricky-construction stage=rejected tick=50 place-building key=bar x=2 y=1 dir=4 id=0",
                                  "tricky-construction stage=placed tick=50 place-building key=bar x=2 y=1 dir=0 id=31",
                                  "tricky-construction stage=rejected tick=50 place-building key=cafe x=4 y=3 dir=5 id=0",
                                  "tricky-construction stage=placed tick=50 place-building key=cafe x=4 y=3 dir=1 id=32",
                                  "tricky-construction stage=rejected tick=50 place-building key=bar x=2 y=1 dir=0 id=0",
                                  "tricky-construction locked=pub no-fitting-tile",
                                  "tricky-construction stage=demolish-under-construction tick=50 place-building "
                                  "key=cafe x=4 y=3 dir=1 id=32",
                              }));
  // Stage 2 places again on the demolished spot.
  view.tick = 60;
  EXPECT_EQ(Think(probe, view, queries), (std::vector<command::Command>{command::PlaceBuilding{"cafe", 4, 3, 1}}));
  EXPECT_EQ(probe.Attempts().back().tick, 60u);
}

// With money for all, the four turns go to the kinds in turn (a kind of
// one building at most is left out, one of no limit is not), the first kind
// again for the fourth, each on a site of its own: one building of each
// footprint turned.
TEST(ChaosProbes, ConstructionTurnsSeveralKinds) {
  FakeQueries queries;
  queries.buildings = {{1, 0, -1}, {2, 0, -1}, {3, 0, -1}, {4, 0, -1}};
  TrickyConstruction probe;
  bot::WorldView view = Site(10, 1000);
  view.types = {Type("bar", 100, 3), Type("cafe", 100, 0), Type("hotel", 100, 1), Type("shop", 100, 2)};
  const std::vector<command::Command> placed = Think(probe, view, queries);
  std::vector<std::string> turns;
  for (const command::Command& c : placed)
    if (const auto* p = std::get_if<command::PlaceBuilding>(&c); p != nullptr && p->dir < 4)
      turns.push_back(p->key + "@" + std::to_string(p->dir) + " x=" + std::to_string(p->x));
  // The last one is the same spot placed twice in one tick.
  EXPECT_EQ(turns, (std::vector<std::string>{"bar@0 x=1", "cafe@1 x=2", "shop@2 x=3", "bar@3 x=4", "bar@0 x=1"}));
}

// Stage 4 waits for the buildings it made; a demolished one is neither
// finished nor stuck; after 3000 ticks the unfinished are stuck; then the
// locked type is tried once more.
TEST(ChaosProbes, ConstructionWaitsThenReportsStuckAndUnlock) {
  FakeQueries queries;
  queries.buildings = {{1, 0, -1}};
  TrickyConstruction probe;
  bot::WorldView view = Site(100, 1000);
  view.types = {Type("bar", 100, 3)};
  bot::BuildingType pub = Type("pub", 10, 4);
  pub.locked = true;
  pub.requires_key = "bar";
  view.types.push_back(pub);
  Think(probe, view, queries);  // stage 0: bar dir 0 at (1, 0) (and dir 1, 2, 3 there too)
  view.tick = 110;
  view.buildings = {Building(40, "bar"), Building(41, "bar")};
  view.buildings[0].building = true;
  view.buildings[1].building = true;
  std::vector<command::Command> stage1 = Think(probe, view, queries);
  EXPECT_EQ(stage1.front(), (command::Command{command::PlaceBuilding{"pub", 1, 0, 0}}));  // the locked pub, no decoy
  EXPECT_EQ(stage1.back(), (command::Command{command::Demolish{41}}));
  view.tick = 120;
  Think(probe, view, queries);  // stage 2: place again
  view.tick = 130;
  view.buildings[1].building = false;
  view.buildings[1].demolishing = true;
  Think(probe, view, queries);  // stage 3: observe
  TakeLines(probe);
  view.tick = 140;
  EXPECT_TRUE(Think(probe, view, queries).empty());  // stage 4: 40 still building
  EXPECT_TRUE(probe.lines.empty());
  view.tick = 3100;  // start tick 100 + 3000
  Think(probe, view, queries);
  EXPECT_EQ(TakeLines(probe), std::vector<std::string>{"tricky-construction stage=stuck tick=3100 place-building "
                                                       "key=bar x=1 y=0 dir=0 id=40"});
  view.cash = 12.5f;
  view.tick = 3110;
  EXPECT_EQ(Think(probe, view, queries), (std::vector<command::Command>{command::PlaceBuilding{"pub", 1, 0, 0}}));
  EXPECT_EQ(TakeLines(probe), std::vector<std::string>{"tricky-construction unlock pub tree=bar allowed=1 locked=1 "
                                                       "cost=10 cash=12.500000"});
  view.tick = 3120;
  view.buildings.push_back(Building(42, "pub"));
  Think(probe, view, queries);
  EXPECT_EQ(TakeLines(probe), std::vector<std::string>{"tricky-construction stage=unlocked-placed tick=3120 "
                                                       "place-building key=pub x=1 y=0 dir=0 id=42"});
  EXPECT_TRUE(Think(probe, view, queries).empty());
  EXPECT_TRUE(probe.lines.empty());
}

TEST(ChaosProbes, ScenerySaleSellsOneFountainThreeTimes) {
  FakeQueries queries;
  queries.scenery = {{3, 2, 0}, {5, 4, 0}};
  auto probe = MakeTrickyProbe("scenery-sale");
  bot::WorldView view = Site(0, 1000);
  view.income = 10;
  // The key is found in any case and sent as the catalog spells it.
  view.scenery = {"palm", "FOUNTAIN04"};
  EXPECT_EQ(Think(*probe, view, queries), (std::vector<command::Command>{command::PlaceScenery{"FOUNTAIN04", 3, 2, 0}}));
  const command::Command sell = command::Dozer{3, 2};
  EXPECT_EQ(Think(*probe, view, queries), (std::vector<command::Command>{sell, sell, sell}));
  view.cash = 900;
  EXPECT_EQ(Think(*probe, view, queries), std::vector<command::Command>{sell});
  view.cash = 950.5f;
  view.income = 12;
  EXPECT_EQ(Think(*probe, view, queries), std::vector<command::Command>{sell});
  EXPECT_TRUE(Think(*probe, view, queries).empty());
  EXPECT_TRUE(Think(*probe, view, queries).empty());
  EXPECT_EQ(TakeLines(*probe),
            (std::vector<std::string>{"tricky-scenery-sale stage=burst cash-delta=-100.000000 income-delta=0.000000",
                                      "tricky-scenery-sale stage=delayed cash-delta=50.500000 income-delta=2.000000",
                                      "tricky-scenery-sale stage=empty-tile cash-delta=0.000000 income-delta=0.000000"}));
}

TEST(ChaosProbes, ScenerySaleWithoutAFountainIsSkipped) {
  FakeQueries fits;
  fits.scenery = {{0, 0, 0}};
  const FakeQueries never;
  struct Case {
    std::vector<std::string> scenery;
    const FakeQueries* queries;
  };
  const Case cases[] = {{{"palm", "fountain05"}, &fits}, {{"fountain04"}, &never}};
  for (const Case& c : cases) {
    auto probe = MakeTrickyProbe("scenery-sale");
    bot::WorldView view = Site(0, 1000);
    view.scenery = c.scenery;
    EXPECT_TRUE(Think(*probe, view, *c.queries).empty());
    EXPECT_EQ(TakeLines(*probe), std::vector<std::string>{"tricky-scenery-sale skipped=no-fitting-fountain"});
    EXPECT_TRUE(Think(*probe, view, *c.queries).empty());
  }
}

}  // namespace
}  // namespace vux::chaos
