#pragma once
// The order of two member names as a JSON object keeps them (std::string's
// compare: bytes as unsigned, a prefix first), worked out in place: the names
// of a document are short, and a memcmp call per pair costs more than the
// compare. Most pairs differ in their first byte; the rest are compared a
// word at a time, the last word overlapping the one before (whose bytes were
// found equal). `Same` is the equality alone, in the same way.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vux::name_order {

namespace detail {
// The order of the first differing byte of two words read from names, or 0.
template <typename Word>
[[gnu::always_inline]] inline int CompareWords(const char* p, const char* q) {
  Word x = 0;
  Word y = 0;
  std::memcpy(&x, p, sizeof(Word));
  std::memcpy(&y, q, sizeof(Word));
  if (x == y) return 0;
  // The first byte that differs decides: the words read big-endian.
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof(Word) == 8) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    } else {
      x = __builtin_bswap32(x);
      y = __builtin_bswap32(y);
    }
  }
  return x < y ? -1 : 1;
}
}  // namespace detail

// Negative, zero or positive as `a` goes before, is, or goes after `b`.
[[gnu::always_inline]] inline int Compare(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const char* p = a.data();
  const char* q = b.data();
  if (n != 0 && p[0] != q[0]) return static_cast<unsigned char>(p[0]) < static_cast<unsigned char>(q[0]) ? -1 : 1;
  int order = 0;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= n && order == 0; i += 8) order = detail::CompareWords<std::uint64_t>(p + i, q + i);
    if (order == 0 && i < n) order = detail::CompareWords<std::uint64_t>(p + n - 8, q + n - 8);
  } else if (n >= 4) {
    order = detail::CompareWords<std::uint32_t>(p, q);
    if (order == 0) order = detail::CompareWords<std::uint32_t>(p + n - 4, q + n - 4);
  } else {
    for (std::size_t i = 1; i < n && order == 0; ++i) {
      if (p[i] != q[i]) order = static_cast<unsigned char>(p[i]) < static_cast<unsigned char>(q[i]) ? -1 : 1;
    }
  }
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Whether the `n` bytes at `a` and `b` are equal. Reads only those bytes.
[[gnu::always_inline]] inline bool Same(const char* a, const char* b, std::size_t n) {
  const auto word8 = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  const auto word4 = [](const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  if (n >= 8) {
    // Words from the front; the last one overlaps the one before.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (word8(a + i) != word8(b + i)) return false;
    }
    return word8(a + n - 8) == word8(b + n - 8);
  }
  if (n >= 4) return word4(a) == word4(b) && word4(a + n - 4) == word4(b + n - 4);
  // Bytes 0, n / 2 and n - 1 cover every byte of 1 to 3.
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

}  // namespace vux::name_order
