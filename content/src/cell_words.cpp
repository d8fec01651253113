/*
 * Splits 32-bit map cell words into named bit fields and puts them back together. The kFields
 * table drives both directions and two JSON forms: a record for a single word, and for a whole
 * grid a list of [count, value] runs per field. Writing gives plain unsigned numbers, while
 * reading accepts other number types and booleans and cuts values to the width of their field.
 * Runs are read with a limit on cells, so a document cannot make the output grow past the grid.
 */
#include "content/cell_words.h"

#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vux::formats {
namespace {

// The masks do not overlap and together cover all 32 bits, so splitting a word and joining it
// again loses nothing. Each mask must be one unbroken group of bits. The order here is also the
// order of members in the written JSON.
constexpr CellField kFields[] = {
    {"terrain", 0x0000000Fu},      {"building", 0x00000010u},  {"border", 0x00000020u},
    {"border_blocked", 0x00000040u}, {"around_building", 0x00000080u}, {"beach", 0x00000100u},
    {"margin", 0x00000200u},       {"unnamed", 0x00000400u},   {"built", 0x00000800u},
    {"grass", 0x00007000u},        {"blocked", 0x00008000u},   {"neighbours", 0x00FF0000u},
    {"surface", 0x0F000000u},      {"path", 0x10000000u},      {"free_deep", 0x20000000u},
    {"free_shallow", 0x40000000u}, {"free_land", 0x80000000u},
};
static_assert(std::size(kFields) == 17);

// The number of zero bits below the mask: 0x00007000 gives 12. A mask of 0 would give 32, too far
// to shift a 32-bit word.
unsigned Shift(const CellField& field) { return static_cast<unsigned>(std::countr_zero(field.mask)); }

// A JSON number (or boolean) as an unsigned value of type T: integers are cut
// to T's low bits, floats cut toward zero and clamped to T's range.
template <typename T, typename Json>
T ReadNumber(const Json& value) {
  if (value.is_number_float()) {
    const double d = value.template get<double>();
    if (!(d > 0.0)) return 0;  // negative, zero and NaN
    // Clamps before the cast, which would be undefined for a double beyond T's range.
    if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
  }
  // Keeps the low bits only: for a 32-bit T, 4294967301 becomes 5, and the signed case below turns
  // -1 into 4294967295.
  if (value.is_number_unsigned()) return static_cast<T>(value.template get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<T>(static_cast<std::uint64_t>(value.template get<std::int64_t>()));
  if (value.is_boolean()) return value.template get<bool>() ? 1 : 0;
  throw Json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
}

// Arrays give their elements, objects their member values, null nothing and
// anything else itself once.
template <typename Json, typename F>
void ForEachItem(const Json& value, F&& f) {
  if (value.is_array() || value.is_object()) {
    for (const auto& item : value) f(item);
  } else if (!value.is_null()) {
    f(value);
  }
}

}  // namespace

std::span<const CellField> CellFields() { return kFields; }

// For the word 0x00003001 the grass field gives 3 and the terrain field 1.
std::uint32_t CellFieldValue(std::uint32_t word, const CellField& field) {
  return (word & field.mask) >> Shift(field);
}

nlohmann::ordered_json CellWordToRecord(std::uint32_t word) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  for (const CellField& field : kFields) {
    const std::uint32_t v = CellFieldValue(word, field);
    // Fields that are 0 are left out, so an empty word becomes an empty object; CellWordFromRecord
    // reads an absent field as 0.
    if (v != 0) record[field.name] = v;
  }
  return record;
}

std::uint32_t CellWordFromRecord(const nlohmann::json& record) {
  if (!record.is_object()) {
    throw nlohmann::json::type_error::create(306, std::string("cannot use value() with ") + record.type_name(),
                                             &record);
  }
  std::uint32_t word = 0;
  for (const CellField& field : kFields) {
    const auto it = record.find(field.name);
    if (it == record.end()) continue;
    const std::uint32_t v = ReadNumber<std::uint32_t>(*it);
    // Masking after the shift keeps a value too large for its field out of the neighbouring bits:
    // grass 9 becomes 0x9000, of which 0x1000 remains, so it is stored as 1.
    word |= field.mask & (v << Shift(field));
  }
  return word;
}

nlohmann::ordered_json CellWordsToRuns(const nlohmann::ordered_json& words) {
  // Read every word once up front rather than once per field.
  std::vector<std::uint32_t> values;
  ForEachItem(words, [&](const nlohmann::ordered_json& item) { values.push_back(ReadNumber<std::uint32_t>(item)); });

  using Array = nlohmann::ordered_json::array_t;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // A member list that grows copies its members whole, runs included.
  out.get_ref<nlohmann::ordered_json::object_t&>().reserve(std::size(kFields));
  // Goes through all the words once per field. Terrain values 1, 1, 2 become [[2, 1], [1, 2]].
  for (const CellField& field : kFields) {
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    Array& list = runs.get_ref<Array&>();
    std::uint64_t length = 0;
    std::uint32_t current = 0;
    const auto add_run = [&] {
      nlohmann::ordered_json run = nlohmann::ordered_json::array();
      Array& pair = run.get_ref<Array&>();
      pair.reserve(2);
      pair.emplace_back(length);
      pair.emplace_back(current);
      list.push_back(std::move(run));
    };
    for (const std::uint32_t word : values) {
      const std::uint32_t v = CellFieldValue(word, field);
      // The length test keeps the first word from writing an empty run before it.
      if (length > 0 && v != current) {
        add_run();
        length = 0;
      }
      ++length;
      current = v;
    }
    // Writes the run still open at the end; without any words, the field gets an empty list.
    if (length > 0) add_run();
    out[field.name] = std::move(runs);
  }
  return out;
}

// The result is as long as the furthest cell any field's runs reach; cells that a shorter field
// does not cover have 0 there. Input that is not an object gives an empty array.
nlohmann::json CellRunsToWords(const nlohmann::json& runs, std::size_t max_cells) {
  std::vector<std::uint32_t> words;
  if (runs.is_object()) {
    for (const CellField& field : kFields) {
      const auto member = runs.find(field.name);
      if (member == runs.end()) continue;
      const unsigned shift = Shift(field);
      // Each field's runs start again at the first cell.
      std::uint64_t position = 0;
      ForEachItem(*member, [&](const nlohmann::json& run) {
        std::uint64_t count = 0;
        std::uint32_t value = 0;
        // A map holds a hundred thousand runs, nearly all two plain counts:
        // those are read in place, the rest as ReadNumber reads them.
        const auto* pair = run.get_ptr<const nlohmann::json::array_t*>();
        if (pair != nullptr && pair->size() >= 2 && (*pair)[0].is_number_unsigned() &&
            (*pair)[1].is_number_unsigned()) {
          count = *(*pair)[0].get_ptr<const std::uint64_t*>();
          value = static_cast<std::uint32_t>(*(*pair)[1].get_ptr<const std::uint64_t*>());
        } else {
          // A run that is not an array, or has fewer than two elements, throws from at().
          count = ReadNumber<std::uint64_t>(run.at(0));
          value = ReadNumber<std::uint32_t>(run.at(1));
        }
        // The counts come from the document: never let them size the output
        // beyond the grid.
        if (count > max_cells - position) {
          throw std::length_error(std::string("cell runs of \"") + field.name + "\" cover more than " +
                                  std::to_string(max_cells) + " cells");
        }
        const std::uint64_t end = position + count;
        if (words.size() < end) words.resize(static_cast<std::size_t>(end), 0);
        const std::uint32_t bits = field.mask & (value << shift);
        // Adds the bits with OR, so what earlier fields wrote to the same cells is kept.
        for (std::uint64_t i = position; i < end; ++i) words[static_cast<std::size_t>(i)] |= bits;
        position = end;
      });
    }
  }
  nlohmann::json out = nlohmann::json::array();
  out.get_ref<nlohmann::json::array_t&>().reserve(words.size());
  for (const std::uint32_t w : words) out.push_back(w);
  return out;
}

}  // namespace vux::formats
