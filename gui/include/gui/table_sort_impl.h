/*
 * Sorts rows in place with a fixed sequence of comparisons, even when the comparison contradicts
 * itself. Each half is sorted on its own and ends up back in the rows before the two are merged.
 * Every step keeps the earlier row on a tie, so swapping a comparison's arguments would break
 * stability.
 */
#pragma once
// The template body of UnorderedRowSort; include "gui/table_sort.h".
#include <algorithm>
#include <cstddef>

namespace vux::gui::gui_table_sort::detail {

template <class T, class Before>
void InsertionRun(T* run, std::size_t length, Before& before) {
  for (std::size_t i = 1; i < length; ++i) {
    T x = run[i];
    // With the front tested here, the loop below can stop at index 1. Folding both into one loop
    // would change which comparisons run, and so the order under NaN keys.
    if (before(x, run[0])) {
      for (std::size_t j = i; j > 0; --j) run[j] = run[j - 1];
      run[0] = x;
      continue;
    }
    std::size_t j = i;
    while (j > 1 && before(x, run[j - 1])) {
      run[j] = run[j - 1];
      --j;
    }
    run[j] = x;
  }
}

template <class T, class Before>
void MergePass(const T* source, T* destination, std::size_t length, std::size_t run, Before& before) {
  std::size_t pos = 0;
  while (pos < length) {
    const std::size_t first = std::min(run, length - pos);
    const std::size_t second = std::min(run, length - pos - first);
    const T* a = source + pos;
    const T* a_end = a + first;
    const T* b = a_end;
    const T* b_end = b + second;
    T* out = destination + pos;
    while (a != a_end && b != b_end) *out++ = before(*b, *a) ? *b++ : *a++;
    while (a != a_end) *out++ = *a++;
    while (b != b_end) *out++ = *b++;
    pos += first + second;
  }
}

template <class T, class Before>
void MergeSortHalf(T* half, std::size_t length, Before& before, T* buffer) {
  for (std::size_t start = 0; start < length; start += 7) InsertionRun(half + start, std::min<std::size_t>(7, length - start), before);
  // Passes come in pairs so the rows end in half: of 10 rows, the first pass merges 7 and 3 into
  // the buffer, the second only copies them back.
  for (std::size_t run = 7; run < length; run *= 4) {
    MergePass(half, buffer, length, run, before);
    MergePass(buffer, half, length, run * 2, before);
  }
}

}  // namespace vux::gui::gui_table_sort::detail

namespace vux::gui::gui_table_sort {

template <class T, class Before>
void UnorderedRowSort(T* rows, std::size_t n, Before before, T* buffer) {
  if (n < 2) return;
  const std::size_t h1 = (n + 1) / 2;
  const std::size_t h2 = n - h1;
  detail::MergeSortHalf(rows, h1, before, buffer);
  detail::MergeSortHalf(rows + h1, h2, before, buffer);
  if (h1 <= h2) {
    std::copy(rows, rows + h1, buffer);
    const T* b = buffer;
    const T* b_end = buffer + h1;
    const T* s = rows + h1;
    const T* s_end = rows + n;
    T* out = rows;
    while (b != b_end && s != s_end) *out++ = before(*s, *b) ? *s++ : *b++;
    while (b != b_end) *out++ = *b++;
    return;
  }
  std::copy(rows + h1, rows + n, buffer);
  T* b_end = buffer + h2;
  T* f_end = rows + h1;
  // Filling from the back never overwrites an unread first-half row, as the gap equals the rows
  // left in the buffer; once that empties, the rest is already in place.
  T* out = rows + n;
  while (b_end != buffer && f_end != rows) *--out = before(b_end[-1], f_end[-1]) ? *--f_end : *--b_end;
  while (b_end != buffer) *--out = *--b_end;
}

}  // namespace vux::gui::gui_table_sort
