/*
 * Serves the host configuration through linked functions where set and a local copy otherwise;
 * each pointer is tested separately.
 */
#include "platform/host_config.h"

#include <cstdlib>

namespace vux::platform {
namespace {
HostConfigLink g_link;
HostConfig g_local;
}  // namespace

void SetHostConfigLink(const HostConfigLink& link) { g_link = link; }

HostConfig CurrentHostConfig() { return g_link.get != nullptr ? g_link.get() : g_local; }

void SetConfigWindowed(bool windowed) {
  if (g_link.set_windowed != nullptr) {
    g_link.set_windowed(windowed);
  } else {
    g_local.windowed = windowed;
  }
}

// Only presence counts: VUX_HIDDEN=0 also requests hidden mode.
bool HiddenModeRequested() { return std::getenv("VUX_HIDDEN") != nullptr; }

}  // namespace vux::platform
