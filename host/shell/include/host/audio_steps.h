#pragma once
// Installs the audio start-up steps into the bootstrap (the sound bank's
// directories and the sound script's pack directory) and the World's sound
// script links.
namespace vux::host {

void InstallAudioSteps();
// The World makes and frees its sound script through these links; the
// script finds sprites in the sprite bank and objects by id.
void InstallScriptedSoundLinks();

}  // namespace vux::host
