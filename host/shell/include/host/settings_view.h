#pragma once
// The settings window shown before the game: its model (the start-up settings
// with the choice lists), its texts in six languages, its layout, drawing and
// the window itself. Drawn with SDL's renderer and an 8 x 8 font of our own
// that has the accented letters of the six languages.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/start_settings.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_FRect;
struct SDL_Window;

namespace vux::launcher {

// False without a pack directory holding a regular "pack.json"; else `force`,
// or the start-up settings' show settings value.
bool ShouldShowSettings(const std::string& game_dir, bool force);
// True when the user quit, false when the game is to start.
bool RunSettingsWindow(const std::string& game_dir);

namespace settings_view {
struct WindowOptions {
  float scale = 0;  // the window's size factor; 0 or less: from the primary display
  // Called once the window shows, before its first event (tests post theirs).
  std::function<void(SDL_Window* window)> shown;
};
}  // namespace settings_view
bool RunSettingsWindow(const std::string& game_dir, const settings_view::WindowOptions& options);

}  // namespace vux::launcher

namespace vux::launcher::settings_text {

inline constexpr int kTextCount = 25;
// The 25 texts of a language (index 6 or more gives language 0).
const char* const* ForLanguage(unsigned index);
const char* LanguageName(unsigned index);
// UTF-16 units of the text: its width in 8-pixel columns.
int CountColumns(std::string_view utf8);
// Valid UTF-8 whose every character the window's font draws: printable ASCII
// and the accented letters of the six languages.
bool IsDrawable(std::string_view text);

}  // namespace vux::launcher::settings_text

namespace vux::launcher::settings_view {

inline constexpr int kLayoutWidth = 432;
inline constexpr int kLayoutHeight = 316;
inline constexpr int kRows = 7;        // rows 0..6; 7 is Quit, 8 is Play
inline constexpr int kFocusCount = 9;
inline constexpr int kQuit = 7;
inline constexpr int kPlay = 8;

struct RowText {
  std::string label;
  std::string hint;
  std::string value;
  bool changeable = false;
};

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
};

class Model {
 public:
  explicit Model(const game::start_settings::Values& values);

  RowText Text(int row) const;
  void Change(int row, int step);
  unsigned TextLanguage() const;
  game::start_settings::Values ToValues() const;

  std::vector<std::int32_t> languages;
  std::int32_t language = 0;
  bool windowed = true;
  double scale = 1;
  bool confine_mouse = true;
  std::int32_t max_fps = 60;
  bool play_movie = true;
  bool show_settings = true;
  std::vector<double> scale_choices;
  std::vector<std::int32_t> fps_choices;

 private:
  bool Changeable(int row) const;
};

// Row under a layout point (0..6, 7 Quit, 8 Play), or -1.
int HitTest(float x, float y);
Box ValueBox(int row);
bool Inside(const Box& box, float x, float y);
// The window's size factor from the display's content scale and usable size
// (0 for an unknown size). A scale that is not a finite positive number
// counts as 3 halves; without usable bounds the start is at most 4.
float WindowScale(float content_scale, int usable_width, int usable_height);

// The window as a picture: a new 32-bit surface of 432 x scale by 316 x scale
// (rounded), drawn with the software renderer; the caller frees it; null on
// failure.
SDL_Surface* RenderImage(const Model& model, int focus, float scale);
// Draws the layout (432 x 316 units) with the current render scale.
void Draw(SDL_Renderer* renderer, const Model& model, int focus);
// Draws into the layout texture and shows it letterboxed in the window.
void Present(SDL_Renderer* renderer, SDL_Texture* texture, const Model& model, int focus);
SDL_Texture* LayoutTexture(SDL_Renderer* renderer, float scale);

// What an input does to the window.
enum class Outcome { kNone, kQuit, kPlay };
struct Window {
  Model model;
  int focus = kPlay;
};
// Keys by SDL2 keycode, pointer positions in layout units.
Outcome OnKey(Window& window, std::int32_t keycode);
Outcome OnMouseDown(Window& window, float x, float y);
void OnMouseMove(Window& window, float x, float y);
void OnWheel(Window& window, float amount);

}  // namespace vux::launcher::settings_view
