#include "base/name_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vux::name_order {
namespace {

int Sign(int order) { return (order > 0) - (order < 0); }

// Every pair of names of lengths 0 to 19 that differ in one byte (at each
// place, lower, higher, or past 0x7f), or where one is a prefix of the other,
// is ordered as std::string orders them, and found equal exactly when they are.
TEST(NameOrder, OrdersAndMatchesNamesAsStringCompareDoes) {
  std::vector<std::string> names;
  const std::string base = "abcdefghijklmnopqrs";
  for (std::size_t size = 0; size <= base.size(); ++size) {
    const std::string name = base.substr(0, size);
    names.push_back(name);
    for (std::size_t at = 0; at < size; ++at) {
      for (const char byte : {'A', 'z', '\x80', '\xff'}) {
        std::string changed = name;
        changed[at] = byte;
        names.push_back(changed);
      }
    }
  }
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      ASSERT_EQ(Sign(Compare(a, b)), Sign(a.compare(b))) << '"' << a << "\" \"" << b << '"';
      if (a.size() == b.size()) {
        ASSERT_EQ(Same(a.data(), b.data(), a.size()), a == b) << '"' << a << "\" \"" << b << '"';
      }
    }
  }
}

}  // namespace
}  // namespace vux::name_order
