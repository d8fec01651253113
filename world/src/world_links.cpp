/*
 * Keeps one process-wide copy of each link table for the World to read; a setter replaces the
 * whole table, so links missing from the new one are lost.
 */
#include "world/world_links.h"

namespace vux::world {
namespace {

ObjectLinks& Objects() {
  static ObjectLinks links;
  return links;
}

HostLinks& Host() {
  static HostLinks links;
  return links;
}

}  // namespace

void SetObjectLinks(const ObjectLinks& links) { Objects() = links; }
const ObjectLinks& GetObjectLinks() { return Objects(); }
void SetHostLinks(const HostLinks& links) { Host() = links; }
const HostLinks& GetHostLinks() { return Host(); }

}  // namespace vux::world

namespace vux {

int (*g_exchangeWatchdogLimit)(int milliseconds) = nullptr;

}  // namespace vux
