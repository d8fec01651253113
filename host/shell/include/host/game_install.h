#pragma once
// Installs the game API into the platform's hooks (the windowless and the
// windowed creation, destruction) and its test drivers' start-up step.
namespace vux::host {
void InstallGameApi();
// Every link record and start-up step the program installs before it opens
// the game, in the program's order: the program and its tests share it.
void InstallProgramSteps();
}  // namespace vux::host
