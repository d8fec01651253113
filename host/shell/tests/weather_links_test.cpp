// The weather and the events manager reach real buildings, the grid and the
// beer definitions through the links the shell fills.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/context.h"
#include "host/weather_steps.h"
#include "objects/world_links.h"
#include "objects_testsupport/building_fixtures.h"
#include "world/events.h"
#include "world/map.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace {

using namespace vux;

std::vector<std::int32_t>& Damaged() {
  static std::vector<std::int32_t> ids;
  return ids;
}

class WeatherLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object::LinkWorld();
    host::LinkWeatherServices();
    // Buildings cannot take lightning damage yet: a recorder stands in for it.
    weather::Links l = weather::GetLinks();
    l.building_lightning_damage = [](std::int32_t id) { Damaged().push_back(id); };
    weather::SetLinks(l);
    Damaged().clear();
    world.object_manager = bw.manager;
    world.map_grid = bw.grid;
    world.world_params = object_test::Day().params.get();
    world.game_time = 100.0f;
    world.day_time = 12.0f;
    game::GetContext().world = &world;
    weather::Parameters p;
    for (int i = 0; i < 24; ++i) p.light_keys[i] = {static_cast<float>(i), 0xFFFFFFu};
    w = weather::runtime::CreateFrom(p, world);
    game::GetContext().weather = w.get();
  }
  void TearDown() override {
    game::GetContext().weather = nullptr;
    game::GetContext().world = nullptr;
    weather::SetLinks({});
    disaster::SetLinks({});
    world::SetObjectLinks({});
  }
  void StrikeNow() {
    w->state = w->previous_state = weather::kThunderStorm;
    w->strikes = 1;
    w->strike_time = 0.0f;
    weather::runtime::UpdateLighting(w.get());
  }

  object_test::BuildingWorld bw;
  world::World world;
  std::unique_ptr<weather::Weather> w;
};

TEST_F(WeatherLinksTest, StrikesReachBuildingsByTargetAndByFootprint) {
  object::Building* shop = bw.Build("SHOP", 1200.0f, 1200.0f);
  object::Building* bar = bw.Build("BAR", 300.0f, 400.0f);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(shop, nullptr);
  const auto bar_id = static_cast<std::int32_t>(bar->id);

  // Aimed by definition key (without case): the strike lands on the bar's position.
  weather::runtime::SetLightningTargetByName(w.get(), "bar");
  ASSERT_EQ(w->strike_building, bar_id);
  StrikeNow();
  EXPECT_EQ(w->strike_point[0], bar->position[0]);
  EXPECT_EQ(w->strike_point[1], bar->position[1]);
  ASSERT_FALSE(Damaged().empty());
  EXPECT_EQ(Damaged().front(), bar_id);
  EXPECT_EQ(w->striking_building, 0);

  // A random strike on a tile of the bar's footprint (one step from its own
  // tile in direction 0) is found through the grid and the footprint.
  Damaged().clear();
  int at[2] = {};
  bar->GetTilePosition(at);
  const map::Tile inside =
      bw.grid->GetNeighbour(static_cast<std::uint32_t>(at[0]), static_cast<std::uint32_t>(at[1]), 0);
  const map::WorldPoint p = bw.grid->TileToWorldPoint(inside.column, inside.row, 4);
  const auto x = static_cast<std::int32_t>(std::floor(p.x)), y = static_cast<std::int32_t>(std::floor(p.y));
  ASSERT_EQ(bw.grid->WorldPointToTile(static_cast<float>(x), static_cast<float>(y)), inside);
  weather::runtime::SetLightningArea(w.get(), x, y, x + 1, y + 1);
  world.game_time = 200.0f;
  StrikeNow();
  EXPECT_EQ(Damaged(), std::vector<std::int32_t>{bar_id});
}

TEST_F(WeatherLinksTest, BeerShortageSwitchesRealBarsAndTheBeerDefinition) {
  object::Building* lager_bar = bw.Build("BAR", 300.0f, 400.0f);
  object::Building* stout_bar = bw.Build("BAR", 700.0f, 400.0f);
  object::building_api::SetBeerType(lager_bar, 0);
  object::building_api::SetBeerType(stout_bar, 1);
  disaster::Manager* m = disaster::event_facade::Create();
  disaster::Event e;
  e.kind = disaster::kBeerShortage;
  e.hour = 9.0f;
  e.duration = 2.0f;
  e.beer = 0;
  e.replacement_beer = 1;
  e.replacement_strength = 0.8f;
  disaster::event_facade::AddEvent(m, e);
  world.day_time = 9.5f;
  disaster::event_facade::Update(m);
  EXPECT_EQ(lager_bar->beer, 1);
  EXPECT_FLOAT_EQ(lager_bar->beer_strength, 0.8f);
  EXPECT_EQ(stout_bar->beer, 1);
  EXPECT_FLOAT_EQ(stout_bar->beer_strength, 0.5f);
  EXPECT_FALSE(world.world_params->beers[0].available);
  EXPECT_EQ(disaster::GetLinks().beer_count(), 2);
  world.day_time = 11.5f;
  disaster::event_facade::Update(m);
  EXPECT_TRUE(world.world_params->beers[0].available);
  EXPECT_EQ(lager_bar->beer, 1);  // not switched back
  disaster::event_facade::Destroy(m);
}

TEST_F(WeatherLinksTest, WithoutAMapViewOrSoundTheLinksAnswerNothing) {
  const weather::Links& l = weather::GetLinks();
  ASSERT_EQ(game::GetContext().map_view, nullptr);
  std::int32_t size[2] = {5, 5};
  l.view_size(size);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  EXPECT_FALSE(l.set_view_size(800, 600));
  EXPECT_EQ(l.find_channel("thunderclap"), -1);
  EXPECT_EQ(l.play_scaled("rain_loop", 0.8f, 2, 5.0f), -1);
}

}  // namespace
