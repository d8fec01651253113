/*
 * Sorts row numbers through a caller's comparison by a fixed sequence of steps, so that the result
 * is defined even when the comparison contradicts itself. PlainSort splits the rows into two
 * halves, PlainHalf turns each into short insertion-sorted runs and merges them in pairs of
 * passes, and PlainSort then merges the halves. Which pairs are compared, and in what order, is
 * part of the result, so reordering or skipping a comparison can change the output.
 */
#pragma once
// The tables' fixed merge order for rows whose comparison may not be a strict
// weak order, written out plainly step by step on row numbers, for tests and
// fuzz targets to hold the engine's version against.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace vux::gui::testing::transcription {

using Rows = std::vector<int>;
using BeforeFn = std::function<bool(int, int)>;

// Stable insertion sort. For 5, 3, 4 under less-than, 3 goes before the front to give 3, 5, 4,
// then 4 fails the front test and walks back one place to give 3, 4, 5.
inline Rows PlainRuns(Rows run, const BeforeFn& before) {
  for (std::size_t k = 1; k < run.size(); ++k) {
    const int x = run[k];
    std::size_t to = k;
    // The front is tested before the walk back. With an inconsistent comparison a row may jump to
    // the front past neighbours that would have stopped the walk.
    if (before(x, run[0])) {
      to = 0;
    } else {
      while (to > 0 && before(x, run[to - 1])) --to;
    }
    // Erasing first is harmless to the target position, because it is never beyond k.
    run.erase(run.begin() + static_cast<std::ptrdiff_t>(k));
    run.insert(run.begin() + static_cast<std::ptrdiff_t>(to), x);
  }
  return run;
}

// Merges neighbouring runs of s rows, where s must be above zero or pos would not advance. A left
// row wins unless the right one is strictly before it, so ties keep their order.
inline Rows PlainPass(const Rows& source, std::size_t s, const BeforeFn& before) {
  Rows out;
  std::size_t pos = 0;
  while (pos < source.size()) {
    const std::size_t r1 = std::min(s, source.size() - pos);
    // This is zero when the last run has no partner, and that run is then copied as it is.
    const std::size_t r2 = std::min(s, source.size() - pos - r1);
    std::size_t i = pos, j = pos + r1;
    const std::size_t i_end = pos + r1, j_end = pos + r1 + r2;
    while (i < i_end && j < j_end) {
      if (before(source[j], source[i])) out.push_back(source[j++]);
      else out.push_back(source[i++]);
    }
    while (i < i_end) out.push_back(source[i++]);
    while (j < j_end) out.push_back(source[j++]);
    pos = j_end;
  }
  return out;
}

inline Rows PlainHalf(const Rows& half, const BeforeFn& before) {
  Rows a;
  for (std::size_t start = 0; start < half.size(); start += 7) {
    const std::size_t end = std::min(start + 7, half.size());
    const Rows run = PlainRuns(Rows(half.begin() + static_cast<std::ptrdiff_t>(start),
                                    half.begin() + static_cast<std::ptrdiff_t>(end)),
                               before);
    a.insert(a.end(), run.begin(), run.end());
  }
  // Passes come in pairs, so the run length grows fourfold per round. Twenty rows start as runs of
  // 7, 7 and 6, become 14 and 6, then 20. A half of seven rows or fewer skips the loop.
  for (std::size_t s = 7; s < a.size(); s *= 4) {
    const Rows buffer = PlainPass(a, s, before);
    a = PlainPass(buffer, 2 * s, before);
  }
  return a;
}

inline Rows PlainSort(const Rows& rows, const BeforeFn& before) {
  const std::size_t n = rows.size();
  if (n < 2) return rows;
  // The first half takes the extra row of an odd count: five rows split into 3 and 2.
  const std::size_t h1 = (n + 1) / 2, h2 = n - h1;
  const Rows first = PlainHalf(Rows(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(h1)), before);
  const Rows second = PlainHalf(Rows(rows.begin() + static_cast<std::ptrdiff_t>(h1), rows.end()), before);
  Rows out(n);
  // Equal halves merge from the front, while an odd count merges from the back. Both agree for a
  // strict weak order but compare different pairs, so other comparisons can tell them apart.
  if (h1 <= h2) {
    std::size_t i = 0, j = 0, o = 0;
    while (i < h1 && j < h2) out[o++] = before(second[j], first[i]) ? second[j++] : first[i++];
    while (i < h1) out[o++] = first[i++];
    while (j < h2) out[o++] = second[j++];
    return out;
  }
  // Filling from the back, a tie places the second half's row first, which leaves it behind its
  // equal from the first half.
  std::size_t i = h1, j = h2, o = n;
  while (i > 0 && j > 0) out[--o] = before(second[j - 1], first[i - 1]) ? first[--i] : second[--j];
  while (j > 0) out[--o] = second[--j];
  while (i > 0) out[--o] = first[--i];
  return out;
}

}  // namespace vux::gui::testing::transcription
