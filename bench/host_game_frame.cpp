// The game shell's share of a frame: the update and render outside the World
// (state switch check, clock, command tick, state update, GUI hand-over,
// present) with the GUI's own work left to its stand-in, at most 0.5 ms; and
// landing a 300-guest boat, at most 2 ms, so that a boat never hitches the
// 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/context.h"
#include "game/game_hooks.h"
#include "game/rand.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/world_test_state.h"
#include "world/ferry.h"

namespace {

namespace fs = std::filesystem;

// Services that note nothing: the frame is measured, not the recording.
class QuietServices : public vux::game::GameServices {
 public:
  void GuiUpdate(float) override {}
  void GuiDrawSurfaces() override {}
  void GuiCompose() override {}
  void UpdateLoadInfoBox(vux::game::Game*) override {}
  void RunCommandTick(vux::game::Game*, bool) override {}
  void InputClearButtonState() override {}
  void InputUpdate() override {}
  void CursorUpdate() override {}
  void SoundUpdate(float) override {}
  void SetViewportFull() override {}
  void Present(bool) override {}
};

void BM_FrameOutsideTheWorld(benchmark::State& state) {
  const fs::path directory = fs::temp_directory_path() / ("vux-bench-frame-" + std::to_string(getpid()));
  fs::create_directories(directory);
  const fs::path previous = fs::current_path();
  fs::current_path(directory);
  QuietServices services;
  vux::game::SetServices(&services);
  vux::game::game_api::BeginCreate(nullptr, nullptr);
  vux::game::Game* game = vux::game::GetContext().game;
  vux::game::CreateGameStates(*game);
  game->current_state = game->next_state = game->states.states[vux::game::kMainMenu];
  game->current_state->Enter();
  for (auto _ : state) {
    vux::game::game_api::Update(game);
    vux::game::game_api::Render(game);
  }
  vux::game::DestroyGameRecord();
  vux::game::SetServices(nullptr);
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
