/*
 * Loading a saved World is checked as a sequence: every reader link appends its name to one shared
 * list, which must equal the expected order, with the watchdog limit raised before the first
 * section and put back after the last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

TEST(WorldLoad, SectionsAreReadInTheirOrderUnderARaisedWatchdog) {
  TrapFatalErrors trap;
  testsupport::InstallFakeObjectLinks();
  world::HostLinks h;
  g_exchangeWatchdogLimit = [](int ms) {
    Calls().push_back("watchdog " + std::to_string(ms));
    // Raising the limit returns 30000 as the earlier value, so the final "watchdog 30000" shows
    // that loading restores what it was given.
    return ms == 120000 ? 30000 : 0;
  };
  h.read_world = [](world::World&) -> std::uint32_t {
    Calls().push_back("world");
    // This value must reach script_set_state, where it is recorded as "state 7".
    return 7;
  };
  h.script_set_state = [](world::WorldScript&, std::uint32_t state) { Calls().push_back("state " + std::to_string(state)); };
  h.read_map = [](map::Grid&) { Calls().push_back("map"); };
  h.read_objects = [](object::Manager&) { Calls().push_back("objects"); };
  h.read_player = [](player::Player&) { Calls().push_back("player"); };
  h.read_manager = [](const char* name, world::World&) { Calls().push_back(name); };
  h.read_view = [](ui::MapView*) { Calls().push_back("view"); };
  h.loading_bar = [](float f) { Calls().push_back("bar " + std::to_string(static_cast<int>(f))); };
  world::SetHostLinks(h);
  world::World* w = testsupport::CreateBareWorld(testsupport::SmallParams(), 600);
  int script = 0;
  w->world_script = reinterpret_cast<world::WorldScript*>(&script);
  GridPtr grid = GridOf(Terrain(0x80000001u));
  w->map_grid = grid.get();
  // Drops anything recorded while the World was being created.
  Calls().clear();
  world::LoadFromSave(*w);
  const std::vector<std::string> expected = {
      "watchdog 120000", "world",          "state 7",         "map",
      "objects",         "player",         "FerryManager",    "EventManager",
      "RepairManager",   "FeedbackManager", "MessageHandler", "view",
      "CleaningManager", "ConstructionManager", "Weather",    "bar 1",
      "watchdog 30000"};
  EXPECT_EQ(Calls(), expected);
  // The grid belongs to the local GridPtr, so it is detached before the World is destroyed.
  w->map_grid = nullptr;
  world::Destroy(w);
  world::SetHostLinks({});
  world::SetObjectLinks({});
  g_exchangeWatchdogLimit = nullptr;
}

}  // namespace
}  // namespace vux::world_test
