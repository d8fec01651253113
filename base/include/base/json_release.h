#pragma once
// Freeing a large JSON document quickly.

#include <nlohmann/json.hpp>

namespace vux::json_release {

// Frees `value` from its leaves up and leaves it null. The library's own
// freeing first moves every value of a tree onto a growing stack of its
// own, which for a document of millions of values costs more than the
// freeing itself. Below `kDepth` levels the library frees what is left.
inline constexpr unsigned kDepth = 64;
template <class Json>
void Release(Json& value, unsigned depth = 0) {
  if (value.is_object()) {
    auto& members = value.template get_ref<typename Json::object_t&>();
    if (depth < kDepth) {
      // Leaves are freed by clear(); only the lists and objects are entered.
      for (auto& member : members)
        if (member.second.is_structured()) Release(member.second, depth + 1);
    }
    members.clear();
  } else if (value.is_array()) {
    auto& elements = value.template get_ref<typename Json::array_t&>();
    if (depth < kDepth) {
      for (auto& element : elements)
        if (element.is_structured()) Release(element, depth + 1);
    }
    elements.clear();
  } else {
    return;
  }
  value = nullptr;
}

}  // namespace vux::json_release
