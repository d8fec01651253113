/*
 * Drives the scroll bar, the slider and the number field with made-up mouse input and checks where
 * their parts land and which values they write. The last argument of MouseLeft is the button's
 * state: 1 for a press, 2 for held, 0 for up. The clock, the pointer's movement and the lists of
 * written settings and commands are globals of the fixture, so a test that runs several cases
 * clears or resets what it reads between them. A value bound to an object goes out as a command
 * that carries the provider's id.
 */
#include "gui/value_controls.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "controls_fixture.h"
#include "render/font_text.h"

namespace {

using vux::gui::testing::ControlsTest;
using vux::gui::testing::g_commands;
using vux::gui::testing::g_pointer_dy;
using vux::gui::testing::g_settings;
using vux::gui::testing::ValueObject;
using vux::ui::GuiScrollBar;

// The 14-pixel arrows matter to the numbers below: a bar 100 high keeps 100 - 14 - 14 = 72 pixels
// of track, starting at 14.
class ScrollBarTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LoadOpaqueBank({{"UI3_scrollbar_up", 14, 14, 1}, {"UI3_scrollbar_down", 14, 14, 1}});
  }
};

TEST_F(ScrollBarTest, ThumbHeightFollowsRowsAndPageWithASixPixelMinimum) {
  struct Case {
    unsigned rows, page;
    int height, extra;
  };
  // The thumb is 72 * page / rows, cut to a whole number. 20 and 4 give 14. 200 and 4 give 1,
  // raised to the minimum of 6 with the 5 added pixels kept in thumb_extra. A page of 0 counts as
  // 1 and gives 3, raised by 3. With 3 rows and a page of 4 the result is 96, longer than the
  // track and not cut back.
  const Case cases[] = {{20, 4, 14, 0}, {200, 4, 6, 5}, {20, 0, 6, 3}, {3, 4, 96, 0}};
  for (const Case& c : cases) {
    GuiScrollBar bar(0, 0, 14, 100, 0, c.rows, c.page, 3);
    EXPECT_FLOAT_EQ(bar.track_length, 72.0f);
    EXPECT_EQ(bar.thumb_height, c.height) << c.rows << "/" << c.page;
    EXPECT_EQ(bar.thumb_extra, c.extra) << c.rows << "/" << c.page;
    EXPECT_GE(bar.page_rows, 1u);
    EXPECT_EQ(bar.thumb->Top(), 14);
    EXPECT_EQ(bar.thumb->Bottom() - bar.thumb->Top(), bar.thumb_height);
  }
}

TEST_F(ScrollBarTest, TopRowStaysWithinTheLastFullPage) {
  // Asks for row 50, but the last full page of 20 rows starts at 20 - 4 = 16.
  GuiScrollBar bar(0, 0, 14, 100, 50, 20, 4, 3);
  EXPECT_EQ(bar.top_row, 16u);
  vux::gui::scrollbar_facade::SetTopRow(&bar, 7);
  EXPECT_EQ(bar.top_row, 7u);
  // 72 / 20 is 3.6 pixels a row, so row 7 puts the thumb 25 pixels below the track's top, at 39.
  EXPECT_EQ(bar.thumb->Top(), 14 + static_cast<int>(72.0f / 20 * 7));
  vux::gui::scrollbar_facade::SetItemCount(&bar, 3);  // the rows now fit
  EXPECT_EQ(bar.top_row, 0u);
  vux::gui::scrollbar_facade::SetTopRow(&bar, 2);
  EXPECT_EQ(bar.top_row, 0u);
  // No rows at all must not upset the division by the row count; the thumb rests at the top of the
  // track.
  vux::gui::scrollbar_facade::SetItemCount(&bar, 0);
  EXPECT_EQ(bar.thumb->Top(), 14);
}

TEST_F(ScrollBarTest, WheelMovesOneRowWithinTheEndsAndAlwaysConsumes) {
  GuiScrollBar bar(0, 0, 14, 100, 0, 20, 4, 3);
  // The pointer is far outside the bar and the event is consumed all the same. Only the sign of
  // the wheel's delta counts: -1000 moves one row, just as a small delta would.
  EXPECT_TRUE(bar.MouseWheel(500, 500, 120));
  EXPECT_EQ(bar.top_row, 0u);
  EXPECT_TRUE(bar.MouseWheel(500, 500, -1000));
  EXPECT_EQ(bar.top_row, 1u);
  vux::gui::scrollbar_facade::SetTopRow(&bar, 16);
  EXPECT_TRUE(bar.MouseWheel(0, 0, -1));
  EXPECT_EQ(bar.top_row, 16u);
}

TEST_F(ScrollBarTest, DraggingTheThumbToTheBottomGivesTheLastPage) {
  struct Case {
    unsigned rows, page, want;
  };
  // Rows that fit, and a thumb as long as the track, stay at the top.
  const Case cases[] = {{20, 4, 16}, {200, 5, 195}, {3, 4, 0}, {4, 4, 0}};
  for (const Case& c : cases) {
    GuiScrollBar bar(0, 0, 14, 100, 0, c.rows, c.page, 3);
    // Two pixels into the thumb, so that the press starts a drag and does not page the track.
    const int y = bar.thumb->Top() + 2;
    EXPECT_TRUE(bar.MouseLeft(5, y, 1));
    // While dragging, the distance comes from this movement and not from the y passed in, which
    // stays the same throughout.
    g_pointer_dy = 1000;
    EXPECT_TRUE(bar.MouseLeft(5, y, 2));
    EXPECT_TRUE(bar.dragging);
    EXPECT_EQ(bar.top_row, c.want) << c.rows;
    // The 96-pixel thumb of the 3-row case is longer than the track and cannot end above the down
    // arrow.
    if (bar.thumb_height <= 72) {
      EXPECT_LE(bar.thumb->Bottom(), bar.down_arrow->Top());
    }
    g_pointer_dy = -1000;
    bar.MouseLeft(5, y, 2);
    EXPECT_EQ(bar.top_row, 0u);
    EXPECT_EQ(bar.thumb->Top(), bar.up_arrow->Bottom());
    bar.MouseLeft(5, y, 0);
    EXPECT_FALSE(bar.dragging);
    // Cleared so that the next case's press does not start with movement left over.
    g_pointer_dy = 0;
  }
}

TEST_F(ScrollBarTest, HoldingOnTheTrackPagesEveryFrameUntilTheLastPage) {
  GuiScrollBar bar(0, 0, 14, 100, 0, 20, 4, 3);
  EXPECT_TRUE(bar.MouseLeft(5, 80, 1));
  // A page step is one row less than the page, so a page of 4 moves 3 rows and keeps one in view.
  // At row 15 the thumb spans 68 to 82 and covers the pointer at 80, which ends the paging.
  EXPECT_EQ(bar.top_row, 3u);
  std::vector<unsigned> rows;
  for (int i = 0; i < 6; ++i) {
    bar.MouseLeft(5, 80, 2);
    rows.push_back(bar.top_row);
  }
  // Paging stops once the thumb reaches the pointer; holding it there drags.
  EXPECT_EQ(std::vector<unsigned>(rows.begin(), rows.begin() + 4), (std::vector<unsigned>{6, 9, 12, 15}));
  for (unsigned row : rows) EXPECT_LE(row, 16u);
  // A page as large as the layout may give still pages in one step.
  GuiScrollBar huge(0, 0, 14, 100, 0, 0xFFFFFFF0u, 0x7FFFFFFFu, 3);
  // The press is just above the down arrow, below a thumb of about half the track. One page step
  // would reach 0x7FFFFFFE, past the last full page at 0x7FFFFFF1, and is held to that without
  // wrapping round.
  EXPECT_TRUE(huge.MouseLeft(5, 98 - 14, 1));
  EXPECT_EQ(huge.top_row, 0xFFFFFFF0u - 0x7FFFFFFFu);
}

TEST_F(ScrollBarTest, HeldArrowScrollsAfterTheDelayThenRepeats) {
  GuiScrollBar bar(0, 0, 14, 100, 0, 20, 4, 3);
  float now = 0.0f;
  vux::gui::testing::g_now = now;
  bar.MouseLeft(5, 93, 0);  // hover the down arrow
  EXPECT_TRUE(bar.MouseLeft(5, 93, 1));
  int frames = 0;
  for (; frames < 20 && bar.top_row == 0; ++frames) {
    // The clock and the seconds given to Update move together, 0.01 a frame, as they would in a
    // running game.
    now += 0.01f;
    vux::gui::testing::g_now = now;
    bar.Update(0.01f);
    bar.MouseLeft(5, 93, 2);
  }
  EXPECT_EQ(bar.top_row, 1u);
  // The first scroll comes about 0.05 s after the press; the tolerance is one frame and a little
  // for rounding.
  EXPECT_NEAR(now, 0.05f, 0.011f);
}

// The knob is 7 wide, so a slider from 100 to 207 has 207 - 100 - 7 = 100 pixels of travel, and
// each pixel is one percent.
class SliderTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LoadOpaqueBank({{"UI3_slider_button", 7, 13, 1}});
  }
};

TEST_F(SliderTest, DraggingSetsWholePercentAndPastTheEndExactlyOne) {
  vux::ui::GuiSlider slider(100, 50, 207, 63, "MUSIC_VOLUME", 0.0f, 1.0f, 0);
  EXPECT_EQ(slider.travel, 100);
  slider.Update(0.01f);
  EXPECT_EQ(slider.knob->Left(), 150);  // the hook's 0.5
  EXPECT_FALSE(slider.MouseLeft(120, 55, 2));  // held without a press here
  // 20 pixels along the travel writes 0.2. The next call, at 207, would be 1.07 and is held to
  // exactly 1.
  EXPECT_TRUE(slider.MouseLeft(120, 55, 1));
  EXPECT_TRUE(slider.MouseLeft(207, 55, 2));
  EXPECT_FALSE(slider.MouseLeft(300, 55, 2));  // outside: the drag ends
  // Back inside with the button still held, but the drag has ended and only a new press would
  // start another; hence two writes in all.
  EXPECT_FALSE(slider.MouseLeft(150, 55, 2));
  ASSERT_EQ(g_settings.size(), 2u);
  EXPECT_FLOAT_EQ(g_settings[0].second, 0.2f);
  EXPECT_EQ(g_settings[1], (std::pair<std::string, float>{"music", 1.0f}));
}

TEST_F(SliderTest, WriterCutsToWholePercentBeforeTheVariableDecides) {
  ValueObject provider;
  provider.id = 12;
  manager.provider = &provider;
  // A null setting with a want of 0 or more means that a command is expected; a negative want
  // means that no command may be sent.
  struct Case {
    const char* variable;
    float value;
    const char* setting;
    float want;
  };
  const Case cases[] = {{"MUSIC_VOLUME", 0.999f, "music", 0.99f},  {"EFFECTS_VOLUME", 0.456f, "effects", 0.45f},
                        {"WEATHER_RED", 1.0f, "weather0", 1.0f},   {"WEATHER_BLUE", 0.0f, "weather2", 0.0f},
                        {"BEER_STRENGTH", 0.456f, nullptr, 0.45f}, {"NO_SUCH", 0.5f, nullptr, -1.0f}};
  for (const Case& c : cases) {
    g_settings.clear();
    g_commands.clear();
    vux::ui::GuiSlider slider(0, 0, 107, 13, c.variable, 0.0f, 1.0f, 0);
    // The value is cut and not rounded: 0.999 is written as 0.99 and 0.456 as 0.45.
    vux::gui::ApplySliderValue(&slider, c.value);
    if (c.setting != nullptr) {
      ASSERT_EQ(g_settings.size(), 1u) << c.variable;
      EXPECT_EQ(g_settings[0].first, c.setting);
      EXPECT_FLOAT_EQ(g_settings[0].second, c.want);
    } else if (c.want >= 0) {
      ASSERT_EQ(g_commands.size(), 1u) << c.variable;
      EXPECT_EQ(std::get<vux::command::SetBeerStrength>(g_commands[0]), (vux::command::SetBeerStrength{12, 0.45f}));
    } else {
      EXPECT_TRUE(g_commands.empty()) << c.variable;
    }
  }
}

// Filled side by side by the observer, so that entry i of one list belongs to entry i of the
// other.
std::vector<std::u16string> g_drawn;
std::vector<unsigned> g_colours;
void RecordText(const vux::ui::FontText* t, std::int32_t, std::int32_t, const char16_t* text) {
  g_drawn.push_back(text);
  g_colours.push_back(t->colour);
}
const vux::ui::TextObserver kRecordTexts{RecordText, nullptr};

class NumberAdjustTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LoadOpaqueBank({{"UI3_field_n_left", 23, 13, 1}, {"UI3_field_n_right", 15, 13, 1}, {"UI3_inc_flat", 8, 13, 1},
                    {"UI3_dec_flat", 8, 13, 1}});
    font = vux::gui::testing::FixedFont(6);
    vux::ui::font_text::Construct(manager.texts[3], font.get(), nullptr, renderer);
    manager.has_text[3] = true;
    vux::ui::SetTextObserver(&kRecordTexts);
    g_drawn.clear();
    g_colours.clear();
    UseSurface(200, 100);
    provider.id = 5;
    manager.provider = &provider;
  }
  void TearDown() override {
    // The observer is global and would otherwise go on recording the draws of later tests.
    vux::ui::SetTextObserver(nullptr);
    ControlsTest::TearDown();
  }
  std::unique_ptr<vux::ui::BitmapFont> font;
  ValueObject provider;
};

TEST_F(NumberAdjustTest, HundredthsModeDrawsBothFieldsAndStepsTheChosenPart) {
  provider.value = u"12.5";
  vux::ui::GuiNumberAdjust adjust(10, 10, 33, 23, 1, 3, "BEER_STRENGTH", 0, 1);
  adjust.SetVisible(1);
  EXPECT_EQ(adjust.increment->Left(), 77);
  EXPECT_EQ(adjust.decrement->tooltip.value_or(""), "NUMWIDGET_TIPTEXT_DEC");
  adjust.Update(0.01f);
  adjust.DrawOverlay();
  EXPECT_EQ(g_drawn, (std::vector<std::u16string>{u"12", u".", u"50"}));
  // The chosen part, the whole number at first, is drawn in white; the point and the hundredths
  // use colour 0. The value 12.5 is shown with both decimals, as 50.
  EXPECT_EQ(g_colours, (std::vector<unsigned>{0xFFFFFFFFu, 0u, 0u}));
  adjust.MouseLeft(45, 15, 1);  // the right field
  EXPECT_EQ(adjust.selected_part, 1);
  adjust.MouseLeft(80, 15, 0);  // hover the increment arrow, then press it
  EXPECT_TRUE(adjust.MouseLeft(80, 15, 1));
  vux::gui::testing::g_now = 0.05f;
  adjust.Update(0.05f);
  ASSERT_EQ(g_commands.size(), 1u);
  // With the right field chosen, a step is a tenth: 12.5 becomes 12.6. Between the press and the
  // end of Update exactly one command goes out.
  EXPECT_FLOAT_EQ(std::get<vux::command::SetBeerStrength>(g_commands[0]).value, 12.6f);
  EXPECT_EQ(adjust.increment->clicked, 0);
}

// Part 0 steps by 1 and part 1 by 0.1. An empty want means that no command may be sent.
struct StepCase {
  const char* name;
  int mode, part;
  bool wrap;
  const char16_t* value;
  int direction;
  std::optional<float> want;
};

TEST_F(NumberAdjustTest, StepLimitsWrapsAndTruncatesByMode) {
  // Stepping 0.30 down by 1 passes zero: with wrapping it becomes 999.30 and keeps its fraction,
  // without it 0.30 is kept. A value that a limit holds in place is still written, so those cases
  // expect a command too.
  const StepCase cases[] = {
      {"wages truncated", 1, 0, false, u"122.7", 1, 123.0f},
      {"decrement wraps", 1, 0, true, u"0.30", -1, 999.30f},
      {"decrement no wrap", 1, 0, false, u"0.30", -1, 0.30f},
      {"top stays", 1, 1, false, u"999.95", 1, 999.95f},
      {"whole top stays", 0, 0, false, u"999", 1, 999.0f},
      {"whole wraps", 0, 0, true, u"0", -1, 999.0f},
      {"whole no wrap", 0, 0, false, u"0", -1, 0.0f},
      {"tenth down", 1, 1, false, u"5.5", -1, 5.4f},
      {"other mode writes nothing", 2, 0, false, u"5", 1, std::nullopt},
  };
  for (const StepCase& c : cases) {
    g_commands.clear();
    provider.value = c.value;
    // The case's name selects the variable, so renaming the wages case here or in the table alone
    // would test the wrong one.
    const char* variable = std::string_view(c.name) == "wages truncated" ? "STAFF_WAGES" : "BEER_STRENGTH";
    vux::ui::GuiNumberAdjust adjust(10, 10, 33, 23, c.mode, 3, variable, c.wrap ? 1 : 0, 0);
    adjust.selected_part = c.part;
    adjust.Update(0.01f);
    // Set by hand to show that the step clears it, even in the mode that writes nothing.
    adjust.increment->clicked = 1;
    vux::gui::StepNumberAdjust(&adjust, adjust.increment.get(), c.direction);
    EXPECT_EQ(adjust.increment->clicked, 0) << c.name;
    if (!c.want) {
      EXPECT_TRUE(g_commands.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(g_commands.size(), 1u) << c.name;
    if (std::string_view(variable) == "STAFF_WAGES") {
      // 122.7 + 1 is 123.7, and the command carries whole wages, so 123 is sent. The number is
      // spelled out here; the case's want only says that a command is due.
      EXPECT_EQ(std::get<vux::command::SetStaffWage>(g_commands[0]), (vux::command::SetStaffWage{5, 123})) << c.name;
    } else {
      EXPECT_NEAR(std::get<vux::command::SetBeerStrength>(g_commands[0]).value, *c.want, 1e-4f) << c.name;
    }
  }
}

}  // namespace
