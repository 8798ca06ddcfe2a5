#pragma once
// The four item orders of a database. The order they give, equal keys included, is that of a
// selection sort: for each position k, exchange item k with the first item of [k, n) whose key
// comes first. That order of equal keys is not a stable one, and callers see it, so it is kept.

#include <vector>

#include "swatchbank/ColorDatabaseItem.h"

namespace swatchbank {

enum SortType : unsigned {
  SORT_NAME_DESCENDING = 0,
  SORT_NAME_ASCENDING = 1,
  SORT_DATE_NEWEST_FIRST = 2,
  SORT_DATE_OLDEST_FIRST = 3,
};

// Reorders `items` by `sortType` into the selection sort's order, in O(n log n); any other type
// leaves them as they are.
void sortInSelectionSortOrder(std::vector<ColorDatabaseItem>& items, unsigned sortType);

}  // namespace swatchbank
