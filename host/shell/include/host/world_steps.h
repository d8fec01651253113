#pragma once
// Installs the World's start-up steps into the bootstrap (the feedback
// vocabulary and the self-check drivers of the world params, the World
// queries, the ferry and the feedback manager) and links the object model to
// the World. Call once before the bootstrap runs.
namespace vux::host {

void InstallWorldSteps();

}  // namespace vux::host
