/*
 * Checks what a building asks its view to draw, without a real renderer. The fixture installs a
 * view whose callbacks write into one shared record, and each test sets a building's state, calls
 * a draw method and compares the record. The counters in the record add up over the calls of a
 * test, so expected numbers are running totals unless a test clears them. Several tests set burn
 * to false first, which keeps the bake of a first draw out of the way.
 */
#include <gtest/gtest.h>

#include "objects_testsupport/building_work_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

// What the view was asked to draw, in order.
struct Drawn {
  std::vector<std::string> effects, icons;
  std::vector<std::pair<bool, float>> previews;  // construction sprite?, fraction
  std::vector<float> animation_clocks;
  int redraws = 0, bakes = 0, lights = 0, shadows = 0, masks = 0;
  float previous_day_time = 0.0f;
  bool light_effects = true;
  std::uint8_t buffer[4] = {};
};
// One static record, because the view's callbacks capture nothing and need a place they can reach
// from anywhere.
Drawn& Seen() {
  static Drawn d;
  return d;
}

class BuildingDrawTest : public ::testing::Test {
 protected:
  BuildingDrawTest() {
    // The record outlives each test, so it is emptied before the new view can write to it.
    Seen() = Drawn{};
    BuildingView v;
    v.light_effects = [] { return Seen().light_effects; };
    v.previous_day_time = [] { return Seen().previous_day_time; };
    v.request_full_redraw = [] { ++Seen().redraws; };
    v.light_buffer = []() -> std::uint8_t* { return Seen().buffer; };
    v.bake = [](Building&) { ++Seen().bakes; };
    v.draw_preview = [](Building&, bool construction, float f, bool) { Seen().previews.emplace_back(construction, f); };
    // The main sprite is 100 high and the construction sprite 60, the same pair that the split
    // preview test passes by hand.
    v.frame_heights = [](Building&, std::int32_t out[2]) { out[0] = 100, out[1] = 60; };
    v.expand_light = [](Building&, std::int32_t, bool) { ++Seen().lights; };
    v.draw_frame = [](Building&, std::int32_t) { ++Seen().shadows; };
    v.draw_animations = [](Building&, float t) { Seen().animation_clocks.push_back(t); };
    v.draw_effect = [](const char* s, const float*, float) { Seen().effects.emplace_back(s); };
    v.draw_icon = [](const char* s, const float*) { Seen().icons.emplace_back(s); };
    // The four numbers are left, top, width and height: this frame runs from -10 to 10 across and
    // from -20 to 0 down.
    v.frame_rect = [](const Building&, std::int32_t, std::int32_t out[4]) {
      out[0] = -10, out[1] = -20, out[2] = 20, out[3] = 20;
      return true;
    };
    v.view_rect = [](std::int32_t out[4]) { out[0] = -1000, out[1] = -1000, out[2] = 4000, out[3] = 4000; };
    v.block_size = [] { return 16; };
    v.clear_lights = [](std::uint8_t*, const Building&, const std::int32_t*) { ++Seen().masks; };
    SetBuildingView(v);
  }
  // An empty view goes back in, so no callback of this fixture stays installed for later tests.
  ~BuildingDrawTest() override { SetBuildingView({}); }

  WorkWorld w;
};

// The draw that bakes also clears burn, which is why the second draw bakes nothing. Flies appear
// somewhere above 20 and up to 25 visits since cleaning, the smell somewhere above 25 and up to
// 31, and the smell is drawn before the flies.
TEST_F(BuildingDrawTest, TheFirstDrawBakesOnceThenAToiletShowsFliesAndSmell) {
  Building* toilet = w.Open("TOILET");
  toilet->Draw();
  toilet->Draw();
  EXPECT_EQ(Seen().bakes, 1);
  EXPECT_FALSE(toilet->burn);
  struct Case {
    int visits;
    std::vector<std::string> effects;
  };
  for (const Case& c : {Case{20, {}}, Case{25, {"fly"}}, Case{31, {"test_smoke", "fly"}}}) {
    // Effects are cleared for each case, as the list would otherwise still hold those of the
    // earlier draws.
    Seen().effects.clear();
    toilet->visits_since_cleaned = c.visits;
    toilet->Draw();
    EXPECT_EQ(Seen().effects, c.effects) << c.visits;
  }
}

TEST_F(BuildingDrawTest, AClosedBuildingsAnimationsFreeze) {
  Building* bar = w.Open("LATEBAR");
  // The definition needs an animation before the view is asked to draw any. The const_cast writes
  // to the definition itself, not to a copy held by this bar.
  const_cast<tables::BuildingDef*>(bar->def)->animation_count = 1;
  bar->burn = false;
  TheClock().game_time = 5.0f;
  bar->Draw();
  bar->open_status = 1;
  TheClock().game_time = 9.0f;
  bar->Draw();
  // The open bar draws at clock 5. Once closed it draws at 5 again although the game time is 9, so
  // its animations stand still but stay visible.
  EXPECT_EQ(Seen().animation_clocks, (std::vector<float>{5.0f, 5.0f}));
}

// The breakdown stays set during the second overlay, so the shortage icon replaces the spanner and
// does not join it. Smoke comes from Draw, not from the overlay.
TEST_F(BuildingDrawTest, IconsPreferTheShortageAndSmokeMarksABreakdown) {
  Building* bar = w.Open("LATEBAR");
  bar->burn = false;
  bar->repair_state = 3;
  bar->DrawOverlay();
  bar->closed_for_power = true;
  bar->DrawOverlay();
  EXPECT_EQ(Seen().icons, (std::vector<std::string>{"UI3_fb_spanner", "UI3_fb_shortage"}));
  bar->Draw();
  EXPECT_EQ(Seen().effects, (std::vector<std::string>{"smoke"}));
}

// The heights are main sprite first, construction sprite second; f[0] is the construction fraction
// and f[1] the main one. With the flag false the cut is progress times the shorter height, 0.5 *
// 60 = 30, which is 0.5 of the construction sprite and 0.3 of the main one. With the flag true it
// is progress times the taller height, 0.5 * 100 = 50.
TEST_F(BuildingDrawTest, SplitPreviewsCutBothSpritesToOneHeight) {
  float f[2];
  SplitPreviewFractions(100.0f, 60.0f, 0.5f, false, f);
  EXPECT_FLOAT_EQ(f[0] * 60.0f, 30.0f);
  EXPECT_FLOAT_EQ(f[1] * 100.0f, 30.0f);
  EXPECT_FLOAT_EQ(f[1], 0.3f);
  SplitPreviewFractions(100.0f, 60.0f, 0.5f, true, f);
  EXPECT_FLOAT_EQ(f[0] * 60.0f, 50.0f);
  EXPECT_FLOAT_EQ(f[1] * 100.0f, 50.0f);
  SplitPreviewFractions(60.0f, 100.0f, 0.5f, false, f);  // the construction sprite taller
  EXPECT_FLOAT_EQ(f[0] * 100.0f, 30.0f);
  EXPECT_FLOAT_EQ(f[1] * 60.0f, 30.0f);

  Building* bar = w.Build("LATEBAR");
  const_cast<tables::BuildingDef*>(bar->def)->has_construction_animation = true;
  bar->SetState(1);
  bar->OnEnterState(1);  // opens the build job, progress 0
  bar->Draw();
  ASSERT_EQ(Seen().previews.size(), 2u);
  EXPECT_TRUE(Seen().previews[0].first) << "the construction sprite first";
  EXPECT_EQ(Seen().bakes, 0) << "no bake while the job runs";
}

TEST_F(BuildingDrawTest, LightsAskForOneFullRedrawOnTheTickTheyGoOn) {
  Building* bar = w.Open("LATEBAR");
  bar->burn = false;
  bar->lights_on = 19.8f;
  bar->lights_off = 5.7f;
  bar->light_map_offset = 2;
  bar->shadow_offset = 1;
  struct Tick {
    float previous, now;
    int redraws, lights, shadows;
  };
  // Lights go on at 19.8. The step from 19.79 to 19.85 crosses that hour and asks for the one
  // redraw; the next tick is already past it and draws light without a new request. The shadow
  // total stays at 1 because lit ticks draw no shadow.
  const Tick ticks[] = {{19.7f, 19.79f, 0, 0, 1}, {19.79f, 19.85f, 1, 1, 1}, {19.85f, 19.9f, 1, 2, 1}};
  for (const Tick& t : ticks) {
    Seen().previous_day_time = t.previous;
    Day().day_time = t.now;
    bar->Draw();
    EXPECT_EQ(Seen().redraws, t.redraws) << t.now;
    EXPECT_EQ(Seen().lights, t.lights) << t.now;
    EXPECT_EQ(Seen().shadows, t.shadows) << t.now;
  }
  // With light effects off, the draw at 19.9 adds neither a light nor a shadow, so both totals
  // stay as they were.
  Seen().light_effects = false;
  bar->Draw();
  EXPECT_EQ(Seen().lights, 2);
  EXPECT_EQ(Seen().shadows, 1);
}

TEST_F(BuildingDrawTest, TheLightMaskVisitsOnlyLitBuildingsBehind) {
  Building* front = nullptr;
  std::vector<Building*> row;
  // The four bars share one spot and one lighting time, so what tells them apart is the order they
  // were opened in and the two changes below. The last one opened ends up as front.
  for (int i = 0; i < 4; ++i) {
    Building* b = w.Open("LATEBAR", 640.0f, 640.0f);
    b->light_map_offset = 2;
    b->lights_on = 19.0f;
    b->lights_off = 6.0f;
    row.push_back(b);
    front = b;
  }
  row[1]->open_status = 1;        // closed: no light
  row[2]->light_map_offset = -1;  // no light frame
  Day().day_time = 22.0f;
  front->DrawLightMask(Seen().buffer);
  EXPECT_EQ(Seen().masks, 1) << "only the first building is lit behind the last";
  Day().day_time = 12.0f;
  front->DrawLightMask(Seen().buffer);
  EXPECT_EQ(Seen().masks, 1) << "day for every building";
  // The frame's right edge is -10 + 20 = 10, which gives the 10 in the second sum below.
  front->UpdateScreenCells(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(front->screen_extents[0], 0);   // -10 / 16 truncates toward zero
  EXPECT_EQ(front->screen_extents[2], 1);   // 10 / 16 + 1
}

// A building's own sprite is what game code reads of its facing: the
// rotation, the main sprite's last direction when the rotation is beyond
// (as the World's placement turns it), the rotation as it is when no view
// tells the directions. Turning it changes nothing and it has no frames, so
// the cursor still asks the view's pick mask.
TEST_F(BuildingDrawTest, ABuildingsOwnSpriteFacesItsRotationAndLeavesDrawingToTheView) {
  // Static, because the view's callbacks capture nothing and must still see the values each case
  // sets.
  static std::int32_t directions = 0;
  static int picks = 0;
  BuildingView v = GetBuildingView();
  v.main_directions = [](const Building&) { return directions; };
  v.pick = [](const Building&, std::int32_t, std::int32_t) { return ++picks > 0; };
  Building* bar = w.Open("LATEBAR");
  ASSERT_TRUE(bar->sprite);
  // With 4 directions rotation 3 stands; with 2 it becomes 1 and with 1 it becomes 0, the last
  // direction there is. A count of 0 leaves the rotation alone, just as a missing callback does.
  const struct {
    bool view;
    std::int32_t directions, rotation, facing;
  } cases[] = {{false, 0, 0, 0}, {false, 0, 3, 3}, {true, 4, 3, 3}, {true, 4, 1, 1},
               {true, 1, 2, 0},  {true, 2, 3, 1},  {true, 0, 2, 2}};
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so removing the callback in one case does not carry over
    // to the next.
    BuildingView with = v;
    if (!c.view) with.main_directions = nullptr;
    SetBuildingView(with);
    directions = c.directions;
    bar->rotation = c.rotation;
    EXPECT_EQ(bar->sprite->Direction(), c.facing) << c.view << " " << c.directions << " " << c.rotation;
  }
  directions = 4;
  bar->rotation = 1;
  const float from[3] = {0, 0, 0}, to[3] = {100, 0, 0};
  bar->sprite->FaceTowards(from, to);
  bar->sprite->SetDirectionFromVector(0.0f, 1.0f);
  EXPECT_EQ(bar->sprite->Direction(), 1);
  ObjectSprite::Animation a;
  EXPECT_FALSE(bar->sprite->CurrentAnimation(a));
  EXPECT_EQ(bar->GetOverlayOffset(), 0);
  EXPECT_TRUE(HitTestCursor(bar));
  EXPECT_TRUE(HitTestCursorUnselectable(bar));
  // One pick for each of the two hit tests, which shows that both asked the view.
  EXPECT_EQ(picks, 2);
}

}  // namespace
}  // namespace vux::object_test
