// The game program. Subsystems that exist install their start-up steps and
// hooks here before the launcher runs.
#include "host/launcher.h"

int main(int argc, char** argv) { return vux::launcher::Main(argc, argv); }
