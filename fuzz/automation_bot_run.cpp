// Fuzzes the bot run file reader: any text gives a run or a message that
// begins "line N: " (or one of the two whole-file messages), and a run that
// was read holds values its checks allow. The same text also goes through
// the plan reader and its four lookups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "automation/bot.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool LinePrefixed(const std::string& message) {
  if (message.rfind("line ", 0) != 0) return false;
  std::size_t i = 5;
  while (i < message.size() && message[i] >= '0' && message[i] <= '9') ++i;
  return i > 5 && message.compare(i, 2, ": ") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto run = vux::bot::ReadBotRun(text, &error)) {
    Check(vux::bot::FindBot(run->bot) != nullptr && !run->start.empty() && run->max_ticks > 0);
    Check(run->fixed_dt > 0 && run->expect != vux::bot::Outcome::kRunning);
  } else {
    Check(LinePrefixed(error) || error == "empty bot run file" || error == "bot, start and max-ticks are required");
  }
  error.clear();
  if (const auto plan = vux::bot::BotPlan::Parse(text, &error)) {
    for (const auto& entry : plan->entries) {
      Check(!entry.name.empty());
      plan->Ints(entry.name);
      plan->Rows(entry.name);
      Check(plan->Wants(entry.name).size() == plan->Words(entry.name).size());
    }
  } else {
    Check(LinePrefixed(error));
  }
  return 0;
}
