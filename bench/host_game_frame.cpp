// The game shell's share of a frame: the update and render outside the World
// (clock, input, state update, the GUI manager with eight open dialogs, the
// composition over the scene and the present), at most 0.5 ms; and
// landing a 300-guest boat, at most 2 ms, so that a boat never hitches the
// 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "game/game_hooks.h"
#include "game/rand.h"
#include "host/game.h"
#include "gui/gui_layouts.h"
#include "gui/manager.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/world_test_state.h"
#include "render/sprite_bank.h"
#include "world/ferry.h"

namespace {

namespace fs = std::filesystem;

// The created game on a small pack, with the program's own services and the
// GUI manager: the main menu's layout holds eight dialogs, all open.
void BM_FrameOutsideTheWorld(benchmark::State& state) {
  const fs::path directory = fs::temp_directory_path() / ("vux-bench-frame-" + std::to_string(getpid()));
  fs::create_directories(directory);
  const fs::path previous = fs::current_path();
  fs::current_path(directory);
  unsetenv("VUX_PACK");
  const vux::testsupport::FixturePack pack(directory);
  vux::testsupport::WriteStandardPack(pack);
  vux::testsupport::WriteGameCreationAssets(pack);
  std::string menu = "#vux-gui 1\n";
  for (int i = 0; i < 8; ++i) {
    const int x = 40 + 60 * i;
    menu += "DialogItem Menu" + std::to_string(i) + "(" + std::to_string(x) + ",60," + std::to_string(x + 200) +
            ",360,none," + std::to_string(20 + i) + ",0) {\r\n}\r\n";
  }
  pack.Write("gui/main_menu.gui", menu);
  vux::ui::ConfigureSpriteBank(pack.dir() / "sprites");
  vux::audio::ConfigureSamples(directory.u16string());
  vux::gui::gui_layouts::Reset();
  vux::gui::gui_layouts::LoadPack(pack.dir());
  vux::game::SetServices(&vux::game::LiveServices());
  vux::game::InstallGuiManagerHost();
  vux::game::Game* game = vux::game::game_api::Create(nullptr, nullptr);
  vux::game::game_api::SetNextState(vux::game::kMainMenu);
  vux::game::game_api::Update(game);
  for (int i = 0; i < 8; ++i) game->gui_manager.get()->ShowDialog(("Menu" + std::to_string(i)).c_str(), nullptr, false);
  state.counters["dialogs"] = game->gui_manager.get()->GetDialogCount();
  for (auto _ : state) {
    vux::game::game_api::Update(game);
    vux::game::game_api::Render(game);
  }
  vux::game::game_api::Destroy();
  vux::ui::SetGuiManagerHost({});
  vux::game::SetServices(nullptr);
  vux::gui::gui_layouts::Reset();
  fs::current_path(previous);
  fs::remove_all(directory);
}
BENCHMARK(BM_FrameOutsideTheWorld)->Unit(benchmark::kMicrosecond);

class BenchWorld : public vux::game::ArrivalHost {
 public:
  std::vector<int> ObjectsNamed(const char* name) override {
    return std::string(name) == "WHARF" ? std::vector<int>{1} : std::vector<int>{};
  }
  int GuestTypeCount() override { return 12; }
  int CreateVehicle(const char*) override { return next++; }
  int CreateGuest(int, int) override { return next++; }
  float ResortRating() override { return 60; }
  void SetOpinions(int, const float (&opinions)[8]) override { sink += opinions[7]; }
  void PostMessage(int receiver, int, int, float delay) override {
    sink += delay;
    messages.push_back(receiver);
  }
  void SetPassengers(int, const std::vector<int>& guests) override { sink += static_cast<float>(guests.size()); }
  std::u16string Text(const char*) override { return u"%d guests arrived by ferry"; }
  void AddFeedback(const std::u16string& text, int) override { sink += static_cast<float>(text.size()); }
  int next = 10;
  float sink = 0;
  std::vector<int> messages;
};

void BM_Arrival300Guests(benchmark::State& state) {
  vux::ferry::Arrival arrival;
  arrival.kind = 1;
  arrival.total = 300;
  for (int i = 0; i < 12; ++i) arrival.per_type[i] = 25;
  vux::game::SeedGameRand(7);
  for (auto _ : state) {
    BenchWorld world;
    world.messages.reserve(1024);
    const vux::game::ArrivalResult result = vux::game::LandArrival(world, arrival);
    benchmark::DoNotOptimize(result.guests.data());
    benchmark::DoNotOptimize(world.sink);
  }
}
BENCHMARK(BM_Arrival300Guests)->Unit(benchmark::kMicrosecond);

}  // namespace
