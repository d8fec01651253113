#include "base/json_text.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vux::json_text {
namespace {

using json = nlohmann::json;

// Builds the document as the library's own builder does, except that a
// member is put in with the end of its object as the hint: a writer's
// members come in name order, so most go in without walking the tree. A
// repeated name keeps its last value, as with the library's builder.
class Builder {
 public:
  explicit Builder(json& root) : root_(root) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool value) { return Put(value); }
  bool number_integer(json::number_integer_t value) { return Put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return Put(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return Put(value); }
  bool string(json::string_t& value) { return Put(value); }
  bool binary(json::binary_t& value) { return Put(std::move(value)); }

  bool start_object(std::size_t) {
    stack_.push_back(&Place(json::object()));
    return true;
  }
  bool key(json::string_t& name) {
    json::object_t& members = stack_.back()->get_ref<json::object_t&>();
    member_ = &members.try_emplace(members.end(), name)->second;
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    stack_.push_back(&Place(json::array()));
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  template <typename Value>
  bool Put(Value&& value) {
    Place(json(std::forward<Value>(value)));
    return true;
  }

  json& Place(json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return root_;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      json::array_t& elements = parent.get_ref<json::array_t&>();
      elements.push_back(std::move(value));
      return elements.back();
    }
    *member_ = std::move(value);
    return *member_;
  }

  json& root_;
  std::vector<json*> stack_;
  json* member_ = nullptr;
};

}  // namespace

bool Parse(std::string_view text, json& document) {
  json result;
  Builder builder(result);
  const char* begin = text.data();
  if (!json::sax_parse(begin, begin + text.size(), &builder, json::input_format_t::json, /*strict=*/true,
                       /*ignore_comments=*/false)) {
    document = json(json::value_t::discarded);
    return false;
  }
  document = std::move(result);
  return true;
}

}  // namespace vux::json_text
