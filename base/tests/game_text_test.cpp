/*
 * Checks the filling of integers into UTF-16 format text. Fill runs FillIntegers on a local buffer
 * and returns what it holds up to the terminator. The tests cover supported conversions, those
 * that must stay as written, and the limit set by the capacity.
 */
#include "base/game_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Fill(const char16_t* text, std::initializer_list<int> integers, std::size_t capacity = 64) {
  // Starting with an x shows whether a terminator was written: null text must still give an empty
  // string.
  char16_t out[64] = {u'x'};
  vux::game_text::FillIntegers(out, capacity, text, integers.begin(), static_cast<int>(integers.size()));
  return out;
}

TEST(GameText, TakesOnlyTheSuppliedIntegers) {
  struct Case {
    const char16_t* text;
    std::initializer_list<int> integers;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"%d guests", {12}, u"12 guests"},
      {u"%d of %i, %u", {1, -2, 3}, u"1 of -2, 3"},
      {u"[%05d] [%-3d]", {42, 7}, u"[00042] [7  ]"},
      {u"100%% sure", {}, u"100% sure"},
      // Conversions the call does not supply stay as written.
      {u"%d and %d", {5}, u"5 and %d"},
      {u"%s %n %f %x", {1, 2, 3, 4}, u"%s %n %f %x"},
      {u"%99999999999999d", {1}, u"%99999999999999d"},
      {u"ends with %", {1}, u"ends with %"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fill(c.text, c.integers), c.expected) << std::u16string(c.text).size();
}

TEST(GameText, KeepsToTheCapacity) {
  // The capacity counts the terminator, so five units hold "1234" and a zero, cutting the number
  // itself short.
  EXPECT_EQ(Fill(u"%d apples", {123456}, 5), u"1234");
  EXPECT_EQ(Fill(nullptr, {1}), u"");
  char16_t untouched = u'x';
  // With capacity 0 there is no room even for the terminator, so nothing may be written.
  EXPECT_EQ(vux::game_text::FillIntegers(&untouched, 0, u"abc", nullptr, 0), 0u);
  EXPECT_EQ(untouched, u'x');
}

}  // namespace
