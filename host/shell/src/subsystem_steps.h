#pragma once
// The start-up steps of the subsystems below the shell that exist so far:
// installed with SetInitStep before the bootstrap runs, as each subsystem's
// own step rather than a reach from below.
namespace vux::host {

// The script vocabularies, the map pack directory, the sprite bank and
// animation folders, and the text-table and palette self-check drivers.
void InstallSubsystemInitSteps();

}  // namespace vux::host
