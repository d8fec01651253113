#pragma once
// The orders of the tables' rows: guests and buildings by the object browser's
// filter kind, staff by job title or id. Every sort is stable. With ordinary
// keys a standard stable sort runs; when a float key is NaN the comparison is
// no longer a strict weak order and the rows go through one fixed merge
// procedure (UnorderedRowSort), so the order is the same on every platform and
// build.
//
// Descending (the tables' flag) puts numbers largest first and names from A
// to Z; names and titles compare as UTF-16 code units, a prefix first. Texts
// are fetched from the objects at each comparison. A row that is not a
// building sorts with zero keys and an empty name.
#include <algorithm>
#include <cstddef>

namespace vux::object {
class Base;
}

namespace vux::gui::gui_table_sort {

void Guests(object::Base** first, object::Base** last, int filter_kind, bool descending);
void Buildings(object::Base** first, object::Base** last, int filter_kind, bool descending);
void StaffByTitle(object::Base** first, object::Base** last);
// Ascending object id.
void StaffById(object::Base** first, object::Base** last);

// The fixed merge order for comparisons that may not be a strict weak order:
// halves of (n + 1) / 2 and n / 2 rows, each sorted by insertion in runs of 7
// and merged in passes of 7, 14, 28, ... rows through the buffer, then the
// halves merged (forwards for even n, backwards for odd n). On a strict weak
// order it equals any stable sort. `buffer` holds at least n entries.
template <class T, class Before>
void UnorderedRowSort(T* rows, std::size_t n, Before before, T* buffer);

}  // namespace vux::gui::gui_table_sort

namespace vux::gui::gui_table_sort::detail {

template <class T, class Before>
void InsertionRun(T* run, std::size_t length, Before& before) {
  for (std::size_t i = 1; i < length; ++i) {
    T x = run[i];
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
  T* out = rows + n;
  while (b_end != buffer && f_end != rows) *--out = before(b_end[-1], f_end[-1]) ? *--f_end : *--b_end;
  while (b_end != buffer) *--out = *--b_end;
}

}  // namespace vux::gui::gui_table_sort
