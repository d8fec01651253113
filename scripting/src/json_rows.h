#pragma once
// Reading {id, name} rows of the script vocabulary documents.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "scripting/script_vocabulary.h"

namespace vux::script_program::detail {

// One row {"id": integer in int32 range, "name": non-empty string}; false otherwise.
inline bool ReadRow(const nlohmann::json& row, VocabularyEntry& out) {
  if (!row.is_object()) return false;
  const auto id = row.find("id");
  const auto name = row.find("name");
  if (id == row.end() || name == row.end() || !id->is_number_integer() || !name->is_string()) return false;
  std::int64_t value = 0;
  if (id->is_number_unsigned()) {
    const auto u = id->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    value = static_cast<std::int64_t>(u);
  } else {
    value = id->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      return false;
    }
  }
  const auto& text = name->get_ref<const std::string&>();
  if (text.empty()) return false;
  out.id = static_cast<std::int32_t>(value);
  out.name = text;
  return true;
}

// "format" equal to `format` and "version" the integer 1.
inline bool HasFormat(const nlohmann::json& document, const char* format) {
  const auto f = document.find("format");
  const auto v = document.find("version");
  if (f == document.end() || v == document.end()) return false;
  if (!f->is_string() || f->get_ref<const std::string&>() != format) return false;
  return v->is_number_integer() && v->get<std::int64_t>() == 1;
}

}  // namespace vux::script_program::detail
