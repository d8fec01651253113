// Fuzzes the harness script reader: any bytes read as a script (headless or
// not) and as a script list, every argument through the '$' substitution and
// every line through the log tap and the assertion commands. Nothing may
// fault, the refusal rules must hold, and a refused script runs nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "automation/assertions.h"
#include "automation/harness.h"
#include "automation/probes.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Drive(const vux::test::ParsedScript& script) {
  Check(script.refused.empty() || script.commands.empty());
  for (const vux::test::ScriptCommand& command : script.commands) {
    Check(!command.name.empty() && command.name.front() != '#');
    std::string line = "autotest: " + command.name;
    for (const std::string& argument : command.args) {
      std::string out;
      std::string missing;
      vux::test::SubstituteValues(argument, out, missing);
      line += " " + argument;
    }
    vux::test::AssertionLogTap(line.c_str());
    vux::test::ExecuteAssertionCommand(command.name, command.args);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Drive(vux::test::ParseScript(text, false));
  const vux::test::ParsedScript headless = vux::test::ParseScript(text, true);
  for (const vux::test::ScriptCommand& command : headless.commands) {
    Check(command.name != "click" && command.name.rfind("gui-", 0) != 0);
  }
  Drive(headless);
  for (const auto& path : vux::test::ParseScriptList(text, "/scripts")) Check(!path.empty());
  vux::test::ResetAssertions();
  return 0;
}
