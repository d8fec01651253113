/*
 * Tests the settings window from its logic up to real windows. Model holds the values and the row
 * texts, Window adds the focus (rows 0 to 6, then 7 for Quit and 8 for Play), and the input
 * functions change both and return an outcome. The first tests call these directly and inspect a
 * rendered image. The later fixtures run RunSettingsWindow with events put into SDL's queue and
 * check its result, true for quit and false for play, and what reached the INI file.
 */
#include "host/settings_view.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vux::launcher::settings_view {
namespace {

game::start_settings::Values Values(std::vector<std::int32_t> languages = {0, 3}) {
  game::start_settings::Values v;
  v.available_languages = std::move(languages);
  return v;
}

// The wanted scale is 1.5 times the content scale, lowered until the layout of 432x316 fits the
// usable area. With 2 and a height of 700 it starts at 3; at 2 the layout needs 632, over the
// limit of 630, and at 1.5 it needs 474 and fits. Content scale 10 asks for 15, which is cut to 4
// when no bounds are known, and 0.3 would give 0.45, which is raised to 1.
TEST(SettingsView, WindowScaleFromContentScaleAndUsableArea) {
  struct Case {
    float content;
    int w, h;
    float scale;
  } cases[] = {
      {2, 1000, 700, 1.5f},  // starts at 3; at 2 the height 632 exceeds 630
      {1, 1920, 1080, 1.5f},
      {1, 0, 0, 1.5f},
      {0, 1920, 1080, 1.5f},  // not positive: as content scale 1
      {std::numeric_limits<float>::infinity(), 0, 0, 1.5f},  // not finite counts as not positive
      {std::numeric_limits<float>::quiet_NaN(), 4000, 4000, 1.5f},
      {10, 0, 0, 4},  // without bounds at most 4
      {10, 100000, 100000, 15},
      {0.3f, 1920, 1080, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowScale(c.content, c.w, c.h), c.scale) << c.content << " " << c.w << "x" << c.h;
  }
}

TEST(SettingsView, ChoiceListsTakeTheCurrentValueInOrder) {
  auto v = Values();
  v.scale = 1.25;
  v.max_fps = 100;
  Model m(v);
  // 1.25 is not a standard step; it is added in its place so that the current value can be shown
  // and returned to.
  EXPECT_EQ(m.scale_choices, (std::vector<double>{1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4}));
  // 0 means unlimited and comes last, after the largest limit, although 100 is sorted in by size.
  EXPECT_EQ(m.fps_choices, (std::vector<std::int32_t>{30, 60, 75, 100, 120, 144, 240, 0}));
  v.max_fps = -5;
  // With a negative value, 0 moves from the end to the place after it.
  EXPECT_EQ(Model(v).fps_choices, (std::vector<std::int32_t>{-5, 0, 30, 60, 75, 120, 144, 240}));
  v.max_fps = 0;
  // 0 is already in the list and must not be added twice.
  EXPECT_EQ(Model(v).fps_choices.size(), 7u);
}

TEST(SettingsView, KeysMoveFocusAndWrapTheLists) {
  auto v = Values();
  v.scale = 4;
  v.max_fps = 0;
  // The second member is the focus, here row 2 with the window scale.
  Window w{Model(v), 2};
  EXPECT_EQ(OnKey(w, SDLK_RIGHT), Outcome::kNone);
  EXPECT_EQ(w.model.scale, 1);  // Right on 4x wraps to 1x
  w.focus = 4;
  OnKey(w, SDLK_LEFT);
  EXPECT_EQ(w.model.max_fps, 240);  // Left on "Unlimited" goes to 240
  w.focus = 7;
  EXPECT_EQ(OnKey(w, SDLK_RETURN), Outcome::kPlay);  // Return plays with the focus on Quit
  // Space presses the focused button, here Quit, unlike Return.
  EXPECT_EQ(OnKey(w, SDLK_SPACE), Outcome::kQuit);
  // On a button, Right moves the focus instead of changing a value: 7 goes to 8, and Tab then
  // wraps from 8 to 0.
  OnKey(w, SDLK_RIGHT);
  EXPECT_EQ(w.focus, 8);
  OnKey(w, SDLK_TAB);
  EXPECT_EQ(w.focus, 0);
  OnKey(w, SDLK_UP);
  EXPECT_EQ(w.focus, 8);
  EXPECT_EQ(OnKey(w, SDLK_ESCAPE), Outcome::kQuit);
}

TEST(SettingsView, OneLanguageIsFixedAndShowsNoArrows) {
  Window w{Model(Values({2})), 0};
  // The texts follow the model's language, so the hint is expected in Italian.
  w.model.language = 2;
  const RowText text = w.model.Text(0);
  EXPECT_EQ(text.hint, "l'unica di questa copia");
  EXPECT_EQ(text.value, "Italiano");
  EXPECT_FALSE(text.changeable);
  // With a single choice the key must leave the language alone.
  OnKey(w, SDLK_RIGHT);
  EXPECT_EQ(w.model.language, 2);
  const Model none(Values({}));
  EXPECT_EQ(none.Text(0).value, "-");
  EXPECT_EQ(none.Text(0).hint, "the only one in this copy");
}

TEST(SettingsView, RowTextsAndTheirChanges) {
  auto v = Values();
  v.windowed = 0;
  v.scale = 1.5;
  Window w{Model(v), 0};
  EXPECT_EQ(w.model.Text(1).hint, "Alt+Enter switches in game");
  EXPECT_EQ(w.model.Text(1).value, "Fullscreen");
  EXPECT_EQ(w.model.Text(2).value, "1.5x");
  EXPECT_FALSE(w.model.Text(2).changeable);  // fullscreen: the size is fixed
  // The row can't be changed in fullscreen, so the step is ignored and the scale stays 1.5.
  w.model.Change(2, 1);
  EXPECT_EQ(w.model.scale, 1.5);
  EXPECT_EQ(w.model.Text(4).value, "60 fps");
  // Changing the language row changes every text at once.
  w.model.Change(0, 1);
  EXPECT_EQ(w.model.language, 3);
  EXPECT_EQ(w.model.Text(3).label, "Maus im Fenster halten");
  EXPECT_EQ(w.model.Text(5).value, "Ein");
  // One step back must alter what each of these rows shows. Row 1 goes from fullscreen to
  // windowed, which is why ToValues reports 1 below.
  for (int row : {1, 3, 5, 6}) {
    const std::string before = w.model.Text(row).value;
    w.model.Change(row, -1);
    EXPECT_NE(w.model.Text(row).value, before) << row;
  }
  EXPECT_EQ(w.model.ToValues().windowed, 1);
}

TEST(SettingsView, PointerHitsRowsButtonsAndValueHalves) {
  Window w{Model(Values()), 8};
  // The left and top edges belong to an area, the right and bottom edges don't. Quit spans x from
  // 222 up to 306, so 305.9 hits it and 306 falls into the gap before Play at 316. Rows are 28
  // high from y = 60, so y = 87 is row 0, 88 is row 1, and 250 gives (250 - 60) / 28 = 6.
  struct Case {
    float x, y;
    int hit;
  } cases[] = {{222, 270, 7}, {305.9f, 297.9f, 7}, {306, 280, -1}, {316, 270, 8},
               {10, 60, 0},   {421, 87, 0},         {10, 88, 1},   {9, 60, -1}, {20, 250, 6}};
  for (const Case& c : cases) EXPECT_EQ(HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(OnMouseDown(w, 250, 150), Outcome::kNone);  // row 3, left half of its value box
  EXPECT_EQ(w.focus, 3);
  EXPECT_FALSE(w.model.confine_mouse);
  w.model.max_fps = 60;
  OnMouseDown(w, 30, 180);  // row 4 outside the box: +1
  EXPECT_EQ(w.model.max_fps, 75);
  OnMouseDown(w, 240, 180);  // left half: -1
  EXPECT_EQ(w.model.max_fps, 60);
  // The wheel acts on the focused row, still 4 after the clicks, and a positive turn steps down
  // the list from 60 to 30.
  OnWheel(w, 1);
  EXPECT_EQ(w.model.max_fps, 30);
  OnMouseMove(w, 300, 280);
  EXPECT_EQ(w.focus, 7);
  OnWheel(w, 1);  // on a button the wheel does nothing
  EXPECT_EQ(w.model.max_fps, 30);
  EXPECT_EQ(OnMouseDown(w, 300, 280), Outcome::kQuit);
}

TEST(SettingsView, TextsAreDrawableInEveryLanguage) {
  for (unsigned language = 0; language < 7; ++language) {
    const char* const* texts = settings_text::ForLanguage(language);
    for (int i = 0; i < settings_text::kTextCount; ++i)
      EXPECT_TRUE(settings_text::IsDrawable(texts[i])) << language << " " << i;
  }
  // A number outside the seven languages falls back to English.
  EXPECT_STREQ(settings_text::LanguageName(9), "English");
  // Columns are counted in characters, not bytes: the n with a tilde takes two bytes in UTF-8, so
  // 8 bytes make 7 columns.
  EXPECT_EQ(settings_text::CountColumns("Espa\xC3\xB1ol"), 7);
}

// Expects 32-bit pixels. The pitch is in bytes, so a quarter of it is the row length in pixels,
// and the mask drops the top byte so that only the colour is compared.
std::uint32_t Pixel(const SDL_Surface* s, int x, int y) {
  return static_cast<const std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
}

TEST(SettingsView, RenderImageDrawsTheLayoutAtItsScale) {
  Model m(Values());
  SDL_Surface* image = RenderImage(m, kPlay, 1.5f);
  ASSERT_NE(image, nullptr);
  // The layout of 432x316 times 1.5 gives 648x474.
  EXPECT_EQ(image->w, 648);
  EXPECT_EQ(image->h, 474);
  EXPECT_EQ(Pixel(image, 600, 10), 0x206EAAu);   // header band
  EXPECT_EQ(Pixel(image, 5, 460), 0xF5E6C4u);    // paper
  // Divided by 1.5 this is layout point (320, 293), just inside the lower left corner of Play and
  // clear of its label.
  EXPECT_EQ(Pixel(image, 480, 440), 0x4696D2u);  // the focused Play button
  // Some glyph pixels of the title are white inside the header.
  int white = 0;
  for (int y = 13; y < 36; ++y)
    for (int x = 30; x < 300; ++x) white += Pixel(image, x, y) == 0xFFFFFF;
  // A lower bound rather than an exact count, so the test proves that a title is drawn without
  // fixing its glyph shapes.
  EXPECT_GT(white, 100);
  SDL_FreeSurface(image);
  // A scale that is not a number gives no image, so nothing has to be freed here.
  EXPECT_EQ(RenderImage(m, kPlay, std::numeric_limits<float>::quiet_NaN()), nullptr);
}

}  // namespace
}  // namespace vux::launcher::settings_view

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "base/pack_path.h"
#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace vux::launcher {
namespace {

// Gives each test its own game directory and a running SDL video subsystem. Video brings the event
// queue with it, and the tests fill that queue before they call RunSettingsWindow, so it must be
// up by then.
class SettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VUX_PACK");
    game_ = dir_.path().string() + "/";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  static void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  // A missing file reads as empty text, so a search for a key finds nothing whether the file was
  // never made or lacks the key.
  std::string Ini() const {
    std::ifstream in(dir_.path() / "zandrovia.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testsupport::TempDir dir_;
  std::string game_;
};

TEST_F(SettingsWindowTest, ShownOnlyForAConvertedPack) {
  // Without a pack the window stays hidden even when the second argument is true; with one it
  // appears either way.
  EXPECT_FALSE(ShouldShowSettings(game_, true));
  testsupport::WriteStandardPack(testsupport::FixturePack(dir_.path()));
  EXPECT_TRUE(ShouldShowSettings(game_, false));
  EXPECT_TRUE(ShouldShowSettings(game_, true));
}

TEST_F(SettingsWindowTest, EscapeQuitsWithoutStoring) {
  testsupport::WriteStandardPack(testsupport::FixturePack(dir_.path()));
  // The focus starts on Play, the last stop, so Down wraps to row 0.
  PushKey(SDLK_DOWN);  // focus wraps to the language row
  PushKey(SDLK_DOWN);  // the display row
  PushKey(SDLK_SPACE);
  PushKey(SDLK_ESCAPE);
  EXPECT_TRUE(RunSettingsWindow(game_));
  EXPECT_EQ(Ini().find("Windowed=0"), std::string::npos);
}

TEST_F(SettingsWindowTest, ReturnPlaysAndStoresWhatChanged) {
  testsupport::WriteStandardPack(testsupport::FixturePack(dir_.path()));
  PushKey(SDLK_DOWN);
  PushKey(SDLK_DOWN);
  PushKey(SDLK_SPACE);   // fullscreen
  PushKey(SDLK_UP);
  PushKey(SDLK_UP);
  PushKey(SDLK_UP);      // the Quit button
  PushKey(SDLK_RETURN);  // plays all the same
  EXPECT_FALSE(RunSettingsWindow(game_));
  EXPECT_NE(Ini().find("Windowed=0"), std::string::npos) << Ini();
}

}  // namespace
}  // namespace vux::launcher

// The window as the player meets it: on SDL's offscreen driver at three
// sizes, clicks posted in window pixels, as the window system reports them.
namespace vux::launcher {
namespace {

// The driver hint has to be set before the base SetUp starts video, because SDL reads it at that
// moment. TearDown goes the other way round and clears it after video has stopped.
class SettingsWindowClickTest : public SettingsWindowTest {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SettingsWindowTest::SetUp();
    testsupport::WriteStandardPack(testsupport::FixturePack(dir_.path()));
  }
  void TearDown() override {
    SettingsWindowTest::TearDown();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  }
  // Left clicks at layout points, each posted at the window pixel that shows
  // it at the scale, after the pointer moved there.
  static settings_view::WindowOptions Clicks(float scale, std::vector<std::pair<int, int>> points) {
    settings_view::WindowOptions options;
    options.scale = scale;
    // Captures by copy because the function runs inside RunSettingsWindow, after Clicks has
    // returned and its parameters are gone.
    options.shown = [scale, points](SDL_Window* window) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      EXPECT_EQ(w, static_cast<int>(std::lround(settings_view::kLayoutWidth * scale)));
      EXPECT_EQ(h, static_cast<int>(std::lround(settings_view::kLayoutHeight * scale)));
      for (const auto& [x, y] : points) {
        // The centre of Play at layout (364, 284) becomes window pixel (546, 426) at scale 1.5.
        // The window has to undo this scaling before it looks for a hit.
        const int wx = static_cast<int>(std::lround(x * scale)), wy = static_cast<int>(std::lround(y * scale));
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(window);
        motion.motion.x = wx;
        motion.motion.y = wy;
        SDL_PushEvent(&motion);
        for (const Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
          SDL_Event click{};
          click.type = type;
          click.button.windowID = SDL_GetWindowID(window);
          click.button.button = SDL_BUTTON_LEFT;
          click.button.x = wx;
          click.button.y = wy;
          SDL_PushEvent(&click);
        }
      }
    };
    return options;
  }
};

// Each is the button's left and top edge plus half its size: Play is 96 wide, Quit 84, and both
// are 28 high.
constexpr std::pair<int, int> kPlayCentre{316 + 48, 270 + 14};
constexpr std::pair<int, int> kQuitCentre{222 + 42, 270 + 14};
// The right half of the frame-rate row's value box: one step up.
constexpr std::pair<int, int> kFpsUp{236 + 150, 60 + 28 * 4 + 14};

TEST_F(SettingsWindowClickTest, PlayAndQuitAnswerAtTheirPlaceAtEveryWindowSize) {
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    EXPECT_FALSE(RunSettingsWindow(game_, Clicks(scale, {kPlayCentre}))) << scale;
    EXPECT_TRUE(RunSettingsWindow(game_, Clicks(scale, {kQuitCentre}))) << scale;
  }
  // Only changed values are stored, so pressing Play on untouched settings must not write the
  // frame limit either.
  EXPECT_EQ(Ini().find("MaxFps"), std::string::npos) << "nothing was changed";
}

TEST_F(SettingsWindowClickTest, AClickOnARowChangesThatRowOnly) {
  const game::start_settings::Values before = game::start_settings::Load(game_, dir_.path() / pack_path::Selected());
  // Fixes the starting point, since the single step up to 75 expected below only holds from 60.
  ASSERT_EQ(before.max_fps, 60);
  EXPECT_FALSE(RunSettingsWindow(game_, Clicks(1.5f, {kFpsUp, kPlayCentre})));
  // Loaded afresh, so the comparison covers what was stored and not just what the window held in
  // memory.
  const game::start_settings::Values after = game::start_settings::Load(game_, dir_.path() / pack_path::Selected());
  EXPECT_EQ(after.max_fps, 75);
  EXPECT_EQ(after.windowed, before.windowed);
  EXPECT_EQ(after.scale, before.scale);
  EXPECT_EQ(after.confine_mouse, before.confine_mouse);
  EXPECT_EQ(after.play_movie, before.play_movie);
  EXPECT_EQ(after.show_settings, before.show_settings);
  EXPECT_EQ(after.language, before.language);
}

}  // namespace
}  // namespace vux::launcher
