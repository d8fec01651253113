// The test suite's set-up: converts the demo resort and the harness
// installation once into <directory> for every test process that ctest
// starts after it (they find it through VUX_SHARED_DEMO). A folder already
// written by this build of the program is kept as it is.
//   vux-shared-demo <directory>
#include <cstdio>
#include <exception>
#include <string>

#include "convert_testsupport/shared_demo.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs("usage: vux-shared-demo <directory>\n", stderr);
    return 2;
  }
  bool converted = false;
  std::string error;
  bool written = false;
  try {
    written = vux::testsupport::WriteSharedDemo(argv[1], converted, error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!written) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s %s\n", converted ? "converted into" : "up to date:", argv[1]);
  return 0;
}
