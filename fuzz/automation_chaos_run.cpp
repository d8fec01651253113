// Fuzzes the chaos run file reader: any text gives a run whose values its
// checks allow, or one of the reader's messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/chaos_run.h"
#include "commands/command_text.h"
#include "commands/replay_file.h"
#include "testsupport/fuzz_input.h"

using vux::testsupport::FuzzCheck;
using vux::testsupport::LinePrefixed;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto run = vux::chaos::ReadChaosRun(text, &error)) {
    FuzzCheck(error.empty());
    FuzzCheck(vux::command::ParseStartScenario(run->start).has_value());
    FuzzCheck(run->max_ticks > 0 && run->fixed_dt > 0 && run->checkpoint_every > 0);
    FuzzCheck(!run->save_at || *run->save_at < run->max_ticks);
    FuzzCheck(run->family.empty() || run->commands.empty());
  } else {
    FuzzCheck(LinePrefixed(error) || error == "empty chaos run file" || error == "start and max-ticks are required" ||
          error == "save-at must be below max-ticks");
  }
  return 0;
}
