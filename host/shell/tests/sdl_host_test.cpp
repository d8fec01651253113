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
  std::vector<std::uint16_t> pixels(800 * 600);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i * 37);
  platform::PresentBackBuffer(pixels.data(), 1600, 800, 600, true);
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
  EXPECT_TRUE(Logged("platform-main: C++ WinMain running the message loop (windowed 1, show 10, SDL window)"));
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
  EXPECT_EQ(RunWindowedGame(), 1);
  EXPECT_EQ(g_game.begun, 0);
}

}  // namespace
}  // namespace vux::host
