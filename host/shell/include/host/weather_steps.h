#pragma once
// Puts the weather and the events manager into the World's service slots.
namespace vux::host {
// Fills the weather and events entries of the World's host links, keeping
// the others, and installs the weather's driver step; call before the first
// World is made.
void InstallWeatherSteps();
// Fills the weather's and the events manager's links with the objects of the
// current World, its grid, the map view, the sound and the beer definitions;
// entries whose subject is not built yet stay empty. InstallWeatherSteps
// calls it.
void LinkWeatherServices();
}  // namespace vux::host
