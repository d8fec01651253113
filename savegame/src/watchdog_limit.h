#pragma once
// The watchdog hook's limit while a save is written or a load is read.
#include "world/world_links.h"

namespace vux::game {

inline constexpr int kSaveWatchdogMs = 120000;

// Sets the watchdog hook's limit for a save or a load and puts the old one back.
class WatchdogLimit {
 public:
  WatchdogLimit() {
    if (g_exchangeWatchdogLimit != nullptr) previous_ = g_exchangeWatchdogLimit(kSaveWatchdogMs);
  }
  ~WatchdogLimit() {
    if (g_exchangeWatchdogLimit != nullptr) g_exchangeWatchdogLimit(previous_);
  }
  WatchdogLimit(const WatchdogLimit&) = delete;
  WatchdogLimit& operator=(const WatchdogLimit&) = delete;

 private:
  int previous_ = 0;
};

}  // namespace vux::game
