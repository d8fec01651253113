#pragma once
// Puts the weather and the events manager into the World's service slots.
namespace vux::host {
// Fills the weather and events entries of the World's host links, keeping
// the others, and installs the weather's driver step; call before the first
// World is made.
void InstallWeatherSteps();
}  // namespace vux::host
