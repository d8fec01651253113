// The settings window on SDL: layout drawing, presentation and its event loop.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/codepage.h"
#include "base/pack_path.h"
#include "debug_font.h"
#include "host/settings_view.h"
#include "host/start_settings.h"
#include "platform/sdl_window.h"

namespace vux::launcher {
namespace settings_view {
namespace {

struct Colour {
  Uint8 r, g, b;
};

constexpr Colour kPaper{245, 230, 196}, kHeader{32, 110, 170}, kWhite{255, 255, 255}, kSubtitle{220, 236, 248},
    kFocusRow{252, 243, 222}, kInk{40, 40, 40}, kHint{125, 112, 88}, kBoxFill{255, 252, 242},
    kBoxLine{200, 180, 140}, kGrey{170, 160, 140}, kPlayFocus{70, 150, 210};

// Alpha is fixed at 255, so a Colour is opaque wherever it is drawn.
void SetColour(SDL_Renderer* r, Colour c) { SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255); }

void Fill(SDL_Renderer* r, float x, float y, float w, float h, Colour c) {
  SetColour(r, c);
  const SDL_FRect rect{x, y, w, h};
  SDL_RenderFillRectF(r, &rect);
}

void Outline(SDL_Renderer* r, float x, float y, float w, float h, Colour c) {
  SetColour(r, c);
  const SDL_FRect rect{x, y, w, h};
  SDL_RenderDrawRectF(r, &rect);
}

// One 8-pixel column a UTF-16 unit, as CountColumns measures; a unit the font
// does not draw leaves its column blank.
void Text(SDL_Renderer* r, float x, float y, const std::string& text, Colour c, float f = 1) {
  // The lit pixels of the whole string are gathered first and drawn by one call, instead of one
  // call a pixel.
  std::vector<SDL_FRect> pixels;
  const std::u16string units = code_page::Utf8ToUtf16(text);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const debug_font::Glyph* glyph = debug_font::Find(units[i]);
    if (glyph == nullptr) continue;
    // Bit 4 of a glyph row is its leftmost pixel and bit 0 its rightmost, so 10001 lights columns
    // 0 and 4. The extra 1 leaves a blank pixel before each glyph. With x 20 and f 2, column 0 of
    // the third unit lands at 20 + (16 + 0 + 1) * 2 = 54.
    for (int row = 0; row < debug_font::kRows; ++row)
      for (int column = 0; column < 5; ++column)
        if ((glyph->rows[row] >> (4 - column)) & 1)
          pixels.push_back(SDL_FRect{x + (8 * static_cast<float>(i) + column + 1) * f,
                                     y + static_cast<float>(row + debug_font::kTop) * f, f, f});
  }
  if (pixels.empty()) return;
  SetColour(r, c);
  SDL_RenderFillRectsF(r, pixels.data(), static_cast<int>(pixels.size()));
}

// Holds for text at factor 1 only, where a unit is 8 wide. "Quit" takes 32 of the button's 84, so
// it starts at 222 + 26 = 248. A text wider than its space starts left of it by half the excess.
float Centred(float left, float width, const std::string& text) {
  return left + std::floor((width - 8.0f * settings_text::CountColumns(text)) / 2);
}

// Rows are 28 high and start at 60, so row 3 begins at 144. The focus strip is painted first
// because everything later in the row lies on top of it.
void DrawRow(SDL_Renderer* r, const Model& model, int row, bool focused) {
  const float y = 60.0f + 28 * row;
  const RowText text = model.Text(row);
  if (focused) Fill(r, 10, y, 412, 28, kFocusRow);
  Text(r, 20, y + 5, text.label, kInk);
  Text(r, 20, y + 16, text.hint, kHint);
  const Box box = ValueBox(row);
  Fill(r, box.x, box.y, box.w, box.h, kBoxFill);
  Outline(r, box.x, box.y, box.w, box.h, focused ? kHeader : kBoxLine);
  // The value and the arrows stand at fixed x positions, while the box comes from ValueBox. Moving
  // the box there means moving these numbers too. A value that cannot be changed is grey and gets
  // no arrows.
  Text(r, Centred(236, 176, text.value), y + 10, text.value, text.changeable ? kInk : kGrey);
  if (text.changeable) {
    Text(r, 242, y + 10, "<", kHeader);
    Text(r, 398, y + 10, ">", kHeader);
  }
}

// The focused button gets a second outline 2 units inside its edge, hence 224 and 80 from 222 and
// 84. Play also changes its fill, and its ring is white to show on the blue.
void DrawButtons(SDL_Renderer* r, const char* const* t, int focus) {
  Fill(r, 222, 270, 84, 28, focus == kQuit ? kFocusRow : kBoxFill);
  Outline(r, 222, 270, 84, 28, kBoxLine);
  if (focus == kQuit) Outline(r, 224, 272, 80, 24, kHeader);
  Text(r, Centred(222, 84, t[23]), 280, t[23], kInk);
  Fill(r, 316, 270, 96, 28, focus == kPlay ? kPlayFocus : kHeader);
  if (focus == kPlay) Outline(r, 318, 272, 92, 24, kWhite);
  Text(r, Centred(316, 96, t[24]), 280, t[24], kWhite);
}

}  // namespace

// Works in layout units throughout; the caller sets the render target and scale beforehand. The
// strings are looked up again on each call, so a changed text language shows at the next drawing.
// A focus that is no row leaves the rows plain and is left to DrawButtons.
void Draw(SDL_Renderer* r, const Model& model, int focus) {
  const char* const* t = settings_text::ForLanguage(model.TextLanguage());
  SetColour(r, kPaper);
  SDL_RenderClear(r);
  Fill(r, 0, 0, kLayoutWidth, 48, kHeader);
  Text(r, 20, 9, "Zandrovia", kWhite, 2);
  Text(r, 20, 31, t[0], kSubtitle);
  for (int row = 0; row < kRows; ++row) DrawRow(r, model, row, row == focus);
  Text(r, 20, 280, t[22], kHint);
  DrawButtons(r, t, focus);
}

SDL_Texture* LayoutTexture(SDL_Renderer* renderer, float scale) {
  // Rounds up to a whole factor so that each font pixel covers whole texture pixels. A scale of
  // 1.25 gives a texture of twice the layout, which is then shrunk smoothly to the window.
  const int k = std::max(1, static_cast<int>(std::ceil(scale)));
  // SDL reads this hint when a texture is created, so it has to be set before the next call.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, k * kLayoutWidth,
                           k * kLayoutHeight);
}

// Draws the layout into the texture and then copies the texture to the window. The scale is worked
// out from the texture's real size, so it equals the whole factor chosen in LayoutTexture. It is
// set after the target is switched, because SDL resets the scale for a texture target.
void Present(SDL_Renderer* renderer, SDL_Texture* texture, const Model& model, int focus) {
  int tw = 0, th = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  SDL_SetRenderTarget(renderer, texture);
  SDL_RenderSetScale(renderer, static_cast<float>(tw) / kLayoutWidth, static_cast<float>(th) / kLayoutHeight);
  Draw(renderer, model, focus);
  // Back on the window SDL restores the window's own scale: the logical
  // presentation's, by which it also maps the mouse into the layout. Setting
  // a scale of 1 here would leave the clicks in window pixels.
  SDL_SetRenderTarget(renderer, nullptr);
  // Clearing covers the whole window, so any bars beside the logical area become black. The copy
  // that follows fills just the logical area.
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

// Draws the same layout without a window, at the exact scale instead of through a texture. The
// caller owns the surface and frees it with SDL_FreeSurface; null means a refused scale or an SDL
// failure.
SDL_Surface* RenderImage(const Model& model, int focus, float scale) {
  // Checked before the sizes are computed, since NaN or a huge scale has no usable integer size.
  if (!std::isfinite(scale) || scale <= 0 || scale > 16) return nullptr;
  const int w = static_cast<int>(std::lround(kLayoutWidth * scale));
  const int h = static_cast<int>(std::lround(kLayoutHeight * scale));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  if (surface == nullptr) return nullptr;
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (renderer == nullptr) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  SDL_RenderSetScale(renderer, scale, scale);
  Draw(renderer, model, focus);
  // SDL may hold drawing commands back, so they are flushed to the surface before the renderer
  // goes. Destroying a software renderer leaves its surface alive.
  SDL_RenderPresent(renderer);
  SDL_DestroyRenderer(renderer);
  return surface;
}

// Enter plays whatever has the focus, even the Quit button; Space is the key that acts on the
// focused item. The buttons are ruled out before Model::Change is called, so it receives the focus
// as a row.
Outcome OnKey(Window& window, std::int32_t keycode) {
  int& focus = window.focus;
  switch (keycode) {
    case SDLK_ESCAPE:
      return Outcome::kQuit;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Outcome::kPlay;
    case SDLK_TAB:
    case SDLK_DOWN:
      focus = (focus + 1) % kFocusCount;
      return Outcome::kNone;
    case SDLK_UP:
      // Adding kFocusCount first keeps the remainder from going negative: from 0 the focus wraps
      // to kFocusCount - 1.
      focus = (focus + kFocusCount - 1) % kFocusCount;
      return Outcome::kNone;
    case SDLK_SPACE:
      if (focus == kQuit) return Outcome::kQuit;
      if (focus == kPlay) return Outcome::kPlay;
      window.model.Change(focus, 1);
      return Outcome::kNone;
    case SDLK_LEFT:
    case SDLK_RIGHT:
      if (focus == kQuit || focus == kPlay) {
        // With two buttons, left and right both simply swap them.
        focus = focus == kQuit ? kPlay : kQuit;
      } else {
        window.model.Change(focus, keycode == SDLK_LEFT ? -1 : 1);
      }
      return Outcome::kNone;
    default:
      return Outcome::kNone;
  }
}

namespace {

// Owns the three SDL objects, any of which may be null after a partial opening. The texture goes
// first because destroying a renderer also frees its textures. It is handed on by reference, as a
// copy would destroy the same objects twice.
struct Opened {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ~Opened() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
  }
};

// Takes 96 dpi as scale 1, so 144 dpi asks for 1.5. If the display cannot be queried, WindowScale
// gets a content scale of 1 and an empty usable area.
float PrimaryWindowScale() {
  float content = 1;
  float ddpi = 0;
  if (SDL_GetNumVideoDisplays() > 0 && SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0) content = ddpi / 96.0f;
  SDL_Rect usable{};
  if (SDL_GetNumVideoDisplays() <= 0 || SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
  return WindowScale(content, usable.w, usable.h);
}

// Returns false at the first failure and leaves what was already made in `o` for its destructor.
// The window is created hidden and shown only once the renderer, texture, icon and logical size
// are ready.
bool Open(Opened& o, float wanted_scale) {
  const float scale = wanted_scale > 0 ? wanted_scale : PrimaryWindowScale();
  o.window = SDL_CreateWindow("Zandrovia", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              static_cast<int>(std::lround(kLayoutWidth * scale)),
                              static_cast<int>(std::lround(kLayoutHeight * scale)),
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (o.window == nullptr) return false;
  // Present draws into a texture, so a renderer that supports render targets is asked for.
  o.renderer = SDL_CreateRenderer(o.window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (o.renderer == nullptr) return false;
  o.texture = LayoutTexture(o.renderer, scale);
  if (o.texture == nullptr) return false;
  platform::SetProgramWindowIcon(o.window);
  SDL_RenderSetVSync(o.renderer, 1);
  // The logical size also makes SDL report mouse events in layout units, which Handle passes on
  // unconverted.
  SDL_RenderSetLogicalSize(o.renderer, kLayoutWidth, kLayoutHeight);
  SDL_ShowWindow(o.window);
  if ((SDL_GetWindowFlags(o.window) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(o.window);
  SDL_RaiseWindow(o.window);
  return true;
}

// Turns one SDL event into a change of the window's state or an outcome. Anything but kNone ends
// the loop in RunSettingsWindow. Repeated key-down events are not filtered, so holding an arrow
// key keeps stepping.
Outcome Handle(Window& w, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      return Outcome::kQuit;
    case SDL_WINDOWEVENT:
      return e.window.event == SDL_WINDOWEVENT_CLOSE ? Outcome::kQuit : Outcome::kNone;
    case SDL_KEYDOWN:
      return OnKey(w, e.key.keysym.sym);
    case SDL_MOUSEMOTION:
      OnMouseMove(w, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      return Outcome::kNone;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) return Outcome::kNone;
      return OnMouseDown(w, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    case SDL_MOUSEWHEEL:
      OnWheel(w, e.wheel.preciseY);
      return Outcome::kNone;
    default:
      return Outcome::kNone;
  }
}

}  // namespace
}  // namespace settings_view

namespace {
// An empty result means that no pack is selected. An absolute selection replaces game_dir
// altogether, by the rules of the path operator.
std::filesystem::path PackDirectory(const std::string& game_dir) {
  const std::filesystem::path selected = pack_path::Selected();
  if (selected.empty()) return {};
  return std::filesystem::path(game_dir) / selected;
}
}  // namespace

bool ShouldShowSettings(const std::string& game_dir, bool force) {
  const std::filesystem::path pack = PackDirectory(game_dir);
  std::error_code error;
  // The error_code form makes an unreadable path count as missing instead of throwing. Even
  // `force` cannot show the window without a pack.json.
  if (pack.empty() || !std::filesystem::is_regular_file(pack / "pack.json", error)) return false;
  return force || game::start_settings::Load(game_dir, pack).show_settings != 0;
}

bool RunSettingsWindow(const std::string& game_dir) { return RunSettingsWindow(game_dir, settings_view::WindowOptions{}); }

// Returns true only when the player chose to quit. False tells the caller to start the game, which
// is also the answer when video or the window fails.
bool RunSettingsWindow(const std::string& game_dir, const settings_view::WindowOptions& options) {
  using namespace settings_view;
  const std::filesystem::path pack = PackDirectory(game_dir);
  const game::start_settings::Values loaded = game::start_settings::Load(game_dir, pack);
  SDL_SetHint(SDL_HINT_APP_NAME, "zandrovia");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "settings window: no video (%s), starting the game\n", SDL_GetError());
    return false;
  }
  Outcome outcome = Outcome::kNone;
  Window window{Model(loaded), kPlay};
  {
    // Lives in its own block so that the window, renderer and texture are destroyed before the
    // video subsystem is shut down below.
    Opened opened;
    if (!Open(opened, options.scale)) {
      std::fprintf(stderr, "settings window: cannot open (%s), starting the game\n", SDL_GetError());
    } else {
      // The first picture is drawn before waiting, as the loop redraws only after an event.
      Present(opened.renderer, opened.texture, window.model, window.focus);
      if (options.shown) options.shown(opened.window);
      SDL_Event event;
      while (outcome == Outcome::kNone) {
        if (SDL_WaitEvent(&event) == 0) {
          // A failed wait counts as Play: the loop ends, the settings are stored and the game
          // starts.
          outcome = Outcome::kPlay;
          break;
        }
        outcome = Handle(window, event);
        Present(opened.renderer, opened.texture, window.model, window.focus);
      }
    }
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The outcome is still kNone when the window never opened, and then nothing is stored. A failed
  // save is only reported and does not hold up the game.
  if (outcome != Outcome::kQuit) {
    if (outcome == Outcome::kPlay && !game::start_settings::Save(game_dir, loaded, window.model.ToValues()))
      std::fprintf(stderr, "settings window: could not store every setting in %s\n", game_dir.c_str());
    return false;
  }
  return true;
}

}  // namespace vux::launcher
