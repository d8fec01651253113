// The buildings reach the running game's loop sounds, GUI manager, renderer
// and sprite bank through the links the shell fills, and the weather's
// lightning reaches their damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "audio/loop_sounds.h"
#include "audio/sound_bank.h"
#include "content/world_params.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "gui/actions.h"
#include "gui/gui_layouts.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "host/building_links.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/weather_steps.h"
#include "live_game_fixture.h"
#include "objects/building.h"
#include "objects/world_links.h"
#include "objects_testsupport/building_work_fixtures.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render_testsupport/map_view_fixture.h"
#include "testsupport/temp_dir.h"
#include "world/weather.h"
#include "world/world_links.h"

namespace {

using namespace vux;
using object_test::WorkWorld;

class BuildingLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallBuildingLinks();  // over the recorders the work world installed
    loops.Construct(true);
  }
  void TearDown() override {
    loops.Destruct();
    game::GetContext().renderer = nullptr;
    game::GetContext().map_view = nullptr;
    ui::SetSpriteBank(nullptr);
    game::GetContext().weather = nullptr;
    weather::SetLinks({});
    object::SetBuildingView({});
  }
  static bool Looping(std::int32_t id, const char* sample) {
    const audio::LoopSounds* l = audio::CurrentLoopSounds();
    return l != nullptr && std::any_of(l->loops.begin(), l->loops.end(), [&](const audio::LoopRecord& r) {
             return r.id == id && std::string(r.name) == sample;
           });
  }

  WorkWorld w;
  audio::LoopSounds loops;
};

TEST_F(BuildingLinksTest, LoopSoundsFollowAToiletsFliesAndAHireHutsEngine) {
  object::Building* toilet = w.Open("TOILET");
  object::Building* hut = w.Open("JETSKIHUT", 900.0f, 640.0f);
  const auto toilet_id = static_cast<std::int32_t>(toilet->id), hut_id = static_cast<std::int32_t>(hut->id);
  object::SetBuildingVisitsSinceCleaned(*toilet, 21);
  toilet->Update();
  EXPECT_TRUE(Looping(toilet_id, object::kFliesSound));
  for (std::int32_t v : {501, 502}) WorkWorld::Deliver(*hut, v, 76);
  hut->Update();
  EXPECT_TRUE(Looping(hut_id, object::kJetskiIdleSound));
  EXPECT_EQ(loops.loops.size(), 2u);

  object::SetBuildingVisitsSinceCleaned(*toilet, 3);
  toilet->Update();
  EXPECT_FALSE(Looping(toilet_id, object::kFliesSound));
  EXPECT_TRUE(Looping(hut_id, object::kJetskiIdleSound));  // another building's loop stays

  // Without loop sounds (sound off, or no game) the buildings run silently.
  loops.Destruct();
  object::SetBuildingVisitsSinceCleaned(*toilet, 22);
  EXPECT_NO_FATAL_FAILURE(toilet->Update());
  EXPECT_EQ(audio::CurrentLoopSounds(), nullptr);
}

TEST_F(BuildingLinksTest, ThreeStrikesThroughTheWeatherBreakABuildingWithOneRepairJob) {
  host::LinkWeatherServices();
  // The weather lists the buildings through the object model's World links.
  world::ObjectLinks links = world::GetObjectLinks();
  object::LinkWorld();
  links.count = world::GetObjectLinks().count;
  links.id_at = world::GetObjectLinks().id_at;
  world::SetObjectLinks(links);
  world::World& world = w.World();
  world.map_grid = w.grid;
  world.game_time = 100.0f;
  world.day_time = 12.0f;
  weather::Parameters p;
  for (int i = 0; i < 24; ++i) p.light_keys[i] = {static_cast<float>(i), 0xFFFFFFu};
  std::unique_ptr<weather::Weather> sky = weather::runtime::CreateFrom(p, world);
  game::GetContext().weather = sky.get();
  object::Building* bar = w.Open("LATEBAR");
  object::Building* other = w.Open("ICESTALL", 1200.0f, 1200.0f);

  const int expected_state[] = {1, 2, 3, 3};
  for (int strike = 0; strike < 4; ++strike) {
    weather::runtime::SetLightningTargetByName(sky.get(), "latebar");
    ASSERT_EQ(sky->strike_building, static_cast<std::int32_t>(bar->id));
    world.game_time += 100.0f;
    sky->state = sky->previous_state = weather::kThunderStorm;
    sky->strikes = 1;
    sky->strike_time = 0.0f;
    weather::runtime::UpdateLighting(sky.get());
    EXPECT_EQ(bar->repair_state, expected_state[strike]) << strike;
  }
  EXPECT_TRUE(bar->was_broken);
  EXPECT_EQ(bar->faults, 1);
  EXPECT_EQ(WorkWorld::RepairCalls(world), 1);
  EXPECT_EQ(other->repair_state, 0);
  game::GetContext().weather = nullptr;
}

TEST_F(BuildingLinksTest, ADirtyToiletsFliesArePaintedIntoTheScene) {
  ui::Renderer renderer;
  map_view_test::MakeRenderer(renderer);
  ui::MapView view;
  view.viewport_width = 800;
  view.viewport_height = 544;
  view.block_size = 128;
  ui::SpriteBank bank;
  ui::Sprite fly = map_view_test::MakeSprite(2, {map_view_test::MakeAnim(4, 4, std::vector<int>(16, 5), 0, 0)});
  fly.name = "fly";
  bank.sprites.push_back(std::move(fly));
  ui::SetSpriteBank(&bank);
  game::GetContext().renderer = &renderer;
  game::GetContext().map_view = &view;
  const auto painted = [&renderer] {
    return std::count_if(renderer.scene.begin(), renderer.scene.end(),
                         [](std::uint32_t word) { return (word & 0xFFFFu) != 0; });
  };

  object::Building* toilet = w.Open("TOILET", 200.0f, 200.0f);
  toilet->Draw();  // the first draw bakes; the toilet is clean
  EXPECT_EQ(painted(), 0);
  toilet->visits_since_cleaned = 25;
  toilet->Draw();
  EXPECT_EQ(painted(), 16);
  EXPECT_EQ(bank.sprites[0].use_count, 0);  // the effect's instance lives for one draw

  // The map view answers the building's view questions.
  const object::BuildingView& v = object::GetBuildingView();
  EXPECT_EQ(v.block_size(), 128);
  std::int32_t rect[4];
  v.view_rect(rect);
  EXPECT_EQ(rect[2], 800);
  EXPECT_EQ(rect[3], 544);
  EXPECT_EQ(v.light_buffer(), renderer.light.empty() ? nullptr : renderer.light.data());
  renderer.scene_invalidated = 0;
  v.request_full_redraw();
  EXPECT_EQ(renderer.scene_invalidated, 1);

  // A sprite the bank lacks draws nothing (not the bank's stand-in).
  std::fill(renderer.scene.begin(), renderer.scene.end(), 0u);
  const float at[3] = {200.0f, 200.0f, 0.0f};
  v.draw_effect("smoke", at, 0.0f);
  EXPECT_EQ(painted(), 0);
}

TEST_F(BuildingLinksTest, TheMainSpriteOfTheBankGivesAnimationsAndTheScreenRectangle) {
  ui::MapView view;
  view.viewport_x = 10;
  view.viewport_y = 20;
  ui::SpriteBank bank;
  ui::Sprite main = map_view_test::MakeSprite(5, {map_view_test::MakeAnim(8, 6, std::vector<int>(48, 3), -4, -6),
                                                  map_view_test::MakeAnim(2, 2, std::vector<int>(4, 3), 0, 0)});
  main.name = "BarMain";
  main.anims[0].name = "idle";
  main.anims[1].name = "lights";
  bank.sprites.push_back(std::move(main));
  ui::SetSpriteBank(&bank);
  game::GetContext().map_view = &view;
  object::Building* bar = w.Open("LATEBAR");
  object::Building* stall = w.Open("ICESTALL", 900.0f, 640.0f);  // its sprite is not in the bank
  // The catalog outlives the test: its sprite name is put back at the end.
  std::string& sprite = const_cast<tables::BuildingDef*>(bar->def)->sprite;
  const std::string kept = sprite;
  sprite = "barmain";
  const auto id = static_cast<std::int32_t>(bar->id);

  const object::BuildingLinks& l = object::GetBuildingLinks();
  struct Case {
    std::int32_t building;
    const char* name;
    std::int32_t index;
  };
  for (const Case& c : {Case{id, "lights", 1}, Case{id, "idle", 0}, Case{id, "LIGHTS", -1}, Case{id, "flag", -1},
                        Case{static_cast<std::int32_t>(stall->id), "idle", -1}, Case{987654, "idle", -1}})
    EXPECT_EQ(l.animation_index(c.building, c.name), c.index) << c.building << " " << c.name;

  // The first animation's frame, placed at the view's origin (the building's
  // screen point is 0 here).
  const std::int32_t* rect = bar->UpdateScreenRect();
  EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4), (std::vector<std::int32_t>{6, 14, 14, 20}));
  std::int32_t frame[4];
  EXPECT_FALSE(object::GetBuildingView().frame_rect(*bar, 2, frame));
  EXPECT_FALSE(object::GetBuildingView().frame_rect(*stall, 0, frame));
  EXPECT_EQ(bank.sprites[0].use_count, 0);
  sprite = kept;
}

// A whole game, for its GUI manager.
class BuildingLinksGameTest : public game::testing::GuiLinkedGameTest {
 protected:
  void SetUp() override {
    GuiLinkedGameTest::SetUp();
    if (HasFatalFailure()) return;
    work_ = std::make_unique<WorkWorld>();
    host::InstallBuildingLinks();
  }
  void TearDown() override {
    work_.reset();
    object::SetBuildingLinks({});
    object::SetBuildingView({});
    GuiLinkedGameTest::TearDown();
  }
  std::unique_ptr<WorkWorld> work_;
};

TEST_F(BuildingLinksGameTest, ASelectedWorkingBuildingClosesOnlyItsOwnDialogs) {
  ui::GuiManager& gui = *game_->gui_manager.get();
  // Dialogs still open for a provider (closing ones leave at the next update).
  const auto shown_for = [&gui](const void* provider) {
    return std::count_if(gui.Ring().begin(), gui.Ring().end(),
                         [provider](const ui::GuiManagerDialogEntry& e) { return e.provider == provider && e.state != 2; });
  };
  object::Building* bar = work_->Open("LATEBAR");
  object::Building* stall = work_->Open("ICESTALL", 900.0f, 640.0f);
  ASSERT_TRUE(gui.ShowDialog("FrontScreen", bar, false));
  ASSERT_TRUE(gui.ShowDialog("HalvornLogo", stall, false));
  ASSERT_EQ(shown_for(bar), 1);
  ASSERT_EQ(shown_for(stall), 1);
  stall->Update();  // not selected: its dialog stays
  EXPECT_EQ(shown_for(stall), 1);
  bar->select_level = 1;
  bar->Update();
  EXPECT_EQ(shown_for(bar), 0);
  EXPECT_EQ(shown_for(stall), 1);
  // An id naming no object closes nothing.
  object::GetBuildingLinks().close_dialogs_of(987654);
  EXPECT_EQ(shown_for(stall), 1);
}

}  // namespace
