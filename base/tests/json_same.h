#pragma once
// Equal JSON values of the same kinds all the way down, for holding a reader
// against the JSON library's own parse (json_text_test.cpp and the
// base_json_text fuzz target): the library's == takes 1, 1u and 1.0 for equal,
// while a reader must keep what the text says.
#include <cstddef>

#include <nlohmann/json.hpp>

namespace vux::json_same {

inline bool Same(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_discarded()) return true;  // the library's == never takes a discarded value for equal
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
      if (x.key() != y.key() || !Same(*x, *y)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!Same(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_number_float()) return a.dump() == b.dump();  // keeps -0.0 apart from 0.0
  return a == b;
}

}  // namespace vux::json_same
