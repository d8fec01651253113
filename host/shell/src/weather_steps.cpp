/*
 * Joins the weather to the World and to the shell, then files the weather and event test drivers
 * as bootstrap steps. The host links are read, extended and written back, so entries from other
 * installers stay.
 */
#include "host/weather_steps.h"

#include <string>

#include "host/bootstrap.h"
#include "world/events.h"
#include "world/weather.h"
#include "world/world_links.h"

namespace vux::host {

void InstallWeatherSteps() {
  world::HostLinks links = world::GetHostLinks();
  weather::FillHostLinks(links);
  world::SetHostLinks(links);
  LinkWeatherServices();
  SetInitStep("vux::weather::RegisterTestDrivers",
              [](const std::u16string&) { return weather::RegisterTestDrivers(); });
  SetInitStep("vux::disaster::RegisterEventTestDrivers",
              [](const std::u16string&) { return disaster::RegisterEventTestDrivers(); });
}

}  // namespace vux::host
