// vux-convert: turns a Mirtavale installation or CD into a pack, and old
// save slots into JSON saves.
#include <csignal>
#include <string>
#include <vector>

#include "convert_cli/vux_convert.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) would kill the run with SIGXFSZ and leave a
  // temporary file behind; ignored, the write fails with EFBIG instead, which
  // the writers report and clean up after.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return vux::cli::RunVuxConvert(args, stdout, stderr);
}
