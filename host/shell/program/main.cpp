// The game program. Subsystems that exist install their start-up steps and
// hooks here before the launcher runs.
#include <csignal>

#include "host/launcher.h"
#include "host/sdl_host.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) would kill the game with SIGXFSZ in the
  // middle of a save and leave a temporary file behind; ignored, the write
  // fails with EFBIG instead, which the save reports, keeping the previous
  // save and removing its temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
  vux::host::InstallSdlHost();
  return vux::launcher::Main(argc, argv);
}
