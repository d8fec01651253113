/*
 * Checks the filling of format text from a list of typed values, integers and reals mixed. A
 * conversion takes the next value only if the kinds agree; otherwise its text is kept and the
 * value waits for a later conversion. The tests also cover rounding, refused widths and
 * precisions, and results longer than the buffer.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/game_text.h"

namespace {

using vux::game_text::Value;

std::u16string Fill(const char16_t* text, std::vector<Value> values, std::size_t capacity = 128) {
  char16_t out[128] = {u'x'};
  vux::game_text::Fill(out, capacity, text, values.data(), static_cast<int>(values.size()));
  return out;
}

TEST(GameText, FillsIntegersAndRealsOfTheirOwnKind) {
  struct Case {
    const char16_t* text;
    std::vector<Value> values;
    const char16_t* expected;
  };
  // In "%f then %d" with the integer 3 first, %f does not fit and stays, and %d then takes the 3.
  // The real after it is left unused. 2.5 with no decimals is an exact tie and rounds to the even
  // 2.
  const Case cases[] = {
      {u"Day %d, $%.2f", {Value::Integer(4), Value::Real(4321.25)}, u"Day 4, $4321.25"},
      {u"%.0f guests", {Value::Real(2.5)}, u"2 guests"},
      {u"%e|%G", {Value::Real(1.5), Value::Real(0.25)}, u"1.500000e+00|0.25"},
      {u"%02d:%02d %d/%d/%04d", {Value::Integer(9), Value::Integer(5), Value::Integer(1), Value::Integer(2),
                                 Value::Integer(2026)}, u"09:05 1/2/2026"},
      // A conversion of the other kind, or past the values, stays as written
      // and takes no value.
      {u"%f then %d", {Value::Integer(3), Value::Real(1.0)}, u"%f then 3"},
      {u"%d %f %d", {Value::Integer(1), Value::Real(0.5)}, u"1 0.500000 %d"},
      {u"%s and %d", {Value::Integer(7)}, u"%s and 7"},
      {u"%n%x%p", {Value::Integer(1), Value::Real(2.0)}, u"%n%x%p"},
      {u"%1000f", {Value::Real(1.0)}, u"%1000f"},
      {u"%.123f", {Value::Real(1.0)}, u"%.123f"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fill(c.text, c.values), c.expected);
}

TEST(GameText, HugeRealsKeepToTheCapacity) {
  const std::u16string out = Fill(u"%f", {Value::Real(1e308)});
  // 1e308 has 309 digits before the point, so the text is cut to 127 units plus the terminator.
  EXPECT_EQ(out.size(), 127u);
  EXPECT_EQ(out.substr(0, 2), u"10");
}

}  // namespace
