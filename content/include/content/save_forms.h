#pragma once
// The two forms of a save document. The engine writes and reads positional
// arrays (one value per desire, per commodity slot, per thought slot),
// parallel arrays (staff ids beside their busy flags) and the map's array of
// cell words; the file holds named records, arrays of rows without their
// trailing empty rows, and one run list per cell field. Both conversions work
// in place and touch nothing else of the document.
#include <nlohmann/json_fwd.hpp>

namespace vux::formats {

// Engine form to file form, just before the document is written.
void SlotsToRecords(nlohmann::ordered_json& document);

// File form to engine form, after a loaded document got its defaults. The
// cell runs may describe at most as many cells as the map has heights (or a
// full map grid); malformed runs raise the JSON library's errors and runs that
// cover more cells std::length_error. A checked document meets neither.
void RecordsToSlots(nlohmann::json& document);

}  // namespace vux::formats
