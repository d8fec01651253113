// Fuzzes the bot plan reader: any text gives a plan or "line N: expected
// '<name>: <words>'", and the four lookups hold for every name of the plan
// (Rows has a row per word, Wants a want per row, Ints an int per word).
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto plan = vux::bot::BotPlan::Parse(text, &error);
  if (!plan) {
    Check(error.rfind("line ", 0) == 0 && error.ends_with(": expected '<name>: <words>'"));
    return 0;
  }
  for (const auto& entry : plan->entries) {
    Check(!entry.name.empty() && entry.name.find_first_of(" \t:") == std::string::npos);
    const auto& words = plan->Words(entry.name);
    for (const std::string& word : words) Check(!word.empty() && word.find_first_of(" \t#") == std::string::npos);
    Check(plan->Ints(entry.name).size() == words.size());
    const auto rows = plan->Rows(entry.name);
    Check(rows.size() == words.size());
    for (const auto& row : rows) Check(!row.empty());
    Check(plan->Wants(entry.name).size() == rows.size());
  }
  return 0;
}
