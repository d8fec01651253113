// The command layer's script commands that play through the command loop:
// "command <text>" submits one player command, "command-report" logs the
// loop's counters. (The placement and object queries of this family are not
// in this build.)
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/game_links.h"
#include "base/log.h"
#include "commands/command_text.h"
#include "game_access.h"

namespace vux::test {

bool ExecuteCommandLayerCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name == "command") {
    std::string text;
    for (const std::string& word : args) text += (text.empty() ? "" : " ") + word;
    std::string error;
    const std::optional<command::Command> parsed = command::Parse(text, &error);
    if (!parsed) {
      log::Write("autotest: FAILED command %s: %s", text.c_str(), error.c_str());
      return true;
    }
    log::Write("autotest: command %s", text.c_str());
    if (Links().submit_command != nullptr) Links().submit_command(*parsed);
    return true;
  }
  if (name == "command-report") {
    const LoopStats s = game_access::CommandLoopStats();
    log::Write(
        "autotest: command-report tick=%u applied=%u rejected=%u dropped=%u pending=%u last-applied=%d "
        "in-world=%d",
        s.tick, s.applied, s.rejected, s.dropped, s.pending, s.last_applied ? 1 : 0, s.in_world ? 1 : 0);
    return true;
  }
  return false;
}

}  // namespace vux::test
