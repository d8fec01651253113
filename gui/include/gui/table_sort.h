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

#include "gui/table_sort_impl.h"
