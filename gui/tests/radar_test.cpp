/*
 * Checks the radar and the progress panel of the GUI manager. Host callbacks supply the map size
 * and the objects from globals and record camera moves, and the manager is rebuilt on top of them
 * for each test. A test creates the radar at (400, 300), then either draws it and reads pixels
 * back from its surface or sends mouse positions and looks at the recorded moves.
 */
#include <vector>

#include "gui/leaves.h"
#include "manager_fixture.h"
#include "render/renderer.h"

namespace vux::gui::testing {
namespace {

std::vector<ui::RadarObject> g_objects;
std::vector<std::pair<int, int>> g_camera;

// A 1128 x 564 map (1000 x 500 once the borders are off), camera at (64, 32).
bool Map(ui::RadarMap& map) {
  // The borders take 128 off the width and 64 off the height.
  map = {1128, 564, 64, 32};
  return true;
}

class RadarTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    g_objects.clear();
    g_camera.clear();
    ui::GuiManagerHost host;
    host.radar_map = Map;
    host.radar_objects = [](std::vector<ui::RadarObject>& out) { out = g_objects; };
    host.set_camera = [](int x, int y) { g_camera.emplace_back(x, y); };
    ui::SetGuiManagerHost(host);
    LoadBank({{"ui3_scanner_paneldown", 300, 200, 1}, {"ui3_progress_paneldown", 200, 150, 1}, {"pic", 100, 50, 1}});
    // Without this the assignment below would build the new manager while the old one was still
    // alive. The rebuild comes after the host and the sprites are set, so the new manager starts
    // with both.
    gui.reset();
    gui = std::make_unique<ui::GuiManager>();
    renderer.draw_to_surface = 1;
  }
  // The radar surface's pixel at screen (x, y); the radar stands at (400, 300).
  std::uint16_t At(int x, int y) const { return Pixel(radar_surface, x - 400, y - 300); }
  // Needs radar_surface to have been found by the test. Clearing first keeps the marks of an
  // earlier zoom level out of the pixels compared.
  void DrawAt(int zoom) {
    renderer.zoom_level = zoom;
    ui::renderer::SetActiveSurface(renderer, radar_surface);
    ui::renderer::ClearSurface(renderer, radar_surface);
    gui->DrawRadar();
  }
  int radar_surface = -1;
};

TEST_F(RadarTest, TheViewRectangleFollowsTheZoom) {
  gui->CreateRadar(400, 300, "pic");
  // The radar's surface is recognised by its width of 300, that of the scanner panel sprite.
  for (int i = 0; i < static_cast<int>(renderer.surfaces.size()); ++i) {
    if (renderer.surfaces[static_cast<std::size_t>(i)].width == 300) radar_surface = i;
  }
  ASSERT_TRUE(gui->RadarExists());
  const std::int32_t* picture = gui->RadarImage()->rect;
  EXPECT_EQ(picture[0], 405);
  EXPECT_EQ(picture[1], 319);
  // 800 x (600 - 88) of a 1000 x 500 map on a 100 x 50 picture.
  const std::int32_t* view = gui->RadarViewRect();
  // 800 / 1000 of 100 is 80, and 512 / 500 of 50 is 51.2, cut to 51.
  EXPECT_EQ(view[2] - view[0], 80);
  EXPECT_EQ(view[3] - view[1], 51);
  const std::uint16_t green = ui::renderer::PackColor(renderer, 0, 250, 0);
  const struct {
    int zoom;
    int right, bottom;  // of the rectangle drawn
  } cases[] = {{1, 485, 368}, {0, 445, 345}, {2, 504, 368}};  // cut to the picture (405..504, 319..368)
  // The camera stands at the map's corner, so the rectangle starts at (405, 319). At zoom 1 its
  // right edge is 405 + 80 = 485; zoom 0 halves the 80 to give 445; zoom 2 doubles it to 565,
  // which is cut to 504. The pixel just past each edge must not be green.
  for (const auto& c : cases) {
    DrawAt(c.zoom);
    EXPECT_EQ(At(c.right, 319), green) << c.zoom;
    EXPECT_NE(At(c.right + 1, 319), green) << c.zoom;
    EXPECT_EQ(At(405, c.bottom), green) << c.zoom;
    EXPECT_NE(At(405, c.bottom + 1), green) << c.zoom;
  }
  DrawAt(3);
  EXPECT_NE(At(405, 319), green);  // no rectangle at other levels
}

TEST_F(RadarTest, SharksAreGreyPixelsAndStaffRedSquares) {
  gui->CreateRadar(400, 300, "pic");
  for (int i = 0; i < static_cast<int>(renderer.surfaces.size()); ++i) {
    if (renderer.surfaces[static_cast<std::size_t>(i)].width == 300) radar_surface = i;
  }
  // (564, 451) maps to (455, 339); (846, 902) to (480, 359).
  g_objects = {{ui::RadarObject::kOther, 13, 564.0, 451.2, 0, 0, 0},
               {ui::RadarObject::kOther, 7, 846.0, 902.4, 0, 0, 0},
               {ui::RadarObject::kOther, 20, 282.0, 902.4, 0, 0, 0}};
  DrawAt(1);
  const std::uint16_t grey = ui::renderer::PackColor(renderer, 200, 200, 200);
  const std::uint16_t red = ui::renderer::PackColor(renderer, 255, 0, 0);
  // Positions are scaled with the borders included: 564 / 1128 x 100 is 50 right of 405. The
  // vertical position counts twice the map's height, so 451.2 / 1128 x 50 is 20 below 319.
  EXPECT_EQ(At(455, 339), grey);
  EXPECT_NE(At(456, 339), grey);
  EXPECT_NE(At(455, 340), grey);
  // Nine red pixels in a window wider than the mark, with both corners red, pin down a 3 x 3
  // square centred on (480, 359).
  int red_pixels = 0;
  for (int y = 355; y < 365; ++y) {
    for (int x = 475; x < 485; ++x) red_pixels += At(x, y) == red ? 1 : 0;
  }
  EXPECT_EQ(red_pixels, 9);
  EXPECT_EQ(At(479, 358), red);
  EXPECT_EQ(At(481, 360), red);
  // A vehicle (type 20) is not drawn.
  EXPECT_EQ(At(430, 359), At(699, 499));
}

TEST_F(RadarTest, ClicksMoveTheCameraAndAPassEndsFollowing) {
  gui->CreateRadar(400, 300, "pic");
  gui->SetFollowedObject(12);
  // Mouse state 0 is enough to end the following, but it does not move the camera.
  gui->UpdateRadarMouse(455, 344, 0);  // resting on the picture
  EXPECT_TRUE(gui->IsRadarHovered());
  EXPECT_TRUE(g_camera.empty());
  EXPECT_EQ(gui->FollowedObject(), -1);
  renderer.zoom_level = 1;
  gui->UpdateRadarMouse(455, 344, 1);
  // (455 - 405 - 40) / 100 x 1128, (344 - 319 - 25) / 50 x 564.
  ASSERT_EQ(g_camera.size(), 1u);
  // 10 / 100 x 1128 is 112.8, cut to 112.
  EXPECT_EQ(g_camera[0], std::make_pair(112, 0));
  renderer.zoom_level = 0;
  gui->UpdateRadarMouse(455, 344, 2);
  // State 2 moves the camera as well. At zoom 0 the target lies 200 and 150 further on, a quarter
  // of 800 and 600, because the view covers half as much each way.
  EXPECT_EQ(g_camera[1], std::make_pair(112 + 200, 150));
  gui->SetRadarClickMove(false);
  gui->UpdateRadarMouse(455, 344, 1);
  EXPECT_EQ(g_camera.size(), 2u);
}

TEST_F(RadarTest, WithoutAPictureThereIsNoRadar) {
  gui->CreateRadar(400, 300, "pic");
  // A null picture removes the radar that exists; the calls below must then do nothing.
  gui->CreateRadar(0, 0, nullptr);
  EXPECT_FALSE(gui->RadarExists());
  EXPECT_EQ(gui->RadarImage(), nullptr);
  gui->UpdateRadarMouse(10, 10, 1);
  gui->DrawRadar();
  gui->ShiftRadarViewRect();
  gui->Update(0.01f);
  EXPECT_FALSE(gui->IsRadarHovered());
  EXPECT_TRUE(g_camera.empty());
}

TEST_F(RadarTest, AMapWithoutSizeGivesOffsetZero) {
  ui::GuiManagerHost host = ui::GetGuiManagerHost();
  host.radar_map = [](ui::RadarMap& map) {
    // Less the borders this map is 0 x 0, so scaling by its size would divide by zero. The view
    // rectangle collapses onto the picture's corner instead.
    map = {128, 64, 500, 500};
    return true;
  };
  ui::SetGuiManagerHost(host);
  gui->CreateRadar(400, 300, "pic");
  gui->ShiftRadarViewRect();
  const std::int32_t* view = gui->RadarViewRect();
  EXPECT_EQ(view[0], 405);
  EXPECT_EQ(view[1], 319);
  EXPECT_EQ(view[2], 405);
  EXPECT_EQ(view[3], 319);
}

TEST_F(RadarTest, TheProgressPanelCarriesItsLayoutDialog) {
  const std::string name(60, 'P');  // longer than the old 38-character field
  // The name is set before the layout is loaded, and the dialog is there after the load. Its
  // position then comes from the panel, not from the 300,200 in the script.
  gui->SetProgressDialog(name.c_str());
  Load("DialogItem " + name + "(300,200,400,260,none,5,0) {\r\n}\r\n");
  ui::GuiDialog* dialog = gui->ProgressDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Left(), 14);
  EXPECT_EQ(dialog->Top(), 600 - 190 + 6);
  EXPECT_EQ(gui->ProgressRect()[3], 410 + 150);
  EXPECT_FALSE(gui->ProgressShown());
  gui->SetProgressVisibleUnlessSandbox();
  EXPECT_TRUE(gui->ProgressShown());
  gui->UpdateProgressBarMouse(9, 410, 0);
  EXPECT_TRUE(gui->IsCursorOverGui(false));
  // Clearing the name and loading the same layout again leaves the panel without a dialog.
  gui->SetProgressDialog(nullptr);
  Load("DialogItem " + name + "(300,200,400,260,none,5,0) {\r\n}\r\n");
  EXPECT_EQ(gui->ProgressDialog(), nullptr);
}

}  // namespace
}  // namespace vux::gui::testing
