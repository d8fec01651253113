/*
 * Bridges fields whose C++ type differs from the kind their key has. Each adapter copies the field
 * into a temporary of the other type, calls the overload for that type, then stores the result
 * back, so one path serves visitors that read the value and those that replace it.
 */
#include "content/save_fields.h"

#include <cstring>

namespace vux::world_save {

const char* CatalogTableName(CatalogTable table) {
  switch (table) {
    case CatalogTable::kBuildings:
      return "buildings";
    case CatalogTable::kBeers:
      return "beers";
    case CatalogTable::kEvents:
      return "events";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

// The adapters below hand a field of another width or signedness to the
// visitor as the kind the key has, and take back what a reader stored.

void FieldVisitor::Flag(std::string_view key, bool& value) {
  std::uint8_t byte = value ? 1 : 0;
  // The std::uint8_t argument selects the other overload, so this is no recursion.
  Flag(key, byte);
  value = byte != 0;
}

void FieldVisitor::Int(std::string_view key, std::uint32_t& value, IntRange range) {
  // The bits survive both casts: 0xFFFFFFFF is visited as -1 and returns as 0xFFFFFFFF.
  auto as_int = static_cast<std::int32_t>(value);
  Int(key, as_int, range);
  value = static_cast<std::uint32_t>(as_int);
}

void FieldVisitor::Unsigned(std::string_view key, std::int32_t& value, IntRange range) {
  auto as_unsigned = static_cast<std::uint32_t>(value);
  Unsigned(key, as_unsigned, range);
  value = static_cast<std::int32_t>(as_unsigned);
}

void FieldVisitor::Ints(std::string_view key, std::uint32_t* values, std::size_t count) {
  std::vector<std::int32_t> ints(count);
  std::memcpy(ints.data(), values, count * sizeof(std::uint32_t));
  Ints(key, ints.data(), count);
  std::memcpy(values, ints.data(), count * sizeof(std::uint32_t));
}

void FieldVisitor::Bytes(std::string_view key, bool* values, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = values[i] ? 1 : 0;
  Bytes(key, bytes.data(), count);
  // Any nonzero byte becomes true, so a stored 2 reads as true.
  for (std::size_t i = 0; i < count; ++i) values[i] = bytes[i] != 0;
}

void FieldVisitor::Rect(std::string_view key, std::uint32_t* values) {
  // The caller's pointer must lead to four values, since all four are copied both ways.
  std::int32_t ints[4];
  std::memcpy(ints, values, sizeof ints);
  Rect(key, ints);
  std::memcpy(values, ints, sizeof ints);
}

}  // namespace vux::world_save
