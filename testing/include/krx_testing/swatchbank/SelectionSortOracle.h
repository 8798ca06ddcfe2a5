#pragma once
// The selection sort whose order the database's sort gives, written out literally: for each
// position k, exchange item k with the first item of [k, n) whose key comes first. O(n^2);
// the tests hold the library's own sort against it, and the benchmark times both.

#include <cstring>
#include <utility>
#include <vector>

#include "swatchbank/ColorDatabaseItem.h"

namespace swatchbank_test {

// Whether item j must come before item best under `sortType` (0 name descending, 1 name
// ascending, 2 newest first, 3 oldest first; any other type never).
inline bool oracleComesFirst(const swatchbank::ColorDatabaseItem& j,
                             const swatchbank::ColorDatabaseItem& best, unsigned sortType) {
  // clang-format off
  switch (sortType) {
    case 0: return std::strcmp(best.name, j.name) < 0;
    case 1: return std::strcmp(best.name, j.name) > 0;
    case 2: return best.date.compare(j.date) < 0;
    case 3: return best.date.compare(j.date) > 0;
    default: return false;
  }
  // clang-format on
}

inline void literalSelectionSort(std::vector<swatchbank::ColorDatabaseItem>& items,
                                 unsigned sortType) {
  if (items.size() < 2) return;
  for (std::size_t k = 0; k + 1 < items.size(); ++k) {
    std::size_t best = k;
    for (std::size_t j = k + 1; j < items.size(); ++j) {
      if (oracleComesFirst(items[j], items[best], sortType)) best = j;
    }
    if (best != k) std::swap(items[k], items[best]);
  }
}

}  // namespace swatchbank_test
