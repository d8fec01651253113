#pragma once
// The order of two member names as a JSON object keeps them (std::string's
// compare: bytes as unsigned, a prefix first), worked out in place: the
// names of a save are short, and a memcmp call costs more than comparing
// them here.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vux::formats::detail {

// Negative, zero or positive as `a` goes before, is, or goes after `b`.
inline int NameOrder(std::string_view a, std::string_view b) {
  // Names mostly differ in their first byte.
  if (!a.empty() && !b.empty() && a[0] != b[0])
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const auto words = [&](std::size_t at) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + at, 8);
    std::memcpy(&y, b.data() + at, 8);
    if (x == y) return 0;
    // The first differing byte decides: read the words from their first byte.
    if constexpr (std::endian::native == std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    return x < y ? -1 : 1;
  };
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      if (const int order = words(i)) return order;
    }
    // The last bytes as one word, overlapping bytes already found equal.
    if (i < n) {
      if (const int order = words(n - 8)) return order;
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const auto p = static_cast<unsigned char>(a[i]);
      const auto q = static_cast<unsigned char>(b[i]);
      if (p != q) return p < q ? -1 : 1;
    }
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace vux::formats::detail
