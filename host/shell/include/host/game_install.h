#pragma once
// Installs the game API into the platform's hooks (the windowless and the
// windowed creation, destruction) and its test drivers' start-up step.
namespace vux::host {
void InstallGameApi();
}  // namespace vux::host
