// The map's modes fed arbitrary pointer, button, wheel and key sequences over
// a small resort: modes switch through the GUI manager's frame, the catalog
// choice (context values 0, 3 and 5) and the staff member to send change
// under them, staff and scenery come and go, the path tiles (the pavement
// and grass previews' sprites) come and go, and the pointer's tile may lie
// outside the map. Commands are only recorded: the modes never change the
// World themselves, and every tile a command names lies on the map.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "commands/command.h"
#include "game/context.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui_testsupport/manager_fixtures.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "testsupport/fuzz_input.h"
#include "world/map.h"
#include "world/path_tiles.h"
#include "world/world.h"
#include "world_testsupport/jobs_world.h"

namespace {

using vux::testsupport::FuzzInput;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Input {
  vux::ui::MouseState mouse;
  std::set<int> pressed, held;
  std::uint32_t tile_x = 0, tile_y = 0;
  bool tile_known = true;
  std::uint64_t commands = 0;
};
Input g_in;

bool OnMap(std::int64_t x, std::int64_t y) { return x >= 0 && y >= 0 && x < 128 && y < 128; }

// Every tile a command names lies on the map (the modes check before asking).
void CheckCommand(const vux::command::Command& c) {
  ++g_in.commands;
  std::visit(
      [](const auto& command) {
        if constexpr (requires { command.x; command.y; }) {
          // Tile commands only; SendStaff carries a world point.
          if constexpr (std::is_integral_v<decltype(command.x)>)
            Check(OnMap(static_cast<std::int64_t>(command.x), static_cast<std::int64_t>(command.y)));
        }
      },
      c);
}

struct Harness {
  Harness() : texts({"T"}) {
    vux::gui::testing::SetUpRenderer(renderer, 64, 64);
    vux::game::GetContext().renderer = &renderer;
    vux::gui::testing::BindStandIns();
    world = vux::testsupport::CreateJobsWorld();
    bank = vux::gui::testing::MemoryBank({{"PathTile_10", 40, 20, 1}, {"Grass08", 40, 20, 2}});
    vux::ui::SetSpriteBank(bank.get());
    tiles.pavement_name = "PathTile_10";
    tiles.grass_name = "Grass08";
    cells = world->map_grid->cells;
    objects = vux::testsupport::Fakes(*world);
    vux::ui::GuiManagerHost host;
    host.read_mouse = [](vux::ui::MouseState& state) { state = g_in.mouse; };
    host.make_mode = vux::gui::MakeGuiMode;
    vux::ui::SetGuiManagerHost(host);
    vux::gui::GuiModeServices services;
    services.world = [] { return vux::game::GetContext().world; };
    services.screen_to_tile = [](int, int, vux::map::Tile& tile, float point[3]) {
      tile = {g_in.tile_x, g_in.tile_y};
      point[0] = static_cast<float>(g_in.tile_x) * 64.0f;
      point[1] = static_cast<float>(g_in.tile_y) * 64.0f;
      point[2] = 0.0f;
      return g_in.tile_known;
    };
    // Points of tiles far off the map project far off the screen.
    services.world_to_screen = [](const float p[3], int& x, int& y) {
      x = static_cast<int>(std::clamp(p[0] / 64.0f, -1.0e6f, 1.0e6f));
      y = static_cast<int>(std::clamp(p[1] / 64.0f, -1.0e6f, 1.0e6f));
      return true;
    };
    services.key_pressed = [](int code) { return g_in.pressed.count(code) != 0; };
    services.key_held = [](int code) { return g_in.held.count(code) != 0; };
    services.direction_count = [] { return 4; };
    services.first_under_cursor = [](int x, int, bool) { return x % 7 == 0 ? static_cast<std::int32_t>(x % 13) : -1; };
    services.any_under_cursor = [](int x, int) { return x % 3 == 0; };
    services.select_guests_in = [](float, float, float, float) { return 1; };
    services.building_has_job = [](std::int32_t id) { return id % 2 == 0; };
    services.scenery_cleanable = [](std::int32_t id) { return id % 3 == 0; };
    services.scenery_repairable = [](std::int32_t id) { return id % 5 == 0; };
    vux::gui::SetGuiModeServices(services);
    vux::gui::ControlHooks hooks;
    hooks.submit_command = CheckCommand;
    vux::gui::SetControlHooks(hooks);
    manager = std::make_unique<vux::ui::GuiManager>();
    const std::string layout =
        "MainItem {\r\n Button(0,550,100,600,b,T,CameraMode,None)\r\n}\r\n"
        "DialogItem SceneryPanel(600,0,800,200,none,1,1) {\r\n}\r\n"
        "DialogItem CameraControls(0,0,100,40,none,2,0) {\r\n}\r\n";
    manager->LoadScriptText(layout.data(), static_cast<unsigned>(layout.size()));
  }
  void Reset() {
    world->map_grid->cells = cells;
    vux::testsupport::Fakes(*world) = objects;
    world->player->cash = 1000.0f;
    world->path_tiles = &tiles;
  }
  vux::gui::testing::ScratchTexts texts;
  vux::ui::Renderer renderer;
  vux::world::World* world = nullptr;
  std::unique_ptr<vux::ui::SpriteBank> bank;
  vux::path::PathTiles tiles;  // the World borrows it; the harness lives as long as the process
  std::vector<vux::map::GridCell> cells;
  vux::testsupport::FakeObjects objects;
  std::unique_ptr<vux::ui::GuiManager> manager;
};

std::uint32_t TakeCoordinate(FuzzInput& in) {
  const auto b = in.Take<std::uint8_t>();
  if (b >= 250) return 0xFFFFFFF0u + b % 16;
  return b < 140 ? b : 128u + b % 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  harness.Reset();
  vux::ui::GuiManager& gui = *harness.manager;
  FuzzInput in(data, size);
  g_in = Input{};
  const std::vector<vux::map::GridCell> before = harness.world->map_grid->cells;
  for (int step = 0; step < 200 && in.More(); ++step) {
    const auto op = in.Take<std::uint8_t>();
    const auto arg = in.Take<std::uint8_t>();
    switch (op % 10) {
      case 0: gui.SetMode(arg % 12); break;
      case 1: gui.SetContext(arg % 2 == 0 ? 0 : 5, in.Take<std::int8_t>() % 16); break;
      case 2: gui.SetContext(3, in.Take<std::int32_t>()); break;
      case 3:
        g_in.tile_x = TakeCoordinate(in);
        g_in.tile_y = TakeCoordinate(in);
        g_in.tile_known = (arg & 1) == 0;
        break;
      case 4:
        g_in.pressed.clear();
        g_in.held.clear();
        for (int bits = arg; const int code : {vux::gui::kKeyEscape, vux::gui::kKeySpace, vux::gui::kKeyLeftShift}) {
          if ((bits & 1) != 0) g_in.pressed.insert(code);
          if ((bits & 2) != 0) g_in.held.insert(code);
          bits >>= 2;
        }
        break;
      case 5:
        g_in.mouse = {in.Take<std::int16_t>(), in.Take<std::int16_t>(), in.Take<std::int8_t>() % 3, arg % 4,
                      (arg >> 2) % 4};
        gui.Update(static_cast<float>(arg) / 128.0f);
        break;
      case 6: gui.DrawSurfaces(); break;
      case 7:
        if (vux::ui::GuiMode* mode = gui.ModeObject()) mode->DrawScreen();
        break;
      case 8: {
        // Staff and scenery appear and go under the modes.
        auto& fakes = vux::testsupport::Fakes(*harness.world);
        if ((arg & 1) != 0) {
          fakes.Add(6 + arg % 7, arg % 4 == 1 ? "bench" : "staff");
        } else if (!fakes.objects.empty()) {
          const std::int32_t gone = std::prev(fakes.objects.end())->first;
          fakes.objects.erase(gone);
          for (auto& list : fakes.lists) std::erase(list, gone);
        }
        gui.SetContext(9, in.Take<std::int8_t>());
        break;
      }
      case 9:
        if ((arg & 1) != 0) {
          harness.world->path_tiles = harness.world->path_tiles != nullptr ? nullptr : &harness.tiles;
          harness.tiles.full_frame = arg % 4;  // also past the sprite's frames
          break;
        }
        gui.RequestPhoto();
        gui.CapturePhotoIfRequested();
        break;
    }
  }
  Check(harness.world->map_grid->cells.size() == before.size());
  gui.SetMode(vux::ui::kModeNone);
  gui.CloseAllDialogs();
  gui.Update(0.0f);
  return 0;
}
