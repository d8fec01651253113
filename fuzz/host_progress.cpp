// Fuzzes the campaign progress readers over arbitrary bytes: "progress.json"
// and the older "sp.bin". Nothing may fault; what either accepts holds 12
// words 0..15 and survives a write and a read of "progress.json" unchanged;
// a refused file leaves the words as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/scenario_progress.h"

namespace progress = vux::game::scenario_progress;

namespace {

void CheckAccepted(const progress::Words& words) {
  for (const std::int32_t word : words) {
    if (word < 0 || word > 15) std::abort();
  }
  progress::Words back;
  back.fill(-7);
  if (!progress::ParseProgressJson(progress::ProgressJson(words), back) || back != words) std::abort();
}

void Check(bool accepted, const progress::Words& words, const progress::Words& before) {
  if (accepted) {
    CheckAccepted(words);
  } else if (words != before) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  progress::Words before;
  before.fill(-1);
  progress::Words words = before;
  Check(progress::ParseProgressJson(bytes, words), words, before);
  words = before;
  Check(progress::ParseSpBin(bytes, words), words, before);
  // The same bytes as indices and a selection for the range-checked helpers.
  if (size >= 8) {
    std::int32_t index = 0;
    std::int32_t entries = 0;
    for (int i = 0; i < 4; ++i) index |= static_cast<std::int32_t>(std::uint32_t{data[i]} << (8 * i));
    for (int i = 0; i < 4; ++i) entries |= static_cast<std::int32_t>(std::uint32_t{data[4 + i]} << (8 * i));
    progress::Words table;
    table.fill(2);
    progress::Complete(table, index, static_cast<std::size_t>(static_cast<std::uint32_t>(entries) % 64));
    (void)progress::Word(table, index);
    const std::int32_t selected =
        progress::SelectionAfterLoad(table, static_cast<std::uint32_t>(entries) % 64, (data[0] & 1) != 0);
    if (selected < 0 || selected > 63) std::abort();
  }
  return 0;
}
