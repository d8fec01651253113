#pragma once
// Reading a world snapshot's entries back in tests: field names, values and
// positions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands/world_snapshot.h"

namespace vux::world_test {

// The field names of the entries [begin, end), in order.
inline std::vector<std::string> FieldNames(const WorldSnapshot& s, std::size_t begin = 0,
                                           std::size_t end = static_cast<std::size_t>(-1)) {
  std::vector<std::string> names;
  const auto& entries = s.Entries();
  for (std::size_t i = begin; i < entries.size() && i < end; ++i) names.emplace_back(entries[i].field);
  return names;
}

// The index of the first entry named `field` from `from` on; the entry count when none.
inline std::size_t FindField(const WorldSnapshot& s, std::string_view field, std::size_t from = 0) {
  const auto& entries = s.Entries();
  for (std::size_t i = from; i < entries.size(); ++i)
    if (entries[i].field == field) return i;
  return entries.size();
}

inline std::size_t CountField(const WorldSnapshot& s, std::string_view field) {
  std::size_t n = 0;
  for (const SnapshotEntry& e : s.Entries()) n += e.field == field ? 1 : 0;
  return n;
}

// The entry's value bytes as text (texts of type 1).
inline std::string ValueText(const WorldSnapshot& s, std::size_t index) {
  const auto bytes = s.Value(s.Entries()[index]);
  return std::string(bytes.begin(), bytes.end());
}

// The entry's first four value bytes as a little-endian number.
inline std::int32_t ValueInt(const WorldSnapshot& s, std::size_t index) {
  const auto bytes = s.Value(s.Entries()[index]);
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
  return v;
}

}  // namespace vux::world_test
