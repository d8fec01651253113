// The dumps' JSON strings and floats: whatever the bytes, the text is JSON
// that reads back to the code points (or, for invalid UTF-8, the bytes).
#include "base/json_write.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace vux::json_write {
namespace {

std::string String(std::string_view text) {
  std::string out;
  AppendString(out, text);
  return out;
}

TEST(JsonWrite, StringsEscapeQuotesControlsAndCodePoints) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain ~\x7f", "\"plain ~\x7f\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\n", R"("tab\u0009here\u000a")"},
      {"caf\xc3\xa9", R"("caf\u00e9")"},                    // one escape per code point
      {"\xe2\x82\xac", R"("\u20ac")"},
      {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},            // a surrogate pair above U+FFFF
      {"caf\xe9!", R"("caf\u00e9!")"},                      // Windows-1252 byte: per byte
      {"\xc3", R"("\u00c3")"},                              // cut short
      {"\xc0\xaf", R"("\u00c0\u00af")"},                    // overlong
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},          // a surrogate
      {std::string("ab\0cd", 5), R"("ab")"},
  };
  for (const Case& c : cases) EXPECT_EQ(String(c.in), c.out) << c.in;
}

TEST(JsonWrite, EveryByteStringIsValidJson) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string text = String(all + "\xe2\x82\xac");
  const nlohmann::json parsed = nlohmann::json::parse(text);
  ASSERT_TRUE(parsed.is_string());
  const std::string back = parsed.get<std::string>();
  EXPECT_EQ(back.substr(0, 0x7f), all.substr(0, 0x7f));
  EXPECT_EQ(back.substr(back.size() - 3), "\xe2\x82\xac");
}

TEST(JsonWrite, FloatsReadBackExactlyAndNonFiniteIsNull) {
  struct Case {
    float in;
    const char* out;
  };
  const Case cases[] = {{0.1f, "0.100000001"}, {1.0f, "1"}, {1e-10f, "1.00000001e-10"}, {-2.5f, "-2.5"},
                        {std::numeric_limits<float>::infinity(), "null"},
                        {std::numeric_limits<float>::quiet_NaN(), "null"}};
  for (const Case& c : cases) {
    std::string out;
    AppendFloat(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
}  // namespace vux::json_write
