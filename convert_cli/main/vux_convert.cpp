// vux-convert: turns a Mirtavale installation or CD into a pack, and old
// save slots into JSON saves.
#include <string>
#include <vector>

#include "convert_cli/vux_convert.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return vux::cli::RunVuxConvert(args, stdout, stderr);
}
