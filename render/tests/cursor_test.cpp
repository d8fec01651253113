/*
 * Checks the software cursor against a real renderer and input, with a generated sprite sheet in
 * place of a game image. The fixture makes a 32 x 32 surface active, and draws go there, so a test
 * sets the cursor's state, renders and reads pixels back. Setting a shape and updating also touch
 * the input: the shape is passed on to it and the mouse position is taken from it.
 */
#include "render/cursor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/context.h"
#include "game/fatal_error.h"
#include "game_dir.h"
#include "platform/input.h"
#include "render/renderer.h"
#include "render/ui_images.h"

namespace {

using vux::ui::SoftwareCursor;
namespace rr = vux::ui::renderer;

// Throwing leaves the draw at the point of the fatal error and lets the test catch the message.
[[noreturn]] void Throwing(const char* message) { throw std::runtime_error(message); }

class CursorTest : public testing::Test {
 protected:
  void SetUp() override {
    vux::ui::ConstructRenderer(r_, nullptr, 800, 600, 0, {true, nullptr, nullptr});
    vux::ui::InputConstruct(input_, 800, 600, 1);
    vux::ui::InputInit(input_, nullptr, nullptr);
    cursor_.sheet = std::make_unique<vux::ui::images::UiImage>();
    // One colour per shape column: index shape + 1, so every cell is opaque.
    ASSERT_TRUE(vux::ui::images::Construct(*cursor_.sheet, 256, 32, 8, true));
    // The sheet is eight cells of 32 x 32 side by side. Column x = 96 starts shape 3 and holds
    // index 96 / 32 + 1 = 4.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 256; ++x) cursor_.sheet->pixels[y * 256 + x] = static_cast<std::uint8_t>(x / 32 + 1);
    // Indices 1 to 8 take bytes 3 to 26, so their values run from 21 to 182 without wrapping and
    // the eight shapes get different colours.
    for (int i = 0; i < 768; ++i) cursor_.sheet->palette[i] = static_cast<std::uint8_t>(i * 7);
    vux::ui::images::BuildPalette16(cursor_.sheet.get(), true);
    surface_ = rr::CreateSurface(r_, 32, 32);
    rr::SetActiveSurface(r_, surface_);
  }
  void TearDown() override {
    // The trap is global and would otherwise stay set for the tests that follow.
    vux::game::SetFatalErrorTrap(nullptr);
    vux::ui::InputDestruct(input_);
    vux::ui::DestructRenderer(r_);
  }
  std::uint16_t DrawnAt(int x, int y) const { return r_.surfaces[surface_].pixels[y * 32 + x]; }

  // Declared first, so it is built before the renderer, input and cursor and destroyed after them.
  vux::render_test::GameDir game_;
  vux::ui::Renderer r_;
  vux::ui::Input input_;
  SoftwareCursor cursor_;
  int surface_ = -1;
};

TEST_F(CursorTest, DrawsTheShapesColumnAtTheSurfaceOrigin) {
  for (int shape : {0, 3, 7}) {
    vux::ui::CursorSetShape(&cursor_, shape);
    vux::ui::CursorRender(&cursor_, r_);
    EXPECT_EQ(DrawnAt(0, 0), cursor_.sheet->palette16[shape + 1]) << shape;
    EXPECT_EQ(DrawnAt(31, 31), cursor_.sheet->palette16[shape + 1]) << shape;
  }
}

TEST_F(CursorTest, ShapesForwardToTheInputExceptSeven) {
  vux::ui::CursorSetShape(&cursor_, 2);
  // The input numbers shapes one higher than the cursor. Shape 7 has no counterpart there, so the
  // input keeps the 3 from the call before.
  EXPECT_EQ(input_.cursor_shape, 3);
  vux::ui::CursorSetShape(&cursor_, 7);
  EXPECT_EQ(cursor_.shape, 7);
  EXPECT_EQ(input_.cursor_shape, 3);
}

TEST_F(CursorTest, AShapeOrFrameOutOfRangeIsFatalAtTheDraw) {
  vux::game::SetFatalErrorTrap(Throwing);
  struct Case {
    int shape, frame;
    const char* message;
  } cases[] = {{8, 0, "Cursor: cursor shape 8 out of range"},
               {-1, 0, "Cursor: cursor shape -1 out of range"},
               {0, 8, "Cursor: animation frame 8 out of range"}};
  for (const Case& c : cases) {
    // The fields are written directly, which leaves the range check to the draw.
    cursor_.shape = c.shape;
    cursor_.frame = c.frame;
    try {
      vux::ui::CursorRender(&cursor_, r_);
      ADD_FAILURE() << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(CursorTest, NothingIsDrawnWithoutAPosition) {
  cursor_.x = cursor_.y = -300;
  // Comparing with the earlier pixel avoids relying on what a new surface contains.
  const std::uint16_t before = DrawnAt(0, 0);
  vux::ui::CursorRender(&cursor_, r_);
  EXPECT_EQ(DrawnAt(0, 0), before);
}

TEST_F(CursorTest, IsInRectIncludesBothEdges) {
  cursor_.x = 110;
  cursor_.y = 220;
  // 100 + 10 = 110 and 200 + 20 = 220, so the cursor is exactly on the far corner. A width of 9
  // ends at 109 and misses it.
  EXPECT_TRUE(vux::ui::CursorIsInRect(&cursor_, 100, 200, 10, 20));
  EXPECT_TRUE(vux::ui::CursorIsInRect(&cursor_, 110, 220, 0, 0));
  EXPECT_FALSE(vux::ui::CursorIsInRect(&cursor_, 100, 200, 9, 20));
  EXPECT_FALSE(vux::ui::CursorIsInRect(&cursor_, 111, 200, 10, 20));
  EXPECT_FALSE(vux::ui::CursorIsInRect(&cursor_, 2147483600, 0, 2147483000, 10));  // no overflow
}

TEST_F(CursorTest, UpdateAdvancesThePhaseAndFollowsTheInput) {
  input_.mouse_x = 12;
  input_.mouse_y = 34;
  vux::ui::CursorUpdate(&cursor_, 0.5f);
  // The phase moves 10 per second: half a second adds 5, and the next half reaches 10, which wraps
  // to 2.
  EXPECT_FLOAT_EQ(cursor_.phase, 5.0f);
  vux::ui::CursorUpdate(&cursor_, 0.5f);
  EXPECT_FLOAT_EQ(cursor_.phase, 2.0f);  // 10 wraps below 8
  EXPECT_EQ(cursor_.frame, 0);
  EXPECT_EQ(cursor_.x, 12);
  EXPECT_EQ(cursor_.y, 34);
  int pos[2] = {};
  vux::ui::CursorGetPos(&cursor_, pos);
  EXPECT_EQ(pos[0], 12);
  EXPECT_EQ(pos[1], 34);
  // A huge step (past 2^27, where subtracting 8 changes nothing) ends at
  // once with the phase inside [0, 8).
  for (const float step : {1e30f, 3e8f, 1.7e7f}) {
    // The phase carries over between steps. Even the smallest step adds 1.7e8, which is above 2^27
    // (about 1.34e8).
    vux::ui::CursorUpdate(&cursor_, step);
    EXPECT_GE(cursor_.phase, 0.0f) << step;
    EXPECT_LT(cursor_.phase, 8.0f) << step;
  }
}

}  // namespace
