#include "base/json_text.h"
#include "json_same.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace vux::json_text {
namespace {

using nlohmann::json;

using json_same::Same;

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
