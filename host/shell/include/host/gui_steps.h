#pragma once
// Connects the GUI library to the shell: fills the GUI's shell record (frame
// clock, main-item sprite names, own credit rows; no sound until the audio
// joins) and installs the start-up step that loads the pack's GUI content.
namespace vux::host {

void InstallGuiSteps();

}  // namespace vux::host
