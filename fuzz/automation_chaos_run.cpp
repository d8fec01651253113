// Fuzzes the chaos run file reader: any text gives a run whose values its
// checks allow, or one of the reader's messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "automation/chaos_run.h"
#include "commands/command_text.h"
#include "commands/replay_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool LinePrefixed(const std::string& message) {
  if (message.rfind("line ", 0) != 0) return false;
  std::size_t i = 5;
  while (i < message.size() && message[i] >= '0' && message[i] <= '9') ++i;
  return i > 5 && message.compare(i, 2, ": ") == 0 && message.size() > i + 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto run = vux::chaos::ReadChaosRun(text, &error)) {
    Check(error.empty());
    Check(vux::command::ParseStartScenario(run->start).has_value());
    Check(run->max_ticks > 0 && run->fixed_dt > 0 && run->checkpoint_every > 0);
    Check(!run->save_at || *run->save_at < run->max_ticks);
    Check(run->family.empty() || run->commands.empty());
  } else {
    Check(LinePrefixed(error) || error == "empty chaos run file" || error == "start and max-ticks are required" ||
          error == "save-at must be below max-ticks");
  }
  return 0;
}
