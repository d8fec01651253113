// The camera viewfinder, its frame and the photo album.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "gui/gui_modes_tools.h"
#include "gui/modes.h"
#include "manager_fixture.h"
#include "render/renderer.h"
#include "testsupport/temp_dir.h"

namespace vux::gui::testing {
namespace {

namespace tools = gui_modes_tools;
using gui_canvas::RecordingCanvas;
using gui_canvas::SpriteMetrics;

// AlbumPhotoLimit works by band, while AlbumPhotoLimitFor gives the larger number only at the
// exact widths 800, 1024 and 1280 and 6 at the other widths listed. So 1023 yields 8 from the
// first and 6 from the second. Each band's first and last width is tested, where an off-by-one
// comparison would show.
TEST(GuiModesTools, WidthBandsPickFrameSetAndPhotoLimit) {
  struct Case {
    int width, set, limit, exact_limit;
  };
  const Case cases[] = {{640, 0, 6, 6},    {799, 0, 6, 6},    {800, 1, 8, 8},     {1023, 1, 8, 6},
                        {1024, 2, 11, 11}, {1279, 2, 11, 6}, {1280, 3, 15, 15}, {1600, 3, 15, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(tools::SelectCameraFrameSet(c.width), c.set) << c.width;
    EXPECT_EQ(tools::AlbumPhotoLimit(c.width), c.limit) << c.width;
    EXPECT_EQ(tools::AlbumPhotoLimitFor(c.width), c.exact_limit) << c.width;
  }
  // Once the count reaches the limit, the drop count is count - limit + 1, which leaves room for
  // one new photo: 10 - 6 + 1 = 5 dropped, 5 kept, and the next one makes 6. Below the limit
  // nothing is dropped.
  EXPECT_EQ(tools::AlbumDropCount(7, 8), 0);
  EXPECT_EQ(tools::AlbumDropCount(8, 8), 1);
  EXPECT_EQ(tools::AlbumDropCount(10, 6), 5);
  // The comment number wraps at 35: 34 stays as it is, 35 becomes 0 and 71 becomes 71 - 70 = 1.
  EXPECT_EQ(tools::AlbumCommentKey(35), "CAMERA_COMMENT_0");
  EXPECT_EQ(tools::AlbumCommentKey(34), "CAMERA_COMMENT_34");
  EXPECT_EQ(tools::AlbumCommentKey(71), "CAMERA_COMMENT_1");
}

// Gives corners 30 x 40, side edges 10 x 100 and horizontal edges 200 x 12. The other sprites,
// among them the film strip, fall through to 50 x 20. The band positions expected below are worked
// out from these sizes, so changing one means recalculating them.
SpriteMetrics FrameMetrics(const char* name) {
  const std::string n = name;
  if (n.find("upper") != std::string::npos || n.find("low") != std::string::npos) return {1, 30, 40};
  if (n == "ui3_cam_a_left" || n == "ui3_cam_a_right") return {1, 10, 100};
  if (n == "ui3_cam_a_top" || n == "ui3_cam_a_bottom") return {1, 200, 12};
  return {1, 50, 20};
}

// Filters by kind but keeps the order of drawing, so back() on the result is the last call of that
// kind.
std::vector<std::string> Described(const RecordingCanvas& canvas, int kind) {
  std::vector<std::string> out;
  for (const gui_canvas::Call& call : canvas.calls)
    if (call.kind == kind) out.push_back(gui_canvas::Describe(call));
  return out;
}

// 640 lies in the lowest band, where the edges and the film strip are left out: four clipped
// corners and not one repeated band.
TEST(GuiModesTools, NarrowScreensGetCornersOnly) {
  RecordingCanvas canvas(FrameMetrics);
  tools::DrawCameraFrame(canvas, 640, 480, 2.5f);
  EXPECT_EQ(Described(canvas, gui_canvas::kClipped).size(), 4u);
  EXPECT_TRUE(Described(canvas, gui_canvas::kDraw).empty());
}

TEST(GuiModesTools, EdgesRepeatMiddleBandsUpToTheCorners) {
  RecordingCanvas canvas(FrameMetrics);
  tools::DrawCameraFrame(canvas, 800, 600, 2.5f);
  // Sides: 100 rows once from y 40, then bands of 64 from row 18 until 560:
  // 140, 204, 268, 332, 396, 460, 524 (cut to 36 rows). Top and bottom: 200
  // columns from x 30, then bands from the left until 770: 230, 294, ... 742
  // (cut to 28).
  int side_bands = 0, run_bands = 0;
  // The two limits are the screen less one corner: 600 - 40 = 560 rows and 800 - 30 = 770 columns.
  // A band that crossed them would paint over the far corner.
  for (const gui_canvas::Call& call : canvas.calls) {
    if (call.kind != gui_canvas::kDraw) continue;
    if (call.sprite_name == "ui3_cam_a_left") {
      ++side_bands;
      EXPECT_EQ(call.rect[1], 18);
      // The source rectangle holds edges, not a size, so the drawn height is bottom minus top. The
      // last side band runs from 524 to exactly 560.
      EXPECT_LE(call.y + call.rect[3] - call.rect[1], 560);
    }
    if (call.sprite_name == "ui3_cam_a_top") {
      ++run_bands;
      EXPECT_EQ(call.rect[0], 0);
      // With the left edge at 0, rect[2] is also the width. The last band ends at 742 + 28 = 770.
      EXPECT_LE(call.x + call.rect[2], 770);
    }
  }
  EXPECT_EQ(side_bands, 7);
  EXPECT_EQ(run_bands, 9);
  const std::vector<std::string> clipped = Described(canvas, gui_canvas::kClipped);
  ASSERT_EQ(clipped.size(), 9u);  // corners, four edges, film strip
  // The film strip is drawn after the corners and edges, so it is the last clipped call.
  EXPECT_NE(clipped.back().find("(463,530)"), std::string::npos) << clipped.back();
}

TEST(GuiModesTools, AnEdgeWithoutPixelsEndsWhereItIs) {
  // The corners keep their size while every other sprite measures 0 x 0. Bands advance along an
  // edge by its pixels, so an empty edge must end the run instead of repeating without progress.
  RecordingCanvas canvas([](const char* name) -> SpriteMetrics {
    const std::string n = name;
    if (n.find("upper") != std::string::npos || n.find("low") != std::string::npos) return {1, 30, 40};
    return {1, 0, 0};
  });
  tools::DrawCameraFrame(canvas, 1024, 768, 0.0f);
  EXPECT_TRUE(Described(canvas, gui_canvas::kDraw).empty());
}

TEST(GuiModesTools, AlbumOverlaySitsOnThePhotosBottomEdge) {
  RecordingCanvas canvas([](const char*) { return SpriteMetrics{1, 40, 10}; });
  tools::DrawAlbumOverlay(canvas, 706, 600, u"Sunny!");
  std::vector<std::pair<int, int>> at;
  for (const gui_canvas::Call& call : canvas.calls)
    if (call.kind == gui_canvas::kClipped) at.emplace_back(call.x, call.y);
  // The sprites are 40 x 10 and keep 20 pixels from the border: y is 600 - 10 - 20 = 570 and the
  // second x is 706 - 40 - 20 = 646.
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{20, 570}, {646, 570}, {569, 570}}));
  // The comment's rectangle starts 150 rows above the bottom edge, 600 - 150 = 450, and spans the
  // full photo width.
  const gui_canvas::TextState text = canvas.Text(4);
  EXPECT_EQ(text.y, 450);
  EXPECT_EQ(text.width, 706);
  EXPECT_EQ(text.align, 2);
  EXPECT_EQ(canvas.calls.back().text, u"Sunny!");
  // Drawn at the rectangle's own top left, not a second time below it.
  EXPECT_EQ(canvas.calls.back().x, 0);
  EXPECT_EQ(canvas.calls.back().y, 0);
}

// Runs a real camera mode inside a temporary working directory, because photos are written to the
// relative path "photos". The working directory belongs to the whole process, so it has to be put
// back after each test.
class CameraModeTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    previous_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The path is relative, so the folder must be made after the change of directory.
    std::filesystem::create_directories("photos");
    Load("MainItem {\r\n}\r\nDialogItem CameraControls(0,0,20,20,none,1,1) {\r\n}\r\n");
    // Radar and progress panel are switched on before Enter, otherwise the test that entering
    // hides them would pass without proving anything.
    gui->CreateRadar(0, 0, nullptr);
    gui->SetRadarCreated(true);
    gui->SetProgressVisibleUnlessSandbox();
    // The cast is unchecked and holds only while the id passed is kModeCamera. The unique_ptr owns
    // the mode from here on.
    mode.reset(static_cast<ui::GuiModeCamera*>(ConstructMode(ui::kModeCamera, gui.get())));
    mode->Enter();
  }
  void TearDown() override {
    // The mode was constructed on gui, so it leaves and is destroyed before the base class tears
    // its world down.
    mode->Exit();
    mode.reset();
    // The services are global; left in place, the Escape test's key handler would reach later
    // tests.
    SetGuiModeServices({});
    std::filesystem::current_path(previous_dir);
    ManagerTest::TearDown();
  }
  // Follows a photo through its three steps: the request sets a flag, the capture acts on it, and
  // Update turns the captured photo into an album thumbnail. Leaving out the last step would keep
  // the photo pending and the album unchanged.
  void TakePhoto() {
    gui->RequestPhoto();
    gui->CapturePhotoIfRequested();
    mode->Update(0.0f);
  }
  testsupport::TempDir dir;
  std::filesystem::path previous_dir;
  std::unique_ptr<ui::GuiModeCamera> mode;
};

TEST_F(CameraModeTest, EnteringHidesRadarAndProgressPanel) {
  EXPECT_FALSE(gui->RadarCreated());
  EXPECT_FALSE(gui->ProgressShown());
}

TEST_F(CameraModeTest, TheNinthPhotoAt800DropsTheOldestThumbnail) {
  std::vector<std::int32_t> first;
  // The counter runs on across tests, so only the difference from this starting value means
  // anything.
  const std::uint64_t composed = AlbumComposeCount();
  for (int i = 0; i < 9; ++i) {
    TakePhoto();
    // Thumbnails are identified by sprite values, so the first one is remembered here and compared
    // with the front after it should have gone.
    if (i == 0) first = mode->Thumbnails();
  }
  EXPECT_EQ(AlbumComposeCount(), composed + 9);
  // The ninth photo meets eight thumbnails at a limit of eight: 8 - 8 + 1 = 1 is dropped, and
  // seven plus the new one make eight.
  ASSERT_EQ(mode->Thumbnails().size(), 8u);
  EXPECT_NE(mode->Thumbnails().front(), first.front());
  // -1 means that no photo is waiting, so Update has used up the last capture.
  EXPECT_EQ(gui->CapturedPhoto(), -1);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "photos")) files += entry.is_regular_file();
  // Dropping a thumbnail affects the album only; its picture stays on disk.
  EXPECT_EQ(files, 9u);
  mode->DrawScreen();  // the frame and eight thumbnails onto the screen
}

TEST_F(CameraModeTest, TwoGrabsBeforeTheNextFrameMakeOnePhoto) {
  const std::uint64_t composed = AlbumComposeCount();
  const std::uint64_t draws = game::RandCalls();
  gui->RequestPhoto();
  gui->RequestPhoto();
  gui->CapturePhotoIfRequested();
  gui->CapturePhotoIfRequested();  // nothing requested any more
  mode->Update(0.0f);
  // A second update with nothing pending must neither compose again nor draw another random
  // comment.
  mode->Update(0.0f);
  EXPECT_EQ(AlbumComposeCount(), composed + 1);
  EXPECT_EQ(mode->Thumbnails().size(), 1u);
  EXPECT_EQ(game::RandCalls(), draws + 1);  // one comment drawn
}

TEST_F(CameraModeTest, EscapeReturnsToDefaultWithRadarAndProgress) {
  GuiModeServices services;
  services.key_pressed = [](int code) { return code == kKeyEscape; };
  gui->ShowDialog("CameraControls", nullptr, false);
  mode->OnMouse(0, 0, 0, 0);  // without Escape nothing happens
  EXPECT_FALSE(gui->RadarCreated());
  SetGuiModeServices(services);
  mode->OnMouse(0, 0, 0, 0);
  // Leaving is a request for another mode, but radar and progress panel are already back when
  // OnMouse returns.
  EXPECT_EQ(gui->RequestedMode(), ui::kModeDefault);
  EXPECT_TRUE(gui->RadarCreated());
  EXPECT_TRUE(gui->ProgressShown());
  // The dialog is checked after UpdateDialogs has run, not straight after the key.
  gui->UpdateDialogs(0.0f);
  EXPECT_FALSE(gui->IsDialogOpen("CameraControls"));
}

}  // namespace
}  // namespace vux::gui::testing
