#include <string>

#include "base/pack_path.h"
#include "content/scenario_load.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "host/game.h"
#include "host/game_services.h"
#include "host/world_test_state.h"
#include "world/ferry.h"
#include "world/world.h"

namespace vux::game {
namespace {

world::World* CreateWorld(const char* key, bool loading) {
  Context& context = GetContext();
  return world::Create(context.cursor, context.input, key, loading);
}
void DestroyWorld(world::World* world) { world::Destroy(world); }
void UpdateWorld(world::World& world) { world::Update(world); }
void DrawWorld(world::World& world) { world::Draw(world); }
void DrawOverlays(world::World& world) { world::DrawObjectOverlays(world); }
bool Paused(world::World& world) { return world.paused; }
float TimeOfDay(world::World& world) { return world.day_time; }
bool PopDueBoat(world::World& world, ferry::Arrival* arrival) {
  return world.ferry != nullptr && ferry::ferry_facade::PopDueBoat(world.ferry, arrival);
}
int PlayLoop(const char* sample) { return Services().PlayLoop(sample); }
void SetChannelVolume(int channel, float volume) { Services().SetChannelVolume(channel, volume); }
void StopAllChannels() { Services().StopAllChannels(); }

std::string ScenarioKey() {
  Game* game = GetContext().game;
  scenario_load::Campaign campaign;
  std::string error;
  if (!scenario_load::LoadCampaign(pack_path::Selected(), campaign, error)) {
    FatalError("%s", ("Campaign: " + error + ". Import the game data again").c_str());
  }
  const bool sandbox = game != nullptr && game->sandbox_mode;
  return SelectedScenarioKey(sandbox ? campaign.sandbox_scenarios : campaign.campaign_scenarios,
                             game != nullptr ? game->selected_scenario : 0);
}

}  // namespace

// The map view, the scripted sound's crowd and the objects' arrival host are
// linked in as those parts arrive; until then their steps are skipped.
InWorldLinks LiveInWorldLinks() {
  InWorldLinks links;
  links.create_world = CreateWorld;
  links.destroy_world = DestroyWorld;
  links.update_world = UpdateWorld;
  links.draw_world = DrawWorld;
  links.draw_overlays = DrawOverlays;
  links.paused = Paused;
  links.time_of_day = TimeOfDay;
  links.pop_due_boat = PopDueBoat;
  links.play_loop = PlayLoop;
  links.set_channel_volume = SetChannelVolume;
  links.stop_all_channels = StopAllChannels;
  links.scenario_key = ScenarioKey;
  return links;
}

}  // namespace vux::game
