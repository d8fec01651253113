/*
 * Drives buttons, check boxes and radio groups frame by frame with a clock the test sets. A frame
 * runs Update first and routes the mouse afterwards, so Update acts on the previous frame's mouse;
 * most timing checks depend on that order. Fired actions, commands, written variables, sounds and
 * drawn texts end up in global recorders. Hit tests on sprites look at pixels, so sprites are made
 * opaque first. The last test covers items whose picture is absent from the bank.
 */
#include "gui/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/log.h"
#include "controls_fixture.h"
#include "gui/leaves.h"
#include "render/font_text.h"
#include "render/sprite_instance.h"

namespace {

using vux::gui::testing::ControlsTest;
using vux::gui::testing::g_actions;
using vux::gui::testing::g_commands;
using vux::gui::testing::g_fired;
using vux::gui::testing::g_game_variables;
using vux::gui::testing::g_game_writes;
using vux::gui::testing::g_now;
using vux::gui::testing::g_played;
using vux::gui::testing::ValueObject;
using vux::ui::GuiButton;

std::vector<std::u16string> g_drawn;
void RecordText(const vux::ui::FontText*, std::int32_t, std::int32_t, const char16_t* text) { g_drawn.push_back(text); }
// Static because the observer is registered by address and has to outlive the button tests.
const vux::ui::TextObserver kRecordTexts{RecordText, nullptr};

class ButtonTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Two rows differ only in case, which separates the lookup without case at construction from
    // the exact comparison in the action facade.
    g_actions = {{"Pause", 7}, {"PAUSE", 8}, {"Speed", 9}, {"NONE", 0}};
    g_drawn.clear();
    font = vux::gui::testing::FixedFont(6);
    // The text object is built on the raw font pointer, so the fixture keeps the font alive in a
    // member.
    vux::ui::font_text::Construct(manager.texts[0], font.get(), nullptr, renderer);
    manager.has_text[0] = true;
    vux::ui::SetTextObserver(&kRecordTexts);
    UseSurface(200, 100);
  }
  void TearDown() override {
    vux::ui::SetTextObserver(nullptr);
    ControlsTest::TearDown();
  }
  // A frame: the update sees last frame's mouse, then the mouse is routed.
  static bool Frame(GuiButton& button, float now, int state, int x = 20, int y = 20) {
    // The clock must move before Update, which compares it with the due times.
    g_now = now;
    button.Update(0.01f);
    return button.MouseLeft(x, y, state);
  }
  std::unique_ptr<vux::ui::BitmapFont> font;
};

TEST_F(ButtonTest, PressNeedsAHoverFrameAndFiresOnceAfterTheDelay) {
  // The four names are picture, text, left action and right action. "speed" finds the row "Speed"
  // without regard to case, hence entry 9 below.
  GuiButton button(10, 10, 50, 30, "none", "none", "speed", "none");
  button.id = 42;
  button.SetVisible(1);
  EXPECT_FALSE(button.MouseLeft(20, 20, 1));  // no hover frame before it
  EXPECT_EQ(button.state, vux::ui::kButtonNormal);
  EXPECT_FALSE(Frame(button, 0.0f, 0));
  EXPECT_EQ(button.state, vux::ui::kButtonHover);
  EXPECT_TRUE(button.MouseLeft(20, 20, 1));
  EXPECT_EQ(button.state, vux::ui::kButtonClickPending);
  // The press came at 0.0 and the delay is 0.05, so 0.04 is still too early and 0.05 fires, even
  // with the button held.
  Frame(button, 0.04f, 2);
  EXPECT_TRUE(g_fired.empty());
  Frame(button, 0.05f, 2);
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(g_fired[0].entry, 9);
  // The action receives the widget's id along with its entry.
  EXPECT_EQ(g_fired[0].widget, 42);
  EXPECT_EQ(g_played, std::vector<std::string>{"ButtonClick"});
  EXPECT_EQ(button.state, vux::ui::kButtonPressed);
  EXPECT_EQ(button.DrawnDirection(), 0);  // no sprite: one direction
  for (float t = 0.06f; t < 2.0f; t += 0.1f) Frame(button, t, 2);  // holding without auto-repeat
  EXPECT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(button.state, vux::ui::kButtonPressed);
  // Update in this call still sees the held button; the release takes effect in the next frame, at
  // 2.06.
  Frame(button, 2.0f, 0);  // released
  Frame(button, 2.06f, 0);
  EXPECT_EQ(button.state, vux::ui::kButtonHover);
  Frame(button, 2.1f, 0, 100, 100);
  EXPECT_EQ(button.state, vux::ui::kButtonNormal);
}

TEST_F(ButtonTest, AutoRepeatFiresOnPressThenAfterThreeQuartersThenEveryTwentieth) {
  GuiButton button(10, 10, 50, 30, "none", "none", "speed", "none");
  button.auto_repeat = true;
  button.SetVisible(1);
  Frame(button, 0.0f, 0);
  button.MouseLeft(20, 20, 1);
  // Each firing comes on the first frame at or past its due time.
  constexpr float kStep = 0.005f;
  std::vector<float> times;
  // 200 steps of 0.005 cover one second, enough for the first firing, the long pause to about 0.8
  // and several short repeats after it.
  for (int i = 1; i <= 200; ++i) {
    const std::size_t before = g_fired.size();
    Frame(button, static_cast<float>(i) * kStep, 2);
    if (g_fired.size() != before) times.push_back(static_cast<float>(i) * kStep);
  }
  ASSERT_GE(times.size(), 4u);
  // A firing can come up to one frame late, so the tolerance is one step, with one percent on top
  // for float rounding.
  EXPECT_NEAR(times[0], 0.05f, kStep * 1.01f);
  EXPECT_NEAR(times[1] - times[0], 0.75f, kStep * 1.01f);
  for (std::size_t i = 2; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.05f, kStep * 1.01f) << i;
  // At 1.01 the next repeat is not yet due and at 1.2 it is long past, so an unchanged count shows
  // that moving off cancelled it.
  Frame(button, 1.01f, 2, 100, 100);  // moving off stops the repeat
  Frame(button, 1.2f, 2, 100, 100);
  EXPECT_EQ(g_fired.size(), times.size());
}

TEST_F(ButtonTest, RightClickFiresTheRightActionAndDisablingActionKeepsItDisabled) {
  GuiButton button(10, 10, 50, 30, "none", "none", "speed", "pause");
  button.SetVisible(1);
  Frame(button, 0.0f, 0);
  EXPECT_TRUE(button.MouseRight(20, 20, 1));
  // The right button has the same delay of 0.05 as the left one.
  Frame(button, 0.05f, 0);
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(g_fired[0].entry, 8);  // same name without case: the last row wins
  GuiButton unbound(10, 10, 50, 30, "none", "none", "no such action", "none");
  // An unknown name is stored as -1, which matches no row of the table.
  EXPECT_EQ(unbound.left_action, -1);
}

TEST_F(ButtonTest, BlinkingAlternatesExceptWhenDisabled) {
  LoadOpaqueBank({{"btn", 40, 20, 4}});
  // Right and bottom are given as 0, so the size comes from the sprite: 10 + 40 = 50 and 10 + 20 =
  // 30.
  GuiButton button(10, 10, 0, 0, "btn", "none", "speed", "none");
  EXPECT_EQ(button.Right(), 50);
  EXPECT_EQ(button.Bottom(), 30);
  button.SetVisible(1);
  button.blinking = true;
  EXPECT_EQ(button.DrawnDirection(), 2);
  // The phase changes after one full second: the first half leaves direction 2, the second reaches
  // 1.0 and gives direction 0.
  button.Update(0.5f);
  EXPECT_EQ(button.DrawnDirection(), 2);
  button.Update(0.5f);
  EXPECT_EQ(button.DrawnDirection(), 0);
  button.dirty = 1;
  button.Draw();
  EXPECT_EQ(button.sprite->dir, 0);
  button.state = vux::ui::kButtonDisabled;
  // Two seconds would be time for two changes, but a disabled button does not blink and its phase
  // reads false.
  button.Update(1.0f);
  button.Update(1.0f);
  EXPECT_FALSE(button.blink_phase);
  button.blinking = false;
  // Disabled has its own direction, 3, so the sprite needs four.
  button.Draw();
  EXPECT_EQ(button.sprite->dir, 3);
}

TEST_F(ButtonTest, StateVariablesDisableAndPickWhatIsDrawn) {
  // A state variable reading 0 disables the button on its next update, and 1 brings it back to
  // normal. Until then the text is not drawn.
  g_game_variables["PAUSE_STATE"] = u"0";
  GuiButton hidden_text(10, 10, 50, 30, "none", "BUTSTATENTVAR_PAUSE", "pause", "none");
  hidden_text.SetVisible(1);
  hidden_text.Update(0.01f);
  EXPECT_EQ(hidden_text.state, vux::ui::kButtonDisabled);
  // A disabled button does not even note the hover, so it cannot be pressed right after it is
  // enabled again.
  EXPECT_FALSE(hidden_text.MouseLeft(20, 20, 0));
  EXPECT_EQ(hidden_text.hovered, 0);
  hidden_text.Draw();
  EXPECT_TRUE(g_drawn.empty());
  g_game_variables["PAUSE_STATE"] = u"1";
  hidden_text.Update(0.01f);
  EXPECT_EQ(hidden_text.state, vux::ui::kButtonNormal);

  GuiButton named(10, 10, 50, 30, "none", "BUTSTATEVAR_TITLE", "pause", "none");
  named.SetVisible(1);
  named.Draw();
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0], u"Resort");
  EXPECT_EQ(manager.texts[0].colour, 0u);  // no sprite: colour 0

  // The prefix BUTVAR_ draws the current text of the game variable named after it.
  g_game_variables["MONEY"] = u"1234";
  GuiButton variable(10, 10, 50, 30, "none", "BUTVAR_MONEY", "pause", "none");
  variable.SetVisible(1);
  variable.Draw();
  // The recorder is not cleared in between, so the new text is the second entry.
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[1], u"1234");
}

TEST_F(ButtonTest, ActionFacadeNeedsTheExactNameOfTheLeftEntry) {
  GuiButton button(10, 10, 50, 30, "none", "none", "pause", "none");
  // Construction ignored case and took the last matching row, 8. The facade then looks its name up
  // exactly and acts only if that row is the button's own.
  ASSERT_EQ(button.left_action, 8);
  vux::gui::button_action_facade::DisableIfAction(&button, "Pause");  // entry 7: another action
  EXPECT_EQ(button.state, vux::ui::kButtonNormal);
  vux::gui::button_action_facade::DisableIfAction(&button, "pause");  // no row of that exact name
  EXPECT_EQ(button.state, vux::ui::kButtonNormal);
  vux::gui::button_action_facade::DisableIfAction(&button, "PAUSE");
  EXPECT_EQ(button.state, vux::ui::kButtonDisabled);
  vux::gui::button_action_facade::ResetStateByAction(&button, "PAUSE");
  EXPECT_EQ(button.state, vux::ui::kButtonNormal);
  vux::gui::button_action_facade::SetFlashingByAction(&button, "PAUSE", 0x100);  // low byte 0
  EXPECT_FALSE(button.flashing);
  vux::gui::button_action_facade::SetFlashingByAction(&button, "PAUSE", 1);
  // Flashing puts the button into the pressed state, and the hover frame at 5.0 cannot move it
  // out.
  EXPECT_EQ(button.state, vux::ui::kButtonPressed);
  button.SetVisible(1);
  Frame(button, 5.0f, 0);
  EXPECT_EQ(button.state, vux::ui::kButtonPressed);  // flashing holds it
  vux::gui::button_action_facade::SetGraphicByAction(&button, "PAUSE", "other");
  EXPECT_FALSE(button.sprite_name.has_value());  // built with "none"
  vux::gui::button_action_facade::SetVisibleIfAction(&button, "PAUSE", 0);
  EXPECT_FALSE(button.IsVisible());
}

TEST_F(ButtonTest, GraphicChangeSwapsTheInstanceOfAVisibleButton) {
  LoadOpaqueBank({{"btn", 40, 20, 4}, {"alt", 30, 10, 4}});
  GuiButton button(10, 10, 0, 0, "btn", "none", "pause", "none");
  button.SetVisible(1);
  // The button is visible and holds a live instance, so the old one must be released and a new one
  // taken at once, not at the next draw.
  vux::gui::button_action_facade::SetGraphicByAction(&button, "PAUSE", "alt");
  ASSERT_NE(button.sprite, nullptr);
  EXPECT_EQ(button.sprite->name, "alt");
  button.SetVisible(0);
  EXPECT_EQ(button.sprite, nullptr);
  // Zero use counts for both pictures show that swapping and hiding gave back what they took; a
  // leak would leave a count above 0.
  for (const vux::ui::Sprite& sprite : bank->sprites) EXPECT_EQ(sprite.use_count, 0) << sprite.name;
}

TEST_F(ButtonTest, SpriteButtonsHitOnlyStrictlyInsideTheFrame) {
  LoadOpaqueBank({{"btn", 40, 20, 4}});
  GuiButton button(10, 10, 0, 0, "btn", "none", "pause", "none");
  button.SetVisible(1);
  struct Case {
    int x, y;
    bool hit;
  };
  // The sprite covers 10 to 50 by 10 to 30. Points on its border, such as x 10, x 50 or y 30,
  // miss, while 11 and 49 hit.
  const Case cases[] = {{10, 15, false}, {11, 11, true}, {49, 29, true}, {50, 20, false}, {20, 30, false}};
  for (const Case& c : cases) EXPECT_EQ(button.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

class BoxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LoadOpaqueBank({{"box", 16, 16, 2}, {"radio", 16, 16, 1}});
    // The provider is prepared but not yet given to the manager; the test that needs it does so.
    provider.id = 31;
  }
  ValueObject provider;
};

TEST_F(BoxTest, CheckBoxReadingFiveIsCheckedAndAClickWritesZero) {
  manager.provider = &provider;
  // Any value but 0 counts as checked and is reduced to 1, so a click writes 0 and not some
  // complement of 5.
  provider.value = u"5";
  vux::ui::GuiCheckBox box(10, 10, 26, 26, "box", "CLEANER_BINS");
  box.Update(0.01f);
  EXPECT_EQ(box.checked, 1u);
  box.Draw();
  EXPECT_EQ(box.sprite->dir, 1);
  EXPECT_FALSE(box.MouseLeft(10, 10, 1));  // on the frame's edge
  EXPECT_TRUE(box.MouseLeft(15, 15, 1));
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(std::get<vux::command::SetCleanerBins>(g_commands[0]), (vux::command::SetCleanerBins{31, 0}));
  provider.value = u"0";
  // The box reads its variable again in Update; without this call it would still be checked and
  // write 0 once more.
  box.Update(0.01f);
  EXPECT_TRUE(box.MouseLeft(15, 15, 1));
  ASSERT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(std::get<vux::command::SetCleanerBins>(g_commands[1]).value, 1);

  // With a provider, the write becomes a command carrying its id, 31; without one it goes to the
  // game variable. SHOW_GRID is unset and reads 0, so the click writes 1.
  manager.provider = nullptr;  // a game variable
  vux::ui::GuiCheckBox game(10, 10, 26, 26, "box", "SHOW_GRID");
  game.MouseLeft(15, 15, 1);
  ASSERT_EQ(g_game_writes.size(), 1u);
  EXPECT_EQ(g_game_writes[0], (std::pair<std::string, int>{"SHOW_GRID", 1}));
}

TEST_F(BoxTest, RadioGroupFollowsItsVariableAndStatusAndWritesTheClickedValue) {
  vux::ui::GuiRadioGroup group(0, 0, 100, 20, "SPEED", "none");
  vux::ui::GuiRadioButton slow(0, 0, 16, 16, "radio", "none", 0, 0);
  vux::ui::GuiRadioButton normal(20, 0, 36, 16, "radio", "none", 0, 1);
  vux::ui::GuiRadioButton fast(40, 0, 56, 16, "radio", "none", 0, 2);
  vux::ui::GuiImage not_a_radio(0, 0, 0, 0, "radio");
  // The element type is spelled out because pointers to different widget classes have no common
  // type to deduce.
  for (vux::ui::GuiWidget* w : std::initializer_list<vux::ui::GuiWidget*>{&slow, &normal, &fast, &not_a_radio})
    group.AddChild(w);
  // The group takes radio buttons only, so the image is left out.
  ASSERT_EQ(group.children.size(), 3u);
  // SPEED picks the button whose value is 1. A status of 0 disables the button with the number in
  // its name, here the slow one.
  g_game_variables = {{"SPEED", u"1"}, {"SPEED_STATUS_0", u"0"}, {"SPEED_STATUS_1", u"1"}, {"SPEED_STATUS_2", u"1"}};
  group.Update(0.01f);
  // The frames are 0 for normal, 1 for hover, 2 for selected, 3 for disabled and 4 for selected
  // and disabled at once.
  EXPECT_EQ(slow.Frame(), 3);
  EXPECT_EQ(normal.Frame(), 2);
  EXPECT_EQ(fast.Frame(), 0);
  g_game_variables["SPEED_STATUS_1"] = u"0";
  group.Update(0.01f);
  EXPECT_EQ(normal.Frame(), 4);
  EXPECT_FALSE(group.MouseLeft(25, 5, 1));  // selected and disabled ignore clicks
  EXPECT_FALSE(group.MouseLeft(5, 5, 1));
  // This press is refused but leaves the hover behind, which the next update turns into frame 1.
  // Only then does a press count.
  EXPECT_FALSE(group.MouseLeft(45, 5, 1));  // no hover frame yet
  group.Update(0.01f);
  EXPECT_EQ(fast.Frame(), 1);
  EXPECT_TRUE(group.MouseLeft(45, 5, 1));
  EXPECT_EQ(g_played, std::vector<std::string>{"ButtonClick"});
  group.Update(0.01f);
  ASSERT_EQ(g_game_writes.size(), 1u);
  // The group writes the clicked button's own value, 2, to the variable it follows.
  EXPECT_EQ(g_game_writes[0], (std::pair<std::string, int>{"SPEED", 2}));
  fast.Draw();
  EXPECT_EQ(fast.sprite->anim_type, 3);
}

// An item whose picture the pack lacks keeps the rectangle its layout
// declares, answers on all of it and shows its outline (filled when checked
// or selected) instead of vanishing behind an 8 x 8 stand-in; the name is
// logged once, and a picture the pack has, named later, takes over.
std::vector<std::string> g_log;
void TapLog(const char* message) { g_log.emplace_back(message); }

TEST_F(ButtonTest, AnItemWhosePictureThePackLacksKeepsItsDeclaredRectangle) {
  LoadOpaqueBank({{"btn", 8, 8, 4}});
  g_log.clear();
  // The tap is on only while the items are built, since that is when an absent picture is looked
  // up and logged.
  vux::log::SetTap(TapLog);
  const int surface = UseSurface(200, 100);
  GuiButton button(10, 10, 60, 40, "lost_button", "none", "pause", "none");
  GuiButton again(70, 10, 90, 30, "lost_button", "none", "pause", "none");
  vux::ui::GuiCheckBox box(10, 50, 30, 70, "lost_box", "SHOW_GRID");
  vux::ui::GuiRadioButton radio(40, 50, 60, 70, "lost_radio", "none", 0, 1);
  vux::ui::GuiImage image(100, 10, 150, 40, "lost_image");
  vux::ui::GuiImage undeclared(100, 50, 0, 0, "lost_image");  // no rectangle: the stand-in's size
  vux::log::SetTap(nullptr);
  for (const char* name : {"lost_button", "lost_box", "lost_radio", "lost_image"}) {
    const std::string line =
        std::string("gui: picture \"") + name + "\" is not in the pack, its item shows its declared rectangle";
    // "lost_button" and "lost_image" are each used by two items, so a count of 1 shows that
    // logging goes by name and not by item.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), line), 1) << name;
  }
  EXPECT_FALSE(undeclared.picture_missing);
  ASSERT_NE(undeclared.sprite, nullptr);
  EXPECT_EQ(undeclared.sprite->name, "dummy");

  // The states are set directly, so no Update runs that could replace them with the unset
  // variables' values.
  box.checked = 1;
  radio.flags = vux::ui::kRadioSelected;
  struct Case {
    vux::ui::GuiWidget* widget;
    bool filled;
  };
  for (const Case& c : {Case{&button, false}, Case{&box, true}, Case{&radio, true}, Case{&image, false}}) {
    vux::ui::GuiWidget& w = *c.widget;
    const int l = w.rect[0], t = w.rect[1], r = w.rect[2], b = w.rect[3];
    w.SetVisible(1);
    w.dirty = 1;
    w.Draw();
    EXPECT_NE(Pixel(surface, l, t), 0) << l << "," << t;
    // Right and bottom are exclusive, so the outline's last pixel is one less on both axes.
    EXPECT_NE(Pixel(surface, r - 1, b - 1), 0) << l << "," << t;
    // The centre tells an outline from a filled box; only checked or selected items are painted
    // there.
    EXPECT_EQ(Pixel(surface, (l + r) / 2, (t + b) / 2) != 0, c.filled) << l << "," << t;
    if (&w == &image) continue;  // an image answers on its rectangle anyway
    // Without a picture there are no pixels to test, so the corner pixel counts as a hit, unlike
    // the border of a sprite button.
    EXPECT_TRUE(w.HitTest(r - 1, b - 1)) << l << "," << t;
    EXPECT_FALSE(w.HitTest(r + 1, t)) << l << "," << t;
  }
  EXPECT_EQ((std::vector<int>{button.rect[0], button.rect[1], button.rect[2], button.rect[3]}),
            (std::vector<int>{10, 10, 60, 40}));

  vux::gui::button_action_facade::SetGraphicByAction(&button, "PAUSE", "btn");
  EXPECT_FALSE(button.picture_missing);
  ASSERT_NE(button.sprite, nullptr);
  EXPECT_EQ(button.sprite->name, "btn");
  vux::gui::GuiImageSetSprite(&image, "btn");
  EXPECT_FALSE(image.picture_missing);
  // Once a real picture is set, the image takes its size: 100 + 8 = 108 instead of the declared
  // 150.
  EXPECT_EQ(image.Right(), 108);
}

}  // namespace
