// Walks the demo installation's screens in the game's window with real X
// input: the game program's start-up on <game dir> in a window on the X
// display, fixed 40 ms frames, and every click sent through the X server by
// xdotool (pointer moved over the window, button pressed, released three
// frames later). At each screen it saves the window's pixels, as the X
// server holds them, to <out dir>/<nn>_<screen>.png and writes what the
// screen's layout declares to <out dir>/walk.txt, one record a line:
//   screen <name> <png file>
//   text <left> <top> <right> <bottom> <rrggbb> <text>
//       a label or labelled button of the screen's top dialog (or of the
//       bar when no dialog is open) and the colour its text is drawn in
//   money <left> <top> <right> <bottom> <rrggbb> <width> <shown>|<cash>
//       the bar's money: its rectangle and colour, the width of the text the
//       GUI variable gives in its font, that text, and the World's cash
//   fail <what>
//   done <screens>
// Coordinates are the window's (the game's 800 x 600 screen). Exit code 0
// when every screen was reached, 3 when not, 2 for bad arguments.
//
// Screens, in order: the main menu, the campaign's choice, the resort with
// its bar, the build panel, the guest table, the building table, the staff
// table, a guest's, a staff member's and a building's dialog (each opened
// by its table's go-to button), the in-game options and the music panel.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb/stb_image_write.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "game/context.h"
#include "game/game_hooks.h"
#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/gui_variable.h"
#include "gui/leaves.h"
#include "gui/manager.h"
#include "gui/table.h"
#include "gui/variable_widgets.h"
#include "gui/variable_game_env.h"
#include "host/game.h"
#include "host/launcher.h"
#include "host/sdl_host.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/staff.h"
#include "platform/sdl_window.h"
#include "render/font_text.h"
#include "render/text_table.h"
#include "world/world.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vux::game::Game;
namespace ui = vux::ui;

constexpr std::int32_t kFrameMs = 40;
constexpr int kWaitFrames = 400;  // the longest a screen may take to come
constexpr int kSettleFrames = 12;  // drawn and presented after it came

vux::game::ClockTickFn g_tick = nullptr;
void FixedTick(vux::game::GameClock* clock, std::int32_t) {
  const auto elapsed = static_cast<std::int32_t>(clock->seconds * 1000.0f + 0.5f);
  g_tick(clock, clock->start_ms + elapsed + kFrameMs);
}

ui::GuiManager* Gui(Game* game) { return game != nullptr ? game->gui_manager.get() : nullptr; }

// The top open dialog of the ring, or null.
ui::GuiDialog* TopDialog(Game* game) {
  ui::GuiManager* gui = Gui(game);
  if (gui == nullptr) return nullptr;
  for (auto it = gui->Ring().rbegin(); it != gui->Ring().rend(); ++it) {
    if (it->state == 1 && it->dialog != nullptr) return it->dialog;
  }
  return nullptr;
}
bool TopIs(Game* game, const char* name) {
  const ui::GuiDialog* top = TopDialog(game);
  return top != nullptr && top->name == name;
}

std::string Utf8(const char16_t* text) { return text != nullptr ? vux::code_page::Utf16ToUtf8(text) : ""; }

// Every visible widget under `w`, the selected tab's only (the bar, which
// the manager draws whatever its flag, counts as visible).
void VisitWidgets(ui::GuiWidget* w, const std::function<void(ui::GuiWidget*)>& visit) {
  if (w == nullptr || (!w->IsVisible() && w->kind != ui::kGuiMainItem)) return;
  visit(w);
  const auto each = [&](const auto& children) {
    for (auto* child : children) VisitWidgets(child, visit);
  };
  switch (w->kind) {
    case ui::kGuiDialog: each(static_cast<ui::GuiDialog*>(w)->children); break;
    case ui::kGuiDefine: each(static_cast<ui::GuiDefine*>(w)->children); break;
    case ui::kGuiMainItem: each(static_cast<ui::GuiMainItem*>(w)->children); break;
    case ui::kGuiTab: each(static_cast<ui::GuiTab*>(w)->children); break;
    case ui::kGuiRadioGroup: each(static_cast<ui::GuiRadioGroup*>(w)->children); break;
    case ui::kGuiTabWindow: {
      auto* window = static_cast<ui::GuiTabWindow*>(w);
      if (window->current != nullptr) VisitWidgets(window->current, visit);
      break;
    }
    default: break;
  }
}

// The first visible widget under `root` that `match` accepts.
ui::GuiWidget* FindWidget(ui::GuiWidget* root, const std::function<bool(ui::GuiWidget*)>& match) {
  ui::GuiWidget* found = nullptr;
  VisitWidgets(root, [&](ui::GuiWidget* w) {
    if (found == nullptr && match(w)) found = w;
  });
  return found;
}
ui::GuiWidget* ButtonWithSprite(ui::GuiWidget* root, const char* sprite) {
  return FindWidget(root, [sprite](ui::GuiWidget* w) {
    const auto* b = w->kind == ui::kGuiButton ? static_cast<ui::GuiButton*>(w) : nullptr;
    return b != nullptr && b->sprite_name && *b->sprite_name == sprite;
  });
}
ui::GuiWidget* ButtonWithLabel(ui::GuiWidget* root, const char* key) {
  return FindWidget(root, [key](ui::GuiWidget* w) {
    const auto* b = w->kind == ui::kGuiButton ? static_cast<ui::GuiButton*>(w) : nullptr;
    return b != nullptr && b->text_name && *b->text_name == key;
  });
}

// ---- X ----

// The game window's X id and a connection of our own for reading it.
struct XWindow {
  Display* display = nullptr;
  Window window = 0;
  bool Open() {
    SDL_Window* sdl = SDL_GetWindowFromID(vux::platform::SdlGameWindowId());
    if (sdl == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    window = info.info.x11.window;
    display = XOpenDisplay(nullptr);
    return display != nullptr;
  }
};
XWindow g_x;

// Runs xdotool with the arguments, waiting for it; false when it failed.
bool Xdotool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> all = {"xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
std::string WindowId() { return std::to_string(static_cast<unsigned long>(g_x.window)); }
bool PointerTo(int x, int y) {
  return Xdotool({"mousemove", "--sync", "--window", WindowId(), std::to_string(x), std::to_string(y)});
}
bool Press(int button) { return Xdotool({"mousedown", std::to_string(button)}); }
bool Release(int button) { return Xdotool({"mouseup", std::to_string(button)}); }

// The window's pixels as RGB, 800 x 600.
bool SavePng(const fs::path& file) {
  XSync(g_x.display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(g_x.display, g_x.window, &attributes)) return false;
  const int width = attributes.width, height = attributes.height;
  XImage* image = XGetImage(g_x.display, g_x.window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      unsigned char* o = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      o[0] = static_cast<unsigned char>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
      o[1] = static_cast<unsigned char>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
      o[2] = static_cast<unsigned char>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    }
  }
  XDestroyImage(image);
  return stbi_write_png(file.string().c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

// ---- the walk ----

struct Walk {
  fs::path out;
  std::ofstream report;
  int frames = 0;
  int step = 0;
  int waited = 0;   // frames the current step has been ready
  int waiting = 0;  // frames the current step has waited
  int screens = 0;
  bool failed = false;
  bool x_ready = false;
  // The rest of a click in progress: each part this many frames after the
  // one before.
  std::deque<std::pair<int, std::function<bool()>>> pending;
};
Walk g_walk;

void Fail(const std::string& what) {
  g_walk.report << "fail " << what << "\n";
  g_walk.failed = true;
}

// A click at the widget's centre as a player makes it: the pointer comes
// over it, and three frames later (the widget lit) the button goes down,
// three frames on up, and three frames after that the pointer leaves for the
// bar's empty right end, out of the way of every text.
bool ClickAt(int x, int y, int button = 1) {
  if (!PointerTo(x, y)) return false;
  g_walk.pending = {{3, [button] { return Press(button); }},
                    {3, [button] { return Release(button); }},
                    {3, [] { return PointerTo(795, 595); }}};
  return true;
}
bool ClickWidget(const ui::GuiWidget* w, int button = 1) {
  return w != nullptr && ClickAt((w->rect[0] + w->rect[2]) / 2, (w->rect[1] + w->rect[3]) / 2, button);
}

void WriteText(const ui::GuiWidget* w, std::uint32_t colour, const char16_t* text) {
  char line[64];
  std::snprintf(line, sizeof line, "text %d %d %d %d %06x ", w->rect[0], w->rect[1], w->rect[2], w->rect[3],
                colour & 0xFFFFFFu);
  g_walk.report << line << Utf8(text) << "\n";
}

// Every label and labelled button of `root`, with the colour it is drawn in.
void WriteTexts(ui::GuiWidget* root) {
  VisitWidgets(root, [](ui::GuiWidget* w) {
    if (w->kind == ui::kGuiText) {
      const auto* t = static_cast<ui::GuiText*>(w);
      const char16_t* shown = t->text != nullptr ? t->text : (t->literal ? t->literal->c_str() : nullptr);
      // Outlined texts are drawn white inside a black outline.
      WriteText(w, (t->flags & ui::kTextOutlined) != 0 ? 0xFFFFFFu : t->colour, shown);
    } else if (w->kind == ui::kGuiButton) {
      const auto* b = static_cast<ui::GuiButton*>(w);
      if (!b->text_name || b->text_kind != 0 || b->state_variable_mode == 2) return;
      WriteText(w, b->sprite_name ? 0xFFFFFFu : 0u, vux::ui::text_table::Lookup(b->text_name->c_str()));
    } else if (w->kind == ui::kGuiRadioButton) {
      const auto* r = static_cast<ui::GuiRadioButton*>(w);
      if (r->text_key) WriteText(w, 0xFFFFFFu, vux::ui::text_table::Lookup(r->text_key->c_str()));
    }
  });
}

// The bar's money: the text the GUI variable gives for the World's cash and
// its width in the variable's font.
void WriteMoney(Game* game) {
  ui::GuiManager* gui = Gui(game);
  const vux::world::World* world = vux::game::GetContext().world;
  ui::GuiWidget* money = FindWidget(gui->Root(), [](ui::GuiWidget* w) {
    return w->kind == ui::kGuiVariable && static_cast<ui::GuiVariable*>(w)->key == "PlayerMoney$";
  });
  if (money == nullptr || world == nullptr || world->player == nullptr) {
    Fail("the bar has no money");
    return;
  }
  const auto* variable = static_cast<ui::GuiVariable*>(money);
  const std::unique_ptr<vux::gui_variable::Env> env = vux::gui::MakeGameTextEnv();
  vux::gui_variable::Output output;
  vux::gui_variable::Evaluate(variable->key.c_str(), *env, variable->colour, output);
  const ui::FontText* font = gui->TextRenderer(variable->renderer);
  const std::uint32_t width = font != nullptr ? ui::font_text::MeasureWidth(*font, output.text) : 0;
  char line[96];
  std::snprintf(line, sizeof line, "money %d %d %d %d %06x %u ", money->rect[0], money->rect[1], money->rect[2],
                money->rect[3], output.colour & 0xFFFFFFu, width);
  g_walk.report << line << Utf8(output.text) << "|" << std::lround(world->player->cash) << "\n";
}

void Capture(Game* game, const char* name) {
  char file[64];
  std::snprintf(file, sizeof file, "%02d_%s.png", ++g_walk.screens, name);
  if (!SavePng(g_walk.out / file)) Fail(std::string("no picture of ") + name);
  g_walk.report << "screen " << name << " " << file << "\n";
  ui::GuiDialog* top = TopDialog(game);
  WriteTexts(top != nullptr ? static_cast<ui::GuiWidget*>(top) : Gui(game)->Root());
}

// The object dialogs open through the objects' own selection; a game
// without the link from objects to its dialogs gets it here.
void LinkObjectDialogs() {
  vux::object::ObjectServices services = vux::object::Services();
  if (services.show_dialog == nullptr) {
    g_walk.report << "note the game opens no object dialogs; the walk links them\n";
    services.show_dialog = [](const char* name, std::int32_t id) {
      ui::GuiManager* gui = Gui(vux::game::GetContext().game);
      vux::object::Manager* objects = vux::game::GetContext().object_manager;
      if (gui == nullptr || objects == nullptr) return;
      const auto found = objects->by_id.find(static_cast<std::uint32_t>(id));
      if (found != objects->by_id.end()) gui->ShowDialog(name, found->second, false);
    };
    vux::object::SetObjectServices(services);
  }
  vux::object::StaffServices staff = vux::object::GetStaffServices();
  if (staff.show_dialog == nullptr) {
    staff.show_dialog = [](const char* name, vux::object::Base& member) {
      if (ui::GuiManager* gui = Gui(vux::game::GetContext().game)) gui->ShowDialog(name, &member, false);
    };
    vux::object::SetStaffServices(staff);
  }
}

// One step of the walk: wait until `ready`, let the screen settle, then
// `act` (capture, click); a step whose `ready` never comes fails the walk.
struct Step {
  const char* what;
  std::function<bool(Game*)> ready;
  std::function<bool(Game*)> act;
};

bool InState(Game* game, vux::game::StateIndex index) {
  return game->current_state == game->states.states[index];
}

// The go-to button of the first row of the top dialog's table.
ui::GuiWidget* FirstGoTo(Game* game) {
  ui::GuiWidget* table = FindWidget(TopDialog(game), [](ui::GuiWidget* w) { return w->kind == ui::kGuiTable; });
  if (table == nullptr) return nullptr;
  // The go-to column is the last; its button sits on the first row.
  const auto* t = static_cast<ui::GuiTable*>(table);
  if (t->columns.empty() || t->row_count == 0) return nullptr;
  return t->columns.back();
}

ui::GuiWidget* TabOf(Game* game, int index) {
  auto* window = static_cast<ui::GuiTabWindow*>(
      FindWidget(TopDialog(game), [](ui::GuiWidget* w) { return w->kind == ui::kGuiTabWindow; }));
  return window != nullptr && index < static_cast<int>(window->tabs.size()) ? window->tabs[index] : nullptr;
}

// Clicks the go-to button of the table's first row.
bool GoToFirstRow(Game* game) {
  ui::GuiWidget* column = FirstGoTo(game);
  if (column == nullptr) return false;
  const auto* t = static_cast<ui::GuiTable*>(
      FindWidget(TopDialog(game), [](ui::GuiWidget* w) { return w->kind == ui::kGuiTable; }));
  const int row_height = t->row_height > 0 ? t->row_height : 20;
  return ClickAt((column->rect[0] + column->rect[2]) / 2, t->rect[1] + row_height / 2);
}

bool CloseTop(Game* game) { return ClickWidget(ButtonWithSprite(TopDialog(game), "btn_close")); }

std::vector<Step> Steps() {
  const auto bar_button = [](const char* sprite, int button = 1) {
    return [sprite, button](Game* game) { return ClickWidget(ButtonWithSprite(Gui(game)->Root(), sprite), button); };
  };
  const auto top_is = [](const char* name) { return [name](Game* game) { return TopIs(game, name); }; };
  const auto capture_then = [](const char* name, std::function<bool(Game*)> then) {
    return [name, then](Game* game) {
      Capture(game, name);
      return then(game);
    };
  };
  const auto no_dialog = [](Game* game) { return TopDialog(game) == nullptr || TopIs(game, "ProgressPanel"); };
  return {
      // The intro's two screens each leave on a click.
      {"the intro", [](Game* game) { return TopIs(game, "HalvornLogo"); }, [](Game*) { return ClickAt(400, 300); }},
      {"the front screen", [](Game* game) { return TopIs(game, "FrontScreen"); },
       [](Game*) { return ClickAt(400, 300); }},
      {"the main menu", top_is("MainMenu"),
       capture_then("main_menu",
                    [](Game* game) { return ClickWidget(ButtonWithLabel(TopDialog(game), "MM_CAMPAIGN")); })},
      {"the campaign's choice", top_is("ScenarioScreen"),
       capture_then("campaign", [](Game* game) { return ClickWidget(ButtonWithLabel(TopDialog(game), "SS_START")); })},
      {"the resort", [](Game* game) { return InState(game, vux::game::kInWorld) && Gui(game)->Root() != nullptr; },
       [bar_button](Game* game) {
         LinkObjectDialogs();
         while (TopDialog(game) != nullptr && !TopIs(game, "ProgressPanel")) Gui(game)->CloseFirstDialog();
         Capture(game, "resort");
         WriteMoney(game);
         return bar_button("bar_build")(game);
       }},
      {"the build panel", top_is("BuildPanel"), capture_then("build_panel", CloseTop)},
      {"the bar again", no_dialog, bar_button("bar_guests")},
      {"the guest table", top_is("ObjectBrowser"),
       capture_then("guest_table", [](Game* game) { return ClickWidget(TabOf(game, 1)); })},
      {"the building table", top_is("ObjectBrowser"), capture_then("building_table", CloseTop)},
      {"the bar for staff", no_dialog, bar_button("bar_st_cleaner", 3)},
      {"the staff table", top_is("StaffBrowser"), capture_then("staff_table", GoToFirstRow)},
      {"a staff member's dialog", [](Game* game) { return TopDialog(game) != nullptr && !TopIs(game, "StaffBrowser"); },
       capture_then("staff_dialog", CloseTop)},
      {"the staff table again", top_is("StaffBrowser"), CloseTop},
      {"the bar for guests", no_dialog, bar_button("bar_guests")},
      {"the guest table again", top_is("ObjectBrowser"), GoToFirstRow},
      {"a guest's dialog", top_is("GuestPanel"), capture_then("guest_dialog", CloseTop)},
      {"the guest table once more", top_is("ObjectBrowser"), [](Game* game) { return ClickWidget(TabOf(game, 1)); }},
      {"the building table again", top_is("ObjectBrowser"), GoToFirstRow},
      {"a building's dialog", [](Game* game) { return TopDialog(game) != nullptr && !TopIs(game, "ObjectBrowser"); },
       capture_then("building_dialog", CloseTop)},
      {"the building table closing", top_is("ObjectBrowser"), CloseTop},
      {"the bar for options", no_dialog, bar_button("bar_options")},
      {"the options", top_is("InGameOptions"), capture_then("options", CloseTop)},
      {"the bar for music", no_dialog, bar_button("bar_music")},
      {"the music panel", top_is("MP3Panel"), capture_then("music_panel", CloseTop)},
  };
}

bool OnFrame(Game* game) {
  Walk& walk = g_walk;
  ++walk.frames;
  if (game == nullptr) return false;
  if (!walk.x_ready) {
    walk.x_ready = g_x.Open();
    if (!walk.x_ready) {
      Fail("the game's window is no X window");
      return false;
    }
  }
  if (!walk.pending.empty()) {
    if (--walk.pending.front().first > 0) return true;
    if (!walk.pending.front().second()) Fail("xdotool failed");
    walk.pending.pop_front();
    return true;
  }
  static const std::vector<Step> steps = Steps();
  if (walk.step >= static_cast<int>(steps.size())) return false;
  const Step& step = steps[walk.step];
  if (!step.ready(game)) {
    walk.waited = 0;
    if (++walk.waiting > kWaitFrames) {
      Fail(std::string("never reached ") + step.what);
      return false;
    }
    return true;
  }
  if (++walk.waited < kSettleFrames) return true;
  walk.waited = walk.waiting = 0;
  if (!step.act(game)) {
    Fail(std::string("could not leave ") + step.what);
    return false;
  }
  ++walk.step;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: vux-demo-walk <game dir> <out dir>\n";
  if (argc != 3) {
    std::fputs(usage, stderr);
    return 2;
  }
  g_walk.out = argv[2];
  std::error_code ec;
  fs::create_directories(g_walk.out, ec);
  g_walk.report.open(g_walk.out / "walk.txt", std::ios::binary | std::ios::trunc);
  if (!g_walk.report) {
    std::fprintf(stderr, "vux-demo-walk: cannot write %s\n", (g_walk.out / "walk.txt").string().c_str());
    return 2;
  }
  setenv("VUX_KEEP_SAVES", "1", 1);
  setenv("VUX_MAXFPS", "0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  vux::host::InstallSdlHost();
  vux::host::SetFrameObserver(OnFrame);
  vux::game::WrapGameClockUpdate(FixedTick, &g_tick);
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  const int result = vux::standalone::Launch(vux::launcher::AbsolutePath(argv[1]), "", true, true);
  const bool reached = g_walk.step >= static_cast<int>(Steps().size()) && !g_walk.failed;
  g_walk.report << "done " << g_walk.screens << "\n";
  g_walk.report.close();
  if (result != 0) std::fprintf(stderr, "vux-demo-walk: the game ended with code %d\n", result);
  return reached && result == 0 ? 0 : 3;
}
