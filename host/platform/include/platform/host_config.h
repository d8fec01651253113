#pragma once
// The start-up configuration as the platform host sees it. The game shell
// owns the configuration and lends it here; without a link the defaults hold.
#include <cstdint>

namespace vux::platform {

struct HostConfig {
  bool windowed = true;
  bool confine_mouse = true;
  bool play_movie = true;
  std::int32_t max_fps = 60;  // 0 or less: unlimited
  double scale = 1.0;
  bool headless = false;
};

struct HostConfigLink {
  HostConfig (*get)() = nullptr;
  void (*set_windowed)(bool windowed) = nullptr;  // stores the new window mode
};
void SetHostConfigLink(const HostConfigLink& link);

HostConfig CurrentHostConfig();
// Through the link; without one only the local copy changes.
void SetConfigWindowed(bool windowed);

// "VUX_HIDDEN" is set (any value).
bool HiddenModeRequested();

}  // namespace vux::platform
