#pragma once
// The vux-convert program: one sub-command per run, named by the first
// argument. Report lines go to `out`; the usage text and every "error: "
// line go to `err`. Returns the exit code: 0 success, 1 failure (after one
// "error: " line), 2 usage error (after the whole usage text, and nothing on
// `out`). No exception leaves it: any failure inside a command is reported as
// "error: <stage or sub-command>: <message>" with exit code 1.
#include <cstdio>
#include <string>
#include <vector>

namespace vux::cli {

// `args` are the process arguments after the program's own name.
int RunVuxConvert(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace vux::cli
