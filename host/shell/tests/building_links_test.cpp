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
#include "objects_testsupport/objects_fixtures.h"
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
  ui::MapView view;
  map_view_test::MakeRendererAndView(renderer, view);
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

// ---- Drawing a building's animation sprites, lights and previews ----

// A one-colour picture per frame: frame f of direction d has index
// base + 10 d + f (the fixture palette shows index i as colour i + 1).
ui::SpriteAnim Frames(const char* name, int width, int height, int frames, int directions, int base,
                      int hotspot_x = 0, int hotspot_y = 0) {
  ui::SpriteAnim a = map_view_test::MakeAnim(width, height, std::vector<int>(width * height, base), hotspot_x,
                                             hotspot_y);
  a.name = name;
  a.frames_per_direction = static_cast<std::uint16_t>(frames);
  a.directions = static_cast<std::uint8_t>(directions);
  a.unique_frames = static_cast<std::uint16_t>(frames * directions);
  a.whole.clear();
  a.offsets.clear();
  a.frame_map.clear();
  for (int d = 0; d < directions; ++d)
    for (int f = 0; f < frames; ++f) {
      a.frame_map.push_back(static_cast<std::uint16_t>(a.offsets.size()));
      a.offsets.push_back(static_cast<std::uint32_t>(a.whole.size()));
      const auto frame =
          map_view_test::Encode(width, height, std::vector<int>(width * height, base + 10 * d + f));
      a.whole.insert(a.whole.end(), frame.begin(), frame.end());
    }
  return a;
}

// A shape-only plane (a mask): runs without index bytes, opaque where
// `opaque(x, y)`.
template <typename Opaque>
ui::SpriteAnim Shape(const char* name, int width, int height, Opaque opaque) {
  ui::SpriteAnim a = map_view_test::MakeAnim(width, height, std::vector<int>(width * height, 0), 0, 0);
  a.name = name;
  a.shape_only = true;
  a.whole.clear();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width;) {
      const bool on = opaque(x, y);
      int n = 0;
      while (x + n < width && opaque(x + n, y) == on) ++n;
      a.whole.push_back(static_cast<std::uint8_t>(on ? n : -n));
      x += n;
    }
  return a;
}

ui::Sprite Named(const char* name, ui::Sprite s) {
  s.name = name;
  return s;
}

// The catalog outlives a test: a definition changed by it is put back.
class DefinitionPatch {
 public:
  explicit DefinitionPatch(const object::Building& b)
      : def_(const_cast<tables::BuildingDef&>(*b.def)), kept_(*b.def) {}
  ~DefinitionPatch() { def_ = kept_; }
  DefinitionPatch(const DefinitionPatch&) = delete;
  DefinitionPatch& operator=(const DefinitionPatch&) = delete;
  tables::BuildingDef* operator->() { return &def_; }

 private:
  tables::BuildingDef& def_;
  tables::BuildingDef kept_;
};

// The game's renderer (800 x 600), a map view over it and a sprite bank, in
// the context; the objects place buildings on screen through the same view.
class BuildingDrawLinksTest : public BuildingLinksTest {
 protected:
  void SetUp() override {
    BuildingLinksTest::SetUp();
    map_view_test::MakeRendererAndView(renderer, view);
    ui::SetSpriteBank(&bank);
    game::GetContext().renderer = &renderer;
    game::GetContext().map_view = &view;
    kept_services_ = object::Services();
    object::ObjectServices s = kept_services_;
    s.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
      game::GetContext().map_view->WorldToScreen(xyz, out[0], out[1]);
    };
    object::SetObjectServices(s);
  }
  void TearDown() override {
    object::SetObjectServices(kept_services_);
    BuildingLinksTest::TearDown();
  }
  void SetTime(float t) {
    object_test::TheClock().game_time = t;
    w.World().game_time = t;
  }
  void ClearScene() { std::fill(renderer.scene.begin(), renderer.scene.end(), 0u); }
  std::uint32_t Colour(std::int32_t x, std::int32_t y) const {
    return renderer.scene[static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x)] & 0xFFFFu;
  }
  std::uint8_t Light(std::int32_t x, std::int32_t y) const {
    return renderer.light[static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x)];
  }
  void ScreenPoint(const object::Building& b, std::int32_t& x, std::int32_t& y) const {
    view.WorldToScreen(b.position, x, y);
    ASSERT_TRUE(x > 20 && x < 760 && y > 20 && y < 500) << x << "," << y;
  }
  // Live instances left in the bank.
  int InUse() const {
    int n = 0;
    for (const ui::Sprite& s : bank.sprites) n += s.use_count;
    return n;
  }

  ui::Renderer renderer;
  ui::MapView view;
  ui::SpriteBank bank;

 private:
  object::ObjectServices kept_services_;
};

TEST_F(BuildingDrawLinksTest, AFlagShowsTheFrameItIsSetToAndFreezesWhileTheBuildingIsClosed) {
  bank.sprites.push_back(Named("flag", map_view_test::MakeSprite(1, {Frames("up", 2, 2, 1, 1, 100),
                                                                     Frames("down", 2, 2, 6, 1, 20)})));
  bank.sprites.push_back(Named("wave", map_view_test::MakeSprite(1, {Frames("roll", 2, 2, 6, 1, 40)})));
  object::Building* bar = w.Open("LATEBAR");
  DefinitionPatch def(*bar);
  // The flag runs on the building's clock, the wave on the world's.
  def->animations = {{"flag", {3, 0, 0, 0}, {2, 0, 0, 0}, false}, {"wave", {10, 0, 0, 0}, {0, 0, 0, 0}, true}};
  def->animation_count = 2;
  const auto id = static_cast<std::int32_t>(bar->id);
  const object::BuildingLinks& l = object::GetBuildingLinks();
  std::int32_t sx = 0, sy = 0;
  ScreenPoint(*bar, sx, sy);
  SetTime(50.0f);
  bar->Draw();  // the first draw bakes
  // The colours of the flag's and the wave's frames after one more draw.
  const auto shown = [&](float time) {
    SetTime(time);
    ClearScene();
    bar->Draw();
    return std::pair{Colour(sx + 3, sy + 2), Colour(sx + 10, sy)};
  };
  // 18 frames a second; each draw a quarter frame into its frame.
  const auto at = [](int frames) { return 50.0f + (static_cast<float>(frames) + 0.25f) / 18.0f; };
  EXPECT_EQ(shown(50.0f), (std::pair{101u, 41u}));  // the wave at frame 900, 0 of 6

  l.flag_animation(id, 1, 3);
  EXPECT_EQ(shown(50.0f), (std::pair{24u, 41u}));
  EXPECT_EQ(shown(at(2)), (std::pair{26u, 43u}));
  bar->open_status = 1;  // closed: the flag stops, the wave rolls on
  EXPECT_EQ(shown(at(3)), (std::pair{26u, 44u}));
  bar->open_status = 0;
  EXPECT_EQ(shown(at(4)), (std::pair{22u, 45u}));  // open again: frame 7, 1 of 6

  // Without a frame the animation restarts only when it changes; an
  // animation the sprite lacks, or an id naming no building, changes nothing.
  l.flag_animation(id, 1, -1);
  EXPECT_EQ(shown(at(4)).first, 22u);
  for (const auto& [building, animation] : {std::pair{id, 7}, std::pair{987654, 0}, std::pair{id, -1}})
    l.flag_animation(building, animation, 0);
  EXPECT_EQ(shown(at(4)).first, 22u);
  l.flag_animation(id, 0, -1);
  EXPECT_EQ(shown(at(4)).first, 101u);
  EXPECT_EQ(InUse(), 0);
}

TEST_F(BuildingDrawLinksTest, AnimationSpritesTurnWithTheBuildingAndMirrorAboutTheMainFrame) {
  // The main frame: 8 wide, its corner 2 left of the building's point.
  bank.sprites.push_back(Named("barmain", map_view_test::MakeSprite(5, {Frames("Image", 8, 8, 1, 4, 1, -2, -8)})));
  bank.sprites.push_back(Named("flag", map_view_test::MakeSprite(1, {Frames("wave", 1, 1, 1, 4, 100, 1, -1),
                                                                     Frames("still", 1, 1, 1, 2, 150, 1, -1)})));
  bank.sprites.push_back(Named("pair", map_view_test::MakeSprite(1, {Frames("two", 1, 1, 1, 2, 200)})));
  object::Building* bar = w.Open("LATEBAR");
  DefinitionPatch def(*bar);
  def->sprite = "barmain";
  def->animations = {{"flag", {3, 5, 7, 9}, {2, 4, 6, 8}, false}, {"pair", {20, 20, 20, 20}, {0, 0, 0, 0}, false}};
  def->animation_count = 2;
  const auto id = static_cast<std::int32_t>(bar->id);
  const object::BuildingLinks& l = object::GetBuildingLinks();
  std::int32_t sx = 0, sy = 0;
  ScreenPoint(*bar, sx, sy);
  bar->Draw();
  struct Case {
    int rotation;
    int flag_animation;
    std::int32_t x, y;  // where the flag shows, from the building's point
    std::uint32_t flag, pair;
  };
  // A quarter turn mirrors the sprite about the main frame: 8 - 2 x 2 left.
  // A facing beyond the current animation's directions stops at its last;
  // a sprite of two directions takes the rotation modulo 2.
  for (const Case& c : {Case{0, 0, 4, 1, 101, 201}, Case{1, 0, 2, 3, 111, 211}, Case{2, 0, 8, 5, 121, 201},
                        Case{3, 0, 6, 7, 131, 211}, Case{3, 1, 6, 7, 161, 211}, Case{6, 0, 8, 5, 121, 201}}) {
    bar->rotation = c.rotation;
    l.flag_animation(id, c.flag_animation, 0);
    l.turn_animations(id, c.rotation);
    ClearScene();
    bar->Draw();
    EXPECT_EQ(Colour(sx + c.x, sy + c.y), c.flag) << c.rotation << " " << c.flag_animation;
    const std::int32_t pair_x = sx + 20 - ((c.rotation & 1) != 0 ? 4 : 0);
    EXPECT_EQ(Colour(pair_x, sy), c.pair) << c.rotation;
  }
  EXPECT_EQ(InUse(), 0);
}

TEST_F(BuildingDrawLinksTest, NightLightsAreExpandedAndCutOutUnderTheMaskOfABuildingInFront) {
  // A lamp whose light frame reaches one column left of and two rows above
  // its point; level = index - 24. The wall's mask covers its left half.
  bank.sprites.push_back(Named("lamp", map_view_test::MakeSprite(5, {Frames("Image", 4, 4, 1, 1, 3),
                                                                     Frames("lightmap", 6, 4, 1, 1, 30, -1, -2)})));
  bank.sprites.push_back(Named("wall", map_view_test::MakeSprite(
                                           5, {Frames("Image", 4, 4, 1, 1, 3),
                                               Shape("pick", 4, 4, [](int x, int) { return x < 2; })})));
  object::Building* lamp = w.Open("LATEBAR");
  object::Building* wall = w.Open("ICESTALL");  // in front: later in the building list
  DefinitionPatch lamp_def(*lamp), wall_def(*wall);
  lamp_def->sprite = "lamp";
  wall_def->sprite = "wall";
  const object::BuildingLinks& l = object::GetBuildingLinks();
  lamp->light_map_offset = l.animation_index(static_cast<std::int32_t>(lamp->id), "lightmap");
  wall->pick_offset = l.animation_index(static_cast<std::int32_t>(wall->id), "pick");
  ASSERT_EQ(lamp->light_map_offset, 1);
  ASSERT_EQ(wall->pick_offset, 1);
  for (object::Building* b : {lamp, wall}) b->lights_on = 19.0f, b->lights_off = 6.0f;
  object_test::Day().day_time = 22.0f;
  object::BuildingView v = object::GetBuildingView();
  v.light_effects = [] { return true; };  // the player's option, from the settings in the game
  object::SetBuildingView(v);
  std::int32_t sx = 0, sy = 0;
  ScreenPoint(*lamp, sx, sy);
  const auto lit = [&] {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (std::int32_t y = 0; y < 600; ++y)
      for (std::int32_t x = 0; x < 800; ++x)
        if (Light(x, y) != 0) out.emplace_back(x - sx, y - sy);
    return out;
  };
  const auto frame = [&] {
    std::fill(renderer.light.begin(), renderer.light.end(), 0);
    for (object::Building* b : {lamp, wall}) b->Draw();
  };
  frame();  // the bakes
  frame();
  EXPECT_EQ(Light(sx - 1, sy - 2), 6);
  // Left of the wall, above it and right of its mask the light stays.
  std::vector<std::pair<std::int32_t, std::int32_t>> expected;
  for (std::int32_t y = -2; y < 2; ++y)
    for (std::int32_t x = -1; x < 5; ++x)
      if (!(y >= 0 && x >= 0 && x < 2)) expected.emplace_back(x, y);
  EXPECT_EQ(lit(), expected);

  // A wall without a mask hides nothing.
  wall->pick_offset = -1;
  frame();
  EXPECT_EQ(lit().size(), 24u);
  // By day the lamp is dark.
  object_test::Day().day_time = 12.0f;
  frame();
  EXPECT_TRUE(lit().empty());

  // Zoomed out the frame is expanded at half scale: the pixels on even
  // columns and rows, at half those coordinates.
  renderer.zoom_level = 2;
  v.expand_light(*lamp, lamp->light_map_offset, true);
  const std::int32_t x0 = sx - 1, y0 = sy - 2;
  std::size_t halved = 0;
  for (std::int32_t y = y0; y < y0 + 4; ++y)
    for (std::int32_t x = x0; x < x0 + 6; ++x)
      if (x % 2 == 0 && y % 2 == 0) {
        EXPECT_EQ(Light(x / 2, y / 2), 6) << x << "," << y;
        ++halved;
      }
  EXPECT_EQ(std::count(renderer.light.begin(), renderer.light.end(), 6), static_cast<std::ptrdiff_t>(halved));
  // Only the renderer's own light buffer is written.
  std::uint8_t other[16] = {};
  const std::int32_t rect[4] = {0, 0, 800, 600};
  v.clear_lights(other, *wall, rect);
  EXPECT_EQ(std::count(std::begin(other), std::end(other), 0), 16);
  EXPECT_EQ(InUse(), 0);
}

TEST_F(BuildingDrawLinksTest, PreviewsShowTheLowerRowsOfTheBuildingAndTheUpperRowsOfItsScaffold) {
  // Kind 5 frames with a flat depth plane; the building stands on its point.
  bank.sprites.push_back(Named("barmain", map_view_test::MakeSprite(5, {Frames("Image", 4, 10, 1, 1, 7, 0, -10),
                                                                        Frames("Depth", 4, 10, 1, 1, 0, 0, -10)})));
  bank.sprites.push_back(Named("crane", map_view_test::MakeSprite(5, {Frames("Image", 4, 6, 1, 1, 9, 0, -6),
                                                                      Frames("Depth", 4, 6, 1, 1, 0, 0, -6)})));
  object::Building* bar = w.Open("LATEBAR");
  DefinitionPatch def(*bar);
  def->sprite = "barmain";
  def->construction_animation = "crane";
  def->has_construction_animation = true;
  const object::BuildingView& v = object::GetBuildingView();
  std::int32_t heights[2] = {-1, -1};
  v.frame_heights(*bar, heights);
  EXPECT_EQ(std::vector<std::int32_t>(heights, heights + 2), (std::vector<std::int32_t>{10, 6}));

  std::int32_t sx = 0, sy = 0;
  ScreenPoint(*bar, sx, sy);
  // The rows of the frame (0 at the top) showing a colour in the column.
  const auto rows_of = [&](std::uint32_t colour, std::int32_t height) {
    std::vector<std::int32_t> rows;
    for (std::int32_t r = 0; r < height; ++r)
      if (Colour(sx + 1, sy - height + r) == colour) rows.push_back(r);
    return rows;
  };
  bar->Draw();  // the first draw shows the whole building as it bakes it
  EXPECT_EQ(rows_of(8, 10).size(), 10u);
  ClearScene();
  v.draw_preview(*bar, false, 0.5f, true);
  EXPECT_EQ(rows_of(8, 10), (std::vector<std::int32_t>{5, 6, 7, 8, 9}));
  v.draw_preview(*bar, true, 0.5f, false);
  EXPECT_EQ(rows_of(10, 6), (std::vector<std::int32_t>{0, 1, 2}));

  // Without the scaffold's sprite in the bank its height is 0 and its
  // preview draws nothing.
  def->construction_animation = "none";
  v.frame_heights(*bar, heights);
  EXPECT_EQ(std::vector<std::int32_t>(heights, heights + 2), (std::vector<std::int32_t>{10, 0}));
  ClearScene();
  v.draw_preview(*bar, true, 1.0f, false);
  EXPECT_TRUE(std::all_of(renderer.scene.begin(), renderer.scene.end(), [](std::uint32_t word) { return word == 0; }));
  EXPECT_EQ(InUse(), 0);
}

TEST_F(BuildingDrawLinksTest, AShadowPlaneIsDrawnOnlyWhereTheSpritesKindDrawsShapes) {
  object::Building* hut = w.Open("LATEBAR");
  DefinitionPatch def(*hut);
  def->sprite = "hut";
  object::BuildingView v = object::GetBuildingView();
  v.light_effects = [] { return true; };
  object::SetBuildingView(v);
  object_test::Day().day_time = 12.0f;  // by day a building casts its shadow
  // A building sprite draws its first two animations in colour and the later
  // ones as shadows: a shadow plane among the first two has no colours to draw.
  struct Case {
    int plane;
    std::ptrdiff_t shaded;
  };
  for (const Case c : {Case{1, 0}, Case{2, 16}}) {
    bank.sprites.clear();
    std::vector<ui::SpriteAnim> anims = {Frames("Image", 4, 4, 1, 1, 3), Frames("Open", 4, 4, 1, 1, 3)};
    anims.insert(anims.begin() + c.plane, Shape("shadow", 4, 4, [](int, int) { return true; }));
    bank.sprites.push_back(Named("hut", map_view_test::MakeSprite(5, std::move(anims))));
    hut->shadow_offset = object::GetBuildingLinks().animation_index(static_cast<std::int32_t>(hut->id), "shadow");
    ASSERT_EQ(hut->shadow_offset, c.plane);
    hut->Draw();
    std::fill(renderer.scene.begin(), renderer.scene.end(), 0x7BDEu);
    hut->Draw();
    EXPECT_EQ(std::count(renderer.scene.begin(), renderer.scene.end(), 0x7BDEu), 800 * 600 - c.shaded) << c.plane;
  }
  EXPECT_EQ(InUse(), 0);
}

TEST_F(BuildingDrawLinksTest, WithoutAMapViewNothingIsDrawn) {
  bank.sprites.push_back(Named("flag", map_view_test::MakeSprite(1, {Frames("up", 2, 2, 1, 1, 100)})));
  bank.sprites.push_back(Named("lamp", map_view_test::MakeSprite(5, {Frames("Image", 4, 4, 1, 1, 3),
                                                                     Frames("lightmap", 6, 4, 1, 1, 30)})));
  object::Building* bar = w.Open("LATEBAR");
  DefinitionPatch def(*bar);
  def->sprite = "lamp";
  def->construction_animation = "lamp";
  def->animations = {{"flag", {}, {}, false}};
  def->animation_count = 1;
  game::GetContext().map_view = nullptr;
  const object::BuildingView& v = object::GetBuildingView();
  v.draw_animations(*bar, 1.0f);
  v.expand_light(*bar, 1, false);
  v.draw_preview(*bar, true, 1.0f, true);
  const std::int32_t rect[4] = {0, 0, 800, 600};
  v.clear_lights(renderer.light.data(), *bar, rect);
  EXPECT_TRUE(std::all_of(renderer.scene.begin(), renderer.scene.end(), [](std::uint32_t word) { return word == 0; }));
  EXPECT_TRUE(std::all_of(renderer.light.begin(), renderer.light.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(InUse(), 0);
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
