#pragma once
// Installs the audio start-up steps into the bootstrap: the sound bank's
// directories and the sound script's pack directory.
namespace vux::host {

void InstallAudioSteps();

}  // namespace vux::host
