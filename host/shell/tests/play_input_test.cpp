// The demo resort played with the keyboard and the mouse as a player does:
// key and mouse events pushed into the platform's SDL input (hidden mode,
// so they need no focused window), frames of a fixed 40 ms. The camera
// keys, the screen edge, the right-button drag and the zoom keys move the
// view; the hotkeys and clicks on the island open their dialogs, and each
// dialog shows in the frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "demo_game_fixture.h"
#include "game/context.h"
#include "gui/dialog.h"
#include "gui/manager.h"
#include "host/command_loop.h"
#include "host/game.h"
#include "host/settings_store.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "platform/input.h"
#include "platform/sdl_window.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "world/world.h"

namespace {

using namespace vux::game;
namespace ui = vux::ui;
using vux::game::testing::kSettle;

class PlayInputTest : public vux::game::testing::DemoGameTest {
 protected:
  void SetUp() override {
    // The game window exists (SDL's dummy driver, never shown): the right
    // button's drag needs it, as in the program.
    window_ = vux::platform::CreateSdlGameWindow(nullptr, 800, 600, "Mirta Vale");
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    DemoGameTest::SetUp();
  }
  void TearDown() override {
    DemoGameTest::TearDown();
    vux::platform::DestroySdlGameWindow();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // The island entered, the camera at rest on a free stretch of the map,
  // the pointer in the middle.
  void EnterAndRest() {
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    vux::platform::SetSyntheticCursor(400, 250);
    ASSERT_NO_FATAL_FAILURE(AwaitOpeningGlide());
    PlaceCamera(1000, 1000);
  }
  ui::MapView& View() const { return *GetContext().map_view; }
  void PlaceCamera(int x, int y) {
    View().SetCameraPos(x, y);
    View().StopCamera();
    Frames(1);
  }

  // A key as SDL reports it; window id 0 is taken in hidden mode.
  static void Key(SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
  }
  void Tap(SDL_Scancode scancode) {
    Key(scancode, true);
    Frames(1);
    Key(scancode, false);
    Frames(kSettle);
  }
  void Settle() {
    for (int i = 0; i < 100 && (View().velocity_x != 0 || View().velocity_y != 0); ++i) Frames(1);
  }

  std::vector<std::uint16_t> Screen() const { return GetContext().renderer->surfaces[0].pixels; }
  const ui::GuiManagerDialogEntry* Entry(const char* name) const {
    for (const ui::GuiManagerDialogEntry& entry : gui_->Ring())
      if (entry.state == 1 && entry.dialog != nullptr && entry.dialog->name == name) return &entry;
    return nullptr;
  }
  // The dialog is open, and the frame shows it: inside its rectangle the
  // frame differs from the frame before and holds what the dialog drew.
  void ExpectShown(const char* name, const std::vector<std::uint16_t>& before) {
    const ui::GuiManagerDialogEntry* entry = Entry(name);
    ASSERT_NE(entry, nullptr) << name << " is not open";
    const ui::Renderer& r = *GetContext().renderer;
    const std::vector<std::uint16_t> after = Screen();
    const ui::RendererSurface& drawn = r.surfaces[static_cast<std::size_t>(entry->surface)];
    const ui::GuiDialog& d = *entry->dialog;
    int pixels = 0, changed = 0, matching = 0;
    for (int y = std::max(d.Top(), 0); y < std::min(d.Bottom(), r.height); ++y) {
      for (int x = std::max(d.Left(), 0); x < std::min(d.Right(), r.width); ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + x;
        const std::size_t own = static_cast<std::size_t>(y - d.Top()) * drawn.width + (x - d.Left());
        ++pixels;
        changed += after[at] != before[at];
        matching += own < drawn.pixels.size() && after[at] == drawn.pixels[own];
      }
    }
    ASSERT_GT(pixels, 0) << name;
    EXPECT_GT(changed, pixels * 9 / 10) << name << ": the frame did not change inside the dialog";
    EXPECT_GT(matching, pixels * 9 / 10) << name << ": the frame does not show the dialog";
  }

  // A screen point on the object, away from the bar, where the object is the
  // first under the pointer; the camera centred on it first.
  bool PointOn(vux::object::Base& object, int& sx, int& sy) {
    View().ScrollToWorldPoint(object.position[0], object.position[1], 0.0, 0.0f);
    View().StopCamera();
    Frames(1);
    std::int32_t anchor[2] = {};
    View().WorldToScreen(object.position, anchor);
    ui::Input& input = *GetContext().input;
    // Nearest to the anchor first, out to the whole map area.
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < 500; y += 2)
      for (int x = 0; x < 800; x += 2) points.emplace_back(x, y);
    const auto distance = [&](const std::pair<int, int>& p) {
      return (p.first - anchor[0]) * (p.first - anchor[0]) + (p.second - anchor[1]) * (p.second - anchor[1]);
    };
    std::stable_sort(points.begin(), points.end(), [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
    for (const auto& [x, y] : points) {
      input.mouse_x = x;
      input.mouse_y = y;
      const auto under = vux::object::object_manager::GetObjectsUnderCursor(GetContext().object_manager);
      if (!under.empty() && under.front() == &object) {
        sx = x;
        sy = y;
        return true;
      }
    }
    return false;
  }

  void* window_ = nullptr;
};

// The camera keys add 150 x the frame time to the velocity while held (a key
// counts as held from its second frame), the velocity is capped at 60, and
// the camera moves by the velocity every tick.
TEST_F(PlayInputTest, TheRightArrowHeldMovesTheCameraByItsVelocities) {
  ASSERT_NO_FATAL_FAILURE(EnterAndRest());
  const float x0 = View().camera_pos_x, y0 = View().camera_pos_y;
  const float v = 150.0f * game_->clock.delta;
  ASSERT_GT(v, 0.0f);
  Key(SDL_SCANCODE_RIGHT, true);
  float velocity = 0, expected = 0;
  for (int frame = 1; frame <= 25; ++frame) {
    Frames(1);
    if (frame >= 2) velocity = std::min(velocity + v, 60.0f);
    expected += velocity;
  }
  EXPECT_FLOAT_EQ(View().camera_pos_x - x0, expected);
  EXPECT_EQ(View().camera_pos_y, y0);
  Key(SDL_SCANCODE_RIGHT, false);
  Settle();
  EXPECT_GT(View().camera_pos_x - x0, expected) << "the camera glides on after the key";
  EXPECT_EQ(View().camera_pos_y, y0);
}

TEST_F(PlayInputTest, ThePointerAtTheScreenEdgeScrolls) {
  ASSERT_NO_FATAL_FAILURE(EnterAndRest());
  ASSERT_EQ(game_->settings.get()->nudge_scroll, 1) << "NudgeScroll is on by default";
  const float x0 = View().camera_pos_x, y0 = View().camera_pos_y;
  vux::platform::SetSyntheticCursor(799, 250);
  Frames(10);
  EXPECT_GT(View().camera_pos_x, x0 + 100);
  EXPECT_EQ(View().camera_pos_y, y0);
  vux::platform::SetSyntheticCursor(400, 0);
  const float y1 = View().camera_pos_y;
  Frames(10);
  EXPECT_LT(View().camera_pos_y, y1 - 100);
  // Off: the edge does nothing.
  game_->settings.get()->nudge_scroll = 0;
  vux::platform::SetSyntheticCursor(400, 250);
  Settle();
  const float x2 = View().camera_pos_x;
  vux::platform::SetSyntheticCursor(799, 250);
  Frames(10);
  EXPECT_EQ(View().camera_pos_x, x2);
}

TEST_F(PlayInputTest, ARightButtonDragScrollsTheMap) {
  ASSERT_NO_FATAL_FAILURE(EnterAndRest());
  const float x0 = View().camera_pos_x, y0 = View().camera_pos_y;
  vux::platform::InjectMouseButton(true, true);
  Frames(1);
  ASSERT_TRUE(ui::CurrentRelativeDrag().active) << "the drag holds the pointer";
  ASSERT_TRUE(GetContext().camera_drag);
  for (int i = 0; i < 10; ++i) {
    vux::platform::InjectRelativeMotion(-20, 10);
    Frames(1);
  }
  vux::platform::InjectMouseButton(true, false);
  Frames(2);
  EXPECT_FALSE(ui::CurrentRelativeDrag().active);
  EXPECT_FALSE(GetContext().camera_drag);
  Settle();
  // The camera follows the hand: left and down.
  EXPECT_LT(View().camera_pos_x, x0 - 50);
  EXPECT_GT(View().camera_pos_y, y0 + 25);
}

TEST_F(PlayInputTest, PageDownThenPageUpZoomOutAndBackToTheSamePlace) {
  ASSERT_NO_FATAL_FAILURE(EnterAndRest());
  const ui::Renderer& r = *GetContext().renderer;
  ASSERT_EQ(r.zoom_level, 1);
  const int x0 = View().camera_x, y0 = View().camera_y;
  Tap(SDL_SCANCODE_PAGEDOWN);
  EXPECT_EQ(r.zoom_level, 2);
  EXPECT_EQ(View().camera_x, x0 - 400);
  EXPECT_EQ(View().camera_y, y0 - 300);
  Tap(SDL_SCANCODE_PAGEDOWN);  // already as far out as it goes
  EXPECT_EQ(r.zoom_level, 2);
  Tap(SDL_SCANCODE_PAGEUP);
  EXPECT_EQ(r.zoom_level, 1);
  EXPECT_EQ(View().camera_x, x0);
  EXPECT_EQ(View().camera_y, y0);
}

// B opens the build panel; a thumbnail, the place button and a click on free
// land put one more building on the island.
TEST_F(PlayInputTest, BOpensTheBuildPanelFromWhichABuildingIsPlaced) {
  ASSERT_NO_FATAL_FAILURE(EnterAndRest());
  vux::world::World& world = *GetContext().world;
  const std::vector<std::uint16_t> before = Screen();
  Tap(SDL_SCANCODE_B);
  ASSERT_NO_FATAL_FAILURE(ExpectShown("BuildPanel", before));
  const int snack_bar = DefIndex("FASTFOOD");
  ASSERT_GE(snack_bar, 0);
  const vux::tables::BuildingDef& def = world.world_params->buildings[static_cast<std::size_t>(snack_bar)];
  const std::size_t standing =
      vux::object::object_manager::GetListByClass(world.object_manager, vux::object::kBuilding).size();
  ClickThumbnail(snack_bar);
  ClickButton("PlaceBuilding");
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeBuilding);
  int x = 0, y = 0;
  ASSERT_TRUE(FreeLandPoint(def, x, y));
  ClickAt(x, y);
  EXPECT_EQ(vux::object::object_manager::GetListByClass(world.object_manager, vux::object::kBuilding).size(),
            standing + 1);
  EXPECT_EQ(Entry("BuildPanel"), nullptr) << "placing closed the panel";
  Tap(SDL_SCANCODE_B);
  EXPECT_NE(Entry("BuildPanel"), nullptr);
  Tap(SDL_SCANCODE_B);
  EXPECT_EQ(Entry("BuildPanel"), nullptr) << "B again closes it";
}

TEST_F(PlayInputTest, F2AndMOpenTheOptionsAndTheMusicPanel) {
  ASSERT_NO_FATAL_FAILURE(EnterAndRest());
  // The music panel overlaps the options: both are measured against the
  // island without dialogs.
  const std::vector<std::uint16_t> island = Screen();
  Tap(SDL_SCANCODE_F2);
  ASSERT_NO_FATAL_FAILURE(ExpectShown("InGameOptions", island));
  Tap(SDL_SCANCODE_M);
  ASSERT_NO_FATAL_FAILURE(ExpectShown("MP3Panel", island));
  EXPECT_NE(Entry("InGameOptions"), nullptr) << "both stay open";
  Tap(SDL_SCANCODE_F2);
  Tap(SDL_SCANCODE_M);
  Frames(1);
  EXPECT_EQ(gui_->GetDialogCount(), 0);
}

// A click on a building opens its menu and a click on a guest the guest
// panel, each with the object as the dialog's provider.
TEST_F(PlayInputTest, ClicksOnABuildingAndOnAGuestOpenTheirDialogs) {
  ASSERT_NO_FATAL_FAILURE(EnterAndRest());
  vux::world::World& world = *GetContext().world;
  // The hotel's catalog entry names its dialog.
  vux::object::Base* hotel = nullptr;
  std::string menu;
  for (vux::object::Base* o : world.object_manager->active_buildings) {
    const auto* b = dynamic_cast<const vux::object::Building*>(o);
    if (b != nullptr && b->def != nullptr && b->def->key == "hotel") hotel = o, menu = b->def->menu;
  }
  ASSERT_NE(hotel, nullptr);
  ASSERT_FALSE(menu.empty());
  int x = 0, y = 0;
  ASSERT_TRUE(PointOn(*hotel, x, y));
  const std::vector<std::uint16_t> island = Screen();
  ClickAt(x, y);
  ASSERT_NO_FATAL_FAILURE(ExpectShown(menu.c_str(), island));
  EXPECT_EQ(Entry(menu.c_str())->provider, hotel);
  // The hotel's dialog covers the middle of the view, where the guest will be.
  ASSERT_TRUE(gui_->CloseDialogByName(menu.c_str()));
  Frames(kSettle);

  // The boats bring guests at the fastest speed. The search runs with the
  // world paused: each look moves the camera and draws a frame, and a guest
  // found while the world runs can walk off the point before the click.
  SubmitCommand(vux::command::SetGameSpeed{2});
  vux::object::Base* guest = nullptr;
  for (int i = 0; i < 600 && guest == nullptr; ++i) {
    SubmitCommand(vux::command::SetPaused{false});
    Frames(10);
    SubmitCommand(vux::command::SetPaused{true});
    Frames(2);
    ASSERT_TRUE(world.paused);
    const std::vector<vux::object::Base*> guests = world.object_manager->active_guests;
    for (vux::object::Base* o : guests)
      if (o != nullptr && o->state != 0 && o->visible != 0 && PointOn(*o, x, y)) {
        guest = o;
        break;
      }
  }
  ASSERT_NE(guest, nullptr) << "no guest came ashore in view";
  const std::vector<std::uint16_t> before = Screen();
  ClickAt(x, y);
  ASSERT_NO_FATAL_FAILURE(ExpectShown("GuestPanel", before));
  // In a crowd on a loaded machine the guests drawn at that point can change
  // between the search and the click: the panel is a guest's.
  const auto* shown = static_cast<const vux::object::Base*>(Entry("GuestPanel")->provider);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->type, vux::object::kGuest);
}

}  // namespace
