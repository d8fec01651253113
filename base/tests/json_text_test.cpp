#include "base/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace vux::json_text {
namespace {

using nlohmann::json;

// Equal values of the same kinds all the way down (the library's == takes
// 1, 1u and 1.0 for equal; a reader must keep what the text says).
bool Same(const json& a, const json& b) {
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

TEST(JsonTextTest, ReadsWhatTheLibraryReads) {
  const char* const kTexts[] = {
      "null", " true ", "\xEF\xBB\xBF{}", "[]", "0", "-0", "-0.0", "1e400x", "1e400", "18446744073709551615",
      "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "1.5e-3", "\"a\\u00e9\\ud83d\\ude00\"",
      "\"\\ud800\"", "\"\xC3\x28\"", "\"tab\there\"",
      R"({"b": 1, "a": [1, 2.0, -3, {"z": null, "y": "s"}], "c": {}})",
      R"({"a": 1, "a": 2})", R"({"a": {"x": 1}, "b": 0, "a": [3]})", R"({"z": 1, "m": 2, "a": 3, "m": 4})",
      "[[[[]]], [{}], [{\"k\": [1, {\"j\": []}]}]]", "", " ", "[1,]", "{\"a\" 1}", "{\"a\": 1,}", "[1] [2]",
      "[1] x", "// c\n1", "{\"a\": 1} ", "\"\\x\"", "[1, 2", "nul", "{\"a\": [1, {\"b\": 2}], \"c\": 3",
  };
  for (const char* text : kTexts) {
    const json expected = json::parse(text, nullptr, /*allow_exceptions=*/false);
    json document = json::array({1, 2});
    EXPECT_EQ(Parse(text, document), !expected.is_discarded()) << text;
    EXPECT_TRUE(Same(document, expected)) << text << ": " << document.dump() << " against " << expected.dump();
  }
}

}  // namespace
}  // namespace vux::json_text
