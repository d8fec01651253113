#pragma once
// The map cell word split into its 17 named bit fields, and the two document
// forms built from them: the record form (one object per cell, non-zero
// fields only) and the run form (one run-length list per field over all cells).
#include <cstddef>
#include <cstdint>
#include <span>

#include <nlohmann/json_fwd.hpp>

namespace vux::formats {

struct CellField {
  const char* name;    // member name in both document forms
  std::uint32_t mask;  // one contiguous group of bits
};

// Cells of the 128 x 128 map grid: the most cells a run form may describe
// unless the caller says otherwise.
inline constexpr std::size_t kMapGridCells = 128 * 128;

// The 17 fields in their fixed order; together their masks cover each bit once.
std::span<const CellField> CellFields();
// The field's value in `word` (masked and shifted down).
std::uint32_t CellFieldValue(std::uint32_t word, const CellField& field);

// Record form of one cell: the non-zero fields in table order.
nlohmann::ordered_json CellWordToRecord(std::uint32_t word);
// Cell word of a record; a missing member is 0, unknown members are ignored and
// values wider than their field are cut to it. Throws the JSON library's type
// errors for a record that is not an object or a member that is not a number.
std::uint32_t CellWordFromRecord(const nlohmann::json& record);

// Run form of an array of cell words: one member per field, each a list of
// [count, value] runs without two neighbours of equal value.
nlohmann::ordered_json CellWordsToRuns(const nlohmann::ordered_json& words);
// Cell words of a run form. Each field starts at cell 0; fields are combined
// by or. The JSON library's errors propagate for malformed runs; a field whose
// runs add up to more than `max_cells` cells throws std::length_error before
// anything of that size is allocated.
nlohmann::json CellRunsToWords(const nlohmann::json& runs, std::size_t max_cells = kMapGridCells);

}  // namespace vux::formats
