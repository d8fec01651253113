#include "host/weather_steps.h"

#include "world/weather.h"
#include "world/world_links.h"

namespace vux::host {

void InstallWeatherSteps() {
  world::HostLinks links = world::GetHostLinks();
  weather::FillHostLinks(links);
  world::SetHostLinks(links);
}

}  // namespace vux::host
