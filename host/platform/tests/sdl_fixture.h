/*
 * Holds the captured log lines and the host configuration in function-local statics, so all test
 * files of one program share a single copy of them. SdlWindowTest hooks both up before a test and
 * unhooks them afterwards.
 */
#pragma once
// Shared by the SDL host tests: a captured log and a game window on SDL's
// dummy (or a chosen) video driver, torn down after each test.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/event_pump.h"
#include "platform/host_config.h"
#include "platform/sdl_window.h"

namespace vux::platform::testing {

inline std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void Tap(const char* message) { LogLines().emplace_back(message); }

// Counts lines that contain the text, so a line with it twice counts once.
inline int CountLines(const std::string& needle) {
  const auto& lines = LogLines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
}

inline HostConfig& TestConfig() {
  static HostConfig config;
  return config;
}
inline void UseTestConfig(const HostConfig& config) {
  TestConfig() = config;
  // The getter copies the configuration when it is called, so a later UseTestConfig takes effect
  // without a new window.
  SetHostConfigLink({[] { return TestConfig(); }, [](bool w) { TestConfig().windowed = w; }});
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogLines().clear();
    log::SetTap(Tap);
    UseTestConfig(HostConfig{});
    ResetSdlPump();
  }
  void TearDown() override {
    // The window goes before the flush, so events raised by destroying it are discarded too and
    // cannot reach the next test.
    DestroySdlGameWindow();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ResetSdlPump();
    log::SetTap(nullptr);
    SetHostConfigLink({});
  }
  void* Open(int width = 800, int height = 600) {
    void* window = CreateSdlGameWindow(nullptr, width, height, "Mirta Vale");
    EXPECT_NE(window, nullptr) << SDL_GetError();
    return window;
  }
  // Blocks of 8 by 8 pixels with different values, so shifted or swapped areas show up: block
  // (1,0) holds 2113 and block (0,1) holds 4099. Rows are packed, making the pitch twice the
  // width.
  static std::vector<std::uint16_t> Pattern(int width, int height) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * width + x] =
            static_cast<std::uint16_t>(((x / 8) * 2113 + (y / 8) * 4099) & 0xFFFF);
    return pixels;
  }
};

}  // namespace vux::platform::testing
