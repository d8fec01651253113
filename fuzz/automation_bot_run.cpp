// Fuzzes the bot run file reader: any text gives a run or a message that
// begins "line N: " (or one of the two whole-file messages), and a run that
// was read holds values its checks allow. The same text also goes through
// the plan reader and its four lookups.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/bot.h"
#include "testsupport/fuzz_input.h"

using vux::testsupport::FuzzCheck;
using vux::testsupport::LinePrefixed;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto run = vux::bot::ReadBotRun(text, &error)) {
    FuzzCheck(vux::bot::FindBot(run->bot) != nullptr && !run->start.empty() && run->max_ticks > 0);
    FuzzCheck(run->fixed_dt > 0 && run->expect != vux::bot::Outcome::kRunning);
  } else {
    FuzzCheck(LinePrefixed(error) || error == "empty bot run file" || error == "bot, start and max-ticks are required");
  }
  error.clear();
  if (const auto plan = vux::bot::BotPlan::Parse(text, &error)) {
    for (const auto& entry : plan->entries) {
      FuzzCheck(!entry.name.empty());
      plan->Ints(entry.name);
      plan->Rows(entry.name);
      FuzzCheck(plan->Wants(entry.name).size() == plan->Words(entry.name).size());
    }
  } else {
    FuzzCheck(LinePrefixed(error));
  }
  return 0;
}
