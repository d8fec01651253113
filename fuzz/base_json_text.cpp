// JSON text from untrusted files: our reader must accept exactly what the JSON
// library's parse accepts and give the same document, kinds of numbers and
// member order included; a refusal says where, inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/json_text.h"
#include "../base/tests/json_same.h"

namespace {

using nlohmann::json;

using vux::json_same::Same;

// The library compares and prints recursively: deeply nested input is not
// worth the harness's stack.
bool ShallowEnough(const std::uint8_t* data, std::size_t size) {
  int depth = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '[' || data[i] == '{') {
      if (++depth > 200) return false;
    }
  }
  return true;
}

std::size_t Lines(const std::uint8_t* data, std::size_t size) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  return lines;
}

std::size_t LineOf(const std::string& error) { return std::strtoull(error.c_str() + 5, nullptr, 10); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ShallowEnough(data, size)) return 0;
  const json expected = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  json document;
  std::string error;
  const bool read =
      vux::json_text::Parse(std::string_view(reinterpret_cast<const char*>(data), size), document, error);
  if (read == expected.is_discarded()) std::abort();
  if (!Same(document, expected)) std::abort();
  if (read != error.empty()) std::abort();
  if (!read && (error.rfind("line ", 0) != 0 || LineOf(error) > Lines(data, size))) std::abort();
  return 0;
}
