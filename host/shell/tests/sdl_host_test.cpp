#include "host/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "content_testsupport/fixture_pack.h"
#include "game/game_hooks.h"
#include "platform/event_pump.h"
#include "platform/host_config.h"
#include "platform/sdl_window.h"
#include "platform/services.h"
#include "testsupport/temp_dir.h"

namespace vux::host {
namespace {

namespace fs = std::filesystem;

// The stand-in game: presents a pattern every frame and asks to close after a few.
struct StandIn {
  int begun = 0;
  int updates = 0;
  int renders = 0;
  int close_after = 3;
  // When this is set, RunWindowedGame must return it; an ordinary close gives 0.
  int quit_code = -1;  // >= 0: RequestSdlQuit instead of a close
  void* window = nullptr;
};
StandIn g_game;
std::vector<std::string> g_log;

void BeginCreate(void*, void* window) {
  ++g_game.begun;
  g_game.window = window;
}
game::Game* FinishCreate() { return nullptr; }
void Update(game::Game*) { ++g_game.updates; }
void Render(game::Game*) {
  // One 16-bit value per pixel, hence the pitch of 1600 bytes for 800 pixels. The product wraps at
  // 65536, so i = 1772 gives 65564 - 65536 = 28, and neighbouring pixels differ, which a flat
  // colour would not offer a pixel comparison.
  std::vector<std::uint16_t> pixels(800 * 600);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i * 37);
  platform::PresentBackBuffer(pixels.data(), 1600, 800, 600, true);
  // Compared for equality after the increment, so the request goes out once, during frame number
  // close_after. The loop must not start another frame after it, which is why the tests expect
  // exactly that many renders.
  if (++g_game.renders == g_game.close_after) {
    if (g_game.quit_code >= 0) {
      platform::RequestSdlQuit(g_game.quit_code);
    } else {
      platform::PostSdlGameWindowClose();
    }
  }
}

class SdlHostTest : public ::testing::Test {
 protected:
  // The working directory, the game hooks, the frame functions and the log tap are shared by the
  // whole process, so TearDown has to undo each of them. The hooks start as a copy of the saved
  // set, and only the two creation hooks are replaced.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    unsetenv("VUX_PACK");
    testsupport::WriteRules(testsupport::FixturePack(dir_.path()));
    g_game = StandIn{};
    g_log.clear();
    log::SetTap([](const char* m) { g_log.emplace_back(m); });
    saved_ = platform::GetGameHooks();
    platform::GameHooks hooks = saved_;
    hooks.begin_create = BeginCreate;
    hooks.finish_create = FinishCreate;
    platform::SetGameHooks(hooks);
    game::SetDefaultGameFrame(Update, Render, nullptr);
    platform::ResetSdlPump();
  }
  void TearDown() override {
    platform::SetGameHooks(saved_);
    game::SetDefaultGameFrame(nullptr, nullptr, nullptr);
    log::SetTap(nullptr);
    platform::ResetSdlPump();
    // Done here because dir_ is a member and is destroyed after TearDown; the process should no
    // longer stand in that directory by then.
    fs::current_path(previous_);
  }
  bool Logged(const std::string& needle) const {
    for (const std::string& line : g_log)
      if (line.find(needle) != std::string::npos) return true;
    return false;
  }
  testsupport::TempDir dir_;
  fs::path previous_;
  platform::GameHooks saved_;
};

TEST_F(SdlHostTest, TheFrameLoopRunsUntilTheWindowIsClosed) {
  EXPECT_EQ(RunWindowedGame(), 0);
  EXPECT_EQ(g_game.begun, 1);
  EXPECT_NE(g_game.window, nullptr);
  EXPECT_EQ(g_game.updates, 3);
  EXPECT_EQ(g_game.renders, 3);
  EXPECT_TRUE(Logged("sdl window: SDL created the game window (800x600 client, class 'Mirta Vale')"));
  EXPECT_TRUE(Logged("platform-main: running the message loop (SDL window)"));
  EXPECT_TRUE(Logged("sdl window: close requested (1), quitting"));
  EXPECT_TRUE(Logged("sdl window: game window destroyed"));
  EXPECT_EQ(platform::SdlGameWindowId(), 0u);
}

TEST_F(SdlHostTest, AQuitCodeBecomesTheResult) {
  g_game.quit_code = 3;
  g_game.close_after = 2;
  EXPECT_EQ(RunWindowedGame(), 3);
  EXPECT_EQ(g_game.renders, 2);
}

TEST_F(SdlHostTest, WithoutTheGamesCreationHooksThereIsNoWindow) {
  platform::GameHooks hooks = platform::GetGameHooks();
  hooks.finish_create = nullptr;
  platform::SetGameHooks(hooks);
  // The missing finish hook has to be noticed before begin_create runs: the result is 1 and begun
  // stays 0.
  EXPECT_EQ(RunWindowedGame(), 1);
  EXPECT_EQ(g_game.begun, 0);
}

}  // namespace
}  // namespace vux::host

// ---- The real window under an X server --------------------------------------

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

// The X libraries that SDL loads keep a few bytes of their own until process
// exit; they stay loaded (so that their frames can be named) and are not ours
// to free.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by its unmangled name and matches each pattern as a
  // substring, so libGLX without a suffix covers libGLX_mesa.so as well.
  return "leak:libX11.so\nleak:libxcb.so\nleak:libXext.so\nleak:libXcursor.so\nleak:libXi.so\n"
         "leak:libXrandr.so\nleak:libXfixes.so\nleak:libXrender.so\nleak:libXss.so\nleak:libXxf86vm.so\n"
         "leak:libdbus-1.so\nleak:libGL.so\nleak:libGLX\nleak:libEGL\nleak:libglapi.so\nleak:_dri.so\n"
         "leak:libgallium\nleak:libLLVM\n";
}

namespace vux::host {
namespace {

// Returns the first executable match along PATH, or an empty string. An empty entry means the
// current directory, as in a shell: with "/a:" the second round starts at the end of the string,
// takes an empty name and tries "./" plus the program.
std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = rest.find(':', start);
    const std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

class XServer {
 public:
  bool Start(std::string& why) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
      why = "Xvfb is not installed (scripts/install-deps.sh installs it)";
      return false;
    }
    // The first display tried depends on the process id, so that test processes running side by
    // side seldom want the same one: id 12345 starts at 70 + 45 = 115. A display with a lock file
    // is passed over.
    for (int n = 70 + getpid() % 100; n < 400; ++n) {
      if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
      display_ = ":" + std::to_string(n);
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      std::vector<std::string> args = {xvfb, display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
      std::vector<char*> argv;
      // The pointers refer to the strings in args, which must therefore stay unchanged until the
      // spawn call has returned.
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (posix_spawn(&pid_, xvfb.c_str(), nullptr, nullptr, argv.data(), environ) != 0) continue;
      // Waits for the server's socket file, since a client can't connect before it exists: up to
      // 100 looks 50 ms apart, about five seconds.
      for (int i = 0; i < 100; ++i) {
        if (access(socket.c_str(), F_OK) == 0) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // this display was taken
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Stop();
    }
    why = "Xvfb did not start";
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waits for the exit so that no zombie is left behind. Setting pid_ back to -1 then makes a
    // further call, such as the destructor's, do nothing.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~XServer() { Stop(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

platform::SdlPresenterStats g_verified;

// Uses the window that BeginCreate stored, so it relies on begin_create having run first. The null
// game it returns is fine here because the frame functions never use their argument.
game::Game* PlaceAndFinish() {
  // What the renderer's display creation does for the game window.
  platform::PlaceGameWindow(g_game.window, 800, 600);
  return nullptr;
}

void VerifyingRender(game::Game* game) {
  // The count is read before Render raises it, so this holds once, at the start of the second
  // frame. That is why one verification is expected over four frames.
  if (g_game.renders == 1) platform::RequestSdlPresentVerify();
  Render(game);
  // Copied after every frame, so the test can read the last state once the loop has ended.
  g_verified = platform::GetSdlPresenterStats();
}

TEST_F(SdlHostTest, TheRealWindowUnderAnXServer) {
  for (const char* library : {"libX11.so.6", "libxcb.so.1", "libXext.so.6", "libXcursor.so.1", "libXi.so.6",
                              "libXrandr.so.2", "libXfixes.so.3", "libXrender.so.1", "libXss.so.1",
                              "libXxf86vm.so.1", "libX11-xcb.so.1", "libdbus-1.so.3", "libGL.so.1",
                              "libGLX_mesa.so.0", "libGLX.so.0", "libEGL.so.1", "libEGL_mesa.so.0",
                              "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(library, RTLD_NOW | RTLD_NODELETE);
  XServer server;
  std::string why;
  // Stops the test before the display variable, the driver hint or the hooks are changed, so a
  // failed start leaves nothing to restore.
  ASSERT_TRUE(server.Start(why)) << why;
  // SDL picks its video driver when video starts, so video is shut down before the new display and
  // hint are set.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  const char* old_display = std::getenv("DISPLAY");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  const std::string saved_display = old_display != nullptr ? old_display : "";
  setenv("DISPLAY", server.display().c_str(), 1);
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  platform::GameHooks hooks = platform::GetGameHooks();
  hooks.finish_create = PlaceAndFinish;
  platform::SetGameHooks(hooks);
  game::SetDefaultGameFrame(Update, VerifyingRender, nullptr);
  g_game.close_after = 4;
  const int result = RunWindowedGame();
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string used = driver != nullptr ? driver : "";
  // Closes SDL's X connection while the server is still alive. Xlib ends the whole process by
  // default when its server disappears, so this must come before the XServer object is destroyed.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, nullptr, SDL_HINT_OVERRIDE);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (saved_display.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", saved_display.c_str(), 1);
  }
  // Guards against a hollow pass: with another driver the loop could end just as well without any
  // X window.
  EXPECT_EQ(used, "x11");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_game.renders, 4);  // the posted close ended the loop
  EXPECT_TRUE(Logged("sdl window: placed framed at ("));
  EXPECT_TRUE(Logged("client 800x600 (asked 800x600)"));
  EXPECT_EQ(g_verified.verify_count, 1);
  EXPECT_GT(g_verified.verify_pixels, 0);
  EXPECT_EQ(g_verified.verify_mismatches, 0);
  EXPECT_EQ(g_verified.nonblack_border_pixels, 0);
  EXPECT_TRUE(Logged("sdl window: close requested (1), quitting"));
}

}  // namespace
}  // namespace vux::host
