// The weather and the events manager reach real buildings, the grid and the
// beer definitions through the links the shell fills.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/context.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/weather_steps.h"
#include "objects/scenery.h"
#include "objects/world_links.h"
#include "objects_testsupport/building_fixtures.h"
#include "objects_testsupport/guest_fixtures.h"
#include "objects_testsupport/things_fixtures.h"
#include "world/events.h"
#include "world/map.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace {

using namespace vux;

// An events manager holding one shortage of beer 0 from 9:00 to 11:00, with
// beer 1 at strength 0.8 in its place.
disaster::Manager* BeerShortageManager() {
  // The caller owns the manager and has to hand it to Destroy.
  disaster::Manager* m = disaster::event_facade::Create();
  disaster::Event e;
  e.kind = disaster::kBeerShortage;
  // The shortage ends at 9.0 + 2.0 = 11.0, so the tests use 9.5 for a time inside it and 11.5 for
  // a time after it.
  e.hour = 9.0f;
  e.duration = 2.0f;
  e.beer = 0;
  e.replacement_beer = 1;
  e.replacement_strength = 0.8f;
  disaster::event_facade::AddEvent(m, e);
  return m;
}

// The recording lambda captures nothing, so the ids go into a static list instead of a fixture
// member. The list outlives a test, which is why SetUp empties it.
std::vector<std::int32_t>& Damaged() {
  static std::vector<std::int32_t> ids;
  return ids;
}

// Puts a weather object over a world of real buildings, guests and grid, and publishes both in the
// game context, where the links look for them. Time stands still unless a test moves game_time or
// day_time itself.
class WeatherLinksTest : public ::testing::Test {
 protected:
  // The links are filled first, because the recorder is put into a copy of the finished record;
  // linking afterwards would overwrite it. The world gets its manager, grid and times before the
  // weather is created from it.
  void SetUp() override {
    object::LinkWorld();
    host::LinkWeatherServices();
    // A recorder stands in for the damage, so each strike shows its building.
    weather::Links l = weather::GetLinks();
    l.building_lightning_damage = [](std::int32_t id) { Damaged().push_back(id); };
    // The whole record is written back with one entry changed, so the other links still reach the
    // real objects.
    weather::SetLinks(l);
    Damaged().clear();
    world.object_manager = bw.manager;
    world.map_grid = bw.grid;
    world.world_params = object_test::Day().params.get();
    world.game_time = 100.0f;
    world.day_time = 12.0f;
    game::GetContext().world = &world;
    weather::Parameters p;
    // One key for each hour with the same colour, so the hour makes no difference to the light.
    for (int i = 0; i < 24; ++i) p.light_keys[i] = {static_cast<float>(i), 0xFFFFFFu};
    w = weather::runtime::CreateFrom(p, world);
    // The context gets a plain pointer while w keeps the ownership, so TearDown has to clear it
    // before the fixture goes.
    game::GetContext().weather = w.get();
  }
  // The context and the link records are process-wide. They are emptied so that a later test
  // cannot reach this fixture's world through them.
  void TearDown() override {
    game::GetContext().weather = nullptr;
    game::GetContext().world = nullptr;
    weather::SetLinks({});
    disaster::SetLinks({});
    world::SetObjectLinks({});
  }
  // Brings exactly one strike in a single update: the storm is set as both the current and the
  // previous state, so it counts as already running, one strike is left, and its time of 0 has
  // passed.
  void StrikeNow() {
    w->state = w->previous_state = weather::kThunderStorm;
    w->strikes = 1;
    w->strike_time = 0.0f;
    weather::runtime::UpdateLighting(w.get());
  }

  // Members are destroyed in reverse order: the weather goes before the world it was created from,
  // and the world before bw, which supplies its manager and grid.
  object_test::GuestWorld bw;
  world::World world;
  std::unique_ptr<weather::Weather> w;
};

TEST_F(WeatherLinksTest, StrikesReachBuildingsByTargetAndByFootprint) {
  // The shop stands far off and is built before the bar, so a lookup that simply took the first
  // building would be noticed.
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
  // Only the first id is compared here, so further damage from the same strike would not matter.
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
  // The strike area takes whole numbers, so the tile's point is rounded down. The check below
  // makes sure that rounding has not moved it onto a neighbouring tile.
  const auto x = static_cast<std::int32_t>(std::floor(p.x)), y = static_cast<std::int32_t>(std::floor(p.y));
  ASSERT_EQ(bw.grid->WorldPointToTile(static_cast<float>(x), static_cast<float>(y)), inside);
  // An area one unit wide leaves the random choice practically no room, so the strike lands on the
  // chosen tile.
  weather::runtime::SetLightningArea(w.get(), x, y, x + 1, y + 1);
  world.game_time = 200.0f;
  StrikeNow();
  // Comparing the whole list also shows that the bar is hit once and the shop not at all.
  EXPECT_EQ(Damaged(), std::vector<std::int32_t>{bar_id});
}

TEST_F(WeatherLinksTest, BeerShortageSwitchesRealBarsAndTheBeerDefinition) {
  object::Building* lager_bar = bw.Build("BAR", 300.0f, 400.0f);
  object::Building* stout_bar = bw.Build("BAR", 700.0f, 400.0f);
  object::building_api::SetBeerType(lager_bar, 0);
  object::building_api::SetBeerType(stout_bar, 1);
  disaster::Manager* m = BeerShortageManager();
  world.day_time = 9.5f;
  disaster::event_facade::Update(m);
  EXPECT_EQ(lager_bar->beer, 1);
  EXPECT_FLOAT_EQ(lager_bar->beer_strength, 0.8f);
  EXPECT_EQ(stout_bar->beer, 1);
  // This bar served beer 1 already, so it is no replacement and keeps its strength of 0.5; only
  // the switched bar takes the event's 0.8.
  EXPECT_FLOAT_EQ(stout_bar->beer_strength, 0.5f);
  EXPECT_FALSE(world.world_params->beers[0].available);
  EXPECT_EQ(disaster::GetLinks().beer_count(), 2);
  world.day_time = 11.5f;
  disaster::event_facade::Update(m);
  EXPECT_TRUE(world.world_params->beers[0].available);
  EXPECT_EQ(lager_bar->beer, 1);  // not switched back
  disaster::event_facade::Destroy(m);
}

TEST_F(WeatherLinksTest, AnEntryAddsItsModifiersToTheGuestsPresentOnce) {
  object::Guest* early = bw.AddGuest("tourist", 300.0f, 300.0f);
  ASSERT_NE(early, nullptr);
  const float before = early->desires[0];
  // The first and the last desire are both followed, so a loop that stops short of the end of the
  // modifiers would show.
  const float before_last = early->desires[object::kDesireCount - 1];
  weather::WeatherEntry e;
  e.kind = weather::kLightRain;
  e.hour = 10.0f;
  e.modifiers[0] = 0.25f;
  e.modifiers[object::kDesireCount - 1] = -0.5f;
  weather::runtime::InsertEntry(w.get(), e);
  // Half an hour past the entry's 10.0, so the schedule finds it due.
  world.day_time = 10.5f;
  weather::runtime::RunSchedule(w.get());
  ASSERT_EQ(w->state, weather::kLightRain);
  EXPECT_FLOAT_EQ(early->desires[0], before + 0.25f);
  EXPECT_FLOAT_EQ(early->desires[object::kDesireCount - 1], before_last - 0.5f);
  // A guest arriving later takes the current modifiers through its own services.
  object::Guest* late = bw.AddGuest("lady", 500.0f, 300.0f);
  // Read after the guest was added, so the 0.25 can only come from the call that follows.
  const float late_before = late->desires[0];
  object::GuestApplyWeatherModifiers(late);
  EXPECT_FLOAT_EQ(late->desires[0], late_before + 0.25f);
  weather::runtime::RunSchedule(w.get());  // nothing new is due
  // Applying the entry a second time would give before + 0.5.
  EXPECT_FLOAT_EQ(early->desires[0], before + 0.25f);
}

TEST_F(WeatherLinksTest, AScaredGuestBesideTheStrikeFleesOthersDoNot) {
  object::Guest* scared = bw.AddGuest("tourist", 300.0f, 300.0f);
  object::Guest* calm = bw.AddGuest("tourist", 310.0f, 300.0f);
  // Both guests are tourists in action state 4 and stand 10 units apart; only this one is in state
  // 13, the state the link reports below. The strike then moves it to action state 11.
  scared->state = 13;
  scared->action_state = 4;
  calm->action_state = 4;
  const weather::Links& l = weather::GetLinks();
  EXPECT_EQ(l.guest_state(static_cast<std::int32_t>(scared->id)), 13u);
  const auto x = static_cast<std::int32_t>(scared->position[0]);
  const auto y = static_cast<std::int32_t>(scared->position[1]);
  weather::runtime::SetLightningArea(w.get(), x, y, x + 1, y + 1);
  StrikeNow();
  EXPECT_EQ(scared->action_state, 11);
  EXPECT_EQ(calm->action_state, 4);
  // Ids that are no guest change nothing.
  object::Building* bar = bw.Build("BAR", 900.0f, 900.0f);
  // The bar's id belongs to a real object of another kind, and -1 to no object at all; the links
  // have to cope with both.
  l.set_guest_action_state(static_cast<std::int32_t>(bar->id), 11);
  l.set_guest_action_state(-1, 11);
  l.apply_guest_modifiers(static_cast<std::int32_t>(bar->id), w->desire_modifiers.data());
}

TEST_F(WeatherLinksTest, BeerMessagesReachTheGuiMessageBox) {
  game::Game game;
  // The deleter is handed over with the pointer, so the game's handle owns the manager and frees
  // it when the game goes out of scope.
  game.gui_manager.Reset(new ui::GuiManager, [](ui::GuiManager* m) { delete m; });
  game::GetContext().game = &game;
  object::Building* bar = bw.Build("BAR", 300.0f, 400.0f);
  object::building_api::SetBeerType(bar, 0);
  disaster::Manager* m = BeerShortageManager();
  const std::string beer = world.world_params->beers[0].key;
  world.day_time = 9.5f;
  disaster::event_facade::Update(m);
  ASSERT_NE(game.gui_manager.get()->MessageBoxText(), nullptr);
  // The box holds a text key built from the beer's own key, not a finished sentence.
  EXPECT_EQ(std::string(game.gui_manager.get()->MessageBoxText()), "BEER_SHORTAGE_TYPE_" + beer);
  world.day_time = 11.5f;
  disaster::event_facade::Update(m);
  EXPECT_EQ(std::string(game.gui_manager.get()->MessageBoxText()), "BEER_RESTORED_TYPE_" + beer);
  disaster::event_facade::Destroy(m);
  // The game is a local, so the context must let go of it before the test ends.
  game::GetContext().game = nullptr;
  // Without a game the box is skipped.
  disaster::GetLinks().show_message_box("MessageOKBox", "BEER_SHORTAGE_TYPE_X");
}

TEST_F(WeatherLinksTest, WithoutAMapViewOrSoundTheLinksAnswerNothing) {
  const weather::Links& l = weather::GetLinks();
  ASSERT_EQ(game::GetContext().map_view, nullptr);
  // The size starts at 5 by 5, so the zeros below prove that the link writes its answer even
  // without a view.
  std::int32_t size[2] = {5, 5};
  l.view_size(size);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  EXPECT_FALSE(l.set_view_size(800, 600));
  // With no sound behind the links, -1 stands for no channel, both when looking one up and when
  // starting a sound.
  EXPECT_EQ(l.find_channel("thunderclap"), -1);
  EXPECT_EQ(l.play_scaled("rain_loop", 0.8f, 2, 5.0f), -1);
}

// Scenery near a strike: only items whose definition can be repaired and that
// are not being removed (state 4) are vandalised.
TEST(WeatherSceneryLinks, OnlyRepairableSceneryIsVandalised) {
  // This test does not use the fixture above, so it fills the links and the context itself and has
  // to empty them at the end.
  object_test::ThingWorld tw;
  object::LinkWorld();
  host::LinkWeatherServices();
  world::World world;
  world.object_manager = tw.manager;
  world.world_params = object_test::Day().params.get();
  game::GetContext().world = &world;
  auto* lamp = tw.Place<object::Scenery>("STREET_LAMP", object::kScenery, 300.0f, 300.0f);
  auto* statue = tw.Place<object::Scenery>("statue", object::kScenery, 340.0f, 300.0f);
  // It shares the lamp's definition, so its refusal below can only come from state 4, while the
  // statue's comes from its definition.
  auto* leaving = tw.Place<object::Scenery>("STREET_LAMP", object::kScenery, 380.0f, 300.0f);
  ASSERT_TRUE(lamp && statue && leaving);
  leaving->state = 4;
  const weather::Links& l = weather::GetLinks();
  const auto id = [](const object::Scenery* s) { return static_cast<std::int32_t>(s->id); };
  EXPECT_TRUE(l.scenery_repairable(id(lamp)));
  EXPECT_FALSE(l.scenery_repairable(id(statue)));
  EXPECT_FALSE(l.scenery_repairable(id(leaving)));
  EXPECT_FALSE(l.scenery_repairable(-1));
  l.scenery_vandalise(id(lamp));
  EXPECT_EQ(lamp->vandalised, 1);
  EXPECT_EQ(lamp->repair_state, 1u);
  // An id that belongs to nothing is ignored.
  l.scenery_vandalise(-1);
  game::GetContext().world = nullptr;
  weather::SetLinks({});
  disaster::SetLinks({});
  world::SetObjectLinks({});
}

}  // namespace
