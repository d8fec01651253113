// The World's weather and events slots.
#include "world/events.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::weather {

// Fills the world's function slots with captureless lambdas, so that it can create, update, draw
// and destroy its weather and events through pointers; creation ignores the world passed in, while
// the update and draw slots hand on the pointer that world holds.
void FillHostLinks(world::HostLinks& links) {
  links.create_weather = [](world::World&) { return runtime::Create(); };
  links.destroy_weather = [](Weather* weather) { runtime::Destroy(weather); };
  links.update_weather_schedule = [](world::World& world) { runtime::UpdateSchedule(world.weather); };
  links.randomize_rain = [] { runtime::RandomizeRainDrops(); };
  links.draw_rain = [](world::World& world) { runtime::DrawRain(world.weather); };
  links.create_events = [](world::World&) { return disaster::event_facade::Create(); };
  links.destroy_events = [](disaster::Manager* events) { disaster::event_facade::Destroy(events); };
  links.update_events = [](world::World& world) { disaster::event_facade::Update(world.events); };
}

}  // namespace vux::weather
