#pragma once
// Links the automation harness to the game: fills its game links (states,
// flags, update and render, clock, command loop) and installs its two
// start-up steps, "vux::test::InitAutotest" and "vux::test::InitHeadless".
namespace vux::host {
void InstallHarnessSteps();
}  // namespace vux::host
