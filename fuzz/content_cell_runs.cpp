// Fuzzes the conversion of a cell run form into cell words.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "content/cell_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const nlohmann::json runs = nlohmann::json::parse(data, data + size, nullptr, false);
  if (runs.is_discarded()) return 0;
  try {
    const nlohmann::json words = vux::formats::CellRunsToWords(runs);
    if (words.size() > vux::formats::kMapGridCells) __builtin_trap();
    // Runs of the words must give the same words back.
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(words.dump());
    const nlohmann::json again =
        vux::formats::CellRunsToWords(nlohmann::json::parse(vux::formats::CellWordsToRuns(ordered).dump()));
    if (again != words) __builtin_trap();
  } catch (const nlohmann::json::exception&) {
  } catch (const std::length_error&) {
  }
  return 0;
}
