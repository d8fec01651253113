// The game program. Subsystems that exist install their start-up steps and
// hooks here before the launcher runs.
#include "host/launcher.h"
#include "host/sdl_host.h"

int main(int argc, char** argv) {
  vux::host::InstallSdlHost();
  return vux::launcher::Main(argc, argv);
}
